// str_to_date, date_to_str and truncate_to_day.
#include "call/args.hpp"
#include "call/entry.hpp"
#include "core/portable.hpp"
#include "core/rfc3339.hpp"
#include "datetime_exchange/exchange.hpp"
#include "registry/functions.hpp"

#include <cstring>

namespace zenti {
namespace {

[[noreturn]] ZENTI_COLD void refuse_text(PyObject* obj) {
    throw labelled(conversion_error(obj, "PyString"), fn::str_to_date::params[0]);
}

struct utf8_text {
    const char* data;
    Py_ssize_t size;
};

// The UTF-8 of a str that is not compact ASCII.
ZENTI_COLD ZENTI_NOINLINE utf8_text non_ascii_utf8(PyObject* s) {
    utf8_text out;
    out.data = check_pointer(PyUnicode_AsUTF8AndSize(s, &out.size));
    return out;
}

// Any text but the common layouts' in range: read in full, and why it fails
// said. Out of line: the common reading stays small.
ZENTI_NOINLINE PyObject* read_other_text(utf8_text text) {
    UtcFields v;
    const rfc3339::read_error err = rfc3339::read(text.data, text.data + text.size, v);
    if (err != rfc3339::read_error::none) [[unlikely]]
        throw_module_error(rfc3339::message(err));
    return utc_to_py(v);
}

// Where the reader hands a text: a reading of its fields to a new datetime,
// and any text that does not read as a common layout to the full reading,
// which imports the table only for a text that reads, as every other path
// does. Each is an entry of its own, so that str_to_date jumps to the
// reading of a text's length and returns what that gives; named for
// str_to_date, since a trace through an entry that str_to_date jumped to
// shows no frame of str_to_date's own (clang keeps `other` out of line).
struct str_to_date_reading {
    template <class Read>
    ZENTI_ALWAYS_INLINE static PyObject* take(const char* p, std::size_t n, Read&& read) noexcept {
        return entry([&]() ZENTI_LAMBDA_ALWAYS_INLINE {
            return utc_to_py_of(read, [&] { return read_other_text({p, static_cast<Py_ssize_t>(n)}); });
        });
    }
    static PyObject* other(const char* p, std::size_t size) noexcept {
        return entry([&] { return read_other_text({p, static_cast<Py_ssize_t>(size)}); });
    }
};

// Any other call: other keywords, a wrong argument, or a str that is not compact
// ASCII or not of a common layout's length. Kept to the interpreter's
// signature (no clone without the unused first parameter), so that
// str_to_date hands its arguments on as they came.
ZENTI_AS_DECLARED PyObject* str_to_date_any(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(fn::str_to_date::sig, args, nargs, kwnames, a);
        if (!PyUnicode_Check(a[0])) [[unlikely]]
            refuse_text(a[0]);
        if (cpython::is_compact_ascii(a[0]))
            return read_other_text({cpython::compact_ascii_data(a[0]), cpython::compact_ascii_length(a[0])});
        return read_other_text(non_ascii_utf8(a[0]));
    });
}

}  // namespace

PyObject* fn::str_to_date::call(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    // Only chooses where the call goes on to: nothing here fails.
    return entry([&]() noexcept {
        // The common call: one compact ASCII str, by position or by its
        // interned name.
        if (sole_argument(sig, nargs, kwnames) && PyUnicode_Check(args[0]) && cpython::is_compact_ascii(args[0]))
            [[likely]] {
            PyObject* s = args[0];
            return rfc3339::read_common_to<str_to_date_reading>(
                cpython::compact_ascii_data(s), static_cast<std::size_t>(cpython::compact_ascii_length(s)));
        }
        return str_to_date_any(self, args, nargs, kwnames);
    });
}

namespace {

// A text of `length` bytes into a new str: 25 to 32 bytes (whole
// microseconds) by two overlapping 16-byte copies.
ZENTI_ALWAYS_INLINE PyObject* new_text(const char* text, std::size_t length) {
    const ascii_text out = new_ascii(static_cast<Py_ssize_t>(length));
    if (length <= 32) [[likely]] {
        std::memcpy(out.data, text, 16);
        std::memcpy(out.data + length - 16, text + length - 16, 16);
    } else {
        std::memcpy(out.data, text, length);
    }
    return out.str;
}

// The text of a value's fields, written before the allocation, so that the
// fields need not outlive it.
ZENTI_ALWAYS_INLINE PyObject* text_of(const UtcFields& v) {
    char text[rfc3339::max_length];
    const std::size_t length = rfc3339::write(v, text);
    if (length == 0) [[unlikely]]
        fault("a datetime's year or fraction could not be written");
    // The two common lengths (no fraction, microseconds) each with its
    // offsets as constants, which the writer's branches lead to directly.
    if (length == 32) return new_text(text, 32);
    if (length == 25) return new_text(text, 25);
    return new_text(text, length);
}

}  // namespace

PyObject* fn::date_to_str::call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(sig, args, nargs, kwnames, a);
        return text_of(py_to_utc(a[0], params[0]));
    });
}

namespace {

// Nanoseconds since the epoch must fit in 64 bits (1677-09-21 to 2262-04-11).
[[noreturn]] ZENTI_COLD ZENTI_NOINLINE void refuse_nanosecond_range() {
    throw_module_error("timestamp exceeds num_nanoseconds limit");
}

}  // namespace

PyObject* fn::truncate_to_day::call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(sig, args, nargs, kwnames, a);
        const UtcFields v = py_to_utc(a[0], params[0]);
        if (!fits_unix_nanos(v)) [[unlikely]]
            refuse_nanosecond_range();
        return utc_to_py(v.start_of_day());
    });
}

}  // namespace zenti

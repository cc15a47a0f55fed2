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
// said. Out of line, so that the common reading's fields stay in registers.
ZENTI_NOINLINE PyObject* read_other_text(utf8_text text) {
    UtcFields v;
    const rfc3339::read_error err = rfc3339::read(text.data, text.data + text.size, v);
    if (err != rfc3339::read_error::none) [[unlikely]]
        throw_module_error(rfc3339::message(err));
    return utc_to_py(v);
}

// A compact ASCII str of `n` bytes at `p`, one of the common layouts'
// lengths: a small function of its own per length, so that its fields keep
// their registers. Before the datetime table's first import the text takes
// the full reading, which imports it only for a text that reads, as every
// other path does; so only the table outlives a call here.
template <std::size_t n>
struct read_text_of_length {
    static PyObject* read(const char* p) noexcept {
        return entry([p]() ZENTI_LAMBDA_ALWAYS_INLINE {
            const detail::datetime_maker* api = detail::datetime_table.load(std::memory_order_acquire);
            if (api == nullptr) [[unlikely]]
                return read_other_text({p, static_cast<Py_ssize_t>(n)});
            UtcFields v;
            if (rfc3339::read_common<n>(p, v)) [[likely]]
                return new_utc_datetime(*api, v);
            return read_other_text({p, static_cast<Py_ssize_t>(n)});
        });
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
    // Only chooses which entry point the call goes on to: nothing here fails.
    return entry([&]() noexcept {
        // The common call, one compact ASCII str of a common layout's length
        // (by position, or by its interned name), goes by one table jump to
        // the reader of its length.
        if (sole_argument(sig, nargs, kwnames) && PyUnicode_Check(args[0]) && cpython::is_compact_ascii(args[0]))
            [[likely]] {
            PyObject* s = args[0];
            const auto k = static_cast<std::size_t>(cpython::compact_ascii_length(s)) - rfc3339::shortest_common;
            if (k < rfc3339::common_lengths) [[likely]]
                return rfc3339::by_length<read_text_of_length>[k](cpython::compact_ascii_data(s));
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
        return new_utc_datetime(datetime_api(), v.start_of_day());
    });
}

}  // namespace zenti

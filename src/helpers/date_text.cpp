// str_to_date, date_to_str and truncate_to_day.
#include "call/args.hpp"
#include "call/entry.hpp"
#include "datetime_exchange/exchange.hpp"
#include "helpers/functions.hpp"
#include "helpers/rfc3339.hpp"
#include "helpers/rfc3339_layouts.hpp"
#include "types/docs.hpp"

namespace zenti {
namespace {

const signature<1> str_to_date_sig{{"s"}, "str_to_date()"};
const signature<1> date_to_str_sig{{"d"}, "date_to_str()"};
const signature<1> truncate_to_day_sig{{"date"}, "truncate_to_day()"};

[[noreturn, gnu::cold]] void refuse_text(PyObject* obj) {
    set_conversion_error(obj, "PyString");
    throw_labelled("s");
}

struct utf8_text {
    const char* data;
    Py_ssize_t size;
};

// A compact ASCII str is its own UTF-8, stored right after its header.
inline utf8_text compact_ascii_text(PyObject* s) noexcept {
    const auto* ascii = reinterpret_cast<const PyASCIIObject*>(s);
    return {reinterpret_cast<const char*>(ascii + 1), ascii->length};
}

// The UTF-8 of a str that is not compact ASCII.
[[gnu::cold, gnu::noinline]] utf8_text non_ascii_utf8(PyObject* s) {
    utf8_text out;
    if ((out.data = PyUnicode_AsUTF8AndSize(s, &out.size)) == nullptr) throw_python_error();
    return out;
}

// Any text but the common layouts' in range: read in full, and why it fails
// said. Out of line, so that the common reading's fields stay in registers.
[[gnu::noinline]] PyObject* read_other_text(utf8_text text) {
    UtcParts v;
    const rfc3339::read_error err = rfc3339::read(text.data, text.data + text.size, v);
    if (err != rfc3339::read_error::none) [[unlikely]]
        throw_module_error(rfc3339::message(err));
    return utc_to_py(v);
}

// A compact ASCII str of `n` bytes at `p`, one of the common layouts'
// lengths: a small function of its own per length, so that its fields keep
// their registers.
template <std::size_t n>
PyObject* str_to_date_of_length(const char* p) noexcept {
    return entry([p]() __attribute__((always_inline)) {
        const auto read_in_full = [p] { return read_other_text({p, static_cast<Py_ssize_t>(n)}); };
        return rfc3339::read_common<n>(
            p,
            [read_in_full](const MicroParts& v) __attribute__((always_inline)) {
                // Before the datetime table's first import the text is read
                // again on the way that imports it, so that no field has to
                // outlive a call.
                const detail::datetime_maker* api = detail::imported_datetime_api();
                if (api == nullptr) [[unlikely]]
                    return read_in_full();
                return new_utc_datetime(*api, v.date, v.hour, v.minute, v.second, v.micro);
            },
            read_in_full);
    });
}

template <std::size_t... i>
constexpr auto length_readers(std::index_sequence<i...>) {
    using reader = PyObject* (*)(const char*) noexcept;
    return std::array<reader, sizeof...(i)>{&str_to_date_of_length<rfc3339::shortest_common + i>...};
}

constexpr auto str_to_date_of_lengths =
    length_readers(std::make_index_sequence<rfc3339::longest_common - rfc3339::shortest_common + 1>());

// Any other call: keywords, a wrong argument, or a str that is not compact
// ASCII or not of a common layout's length. Kept to the interpreter's
// signature (noipa: no clone without the unused first parameter), so that
// str_to_date hands its arguments on as they came.
[[gnu::noipa]] PyObject* str_to_date_any(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(str_to_date_sig, args, nargs, kwnames, a);
        if (!PyUnicode_Check(a[0])) [[unlikely]]
            refuse_text(a[0]);
        return read_other_text(PyUnicode_IS_COMPACT_ASCII(a[0]) ? compact_ascii_text(a[0]) : non_ascii_utf8(a[0]));
    });
}

PyObject* str_to_date(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    // The common call, one positional compact ASCII str of a common layout's
    // length, goes straight to the reader of its length. Telling it apart
    // only reads.
    if (PyVectorcall_NARGS(nargs) == 1 && kwnames == nullptr && PyUnicode_Check(args[0]) &&
        PyUnicode_IS_COMPACT_ASCII(args[0])) [[likely]] {
        const auto k = static_cast<std::size_t>(PyUnicode_GET_LENGTH(args[0])) - rfc3339::shortest_common;
        if (k < str_to_date_of_lengths.size()) [[likely]]
            return str_to_date_of_lengths[k](compact_ascii_text(args[0]).data);
    }
    return str_to_date_any(self, args, nargs, kwnames);
}

PyObject* date_to_str(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(date_to_str_sig, args, nargs, kwnames, a);
        return with_utc_parts(a[0], "d", [](const auto& v) {
            // Written before the allocation, so that the fields need not
            // outlive the call. A Python value's text has 25 to 32 bytes
            // (whole microseconds): two overlapping 16-byte copies move it.
            const std::size_t length = rfc3339::length(v);
            char text[rfc3339::max_length];
            rfc3339::write(v, length, text);
            const ascii_text out = new_ascii(static_cast<Py_ssize_t>(length));
            std::memcpy(out.data, text, 16);
            std::memcpy(out.data + length - 16, text + length - 16, 16);
            return out.str;
        });
    });
}

// Nanoseconds since the epoch must fit in 64 bits (1677-09-21 to 2262-04-11).
// Before the epoch the product is formed one second nearer to zero so that
// it stays in range whenever the sum does.
[[gnu::noinline]] void check_nanosecond_range(const UtcDateTime& v) {
    const int64_t s = v.unix_seconds();
    const auto f = static_cast<int64_t>(v.nanos);
    int64_t product = 0, n = 0;
    const bool overflow = s < 0 ? __builtin_mul_overflow(s + 1, int64_t{nanos_per_second}, &product) ||
                                      __builtin_add_overflow(product, f - int64_t{nanos_per_second}, &n)
                                : __builtin_mul_overflow(s, int64_t{nanos_per_second}, &product) ||
                                      __builtin_add_overflow(product, f, &n);
    if (overflow) throw_module_error("timestamp exceeds num_nanoseconds limit");
}

PyObject* truncate_to_day(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(truncate_to_day_sig, args, nargs, kwnames, a);
        return with_utc_parts(a[0], "date", [](const auto& v) {
            // Every instant of the years 1678 to 2261 is in range: only the
            // years at and beyond the limits need the arithmetic.
            if (static_cast<uint32_t>(v.date.year - 1678) > 2261 - 1678) [[unlikely]]
                check_nanosecond_range(v.instant());
            return new_utc_datetime(v.date, 0, 0, 0, 0);
        });
    });
}

}  // namespace

const function_description truncate_to_day_function{"truncate_to_day", as_cfunction(truncate_to_day),
                                                    fastcall_flags, docs::truncate_to_day};
const function_description str_to_date_function{"str_to_date", as_cfunction(str_to_date), fastcall_flags,
                                                docs::str_to_date};
const function_description date_to_str_function{"date_to_str", as_cfunction(date_to_str), fastcall_flags,
                                                docs::date_to_str};

}  // namespace zenti

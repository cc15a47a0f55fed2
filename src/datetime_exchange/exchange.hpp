// The only conversions between instants and Python datetimes.
#pragma once

#include "call/cpython.hpp"
#include "call/errors.hpp"
#include "core/instant.hpp"
#include "core/portable.hpp"

#include <atomic>

namespace zenti {

namespace detail {
// What both conversions need of the interpreter's datetime C API table,
// taken from it once (exchange.cpp, the one file that sees <datetime.h>), so
// that the conversions can be inlined where they are used.
struct datetime_maker {
    PyObject* (*construct)(int, int, int, int, int, int, int, PyObject*, int, PyTypeObject*);
    PyObject* utc;       // datetime.timezone.utc
    PyTypeObject* type;  // datetime.datetime
};
extern std::atomic<const datetime_maker*> datetime_table;
ZENTI_COLD const datetime_maker& import_datetime_table();

// Every check of py_to_utc in order, with its error.
ZENTI_NOINLINE UtcFields py_to_utc_checked(PyObject* obj, const char* param);

// Second 59 of its minute, with a warning.
ZENTI_COLD ZENTI_NOINLINE PyObject* leap_second_to_py(const UtcFields& v);
}  // namespace detail

// The datetime table, imported at first need.
inline const detail::datetime_maker& datetime_api() {
    if (const detail::datetime_maker* m = detail::datetime_table.load(std::memory_order_acquire)) [[likely]]
        return *m;
    return detail::import_datetime_table();
}

// The common case of py_to_utc, read inline: exactly a datetime, tzinfo the
// UTC singleton itself and valid fields. False for anything else, which
// detail::py_to_utc_checked reads (to the same value) or refuses. A caller
// on a hot path writes the two as a plain `if`, so that the common case's
// fields stay in registers and their known ranges stay known.
ZENTI_ALWAYS_INLINE bool read_utc_datetime(PyObject* obj, const detail::datetime_maker& api, UtcFields& out) noexcept {
    if constexpr (!cpython::reads_layouts) return false;
    if (!Py_IS_TYPE(obj, api.type)) [[unlikely]]
        return false;
    return cpython::read_utc_datetime_fields(obj, api.utc, out);
}

// An aware datetime whose tzinfo equals datetime.timezone.utc, read as UTC.
// Errors are labelled with the parameter name `param`. A Python value has
// whole microseconds (`nano` is 0); a forged microsecond past the second at
// second 59 reads as a leap second.
inline UtcFields py_to_utc(PyObject* obj, const char* param) {
    UtcFields v;
    if (read_utc_datetime(obj, datetime_api(), v)) [[likely]]
        return v;
    return detail::py_to_utc_checked(obj, param);
}

// A new datetime.datetime with tzinfo datetime.timezone.utc and fold 0, from
// fields that are no leap second, made through `api`. Digits below the
// microsecond are truncated. Always inline, so that the fields go from the
// caller's registers to the constructor's.
ZENTI_ALWAYS_INLINE PyObject* new_utc_datetime(const detail::datetime_maker& api, const UtcFields& v) {
    assert(v.ok() && !v.is_leap_second());
    PyObject* out = api.construct(v.year, static_cast<int>(v.month), static_cast<int>(v.day), static_cast<int>(v.hour),
                                  static_cast<int>(v.minute), static_cast<int>(v.second), static_cast<int>(v.micro),
                                  api.utc, 0, api.type);
    if (out == nullptr) [[unlikely]]
        throw_python_error();
    return out;
}

// The same for any fields: a leap second becomes second 59, with a warning.
inline PyObject* utc_to_py(const UtcFields& v) {
    if (v.is_leap_second()) [[unlikely]]
        return detail::leap_second_to_py(v);
    return new_utc_datetime(datetime_api(), v);
}

inline PyObject* utc_to_py(const UtcDateTime& v) { return utc_to_py(UtcFields::of(v)); }

// An instant that does not hold UtcDateTime's invariants, read from memory
// that Python code can fill: refused with the datetime constructor's own
// ValueError for its fields (a zero year: "year 0 is out of range").
[[noreturn]] ZENTI_COLD ZENTI_NOINLINE void refuse_invalid_instant(const UtcDateTime& v);

}  // namespace zenti

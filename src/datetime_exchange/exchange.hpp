// The only conversions between instants and Python datetimes.
#pragma once

#include "call/cpython.hpp"
#include "call/errors.hpp"
#include "core/instant.hpp"
#include "core/portable.hpp"

#include <atomic>

namespace zenti {

namespace detail {
// What both conversions need of the interpreter's datetime C API, taken
// from it once (exchange.cpp, the one file that sees <datetime.h>) and
// published for every thread, so that the conversions can be inlined where
// they are used.
struct datetime_table {
    PyObject* (*construct)(int, int, int, int, int, int, int, PyObject*, int, PyTypeObject*);
    PyObject* utc;       // datetime.timezone.utc
    PyTypeObject* type;  // datetime.datetime
};
extern std::atomic<const datetime_table*> published_table;
ZENTI_COLD const datetime_table& import_table();

// The table, imported at its first need.
ZENTI_ALWAYS_INLINE const datetime_table& table() {
    if (const datetime_table* t = published_table.load(std::memory_order_acquire)) [[likely]]
        return *t;
    return import_table();
}

// A new datetime of fields that are no leap second.
ZENTI_ALWAYS_INLINE PyObject* construct(const datetime_table& t, const UtcFields& v) {
    assert(v.ok() && !v.is_leap_second());
    PyObject* out = t.construct(v.year, static_cast<int>(v.month), static_cast<int>(v.day), static_cast<int>(v.hour),
                                static_cast<int>(v.minute), static_cast<int>(v.second), static_cast<int>(v.micro),
                                t.utc, 0, t.type);
    if (out == nullptr) [[unlikely]]
        throw_python_error();
    return out;
}

// Every check of py_to_utc in order, with its error.
ZENTI_NOINLINE UtcFields py_to_utc_checked(PyObject* obj, const char* param);

// Second 59 of its minute, with a warning.
ZENTI_COLD ZENTI_NOINLINE PyObject* leap_second_to_py(const UtcFields& v);
}  // namespace detail

// An aware datetime whose tzinfo equals datetime.timezone.utc, read as UTC.
// Errors are labelled with the parameter name `param`. A Python value has
// whole microseconds (`nano` is 0); a forged microsecond past the second at
// second 59 reads as a leap second. Exactly a datetime with the UTC
// singleton and valid fields is read inline from its layout; anything else
// takes every check in order, out of line.
ZENTI_ALWAYS_INLINE UtcFields py_to_utc(PyObject* obj, const char* param) {
    if constexpr (cpython::reads_layouts) {
        const detail::datetime_table& t = detail::table();
        UtcFields v;
        if (Py_IS_TYPE(obj, t.type) && cpython::read_utc_datetime_fields(obj, t.utc, v)) [[likely]]
            return v;
    }
    return detail::py_to_utc_checked(obj, param);
}

// A new datetime.datetime with tzinfo datetime.timezone.utc and fold 0.
// Digits below the microsecond are truncated; a leap second becomes second
// 59, with a warning.
ZENTI_ALWAYS_INLINE PyObject* utc_to_py(const UtcFields& v) {
    if (v.is_leap_second()) [[unlikely]]
        return detail::leap_second_to_py(v);
    return detail::construct(detail::table(), v);
}

inline PyObject* utc_to_py(const UtcDateTime& v) { return utc_to_py(UtcFields::of(v)); }

// The same for the fields that `read(fields)` gives when it gives any
// (true), which are no leap second; `otherwise()` when it gives none, and
// before the table's first import. The table is taken before `read` runs,
// so that nothing is called between the reading and the constructor.
template <class Read, class Otherwise>
ZENTI_ALWAYS_INLINE PyObject* utc_to_py_of(Read&& read, Otherwise&& otherwise) {
    const detail::datetime_table* t = detail::published_table.load(std::memory_order_acquire);
    if (t == nullptr) [[unlikely]]
        return otherwise();
    UtcFields v;
    if (!read(v)) [[unlikely]]
        return otherwise();
    return detail::construct(*t, v);
}

// An instant that does not hold UtcDateTime's invariants, read from memory
// that Python code can fill: refused with the datetime constructor's own
// ValueError for its fields (a zero year: "year 0 is out of range").
[[noreturn]] ZENTI_COLD ZENTI_NOINLINE void refuse_invalid_instant(const UtcDateTime& v);

}  // namespace zenti

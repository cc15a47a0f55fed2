// The only conversions between UtcDateTime and Python datetimes.
#pragma once

#include "call/errors.hpp"
#include "datetime_exchange/utc_datetime.hpp"

#include <atomic>

namespace zenti {

// An aware datetime whose tzinfo equals datetime.timezone.utc, read as UTC.
// Errors are labelled with the parameter name `param`.
UtcParts py_to_utc_parts(PyObject* obj, const char* param);

inline UtcDateTime py_to_utc(PyObject* obj, const char* param) { return py_to_utc_parts(obj, param).instant(); }

namespace detail {
// What both conversions need of the interpreter's datetime C API table,
// taken from it once (exchange.cpp, the one file that sees <datetime.h>), so
// that utc_to_py can be inlined where it is used.
struct datetime_maker {
    PyObject* (*construct)(int, int, int, int, int, int, int, PyObject*, int, PyTypeObject*);
    PyObject* utc;         // datetime.timezone.utc
    PyTypeObject* type;    // datetime.datetime
};
extern std::atomic<const datetime_maker*> datetime_table;
[[gnu::cold]] const datetime_maker& import_datetime_table();
[[gnu::cold]] void warn_leap_second(PyObject* made) noexcept;

inline const datetime_maker& datetime_api() {
    const datetime_maker* m = datetime_table.load(std::memory_order_acquire);
    if (m != nullptr) [[likely]]
        return *m;
    return import_datetime_table();
}
}  // namespace detail

// A new datetime.datetime with tzinfo datetime.timezone.utc and fold 0;
// digits below the microsecond are truncated.
inline PyObject* utc_to_py(const UtcParts& v) {
    const detail::datetime_maker& api = detail::datetime_api();
    PyObject* out = api.construct(v.date.year, v.date.month, v.date.day, static_cast<int>(v.hour),
                                  static_cast<int>(v.minute), static_cast<int>(v.second),
                                  static_cast<int>(v.fraction() / 1000), api.utc, 0, api.type);
    if (out == nullptr) [[unlikely]]
        throw_python_error();
    if (v.is_leap_second()) [[unlikely]]
        detail::warn_leap_second(out);
    return out;
}

inline PyObject* utc_to_py(const UtcDateTime& v) { return utc_to_py(UtcParts::of(v)); }

}  // namespace zenti

// The only conversions between instants and Python datetimes.
#pragma once

#include "call/cpython.hpp"
#include "call/errors.hpp"
#include "core/instant.hpp"
#include "core/lanes.hpp"
#include "core/portable.hpp"

#include <atomic>

namespace zenti {

namespace detail {
// What both conversions need of the interpreter's datetime C API table,
// taken from it once (exchange.cpp, the one file that sees <datetime.h>), so
// that the conversions can be inlined where they are used.
struct datetime_maker {
    PyObject* (*construct)(int, int, int, int, int, int, int, PyObject*, int, PyTypeObject*);
    PyObject* utc;         // datetime.timezone.utc
    PyTypeObject* type;    // datetime.datetime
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
    const cpython::datetime_layout& dt = cpython::datetime_fields(obj);
    if (!dt.hastzinfo || dt.tzinfo != api.utc) [[unlikely]]
        return false;
    const unsigned char* d = dt.data;
    const unsigned year = unsigned{d[0]} << 8 | d[1];
    // Month through second, then the microsecond's three big-endian bytes.
    const uint64_t w = lanes::load8(d + 2);
    // Month, day, hour, minute and second each in its range at once, a lane
    // each: adding 128 - (limit + 1) sets a lane's top bit exactly when it is
    // above its limit, and taking one from the month and the day sets it
    // when they are 0. A lane of 128 or more has the bit set already, and
    // only such a lane can carry or borrow into the next one.
    constexpr uint64_t top = 0x0000008080808080, add = 0x0000004444686073;  // 59, 59, 23, 31, 12
    constexpr uint64_t from_one = 0x0101;
    const uint32_t micro = portable::byteswap32(static_cast<uint32_t>(w >> 32)) & 0xFFFFFF;
    const unsigned month = lanes::lane(w, 0), day = lanes::lane(w, 1);
    if (((w | (w + add) | (w - from_one)) & top) != 0 || year - 1 >= 9999 || micro >= 1000000) [[unlikely]]
        return false;
    // Days 29 to 31 only need the month's length (the month is in range).
    if (day > 28 && day > cal::days_in_month(year, month)) [[unlikely]]
        return false;
    // The clock fields read again as bytes: one load each, where taking them
    // from the word would be two steps.
    out = {static_cast<int32_t>(year), month, day, d[4], d[5], d[6], 0, micro};
    return true;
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
    PyObject* out = api.construct(v.year, v.month, v.day, v.hour, v.minute, v.second, static_cast<int>(v.micro),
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

}  // namespace zenti

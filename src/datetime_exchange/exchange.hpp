// The only conversions between UtcDateTime and Python datetimes.
#pragma once

#include "call/errors.hpp"
#include "datetime_exchange/byte_lanes.hpp"
#include "datetime_exchange/utc_datetime.hpp"

#include <atomic>

namespace zenti {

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

// The table, or null before its first import.
inline const datetime_maker* imported_datetime_api() noexcept {
    return datetime_table.load(std::memory_order_acquire);
}

inline const datetime_maker& datetime_api() {
    if (const datetime_maker* m = imported_datetime_api()) [[likely]]
        return *m;
    return import_datetime_table();
}

// The stored layout of an aware datetime.datetime, mirrored here so that the
// common case can be read inline; exchange.cpp checks it against <datetime.h>.
struct aware_datetime_layout {
    PyObject_HEAD
    Py_hash_t hashcode;
    char hastzinfo;
    unsigned char data[10];  // year (2 bytes), month, day, hour, minute, second, microsecond (3 bytes)
    unsigned char fold;
    PyObject* tzinfo;  // present only when hastzinfo
};

// Every check of with_utc_parts in order, with its error.
[[gnu::noinline]] UtcParts py_to_utc_parts_checked(PyObject* obj, const char* param);
}  // namespace detail

// An aware datetime whose tzinfo equals datetime.timezone.utc, read as UTC
// and handed to `use`, whose result is returned. Errors are labelled with the
// parameter name `param`. `use` is expanded on both paths, so that on the
// common one the fields stay in registers: it takes the common case's
// MicroParts, and the checked path's UtcParts (which can hold a leap second
// from a forged microsecond).
template <class Use>
inline decltype(auto) with_utc_parts(PyObject* obj, const char* param, Use&& use) {
    const detail::datetime_maker& api = detail::datetime_api();
    const auto* dt = reinterpret_cast<const detail::aware_datetime_layout*>(obj);
    // The common case: exactly a datetime, tzinfo the UTC singleton itself
    // and valid fields. Anything else takes the checked path, which gives
    // the same value or the error.
    if (Py_IS_TYPE(obj, api.type) && dt->hastzinfo && dt->tzinfo == api.utc) [[likely]] {
        const unsigned char* d = dt->data;
        const unsigned year = unsigned{d[0]} << 8 | d[1], month = d[2], day = d[3];
        // Month through second, then the microsecond's three big-endian bytes.
        const uint64_t w = lanes::load8(d + 2);
        // Hour, minute and second each below its limit: adding 128 - limit
        // sets a lane's top bit exactly when it is at or above the limit (a
        // lane of 128 or more has it set already, and only such a lane can
        // carry into the next one).
        constexpr uint64_t top = 0x0000008080800000, add = 0x0000004444680000;  // 68, 68, 104: 60, 60, 24
        const uint32_t micro = __builtin_bswap32(static_cast<uint32_t>(w >> 32)) & 0xFFFFFF;
        // Any 16-bit year lies in the calendar's range; the month is checked
        // first because it indexes the month lengths.
        if (month - 1 < 12 &&
            ((day - 1 < cal::days_in_month(year, month)) & (((w | (w + add)) & top) == 0) & (micro < 1000000)))
            [[likely]]
            return use(MicroParts{{static_cast<int32_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)},
                                  lanes::lane(w, 2), lanes::lane(w, 3), lanes::lane(w, 4), micro});
    }
    return use(detail::py_to_utc_parts_checked(obj, param));
}

// A new datetime.datetime with tzinfo datetime.timezone.utc and fold 0, from
// fields the caller knows to be in range (no leap second), made through
// `api`. Always inline: a caller may expand it once per path, each with its
// fields in registers.
[[gnu::always_inline]] inline PyObject* new_utc_datetime(const detail::datetime_maker& api, const cal::civil& date,
                                                         uint32_t hour, uint32_t minute, uint32_t second,
                                                         uint32_t micro) {
    PyObject* out = api.construct(date.year, date.month, date.day, static_cast<int>(hour), static_cast<int>(minute),
                                  static_cast<int>(second), static_cast<int>(micro), api.utc, 0, api.type);
    if (out == nullptr) [[unlikely]]
        throw_python_error();
    return out;
}

inline PyObject* new_utc_datetime(const cal::civil& date, uint32_t hour, uint32_t minute, uint32_t second,
                                  uint32_t micro) {
    return new_utc_datetime(detail::datetime_api(), date, hour, minute, second, micro);
}

namespace detail {
// Second 59 of its minute, with a warning; `nanos` counts from the start of
// the leap second.
[[gnu::cold, gnu::noinline]] PyObject* leap_second_to_py(cal::civil date, uint32_t hour, uint32_t minute,
                                                        uint32_t nanos);
}  // namespace detail

// A new datetime.datetime with tzinfo datetime.timezone.utc and fold 0;
// digits below the microsecond are truncated.
inline PyObject* utc_to_py(const UtcParts& v) {
    if (!v.is_leap_second()) [[likely]]
        return new_utc_datetime(v.date, v.hour, v.minute, v.second, v.nanos / 1000);
    return detail::leap_second_to_py(v.date, v.hour, v.minute, v.fraction());
}

inline PyObject* utc_to_py(const UtcDateTime& v) { return utc_to_py(UtcParts::of(v)); }

}  // namespace zenti

// An instant in UTC with nanosecond resolution, its one broken-down form, and
// every calculation on instants: counts since the epoch to instants and
// back, the 64-bit nanosecond window, truncation, and the check of fields
// taken from outside. Each states the range it takes; a function that
// assumes valid values asserts its precondition.
#pragma once

#include "core/calendar.hpp"

#include <cassert>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace zenti {

inline constexpr uint32_t seconds_per_day = 86400;
inline constexpr uint32_t nanos_per_second = 1000000000;
inline constexpr int64_t millis_per_day = int64_t{seconds_per_day} * 1000;

// The first and last whole second of the calendar's range, counted from
// 1970-01-01T00:00:00Z, and the same in milliseconds.
inline constexpr int64_t min_unix_seconds = cal::min_days * seconds_per_day;
inline constexpr int64_t max_unix_seconds = (cal::max_days + 1) * seconds_per_day - 1;
inline constexpr int64_t min_unix_millis = cal::min_days * millis_per_day;
inline constexpr int64_t max_unix_millis = (cal::max_days + 1) * millis_per_day - 1;

struct UtcDateTime {
    cal::civil date;  // within [min_year-01-01, max_year-12-31]
    uint32_t secs;    // [0, 86399] into the UTC day
    uint32_t nanos;   // [0, 1999999999]; from 10^9 on, inside a leap second

    constexpr bool is_leap_second() const noexcept { return nanos >= nanos_per_second; }
    constexpr int64_t days_since_epoch() const noexcept {
        return cal::days_from_civil(date.year, date.month, date.day);
    }
    // Whole seconds since 1970-01-01T00:00:00Z, in [min_unix_seconds,
    // max_unix_seconds] (never overflows in range).
    constexpr int64_t unix_seconds() const noexcept {
        return days_since_epoch() * seconds_per_day + static_cast<int64_t>(secs);
    }

    // Whether the fields hold the type's invariants.
    constexpr bool ok() const noexcept {
        return cal::valid(date.year, date.month, date.day) && secs < seconds_per_day &&
               (nanos < nanos_per_second || (nanos < 2 * nanos_per_second && secs % 60 == 59));
    }

    // 00:00:00 of the same UTC day.
    constexpr UtcDateTime start_of_day() const noexcept { return {date, 0, 0}; }

    // For `days` in [cal::min_days, cal::max_days], `secs` in [0, 86399] and
    // `nanos` in [0, 1999999999] (a leap second only at second 59).
    static constexpr UtcDateTime from_days(int64_t days, uint32_t secs, uint32_t nanos) noexcept {
        const UtcDateTime v{cal::civil_from_days(days), secs, nanos};
        assert(cal::days_in_range(days) && v.ok());
        return v;
    }

    // The instant `secs` seconds and `nanos` nanoseconds after the epoch, for
    // `secs` in [min_unix_seconds, max_unix_seconds] and `nanos` in [0,
    // 999999999]. Floor division: counted from the range's first day, which
    // is a whole day before the epoch, the count is never negative.
    static constexpr UtcDateTime from_unix(int64_t secs, uint32_t nanos) noexcept {
        assert(secs >= min_unix_seconds && secs <= max_unix_seconds && nanos < nanos_per_second);
        const auto t = static_cast<uint64_t>(secs - min_unix_seconds);  // [0, max - min]
        return from_days(static_cast<int64_t>(t / seconds_per_day) + cal::min_days,
                         static_cast<uint32_t>(t % seconds_per_day), nanos);
    }

    // The same for `secs` in [0, max_unix_seconds], as a clock reads: counted
    // from the epoch itself, with no shift to the range's first day.
    static constexpr UtcDateTime from_clock(uint64_t secs, uint32_t nanos) noexcept {
        assert(secs <= uint64_t{max_unix_seconds} && nanos < nanos_per_second);
        return from_days(static_cast<int64_t>(secs / seconds_per_day), static_cast<uint32_t>(secs % seconds_per_day),
                         nanos);
    }

    // The instant `ms` milliseconds after the epoch (before it, for ms < 0),
    // for any `ms`: nothing outside [min_unix_millis, max_unix_millis].
    static constexpr std::optional<UtcDateTime> from_unix_millis(int64_t ms) noexcept {
        // Unsigned, so that one comparison checks both ends and nothing wraps.
        const uint64_t t = static_cast<uint64_t>(ms) - static_cast<uint64_t>(min_unix_millis);
        if (t > static_cast<uint64_t>(max_unix_millis - min_unix_millis)) [[unlikely]]
            return std::nullopt;
        const auto in_day = static_cast<uint32_t>(t % millis_per_day);  // [0, 86399999]
        return from_days(static_cast<int64_t>(t / millis_per_day) + cal::min_days, in_day / 1000,
                         in_day % 1000 * 1000000);
    }

    friend constexpr bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

// Whole milliseconds since the epoch of a clock reading of `secs` in
// [min_unix_seconds, max_unix_seconds] and `nanos` in [0, 999999999]: the
// same as going through the calendar, whose days have 86,400 seconds.
constexpr int64_t unix_millis(int64_t secs, uint32_t nanos) noexcept {
    assert(secs >= min_unix_seconds && secs <= max_unix_seconds && nanos < nanos_per_second);
    return secs * 1000 + nanos / 1000000;
}

// Whether the nanoseconds since the epoch of an ok() instant fit 64 bits:
// 1677-09-21T00:12:43.145224192 to 2262-04-11T23:47:16.854775807. Compared as
// whole seconds and the nanoseconds into the second, so that nothing is
// multiplied and nothing can overflow.
constexpr bool fits_unix_nanos(const UtcDateTime& v) noexcept {
    assert(v.ok());
    // INT64_MIN is -9223372037 s + 145224192 ns, INT64_MAX 9223372036 s + 854775807 ns.
    constexpr int64_t low_secs = -9223372037, high_secs = 9223372036;
    constexpr uint32_t low_nanos = 145224192, high_nanos = 854775807;
    const int64_t s = v.unix_seconds() + (v.nanos >= nanos_per_second);  // a leap second counts into the next
    const uint32_t n = v.nanos % nanos_per_second;
    return (s > low_secs || (s == low_secs && n >= low_nanos)) &&
           (s < high_secs || (s == high_secs && n <= high_nanos));
}

// The same instant as a clock shows it: what a datetime is built from and a
// text is written from. A leap second is second 60, the fraction counted
// from its start. Whole words, so that fields reach the datetime
// constructor's int parameters as they are. Built with designated
// initialisers (a field left out is 0): its fields are too alike to be told
// apart by position.
struct UtcFields {
    int32_t year = 0;                           // [min_year, max_year]
    uint32_t month = 0, day = 0;                // [1, 12], [1, days in the month]
    uint32_t hour = 0, minute = 0, second = 0;  // [0, 23], [0, 59], [0, 60]
    uint32_t nano = 0;                          // [0, 999]: the nanoseconds below the microsecond
    uint32_t micro = 0;                         // [0, 999999]

    constexpr cal::civil date() const noexcept {
        return {year, static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    }
    constexpr bool is_leap_second() const noexcept { return second == 60; }

    // Whether every field is in its range; second 60 may end any minute.
    constexpr bool ok() const noexcept {
        return cal::valid(year, month, day) && hour < 24 && minute < 60 && second <= 60 && nano < 1000 &&
               micro < 1000000;
    }

    // 00:00:00 of the same UTC day; the same truncated to the microsecond.
    constexpr UtcFields start_of_day() const noexcept { return {.year = year, .month = month, .day = day}; }
    constexpr UtcFields to_micros() const noexcept {
        UtcFields v = *this;
        v.nano = 0;
        return v;
    }

    // The breakdown of an ok() instant.
    static constexpr UtcFields of(const UtcDateTime& v) noexcept {
        assert(v.ok());
        const bool leap = v.is_leap_second();
        const uint32_t fraction = leap ? v.nanos - nanos_per_second : v.nanos;  // [0, 999999999]
        return {.year = v.date.year,
                .month = v.date.month,
                .day = v.date.day,
                .hour = v.secs / 3600,
                .minute = v.secs / 60 % 60,
                .second = v.secs % 60 + leap,
                .nano = fraction % 1000,
                .micro = fraction / 1000};
    }

    // The instant of ok() fields; second 60 is second 59 of a leap second.
    constexpr UtcDateTime instant() const noexcept {
        assert(ok());
        const bool leap = is_leap_second();
        return {date(), hour * 3600 + minute * 60 + second - leap, micro * 1000 + nano + (leap ? nanos_per_second : 0)};
    }

    friend constexpr bool operator==(const UtcFields&, const UtcFields&) = default;
};

// The same for ok() fields: every instant of the years 1678 to 2261 fits, so
// only the years at and beyond the window's ends need the arithmetic.
constexpr bool fits_unix_nanos(const UtcFields& v) noexcept {
    return static_cast<uint32_t>(v.year - 1678) <= 2261 - 1678 || fits_unix_nanos(v.instant());
}

// The years whose date-times have a four-digit text with no sign, as a
// datetime holds them.
inline constexpr int32_t min_datetime_year = 1, max_datetime_year = 9999;

enum class stored_fields_error : unsigned char { none, date, time };

// Fields as a stored date-time gives them, any value in each (a forged one
// included), checked: the date first, in [min_datetime_year, max_datetime_year],
// then the time. A microsecond count past the second at second 59 is a leap
// second, second 60. On failure `out` is left as it was.
constexpr stored_fields_error from_stored_fields(int year, int month, int day, int hour, int minute, int second,
                                                 int micro, UtcFields& out) noexcept {
    if (year < min_datetime_year || year > max_datetime_year ||
        !cal::valid(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) [[unlikely]]
        return stored_fields_error::date;
    const bool leap = micro >= 1000000 && second == 59;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || micro < 0 ||
        micro >= (leap ? 2000000 : 1000000)) [[unlikely]]
        return stored_fields_error::time;
    out = {.year = year,
           .month = static_cast<uint32_t>(month),
           .day = static_cast<uint32_t>(day),
           .hour = static_cast<uint32_t>(hour),
           .minute = static_cast<uint32_t>(minute),
           .second = static_cast<uint32_t>(second + leap),
           .nano = 0,
           .micro = static_cast<uint32_t>(leap ? micro - 1000000 : micro)};
    return stored_fields_error::none;
}

static_assert(std::is_trivially_copyable_v<UtcDateTime> && sizeof(UtcDateTime) == 16);
static_assert(std::is_trivially_copyable_v<UtcFields> && sizeof(UtcFields) == 32);
static_assert(
    UtcFields::of({{2024, 6, 30}, 86399, 1500000000}) ==
    UtcFields{.year = 2024, .month = 6, .day = 30, .hour = 23, .minute = 59, .second = 60, .nano = 0, .micro = 500000});
static_assert(
    UtcFields{.year = 2024, .month = 6, .day = 30, .hour = 23, .minute = 59, .second = 60, .nano = 7, .micro = 500000}
        .instant() == UtcDateTime{{2024, 6, 30}, 86399, 1500000007});
static_assert(UtcDateTime::from_unix(0, 0) == UtcDateTime{{1970, 1, 1}, 0, 0});
static_assert(UtcDateTime::from_clock(0, 0) == UtcDateTime::from_unix(0, 0) &&
              UtcDateTime::from_clock(max_unix_seconds, 999999999) ==
                  UtcDateTime::from_unix(max_unix_seconds, 999999999));
static_assert(UtcDateTime::from_unix(-1, 0) == UtcDateTime{{1969, 12, 31}, 86399, 0});
static_assert(UtcDateTime::from_unix_millis(-1) == UtcDateTime{{1969, 12, 31}, 86399, 999000000});
static_assert(UtcDateTime::from_unix_millis(min_unix_millis)->date == cal::civil{cal::min_year, 1, 1});
static_assert(!UtcDateTime::from_unix_millis(min_unix_millis - 1) &&
              !UtcDateTime::from_unix_millis(max_unix_millis + 1));
static_assert(fits_unix_nanos({{1677, 9, 21}, 763, 145224192}) && !fits_unix_nanos({{1677, 9, 21}, 763, 145224191}));
static_assert(fits_unix_nanos({{2262, 4, 11}, 85636, 854775807}) &&
              !fits_unix_nanos({{2262, 4, 11}, 85636, 854775808}));

}  // namespace zenti

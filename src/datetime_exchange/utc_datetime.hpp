// An instant in UTC with nanosecond resolution, and the leap form.
// Pure C++: no Python here.
#pragma once

#include "datetime_exchange/calendar.hpp"

#include <type_traits>

namespace zenti {

inline constexpr uint32_t seconds_per_day = 86400;
inline constexpr uint32_t nanos_per_second = 1000000000;

struct UtcDateTime {
    cal::civil date;  // within [min_year-01-01, max_year-12-31]
    uint32_t secs;    // [0, 86399] into the UTC day
    uint32_t nanos;   // [0, 1999999999]; from 10^9 on, inside a leap second

    constexpr uint32_t hour() const noexcept { return secs / 3600; }
    constexpr uint32_t minute() const noexcept { return secs / 60 % 60; }
    constexpr uint32_t second() const noexcept { return secs % 60; }
    constexpr bool is_leap_second() const noexcept { return nanos >= nanos_per_second; }
    // Nanoseconds within the second written, leap or not.
    constexpr uint32_t fraction() const noexcept { return is_leap_second() ? nanos - nanos_per_second : nanos; }
    constexpr int64_t days_since_epoch() const noexcept {
        return cal::days_from_civil(date.year, date.month, date.day);
    }
    // Whole seconds since 1970-01-01T00:00:00Z (never overflows in range).
    constexpr int64_t unix_seconds() const noexcept {
        return days_since_epoch() * seconds_per_day + static_cast<int64_t>(secs);
    }
    // 00:00:00 of the same UTC day.
    constexpr UtcDateTime day_start() const noexcept { return {date, 0, 0}; }

    // Whether the fields hold the type's invariants.
    constexpr bool ok() const noexcept {
        return cal::valid(date.year, date.month, date.day) && secs < seconds_per_day &&
               nanos < 2 * nanos_per_second && (nanos < nanos_per_second || secs % 60 == 59);
    }

    static constexpr UtcDateTime from_days(int64_t days, uint32_t secs, uint32_t nanos) noexcept {
        return {cal::civil_from_days(days), secs, nanos};
    }

    friend constexpr bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

// The same instant broken down the way a datetime is built and a text is
// written: hour, minute and second of the day (second at most 59; a leap
// second keeps nanos from 10^9 on, as UtcDateTime does).
struct UtcParts {
    cal::civil date;
    uint32_t hour, minute, second, nanos;

    static constexpr UtcParts of(const UtcDateTime& v) noexcept {
        return {v.date, v.hour(), v.minute(), v.second(), v.nanos};
    }
    constexpr UtcDateTime instant() const noexcept { return {date, hour * 3600 + minute * 60 + second, nanos}; }
    constexpr bool is_leap_second() const noexcept { return nanos >= nanos_per_second; }
    constexpr uint32_t fraction() const noexcept { return is_leap_second() ? nanos - nanos_per_second : nanos; }
};

// The same to whole microseconds, with no leap second: what a Python
// datetime holds.
struct MicroParts {
    cal::civil date;
    uint32_t hour, minute, second, micro;

    constexpr UtcDateTime instant() const noexcept {
        return {date, hour * 3600 + minute * 60 + second, micro * 1000};
    }
};

static_assert(std::is_trivially_copyable_v<UtcDateTime>);
static_assert(std::is_trivially_copyable_v<UtcParts>);
static_assert(std::is_trivially_copyable_v<MicroParts>);
static_assert(sizeof(UtcDateTime) == 16);

}  // namespace zenti

// An instant in UTC with nanosecond resolution, and its one broken-down form.
#pragma once

#include "core/calendar.hpp"

#include <cstdint>
#include <type_traits>

namespace zenti {

inline constexpr uint32_t seconds_per_day = 86400;
inline constexpr uint32_t nanos_per_second = 1000000000;

struct UtcDateTime {
    cal::civil date;  // within [min_year-01-01, max_year-12-31]
    uint32_t secs;    // [0, 86399] into the UTC day
    uint32_t nanos;   // [0, 1999999999]; from 10^9 on, inside a leap second

    constexpr bool is_leap_second() const noexcept { return nanos >= nanos_per_second; }
    constexpr int64_t days_since_epoch() const noexcept {
        return cal::days_from_civil(date.year, date.month, date.day);
    }
    // Whole seconds since 1970-01-01T00:00:00Z (never overflows in range).
    constexpr int64_t unix_seconds() const noexcept {
        return days_since_epoch() * seconds_per_day + static_cast<int64_t>(secs);
    }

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

// The same instant as a clock shows it: what a datetime is built from and a
// text is written from. A leap second is second 60, the fraction counted
// from its start. Whole words, so that fields reach the datetime
// constructor's int parameters as they are.
struct UtcFields {
    int32_t year;                   // [min_year, max_year]
    uint32_t month, day;            // [1, 12], [1, days in the month]
    uint32_t hour, minute, second;  // [0, 23], [0, 59], [0, 60]
    uint32_t nano;                  // [0, 999]: the nanoseconds below the microsecond
    uint32_t micro;                 // [0, 999999]

    constexpr cal::civil date() const noexcept { return {year, static_cast<uint8_t>(month), static_cast<uint8_t>(day)}; }
    constexpr bool is_leap_second() const noexcept { return second == 60; }

    static constexpr UtcFields of(const UtcDateTime& v) noexcept {
        const bool leap = v.is_leap_second();
        const uint32_t fraction = leap ? v.nanos - nanos_per_second : v.nanos;
        return {v.date.year,
                v.date.month,
                v.date.day,
                v.secs / 3600,
                v.secs / 60 % 60,
                v.secs % 60 + leap,
                fraction % 1000,
                fraction / 1000};
    }

    constexpr UtcDateTime instant() const noexcept {
        const bool leap = is_leap_second();
        return {date(), uint32_t{hour} * 3600 + uint32_t{minute} * 60 + second - leap,
                micro * 1000 + nano + (leap ? nanos_per_second : 0)};
    }

    friend constexpr bool operator==(const UtcFields&, const UtcFields&) = default;
};

static_assert(std::is_trivially_copyable_v<UtcDateTime> && sizeof(UtcDateTime) == 16);
static_assert(std::is_trivially_copyable_v<UtcFields> && sizeof(UtcFields) == 32);
static_assert(UtcFields::of({{2024, 6, 30}, 86399, 1500000000}) == UtcFields{2024, 6, 30, 23, 59, 60, 0, 500000});
static_assert(UtcFields{2024, 6, 30, 23, 59, 60, 7, 500000}.instant() == UtcDateTime{{2024, 6, 30}, 86399, 1500000007});

}  // namespace zenti

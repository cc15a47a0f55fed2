// Proleptic Gregorian calendar on the era-based algorithms: constant time,
// no loops over years or months. Astronomical years: year 0 precedes year 1.
// Pure C++: no Python here.
#pragma once

#include <cstdint>

namespace zenti::cal {

// Converts between calendar dates and day counts from 1970-01-01. Both directions start the year
// on 1 March, so that a leap day comes last, and work in eras of 400 years, or 146097 days.
// Neither checks its input: valid and days_in_range do that against the same limits.
inline constexpr int32_t min_year = -262143;
inline constexpr int32_t max_year = 262142;

constexpr bool is_leap(int64_t y) noexcept { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

inline constexpr unsigned char month_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Needs m in [1, 12], as it indexes the table unchecked.
constexpr unsigned days_in_month(int64_t y, unsigned m) noexcept {
    return m == 2 && is_leap(y) ? 29u : month_lengths[m - 1];
}

// Days from 1970-01-01 to y-m-d, for any y in the calendar's range.
constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) noexcept {
    // January and February count as months 10 and 11 of the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: year -1 gives
    // era -1 and yoe 399, never a negative yoe.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);               // [0, 399]
    // (153 * mp + 2) / 5 is the days before month mp, March being 0: April gives 31, May 61.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct civil {
    int32_t year;
    uint8_t month;  // [1, 12]
    uint8_t day;    // [1, 31]
    friend constexpr bool operator==(const civil&, const civil&) = default;
};

constexpr civil civil_from_days(int64_t z) noexcept {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);                // [0, 146096]
    // Takes the leap days out before dividing: the era's last day, 146096, becomes 145999 and
    // gives year 399, where 146096 / 365 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);            // [0, 365]
    const unsigned mp = (5 * doy + 2) / 153;                                 // [0, 11]
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;                         // [1, 31]
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;                            // [1, 12]
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int32_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d)};
}

inline constexpr int64_t min_days = days_from_civil(min_year, 1, 1);
inline constexpr int64_t max_days = days_from_civil(max_year, 12, 31);

constexpr bool valid(int64_t y, unsigned m, unsigned d) noexcept {
    // The month is tested before days_in_month indexes with it.
    return y >= min_year && y <= max_year && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

constexpr bool days_in_range(int64_t days) noexcept { return days >= min_days && days <= max_days; }

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(days_from_civil(1, 1, 1) == -719162);
static_assert(civil_from_days(-719162) == civil{1, 1, 1});
static_assert(civil_from_days(0) == civil{1970, 1, 1});
static_assert(min_days == -96465292 && max_days == 95026236);
static_assert(civil_from_days(min_days) == civil{min_year, 1, 1});
static_assert(civil_from_days(max_days) == civil{max_year, 12, 31});
// Conversion carries on correctly past the limits.
static_assert(civil_from_days(min_days - 1) == civil{min_year - 1, 12, 31});
static_assert(civil_from_days(max_days + 1) == civil{max_year + 1, 1, 1});

}  // namespace zenti::cal

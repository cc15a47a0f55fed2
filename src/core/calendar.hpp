// Proleptic Gregorian calendar in constant time, with no loops over years or
// months. Astronomical years: year 0 precedes year 1. Days count from
// 1970-01-01 (day 0).
#pragma once

#include <cstdint>

namespace zenti::cal {

inline constexpr int32_t min_year = -262143;
inline constexpr int32_t max_year = 262142;

constexpr bool is_leap(int64_t y) noexcept { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// By month number; month 0 has no days.
inline constexpr unsigned char month_lengths[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// For m in [0, 12].
constexpr unsigned days_in_month(int64_t y, unsigned m) noexcept {
    return m == 2 && is_leap(y) ? 29u : month_lengths[m];
}

// Days from 1970-01-01 to y-m-d, for any y in the calendar's range: whole
// 400-year eras of 146,097 days, then the day within the era, with the year
// starting on 1 March so that the leap day comes last.
constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) noexcept {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);                 // [0, 399]
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct civil {
    int32_t year;
    uint8_t month;  // [1, 12]
    uint8_t day;    // [1, 31]
    friend constexpr bool operator==(const civil&, const civil&) = default;
};

// The date `z` days after 1970-01-01 (before it, for z < 0), by Euclidean
// affine functions (Neri and Schneider): multiplications and shifts only.
// The count is first moved forward by `eras` 400-year eras, so that every
// count in the calendar's range is positive and every intermediate fits 32
// bits.
constexpr civil civil_from_days(int64_t z) noexcept {
    constexpr uint32_t eras = 700;                      // 700 * 400 years
    constexpr uint32_t shift = 719468 + 146097 * eras;  // 1970-01-01 to 0000-03-01, plus the eras
    const auto n = static_cast<uint32_t>(z + shift);    // [6522076, 198013604] in range
    const uint32_t n1 = 4 * n + 3;                      // < 2^30
    const uint32_t century = n1 / 146097;
    const uint32_t day_of_century = n1 % 146097 / 4;  // [0, 36524]
    const uint32_t n2 = 4 * day_of_century + 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const auto year_of_century = static_cast<uint32_t>(p2 >> 32);                       // [0, 99]
    const uint32_t day_of_year = static_cast<uint32_t>(p2 & 0xFFFFFFFF) / 2939745 / 4;  // [0, 365], from March
    const uint32_t n3 = 2141 * day_of_year + 197913;
    const uint32_t month = n3 >> 16;                 // [3, 14]
    const uint32_t day = (n3 & 0xFFFF) / 2141;       // [0, 30]
    const uint32_t january_on = day_of_year >= 306;  // January and February count to the next year
    const auto year = static_cast<int32_t>(100 * century + year_of_century - 400 * eras + january_on);
    return {year, static_cast<uint8_t>(january_on ? month - 12 : month), static_cast<uint8_t>(day + 1)};
}

inline constexpr int64_t min_days = days_from_civil(min_year, 1, 1);
inline constexpr int64_t max_days = days_from_civil(max_year, 12, 31);

constexpr bool valid(int64_t y, unsigned m, unsigned d) noexcept {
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
static_assert(civil_from_days(min_days - 1) == civil{min_year - 1, 12, 31});
static_assert(civil_from_days(max_days + 1) == civil{max_year + 1, 1, 1});

}  // namespace zenti::cal

// The layouts nearly every text has, read without a branch per byte and
// straight to whole microseconds. Templates, so that a caller's
// continuation is expanded in each layout's path and the fields reach it in
// registers. The byte-by-byte reading (rfc3339_read.cpp) shares the fields
// and their placing in UTC. Pure C++: no Python.
#pragma once

#include "datetime_exchange/byte_lanes.hpp"
#include "datetime_exchange/calendar.hpp"
#include "datetime_exchange/utc_datetime.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zenti::rfc3339 {

namespace detail {

using lanes::lane;
using lanes::load8;
using lanes::ones;

// Lane i becomes 10 * digit(i) + digit(i + 1) wherever lanes i and i + 1
// hold ASCII digits (the low nibble of any ASCII byte is at most 15, so no
// lane carries into the next).
constexpr uint64_t pair_values(uint64_t v) noexcept {
    const uint64_t x = v & (ones * 0x0F);
    return x * 10 + (x >> 8);
}

// Eight digits (lane 0 first) as one number. The digit pairs are combined
// by two multiplications whose sums land in the upper half.
constexpr uint32_t eight_digits(uint64_t x) noexcept {
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
    return static_cast<uint32_t>(x);
}

static_assert(eight_digits(0x0807060504030201 & 0x0F0F0F0F0F0F0F0F) == 12345678);
static_assert(eight_digits(0x0909090909090909) == 99999999);

// --- the layouts nearly every text has ----------------------------------------
// "YYYY-MM-DDTHH:MM:SS", an optional "." with one to nine digits, then "Z"
// or "+HH:MM". Each layout is a pattern of its bytes: a digit with its
// largest value, a fixed character, a letter in either case (the "T"), or a
// byte checked on its own (the "Z" and the sign). A text is matched against
// its layout sixteen bytes at a time: a letter folded to lower case and
// everything xor-ed with the pattern's characters, a digit becomes its value
// and a matching character zero, so one saturating subtraction of the limits
// leaves zero exactly where the text fits.

inline constexpr std::size_t shortest_layout = 20, longest_layout = 35;
inline constexpr int max_layout_digits = 9;

// '9': a digit; '5': a digit up to 5; 't': the letter in either case; '?':
// checked on its own; anything else: itself.
struct pattern {
    char text[longest_layout + 1] = {};
    std::size_t size = 0;
};

constexpr pattern layout_pattern(bool zulu, int digits) {
    pattern p;
    auto put = [&p](const char* part) {
        for (; *part != 0; ++part) p.text[p.size++] = *part;
    };
    // A space in place of the "T" is left to the byte-by-byte reading.
    put("9999-99-99t99:99:99");
    if (digits > 0) {
        put(".");
        for (int i = 0; i < digits; ++i) put("9");
    }
    put(zulu ? "?" : "?99:59");
    return p;
}

// Sixteen bytes of a layout: what each byte is or-ed with (0x20 folds a
// letter to lower case), then xor-ed with, and the largest value it may have
// after that (127 for a byte checked on its own: any ASCII byte).
struct segment {
    alignas(16) unsigned char fold[16];
    alignas(16) unsigned char xor_with[16];
    alignas(16) unsigned char limit[16];
};

// The separator is checked with the head, and left free wherever else a
// segment covers it.
constexpr segment layout_segment(const pattern& p, std::size_t from) {
    segment s{};
    for (std::size_t i = 0; i < 16; ++i) {
        const char c = p.text[from + i] == 't' && from != 0 ? '?' : p.text[from + i];
        const bool digit = c == '9' || c == '5', free = c == '?';
        s.fold[i] = c == 't' ? 0x20 : 0;
        s.xor_with[i] = static_cast<unsigned char>(digit ? '0' : free ? 0 : c);
        s.limit[i] = static_cast<unsigned char>(digit ? c - '0' : free ? 127 : 0);
    }
    return s;
}

// Whether a segment folds any byte (only the head does).
constexpr bool folds(const segment& s) {
    for (unsigned char f : s.fold)
        if (f != 0) return true;
    return false;
}

struct layout {
    segment middle;  // bytes 16 to 31, for texts longer than 32 bytes
    segment tail;    // the last 16 bytes
};

inline constexpr segment head = layout_segment(layout_pattern(true, 0), 0);
static_assert(folds(head));

inline constexpr std::size_t layout_lengths = longest_layout - shortest_layout + 1;

// Both tables by length from the shortest, then by offset (0) or "Z" (1);
// the fraction's digits are -1 where no layout has that length.
struct layout_table {
    std::array<layout, 2 * layout_lengths> layouts{};
    std::array<int, 2 * layout_lengths> digits{};
};

constexpr std::size_t layout_index(std::size_t n, bool zulu) { return 2 * (n - shortest_layout) + zulu; }

inline constexpr layout_table all_layouts = [] {
    layout_table all;
    all.digits.fill(-1);
    for (int zulu = 0; zulu < 2; ++zulu)
        for (int digits = 0; digits <= max_layout_digits; ++digits) {
            const pattern p = layout_pattern(zulu != 0, digits);
            if (p.size > longest_layout) continue;
            const layout t = {p.size > 32 ? layout_segment(p, 16) : segment{}, layout_segment(p, p.size - 16)};
            if (folds(t.middle) || folds(t.tail)) throw "only the head folds";  // not a constant: fails the build
            all.layouts[layout_index(p.size, zulu != 0)] = t;
            all.digits[layout_index(p.size, zulu != 0)] = digits;
        }
    return all;
}();

// Whether the `n` bytes at `p` fit layout `t`, apart from the bytes it
// leaves to be checked on their own.
[[gnu::always_inline]] inline bool fits(const char* p, std::size_t n, const layout& t) noexcept {
#if defined(__SSE2__) && !defined(ZENTI_WORD_LAYOUT_CHECK)
    const auto vector = [](const unsigned char* bytes) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    const auto misfit = [&](const char* at, const segment& s, bool fold) {
        __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (fold) text = _mm_or_si128(text, vector(s.fold));
        return _mm_subs_epu8(_mm_xor_si128(text, vector(s.xor_with)), vector(s.limit));
    };
    __m128i bad = _mm_or_si128(misfit(p, head, true), misfit(p + n - 16, t.tail, false));
    if (n > 32) bad = _mm_or_si128(bad, misfit(p + 16, t.middle, false));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) == 0xFFFF;
#else
    // Eight lanes at a time: adding 127 - limit sets a lane's top bit
    // exactly when it is above its limit (a lane of 128 or more has it set
    // already, and only such a lane can carry into the next one).
    const auto misfit = [](const char* at, const segment& s) {
        uint64_t bad = 0;
        for (int half = 0; half < 16; half += 8) {
            const uint64_t values = (load8(at + half) | load8(s.fold + half)) ^ load8(s.xor_with + half);
            bad |= values | (values + (ones * 127 - load8(s.limit + half)));
        }
        return bad;
    };
    uint64_t bad = misfit(p, head) | misfit(p + n - 16, t.tail);
    if (n > 32) bad |= misfit(p + 16, t.middle);
    return (bad & (ones * 0x80)) == 0;
#endif
}

constexpr bool is_zulu(char c) noexcept { return c == 'Z' || c == 'z'; }

// A whole, well-formed reading, its clock as written.
struct parsed {
    uint32_t year, month, day, hour, minute, second;
    uint32_t fraction;                      // nanoseconds read byte by byte, microseconds by a layout
    uint32_t offset_hours, offset_minutes;  // local time minus UTC
    bool west;                              // the offset is negative
};

// The fraction's digits of the layout of `n` bytes ending in "Z" (`zulu`)
// or an offset; -1 if there is none.
template <bool zulu, std::size_t n>
inline constexpr int layout_digits = all_layouts.digits[layout_index(n, zulu)];

template <bool zulu, std::size_t n, bool west = false>
    requires(layout_digits<zulu, n> < 0)
inline bool read_layout(const char*, parsed&) noexcept {
    return false;
}

// A text of `n` bytes of its layout with its fields in range and no leap
// second, to whole microseconds; false for any other text of that length.
// Expanded for each layout and sign, so that every position and shift is a
// constant. The sign itself is the caller's to check.
template <bool zulu, std::size_t n, bool west = false>
    requires(layout_digits<zulu, n> >= 0)
[[gnu::always_inline]] inline bool read_layout(const char* p, parsed& f) noexcept {
    constexpr int digits = layout_digits<zulu, n>;
    if (!fits(p, n, all_layouts.layouts[layout_index(n, zulu)])) return false;

    // The fraction and the offset first, the fixed part last, so that fewer
    // values are live at once.
    uint32_t micro = 0;
    if constexpr (digits > 0) {
        // The first six digits at most, moved to lanes 2 to 7 with zeros
        // after them: the microseconds as an eight-digit number.
        constexpr int kept = digits < 6 ? digits : 6;
        constexpr uint64_t digit_lanes = (ones * 0x0F) << (8 * (8 - kept));
        micro = eight_digits((load8(p + 12 + kept) & digit_lanes) >> (8 * (6 - kept)));
    }
    uint32_t offset_hours = 0, offset_minutes = 0;
    if constexpr (!zulu) {
        // "+HH:MM" as lanes 2 to 7 of the last eight bytes; the minutes'
        // first digit is at most 5 by the layout.
        const uint64_t o = pair_values(load8(p + n - 8));
        offset_hours = lane(o, 3), offset_minutes = lane(o, 6);
        if (offset_hours > 23) return false;
    }
    // "HH:MM:SS" is bytes 11 to 18: its pair values in lanes 0, 3 and 6,
    // every lane below 128.
    const uint64_t a = pair_values(load8(p)), b = pair_values(load8(p + 8)), c = pair_values(load8(p + 11));
    // Out of range, or a leap second: the byte-by-byte reading says which
    // field comes first. Adding 104, 68 and 68 sets the top bit of an hour
    // above 23, a minute above 59 and a second above 59.
    constexpr uint64_t time_over = 0x0044000044000068, time_top = 0x0080000080000080;
    if ((lane(a, 5) - 1 > 11) | (lane(b, 0) - 1 > 30) | (((c + time_over) & time_top) != 0)) return false;
    f = {lane(a, 0) * 100 + lane(a, 2), lane(a, 5),     lane(b, 0),     lane(c, 0),     lane(c, 3),
         lane(c, 6),                    micro,          offset_hours,   offset_minutes, west};
    return true;
}

// The date, hour and minute of a whole, well-formed reading, placed in
// UTC but for `day_carry`, the days still to add to the date (-1, 0 or 1).
struct placed {
    cal::civil date;
    uint32_t hour, minute;
    int day_carry;
};

// `at` with its date in UTC.
constexpr placed carried(placed at) noexcept {
    if (at.day_carry != 0)
        at.date = cal::civil_from_days(cal::days_from_civil(at.date.year, at.date.month, at.date.day) + at.day_carry);
    at.day_carry = 0;
    return at;
}

// False if the day of `f` is not in its month.
template <bool zulu>
[[gnu::always_inline]] inline bool place(const parsed& f, placed& out) noexcept {
    // The calendar check comes after the whole text is read; every month
    // has 28 days.
    if (f.day > 28 && f.day > cal::days_in_month(f.year, f.month)) return false;
    const cal::civil date{static_cast<int32_t>(f.year), static_cast<uint8_t>(f.month),
                          static_cast<uint8_t>(f.day)};
    if (zulu) {
        out = {date, f.hour, f.minute, 0};
        return true;
    }
    // The offset (zero included) is under a day: minutes carry at most one
    // hour, hours at most one day, and the seconds stay. West of UTC the
    // clock is behind it.
    uint32_t minute, hour;
    int day_carry = 0;
    if (f.west) {
        minute = f.minute + f.offset_minutes, hour = f.hour + f.offset_hours;
        if (minute >= 60) minute -= 60, hour += 1;
        if (hour >= 24) [[unlikely]]
            hour -= 24, day_carry = 1;
    } else {
        minute = f.minute - f.offset_minutes, hour = f.hour - f.offset_hours;
        if (minute >= 60) minute += 60, hour -= 1;  // wrapped below zero
        if (hour >= 24) [[unlikely]]
            hour += 24, day_carry = -1;
    }
    out = {date, hour, minute, day_carry};
    return true;
}

// `use` of a reading whose offset carries it into the next or the last day.
// Out of line and handed every field, so that none of the common path's
// has to outlive a call.
template <class Use>
[[gnu::noinline, gnu::cold]] auto use_carried(parsed f, placed at, Use use) {
    return use(f, carried(at));
}

// The layouts of `n` bytes: true, with `result` set to `use(f, at)` (the
// date of `at` in UTC), for a text of one with its fields in range and no
// leap second.
template <std::size_t n, class Use, class R>
[[gnu::always_inline]] inline bool read_length(const char* p, Use& use, R& result) {
    constexpr bool with_zulu = layout_digits<true, n> >= 0, with_offset = layout_digits<false, n> >= 0;
    parsed f;
    placed at;
    if constexpr (with_zulu) {
        if (is_zulu(p[n - 1])) {
            if (!read_layout<true, n>(p, f) || !place<true>(f, at)) return false;
            result = use(f, at);
            return true;
        }
    }
    // An offset layout ends in a digit, so its pattern refuses a "Z".
    if constexpr (with_offset) {
        const char sign = p[n - 6];
        if (sign == '+') {
            if (!read_layout<false, n, false>(p, f) || !place<false>(f, at)) return false;
        } else {
            if (sign != '-' || !read_layout<false, n, true>(p, f) || !place<false>(f, at)) return false;
        }
        if (at.day_carry != 0) [[unlikely]]
            result = use_carried(f, at, use);
        else
            result = use(f, at);
        return true;
    }
    return false;
}

template <class Use>
[[gnu::always_inline]] inline auto to_micro_parts(const Use& use) {
    return [use](const parsed& f, const placed& at) __attribute__((always_inline)) {
        return use(MicroParts{at.date, at.hour, at.minute, f.second, f.fraction});
    };
}

template <class Use, class R, std::size_t... i>
[[gnu::always_inline]] inline bool read_any_length(const char* p, std::size_t n, Use& use, R& result,
                                                   std::index_sequence<i...>) {
    bool read = false;
    (void)((n == shortest_layout + i && (read = read_length<shortest_layout + i>(p, use, result), true)) || ...);
    return read;
}

}  // namespace detail

// The lengths of the common layouts' texts.
inline constexpr std::size_t shortest_common = detail::shortest_layout, longest_common = detail::longest_layout;

// `use(const MicroParts&)` of a text of `n` bytes (`n` known when compiled)
// of the common layouts ("YYYY-MM-DDTHH:MM:SS", up to nine fraction digits,
// "Z" or "+HH:MM") with its fields in range and no leap second;
// `otherwise()` for any other text, which `read` reads and, if it fails,
// says why. `use` is expanded once per layout and sign, so that the fields
// reach it in registers.
template <std::size_t n, class Use, class Otherwise>
[[gnu::always_inline]] inline auto read_common(const char* p, Use use, Otherwise otherwise) {
    auto micro_use = detail::to_micro_parts(use);
    decltype(otherwise()) result;
    if (detail::read_length<n>(p, micro_use, result)) [[likely]]
        return result;
    return otherwise();
}

// The same for a text of any length.
template <class Use, class Otherwise>
inline auto read_common(const char* p, const char* end, Use use, Otherwise otherwise) {
    auto micro_use = detail::to_micro_parts(use);
    decltype(otherwise()) result;
    if (detail::read_any_length(p, static_cast<std::size_t>(end - p), micro_use, result,
                                std::make_index_sequence<detail::layout_lengths>()))
        return result;
    return otherwise();
}

}  // namespace zenti::rfc3339

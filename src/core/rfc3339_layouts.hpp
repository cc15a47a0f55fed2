// The layouts nearly every text has, read without a branch per byte and
// straight to whole microseconds. Included by rfc3339.hpp: templates, one
// reader per length, so that a caller can expand the one it needs. The
// matching by vectors (SSE2 on x86-64, NEON on 64-bit ARM) or by words
// elsewhere is this file's own.
#pragma once

#include "core/calendar.hpp"
#include "core/instant.hpp"
#include "core/lanes.hpp"
#include "core/portable.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__) && !defined(ZENTI_WORD_LAYOUT_CHECK)
#include <emmintrin.h>
#define ZENTI_VECTOR_LAYOUT_CHECK 1
#elif defined(__aarch64__) && defined(__ARM_NEON) && !defined(ZENTI_WORD_LAYOUT_CHECK)
#include <arm_neon.h>
#define ZENTI_VECTOR_LAYOUT_CHECK 1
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
         (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
        32;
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
            all.layouts[layout_index(p.size, zulu != 0)] = t;
            all.digits[layout_index(p.size, zulu != 0)] = digits;
        }
    return all;
}();

// Only the head folds a letter: the middle and tail segments are matched
// without folding.
constexpr bool only_the_head_folds() {
    for (const layout& t : all_layouts.layouts)
        if (folds(t.middle) || folds(t.tail)) return false;
    return true;
}
static_assert(only_the_head_folds());

#ifdef ZENTI_VECTOR_LAYOUT_CHECK
// The four operations the check takes on 16 bytes, on this machine's vectors.
namespace vec16 {
#ifdef __SSE2__
using bytes = __m128i;
ZENTI_ALWAYS_INLINE bytes load(const char* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const bytes*>(p)); }
ZENTI_ALWAYS_INLINE bytes load(const unsigned char* aligned) noexcept {
    return _mm_load_si128(reinterpret_cast<const bytes*>(aligned));
}
ZENTI_ALWAYS_INLINE bytes either(bytes a, bytes b) noexcept { return _mm_or_si128(a, b); }
ZENTI_ALWAYS_INLINE bytes differ(bytes a, bytes b) noexcept { return _mm_xor_si128(a, b); }
ZENTI_ALWAYS_INLINE bytes above(bytes a, bytes limit) noexcept { return _mm_subs_epu8(a, limit); }
ZENTI_ALWAYS_INLINE bool none(bytes a) noexcept {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF;
}
#else
using bytes = uint8x16_t;
ZENTI_ALWAYS_INLINE bytes load(const char* p) noexcept { return vld1q_u8(reinterpret_cast<const uint8_t*>(p)); }
ZENTI_ALWAYS_INLINE bytes load(const unsigned char* aligned) noexcept { return vld1q_u8(aligned); }
ZENTI_ALWAYS_INLINE bytes either(bytes a, bytes b) noexcept { return vorrq_u8(a, b); }
ZENTI_ALWAYS_INLINE bytes differ(bytes a, bytes b) noexcept { return veorq_u8(a, b); }
ZENTI_ALWAYS_INLINE bytes above(bytes a, bytes limit) noexcept { return vqsubq_u8(a, limit); }
ZENTI_ALWAYS_INLINE bool none(bytes a) noexcept { return vmaxvq_u8(a) == 0; }
#endif
}  // namespace vec16
#endif

// Whether the `n` bytes at `p` fit layout `t`, apart from the bytes it
// leaves to be checked on their own.
ZENTI_ALWAYS_INLINE bool fits(const char* p, std::size_t n, const layout& t) noexcept {
#ifdef ZENTI_VECTOR_LAYOUT_CHECK
    // A lane above its limit is left non-zero by the saturating subtraction.
    using namespace vec16;
    const auto misfit = [](const char* at, const segment& s, bool fold) {
        bytes text = load(at);
        if (fold) text = either(text, load(s.fold));
        return above(differ(text, load(s.xor_with)), load(s.limit));
    };
    bytes bad = either(misfit(p, head, true), misfit(p + n - 16, t.tail, false));
    if (n > 32) bad = either(bad, misfit(p + 16, t.middle, false));
    return none(bad);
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

// The fraction's digits of the layout of `n` bytes ending in "Z" (`zulu`)
// or an offset; -1 if there is none.
template <bool zulu, std::size_t n>
inline constexpr int layout_digits = all_layouts.digits[layout_index(n, zulu)];

// The day after (`carry` 1) or before (-1) the date of valid fields. Out of
// line: it is rare.
ZENTI_COLD ZENTI_NOINLINE UtcFields carried(UtcFields v, int carry) noexcept;

// A local clock's hour and minute moved to UTC by an offset under a day
// (west of UTC the clock is behind it): true when that moves them into the
// day after (west) or before. Minutes carry at most one hour, hours at most
// one day, and the seconds stay.
template <bool west>
constexpr bool to_utc(uint32_t& hour, uint32_t& minute, uint32_t offset_hours, uint32_t offset_minutes) noexcept {
    bool other_day;
    if constexpr (west) {
        minute += offset_minutes, hour += offset_hours;
        if (minute >= 60) minute -= 60, hour += 1;
        other_day = hour >= 24;
        hour -= other_day ? 24 : 0;
    } else {
        minute -= offset_minutes, hour -= offset_hours;
        if (minute >= 60) minute += 60, hour -= 1;  // wrapped below zero
        other_day = hour >= 24;
        hour += other_day ? 24 : 0;
    }
    return other_day;
}

// A text of `n` bytes of its layout with its fields in range and no leap
// second: true, with `out` its instant in UTC to whole microseconds; false
// for any other text of that length. Expanded for each layout and sign, so
// that every position and shift is a constant. The sign itself is the
// caller's to check.
template <bool zulu, std::size_t n, bool west>
ZENTI_ALWAYS_INLINE bool read_layout(const char* p, UtcFields& out) noexcept {
    constexpr int digits = layout_digits<zulu, n>;
    static_assert(digits >= 0, "no layout of this length");
    if (!fits(p, n, all_layouts.layouts[layout_index(n, zulu)])) [[unlikely]]
        return false;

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
        if (offset_hours > 23) [[unlikely]]
            return false;
    }
    // "HH:MM:SS" is bytes 11 to 18: its pair values in lanes 0, 3 and 6,
    // every lane below 128.
    const uint64_t a = pair_values(load8(p)), b = pair_values(load8(p + 8)), c = pair_values(load8(p + 11));
    // Out of range, or a leap second: the byte-by-byte reading says which
    // field comes first. Adding 104, 68 and 68 sets the top bit of an hour
    // above 23, a minute above 59 and a second above 59.
    constexpr uint64_t time_over = 0x0044000044000068, time_top = 0x0080000080000080;
    const uint32_t month = lane(a, 5), day = lane(b, 0);
    if ((month - 1 > 11) | (day - 1 > 30) | (((c + time_over) & time_top) != 0)) [[unlikely]]
        return false;
    const uint32_t year = lane(a, 0) * 100 + lane(a, 2);
    // Every month has 28 days: only a later day needs the month's length.
    if (day > 28 && day > cal::days_in_month(year, month)) [[unlikely]]
        return false;

    uint32_t hour = lane(c, 0), minute = lane(c, 3);
    bool other_day = false;
    if constexpr (!zulu) other_day = to_utc<west>(hour, minute, offset_hours, offset_minutes);
    out = {.year = static_cast<int32_t>(year),
           .month = month,
           .day = day,
           .hour = hour,
           .minute = minute,
           .second = lane(c, 6),
           .nano = 0,
           .micro = micro};
    if (other_day) [[unlikely]]
        out = carried(out, west ? 1 : -1);
    return true;
}

}  // namespace detail

// The lengths of the common layouts' texts.
inline constexpr std::size_t shortest_common = detail::shortest_layout, longest_common = detail::longest_layout;
inline constexpr std::size_t common_lengths = longest_common - shortest_common + 1;

// A text of `n` bytes (`n` known when compiled) of the common layouts
// ("YYYY-MM-DDTHH:MM:SS", up to nine fraction digits, "Z" or "+HH:MM") with
// its fields in range and no leap second: true, with `out` its instant in
// UTC to whole microseconds (digits below are dropped, `nano` is 0). False
// for any other text, which `read` reads and, if it fails, says why.
template <std::size_t n>
ZENTI_ALWAYS_INLINE bool read_common(const char* p, UtcFields& out) noexcept {
    constexpr bool with_zulu = detail::layout_digits<true, n> >= 0;
    constexpr bool with_offset = detail::layout_digits<false, n> >= 0;
    if constexpr (with_zulu) {
        if (detail::is_zulu(p[n - 1])) return detail::read_layout<true, n, false>(p, out);
    }
    // An offset layout ends in a digit, so its pattern refuses a "Z".
    if constexpr (with_offset) {
        const char sign = p[n - 6];
        if (sign == '+') return detail::read_layout<false, n, false>(p, out);
        if (sign == '-') return detail::read_layout<false, n, true>(p, out);
    }
    return false;
}

// One function per common length, chosen by one table jump:
// `by_length<Reader>[k]` is `&Reader<shortest_common + k>::read`, and a text
// of `size` bytes has `k = size - shortest_common` (a common length when
// `k < common_lengths`).
template <template <std::size_t> class Reader>
inline constexpr auto by_length = []<std::size_t... k>(std::index_sequence<k...>) {
    return std::array{&Reader<shortest_common + k>::read...};
}(std::make_index_sequence<common_lengths>());

// The same reading for a text of any length, through that table.
bool read_common(const char* p, std::size_t size, UtcFields& out) noexcept;

namespace detail {
template <class To>
struct reading_to {
    template <std::size_t n>
    struct of_length {
        // noexcept as `To` is, so that a caller that cannot throw jumps here.
        static auto read(const char* p) noexcept(noexcept(To::other(p, n))) {
            return To::take(p, n, [p](UtcFields& v) ZENTI_LAMBDA_ALWAYS_INLINE { return read_common<n>(p, v); });
        }
    };
};
}  // namespace detail

// A text of `size` bytes handed to `To`: a text of a common layout's length
// goes by one table jump to `To::take(p, n, read)` for its length, where
// `read(fields)` reads it as that layout (false for a text that is not one);
// a text of any other length to `To::other(p, size)`.
template <class To>
ZENTI_ALWAYS_INLINE auto read_common_to(const char* p, std::size_t size) {
    const std::size_t k = size - shortest_common;
    if (k < common_lengths) [[likely]]
        return by_length<detail::reading_to<To>::template of_length>[k](p);
    return To::other(p, size);
}

}  // namespace zenti::rfc3339

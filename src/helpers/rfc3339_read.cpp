// No allocation, no backtracking within a path. A text of one of the common
// layouts is matched sixteen bytes at a time and its fields are read by
// lane; any other text, and any with a field out of range, is read again
// byte by byte. Only that reading reports failures: each is the first check
// that fails in reading order, so the precedence of messages follows the
// position in the text.
#include "helpers/rfc3339.hpp"

#include "datetime_exchange/byte_lanes.hpp"

#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zenti::rfc3339 {
namespace {

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_date_time_separator(char c) noexcept { return c == 'T' || c == 't' || c == ' '; }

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

// Eight fraction digits (lane 0 first) as nanoseconds, the ninth digit
// taken as zero; lanes past the digits must be zero. The digit pairs are
// combined by two multiplications whose sums land in the upper half; their
// factors carry the last factor of ten.
constexpr uint32_t eight_digit_nanos(uint64_t x) noexcept {
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FF) * (1000 + (10000000ULL << 32))) +
         (((x >> 16) & 0x000000FF000000FF) * (10 + (100000ULL << 32)))) >> 32;
    return static_cast<uint32_t>(x);
}

static_assert(eight_digit_nanos(0x0807060504030201 & 0x0F0F0F0F0F0F0F0F) == 123456780);
static_assert(eight_digit_nanos(0x0909090909090909) == 999999990);

// --- the layouts nearly every text has ----------------------------------------
// "YYYY-MM-DDTHH:MM:SS", an optional "." with one to nine digits, then "Z"
// or "+HH:MM". Each layout is a pattern of its bytes: a digit with its
// largest value, a fixed character, a letter in either case (the "T"), or a
// byte checked on its own (the "Z" and the sign). A text is matched against
// its layout sixteen bytes at a time: a letter folded to lower case and
// everything xor-ed with the pattern's characters, a digit becomes its value
// and a matching character zero, so one saturating subtraction of the limits
// leaves zero exactly where the text fits.

constexpr std::size_t shortest_layout = 20, longest_layout = 35;
constexpr int max_layout_digits = 9;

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

constexpr segment head = layout_segment(layout_pattern(true, 0), 0);
static_assert(folds(head));

constexpr std::size_t layout_lengths = longest_layout - shortest_layout + 1;

// Both tables by length from the shortest, then by offset (0) or "Z" (1);
// the fraction's digits are -1 where no layout has that length.
struct layout_table {
    std::array<layout, 2 * layout_lengths> layouts{};
    std::array<int, 2 * layout_lengths> digits{};
};

constexpr std::size_t layout_index(std::size_t n, bool zulu) { return 2 * (n - shortest_layout) + zulu; }

constexpr layout_table all_layouts = [] {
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
inline bool fits(const char* p, std::size_t n, const layout& t) noexcept {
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

constexpr uint32_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

struct parsed {
    uint32_t year, month, day, hour, minute, second, nanos;
    uint32_t offset_hours, offset_minutes;  // local time minus UTC
    bool west;                              // the offset is negative
};

// The byte-by-byte steps: each gives the advanced cursor, or null with the
// failure in `err`.
struct reader {
    const char* end;
    read_error err = read_error::none;

    const char* fail(read_error e) noexcept {
        err = e;
        return nullptr;
    }

    // N ASCII digits.
    template <int N>
    const char* digits(const char* p, uint32_t& value) noexcept {
        if (end - p < N) return fail(read_error::premature_end);
        uint32_t v = 0;
        for (int i = 0; i < N; ++i) {
            const auto d = static_cast<unsigned>(static_cast<unsigned char>(p[i]) - '0');
            if (d > 9) return fail(read_error::invalid_characters);
            v = v * 10 + d;
        }
        value = v;
        return p + N;
    }

    // N digits whose value must lie in [min, max].
    template <int N>
    const char* field(const char* p, uint32_t& value, uint32_t min, uint32_t max) noexcept {
        p = digits<N>(p, value);
        if (p != nullptr && (value < min || value > max)) return fail(read_error::out_of_range);
        return p;
    }

    const char* expect(const char* p, char c) noexcept {
        if (p == end) return fail(read_error::premature_end);
        if (*p != c) return fail(read_error::invalid_characters);
        return p + 1;
    }

    // "." and one or more digits; only the first nine count.
    const char* fraction(const char* p, uint32_t& nanos) noexcept {
        ++p;
        if (p == end) return fail(read_error::premature_end);
        if (!is_digit(*p)) return fail(read_error::invalid_characters);
        uint32_t v = 0;
        int k = 0;
        for (; k < 9 && p != end && is_digit(*p); ++k, ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
        while (p != end && is_digit(*p)) ++p;
        nanos = v * pow10[9 - k];
        return p;
    }

    // "Z", "z", or a sign (+, -, U+2212), two digits, ":", two digits.
    const char* offset(const char* p, parsed& f) noexcept {
        if (p != end && is_zulu(*p)) {
            f.offset_hours = f.offset_minutes = 0, f.west = false;
            return p + 1;
        }
        if (p == end) return fail(read_error::premature_end);
        bool west;
        if (*p == '+') {
            west = false, p += 1;
        } else if (*p == '-') {
            west = true, p += 1;
        } else if (end - p >= 3 && p[0] == '\xE2' && p[1] == '\x88' && p[2] == '\x92') {
            west = true, p += 3;
        } else {
            return fail(read_error::invalid_characters);
        }
        uint32_t hours = 0;
        if ((p = digits<2>(p, hours)) == nullptr) return nullptr;
        if ((p = expect(p, ':')) == nullptr) return nullptr;
        if (end - p < 2) return fail(read_error::premature_end);
        if (!is_digit(p[1]) || !is_digit(p[0])) return fail(read_error::invalid_characters);
        if (p[0] > '5') return fail(read_error::out_of_range);
        const auto minutes = static_cast<uint32_t>((p[0] - '0') * 10 + (p[1] - '0'));
        if (hours > 23) return fail(read_error::out_of_range);  // 23:59, 86,340 seconds, at most
        f.offset_hours = hours, f.offset_minutes = minutes, f.west = west;
        return p + 2;
    }
};

}  // namespace

const char* message(read_error e) noexcept {
    switch (e) {
    case read_error::none: return "";
    case read_error::premature_end: return "premature end of input";
    case read_error::invalid_characters: return "input contains invalid characters";
    case read_error::out_of_range: return "input is out of range";
    case read_error::trailing_input: return "trailing input";
    }
    return "";
}

namespace {

// Byte by byte, every check in reading order: this path alone decides which
// failure a malformed text reports.
[[gnu::noinline]] read_error read_exact(const char* p, const char* end, parsed& f) noexcept {
    reader r{end};
    f.nanos = 0;
    if (!(p = r.digits<4>(p, f.year)) || !(p = r.expect(p, '-')) || !(p = r.field<2>(p, f.month, 1, 12)) ||
        !(p = r.expect(p, '-')) || !(p = r.field<2>(p, f.day, 1, 31)))
        return r.err;
    if (p == end) return read_error::premature_end;
    if (!is_date_time_separator(*p)) return read_error::invalid_characters;
    ++p;
    if (!(p = r.field<2>(p, f.hour, 0, 23)) || !(p = r.expect(p, ':')) || !(p = r.field<2>(p, f.minute, 0, 59)) ||
        !(p = r.expect(p, ':')) || !(p = r.field<2>(p, f.second, 0, 60)))
        return r.err;
    if (p != end && *p == '.' && !(p = r.fraction(p, f.nanos))) return r.err;
    if (!(p = r.offset(p, f))) return r.err;
    if (p != end) return read_error::trailing_input;
    return read_error::none;
}

// The fraction's digits of the layout of `n` bytes ending in "Z" (`zulu`)
// or an offset; -1 if there is none.
template <bool zulu, std::size_t n>
constexpr int layout_digits = all_layouts.digits[layout_index(n, zulu)];

template <bool zulu, std::size_t n>
    requires(layout_digits<zulu, n> < 0)
inline bool read_layout(const char*, parsed&) noexcept {
    return false;
}

// A text of `n` bytes of its layout with its fields in range; false for any
// other text of that length. Expanded for each layout, so that every
// position and shift is a constant.
template <bool zulu, std::size_t n>
    requires(layout_digits<zulu, n> >= 0)
inline bool read_layout(const char* p, parsed& f) noexcept {
    constexpr int digits = layout_digits<zulu, n>;
    const char sign = zulu ? '+' : p[n - 6];
    if (sign != '+' && sign != '-') return false;
    if (!fits(p, n, all_layouts.layouts[layout_index(n, zulu)])) return false;

    // The fraction and the offset first, the fixed part last, so that fewer
    // values are live at once.
    uint32_t nanos = 0;
    if constexpr (digits == max_layout_digits) {
        nanos = eight_digit_nanos(load8(p + 20) & (ones * 0x0F)) + static_cast<uint32_t>(p[28] & 0x0F);
    } else if constexpr (digits > 0) {
        // The eight bytes that end with the last digit, shifted down so that
        // the digits come first and zeros follow: the number scaled to eight
        // digits.
        const uint64_t x = (load8(p + 12 + digits) & (ones * 0x0F)) >> (64 - 8 * digits);
        nanos = eight_digit_nanos(x);
    }
    // At most nine nines: said, so that the compiler knows no leap second
    // comes from here.
    static_assert(eight_digit_nanos(ones * 9) + 9 == nanos_per_second - 1);
    if (nanos >= nanos_per_second) __builtin_unreachable();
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
    // Out of range: the byte-by-byte reading says which field comes first.
    // Adding 104, 68 and 67 sets the top bit of an hour above 23, a minute
    // above 59 and a second above 60.
    constexpr uint64_t time_over = 0x0043000044000068, time_top = 0x0080000080000080;
    if ((lane(a, 5) - 1 > 11) | (lane(b, 0) - 1 > 30) | (((c + time_over) & time_top) != 0)) return false;
    f = {lane(a, 0) * 100 + lane(a, 2), lane(a, 5),     lane(b, 0),     lane(c, 0),     lane(c, 3),
         lane(c, 6),                    nanos,          offset_hours,   offset_minutes, sign == '-'};
    return true;
}

// Which reading a text of `n` bytes took: none, or a layout ending in "Z"
// or in an offset.
enum class took : unsigned char { none, zulu, offset };

// The layouts of `n` bytes: one ending in "Z", one in an offset, or both.
template <std::size_t n>
inline took read_length(const char* p, parsed& f) noexcept {
    constexpr bool with_zulu = layout_digits<true, n> >= 0, with_offset = layout_digits<false, n> >= 0;
    if constexpr (with_zulu) {
        if (is_zulu(p[n - 1])) return read_layout<true, n>(p, f) ? took::zulu : took::none;
    }
    // An offset layout ends in a digit, so its pattern refuses a "Z".
    if constexpr (with_offset) return read_layout<false, n>(p, f) ? took::offset : took::none;
    return took::none;
}

// The layouts of a text, chosen by its length.
template <std::size_t... i>
inline took read_any_layout(const char* p, std::size_t n, parsed& f, std::index_sequence<i...>) noexcept {
    took result = took::none;
    (void)((n == shortest_layout + i && (result = read_length<shortest_layout + i>(p, f), true)) || ...);
    return result;
}

// A whole, well-formed reading placed in UTC.
template <bool zulu = false>
inline read_error finish(const parsed& f, UtcParts& out) noexcept {
    // The calendar check comes after the whole text is read; every month
    // has 28 days.
    if (f.day > 28 && f.day > cal::days_in_month(f.year, f.month)) return read_error::out_of_range;
    uint32_t second = f.second, nanos = f.nanos;
    if (second == 60) {
        second = 59;
        nanos += nanos_per_second;
    }
    cal::civil date{static_cast<int32_t>(f.year), static_cast<uint8_t>(f.month), static_cast<uint8_t>(f.day)};
    if (zulu) {
        out = {date, f.hour, f.minute, second, nanos};
        return read_error::none;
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
    if (day_carry != 0) [[unlikely]]
        date = cal::civil_from_days(cal::days_from_civil(f.year, f.month, f.day) + day_carry);
    out = {date, hour, minute, second, nanos};
    return read_error::none;
}

}  // namespace

namespace {

struct reading {
    read_error err;
    UtcParts value;
};

// Out of line, and into a value of its own, so that the common reading's
// fields need not live in memory.
[[gnu::noinline]] reading read_byte_by_byte(const char* p, const char* end) noexcept {
    parsed exact;
    reading r{read_exact(p, end, exact), {}};
    if (r.err == read_error::none) r.err = finish(exact, r.value);
    return r;
}

}  // namespace

read_error read(const char* p, const char* end, UtcParts& out) noexcept {
    parsed common;
    switch (read_any_layout(p, static_cast<std::size_t>(end - p), common, std::make_index_sequence<layout_lengths>())) {
    case took::zulu: return finish<true>(common, out);
    case took::offset: return finish<false>(common, out);
    case took::none: break;
    }
    const reading r = read_byte_by_byte(p, end);
    if (r.err == read_error::none) out = r.value;
    return r.err;
}

read_error read(const char* p, const char* end, UtcDateTime& out) noexcept {
    UtcParts parts;
    const read_error err = read(p, end, parts);
    if (err == read_error::none) out = parts.instant();
    return err;
}

}  // namespace zenti::rfc3339

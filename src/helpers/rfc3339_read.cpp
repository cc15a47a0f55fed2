// No allocation, no backtracking within a path. The common shapes are read a
// word at a time; a text they do not fit is read again byte by byte, and
// only from a wholly well-formed prefix does the word path report a failure
// itself. Either way each failure is the first check that fails in reading
// order, so the precedence of messages follows the position in the text.
#include "helpers/rfc3339.hpp"

#include <cstring>
#include <initializer_list>

namespace zenti::rfc3339 {
namespace {

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_date_time_separator(char c) noexcept { return c == 'T' || c == 't' || c == ' '; }

// --- the fixed part, 19 bytes, eight at a time -------------------------------
// "YYYY-MM-DDTHH:MM:SS" is checked in three little-endian words: bytes 0-7,
// 8-15 (only 8, 9 and 10 are used) and 11-18. Only a text whose fixed part
// is well formed passes; any other text takes the byte-by-byte path, which
// alone decides which failure comes first.

inline uint64_t load8(const char* p) noexcept {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A byte mask with 0xFF in the given byte lanes.
constexpr uint64_t lanes(std::initializer_list<int> which) noexcept {
    uint64_t m = 0;
    for (int i : which) m |= uint64_t{0xFF} << (8 * i);
    return m;
}

constexpr uint64_t ones = 0x0101010101010101;

// The lanes in `mask` of `v` that do not hold an ASCII digit (nonzero if
// any). After the xor a digit lane is 0..9; a lane whose high nibble is not
// 3 shows in the first term, one of ':' to '?' in the second (a carry from a
// lower lane only adds to a lane, so it never hides a non-digit).
constexpr uint64_t non_digits(uint64_t v, uint64_t mask) noexcept {
    const uint64_t x = v ^ (ones * '0');
    return ((x & (ones * 0xF0)) | ((x + ones * 0x06) & (ones * 0xF0))) & mask;
}

// The lanes in `mask` of `v` that differ from `c` (nonzero if any).
constexpr uint64_t differ(uint64_t v, uint64_t mask, char c) noexcept {
    return (v ^ (ones * static_cast<unsigned char>(c))) & mask;
}

// Lane i becomes 10 * digit(i) + digit(i + 1), for digit lanes in `mask`.
constexpr uint64_t pairs(uint64_t v, uint64_t mask) noexcept {
    const uint64_t x = (v ^ (ones * '0')) & mask & (ones * 0x0F);
    return x * 10 + (x >> 8);
}

constexpr uint32_t lane(uint64_t v, int i) noexcept { return static_cast<uint32_t>((v >> (8 * i)) & 0xFF); }

struct fixed_fields {
    uint32_t year, month, day, hour, minute, second;
};

constexpr uint64_t date_digits = lanes({0, 1, 2, 3, 5, 6});
constexpr uint64_t date_dashes = lanes({4, 7});
constexpr uint64_t day_digits = lanes({0, 1});
constexpr uint64_t time_digits = lanes({0, 1, 3, 4, 6, 7});
constexpr uint64_t time_colons = lanes({2, 5});

// The fields of a well-formed fixed part, without range checks; false when it
// is not well formed (the caller then reads it byte by byte).
inline bool fixed_part(const char* p, fixed_fields& f) noexcept {
    const uint64_t a = load8(p), b = load8(p + 8), c = load8(p + 11);
    if ((non_digits(a, date_digits) | differ(a, date_dashes, '-') | non_digits(b, day_digits) |
         non_digits(c, time_digits) | differ(c, time_colons, ':')) != 0 ||
        !is_date_time_separator(p[10]))
        return false;
    const uint64_t pa = pairs(a, date_digits), pb = pairs(b, day_digits), pc = pairs(c, time_digits);
    f = {lane(pa, 0) * 100 + lane(pa, 2), lane(pa, 5), lane(pb, 0), lane(pc, 0), lane(pc, 3), lane(pc, 6)};
    return true;
}

// Eight fraction digits (lane 0 first) as a number; lanes past the digits
// must be zero.
constexpr uint32_t eight_digits(uint64_t x) noexcept {
    x = x * 10 + (x >> 8);
    x = (((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
         (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
    return static_cast<uint32_t>(x);
}

constexpr bool is_zulu(char c) noexcept { return c == 'Z' || c == 'z'; }

constexpr uint32_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// "+hh:mm" as lanes 2-7 of the text's last eight bytes.
constexpr uint64_t offset_digits = lanes({3, 4, 6, 7});
constexpr uint64_t offset_colon = lanes({5});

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
    const char* offset(const char* p, int32_t& offset_minutes) noexcept {
        if (p != end && is_zulu(*p)) {
            offset_minutes = 0;
            return p + 1;
        }
        if (p == end) return fail(read_error::premature_end);
        int32_t sign;
        if (*p == '+') {
            sign = 1, p += 1;
        } else if (*p == '-') {
            sign = -1, p += 1;
        } else if (end - p >= 3 && p[0] == '\xE2' && p[1] == '\x88' && p[2] == '\x92') {
            sign = -1, p += 3;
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
        const auto magnitude = static_cast<int32_t>(hours * 60 + minutes);
        if (magnitude > 1439) return fail(read_error::out_of_range);  // 23:59, 86,340 seconds
        offset_minutes = sign * magnitude;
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

struct parsed {
    uint32_t year, month, day, hour, minute, second, nanos;
    int32_t offset;  // minutes, local time minus UTC
};

// Not a failure: the common path leaves the text to the exact one.
constexpr auto declined = static_cast<read_error>(0xFF);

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
    if (!(p = r.offset(p, f.offset))) return r.err;
    if (p != end) return read_error::trailing_input;
    return read_error::none;
}

// The shapes nearly every text has: the fixed part well formed, an optional
// fraction, and "Z" or "+HH:MM" closing the text. Anything else is declined.
inline read_error read_common(const char* p, const char* end, parsed& f) noexcept {
    fixed_fields x;
    if (!fixed_part(p, x)) return declined;
    // Well formed: the first field out of range is the failure.
    // One branch for all five ranges (none of them fails in practice).
    if ((x.month - 1 > 11) | (x.day - 1 > 30) | (x.hour > 23) | (x.minute > 59) | (x.second > 60))
        return read_error::out_of_range;
    f = {x.year, x.month, x.day, x.hour, x.minute, x.second, 0, 0};
    const char* q = p + 19;
    if (*q == '.') {
        ++q;
        if (end - q >= 8) {
            const uint64_t word = load8(q);
            const uint64_t digits = word ^ (ones * '0');
            const uint64_t stop = non_digits(word, ~uint64_t{0});
            if (stop != 0) {
                const int k = __builtin_ctzll(stop) / 8;  // digits in the word
                if (k == 0) return declined;
                f.nanos = eight_digits(digits & ((uint64_t{1} << (8 * k)) - 1)) * 10;
                q += k;
            } else {
                // Eight digits; a ninth counts, any further ones are skipped.
                f.nanos = eight_digits(digits) * 10;
                q += 8;
                if (q != end && is_digit(*q)) f.nanos += static_cast<uint32_t>(*q++ - '0');
                while (q != end && is_digit(*q)) ++q;
            }
        } else {
            // A short tail: the byte-by-byte step. The prefix is well formed
            // and in range, so its failure is the text's failure.
            reader r{end};
            if ((q = r.fraction(q - 1, f.nanos)) == nullptr) return r.err;
        }
    }
    const auto tail = end - q;
    if (tail == 1 && is_zulu(*q)) return read_error::none;
    if (tail != 6 || (*q != '+' && *q != '-')) return declined;
    // "+HH:MM" as the last six bytes of one word.
    const uint64_t w = load8(end - 8);
    if ((non_digits(w, offset_digits) | differ(w, offset_colon, ':')) != 0 || q[4] > '5') return declined;
    const uint64_t pw = pairs(w, offset_digits);
    const auto magnitude = static_cast<int32_t>(lane(pw, 3) * 60 + lane(pw, 6));
    if (magnitude > 1439) return read_error::out_of_range;  // 23:59
    f.offset = *q == '-' ? -magnitude : magnitude;
    return read_error::none;
}

}  // namespace

read_error read(const char* p, const char* end, UtcParts& out) noexcept {
    parsed f;
    read_error err = end - p >= 20 ? read_common(p, end, f) : declined;
    if (err == declined) err = read_exact(p, end, f);
    if (err != read_error::none) return err;
    // The calendar check comes after the whole text is read.
    if (f.day > cal::days_in_month(f.year, f.month)) return read_error::out_of_range;
    uint32_t second = f.second, nanos = f.nanos;
    if (second == 60) {
        second = 59;
        nanos += nanos_per_second;
    }
    cal::civil date{static_cast<int32_t>(f.year), static_cast<uint8_t>(f.month), static_cast<uint8_t>(f.day)};
    if (f.offset == 0) {
        out = {date, f.hour, f.minute, second, nanos};
        return read_error::none;
    }
    // The offset is whole minutes under a day: the seconds stay, and at most
    // one day is carried.
    int32_t minutes = static_cast<int32_t>(f.hour * 60 + f.minute) - f.offset;
    if (minutes < 0 || minutes >= 1440) [[unlikely]] {
        const int64_t days = cal::days_from_civil(f.year, f.month, f.day) + (minutes < 0 ? -1 : 1);
        minutes += minutes < 0 ? 1440 : -1440;
        date = cal::civil_from_days(days);
    }
    const auto m = static_cast<uint32_t>(minutes);
    out = {date, m / 60, m % 60, second, nanos};
    return read_error::none;
}

read_error read(const char* p, const char* end, UtcDateTime& out) noexcept {
    UtcParts parts;
    const read_error err = read(p, end, parts);
    if (err == read_error::none) out = parts.instant();
    return err;
}

}  // namespace zenti::rfc3339

// The full reading, byte by byte, with no allocation and no backtracking:
// every check in reading order, so that each failure is the first check
// that fails and the precedence of messages follows the position in the
// text. The common layouts' fast reading is rfc3339_layouts.hpp's; what it
// does not take comes here.
#include "core/rfc3339.hpp"

namespace zenti::rfc3339 {
namespace {

using detail::is_zulu;

// A whole, well-formed reading, its clock as written.
struct parsed {
    uint32_t year, month, day, hour, minute, second;
    uint32_t nanos;                         // the fraction's first nine digits
    uint32_t offset_hours, offset_minutes;  // local time minus UTC
    bool west;                              // the offset is negative
};

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_date_time_separator(char c) noexcept { return c == 'T' || c == 't' || c == ' '; }

constexpr uint32_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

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
        if ((p = digits<2>(p, hours)) == nullptr) return nullptr;  // NOLINT(bugprone-assignment-in-if-condition)
        if ((p = expect(p, ':')) == nullptr) return nullptr;       // NOLINT(bugprone-assignment-in-if-condition)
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
// Each step moves p on, or gives null and stops the reading.
// NOLINTBEGIN(bugprone-assignment-in-if-condition)
read_error read_exact(const char* p, const char* end, parsed& f) noexcept {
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
// NOLINTEND(bugprone-assignment-in-if-condition)

}  // namespace

read_error read(const char* p, const char* end, UtcFields& out) noexcept {
    parsed f;
    if (const read_error err = read_exact(p, end, f); err != read_error::none) return err;
    // The calendar check comes after the whole text is read.
    if (f.day > cal::days_in_month(f.year, f.month)) return read_error::out_of_range;
    // "Z" reads as a zero offset.
    uint32_t hour = f.hour, minute = f.minute;
    const bool other_day = f.west ? detail::to_utc<true>(hour, minute, f.offset_hours, f.offset_minutes)
                                  : detail::to_utc<false>(hour, minute, f.offset_hours, f.offset_minutes);
    const UtcFields v{.year = static_cast<int32_t>(f.year),
                      .month = f.month,
                      .day = f.day,
                      .hour = hour,
                      .minute = minute,
                      .second = f.second,
                      .nano = f.nanos % 1000,
                      .micro = f.nanos / 1000};
    out = other_day ? detail::carried(v, f.west ? 1 : -1) : v;
    return read_error::none;
}

namespace {

// The day after and the day before a valid date, without a day count.
constexpr void next_day(UtcFields& f) noexcept {
    if (f.day < cal::days_in_month(f.year, f.month)) {
        ++f.day;
        return;
    }
    f.day = 1;
    if (f.month < 12)
        ++f.month;
    else
        f.month = 1, ++f.year;
}

constexpr void previous_day(UtcFields& f) noexcept {
    if (f.day > 1) {
        --f.day;
        return;
    }
    if (f.month > 1)
        --f.month;
    else
        f.month = 12, --f.year;
    f.day = cal::days_in_month(f.year, f.month);
}

}  // namespace

UtcFields detail::carried(UtcFields v, int carry) noexcept {
    if (carry > 0)
        next_day(v);
    else
        previous_day(v);
    return v;
}

namespace {
template <std::size_t n>
struct common_reader {
    static bool read(const char* p, UtcFields& out) noexcept { return read_common<n>(p, out); }
};
}  // namespace

bool read_common(const char* p, std::size_t size, UtcFields& out) noexcept {
    const std::size_t k = size - shortest_common;
    return k < common_lengths && by_length<common_reader>[k](p, out);
}

}  // namespace zenti::rfc3339

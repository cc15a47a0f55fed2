// One forward pass, no backtracking, no allocation. Each failure is the first
// check that fails in reading order, so the precedence of messages follows
// the position of the fault in the text.
#include "helpers/rfc3339.hpp"

namespace zenti::rfc3339 {
namespace {

constexpr bool is_digit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_date_time_separator(char c) noexcept { return c == 'T' || c == 't' || c == ' '; }
constexpr bool is_zulu(char c) noexcept { return c == 'Z' || c == 'z'; }

constexpr uint32_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// A reading step: the advanced cursor, or null with the failure in `err`.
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

    // N digits whose value must not exceed `max`.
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
    const char* offset(const char* p, int32_t& seconds) noexcept {
        if (p != end && is_zulu(*p)) {
            seconds = 0;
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
        const auto magnitude = static_cast<int32_t>(hours * 3600 + minutes * 60);
        if (magnitude > 86340) return fail(read_error::out_of_range);
        seconds = sign * magnitude;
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

read_error read(const char* p, const char* end, UtcDateTime& out) noexcept {
    reader r{end};
    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanos = 0;
    int32_t offset = 0;
    if (!(p = r.digits<4>(p, year)) || !(p = r.expect(p, '-')) || !(p = r.field<2>(p, month, 1, 12)) ||
        !(p = r.expect(p, '-')) || !(p = r.field<2>(p, day, 1, 31)))
        return r.err;
    if (p == end) return read_error::premature_end;
    if (!is_date_time_separator(*p)) return read_error::invalid_characters;
    ++p;
    if (!(p = r.field<2>(p, hour, 0, 23)) || !(p = r.expect(p, ':')) || !(p = r.field<2>(p, minute, 0, 59)) ||
        !(p = r.expect(p, ':')) || !(p = r.field<2>(p, second, 0, 60)))
        return r.err;
    if (p != end && *p == '.' && !(p = r.fraction(p, nanos))) return r.err;
    if (!(p = r.offset(p, offset))) return r.err;
    if (p != end) return read_error::trailing_input;
    if (day > cal::days_in_month(year, month)) return read_error::out_of_range;

    if (second == 60) {
        second = 59;
        nanos += nanos_per_second;
    }
    int64_t secs = int64_t{hour} * 3600 + minute * 60 + second - offset;
    cal::civil date{static_cast<int32_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    if (secs < 0 || secs >= seconds_per_day) {
        // The offset is under a day, so at most one day is carried.
        const int64_t days = cal::days_from_civil(year, month, day) + (secs < 0 ? -1 : 1);
        secs += secs < 0 ? seconds_per_day : -int64_t{seconds_per_day};
        date = cal::civil_from_days(days);
    }
    out = {date, static_cast<uint32_t>(secs), nanos};
    return read_error::none;
}

}  // namespace zenti::rfc3339

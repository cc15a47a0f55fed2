// Tests of the pure C++ core: calendar, RFC 3339 reader and writer.
// Run by tests/test_core.py; exits non-zero on the first failed check.
#include "core/calendar.hpp"
#include "core/instant.hpp"
#include "core/portable.hpp"
#include "core/rfc3339.hpp"
#include "core/utf8.hpp"

#include "reference_reader.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

using namespace zenti;

namespace {

int checks = 0;

#define EXPECT(cond)                                                                  \
    do {                                                                              \
        ++checks;                                                                     \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::exit(1);                                                             \
        }                                                                             \
    } while (0)

// Walks day by day from 1 January of `from` and compares every date with
// both directions of the constant-time conversion.
void calendar_against_day_walk(int from, int to) {
    int64_t days = cal::days_from_civil(from, 1, 1);
    for (int y = from; y <= to; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            const unsigned length = (m == 2) ? ((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28)
                                  : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
            EXPECT(cal::days_in_month(y, m) == length);
            for (unsigned d = 1; d <= length; ++d, ++days) {
                EXPECT(cal::days_from_civil(y, m, d) == days);
                EXPECT((cal::civil_from_days(days) == cal::civil{y, static_cast<uint8_t>(m), static_cast<uint8_t>(d)}));
            }
        }
    }
}

void calendar_ends() {
    EXPECT(cal::days_from_civil(2000, 2, 29) + 1 == cal::days_from_civil(2000, 3, 1));
    EXPECT(cal::days_from_civil(1900, 2, 28) + 1 == cal::days_from_civil(1900, 3, 1));
    EXPECT(cal::is_leap(0) && cal::is_leap(-4) && !cal::is_leap(-100) && cal::is_leap(-400));
    EXPECT(cal::valid(cal::min_year, 1, 1) && !cal::valid(cal::min_year - 1, 12, 31));
    EXPECT(cal::valid(cal::max_year, 12, 31) && !cal::valid(cal::max_year + 1, 1, 1));
    calendar_against_day_walk(cal::min_year, cal::min_year + 3);
    calendar_against_day_walk(cal::max_year - 3, cal::max_year);
}

UtcDateTime at(int y, unsigned m, unsigned d, uint32_t secs, uint32_t nanos) {
    return {{y, static_cast<uint8_t>(m), static_cast<uint8_t>(d)}, secs, nanos};
}

rfc3339::read_error read(const std::string& s, UtcFields& v) { return rfc3339::read(s.data(), s.data() + s.size(), v); }

// The common reading, through the same table of one reader per length that
// str_to_date uses, or nothing where it hands the text on.
std::optional<UtcFields> read_common(const std::string& s) {
    UtcFields v;
    if (!rfc3339::read_common(s.data(), s.size(), v)) return std::nullopt;
    return v;
}

// A common reading agrees with the full one to the microsecond: never a
// failure or a leap second.
void check_common_reading(const std::string& text, rfc3339::read_error err, const UtcFields& full) {
    const std::optional<UtcFields> common = read_common(text);
    if (!common) return;
    EXPECT(err == rfc3339::read_error::none && !full.is_leap_second());
    UtcFields to_micro = full;
    to_micro.nano = 0;
    EXPECT(*common == to_micro);
}

std::string write(const UtcFields& v) {
    char buf[rfc3339::max_length];
    const std::size_t n = rfc3339::write(v, buf);
    EXPECT(n >= 25);
    return std::string(buf, n);
}

std::string write(const UtcDateTime& v) { return write(UtcFields::of(v)); }

void reader_on_raw_bytes() {
    using E = rfc3339::read_error;
    UtcFields v{};
    EXPECT(read("2024-03-05T14:30:00Z", v) == E::none && v.instant() == at(2024, 3, 5, 52200, 0));
    EXPECT(read("2024-01-01T00:30:00+01:00", v) == E::none && v.instant() == at(2023, 12, 31, 84600, 0));
    EXPECT(read("2024-03-05T14:30:00\xE2\x88\x92" "05:00", v) == E::none && v.instant() == at(2024, 3, 5, 70200, 0));
    EXPECT(read("2024-03-05T23:59:60.5Z", v) == E::none && v.instant() == at(2024, 3, 5, 86399, 1500000000));
    EXPECT(v == (UtcFields{2024, 3, 5, 23, 59, 60, 0, 500000}));
    EXPECT(read("2024-03-05T14:30:00.123456789Z", v) == E::none && v.micro == 123456 && v.nano == 789);
    EXPECT(read("0000-01-01T00:00:00+01:00", v) == E::none && v.instant() == at(-1, 12, 31, 82800, 0));
    // An embedded NUL is an ordinary invalid byte, not an end.
    EXPECT(read(std::string("2024-03-05T14:30:00Z\0", 21), v) == E::trailing_input);
    EXPECT(read(std::string("2024-03-05T14:30:00\0Z", 21), v) == E::invalid_characters);
    // A cut-short minus sign is not a sign.
    EXPECT(read("2024-03-05T14:30:00\xE2\x88", v) == E::invalid_characters);
    EXPECT(read("2024-03-05T14:30:00\xFF", v) == E::invalid_characters);
    // A failed read leaves the value as it was.
    const UtcFields before = v;
    EXPECT(read("2024-02-30T00:00:00Z", v) == E::out_of_range && v == before);
}

// Every byte of a text of each common layout replaced by every byte value,
// one at a time: the reader and the reference reader must agree on each,
// and the common reading with both where it takes the text. The times
// end and start a day, so that offsets carry into the next and the one before.
void layouts_against_reference() {
    const std::string fractions[] = {"", ".1", ".12", ".123", ".1234", ".12345", ".123456", ".1234567",
                                     ".12345678", ".123456789", ".1234567891"};
    for (const char* start : {"2024-02-29T23:59:59", "2024-03-01T00:00:00", "2023-12-31T23:59:59"})
        for (const char* zone : {"Z", "z", "+08:30", "-23:59", "+00:00"})
            for (const std::string& fraction : fractions) {
                const std::string base = start + fraction + zone;
                // The text itself takes the common reading, unless its fraction
                // has more digits than the layouts.
                EXPECT(read_common(base).has_value() == (fraction.size() <= 10));
                for (size_t i = 0; i <= base.size(); ++i)
                    for (int b = 0; b < 256; ++b) {
                        std::string text = base;
                        if (i == base.size()) {
                            if (b != 0) continue;
                            text.pop_back();  // one byte short
                        } else {
                            text[i] = static_cast<char>(b);
                        }
                        UtcFields got{};
                        const rfc3339::read_error err = read(text, got);
                        const reference::result want = reference::read(text);
                        EXPECT(err == want.error);
                        EXPECT(err != rfc3339::read_error::none || got == want.value);
                        check_common_reading(text, err, got);
                    }
            }
}

// What the common reading leaves to the full one, which reads it.
void common_reading_hands_on() {
    for (const char* text : {"2024-06-30T23:59:60Z", "2024-06-30T23:59:60.5+00:00", "2024-03-05 14:30:00Z",
                             "2024-03-05T14:30:00.1234567891Z", "2024-03-05T14:30:00\xE2\x88\x92" "05:00",
                             "2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z"}) {
        EXPECT(!read_common(text).has_value());
    }
    EXPECT(read_common("2024-03-01T07:30:00.1234567-08:00") == (UtcFields{2024, 3, 1, 15, 30, 0, 0, 123456}));
    EXPECT(read_common("2024-03-01T00:15:00.5+00:30") == (UtcFields{2024, 2, 29, 23, 45, 0, 0, 500000}));
    EXPECT(read_common("2024-12-31T23:15:00-01:00") == (UtcFields{2025, 1, 1, 0, 15, 0, 0, 0}));
}

void writer_and_round_trip() {
    EXPECT(write(at(2024, 3, 5, 52200, 0)) == "2024-03-05T14:30:00+00:00");
    EXPECT(write(at(2024, 3, 5, 52200, 500000000)) == "2024-03-05T14:30:00.500+00:00");
    EXPECT(write(at(2024, 3, 5, 52200, 123400000)) == "2024-03-05T14:30:00.123400+00:00");
    EXPECT(write(at(2024, 3, 5, 52200, 123456789)) == "2024-03-05T14:30:00.123456789+00:00");
    EXPECT(write(at(2024, 3, 5, 52200, 1000)) == "2024-03-05T14:30:00.000001+00:00");
    EXPECT(write(at(0, 1, 1, 0, 1)) == "0000-01-01T00:00:00.000000001+00:00");
    EXPECT(write(at(9999, 12, 31, 86399, 999999999)) == "9999-12-31T23:59:59.999999999+00:00");
    EXPECT(write(at(2024, 3, 5, 86399, 1000000001)) == "2024-03-05T23:59:60.000000001+00:00");
    // What has no text is refused, with nothing written.
    for (const UtcFields v : {UtcFields{10000, 1, 1, 0, 0, 0, 0, 0}, UtcFields{-1, 12, 31, 0, 0, 0, 0, 0},
                              UtcFields{65535, 1, 1, 0, 0, 0, 0, 0}, UtcFields{2024, 1, 1, 0, 0, 0, 0, 1000000},
                              UtcFields{2024, 1, 1, 0, 0, 0, 1000, 0}}) {
        char buf[rfc3339::max_length] = {};
        EXPECT(rfc3339::write(v, buf) == 0 && buf[0] == 0);
    }
    // Every instant written reads back to itself, leap seconds included.
    const uint32_t nanos[] = {0, 1, 999, 1000, 1000000, 999999999, 1000000000, 1999999999};
    for (int y : {0, 1, 1969, 1970, 2000, 2024, 9999})
        for (uint32_t secs : {0u, 59u, 3599u, 86399u})
            for (uint32_t n : nanos) {
                const UtcDateTime v = at(y, 2, y % 4 == 0 ? 29 : 28, secs, n);
                if (!v.ok()) continue;
                UtcFields back{};
                EXPECT(read(write(v), back) == rfc3339::read_error::none && back.instant() == v);
            }
}

void utf8_validation() {
    EXPECT(utf8::check("", 0).valid && utf8::check("", 0).ascii);
    EXPECT(utf8::check("\xF0\x9F\x98\x80", 4).valid);       // U+1F600
    EXPECT(!utf8::check("\xF0\x8F\xBF\xBF", 4).valid);      // overlong
    EXPECT(!utf8::check("\x80", 1).valid);                  // a lone continuation byte
    EXPECT(utf8::check("\xEF\xBF\xBF", 3).valid);           // U+FFFF
}

}  // namespace

// The plain C++ byte swaps and checked arithmetic (MSVC's) agree with the
// compiler's own forms used here, on the edges and around them.
void portable_forms() {
    constexpr int64_t hi = std::numeric_limits<int64_t>::max(), lo = std::numeric_limits<int64_t>::min();
    const int64_t values[] = {0, 1, -1, 2, -2, 3, -3, 1000000000, -1000000000, 3037000499, 3037000500,
                              -3037000499, -3037000500, hi / 2, hi / 2 + 1, lo / 2, lo / 2 - 1, hi - 1, hi,
                              lo + 1, lo};
    for (int64_t a : values) {
        for (int64_t b : values) {
            int64_t want = 0, got = 0;
            const bool over = portable::mul_overflow(a, b, &want);
            EXPECT(portable::plain::mul_overflow(a, b, &got) == over && (over || got == want));
            const bool add_over = portable::add_overflow(a, b, &want);
            EXPECT(portable::plain::add_overflow(a, b, &got) == add_over && (add_over || got == want));
        }
        const auto u = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15u;
        EXPECT(portable::plain::byteswap64(u) == portable::byteswap64(u));
        EXPECT(portable::plain::byteswap32(static_cast<uint32_t>(u)) == portable::byteswap32(static_cast<uint32_t>(u)));
    }
    static_assert(portable::plain::byteswap32(0x11223344) == 0x44332211);
    static_assert(portable::plain::byteswap64(0x1122334455667788) == 0x8877665544332211);
}

int main() {
    portable_forms();
    calendar_against_day_walk(-401, 401);
    calendar_against_day_walk(1600, 2401);
    calendar_ends();
    reader_on_raw_bytes();
    layouts_against_reference();
    common_reading_hands_on();
    writer_and_round_trip();
    utf8_validation();
    std::printf("core tests: %d checks passed\n", checks);
    return 0;
}

// Tests of the pure C++ core: calendar, RFC 3339 reader and writer.
// Run by tests/test_core.py; exits non-zero on the first failed check.
#include "core/calendar.hpp"
#include "core/instant.hpp"
#include "core/portable.hpp"
#include "core/rfc3339.hpp"
#include "core/utf8.hpp"

#include "reference_reader.hpp"

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace zenti;

namespace {

int checks = 0;

#define EXPECT(...)                                                                                                    \
    do {                                                                                                               \
        ++checks;                                                                                                      \
        if (!(__VA_ARGS__)) {                                                                                          \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #__VA_ARGS__);                       \
            std::exit(1);                                                                                              \
        }                                                                                                              \
    } while (0)

#ifdef NDEBUG
constexpr bool assertions_on = false;
#else
constexpr bool assertions_on = true;
#endif

#if defined(_WIN32)
// No fork: a failed assertion's end is checked where there is one.
constexpr bool can_fork = false;
template <class F>
bool aborts(F) {
    return false;
}
#else
constexpr bool can_fork = true;

// Whether `f` ends its process with an abort (a failed assertion), run in a
// child so that this one goes on.
template <class F>
bool aborts(F f) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The assertion's message is expected: keep it out of the output.
        std::freopen("/dev/null", "w", stderr);
        f();
        std::_Exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
}
#endif

// Where a precondition's assertion can be seen to end the process.
constexpr bool death_tests = assertions_on && can_fork;

// Walks day by day from 1 January of `from` and compares every date with
// both directions of the constant-time conversion.
void calendar_against_day_walk(int from, int to) {
    int64_t days = cal::days_from_civil(from, 1, 1);
    for (int y = from; y <= to; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            const unsigned length = (m == 2) ? ((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28)
                                    : (m == 4 || m == 6 || m == 9 || m == 11) ? 30
                                                                              : 31;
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
    EXPECT(read("2024-03-05T14:30:00\xE2\x88\x92"
                "05:00",
                v) == E::none &&
           v.instant() == at(2024, 3, 5, 70200, 0));
    EXPECT(read("2024-03-05T23:59:60.5Z", v) == E::none && v.instant() == at(2024, 3, 5, 86399, 1500000000));
    EXPECT(
        v ==
        (UtcFields{
            .year = 2024, .month = 3, .day = 5, .hour = 23, .minute = 59, .second = 60, .nano = 0, .micro = 500000}));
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
    const std::string fractions[] = {"",        ".1",       ".12",       ".123",       ".1234",      ".12345",
                                     ".123456", ".1234567", ".12345678", ".123456789", ".1234567891"};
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
                             "2024-03-05T14:30:00.1234567891Z",
                             "2024-03-05T14:30:00\xE2\x88\x92"
                             "05:00",
                             "2024-02-30T00:00:00Z", "2023-02-29T00:00:00Z"}) {
        EXPECT(!read_common(text).has_value());
    }
    EXPECT(read_common("2024-03-01T07:30:00.1234567-08:00") ==
           (UtcFields{
               .year = 2024, .month = 3, .day = 1, .hour = 15, .minute = 30, .second = 0, .nano = 0, .micro = 123456}));
    EXPECT(
        read_common("2024-03-01T00:15:00.5+00:30") ==
        (UtcFields{
            .year = 2024, .month = 2, .day = 29, .hour = 23, .minute = 45, .second = 0, .nano = 0, .micro = 500000}));
    EXPECT(
        read_common("2024-12-31T23:15:00-01:00") ==
        (UtcFields{.year = 2025, .month = 1, .day = 1, .hour = 0, .minute = 15, .second = 0, .nano = 0, .micro = 0}));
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
    for (const int32_t year : {10000, -1, 65535}) {
        const UtcFields v{.year = year, .month = 1, .day = 1};
        char buf[rfc3339::max_length] = {};
        EXPECT(v.ok() && rfc3339::write(v, buf) == 0 && buf[0] == 0);
    }
    // Fields out of the writer's contract: its assertion ends a debug
    // build; a release build refuses a fraction out of range, with nothing
    // written.
    for (const UtcFields v : {UtcFields{.year = 2024, .month = 1, .day = 1, .micro = 1000000},
                              UtcFields{.year = 2024, .month = 1, .day = 1, .nano = 1000}}) {
        EXPECT(!v.ok());
        char buf[rfc3339::max_length] = {};
        if (assertions_on) {
            if (death_tests) EXPECT(aborts([&] { rfc3339::write(v, buf); }));
        } else {
            EXPECT(rfc3339::write(v, buf) == 0 && buf[0] == 0);
        }
    }
    if (death_tests) {
        char buf[rfc3339::max_length];
        EXPECT(aborts([&] {
            rfc3339::write({.year = 2024, .month = 300, .day = 5, .hour = 25, .minute = 61, .second = 99}, buf);
        }));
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

// Each calculation on instants at both ends of its range and one past.
void instants_at_their_ends() {
    const UtcDateTime first{{cal::min_year, 1, 1}, 0, 0}, last{{cal::max_year, 12, 31}, 86399, 999999999};
    EXPECT(first.ok() && last.ok() && !UtcDateTime{{cal::min_year - 1, 12, 31}, 86399, 0}.ok());
    EXPECT(!UtcDateTime{{2024, 1, 1}, 86400, 0}.ok() && !UtcDateTime{{2024, 1, 1}, 86399, 2000000000}.ok());
    EXPECT(!UtcDateTime{{2024, 1, 1}, 86398, 1000000000}.ok() && UtcDateTime{{2024, 1, 1}, 86339, 1999999999}.ok());

    // from_days and from_unix: the range's first and last second.
    EXPECT(UtcDateTime::from_days(cal::min_days, 0, 0) == first);
    EXPECT(UtcDateTime::from_days(cal::max_days, 86399, 999999999) == last);
    EXPECT(UtcDateTime::from_unix(min_unix_seconds, 0) == first);
    EXPECT(UtcDateTime::from_unix(max_unix_seconds, 999999999) == last);
    EXPECT(first.unix_seconds() == min_unix_seconds && last.unix_seconds() == max_unix_seconds);
    EXPECT(UtcDateTime::from_unix(-86401, 5) == (UtcDateTime{{1969, 12, 30}, 86399, 5}));
    EXPECT(UtcDateTime::from_unix(86400, 0) == (UtcDateTime{{1970, 1, 2}, 0, 0}));
    // from_clock: the same from the epoch to the range's last second.
    for (const int64_t secs : {int64_t{0}, int64_t{86399}, int64_t{86400}, int64_t{951782400}, int64_t{1709649000},
                               int64_t{253402300799}, max_unix_seconds - 86400, max_unix_seconds})
        for (const uint32_t n : {0u, 1u, 999999999u})
            EXPECT(UtcDateTime::from_clock(static_cast<uint64_t>(secs), n) == UtcDateTime::from_unix(secs, n));
    if (death_tests) {
        EXPECT(aborts([] { UtcDateTime::from_clock(uint64_t{max_unix_seconds} + 1, 0); }));
        EXPECT(aborts([] { UtcDateTime::from_clock(0, nanos_per_second); }));
        EXPECT(aborts([] { UtcDateTime::from_unix(min_unix_seconds - 1, 0); }));
        EXPECT(aborts([] { UtcDateTime::from_unix(max_unix_seconds + 1, 0); }));
        EXPECT(aborts([] { UtcDateTime::from_unix(0, nanos_per_second); }));
        EXPECT(aborts([] { UtcDateTime::from_days(cal::max_days + 1, 0, 0); }));
    }

    // from_unix_millis: floor division, every 64-bit count, nothing outside.
    EXPECT(UtcDateTime::from_unix_millis(min_unix_millis) == first);
    EXPECT((UtcDateTime::from_unix_millis(max_unix_millis) == UtcDateTime{last.date, 86399, 999000000}));
    EXPECT(!UtcDateTime::from_unix_millis(min_unix_millis - 1) && !UtcDateTime::from_unix_millis(max_unix_millis + 1));
    EXPECT(!UtcDateTime::from_unix_millis(INT64_MIN) && !UtcDateTime::from_unix_millis(INT64_MAX));
    EXPECT((UtcDateTime::from_unix_millis(-1) == UtcDateTime{{1969, 12, 31}, 86399, 999000000}));
    EXPECT((UtcDateTime::from_unix_millis(-86400000) == UtcDateTime{{1969, 12, 31}, 0, 0}));
    EXPECT((UtcDateTime::from_unix_millis(-86400001) == UtcDateTime{{1969, 12, 30}, 86399, 999000000}));
    EXPECT((UtcDateTime::from_unix_millis(1700000000123) == UtcDateTime{{2023, 11, 14}, 80000, 123000000}));

    // unix_millis of a clock reading.
    EXPECT(unix_millis(min_unix_seconds, 0) == min_unix_millis);
    EXPECT(unix_millis(max_unix_seconds, 999999999) == max_unix_millis);
    EXPECT(unix_millis(-1, 999999999) == -1 && unix_millis(1700000000, 123456789) == 1700000000123);
    if (death_tests) {
        EXPECT(aborts([] { unix_millis(max_unix_seconds + 1, 0); }));
        EXPECT(aborts([] { unix_millis(min_unix_seconds - 1, 0); }));
    }

    // The 64-bit nanosecond window, on instants and on fields.
    const UtcDateTime low{{1677, 9, 21}, 763, 145224192}, high{{2262, 4, 11}, 85636, 854775807};
    EXPECT(fits_unix_nanos(low) && fits_unix_nanos(high));
    EXPECT(!fits_unix_nanos(UtcDateTime{low.date, 763, 145224191}));
    EXPECT(!fits_unix_nanos(UtcDateTime{high.date, 85636, 854775808}));
    EXPECT(fits_unix_nanos(UtcDateTime{{1970, 1, 1}, 59, 1999999999}) && !fits_unix_nanos(first) &&
           !fits_unix_nanos(last));
    // A leap second counts into the next second.
    EXPECT(fits_unix_nanos(UtcDateTime{{2262, 4, 11}, 85619, 1999999999}) &&
           !fits_unix_nanos(UtcDateTime{{2262, 4, 11}, 85679, 1000000000}) &&
           !fits_unix_nanos(UtcDateTime{{1677, 9, 21}, 719, 1999999999}));
    EXPECT(fits_unix_nanos(UtcFields::of(low)) && fits_unix_nanos(UtcFields::of(high)));
    EXPECT(!fits_unix_nanos(UtcFields::of({low.date, 763, 145224191})));
    EXPECT(!fits_unix_nanos(UtcFields::of({high.date, 85636, 854775808})));
    EXPECT(fits_unix_nanos(UtcFields{.year = 1678, .month = 1, .day = 1}) &&
           fits_unix_nanos(UtcFields{.year = 2261, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 60}));
    EXPECT(!fits_unix_nanos(UtcFields{.year = 1677, .month = 1, .day = 1}) &&
           !fits_unix_nanos(UtcFields{.year = 2262, .month = 12, .day = 31}));
    if (death_tests) EXPECT(aborts([] { (void)fits_unix_nanos(UtcDateTime{{2024, 1, 1}, 86400, 0}); }));

    // Truncation to the day and to the microsecond.
    EXPECT(last.start_of_day() == (UtcDateTime{last.date, 0, 0}) && first.start_of_day() == first);
    const UtcFields late{
        .year = 2024, .month = 2, .day = 29, .hour = 23, .minute = 59, .second = 60, .nano = 999, .micro = 999999};
    EXPECT(late.start_of_day() == (UtcFields{.year = 2024, .month = 2, .day = 29}));
    EXPECT(late.to_micros() ==
           (UtcFields{.year = 2024, .month = 2, .day = 29, .hour = 23, .minute = 59, .second = 60, .micro = 999999}));

    // The breakdown and back, at both ends and in a leap second.
    const UtcFields first_fields{.year = cal::min_year, .month = 1, .day = 1};
    const UtcFields last_fields{.year = cal::max_year,
                                .month = 12,
                                .day = 31,
                                .hour = 23,
                                .minute = 59,
                                .second = 59,
                                .nano = 999,
                                .micro = 999999};
    EXPECT(UtcFields::of(first) == first_fields && first_fields.instant() == first);
    EXPECT(UtcFields::of(last) == last_fields && last_fields.instant() == last);
    EXPECT(first_fields.ok() && last_fields.ok() && late.ok());
    EXPECT(!UtcFields{.year = cal::min_year - 1, .month = 12, .day = 31}.ok());
    EXPECT(!UtcFields{.year = cal::max_year + 1, .month = 1, .day = 1}.ok());
    EXPECT(!UtcFields{.year = 2024, .month = 1, .day = 1, .hour = 24}.ok());
    EXPECT(!UtcFields{.year = 2024, .month = 1, .day = 1, .minute = 60}.ok());
    EXPECT(!UtcFields{.year = 2024, .month = 1, .day = 1, .second = 61}.ok());
    EXPECT(!UtcFields{.year = 2023, .month = 2, .day = 29}.ok() &&
           !UtcFields{.year = 2024, .month = 13, .day = 1}.ok());
    if (death_tests) {
        EXPECT(aborts([] { (void)UtcFields::of(UtcDateTime{{2024, 1, 1}, 86400, 0}); }));
        EXPECT(aborts([] { (void)UtcFields{.year = 2024, .month = 1, .day = 1, .micro = 1000000}.instant(); }));
    }
}

// Fields as a stored date-time gives them: the date checked first, then the
// time; a microsecond past the second at second 59 is second 60.
void clock_fields_at_their_ends() {
    using E = stored_fields_error;
    const UtcFields before{.year = 7};
    auto check = [&](int y, int mo, int d, int h, int mi, int s, int us) {
        UtcFields v = before;
        const E e = from_stored_fields(y, mo, d, h, mi, s, us, v);
        EXPECT(e == E::none || v == before);
        return e == E::none ? std::optional<UtcFields>(v) : std::nullopt;
    };
    auto error = [&](int y, int mo, int d, int h, int mi, int s, int us) {
        UtcFields v = before;
        return from_stored_fields(y, mo, d, h, mi, s, us, v);
    };
    EXPECT(check(1, 1, 1, 0, 0, 0, 0) == (UtcFields{.year = 1, .month = 1, .day = 1}));
    EXPECT(check(9999, 12, 31, 23, 59, 59, 999999) ==
           (UtcFields{.year = 9999, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59, .micro = 999999}));
    EXPECT(check(2024, 6, 30, 23, 59, 59, 1000000) ==
           (UtcFields{.year = 2024, .month = 6, .day = 30, .hour = 23, .minute = 59, .second = 60}));
    EXPECT(check(2024, 6, 30, 12, 0, 59, 1999999) ==
           (UtcFields{.year = 2024, .month = 6, .day = 30, .hour = 12, .second = 60, .micro = 999999}));
    for (const auto& [y, mo, d] : {std::array{0, 12, 31},
                                   {10000, 1, 1},
                                   {2023, 2, 29},
                                   {2024, 0, 1},
                                   {2024, 13, 1},
                                   {2024, 1, 0},
                                   {2024, 1, 32},
                                   {-1, 1, 1},
                                   {65535, 255, 255},
                                   {2024, -1, 1}})
        EXPECT(error(y, mo, d, 0, 0, 0, 0) == E::date);
    // The date's error comes before the time's.
    EXPECT(error(0, 1, 1, 24, 0, 0, 0) == E::date);
    for (const auto& [h, mi, s, us] : {std::array{24, 0, 0, 0},
                                       {0, 60, 0, 0},
                                       {0, 0, 60, 0},
                                       {0, 0, 58, 1000000},
                                       {0, 0, 59, 2000000},
                                       {-1, 0, 0, 0},
                                       {0, -1, 0, 0},
                                       {0, 0, -1, 0},
                                       {0, 0, 0, -1},
                                       {255, 255, 255, 16777215}})
        EXPECT(error(2024, 1, 1, h, mi, s, us) == E::time);
}

void utf8_validation() {
    EXPECT(utf8::check("", 0).valid && utf8::check("", 0).ascii);
    EXPECT(utf8::check("\xF0\x9F\x98\x80", 4).valid);   // U+1F600
    EXPECT(!utf8::check("\xF0\x8F\xBF\xBF", 4).valid);  // overlong
    EXPECT(!utf8::check("\x80", 1).valid);              // a lone continuation byte
    EXPECT(utf8::check("\xEF\xBF\xBF", 3).valid);       // U+FFFF
}

}  // namespace

int main() {
    calendar_against_day_walk(-401, 401);
    calendar_against_day_walk(1600, 2401);
    calendar_ends();
    reader_on_raw_bytes();
    layouts_against_reference();
    common_reading_hands_on();
    writer_and_round_trip();
    utf8_validation();
    instants_at_their_ends();
    clock_fields_at_their_ends();
    std::printf("core tests: %d checks passed (assertions %s)\n", checks, assertions_on ? "on" : "off");
    return 0;
}

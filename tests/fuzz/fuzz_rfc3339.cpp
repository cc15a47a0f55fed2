// libFuzzer harness for the RFC 3339 reader: no crash or out-of-bounds read,
// agreement with the reference reader, of the common reading with the full
// one, and write-then-read round trips. The input's first bytes also go,
// as numbers, through the calculations on instants, each checked against
// plain arithmetic.
#include "reference_reader.hpp"

#include "core/rfc3339.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace zenti;

namespace {

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Milliseconds since the epoch to an instant and back, and the instant's
// nanosecond window, against 128-bit arithmetic.
void check_millis(int64_t ms) {
    const std::optional<UtcDateTime> v = UtcDateTime::from_unix_millis(ms);
    const __int128 wide = ms;
    const bool in_range = wide >= __int128{min_unix_millis} && wide <= __int128{max_unix_millis};
    if (v.has_value() != in_range) disagree("from_unix_millis: range");
    if (!v) return;
    if (!v->ok()) disagree("from_unix_millis: not ok");
    const __int128 back = __int128{v->unix_seconds()} * 1000 + v->nanos / 1000000;
    if (back != wide || v->nanos % 1000000 != 0) disagree("from_unix_millis: value");
    if (unix_millis(v->unix_seconds(), v->nanos) != ms) disagree("unix_millis");
    if (UtcDateTime::from_unix(v->unix_seconds(), v->nanos) != *v) disagree("from_unix");
    if (v->unix_seconds() >= 0 && UtcDateTime::from_clock(static_cast<uint64_t>(v->unix_seconds()), v->nanos) != *v)
        disagree("from_clock");
    const UtcFields f = UtcFields::of(*v);
    if (!f.ok() || f.instant() != *v) disagree("breakdown");
    const __int128 nanos = __int128{v->unix_seconds()} * nanos_per_second + v->nanos;
    const bool fits = nanos >= INT64_MIN && nanos <= INT64_MAX;
    if (fits_unix_nanos(*v) != fits || fits_unix_nanos(f) != fits) disagree("fits_unix_nanos");
    if (v->start_of_day().unix_seconds() != v->days_since_epoch() * seconds_per_day ||
        f.start_of_day().instant() != v->start_of_day())
        disagree("start_of_day");
}

// Stored date-time fields, any values, against the checks spelled out.
void check_clock_fields(const int32_t (&n)[7]) {
    const auto [year, month, day, hour, minute, second, micro] = n;
    UtcFields out{.year = -7};
    const stored_fields_error e = from_stored_fields(year, month, day, hour, minute, second, micro, out);
    const bool date_ok = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                         day <= static_cast<int>(cal::days_in_month(year, static_cast<unsigned>(month)));
    const bool leap = second == 59 && micro >= 1000000 && micro < 2000000;
    const bool time_ok = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
                         micro >= 0 && (micro < 1000000 || leap);
    const stored_fields_error want = !date_ok   ? stored_fields_error::date
                                     : !time_ok ? stored_fields_error::time
                                                : stored_fields_error::none;
    if (e != want) disagree("from_stored_fields: error");
    if (e != stored_fields_error::none) {
        if (out.year != -7) disagree("from_stored_fields: written on failure");
        return;
    }
    if (!out.ok() || out.is_leap_second() != leap || out.nano != 0 ||
        out.micro != static_cast<uint32_t>(leap ? micro - 1000000 : micro))
        disagree("from_stored_fields: value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 8) {
        int64_t ms;
        std::memcpy(&ms, data, 8);
        check_millis(ms);
        // Small counts too, near the epoch and the range's ends.
        check_millis(static_cast<int32_t>(ms));
        check_millis(min_unix_millis + static_cast<int16_t>(ms));
        check_millis(max_unix_millis + static_cast<int16_t>(ms >> 16));
    }
    if (size >= 28) {
        int32_t n[7];
        std::memcpy(n, data, sizeof n);
        check_clock_fields(n);
        // Mostly valid fields, so that the time's checks are reached.
        const int32_t near[7] = {n[0] % 10001, n[1] % 14, n[2] % 33, n[3] % 25, n[4] % 61, n[5] % 61, n[6] % 2000001};
        check_clock_fields(near);
    }
    // An exact-size copy on the heap, so that any read past the end is caught.
    std::vector<char> text(data, data + size);
    const char* begin = text.data();
    UtcFields got{};
    const rfc3339::read_error err = rfc3339::read(begin, begin + size, got);
    const reference::result want = reference::read(std::string(begin, size));
    if (err != want.error || (err == rfc3339::read_error::none && !(got == want.value))) {
        std::fprintf(stderr, "reader and reference disagree: %s vs %s\n", rfc3339::message(err),
                     rfc3339::message(want.error));
        std::abort();
    }
    UtcFields common{};
    if (rfc3339::read_common(begin, size, common)) {
        UtcFields to_micro = got;
        to_micro.nano = 0;
        if (err != rfc3339::read_error::none || got.is_leap_second() || !(common == to_micro)) {
            disagree("common and full readings disagree");
        }
    }
    if (err != rfc3339::read_error::none) return 0;
    if (!got.instant().ok()) std::abort();
    char out[rfc3339::max_length];
    const std::size_t n = rfc3339::write(got, out);
    if (got.year < 0 || got.year > 9999) {  // not writable as four digits
        if (n != 0) std::abort();
        return 0;
    }
    UtcFields back{};
    if (n == 0 || rfc3339::read(out, out + n, back) != rfc3339::read_error::none || !(back == got)) std::abort();
    return 0;
}

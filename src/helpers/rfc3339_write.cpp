#include "helpers/rfc3339.hpp"

#include <array>
#include <cstring>

namespace zenti::rfc3339 {
namespace {

constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* put2(char* out, uint32_t v) noexcept {
    std::memcpy(out, two_digits + 2 * v, 2);
    return out + 2;
}

inline char* put4(char* out, uint32_t v) noexcept { return put2(put2(out, v / 100), v % 100); }

// The digits of 000 to 999, three bytes each, and one byte of padding for
// the four-byte read of the last.
constexpr auto three_digits = [] {
    std::array<char, 3001> t{};
    for (int i = 0; i < 1000; ++i) {
        t[3 * i] = static_cast<char>('0' + i / 100);
        t[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
        t[3 * i + 2] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Three digits as one four-byte copy: the fourth byte is always overwritten
// by what the writer puts next.
inline char* put3(char* out, uint32_t v) noexcept {
    std::memcpy(out, three_digits.data() + 3 * v, 4);
    return out + 3;
}

inline char* put6(char* out, uint32_t v) noexcept { return put3(put3(out, v / 1000), v % 1000); }

// "YYYY-MM-DDTHH:MM:SS".
inline char* write_clock(const cal::civil& date, uint32_t hour, uint32_t minute, uint32_t second,
                         char* out) noexcept {
    out = put4(out, static_cast<uint32_t>(date.year));
    *out++ = '-';
    out = put2(out, date.month);
    *out++ = '-';
    out = put2(out, date.day);
    *out++ = 'T';
    out = put2(out, hour);
    *out++ = ':';
    out = put2(out, minute);
    *out++ = ':';
    return put2(out, second);
}

inline char* write_zone(char* out) noexcept {
    std::memcpy(out, "+00:00", 6);
    return out + 6;
}

}  // namespace

char* write(const UtcParts& v, std::size_t length, char* out) noexcept {
    out = write_clock(v.date, v.hour, v.minute, v.second + (v.is_leap_second() ? 1 : 0), out);
    // The length already says how many fraction digits to write.
    const uint32_t n = v.fraction();
    if (length != 25) {
        *out++ = '.';
        if (length == 32)
            out = put6(out, n / 1000);
        else if (length == 29)
            out = put3(out, n / 1000000);
        else
            out = put3(put6(out, n / 1000), n % 1000);
    }
    return write_zone(out);
}

char* write(const MicroParts& v, std::size_t length, char* out) noexcept {
    out = write_clock(v.date, v.hour, v.minute, v.second, out);
    if (length != 25) {
        *out++ = '.';
        out = length == 32 ? put6(out, v.micro) : put3(out, v.micro / 1000);
    }
    return write_zone(out);
}

}  // namespace zenti::rfc3339

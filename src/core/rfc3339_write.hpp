// The writer: "YYYY-MM-DDTHH:MM:SS", the fraction only as far as it has
// digits (milli-, micro- or nanoseconds), then "+00:00". Included by
// rfc3339.hpp; inline, so that a caller that knows its fields' ranges (a
// Python value has no nanoseconds) drops the checks and the digits it
// cannot need.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace zenti::rfc3339 {

namespace detail {

// The two digits of 0 to 99 for every byte value: a field out of its
// contract (which write asserts) still reads inside the table.
inline constexpr auto two_digits = [] {
    std::array<char, 2 * 256> t{};
    for (std::size_t i = 0; i < 256; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10 % 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// The digits of 000 to 999, three bytes each, and one byte of padding for
// the four-byte read of the last.
inline constexpr auto three_digits = [] {
    std::array<char, 3 * 1000 + 1> t{};
    for (std::size_t i = 0; i < 1000; ++i) {
        t[3 * i] = static_cast<char>('0' + i / 100);
        t[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
        t[3 * i + 2] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Two digits, for v in [0, 99].
inline char* put2(char* out, uint32_t v) noexcept {
    assert(v < 100);
    std::memcpy(out, two_digits.data() + 2 * (v & 0xFF), 2);
    return out + 2;
}

// Three digits as one four-byte copy: the fourth byte is always overwritten
// by what the writer puts next. For v in [0, 999].
inline char* put3(char* out, uint32_t v) noexcept {
    assert(v < 1000);
    std::memcpy(out, three_digits.data() + 3 * v, 4);
    return out + 3;
}

}  // namespace detail

// The text of ok() fields `v` at `out` (no terminator): its length, 25
// bytes plus 4, 7 or 10 for the fraction, or 0 with nothing written when the
// year does not have four digits (outside [0, 9999]). A leap second is
// written as second 60. (A fraction out of range, which ok() excludes, is
// refused too, so that no digit table is read past its end.)
inline std::size_t write(const UtcFields& v, char (&out)[max_length]) noexcept {
    using detail::put2;
    using detail::put3;
    assert(v.ok());
    if (static_cast<uint32_t>(v.year) > 9999 || v.micro > 999999 || v.nano > 999) [[unlikely]]
        return 0;
    char* o = out;
    const auto year = static_cast<uint32_t>(v.year);
    o = put2(put2(o, year / 100), year % 100);
    *o++ = '-';
    o = put2(o, v.month);
    *o++ = '-';
    o = put2(o, v.day);
    *o++ = 'T';
    o = put2(o, v.hour);
    *o++ = ':';
    o = put2(o, v.minute);
    *o++ = ':';
    o = put2(o, v.second);
    if (v.nano != 0) {
        *o++ = '.';
        o = put3(put3(put3(o, v.micro / 1000), v.micro % 1000), v.nano);
    } else if (v.micro % 1000 != 0) {
        *o++ = '.';
        o = put3(put3(o, v.micro / 1000), v.micro % 1000);
    } else if (v.micro != 0) {
        *o++ = '.';
        o = put3(o, v.micro / 1000);
    }
    std::memcpy(o, "+00:00", 6);
    return static_cast<std::size_t>(o + 6 - out);
}

}  // namespace zenti::rfc3339

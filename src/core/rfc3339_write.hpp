// The writer: "YYYY-MM-DDTHH:MM:SS", the fraction only as far as it has
// digits (milli-, micro- or nanoseconds), then "+00:00". Included by
// rfc3339.hpp; inline, so that a caller that knows its fields' ranges (a
// Python value has no nanoseconds) drops the checks and the digits it
// cannot need.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace zenti::rfc3339 {

namespace detail {

// Up to four characters as the word they are in memory, so that a table row
// is one load and one store, indexed by the number as it is.
constexpr uint32_t in_memory_order(const char (&c)[4]) noexcept {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = std::endian::native == std::endian::little ? 8 * i : 8 * (3 - i);
        w |= static_cast<uint32_t>(static_cast<unsigned char>(c[i])) << shift;
    }
    return w;
}

// The two digits of 0 to 99 for every byte value (the upper half of each
// word unused): a field out of its contract (which write asserts) still
// reads inside the table.
inline constexpr auto two_digits = [] {
    std::array<uint32_t, 256> t{};
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = in_memory_order({static_cast<char>('0' + i / 10 % 10), static_cast<char>('0' + i % 10), 0, 0});
    return t;
}();

// The digits of 000 to 999, then the "+" that follows the last three digits
// of a fraction.
inline constexpr auto three_digits = [] {
    std::array<uint32_t, 1000> t{};
    for (std::size_t i = 0; i < 1000; ++i)
        t[i] = in_memory_order({static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                                static_cast<char>('0' + i % 10), '+'});
    return t;
}();

// The four digits of every year 0 to 9999, so that a year is one load and
// one store (only the rows of the years in use are ever touched).
inline constexpr auto four_digits = [] {
    std::array<uint32_t, 10000> t{};
    for (std::size_t i = 0; i < 10000; ++i)
        t[i] = in_memory_order({static_cast<char>('0' + i / 1000), static_cast<char>('0' + i / 100 % 10),
                                static_cast<char>('0' + i / 10 % 10), static_cast<char>('0' + i % 10)});
    return t;
}();

// Two digits, for v in [0, 99].
inline void put2(char* out, uint32_t v) noexcept {
    assert(v < 100);
    std::memcpy(out, &two_digits[v & 0xFF], 2);
}

// Three digits and a "+" as one four-byte copy: the "+" is overwritten by
// what the writer puts next, or begins the offset. For v in [0, 999].
inline void put3(char* out, uint32_t v) noexcept {
    assert(v < 1000);
    std::memcpy(out, &three_digits[v], 4);
}

// Four digits, for v in [0, 9999].
inline void put4(char* out, uint32_t v) noexcept {
    assert(v < 10000);
    std::memcpy(out, &four_digits[v], 4);
}

}  // namespace detail

// The text of ok() fields `v` at `out` (no terminator): its length, 25
// bytes plus 4, 7 or 10 for the fraction, or 0 with nothing written when the
// year does not have four digits (outside [0, 9999]). A leap second is
// written as second 60. (A fraction out of range, which ok() excludes, is
// refused too, so that no digit table is read past its end.)
//
// Every byte goes to a fixed place: the separators, and "+00:00" where a
// microsecond text ends it, as one pattern; the fraction's digits in
// threes; each length its own branch, so that the offset of every store is
// a constant and a caller that copies the text knows its length there.
inline std::size_t write(const UtcFields& v, char (&out)[max_length]) noexcept {
    using detail::put2;
    using detail::put3;
    assert(v.ok());
    if (static_cast<uint32_t>(v.year) > 9999 || v.micro > 999999 || v.nano > 999) [[unlikely]]
        return 0;
    std::memcpy(out, "0000-00-00T00:00:00.000000+00:00", 32);
    detail::put4(out, static_cast<uint32_t>(v.year));
    put2(out + 5, v.month);
    put2(out + 8, v.day);
    put2(out + 11, v.hour);
    put2(out + 14, v.minute);
    put2(out + 17, v.second);
    // The fraction as far as it has digits: none, milli-, micro- or nanoseconds.
    if (v.micro == 0 && v.nano == 0) {
        std::memcpy(out + 19, "+00:00", 6);
        return 25;
    }
    const uint32_t milli = v.micro / 1000, below = v.micro % 1000;
    put3(out + 20, milli);
    put3(out + 23, below);
    if (v.nano != 0) {
        put3(out + 26, v.nano);
        std::memcpy(out + 29, "+00:00", 6);
        return 35;
    }
    if (below != 0) return 32;
    std::memcpy(out + 23, "+00:00", 6);
    return 29;
}

}  // namespace zenti::rfc3339

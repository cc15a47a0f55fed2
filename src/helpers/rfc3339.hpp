// RFC 3339 date-time reader and writer on raw bytes. Pure C++: no Python.
#pragma once

#include "datetime_exchange/utc_datetime.hpp"

#include <cstddef>

namespace zenti::rfc3339 {

enum class read_error : unsigned char {
    none,
    premature_end,
    invalid_characters,
    out_of_range,
    trailing_input,
};

// The fixed message of each failure ("" for none).
const char* message(read_error e) noexcept;

// Reads one date-time from [p, end) and places it in UTC. On failure `out`
// is left as it was.
read_error read(const char* p, const char* end, UtcDateTime& out) noexcept;

// The same reading, broken down, which spares the caller dividing `secs`.
read_error read(const char* p, const char* end, UtcParts& out) noexcept;

// Longest text the writer makes: a nine-digit fraction.
inline constexpr std::size_t max_length = 35;

// Length of the text for a value: 25, plus 4, 7 or 10 for the fraction.
constexpr std::size_t length(const UtcParts& v) noexcept {
    const uint32_t n = v.fraction();
    if (n == 0) return 25;
    if (n % 1000000 == 0) return 29;
    if (n % 1000 == 0) return 32;
    return 35;
}

// Writes the text of `v`, whose `length(v)` is `length`, at `out` (no
// terminator); the year must lie in [0, 9999]. A leap second is written as
// second 60.
char* write(const UtcParts& v, std::size_t length, char* out) noexcept;

inline char* write(const UtcParts& v, char* out) noexcept { return write(v, length(v), out); }
constexpr std::size_t length(const UtcDateTime& v) noexcept { return length(UtcParts::of(v)); }
inline char* write(const UtcDateTime& v, char* out) noexcept { return write(UtcParts::of(v), out); }

// The same for a Python value's fields: 25, 29 or 32 bytes.
constexpr std::size_t length(const MicroParts& v) noexcept {
    if (v.micro == 0) return 25;
    return v.micro % 1000 == 0 ? 29 : 32;
}
char* write(const MicroParts& v, std::size_t length, char* out) noexcept;

}  // namespace zenti::rfc3339

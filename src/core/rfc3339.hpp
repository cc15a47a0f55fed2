// RFC 3339 date-time texts on raw bytes: the full reader, the fast reader of
// the layouts nearly every text has, and the writer.
#pragma once

#include "core/instant.hpp"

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

// Reads one date-time from [p, end) and places it in UTC: every check in
// reading order, so that a malformed text reports the first one it fails.
// On failure `out` is left as it was.
read_error read(const char* p, const char* end, UtcFields& out) noexcept;

// Longest text the writer makes: a nine-digit fraction.
inline constexpr std::size_t max_length = 35;

}  // namespace zenti::rfc3339

#include "core/rfc3339_layouts.hpp"
#include "core/rfc3339_write.hpp"

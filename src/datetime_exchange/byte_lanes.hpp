// Eight bytes read as one little-endian word, and its byte lanes: the
// word-at-a-time arithmetic of the reader and of the datetime fields.
// Pure C++: no Python here.
#pragma once

#include <cstdint>
#include <cstring>

namespace zenti::lanes {

inline constexpr uint64_t ones = 0x0101010101010101;

inline uint64_t load8(const void* p) noexcept {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Byte lane i (0 is the first byte in memory).
constexpr uint32_t lane(uint64_t v, int i) noexcept { return static_cast<uint32_t>((v >> (8 * i)) & 0xFF); }

}  // namespace zenti::lanes

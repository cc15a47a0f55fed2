// Eight bytes read as one word, and its byte lanes (lane 0 is the byte
// first in memory, as on a little-endian machine).
#pragma once

#include "core/portable.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zenti::lanes {

inline constexpr uint64_t ones = 0x0101010101010101;

inline uint64_t load8(const void* p) noexcept {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = portable::byteswap64(v);
    return v;
}

// Byte lane i (0 is the first byte in memory).
constexpr uint32_t lane(uint64_t v, int i) noexcept { return static_cast<uint32_t>((v >> (8 * i)) & 0xFF); }

}  // namespace zenti::lanes

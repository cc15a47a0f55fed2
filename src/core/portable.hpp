// What the compilers spell their own way, in one place: function attributes,
// a promise to the optimiser, byte swaps, a value it cannot see into. Every
// supported compiler takes the GNU forms: GCC and clang, and on Windows clang
// (clang-cl or MinGW).
#pragma once

#include <cassert>
#include <cstdint>

#define ZENTI_NOINLINE [[gnu::noinline]]
#define ZENTI_COLD [[gnu::cold]]
#define ZENTI_ALWAYS_INLINE [[gnu::always_inline]] inline
#define ZENTI_LAMBDA_ALWAYS_INLINE __attribute__((always_inline))

// A function kept to the signature it was declared with: no clone without an
// unused parameter, not inlined. GCC says so with noipa; clang has no such
// attribute, but keeps the signature of a function whose address is used,
// and does not inline it when told not to.
#ifdef __clang__
#define ZENTI_AS_DECLARED [[gnu::noinline, gnu::used]]
#else
#define ZENTI_AS_DECLARED [[gnu::noipa]]
#endif

// A fact the compiler cannot see but the code is promised (the clock's
// nanoseconds are below 10^9, say), so that it drops what handles the rest.
// False is undefined behaviour: only for what an interface guarantees. With
// assertions on, it is checked.
#ifndef NDEBUG
#define ZENTI_ASSUME(cond) assert(cond)
#elif defined(__clang__)
#define ZENTI_ASSUME(cond) __builtin_assume(cond)
#else
#define ZENTI_ASSUME(cond) ((cond) ? static_cast<void>(0) : __builtin_unreachable())
#endif

namespace zenti::portable {

inline uint32_t byteswap32(uint32_t v) noexcept { return __builtin_bswap32(v); }
inline uint64_t byteswap64(uint64_t v) noexcept { return __builtin_bswap64(v); }

// `v` as it is, through no instruction, as a value the optimiser cannot see
// into: what is read through it is read again, not taken from an earlier
// read of the same bytes.
template <class T>
ZENTI_ALWAYS_INLINE T opaque(T v) noexcept {
    asm("" : "+r"(v));
    return v;
}

}  // namespace zenti::portable

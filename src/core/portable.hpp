// What each compiler spells its own way, in one place: function attributes,
// byte swaps and checked 64-bit arithmetic, the GNU/Clang form beside the
// MSVC form. clang-cl takes the GNU forms.
#pragma once

#include <cassert>
#include <cstdint>
#include <limits>

#if defined(_MSC_VER) && !defined(__clang__)
#define ZENTI_MSVC 1
#include <stdlib.h>  // _byteswap_ulong, _byteswap_uint64
#else
#define ZENTI_MSVC 0
#endif

#if ZENTI_MSVC
#define ZENTI_NOINLINE __declspec(noinline)
#define ZENTI_COLD               // no such hint: the branch weights say it
#define ZENTI_ALWAYS_INLINE __forceinline
#define ZENTI_LAMBDA_ALWAYS_INLINE [[msvc::forceinline]]
#define ZENTI_TLS_INITIAL_EXEC   // a DLL's thread_local is static TLS already
#else
#define ZENTI_NOINLINE [[gnu::noinline]]
#define ZENTI_COLD [[gnu::cold]]
#define ZENTI_ALWAYS_INLINE [[gnu::always_inline]] inline
#define ZENTI_LAMBDA_ALWAYS_INLINE __attribute__((always_inline))
#if defined(__ELF__)
// The module is loaded at import, not later by dlopen of a dlopen'ed
// library: its TLS block can be static, one load from the thread pointer.
#define ZENTI_TLS_INITIAL_EXEC [[gnu::tls_model("initial-exec")]]
#else
#define ZENTI_TLS_INITIAL_EXEC
#endif
#endif

// A function kept to the signature it was declared with: no clone without an
// unused parameter, not inlined. GCC says so with noipa; clang has no such
// attribute, but keeps the signature of a function whose address is used,
// and does not inline it when told not to; MSVC clones no signatures.
#if ZENTI_MSVC
#define ZENTI_AS_DECLARED __declspec(noinline)
#elif defined(__clang__)
#define ZENTI_AS_DECLARED [[gnu::noinline, gnu::used]]
#else
#define ZENTI_AS_DECLARED [[gnu::noipa]]
#endif

// A fact the compiler cannot see but the code is promised (the clock's
// nanoseconds are below 10^9, say), so that it drops what handles the rest.
// False is undefined behaviour: only for what an interface guarantees. With
// assertions on, it is checked.
#if !defined(NDEBUG)
#define ZENTI_ASSUME(cond) assert(cond)
#elif ZENTI_MSVC
#define ZENTI_ASSUME(cond) __assume(cond)
#elif defined(__clang__)
#define ZENTI_ASSUME(cond) __builtin_assume(cond)
#else
#define ZENTI_ASSUME(cond) ((cond) ? static_cast<void>(0) : __builtin_unreachable())
#endif

namespace zenti::portable {

// The byte swaps and checked arithmetic in plain C++: MSVC's forms, and kept
// compiled everywhere so that the core's tests check them against the
// builtins.
namespace plain {

constexpr uint32_t byteswap32(uint32_t v) noexcept {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

constexpr uint64_t byteswap64(uint64_t v) noexcept {
    return uint64_t{byteswap32(static_cast<uint32_t>(v))} << 32 | byteswap32(static_cast<uint32_t>(v >> 32));
}

constexpr bool mul_overflow(int64_t a, int64_t b, int64_t* out) noexcept {
    constexpr int64_t hi = std::numeric_limits<int64_t>::max(), lo = std::numeric_limits<int64_t>::min();
    if (a > 0 ? (b > 0 ? a > hi / b : b < lo / a) : (b > 0 ? a < lo / b : a != 0 && b < hi / a)) return true;
    *out = a * b;
    return false;
}

constexpr bool add_overflow(int64_t a, int64_t b, int64_t* out) noexcept {
    constexpr int64_t hi = std::numeric_limits<int64_t>::max(), lo = std::numeric_limits<int64_t>::min();
    if (b > 0 ? a > hi - b : a < lo - b) return true;
    *out = a + b;
    return false;
}

}  // namespace plain

inline uint32_t byteswap32(uint32_t v) noexcept {
#if ZENTI_MSVC
    return _byteswap_ulong(v);
#else
    return __builtin_bswap32(v);
#endif
}

inline uint64_t byteswap64(uint64_t v) noexcept {
#if ZENTI_MSVC
    return _byteswap_uint64(v);
#else
    return __builtin_bswap64(v);
#endif
}

// a * b and a + b into *out; true when the exact result does not fit (*out
// is then unspecified).
inline bool mul_overflow(int64_t a, int64_t b, int64_t* out) noexcept {
#if ZENTI_MSVC
    return plain::mul_overflow(a, b, out);
#else
    return __builtin_mul_overflow(a, b, out);
#endif
}

inline bool add_overflow(int64_t a, int64_t b, int64_t* out) noexcept {
#if ZENTI_MSVC
    return plain::add_overflow(a, b, out);
#else
    return __builtin_add_overflow(a, b, out);
#endif
}

}  // namespace zenti::portable

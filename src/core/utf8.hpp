// Strict UTF-8 validation (no overlong forms, no surrogates, at most
// U+10FFFF).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zenti::utf8 {

struct check_result {
    bool valid;
    bool ascii;
};

constexpr check_result check(const char* text, std::size_t size) noexcept {
    bool ascii = true;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto cont = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = at(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        ascii = false;
        const std::size_t left = size - i;
        // The exclusions read as the well-formed table states them: not E0 then below A0, ...
        // NOLINTBEGIN(readability-simplify-boolean-expr)
        if (c >= 0xC2 && c <= 0xDF && left >= 2 && cont(i + 1)) {
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && left >= 3 && cont(i + 1) && cont(i + 2) &&
                   !(c == 0xE0 && at(i + 1) < 0xA0) && !(c == 0xED && at(i + 1) >= 0xA0)) {
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && left >= 4 && cont(i + 1) && cont(i + 2) && cont(i + 3) &&
                   !(c == 0xF0 && at(i + 1) < 0x90) && !(c == 0xF4 && at(i + 1) >= 0x90)) {
            i += 4;
            // NOLINTEND(readability-simplify-boolean-expr)
        } else {
            return {false, false};
        }
    }
    return {true, ascii};
}

static_assert(check("abc", 3).valid && check("abc", 3).ascii);
static_assert(check("\xE4\xBA\xA4", 3).valid && !check("\xE4\xBA\xA4", 3).ascii);
static_assert(!check("\xC0\x80", 2).valid);          // overlong NUL
static_assert(!check("\xED\xA0\x80", 3).valid);      // a surrogate
static_assert(!check("\xF4\x90\x80\x80", 4).valid);  // above U+10FFFF
static_assert(!check("\xE4\xBA", 2).valid);          // cut short

}  // namespace zenti::utf8

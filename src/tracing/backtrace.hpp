// Stack-trace capture and formatting for fault reports and module errors.
#pragma once

#include <string>

namespace zenti::trace {

struct frames {
    static constexpr int capacity = 64;
    void* pcs[capacity];
    int count = 0;
};

// Captures the caller's stack, leaving out `skip` frames above the caller.
frames capture(int skip) noexcept;

// One line per frame. With `only_own`, frames outside this module are left
// out and their number is stored in `*left_out`.
std::string format(const frames& f, bool only_own, int* left_out);

namespace detail {
// What each platform's capture file gives the one formatter: whether a frame
// is in this module, and a frame's lines.
bool is_own(void* pc) noexcept;
void append_frame(std::string& out, int index, void* pc);
}  // namespace detail

}  // namespace zenti::trace

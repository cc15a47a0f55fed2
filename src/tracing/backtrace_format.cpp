// The trace's text, the same on every platform; the frames' names and
// modules come from the platform's capture file.
#include "tracing/backtrace.hpp"

namespace zenti::trace {

std::string format(const frames& f, bool only_own, int* left_out) {
    std::string out;
    int hidden = 0;
    for (int i = 0; i < f.count; ++i) {
        if (only_own && !detail::is_own(f.pcs[i])) {
            ++hidden;
            continue;
        }
        detail::append_frame(out, i, f.pcs[i]);
    }
    if (left_out) *left_out = hidden;
    return out;
}

}  // namespace zenti::trace

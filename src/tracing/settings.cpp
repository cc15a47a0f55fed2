#include "tracing/settings.hpp"

#include <cstdlib>
#include <cstring>

namespace zenti::trace {
namespace {

bool switched_on(const char* value) noexcept { return value != nullptr && std::strcmp(value, "0") != 0; }

// The error-trace variable decides for module errors where it is set; the
// general variable decides for them otherwise, and always for faults.
settings_read read_settings() noexcept {
    const char* general = std::getenv(trace_variable);
    const char* errors = std::getenv(error_trace_variable);
    settings_read s{};
    s.capture_errors = errors != nullptr ? switched_on(errors) : switched_on(general);
    if (!switched_on(general))
        s.faults = fault_trace::hint;
    else if (std::strcmp(general, "full") == 0)
        s.faults = fault_trace::full;
    else
        s.faults = fault_trace::own;
    return s;
}

}  // namespace

const settings_read& settings() noexcept {
    static const settings_read s = read_settings();
    return s;
}

}  // namespace zenti::trace

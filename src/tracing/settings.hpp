// The trace settings, read once per process from the environment: whether a
// module error captures a stack trace, and what a fault report shows.
#pragma once

namespace zenti::trace {

enum class fault_trace : unsigned char {
    hint,  // no trace; a hint on the first fault of the process
    own,   // this module's frames only
    full,  // every frame
};

struct settings_read {
    bool capture_errors;  // a new module error captures a stack trace
    fault_trace faults;
};

const settings_read& settings() noexcept;

// Names of the environment variables.
inline constexpr const char* trace_variable = "ZENTI_TRACE";
inline constexpr const char* error_trace_variable = "ZENTI_ERROR_TRACE";

}  // namespace zenti::trace

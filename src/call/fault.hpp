// Trace settings, read once per process from the environment.
#pragma once

#include <Python.h>

namespace zenti {

enum class fault_trace : unsigned char {
    hint,       // no trace; a hint on the first fault of the process
    own,        // this module's frames only
    full,       // every frame
};

struct trace_settings {
    bool capture_errors;  // a new module error captures a stack trace
    fault_trace faults;
};

const trace_settings& settings() noexcept;

// Whether `type` is exactly the InternalFault class (never made yet: no).
bool is_internal_fault_type(PyObject* type) noexcept;

// Names of the environment variables.
inline constexpr const char* trace_variable = "ZENTI_TRACE";
inline constexpr const char* error_trace_variable = "ZENTI_ERROR_TRACE";

}  // namespace zenti

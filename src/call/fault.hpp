// Internal faults: the report written to standard error and the InternalFault
// class that carries one into Python.
#pragma once

#include <Python.h>

#include "call/ref.hpp"
#include "core/portable.hpp"

#include <source_location>
#include <string>

namespace zenti {

// An internal fault whose report has already been written to standard error.
struct internal_fault {
    // UTF-8, as a report shows it: what a text from Python holds that UTF-8
    // cannot (lone surrogates) is backslash-escaped.
    std::string message;
    // The str itself, for a fault resumed from Python: the InternalFault
    // raised carries that text as it was.
    // Spelled out, so that `internal_fault{message}` leaves it empty without a missing-field warning.
    shared_ref text = {};  // NOLINT(readability-redundant-member-init)
};

// Writes the fault report and abandons the body.
[[noreturn]] ZENTI_COLD void fault(std::string message, std::source_location where = std::source_location::current());

// A value the module needs could not be built: only memory can run out here.
[[noreturn]] ZENTI_COLD void value_construction_failed(std::source_location where = std::source_location::current());

// The InternalFault class, made at the first fault of the process and
// published once: racing first faults all raise the class published first.
// Null (with the error set) when it cannot be made.
PyObject* internal_fault_class() noexcept;

// Whether `type` is exactly the InternalFault class (never made yet: no).
bool is_internal_fault_type(PyObject* type) noexcept;

namespace detail {
// Sets the current exception from the C++ exception being handled (the entry
// wrappers' catch).
ZENTI_COLD void set_current_exception() noexcept;
}  // namespace detail

}  // namespace zenti

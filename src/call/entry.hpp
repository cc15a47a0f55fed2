// The one wrapper every function the interpreter calls goes through.
//
// A body returns a new reference or throws (errors.hpp); the wrapper turns a
// thrown outcome into the interpreter's current exception and the failure
// value. Bodies never return null.
#pragma once

#include "call/errors.hpp"
#include "call/fault.hpp"
#include "core/portable.hpp"

namespace zenti {

// A body declared noexcept has no outcome but its value: it runs as it is,
// with nothing to catch.
// (A body's throw is caught and rethrown inside set_current_exception's own
// try, which the exception-escape check cannot follow.)
template <class Body>
inline PyObject* entry(Body&& body) noexcept {  // NOLINT(bugprone-exception-escape)
    if constexpr (noexcept(body())) {
        return body();
    } else {
        try {
            return body();
        } catch (...) {
            detail::set_current_exception();
            return nullptr;
        }
    }
}

// For the release slot, which has no error path.
template <class Body>
inline void entry_void(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        detail::set_current_exception();
        PyErr_WriteUnraisable(nullptr);
    }
}

}  // namespace zenti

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

template <class Body>
inline PyObject* entry(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        detail::set_current_exception();
        return nullptr;
    }
}

// For a body with no way to fail: nothing to catch, but named as the entry
// all the same, so that every function the interpreter calls shows one.
template <class Body>
inline PyObject* entry_cannot_fail(Body&& body) noexcept {
    return body();
}

// For a function that only chooses which entry point its call goes on to:
// `choose` reads the arguments, calls nothing else and cannot fail, then
// hands the call on to an entry point of its own (a tail call). The chosen
// entry point is the one active.
template <class Choose>
inline PyObject* entry_handing_on(Choose&& choose) noexcept {
    return choose();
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

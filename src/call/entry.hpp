// The one wrapper every function the interpreter calls goes through.
//
// A body returns a new reference or throws (errors.hpp); the wrapper turns a
// thrown outcome into the interpreter's current exception and the failure
// value. Bodies never return null.
#pragma once

#include "call/errors.hpp"
#include "core/portable.hpp"

namespace zenti {

namespace detail {
// Entry points active on this thread (faults and traces read it).
ZENTI_TLS_INITIAL_EXEC inline thread_local int active_entries = 0;

struct entry_scope {
    entry_scope() noexcept { ++active_entries; }
    ~entry_scope() { --active_entries; }
    entry_scope(const entry_scope&) = delete;
    entry_scope& operator=(const entry_scope&) = delete;
};

// Sets the current exception from the exception being handled.
ZENTI_COLD void set_current_exception() noexcept;
}  // namespace detail

template <class Body>
inline PyObject* entry(Body&& body) noexcept {
    detail::entry_scope scope;
    try {
        return body();
    } catch (...) {
        detail::set_current_exception();
        return nullptr;
    }
}

// For a body with no way to fail: it only counts as an active entry.
template <class Body>
inline PyObject* entry_cannot_fail(Body&& body) noexcept {
    detail::entry_scope scope;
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
    detail::entry_scope scope;
    try {
        body();
    } catch (...) {
        detail::set_current_exception();
        PyErr_WriteUnraisable(nullptr);
    }
}

}  // namespace zenti

// What is made at first need and shared by every thread. Without the GIL two
// threads may make one at the same moment: each makes its own, one
// compare-and-exchange publishes the first, and the loser drops its copy.
// Nothing is locked, so no lock is ever held across a call into Python.
#pragma once

#include <Python.h>

#include <atomic>

namespace zenti {

// Publishes `made` (kept for the life of the process) in `cell` unless
// another thread was first, whose copy is then kept and `made` handed to
// `drop`; returns what the cell holds.
template <class T, class Drop>
T* publish(std::atomic<T*>& cell, T* made, Drop&& drop) noexcept {
    T* first = nullptr;
    if (cell.compare_exchange_strong(first, made, std::memory_order_acq_rel, std::memory_order_acquire)) return made;
    drop(made);
    return first;
}

// The same for a new reference.
inline PyObject* publish(std::atomic<PyObject*>& cell, PyObject* made) noexcept {
    return publish(cell, made, [](PyObject* o) { Py_DECREF(o); });
}

// A str interned once, at its first need, kept in `cell`.
PyObject* interned(std::atomic<PyObject*>& cell, const char* text);

}  // namespace zenti

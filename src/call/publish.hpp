// Objects made at first need and shared by every thread. Without the GIL two
// threads may make one at the same moment: each makes its own, one
// compare-and-exchange publishes the first, and the loser drops its copy.
// Nothing is locked, so no lock is ever held across a call into Python.
#pragma once

#include <Python.h>

#include <atomic>

namespace zenti {

// Publishes `made` (a new reference, kept for the life of the process) in
// `cell` unless another thread was first; returns what the cell holds.
inline PyObject* publish(std::atomic<PyObject*>& cell, PyObject* made) noexcept {
    PyObject* first = nullptr;
    if (cell.compare_exchange_strong(first, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return made;
    Py_DECREF(made);
    return first;
}

}  // namespace zenti

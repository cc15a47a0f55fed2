// Owning and non-owning references to Python objects.
//
// Ownership enters only through ref::steal / ref::borrow and leaves only
// through ref::release: the module's code releases no reference by hand.
#pragma once

#include <Python.h>

#include <utility>

namespace zenti {

// A non-owning view: the caller guarantees the object outlives the handle.
class handle {
public:
    constexpr handle() noexcept = default;
    constexpr handle(PyObject* p) noexcept : p_(p) {}  // NOLINT: a view converts freely
    constexpr PyObject* ptr() const noexcept { return p_; }
    constexpr explicit operator bool() const noexcept { return p_ != nullptr; }

protected:
    PyObject* p_ = nullptr;
};

// An owning reference: releases its object when it goes out of scope.
class ref : public handle {
public:
    constexpr ref() noexcept = default;
    ref(const ref&) = delete;
    ref& operator=(const ref&) = delete;
    ref(ref&& o) noexcept : handle(std::exchange(o.p_, nullptr)) {}
    ref& operator=(ref&& o) noexcept {
        ref old(std::move(*this));
        p_ = std::exchange(o.p_, nullptr);
        return *this;
    }
    ~ref() { Py_XDECREF(p_); }

    // Takes over a new reference (which may be null).
    [[nodiscard]] static ref steal(PyObject* p) noexcept { return ref(p); }
    // Adds a reference of its own to a borrowed object.
    [[nodiscard]] static ref borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return ref(p);
    }
    // Gives up ownership; the caller now holds the reference.
    [[nodiscard]] PyObject* release() noexcept { return std::exchange(p_, nullptr); }

private:
    constexpr explicit ref(PyObject* p) noexcept : handle(p) {}
};

// An owning reference in a value that must be copyable (a thrown one): each
// copy takes a reference of its own.
class shared_ref {
public:
    shared_ref() noexcept = default;
    explicit shared_ref(ref r) noexcept : ref_(std::move(r)) {}
    shared_ref(const shared_ref& o) noexcept : ref_(ref::borrow(o.ref_.ptr())) {}
    shared_ref(shared_ref&&) noexcept = default;
    shared_ref& operator=(const shared_ref&) = delete;

    handle get() const noexcept { return ref_; }
    explicit operator bool() const noexcept { return static_cast<bool>(ref_); }

private:
    ref ref_;
};

}  // namespace zenti

// Fast-call argument parsing into stack slots.
#pragma once

#include "call/errors.hpp"
#include "core/portable.hpp"

#include <array>
#include <atomic>
#include <cstddef>

namespace zenti {

// The argument description of a function: every parameter is required and
// may be passed by position or by keyword.
struct arg_spec {
    const char* full_name;             // "ms_to_date()"
    const char* const* params;         // parameter names, in order
    Py_ssize_t count;                  // number of parameters
    std::atomic<PyObject*>* interned;  // interned parameter names, published at first need
};

// Parameter `param`'s argument as an int, or an object with __index__, read
// as 64 bits on every platform (a C long is 32 bits on Windows). Past 64 bits
// it raises the OverflowError that a 64-bit C long gives, so that the text is
// the same everywhere; every error is labelled.
namespace detail {
[[noreturn]] ZENTI_COLD ZENTI_NOINLINE void refuse_int64(const char* param, int overflow);
}  // namespace detail
inline long long int64_arg(PyObject* o, const char* param) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if ((v == -1 && PyErr_Occurred()) || overflow != 0) [[unlikely]]
        detail::refuse_int64(param, overflow);
    return v;
}

// Parameter `param`'s argument as a float (or what converts to one).
double double_arg(PyObject* o, const char* param);

template <std::size_t N>
struct signature {
    std::array<const char*, N> params;
    const char* full_name;
    mutable std::array<std::atomic<PyObject*>, N> interned{};

    arg_spec spec() const noexcept { return {full_name, params.data(), N, interned.data()}; }
};

// The slow path: keywords, or the wrong number of positional arguments.
void parse_args_slow(const arg_spec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                     PyObject** slots);

// Whether a call passes every argument but the last by position and the
// last as one keyword that is its parameter's interned name itself: what the
// interpreter passes for a literal `f(x, last=y)` or `f(s=x)`. The names are
// published by the slow path's first match, so the first such call goes there.
// The name is only compared, never read through, so a relaxed load will do.
template <std::size_t N>
ZENTI_ALWAYS_INLINE bool last_by_interned_keyword(const signature<N>& sig, Py_ssize_t nargs, PyObject* kwnames) {
    static_assert(N >= 1, "a function without parameters takes no keyword");
    return nargs == static_cast<Py_ssize_t>(N) - 1 && PyTuple_GET_SIZE(kwnames) == 1 &&
           PyTuple_GET_ITEM(kwnames, 0) == sig.interned[N - 1].load(std::memory_order_relaxed);
}

// Fills `slots` with borrowed references, one per parameter. Every argument
// by position, or the last by its interned name, is read here; anything else
// is the slow path's.
template <std::size_t N>
inline void parse_args(const signature<N>& sig, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
                       std::array<PyObject*, N>& slots) {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    if (kwnames == nullptr ? nargs == static_cast<Py_ssize_t>(N) : last_by_interned_keyword(sig, nargs, kwnames))
        [[likely]] {
        for (std::size_t i = 0; i < N; ++i) slots[i] = args[i];
        return;
    }
    parse_args_slow(sig.spec(), args, nargs, kwnames, slots.data());
}

// Whether a call of a one-parameter function passes exactly one argument,
// args[0], by position or by its interned name.
ZENTI_ALWAYS_INLINE bool sole_argument(const signature<1>& sig, Py_ssize_t nargsf, PyObject* kwnames) {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    return kwnames == nullptr ? nargs == 1 : last_by_interned_keyword(sig, nargs, kwnames);
}

}  // namespace zenti

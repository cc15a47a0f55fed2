/*
 * Handles the calls that the inline parse_args does not take, and turns bad ones into TypeErrors
 * thrown as C++ exceptions. parse_args_slow puts the positional arguments into the caller's slots,
 * then match_keyword finds the slot for each keyword; a null slot means not given. Parameter names
 * are interned when first compared and kept in the signature's atomic cells, where the inline path
 * looks for them on later calls.
 */
#include "call/args.hpp"

#include "call/publish.hpp"
#include "core/portable.hpp"

#include <cstring>
#include <string>

namespace zenti {
namespace {

[[noreturn]] ZENTI_COLD void raise_type_error(const std::string& text) { throw make_error(PyExc_TypeError, text); }

PyObject* interned_name(const arg_spec& spec, Py_ssize_t i) { return interned(spec.interned[i], spec.params[i]); }

// The parameter a keyword names, or -1. Identity with the interned name
// first; then the keyword's UTF-8 text (-2 when it has none).
Py_ssize_t match_keyword(const arg_spec& spec, PyObject* key) {
    // Besides matching, this loop publishes each name it reaches, which lets
    // last_by_interned_keyword succeed next time.
    for (Py_ssize_t i = 0; i < spec.count; ++i)
        if (key == interned_name(spec, i)) return i;
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(key, &size);
    if (text == nullptr) {
        // A lone surrogate has no UTF-8; its error is dropped because the caller raises its own
        // TypeError.
        PyErr_Clear();
        return -1;
    }
    // Comparing sizes first keeps memcmp inside both texts.
    for (Py_ssize_t i = 0; i < spec.count; ++i)
        if (std::strlen(spec.params[i]) == static_cast<size_t>(size) &&
            std::memcmp(spec.params[i], text, static_cast<size_t>(size)) == 0)
            return i;
    return -1;
}

[[noreturn]] ZENTI_COLD void unexpected_keyword(const arg_spec& spec, PyObject* key) {
    ref text = check(PyObject_Str(key));
    ref message = ref::steal(
        new_value(PyUnicode_FromFormat("%s got an unexpected keyword argument '%U'", spec.full_name, text.ptr())));
    throw make_error(PyExc_TypeError, message);
}

}  // namespace

PyObject* interned(std::atomic<PyObject*>& cell, const char* text) {
    if (PyObject* name = cell.load(std::memory_order_acquire)) return name;
    return publish(cell, new_value(PyUnicode_InternFromString(text)));
}

void parse_args_slow(const arg_spec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                     PyObject** slots) {
    // Surplus positional arguments are not stored, as slots holds only spec.count entries.
    for (Py_ssize_t i = 0; i < spec.count; ++i) slots[i] = i < nargs ? args[i] : nullptr;
    if (nargs > spec.count)
        raise_type_error(std::string(spec.full_name) + " takes " + decimal(spec.count) + " positional arguments but " +
                         decimal(nargs) + " were given");
    const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        const Py_ssize_t i = match_keyword(spec, key);
        if (i < 0) unexpected_keyword(spec, key);
        if (slots[i] != nullptr)
            raise_type_error(std::string(spec.full_name) + " got multiple values for argument '" + spec.params[i] +
                             "'");
        // Keyword values follow the positional ones: with nargs 2, the first keyword's value is
        // args[2].
        slots[i] = args[nargs + k];
    }
    if (nargs >= spec.count) return;
    std::string names;
    Py_ssize_t missing = 0;
    for (Py_ssize_t i = 0; i < spec.count; ++i)
        if (slots[i] == nullptr) ++missing;
    if (missing == 0) return;
    Py_ssize_t listed = 0;
    for (Py_ssize_t i = 0; i < spec.count; ++i) {
        if (slots[i] != nullptr) continue;
        // Two missing names read 'a' and 'b'; three read 'a', 'b', and 'c'.
        if (listed > 0) names += listed + 1 == missing ? (missing > 2 ? ", and " : " and ") : ", ";
        names += '\'';
        names += spec.params[i];
        names += '\'';
        ++listed;
    }
    raise_type_error(std::string(spec.full_name) + " missing " + decimal(missing) + " required positional " +
                     (missing == 1 ? "argument" : "arguments") + ": " + names);
}

namespace detail {
void refuse_int64(const char* param, int overflow) {
    // Zero overflow means the conversion itself failed and its exception is still pending. Only a
    // TypeError gains the parameter's name; labelled returns this OverflowError unchanged.
    if (overflow != 0)
        throw labelled(make_error(PyExc_OverflowError, "Python int too large to convert to C long"), param);
    throw_labelled(param);
}
}  // namespace detail

double double_arg(PyObject* o, const char* param) {
    if (PyFloat_CheckExact(o)) [[likely]]
        return PyFloat_AS_DOUBLE(o);
    const double v = PyFloat_AsDouble(o);
    // -1.0 is also a valid result, so only a pending exception tells failure apart.
    if (v == -1.0 && PyErr_Occurred()) [[unlikely]]
        throw_labelled(param);
    return v;
}

}  // namespace zenti

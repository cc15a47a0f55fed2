// Name registration and function binding: the steps of the module body.
#pragma once

#include "call/errors.hpp"

namespace zenti {

// What the module registers of a function; the helpers define one each.
struct function_description {
    const char* name;
    PyCFunction entry;
    int flags;
    const char* doc;  // signature-line form
};

extern const function_description safe_float_function;
extern const function_description truncate_to_day_function;
extern const function_description str_to_date_function;
extern const function_description date_to_str_function;
extern const function_description ms_to_date_function;
extern const function_description now_date_function;
extern const function_description now_ms_function;

// The calling conventions of the two kinds of function.
using fastcall_entry = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*) noexcept;
using noargs_entry = PyObject* (*)(PyObject*, PyObject*) noexcept;

inline PyCFunction as_cfunction(fastcall_entry f) noexcept { return cpython::as_cfunction(f); }
inline PyCFunction as_cfunction(noargs_entry f) noexcept { return cpython::as_cfunction(f); }

inline constexpr int fastcall_flags = METH_FASTCALL | METH_KEYWORDS;
inline constexpr int noargs_flags = METH_NOARGS;

// Appends `name` to the module's __all__ (made if missing), then sets the
// attribute. The name enters __all__ first.
void register_name(PyObject* module, const char* name, PyObject* value);

// Adds the function to the module (its PyMethodDef is never freed), then
// registers it under the __name__ it reports.
void bind_function(PyObject* module, const function_description& f);

}  // namespace zenti

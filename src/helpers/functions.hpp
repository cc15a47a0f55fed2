// The stored descriptions of the module's seven functions.
#pragma once

#include <Python.h>

namespace zenti {

// Ties a C entry point, cast to the one pointer type CPython stores, to the flags that tell the
// interpreter how to call it. The cast erases the real signature, so entry and flags must be
// chosen as a pair.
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

// The step through void (*)() keeps GCC's -Wcast-function-type quiet; the pointer must regain its
// real type before a call.
inline PyCFunction as_cfunction(fastcall_entry f) noexcept { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }
inline PyCFunction as_cfunction(noargs_entry f) noexcept { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }

// Keyword values follow the positional ones in the argument array, with their names in the last
// parameter.
inline constexpr int fastcall_flags = METH_FASTCALL | METH_KEYWORDS;  // 0x82
inline constexpr int noargs_flags = METH_NOARGS;                       // 0x04

}  // namespace zenti

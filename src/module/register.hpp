// Name registration and function binding: the steps of the module body.
#pragma once

#include "call/errors.hpp"

namespace zenti {

// Appends `name` to the module's __all__ (made if missing), then sets the
// attribute. The name enters __all__ first.
void register_name(PyObject* module, const char* name, PyObject* value);

// Adds every function of registry/functions.hpp to the module, in its
// order, each registered under the __name__ it reports.
void bind_functions(PyObject* module);

}  // namespace zenti

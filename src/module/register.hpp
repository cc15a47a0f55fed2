// Name registration and function binding: the steps of the module body.
#pragma once

#include "call/errors.hpp"
#include "helpers/functions.hpp"

namespace zenti {

// Appends `name` to the module's __all__ (made if missing), then sets the
// attribute. The name enters __all__ first.
void register_name(PyObject* module, const char* name, PyObject* value);

// Makes the function object (its PyMethodDef is never freed) and registers
// it under the __name__ it reports.
void bind_function(PyObject* module, const function_description& f);

}  // namespace zenti

#include "module/register.hpp"

#include "call/publish.hpp"
#include "module/injection.hpp"
#include "registry/functions.hpp"

namespace zenti {
namespace {

std::atomic<PyObject*> all_name{nullptr};
std::atomic<PyObject*> name_name{nullptr};

// Function objects point at their definition for as long as they live, so
// the definitions are static: each a one-entry table, as
// PyModule_AddFunctions takes them.
#define ZENTI_DEFINITION(NAME, ...)                                                                                    \
    {{#NAME, cpython::as_cfunction(&fn::NAME::call), flags_of<fn::NAME::count>, fn::NAME::doc},                        \
     {nullptr, nullptr, 0, nullptr}},
PyMethodDef definitions[][2] = {ZENTI_FUNCTIONS(ZENTI_DEFINITION)};
#undef ZENTI_DEFINITION

void bind_function(PyObject* module, PyMethodDef* defs) {
    // Made as a module definition's functions are: on a free-threaded build
    // that gives the function object a deferred reference count, so threads
    // calling it at once do not contend on its count.
    check_status(PyModule_AddFunctions(module, defs));
    ref function = check(PyObject_GetAttrString(module, defs[0].ml_name));
    ref name = check(PyObject_GetAttr(function.ptr(), interned(name_name, "__name__")));
    if (!PyUnicode_Check(name.ptr())) throw conversion_error(name.ptr(), "PyString");
    Py_ssize_t size = 0;
    const char* text = check_pointer(PyUnicode_AsUTF8AndSize(name.ptr(), &size));
    register_name(module, text, function.ptr());
}

// The module's __all__, made empty when it is missing.
ref all_of(PyObject* module) {
    PyObject* key = interned(all_name, "__all__");
    PyObject* found = PyObject_GetAttr(module, key);
    if (found != nullptr) return ref::steal(found);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_python_error();
    PyErr_Clear();
    ref list = ref::steal(new_value(PyList_New(0)));
    check_status(PyObject_SetAttr(module, key, list.ptr()));
    return list;
}

}  // namespace

void register_name(PyObject* module, const char* name, PyObject* value) {
    ref key = ref::steal(new_value(PyUnicode_FromString(name)));
    ref all = all_of(module);
    if (!PyList_Check(all.ptr())) throw conversion_error(all.ptr(), "PyList");
    bool appended = false;
    if (injected("append", name))
        PyErr_NoMemory();
    else
        appended = PyList_Append(all.ptr(), key.ptr()) == 0;
    if (!appended) fault("could not append __name__ to __all__: " + describe_pending_error());
    check_status(PyObject_SetAttr(module, key.ptr(), value));
}

void bind_functions(PyObject* module) {
    for (PyMethodDef* defs : definitions) bind_function(module, defs);
}

}  // namespace zenti

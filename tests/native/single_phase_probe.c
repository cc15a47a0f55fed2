/* A single-phase module that imports nothing: whether an interpreter loads
 * it shows whether that interpreter takes single-phase modules at all, in
 * the interpreter's own words when it does not. */
#include <Python.h>

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "single_phase_probe", NULL, -1, NULL, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit_single_phase_probe(void)
{
    PyObject *module = PyModule_Create(&module_def);
#ifdef Py_GIL_DISABLED
    if (module != NULL && PyUnstable_Module_SetGIL(module, Py_MOD_GIL_NOT_USED) < 0) Py_CLEAR(module);
#endif
    return module;
}

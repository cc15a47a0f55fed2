/* A C99 consumer of zenti's C API, built several ways by the tests (the
 * module's name is CONSUMER): against the installed header, with
 * Py_LIMITED_API, and against copies of the header made as another version's
 * would be, which the import must refuse. */
#include <zenti/zenti_api.h>

#define CONSUMER_CAT_(a, b) a##b
#define CONSUMER_CAT(a, b) CONSUMER_CAT_(a, b)
#define CONSUMER_TEXT_(a) #a
#define CONSUMER_TEXT(a) CONSUMER_TEXT_(a)

static const ZentiAPI *api;

static PyObject *make_position(PyObject *self, PyObject *unused)
{
    (void)self;
    (void)unused;
    return api->make_position(1, "ETH-PERP", 8, 1, 2.0, 3000.0, -125);
}

static PyMethodDef methods[] = {
    {"make_position", make_position, METH_NOARGS, "make_position(): a Position made from C"},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, CONSUMER_TEXT(CONSUMER), NULL, -1, methods, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC CONSUMER_CAT(PyInit_, CONSUMER)(void)
{
    PyObject *module;
    api = Zenti_ImportAPI();
    if (api == NULL) return NULL;
    module = PyModule_Create(&module_def);
#ifdef Py_GIL_DISABLED
    if (module != NULL && PyUnstable_Module_SetGIL(module, Py_MOD_GIL_NOT_USED) < 0) Py_CLEAR(module);
#endif
    return module;
}

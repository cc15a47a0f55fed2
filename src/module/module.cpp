// PyInit_zenti: single-phase initialisation and the registration table.
#include "call/entry.hpp"
#include "call/publish.hpp"
#include "module/injection.hpp"
#include "module/register.hpp"
#include "registry/classes.hpp"
#include "types/records.hpp"

#include <atomic>

#if PY_VERSION_HEX >= 0x030C0000 && PY_VERSION_HEX < 0x030D0000
// 3.12's own test of whether this interpreter takes single-phase modules,
// exported but kept out of its public headers.
extern "C" int _PyImport_CheckSubinterpIncompatibleExtensionAllowed(const char* name);
#endif

namespace zenti {
namespace {

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "zenti",
    "",  // __doc__ is an empty str, not None
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

std::atomic<int64_t> first_interpreter{-1};
std::atomic<PyObject*> module_cell{nullptr};  // kept for the life of the process

void module_body(PyObject* module) {
    // A test build can arrange an __all__ that is not a list.
    if (injected("all")) {
        ref not_a_list = check(PyTuple_New(0));
        check_status(PyObject_SetAttrString(module, "__all__", not_a_list.ptr()));
    }
    // Every class, in class_id order, then the functions.
    for (int i = 0; i < class_count; ++i) {
        const auto id = static_cast<class_id>(i);
        register_name(module, describe(id).name, cpython::as_object(lookup_class(id)));
    }
    bind_functions(module);
    // The one attribute beyond the eighteen, set after them.
    publish_api(module);
}

PyObject* init() {
    const int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    check_status(id);
#if PY_VERSION_HEX >= 0x030C0000 && PY_VERSION_HEX < 0x030D0000
    // 3.12 refuses a single-phase module in an isolated interpreter only
    // once PyInit has returned, when the claim and the classes would be
    // made: asked first, a refused import leaves nothing behind. (3.13 asks
    // before it calls PyInit.)
    if (_PyImport_CheckSubinterpIncompatibleExtensionAllowed(module_def.m_name) < 0) throw_python_error();
#endif
    int64_t expected = -1;
    if (!first_interpreter.compare_exchange_strong(expected, id) && expected != id)
        throw make_error(PyExc_ImportError, "zenti does not support sub-interpreters yet: it can only be imported "
                                            "by the interpreter that imported it first");
    if (PyObject* made = module_cell.load(std::memory_order_acquire)) return ref::borrow(made).release();
    ref module = check(PyModule_Create2(&module_def, PYTHON_API_VERSION));
#ifdef Py_GIL_DISABLED
    // Its shared state is published with atomics or made here: it needs no GIL.
    check_status(PyUnstable_Module_SetGIL(module.ptr(), Py_MOD_GIL_NOT_USED));
#endif
    module_body(module.ptr());
    return ref::borrow(publish(module_cell, module.release())).release();
}

}  // namespace
}  // namespace zenti

PyMODINIT_FUNC PyInit_zenti() {
    return zenti::entry([] { return zenti::init(); });
}

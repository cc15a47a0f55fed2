// safe_float: declared and validated, but without a defined result yet.
#include "call/args.hpp"
#include "call/entry.hpp"
#include "registry/functions.hpp"

namespace zenti {

PyObject* fn::safe_float::call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&]() -> PyObject* {
        std::array<PyObject*, 2> a;
        parse_args(sig, args, nargs, kwnames, a);
        const double value = PyFloat_CheckExact(a[0]) ? PyFloat_AS_DOUBLE(a[0]) : PyFloat_AsDouble(a[0]);
        if (value == -1.0 && PyErr_Occurred()) throw_labelled(params[0]);
        const long long decimals = int64_of(a[1]);
        if (decimals == -1 && PyErr_Occurred()) throw_labelled(params[1]);
        if (decimals < 0 || decimals > 4294967295LL) {
            PyErr_SetObject(PyExc_OverflowError, text_value("out of range integral type conversion attempted").ptr());
            throw_labelled(params[1]);
        }
        fault("not yet implemented");
    });
}

}  // namespace zenti

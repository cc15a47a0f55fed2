// safe_float: declared and validated, but without a defined result yet.
#include "call/args.hpp"
#include "call/entry.hpp"
#include "module/register.hpp"
#include "types/docs.hpp"

namespace zenti {
namespace {

const signature<2> safe_float_sig{{"value", "decimals"}, "safe_float()"};

PyObject* safe_float(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&]() -> PyObject* {
        std::array<PyObject*, 2> a;
        parse_args(safe_float_sig, args, nargs, kwnames, a);
        const double value = PyFloat_CheckExact(a[0]) ? PyFloat_AS_DOUBLE(a[0]) : PyFloat_AsDouble(a[0]);
        if (value == -1.0 && PyErr_Occurred()) throw_labelled("value");
        const long long decimals = int64_of(a[1]);
        if (decimals == -1 && PyErr_Occurred()) throw_labelled("decimals");
        if (decimals < 0 || decimals > 4294967295LL) {
            PyErr_SetObject(PyExc_OverflowError, text_value("out of range integral type conversion attempted").ptr());
            throw_labelled("decimals");
        }
        fault("not yet implemented");
    });
}

}  // namespace

const function_description safe_float_function{"safe_float", as_cfunction(safe_float), fastcall_flags,
                                               docs::safe_float};

}  // namespace zenti

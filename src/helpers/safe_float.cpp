// safe_float: declared and validated, but without a defined result yet.
#include "call/args.hpp"
#include "call/entry.hpp"
#include "registry/functions.hpp"

namespace zenti {

PyObject* fn::safe_float::call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&]() -> PyObject* {
        // One slot per parameter in the declared order, so `a[0]` is `value` and `a[1]` is
        // `decimals`.
        std::array<PyObject*, 2> a;
        parse_args(sig, args, nargs, kwnames, a);
        [[maybe_unused]] const double value = double_arg(a[0], params[0]);
        const long long decimals = int64_arg(a[1], params[1]);
        // Bounds are those of an unsigned 32-bit integer, tested on the wider signed value: -1 and
        // 4294967296 both arrive intact and raise OverflowError, while 0 and 4294967295 pass.
        if (decimals < 0 || decimals > 4294967295LL)
            throw labelled(make_error(PyExc_OverflowError, "out of range integral type conversion attempted"),
                           params[1]);
        fault("not yet implemented");
    });
}

}  // namespace zenti

// zenti_testing: a test-only module that makes records through zenti's C API,
// as the framework's native code does, built against the header installed
// with the zenti it imports. Never part of the zenti module or its wheel.
#define PY_SSIZE_T_CLEAN
#include <zenti/zenti_api.h>

#include <cstdint>

namespace {

// Function table shared by the methods below, which dereference it without a null check. That
// holds because PyInit_zenti_testing assigns it before it creates the module, so Python cannot
// reach a method while it is still null.
const ZentiAPI* api = nullptr;

// Unpacks a five-item tuple into `out`. On failure it returns false with a Python exception set
// and leaves `out` untouched, so callers only have to return null.
bool parse_instant(PyObject* tuple, ZentiInstant& out) {
    int year = 0;
    // Month and day are parsed at full width because the `I` format writes a whole unsigned int;
    // pointing it at the uint8_t fields would overwrite their neighbours.
    unsigned month = 0, day = 0, secs = 0, nanos = 0;
    // The text after the semicolon replaces Python's default error message.
    if (!PyArg_ParseTuple(tuple, "iIIII;an instant is (year, month, day, secs, nanos)", &year, &month, &day, &secs,
                          &nanos))
        return false;
    out = {year, static_cast<uint8_t>(month), static_cast<uint8_t>(day), secs, nanos};
    return true;
}

PyObject* make_pair(PyObject*, PyObject* args) {
    int kind;
    const char *code, *base, *quote;
    Py_ssize_t ncode, nbase, nquote;
    double v, p, a;
    // Each `s#` fills a pointer and a Py_ssize_t, so the variables must follow the format in
    // pairs. The length counts UTF-8 bytes, not characters, and the pointer borrows from the str
    // held by `args`, so it is valid only during this call.
    if (!PyArg_ParseTuple(args, "is#s#s#ddd", &kind, &code, &ncode, &base, &nbase, &quote, &nquote, &v, &p, &a))
        return nullptr;
    // The result goes straight back to the interpreter, so a null from the table becomes a failed
    // Python call.
    return api->make_pair(kind, code, ncode, base, nbase, quote, nquote, v, p, a);
}

PyObject* make_candle(PyObject*, PyObject* args) {
    int kind, interval;
    const char* code;
    Py_ssize_t ncode;
    PyObject *open_time, *close_time;
    double o, h, l, c, v, a;
    long long trades;
    // `O` yields borrowed references, so the two time tuples are read here but never released.
    if (!PyArg_ParseTuple(args, "is#iOOddddddL", &kind, &code, &ncode, &interval, &open_time, &close_time, &o, &h, &l,
                          &c, &v, &a, &trades))
        return nullptr;
    ZentiInstant ot{}, ct{};
    // The `||` stops at the first bad tuple, so the second parse never runs with an exception
    // already set.
    if (!parse_instant(open_time, ot) || !parse_instant(close_time, ct)) return nullptr;
    return api->make_candle(kind, code, ncode, interval, ot, ct, o, h, l, c, v, a, trades);
}

PyObject* make_order(PyObject*, PyObject* args) {
    const char *id, *code;
    Py_ssize_t nid, ncode;
    int kind, type, side, status;
    double volume, price, fv, fp, fee;
    PyObject* when;
    // The id comes before the kind here, unlike the other factories, which take the kind first.
    if (!PyArg_ParseTuple(args, "s#iiis#idddddO", &id, &nid, &kind, &type, &side, &code, &ncode, &status, &volume,
                          &price, &fv, &fp, &fee, &when))
        return nullptr;
    ZentiInstant t{};
    if (!parse_instant(when, t)) return nullptr;
    return api->make_order(id, nid, kind, type, side, code, ncode, status, volume, price, fv, fp, fee, t);
}

PyObject* make_position(PyObject*, PyObject* args) {
    int kind, side, leverage;
    const char* code;
    Py_ssize_t ncode;
    double volume, price;
    if (!PyArg_ParseTuple(args, "is#iddi", &kind, &code, &ncode, &side, &volume, &price, &leverage)) return nullptr;
    return api->make_position(kind, code, ncode, side, volume, price, leverage);
}

// A Position whose code is given as a pointer that may be null and a size
// of any value, as C code can pass them.
PyObject* position_with_code(PyObject*, PyObject* args) {
    int null;
    Py_ssize_t size;
    // `p` accepts any object by its truth value and `n` reads a signed size, so (True, 5) passes a
    // null pointer with size 5 and (False, -1) a real pointer with size -1.
    if (!PyArg_ParseTuple(args, "pn", &null, &size)) return nullptr;
    return api->make_position(0, null ? nullptr : "ETH-PERP", size, 0, 1.0, 2.0, 3);
}

// Makes and drops `n` records of each class, all natively.
PyObject* churn(PyObject*, PyObject* arg) {
    const long long n = PyLong_AsLongLong(arg);
    // -1 is also a valid integer, so only a pending exception marks a failed conversion. Zero or a
    // negative `n` skips the loop and returns None.
    if (n == -1 && PyErr_Occurred()) return nullptr;
    const ZentiInstant t{2024, 3, 5, 3600, 0};
    for (long long i = 0; i < n; ++i) {
        PyObject* made[] = {
            api->make_pair(0, "BTC/USDT", 8, "BTC", 3, "USDT", 4, 0.001, 0.01, 5.0),
            api->make_candle(1, "ETH-PERP", 8, 2, t, t, 1, 2, 0.5, 1.5, 10, 15, i),
            api->make_order("订单-1", 9, 0, 0, 0, "BTC/USDT", 8, 3, 1, 2, 1, 2, 0.01, t),
            api->make_position(1, "ETH-PERP", 8, 1, 3, 4, -10),
        };
        bool ok = true;
        for (PyObject* r : made) {
            // Failure is only noted here, so that the records made alongside a null one are still
            // released before the return below.
            ok = ok && r != nullptr;
            Py_XDECREF(r);
        }
        if (!ok) return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject* api_version(PyObject*, PyObject*) {
    // The cast matters because Py_BuildValue is variadic: `n` reads exactly a Py_ssize_t and
    // nothing converts the argument for it.
    return Py_BuildValue("(IIn)", api->major, api->minor, static_cast<Py_ssize_t>(api->size));
}

// Each flag must match how its function reads its arguments: churn takes its single argument
// directly through METH_O, while the METH_VARARGS entries unpack a tuple. The null entry ends the
// table.
PyMethodDef methods[] = {
    {"make_pair", make_pair, METH_VARARGS, "make_pair(kind, code, base, quote, min_volume, min_price, min_amount)"},
    {"make_candle", make_candle, METH_VARARGS,
     "make_candle(kind, code, interval, open_time, close_time, open, high, low, close, volume, amount, trades)"},
    {"make_order", make_order, METH_VARARGS,
     "make_order(id, kind, type, side, code, status, volume, price, filled_volume, filled_price, fee, create_time)"},
    {"make_position", make_position, METH_VARARGS, "make_position(kind, code, side, volume, price, leverage)"},
    {"position_with_code", position_with_code, METH_VARARGS,
     "position_with_code(null, size): a Position whose code is a null or real pointer with that size"},
    {"churn", churn, METH_O, "churn(n): make and drop n records of each class natively"},
    {"api_version", api_version, METH_NOARGS, "api_version(): (major, minor, size) of the table in use"},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 declares that state lives in globals, here `api`, and not per module object.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "zenti_testing",
                          "Test-only record factory.",
                          -1,
                          methods,
                          nullptr,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_zenti_testing() {
    api = Zenti_ImportAPI();
    // Returning null makes the import fail, before any module object exists to clean up.
    if (api == nullptr) return nullptr;
    PyObject* module = PyModule_Create(&module_def);
#ifdef Py_GIL_DISABLED
    // It keeps no state but the table, set before any call: it needs no GIL.
    if (module != nullptr && PyUnstable_Module_SetGIL(module, Py_MOD_GIL_NOT_USED) < 0) Py_CLEAR(module);
#endif
    return module;
}

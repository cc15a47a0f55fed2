// zenti_testing: a test-only module that makes records natively, the way the
// framework's native code does. Never part of the zenti module or its wheel.
#define PY_SSIZE_T_CLEAN
#include "types/record_factory.hpp"

#include <string_view>

namespace {

using namespace zenti;

PyObject* zenti_class(const char* name) {
    PyObject* module = PyImport_ImportModule("zenti");
    if (module == nullptr) return nullptr;
    PyObject* cls = PyObject_GetAttrString(module, name);
    Py_DECREF(module);
    return cls;
}

bool parse_instant(PyObject* tuple, UtcDateTime& out) {
    int year = 0;
    unsigned month = 0, day = 0, secs = 0, nanos = 0;
    if (!PyArg_ParseTuple(tuple, "iIIII;an instant is (year, month, day, secs, nanos)", &year, &month, &day,
                          &secs, &nanos))
        return false;
    out = {{year, static_cast<uint8_t>(month), static_cast<uint8_t>(day)}, secs, nanos};
    return true;
}

template <class E>
E as_member(int v) {
    return static_cast<E>(static_cast<uint8_t>(v));
}

PyObject* make_pair(PyObject*, PyObject* args) {
    int kind;
    const char *code, *base, *quote;
    Py_ssize_t ncode, nbase, nquote;
    double v, p, a;
    if (!PyArg_ParseTuple(args, "is#s#s#ddd", &kind, &code, &ncode, &base, &nbase, &quote, &nquote, &v, &p, &a))
        return nullptr;
    PyObject* cls = zenti_class("Pair");
    if (cls == nullptr) return nullptr;
    PyObject* out = records::make_pair(cls, as_member<TradeKind>(kind), {code, size_t(ncode)}, {base, size_t(nbase)},
                                       {quote, size_t(nquote)}, v, p, a);
    Py_DECREF(cls);
    return out;
}

PyObject* make_candle(PyObject*, PyObject* args) {
    int kind, interval;
    const char* code;
    Py_ssize_t ncode;
    PyObject *open_time, *close_time;
    double o, h, l, c, v, a;
    long long trades;
    if (!PyArg_ParseTuple(args, "is#iOOddddddL", &kind, &code, &ncode, &interval, &open_time, &close_time, &o, &h,
                          &l, &c, &v, &a, &trades))
        return nullptr;
    UtcDateTime ot{}, ct{};
    if (!parse_instant(open_time, ot) || !parse_instant(close_time, ct)) return nullptr;
    PyObject* cls = zenti_class("Candle");
    if (cls == nullptr) return nullptr;
    PyObject* out = records::make_candle(cls, as_member<TradeKind>(kind), {code, size_t(ncode)},
                                         as_member<CandleInterval>(interval), ot, ct, o, h, l, c, v, a, trades);
    Py_DECREF(cls);
    return out;
}

PyObject* make_order(PyObject*, PyObject* args) {
    const char *id, *code;
    Py_ssize_t nid, ncode;
    int kind, type, side, status;
    double volume, price, fv, fp, fee;
    PyObject* when;
    if (!PyArg_ParseTuple(args, "s#iiis#idddddO", &id, &nid, &kind, &type, &side, &code, &ncode, &status, &volume,
                          &price, &fv, &fp, &fee, &when))
        return nullptr;
    UtcDateTime t{};
    if (!parse_instant(when, t)) return nullptr;
    PyObject* cls = zenti_class("Order");
    if (cls == nullptr) return nullptr;
    PyObject* out = records::make_order(cls, {id, size_t(nid)}, as_member<TradeKind>(kind), as_member<TradeType>(type),
                                        as_member<TradeSide>(side), {code, size_t(ncode)},
                                        as_member<OrderStatus>(status), volume, price, fv, fp, fee, t);
    Py_DECREF(cls);
    return out;
}

PyObject* make_position(PyObject*, PyObject* args) {
    int kind, side, leverage;
    const char* code;
    Py_ssize_t ncode;
    double volume, price;
    if (!PyArg_ParseTuple(args, "is#iddi", &kind, &code, &ncode, &side, &volume, &price, &leverage)) return nullptr;
    PyObject* cls = zenti_class("Position");
    if (cls == nullptr) return nullptr;
    PyObject* out = records::make_position(cls, as_member<TradeKind>(kind), {code, size_t(ncode)},
                                           as_member<TradeSide>(side), volume, price, leverage);
    Py_DECREF(cls);
    return out;
}

// Makes and drops `n` records of each class, all natively.
PyObject* churn(PyObject*, PyObject* arg) {
    const long long n = PyLong_AsLongLong(arg);
    if (n == -1 && PyErr_Occurred()) return nullptr;
    PyObject *pair = zenti_class("Pair"), *candle = zenti_class("Candle"), *order = zenti_class("Order"),
             *position = zenti_class("Position");
    const UtcDateTime t{{2024, 3, 5}, 3600, 0};
    bool ok = pair && candle && order && position;
    for (long long i = 0; ok && i < n; ++i) {
        PyObject* made[] = {
            records::make_pair(pair, TradeKind::Spot, "BTC/USDT", "BTC", "USDT", 0.001, 0.01, 5.0),
            records::make_candle(candle, TradeKind::Future, "ETH-PERP", CandleInterval::Min15, t, t, 1, 2, 0.5, 1.5,
                                 10, 15, i),
            records::make_order(order, "订单-1", TradeKind::Spot, TradeType::Limit, TradeSide::Long, "BTC/USDT",
                                OrderStatus::Filled, 1, 2, 1, 2, 0.01, t),
            records::make_position(position, TradeKind::Future, "ETH-PERP", TradeSide::Short, 3, 4, -10),
        };
        for (PyObject* r : made) {
            if (r == nullptr) ok = false;
            Py_XDECREF(r);
        }
    }
    Py_XDECREF(pair), Py_XDECREF(candle), Py_XDECREF(order), Py_XDECREF(position);
    if (!ok) return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"make_pair", make_pair, METH_VARARGS, "make_pair(kind, code, base, quote, min_volume, min_price, min_amount)"},
    {"make_candle", make_candle, METH_VARARGS,
     "make_candle(kind, code, interval, open_time, close_time, open, high, low, close, volume, amount, trades)"},
    {"make_order", make_order, METH_VARARGS,
     "make_order(id, kind, type, side, code, status, volume, price, filled_volume, filled_price, fee, create_time)"},
    {"make_position", make_position, METH_VARARGS, "make_position(kind, code, side, volume, price, leverage)"},
    {"churn", churn, METH_O, "churn(n): make and drop n records of each class natively"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "zenti_testing", "Test-only record factory.", -1, methods,
                          nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_zenti_testing() {
    PyObject* module = PyModule_Create(&module_def);
#ifdef Py_GIL_DISABLED
    // It keeps no state between calls: it needs no GIL.
    if (module != nullptr && PyUnstable_Module_SetGIL(module, Py_MOD_GIL_NOT_USED) < 0) Py_CLEAR(module);
#endif
    return module;
}

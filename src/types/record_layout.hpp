// Instance layouts of the four record classes, shared by the field getters
// and by the native routines that make records.
#pragma once

#include <Python.h>

#include "core/instant.hpp"

#include <cstdint>

namespace zenti {

// A UTF-8 text owned by its record; released with it (PyMem_Free).
struct text_field {
    char* data;
    Py_ssize_t size;
    bool ascii;  // decided once when the record is made
};

struct pair_object {
    PyObject_HEAD
    uint8_t kind;  // TradeKind
    text_field code, base, quote;
    double min_volume, min_price, min_amount;
};

struct candle_object {
    PyObject_HEAD
    uint8_t kind;      // TradeKind
    uint8_t interval;  // CandleInterval
    text_field code;
    UtcDateTime open_time, close_time;
    double open, high, low, close, volume, amount;
    int64_t trades;
};

struct order_object {
    PyObject_HEAD
    uint8_t kind, type, side, status;  // TradeKind, TradeType, TradeSide, OrderStatus
    text_field id, code;
    double volume, price, filled_volume, filled_price, fee;
    UtcDateTime create_time;
};

struct position_object {
    PyObject_HEAD
    uint8_t kind, side;  // TradeKind, TradeSide
    int32_t leverage;
    text_field code;
    double volume, price;
};

// The record classes as the module made them. The module publishes them as a
// capsule of this name (its attribute `_record_classes`): native code that
// makes records knows the classes by identity through it, never by a name or
// a size, which Python code can change.
inline constexpr char record_classes_capsule[] = "zenti._record_classes";
struct record_classes {
    PyTypeObject* pair;
    PyTypeObject* candle;
    PyTypeObject* order;
    PyTypeObject* position;
};

}  // namespace zenti

// Native routines that make records, for the framework's native code.
//
// Each takes the class object (as read from the zenti module, e.g.
// `zenti.Candle`) and the value of every field in declared order, and
// returns a new reference, or null with a Python exception set: TypeError
// when the class is not the matching zenti class (the very class object the
// module made, known through the capsule it publishes, whatever its name
// says; the capsule import's own error when it cannot be had), ValueError
// when a text is not valid UTF-8, an enumeration value is not a member, or
// an instant does not hold UtcDateTime's invariants. Call with the
// interpreter lock held.
#pragma once

#include <Python.h>

#include "core/instant.hpp"
#include "types/enum_values.hpp"

#include <string_view>

namespace zenti::records {

PyObject* make_pair(PyObject* pair_class, TradeKind kind, std::string_view code, std::string_view base,
                    std::string_view quote, double min_volume, double min_price, double min_amount) noexcept;

PyObject* make_candle(PyObject* candle_class, TradeKind kind, std::string_view code, CandleInterval interval,
                      const UtcDateTime& open_time, const UtcDateTime& close_time, double open, double high,
                      double low, double close, double volume, double amount, int64_t trades) noexcept;

PyObject* make_order(PyObject* order_class, std::string_view id, TradeKind kind, TradeType type, TradeSide side,
                     std::string_view code, OrderStatus status, double volume, double price,
                     double filled_volume, double filled_price, double fee,
                     const UtcDateTime& create_time) noexcept;

PyObject* make_position(PyObject* position_class, TradeKind kind, std::string_view code, TradeSide side,
                        double volume, double price, int32_t leverage) noexcept;

}  // namespace zenti::records

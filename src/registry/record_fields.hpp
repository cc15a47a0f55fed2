// The record classes, each declared once: its name, the name its native
// routine and its class are known by (make_candle, record_classes::candle),
// its docstring, and its fields in declared order, each a (name, stored
// type, docstring). The instance layouts, the field getters and their
// docstrings, the classes' descriptions and the native routines' parameters
// are all derived from these tables; the stub (zenti-stubs/__init__.pyi)
// repeats them for type checkers, and stubtest checks that it does.
//
// Stored types: text_field (a UTF-8 text; a std::string_view parameter),
// double, int64_t, int32_t, UtcDateTime (an instant), or an enumeration of
// enum_values.hpp (its member value).
#pragma once

// Drives code generation for the record classes by handing each one to a macro that the including
// code supplies. Nothing expands here, so the field tables may stand below this list, and the
// stored types need only be declared where a table is expanded. The fourth argument travels as a
// bare macro name; RECORD applies it to a FIELD macro of its own, which then sees that record's
// fields in order. Entries have no separators between them, so RECORD and FIELD must supply any
// comma or semicolon their output needs.
#define ZENTI_RECORDS(RECORD)                                                                                          \
    RECORD(Pair, pair, "交易对", ZENTI_PAIR_FIELDS)                                                                    \
    RECORD(Candle, candle, "K线", ZENTI_CANDLE_FIELDS)                                                                 \
    RECORD(Order, order, "订单", ZENTI_ORDER_FIELDS)                                                                   \
    RECORD(Position, position, "持仓", ZENTI_POSITION_FIELDS)

// A FIELD that expands to "+ 1" turns this table into a sum of 7, which is how a count can follow
// the table without being written down. Each row but the last must end in its backslash, and a //
// comment inside would swallow the rows joined after it. The stored type must be one macro
// argument: a template type with a bare comma, such as one taking two parameters, would split into
// two.
#define ZENTI_PAIR_FIELDS(FIELD)                                                                                       \
    FIELD(kind, TradeKind, "交易品种")                                                                                 \
    FIELD(code, text_field, "交易代码")                                                                                \
    FIELD(base, text_field, "基础货币")                                                                                \
    FIELD(quote, text_field, "计价货币")                                                                               \
    FIELD(min_volume, double, "最小下单数量")                                                                          \
    FIELD(min_price, double, "最小下单价格")                                                                           \
    FIELD(min_amount, double, "最小下单金额")

// Order matters beyond looks: the two times share one type, and the four prices and two totals are
// all double, so swapping neighbours still compiles while anything filled by position changes
// meaning. The interval is stored as its member's position in CandleInterval, from 0 for Min1 to 4
// for Day1, not as a length in minutes.
#define ZENTI_CANDLE_FIELDS(FIELD)                                                                                     \
    FIELD(kind, TradeKind, "交易品种")                                                                                 \
    FIELD(code, text_field, "交易代码")                                                                                \
    FIELD(interval, CandleInterval, "K线周期")                                                                         \
    FIELD(open_time, UtcDateTime, "开盘时间")                                                                          \
    FIELD(close_time, UtcDateTime, "收盘时间")                                                                         \
    FIELD(open, double, "开盘价")                                                                                      \
    FIELD(high, double, "最高价")                                                                                      \
    FIELD(low, double, "最低价")                                                                                       \
    FIELD(close, double, "收盘价")                                                                                     \
    FIELD(volume, double, "成交量")                                                                                    \
    FIELD(amount, double, "成交额")                                                                                    \
    FIELD(trades, int64_t, "交易笔数")

// Starts with id, where the other three tables start with kind, so code that works by position
// cannot assume a common first field. Status follows the member order of OrderStatus:
// PartialFilled is 2 and Filled is 3, and inserting a member before them would renumber both.
#define ZENTI_ORDER_FIELDS(FIELD)                                                                                      \
    FIELD(id, text_field, "订单ID")                                                                                    \
    FIELD(kind, TradeKind, "交易品种")                                                                                 \
    FIELD(type, TradeType, "交易类型")                                                                                 \
    FIELD(side, TradeSide, "交易方向")                                                                                 \
    FIELD(code, text_field, "交易代码")                                                                                \
    FIELD(status, OrderStatus, "订单状态")                                                                             \
    FIELD(volume, double, "下单数量")                                                                                  \
    FIELD(price, double, "下单价格")                                                                                   \
    FIELD(filled_volume, double, "已成交数量")                                                                         \
    FIELD(filled_price, double, "已成交均价")                                                                          \
    FIELD(fee, double, "交易手续费")                                                                                   \
    FIELD(create_time, UtcDateTime, "下单时间")

// Shares kind, code, side, volume and price with the order table, but code comes before side here
// and after it there, so a positional argument list for one does not fit the other. Side is 0 for
// Long and 1 for Short.
#define ZENTI_POSITION_FIELDS(FIELD)                                                                                   \
    FIELD(kind, TradeKind, "交易品种")                                                                                 \
    FIELD(code, text_field, "交易代码")                                                                                \
    FIELD(side, TradeSide, "交易方向")                                                                                 \
    FIELD(volume, double, "持仓数量")                                                                                  \
    FIELD(price, double, "持仓均价")                                                                                   \
    FIELD(leverage, int32_t, "杠杆倍率")

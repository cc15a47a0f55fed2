// The documentation strings of the functions and the enumeration classes;
// a record class and its fields are documented in their table
// (record_fields.hpp).
#pragma once

namespace zenti::docs {

// Functions, in signature-line form.
inline constexpr const char* safe_float = "safe_float(value, decimals)\n--\n\n安全浮点数";
inline constexpr const char* truncate_to_day = "truncate_to_day(date)\n--\n\n截断日期到天";
inline constexpr const char* str_to_date = "str_to_date(s)\n--\n\n字符串转日期";
inline constexpr const char* date_to_str = "date_to_str(d)\n--\n\n日期转字符串";
inline constexpr const char* ms_to_date = "ms_to_date(ts)\n--\n\n时间戳转日期";
inline constexpr const char* now_date = "now_date()\n--\n\n获取当前时间";
inline constexpr const char* now_ms = "now_ms()\n--\n\n获取当前时间戳";

// Enumeration classes.
inline constexpr const char* RunMode = "运行模式";
inline constexpr const char* TradeKind = "交易品种";
inline constexpr const char* TradeType = "交易类型";
inline constexpr const char* TradeSide = "交易方向";
inline constexpr const char* OrderStatus = "订单状态";
inline constexpr const char* CandleInterval = "K线周期";
inline constexpr const char* EventType = "事件类型";

}  // namespace zenti::docs

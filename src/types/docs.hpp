// Every documentation string of the module, in one place.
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

// Record classes.
inline constexpr const char* Pair = "交易对";
inline constexpr const char* Candle = "K线";
inline constexpr const char* Order = "订单";
inline constexpr const char* Position = "持仓";

// Record fields.
inline constexpr const char* kind = "交易品种";
inline constexpr const char* code = "交易代码";
inline constexpr const char* base = "基础货币";
inline constexpr const char* quote = "计价货币";
inline constexpr const char* min_volume = "最小下单数量";
inline constexpr const char* min_price = "最小下单价格";
inline constexpr const char* min_amount = "最小下单金额";
inline constexpr const char* interval = "K线周期";
inline constexpr const char* open_time = "开盘时间";
inline constexpr const char* close_time = "收盘时间";
inline constexpr const char* open = "开盘价";
inline constexpr const char* high = "最高价";
inline constexpr const char* low = "最低价";
inline constexpr const char* close = "收盘价";
inline constexpr const char* candle_volume = "成交量";
inline constexpr const char* amount = "成交额";
inline constexpr const char* trades = "交易笔数";
inline constexpr const char* id = "订单ID";
inline constexpr const char* type = "交易类型";
inline constexpr const char* side = "交易方向";
inline constexpr const char* status = "订单状态";
inline constexpr const char* order_volume = "下单数量";
inline constexpr const char* order_price = "下单价格";
inline constexpr const char* filled_volume = "已成交数量";
inline constexpr const char* filled_price = "已成交均价";
inline constexpr const char* fee = "交易手续费";
inline constexpr const char* create_time = "下单时间";
inline constexpr const char* position_volume = "持仓数量";
inline constexpr const char* position_price = "持仓均价";
inline constexpr const char* leverage = "杠杆倍率";

}  // namespace zenti::docs

"""Uses of zenti that type checkers must accept, with the types they must infer."""

import datetime as dt
from typing import assert_type

import zenti

instant = zenti.str_to_date("2024-03-05T14:30:00+08:00")
assert_type(instant, dt.datetime)
assert_type(zenti.date_to_str(d=instant), str)
assert_type(zenti.truncate_to_day(instant), dt.datetime)
assert_type(zenti.ms_to_date(1_700_000_000_123), dt.datetime)
assert_type(zenti.ms_to_date(True), dt.datetime)
assert_type(zenti.now_date(), dt.datetime)
assert_type(zenti.now_ms(), int)

status = zenti.OrderStatus.PartialFilled
assert_type(status, zenti.OrderStatus)
assert_type(int(status), int)
assert_type(status == 2, bool)
assert_type(status != zenti.OrderStatus.Filled, bool)
finished = status in (zenti.OrderStatus.Filled, zenti.OrderStatus.Canceled, zenti.OrderStatus.Rejected)
by_value: dict[int, zenti.OrderStatus] = {int(s): s for s in (zenti.OrderStatus.Created, status)}
label: str = repr(zenti.CandleInterval.Min15)


def change(candle: zenti.Candle) -> str:
    assert_type(candle.interval, zenti.CandleInterval)
    assert_type(candle.trades, int)
    span = candle.close_time - candle.open_time
    return f"{candle.code} {zenti.date_to_str(candle.open_time)} +{span}: {candle.close - candle.open:+.2f}"


def unfilled(order: zenti.Order) -> float:
    if order.status == zenti.OrderStatus.Filled or order.side == zenti.TradeSide.Short:
        return 0.0
    return order.volume - order.filled_volume


def exposure(position: zenti.Position, pair: zenti.Pair) -> float:
    assert_type(position.leverage, int)
    return max(position.volume * position.price * position.leverage, pair.min_amount)


def fail_on_purpose() -> None:
    zenti.safe_float(1.5, decimals=2)  # declared as never returning

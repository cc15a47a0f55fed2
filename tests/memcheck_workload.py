"""A representative workload for valgrind memcheck (see .ci/memcheck).

Runs every function and class slot on its success and error paths, and reads
every field kind of natively made records.
"""

import datetime as dt
import sys

import zenti

sys.path.insert(0, sys.argv[1])
import zenti_testing as zt  # noqa: E402

UTC = dt.UTC


def quietly(f, *args):
    try:
        f(*args)
    except BaseException:
        pass


for _ in range(200):
    d = zenti.str_to_date("2024-03-05T14:30:00.123456789+08:00")
    zenti.date_to_str(d), zenti.truncate_to_day(d), zenti.ms_to_date(-1), zenti.now_ms(), zenti.now_date()
    for bad in ("2024-03-05", "2024-03-05T14:30:00Zx", "2024-13-01T00:00:00Z", 5, "\ud800"):
        quietly(zenti.str_to_date, bad)
    for bad in (dt.datetime(2024, 1, 1), dt.date(2024, 1, 1), dt.datetime(1, 1, 1, tzinfo=UTC)):
        quietly(zenti.truncate_to_day, bad)
    quietly(zenti.ms_to_date, 2**62)
    quietly(zenti.ms_to_date, 2**64)
    quietly(zenti.safe_float, 1.0, 2)
    quietly(zenti.safe_float, "x", 2)
    quietly(zenti.Pair)
    repr(zenti.OrderStatus.Filled), int(zenti.RunMode.Live), zenti.RunMode.Live == 2, zenti.RunMode.Live == "x"
    candle = zt.make_candle(0, "沪深300", 3, (2024, 3, 5, 0, 0), (10000, 1, 1, 0, 0), 1, 2, 0, 1, 5, 6, 7)
    candle.kind, candle.code, candle.interval, candle.open_time, candle.open, candle.trades
    quietly(lambda: candle.close_time)
    order = zt.make_order("订单", 0, 1, 1, "X", 2, 1, 2, 3, 4, 5, (2024, 3, 5, 0, 0))
    order.id, order.side, order.create_time
    quietly(zt.make_pair, 0, b"\xff", "B", "Q", 0, 0, 0)
    zt.make_position(1, "P", 0, 1, 2, -3).leverage
print("memcheck workload done")

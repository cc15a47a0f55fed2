"""A short tour of zenti: enumerations, time functions and their errors."""

import datetime as dt

import zenti

print("enumerations")
side = zenti.TradeSide.Short
print(f"  {side!r}: int {int(side)}, equal to 1: {side == 1}, to TradeKind.Future: {side == zenti.TradeKind.Future}")
print(f"  order statuses: {[str(getattr(zenti.OrderStatus, n)) for n in ('Created', 'Filled', 'Canceled')]}")

print("time")
text = "2024-03-05T14:30:00.123456+08:00"
instant = zenti.str_to_date(text)
print(f"  str_to_date({text!r}) = {instant!r}")
print(f"  date_to_str(...) = {zenti.date_to_str(instant)!r}")
print(f"  truncate_to_day(...) = {zenti.truncate_to_day(instant)}")
print(f"  ms_to_date(1700000000123) = {zenti.ms_to_date(1700000000123)}")
print(f"  now_ms() = {zenti.now_ms()}, now_date() = {zenti.now_date()}")

print("errors")
for call in (
    lambda: zenti.str_to_date("2024-03-05"),
    lambda: zenti.str_to_date(20240305),
    lambda: zenti.date_to_str(dt.datetime(2024, 3, 5)),
    lambda: zenti.ms_to_date(2**62),
):
    try:
        call()
    except Exception as e:
        print(f"  {type(e).__name__}: {e}")

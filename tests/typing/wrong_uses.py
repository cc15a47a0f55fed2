"""Uses of zenti that type checkers must refuse, one to a marked line.

A line marked "# expect-error" must be flagged by every checker, one marked
"# expect-error: NAME" by that checker only; no other line may be flagged.
"""

import datetime as dt
from collections.abc import Hashable

import zenti

zenti.str_to_date(123)  # expect-error
zenti.str_to_date(b"2024-03-05T14:30:00Z")  # expect-error
when: int = zenti.ms_to_date(0)  # expect-error
zenti.ms_to_date(1.5)  # expect-error
zenti.date_to_str(dt.date(2024, 3, 5))  # expect-error
zenti.ms_to_date(1, 2)  # expect-error
zenti.now_ms(1)  # expect-error
zenti.truncate_to_day(day=zenti.now_date())  # expect-error
zenti.InternalFault  # expect-error

zenti.OrderStatus.Filled = zenti.OrderStatus.Canceled  # expect-error
earlier = zenti.OrderStatus.Created < zenti.OrderStatus.Filled  # expect-error
above = zenti.OrderStatus.Filled >= 2  # expect-error
# mypy does not check that set and dict items are hashable.
statuses = {zenti.OrderStatus.Filled}  # expect-error: pyright
names = {zenti.OrderStatus.Filled: "filled"}  # expect-error: pyright
key: Hashable = zenti.OrderStatus.Filled  # expect-error
sides = ["long", "short"][zenti.TradeSide.Short]  # expect-error
total = zenti.CandleInterval.Min5 + 1  # expect-error
zenti.OrderStatus()  # expect-error
zenti.OrderStatus(3)  # expect-error
zenti.Candle()  # expect-error


def edit(candle: zenti.Candle, order: zenti.Order) -> None:
    candle.open = 1.0  # expect-error
    order.note = "late"  # expect-error

"""A day of one-minute candle time stamps, as an exchange feed would send them.

Half of the feed gives open times as RFC 3339 texts in the exchange's local
zone (+08:00), the other half as millisecond stamps. Both are turned into UTC
datetimes, checked against each other, grouped by UTC day, and summarised.
"""

from __future__ import annotations

import collections
import datetime as dt

import zenti

LOCAL = dt.timezone(dt.timedelta(hours=8))
START = dt.datetime(2024, 3, 5, 0, 0, tzinfo=LOCAL)  # midnight in the exchange's zone
MINUTES = 24 * 60


def feed_texts() -> list[str]:
    return [(START + dt.timedelta(minutes=i)).isoformat() for i in range(MINUTES)]


def feed_stamps() -> list[int]:
    return [int((START + dt.timedelta(minutes=i)).timestamp() * 1000) for i in range(MINUTES)]


def summarise() -> dict[str, int]:
    from_texts = [zenti.str_to_date(t) for t in feed_texts()]
    from_stamps = [zenti.ms_to_date(ms) for ms in feed_stamps()]
    assert from_texts == from_stamps, "the two feeds disagree"
    per_day: collections.Counter[str] = collections.Counter(
        zenti.date_to_str(zenti.truncate_to_day(t)) for t in from_texts
    )
    return dict(sorted(per_day.items()))


def main() -> None:
    summary = summarise()
    first, last = zenti.str_to_date(feed_texts()[0]), zenti.ms_to_date(feed_stamps()[-1])
    print(f"{MINUTES} candles from {zenti.date_to_str(first)} to {zenti.date_to_str(last)}")
    for day, count in summary.items():
        print(f"  UTC day starting {day}: {count} candles")
    print(f"interval: {zenti.CandleInterval.Min1!r} (value {int(zenti.CandleInterval.Min1)})")


if __name__ == "__main__":
    main()

"""Many calls on every success and error path leave no reference or memory behind."""

import datetime as dt
import gc
import sys

import pytest
import zenti
from conftest import EMULATOR, LINUX, SANITIZED, rss_kib

UTC = dt.UTC
# Under an emulator or the sanitizers a tenth: a reference left behind shows at any count, the
# resident set is not read under the sanitizers (nor a leak seen there), and these loops were
# most of the emulated suite's time and a tenth of the sanitized one's.
N = 10_000 if EMULATOR or SANITIZED else 100_000
D = dt.datetime(2024, 3, 5, 14, 30, 15, 123456, tzinfo=UTC)
NAIVE = dt.datetime(2024, 3, 5)
OTHER = dt.datetime(2024, 3, 5, tzinfo=dt.timezone(dt.timedelta(hours=1)))
FAR = dt.datetime(1, 1, 1, tzinfo=UTC)
TEXT = "2024-03-05T14:30:00.123456+08:00"
BAD_TEXT = "2024-03-05T14:30:00"
BIG = 2**70


class EqualZone(dt.tzinfo):
    def __eq__(self, other):
        return True

    __hash__ = object.__hash__


ZONED = dt.datetime(2024, 3, 5, tzinfo=EqualZone())


def quietly(f, *args, **kwargs):
    try:
        f(*args, **kwargs)
    except BaseException:  # InternalFault included
        pass


CALLS = {
    "str_to_date": lambda: zenti.str_to_date(TEXT),
    "str_to_date error": lambda: quietly(zenti.str_to_date, BAD_TEXT),
    "str_to_date wrong type": lambda: quietly(zenti.str_to_date, BIG),
    "str_to_date keyword": lambda: zenti.str_to_date(s=TEXT),
    "str_to_date bad keyword": lambda: quietly(zenti.str_to_date, x=TEXT),
    "date_to_str": lambda: zenti.date_to_str(D),
    "date_to_str zone equal by __eq__": lambda: zenti.date_to_str(ZONED),
    "date_to_str naive": lambda: quietly(zenti.date_to_str, NAIVE),
    "date_to_str other zone": lambda: quietly(zenti.date_to_str, OTHER),
    "truncate_to_day": lambda: zenti.truncate_to_day(D),
    "truncate_to_day out of range": lambda: quietly(zenti.truncate_to_day, FAR),
    "ms_to_date": lambda: zenti.ms_to_date(1700000000123),
    "ms_to_date overflow": lambda: quietly(zenti.ms_to_date, BIG),
    "ms_to_date outside the calendar": lambda: quietly(zenti.ms_to_date, 2**62),
    "ms_to_date year 10000": lambda: quietly(zenti.ms_to_date, 253402300800000),
    "now_ms": zenti.now_ms,
    "now_date": zenti.now_date,
    "safe_float fault": lambda: quietly(zenti.safe_float, 1.5, 2),
    "safe_float range": lambda: quietly(zenti.safe_float, 1.5, -1),
    "safe_float missing": lambda: quietly(zenti.safe_float, 1.5),
    "member repr": lambda: repr(zenti.OrderStatus.PartialFilled),
    "member int": lambda: int(zenti.EventType.OrderChange),
    "member == int": lambda: zenti.RunMode.Live == 2,
    "member == member": lambda: zenti.RunMode.Live != zenti.RunMode.Backtest,
    "member == big int": lambda: zenti.RunMode.Live == BIG,
    "member == str": lambda: zenti.RunMode.Live == TEXT,
    "member < int": lambda: quietly(lambda: zenti.RunMode.Live < 2),
    "class call": lambda: quietly(zenti.Candle, 1, x=2),
}


def tracked():
    members = [getattr(zenti.RunMode, n) for n in ("Backtest", "Simulation", "Live")]
    return [
        UTC,
        D,
        NAIVE,
        OTHER,
        FAR,
        TEXT,
        BAD_TEXT,
        BIG,
        ZONED,
        EqualZone,
        *members,
        *(getattr(zenti, n) for n in zenti.__all__),
    ]


def total_references():
    return sys.gettotalrefcount() if hasattr(sys, "gettotalrefcount") else 0


@pytest.mark.parametrize("name", list(CALLS))
def test_repeated_calls_leave_nothing_behind(name, capfd):
    call = CALLS[name]
    for _ in range(1000):  # warm caches and the hint of the first fault
        call()
    gc.collect()
    before = [sys.getrefcount(o) for o in tracked()]
    total = total_references()
    memory = rss_kib() if LINUX else 0
    for _ in range(N):
        call()
    gc.collect()
    assert [sys.getrefcount(o) for o in tracked()] == before
    # A debug interpreter counts every reference: one left behind per call shows as N.
    assert total_references() - total < N // 10
    if LINUX and not SANITIZED:  # the resident set size is read from /proc
        assert rss_kib() - memory < 2048
    capfd.readouterr()  # fault reports


def test_record_reads_leave_nothing_behind(zt):
    candle = zt.make_candle(1, "沪深300", 2, (2024, 3, 5, 0, 0), (2024, 3, 5, 900, 0), 1, 2, 0, 1, 5, 6, 7)
    fields = ["kind", "code", "interval", "open_time", "close_time", "open", "trades"]
    before = [sys.getrefcount(o) for o in tracked()] + [sys.getrefcount(candle)]
    memory = rss_kib() if LINUX else 0
    for _ in range(N // 10):
        for f in fields:
            getattr(candle, f)
    gc.collect()
    assert [sys.getrefcount(o) for o in tracked()] + [sys.getrefcount(candle)] == before
    if LINUX and not SANITIZED:  # the resident set size is read from /proc
        assert rss_kib() - memory < 2048

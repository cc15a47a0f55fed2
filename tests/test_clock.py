"""now_date, now_ms and ms_to_date."""

import datetime as dt
import time

import pytest
import zenti
from conftest import year_text
from hypothesis import given
from hypothesis import strategies as st

UTC = dt.UTC
EPOCH = dt.datetime(1970, 1, 1, tzinfo=UTC)


@pytest.mark.parametrize(
    "ts, expected",
    [
        (0, dt.datetime(1970, 1, 1, tzinfo=UTC)),
        (1, dt.datetime(1970, 1, 1, 0, 0, 0, 1000, tzinfo=UTC)),
        (-1, dt.datetime(1969, 12, 31, 23, 59, 59, 999000, tzinfo=UTC)),
        (-999, dt.datetime(1969, 12, 31, 23, 59, 59, 1000, tzinfo=UTC)),
        (-1000, dt.datetime(1969, 12, 31, 23, 59, 59, tzinfo=UTC)),
        (1700000000123, dt.datetime(2023, 11, 14, 22, 13, 20, 123000, tzinfo=UTC)),
        (253402300799999, dt.datetime(9999, 12, 31, 23, 59, 59, 999000, tzinfo=UTC)),
        (-62135596800000, dt.datetime(1, 1, 1, tzinfo=UTC)),
        (True, dt.datetime(1970, 1, 1, 0, 0, 0, 1000, tzinfo=UTC)),
        # Stamps a 32-bit C long (Windows's) cannot hold: read as 64 bits everywhere.
        (2**40, dt.datetime(2004, 11, 3, 19, 53, 47, 776000, tzinfo=UTC)),
        (-(2**40), dt.datetime(1935, 2, 28, 4, 6, 12, 224000, tzinfo=UTC)),
    ],
)
def test_ms_to_date(ts, expected):
    got = zenti.ms_to_date(ts)
    assert got == expected
    assert type(got) is dt.datetime and got.tzinfo is UTC and got.fold == 0


@pytest.mark.parametrize(
    "ts, year",
    [(253402300800000, 10000), (-62135596800001, 0), (8210266876799999, 262142), (-8334601228800000, -262143)],
)
def test_years_a_datetime_cannot_hold(ts, year):
    with pytest.raises(ValueError) as e:
        zenti.ms_to_date(ts)
    assert e.value.args == (year_text(year),)


@pytest.mark.parametrize("ts", [8210266876800000, -8334601228800001, 2**63 - 1, -(2**63)])
def test_outside_the_calendar(ts):
    with pytest.raises(RuntimeError) as e:
        zenti.ms_to_date(ts)
    assert e.value.args == ("时间戳转换失败",)


@given(st.integers(min_value=-62135596800000, max_value=253402300799999))
def test_ms_to_date_matches_integer_arithmetic(ts):
    secs, ms = divmod(ts, 1000)
    assert zenti.ms_to_date(ts) == EPOCH + dt.timedelta(seconds=secs, milliseconds=ms)


def test_now_ms_and_now_date_follow_the_clock():
    before = time.time_ns() // 1_000_000
    ms = zenti.now_ms()
    now = zenti.now_date()
    after = time.time_ns() // 1_000_000
    assert type(ms) is int
    assert before <= ms <= after
    assert type(now) is dt.datetime and now.tzinfo is UTC and now.fold == 0
    assert before - 1 <= (now - EPOCH) // dt.timedelta(milliseconds=1) <= after


@pytest.mark.parametrize("f", [zenti.now_ms, zenti.now_date])
def test_now_takes_no_arguments(f):
    with pytest.raises(TypeError, match="takes no arguments"):
        f(1)

"""date_to_str and truncate_to_day."""

import datetime as dt

import pytest
import zenti

UTC = dt.UTC


def utc(*fields):
    return dt.datetime(*fields, tzinfo=UTC)


@pytest.mark.parametrize(
    "value, text",
    [
        (utc(2024, 3, 5, 14, 30), "2024-03-05T14:30:00+00:00"),
        (utc(2024, 3, 5, 14, 30, 0, 500000), "2024-03-05T14:30:00.500+00:00"),
        (utc(2024, 3, 5, 14, 30, 0, 123400), "2024-03-05T14:30:00.123400+00:00"),
        (utc(2024, 3, 5, 14, 30, 0, 1), "2024-03-05T14:30:00.000001+00:00"),
        (utc(2024, 3, 5, 14, 30, 0, 1000), "2024-03-05T14:30:00.001+00:00"),
        (utc(1, 1, 1), "0001-01-01T00:00:00+00:00"),
        (utc(9999, 12, 31, 23, 59, 59, 999999), "9999-12-31T23:59:59.999999+00:00"),
        (dt.datetime(2024, 3, 5, 14, 30, tzinfo=dt.timezone(dt.timedelta(0))), "2024-03-05T14:30:00+00:00"),
    ],
)
def test_date_to_str(value, text):
    got = zenti.date_to_str(value)
    assert got == text and type(got) is str
    assert got.isascii()


def test_date_to_str_keyword_and_errors():
    assert zenti.date_to_str(d=utc(2024, 3, 5)) == "2024-03-05T00:00:00+00:00"
    with pytest.raises(ValueError) as e:
        zenti.date_to_str(dt.datetime(2024, 3, 5, tzinfo=dt.timezone(dt.timedelta(hours=1))))
    assert e.value.args == ("expected datetime.timezone.utc",)


@pytest.mark.parametrize(
    "value, day",
    [
        (utc(2024, 3, 5, 14, 30, 15, 123456), utc(2024, 3, 5)),
        (utc(2024, 3, 5), utc(2024, 3, 5)),
        (utc(1970, 1, 1, 5), utc(1970, 1, 1)),
        (utc(1970, 1, 1), utc(1970, 1, 1)),
        (utc(1969, 12, 31, 23, 59, 59, 999999), utc(1969, 12, 31)),
        (utc(1969, 12, 31), utc(1969, 12, 31)),
        (utc(1677, 9, 21, 0, 12, 43, 145225), utc(1677, 9, 21)),
        (utc(2262, 4, 11, 23, 47, 16, 854775), utc(2262, 4, 11)),
    ],
)
def test_truncate_to_day(value, day):
    got = zenti.truncate_to_day(value)
    assert got == day
    assert type(got) is dt.datetime and got.tzinfo is UTC and got.fold == 0


@pytest.mark.parametrize(
    "value",
    [utc(1677, 9, 21, 0, 12, 43, 145224), utc(2262, 4, 11, 23, 47, 16, 854776), utc(1, 1, 1), utc(9999, 12, 31)],
)
def test_truncate_to_day_outside_64_bit_nanoseconds(value):
    with pytest.raises(RuntimeError) as e:
        zenti.truncate_to_day(value)
    assert e.value.args == ("timestamp exceeds num_nanoseconds limit",)


def test_truncate_to_day_argument():
    assert zenti.truncate_to_day(date=utc(2024, 3, 5, 1)) == utc(2024, 3, 5)
    with pytest.raises(TypeError) as e:
        zenti.truncate_to_day(dt.datetime(2024, 3, 5))
    assert e.value.args == ("argument 'date': expected a datetime with non-None tzinfo",)

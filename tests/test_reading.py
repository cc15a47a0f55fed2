"""str_to_date: the accepted RFC 3339 form and the precedence of failures."""

import datetime as dt

import pytest
import zenti
from conftest import year_text
from hypothesis import given
from hypothesis import strategies as st

UTC = dt.UTC
MINUS = "\u2212"


def utc(*fields):
    return dt.datetime(*fields, tzinfo=UTC)


@pytest.mark.parametrize(
    "text, expected",
    [
        ("2024-03-05T14:30:00Z", utc(2024, 3, 5, 14, 30)),
        ("2024-03-05t14:30:00z", utc(2024, 3, 5, 14, 30)),
        ("2024-03-05 14:30:00Z", utc(2024, 3, 5, 14, 30)),
        ("2024-03-05T14:30:00+08:00", utc(2024, 3, 5, 6, 30)),
        ("2024-03-05T14:30:00-05:00", utc(2024, 3, 5, 19, 30)),
        (f"2024-03-05T14:30:00{MINUS}05:00", utc(2024, 3, 5, 19, 30)),
        ("2024-03-05T14:30:00-00:00", utc(2024, 3, 5, 14, 30)),
        ("2024-03-05T14:30:00+23:59", utc(2024, 3, 4, 14, 31)),
        ("2024-03-05T14:30:00-23:59", utc(2024, 3, 6, 14, 29)),
        ("2024-01-01T00:30:00+01:00", utc(2023, 12, 31, 23, 30)),
        ("2024-02-29T23:30:00-01:00", utc(2024, 3, 1, 0, 30)),
        ("2024-03-05T14:30:00.5Z", utc(2024, 3, 5, 14, 30, 0, 500000)),
        ("2024-03-05T14:30:00.000001Z", utc(2024, 3, 5, 14, 30, 0, 1)),
        ("2024-03-05T14:30:00.123456789123Z", utc(2024, 3, 5, 14, 30, 0, 123456)),
        ("2024-03-05T14:30:00.9999999999+00:00", utc(2024, 3, 5, 14, 30, 0, 999999)),
        ("2024-02-29T00:00:00Z", utc(2024, 2, 29)),
        ("2000-02-29T00:00:00Z", utc(2000, 2, 29)),
        ("0001-01-01T00:00:00Z", utc(1, 1, 1)),
        ("9999-12-31T23:59:59.999999Z", utc(9999, 12, 31, 23, 59, 59, 999999)),
    ],
)
def test_accepted(text, expected):
    got = zenti.str_to_date(text)
    assert got == expected
    assert type(got) is dt.datetime and got.tzinfo is UTC


PREMATURE = "premature end of input"
INVALID = "input contains invalid characters"
RANGE = "input is out of range"
TRAILING = "trailing input"


@pytest.mark.parametrize(
    "text, message",
    [
        ("", PREMATURE),
        ("202", PREMATURE),
        ("2024-03-05", PREMATURE),
        ("2024-03-05T14:30:00", PREMATURE),
        ("2024-03-05T14:30:00.", PREMATURE),
        ("2024-03-05T14:30:00+08", PREMATURE),
        ("2024-03-05T14:30:00+08:", PREMATURE),
        ("2024-03-05T14:30:00+08:0", PREMATURE),
        ("2024-03-05T14:30", PREMATURE),
        ("2024-03-0", PREMATURE),
        ("2024-03-05T14:30:00+", PREMATURE),
        ("20x4-03-05T14:30:00Z", INVALID),
        ("2024-03-05T14:30Z", INVALID),
        ("2024-3-05T14:30:00Z", INVALID),
        ("2024/03/05T14:30:00Z", INVALID),
        ("2024-03-05T14:30:00,5Z", INVALID),
        ("2024-03-05T14:30:00.Z", INVALID),
        ("2024-03-05T14:30:00+0800", INVALID),
        (" 2024-03-05T14:30:00Z", INVALID),
        ("2024-03-05  14:30:00Z", INVALID),
        ("2024-03-05_14:30:00Z", INVALID),
        ("2024-03-05T14:30:00+08:x0", INVALID),
        ("2024-03-05T14:30:00+08:5x", INVALID),
        ("2024-03-05T14:30:00\u201305:00", INVALID),
        ("+2024-03-05T14:30:00Z", INVALID),
        ("２０２４-03-05T14:30:00Z", INVALID),
        ("2024-03-05T14:30:00UTC", INVALID),
        ("2024-03-05T14:30:00Z ", TRAILING),
        ("2023-02-30T00:00:00Zx", TRAILING),
        ("2024-03-05T14:30:00+08:00:00", TRAILING),
        ("2024-03-05T14:30:00ZZ", TRAILING),
        ("2024-13-01T00:00:00Z", RANGE),
        ("2024-00-01T00:00:00Z", RANGE),
        ("2024-01-00T00:00:00Z", RANGE),
        ("2024-01-32T00:00:00Z", RANGE),
        ("2024-03-05T24:00:00Z", RANGE),
        ("2024-03-05T14:60:00Z", RANGE),
        ("2024-03-05T14:30:61Z", RANGE),
        ("2024-03-05T14:30:00+24:00", RANGE),
        ("2024-03-05T14:30:00+08:60", RANGE),
        ("2023-02-29T00:00:00Z", RANGE),
        ("1900-02-29T00:00:00Z", RANGE),
        ("2024-04-31T00:00:00Z", RANGE),
        # A range failure stops the reading before a later fault is seen.
        ("2024-13-01Tgarbage", RANGE),
        ("2024-02-30T25:00:00Z", RANGE),
    ],
)
def test_refused(text, message):
    with pytest.raises(RuntimeError) as e:
        zenti.str_to_date(text)
    assert type(e.value) is RuntimeError
    assert e.value.args == (message,)


@pytest.mark.parametrize("text", ["2024-03-05T14:30:60Z", "2024-03-05T23:59:60.25+01:00"])
def test_second_60_is_a_leap_second_at_any_minute(text):
    with pytest.warns(UserWarning, match="ignored leap-second"):
        got = zenti.str_to_date(text)
    assert got.second == 59


@pytest.mark.parametrize(
    "text, year", [("0000-01-01T00:00:00Z", 0), ("0001-01-01T00:30:00+01:00", 0), ("9999-12-31T23:30:00-01:00", 10000)]
)
def test_instants_outside_the_datetime_years(text, year):
    with pytest.raises(ValueError) as e:
        zenti.str_to_date(text)
    assert e.value.args == (year_text(year),)


def test_text_argument():
    class Text(str):
        pass

    assert zenti.str_to_date(Text("2024-03-05T14:30:00Z")) == utc(2024, 3, 5, 14, 30)
    with pytest.raises(UnicodeEncodeError):
        zenti.str_to_date("2024-03-05T14:30:00\ud800")
    for wrong in (b"2024-03-05T14:30:00Z", bytearray(b"x"), None, 20240305):
        with pytest.raises(TypeError, match=r"^argument 's': '\w+' object cannot be converted to 'PyString'$"):
            zenti.str_to_date(wrong)


datetimes = st.datetimes(
    min_value=dt.datetime(1, 1, 1), max_value=dt.datetime(9999, 12, 31, 23, 59, 59, 999999), timezones=st.just(UTC)
)


@given(datetimes)
def test_written_text_reads_back(d):
    assert zenti.str_to_date(zenti.date_to_str(d)) == d


offsets = st.integers(min_value=-(23 * 60 + 59), max_value=23 * 60 + 59).map(lambda m: dt.timedelta(minutes=m))


@given(
    st.datetimes(min_value=dt.datetime(2, 1, 1), max_value=dt.datetime(9998, 12, 31)),
    offsets,
    st.sampled_from(["T", " "]),
)
def test_agrees_with_fromisoformat(local, offset, sep):
    text = local.replace(tzinfo=dt.timezone(offset)).isoformat(sep=sep)
    assert zenti.str_to_date(text) == dt.datetime.fromisoformat(text)


def common_length_texts():
    # every common layout's length, read and refused, in both offset forms
    out = []
    for digits in range(10):
        fraction = "." + "123456789"[:digits] if digits else ""
        for zone in ("Z", "z", "+08:00", "-05:30"):
            base = f"2024-03-05T14:30:00{fraction}{zone}"
            out += [
                base,
                base.replace("T", "t"),
                base.replace("03-05", "02-30"),
                base.replace(":30:", ":3x:"),
                base.replace("14:", "24:"),
                "0001-01-01T00:00:00" + fraction + zone,
            ]
    return out


class Text(str):
    pass


def outcome(call):
    try:
        got = call()
    except Exception as e:
        return type(e), e.args
    return type(got), got, got.tzinfo


@pytest.mark.parametrize("text", common_length_texts())
def test_keyword_call_reads_as_the_full_reading(text):
    # A str subclass takes the full reading; the positional and keyword calls
    # of a compact str take the reader of its length.
    full = outcome(lambda: zenti.str_to_date(Text(text)))
    assert outcome(lambda: zenti.str_to_date(text)) == full
    assert outcome(lambda: zenti.str_to_date(s=text)) == full

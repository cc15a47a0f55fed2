"""Datetimes in and out: what is accepted as UTC, and how results look."""

import datetime as dt

import pytest
import zenti
from conftest import year_text

UTC = dt.UTC


def assert_plain_utc(value):
    assert type(value) is dt.datetime
    assert value.tzinfo is UTC
    assert value.fold == 0


class AlwaysEqual(dt.tzinfo):
    def __eq__(self, other):
        return True

    __hash__ = object.__hash__

    def utcoffset(self, d):
        return dt.timedelta(hours=5)


class Shifty(dt.datetime):
    @property
    def year(self):
        return 1

    @property
    def tzinfo(self):
        return None


@pytest.mark.parametrize(
    "tzinfo", [UTC, dt.timezone(dt.timedelta(0)), dt.timezone(dt.timedelta(0), "Z0"), AlwaysEqual()]
)
def test_accepted_zones_read_as_utc(tzinfo):
    d = dt.datetime(2024, 5, 6, 7, 8, 9, 123456, tzinfo=tzinfo)
    assert zenti.date_to_str(d) == "2024-05-06T07:08:09.123456+00:00"
    day = zenti.truncate_to_day(d)
    assert day == dt.datetime(2024, 5, 6, tzinfo=UTC)
    assert_plain_utc(day)


def test_subclass_fields_are_the_stored_ones():
    d = Shifty(2024, 5, 6, 7, 8, 9, tzinfo=UTC)
    assert zenti.date_to_str(d) == "2024-05-06T07:08:09+00:00"
    assert_plain_utc(zenti.truncate_to_day(d))


def test_fold_is_ignored():
    a = dt.datetime(2024, 5, 6, 7, tzinfo=UTC)
    assert zenti.date_to_str(a.replace(fold=1)) == zenti.date_to_str(a)


@pytest.mark.parametrize(
    "arg, error, message",
    [
        (
            dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=8))),
            ValueError,
            "expected datetime.timezone.utc",
        ),
        (dt.datetime(2024, 1, 1), TypeError, "argument 'd': expected a datetime with non-None tzinfo"),
    ],
)  # a value that is no datetime: test_bad_input.py
def test_refusals(arg, error, message):
    with pytest.raises(error) as e:
        zenti.date_to_str(arg)
    assert type(e.value) is error
    assert e.value.args == (message,)


def stored(year, month, day, hour=0, minute=0, second=0, micro=0, cls=dt.datetime):
    """A UTC datetime from raw stored fields: the pickle form skips every check but the month's."""
    state = bytes(
        [year >> 8, year & 0xFF, month, day, hour, minute, second, micro >> 16, (micro >> 8) & 0xFF, micro & 0xFF]
    )
    return cls(state, UTC)


class SubDateTime(dt.datetime):
    pass


# Each field just inside and just outside its range, for the exact type (read
# inline) and for a subclass (the checked path): both must agree.
@pytest.mark.parametrize("cls", [dt.datetime, SubDateTime])
@pytest.mark.parametrize(
    "fields, outcome",
    [
        ((2024, 2, 29, 23, 59, 59, 999999), "2024-02-29T23:59:59.999999+00:00"),
        ((2024, 2, 30), "invalid or out-of-range date"),
        ((2023, 2, 29), "invalid or out-of-range date"),
        ((2024, 4, 0), "invalid or out-of-range date"),
        ((2024, 4, 31), "invalid or out-of-range date"),
        ((2024, 1, 1, 24), "invalid or out-of-range time"),
        ((2024, 1, 1, 255), "invalid or out-of-range time"),
        ((2024, 1, 1, 0, 60), "invalid or out-of-range time"),
        ((2024, 1, 1, 0, 0, 60), "invalid or out-of-range time"),
        ((2024, 1, 1, 0, 0, 58, 1000000), "invalid or out-of-range time"),
        # A microsecond past the second is a leap second, allowed only at second 59.
        ((2024, 1, 1, 23, 59, 59, 1000000), "2024-01-01T23:59:60+00:00"),
        ((2024, 1, 1, 23, 59, 59, 2000000), "invalid or out-of-range time"),
        ((1, 1, 1), "0001-01-01T00:00:00+00:00"),
        ((9999, 12, 31, 23, 59, 59, 999999), "9999-12-31T23:59:59.999999+00:00"),
        # A forged state can hold any 16-bit year; only a datetime's own are taken.
        ((0, 1, 1), "invalid or out-of-range date"),
        ((10000, 1, 1), "invalid or out-of-range date"),
        ((65535, 12, 31), "invalid or out-of-range date"),
    ],
)
def test_stored_fields_are_checked(cls, fields, outcome):
    value = stored(*fields, cls=cls)
    if outcome.startswith("invalid"):
        for function in (zenti.date_to_str, zenti.truncate_to_day):
            with pytest.raises(ValueError) as e:
                function(value)
            assert e.value.args == (outcome,)
    else:
        assert zenti.date_to_str(value) == outcome


def test_a_raising_zone_comparison_is_the_outcome():
    class Broken(dt.tzinfo):
        def __eq__(self, other):
            raise ZeroDivisionError("eq")

    class BadTruth(dt.tzinfo):
        def __eq__(self, other):
            return self

        def __bool__(self):
            raise TypeError("truth")

        __hash__ = object.__hash__

    with pytest.raises(ZeroDivisionError, match="^eq$"):
        zenti.truncate_to_day(dt.datetime(2024, 1, 1, tzinfo=Broken()))
    with pytest.raises(TypeError) as e:
        zenti.truncate_to_day(dt.datetime(2024, 1, 1, tzinfo=BadTruth()))
    assert e.value.args == ("argument 'date': truth",)


def test_results_are_plain_utc_datetimes():
    for value in (
        zenti.now_date(),
        zenti.ms_to_date(0),
        zenti.str_to_date("2024-03-05T14:30:00+08:00"),
        zenti.truncate_to_day(dt.datetime(2024, 3, 5, 14, tzinfo=dt.timezone(dt.timedelta(0)))),
    ):
        assert_plain_utc(value)


def test_leap_second_warns_and_reads_as_second_59():
    with pytest.warns(UserWarning) as record:
        d = zenti.str_to_date("2024-12-31T23:59:60.5Z")
    assert d == dt.datetime(2024, 12, 31, 23, 59, 59, 500000, tzinfo=UTC)
    assert [str(w.message) for w in record] == ["ignored leap-second, `datetime` does not support leap-seconds"]


def test_leap_second_with_warnings_as_errors_still_converts(run_python):
    ran = run_python("""
        import sys, warnings, zenti
        seen = []
        sys.unraisablehook = lambda u: seen.append((type(u.exc_value).__name__, str(u.exc_value), u.object))
        warnings.simplefilter("error")
        d = zenti.str_to_date("2024-03-05T14:30:60Z")
        print(d)
        print(seen[0][0], seen[0][1], seen[0][2] == d, len(seen))
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.splitlines() == [
        "2024-03-05 14:30:59+00:00",
        "UserWarning ignored leap-second, `datetime` does not support leap-seconds True 1",
    ]


def test_no_leap_warning_when_the_year_is_out_of_range():
    with pytest.raises(ValueError) as e:
        zenti.str_to_date("0000-12-31T23:59:60Z")
    assert e.value.args == (year_text(0),)


# str_to_date of a common text reads it again on the importing path.
@pytest.mark.parametrize("call", ["zenti.ms_to_date(0)", "zenti.str_to_date('1970-01-01T00:00:00Z')"])
def test_datetime_api_import_failure_is_a_fault_and_retried(run_python, call):
    ran = run_python(f"""
        import sys, zenti
        saved = sys.modules.pop("datetime", None)
        sys.modules["datetime"] = None
        try:
            {call}
        except BaseException as e:
            print(type(e).__name__, e.args[0])
        del sys.modules["datetime"]
        if saved is not None:
            sys.modules["datetime"] = saved
        print({call})
    """)
    assert ran.returncode == 0, ran.stderr
    first, second = ran.stdout.splitlines()
    assert first.startswith("InternalFault failed to import `datetime` C API: <class 'ImportError'>: ")
    assert "could not import module" in first
    assert second == "1970-01-01 00:00:00+00:00"
    assert "hit an internal fault at src/datetime_exchange/exchange.cpp:" in ran.stderr


def test_a_malformed_text_needs_no_datetime_table(run_python):
    # A text of a common layout's length that does not read fails as it
    # would with the table: the table is imported only for a result.
    ran = run_python("""
        import sys, zenti
        sys.modules["datetime"] = None
        for text in ("2024-03-05T14:30:00Q", "2024-02-30T14:30:00.123456+08:00"):
            try:
                zenti.str_to_date(text)
            except BaseException as e:
                print(type(e).__name__, e.args[0])
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.splitlines() == [
        "RuntimeError input contains invalid characters",
        "RuntimeError input is out of range",
    ]

"""Every wrong argument gets its exact error: never a SystemError, never a crash."""

import datetime as dt
import operator

import pytest
import zenti
from conftest import interpreter_text

UTC = dt.UTC


class Text(str):
    pass


class Number(int):
    pass


class RaisingIndex:
    def __index__(self):
        raise ArithmeticError("index")


class WrongIndex:
    def __index__(self):
        return 1.5


class RaisingFloat:
    def __float__(self):
        raise ArithmeticError("float")


class WrongFloat:
    def __float__(self):
        return "1.5"


class RaisingEq:
    def __eq__(self, other):
        raise ArithmeticError("eq")


WRONG_TYPES = [None, b"2024", bytearray(b"2024"), 1.5, [], object(), RaisingEq()]


@pytest.mark.parametrize("arg", WRONG_TYPES + [5, Number(5), True, dt.date(2024, 1, 1)])
@pytest.mark.parametrize("name, param", [("str_to_date", "s")])
def test_text_parameter(name, param, arg):
    with pytest.raises(TypeError) as e:
        getattr(zenti, name)(arg)
    assert e.value.args == (f"argument '{param}': '{type(arg).__qualname__}' object cannot be converted to 'PyString'",)


@pytest.mark.parametrize(
    "arg", WRONG_TYPES + ["2024-01-01T00:00:00Z", Text("x"), 5, dt.date(2024, 1, 1), dt.time(1, tzinfo=UTC)]
)
@pytest.mark.parametrize("name, param", [("date_to_str", "d"), ("truncate_to_day", "date")])
def test_datetime_parameter(name, param, arg):
    with pytest.raises(TypeError) as e:
        getattr(zenti, name)(arg)
    assert e.value.args == (
        f"argument '{param}': '{type(arg).__qualname__}' object cannot be converted to 'PyDateTime'",
    )


@pytest.mark.parametrize(
    "arg, error, message",
    [
        (None, TypeError, "argument 'ts': 'NoneType' object cannot be interpreted as an integer"),
        (b"1", TypeError, "argument 'ts': 'bytes' object cannot be interpreted as an integer"),
        (Text("1"), TypeError, "argument 'ts': 'Text' object cannot be interpreted as an integer"),
        (RaisingIndex(), ArithmeticError, "index"),
        (WrongIndex(), TypeError, "argument 'ts': " + interpreter_text(operator.index, WrongIndex())),
        (2**63, OverflowError, "Python int too large to convert to C long"),
        (-(2**63) - 1, OverflowError, "Python int too large to convert to C long"),
        (2**100, OverflowError, "Python int too large to convert to C long"),
        (1.5, TypeError, "argument 'ts': 'float' object cannot be interpreted as an integer"),
        ("1", TypeError, "argument 'ts': 'str' object cannot be interpreted as an integer"),
    ],
)
def test_integer_parameter(arg, error, message):
    with pytest.raises(error) as e:
        zenti.ms_to_date(arg)
    assert type(e.value) is error and e.value.args == (message,)


def test_integer_subclasses_and_index_objects_are_integers():
    class Idx:
        def __index__(self):
            return 1000

    assert zenti.ms_to_date(Number(1000)) == zenti.ms_to_date(Idx()) == dt.datetime(1970, 1, 1, 0, 0, 1, tzinfo=UTC)


@pytest.mark.parametrize(
    "value, decimals, error, message",
    [
        ("1.5", 2, TypeError, "argument 'value': must be real number, not str"),
        (None, 2, TypeError, "argument 'value': must be real number, not NoneType"),
        (RaisingFloat(), 2, ArithmeticError, "float"),
        (WrongFloat(), 2, TypeError, "argument 'value': " + interpreter_text(float, WrongFloat())),
        (2**2000, 2, OverflowError, "int too large to convert to float"),
        ("x", -1, TypeError, "argument 'value': must be real number, not str"),
        (1.5, 2.0, TypeError, "argument 'decimals': 'float' object cannot be interpreted as an integer"),
        (1.5, RaisingIndex(), ArithmeticError, "index"),
        (1.5, -1, OverflowError, "out of range integral type conversion attempted"),
        (1.5, 4294967296, OverflowError, "out of range integral type conversion attempted"),
        # Beyond a 32-bit C long (Windows's) too: the range's own error everywhere.
        (1.5, 2**40, OverflowError, "out of range integral type conversion attempted"),
        (1.5, 2**64, OverflowError, "Python int too large to convert to C long"),
        (1.5, 2**63, OverflowError, "Python int too large to convert to C long"),
        (1.5, -(2**63) - 1, OverflowError, "Python int too large to convert to C long"),
        (1.5, -(2**63), OverflowError, "out of range integral type conversion attempted"),
    ],
)
def test_safe_float_validation(value, decimals, error, message):
    with pytest.raises(error) as e:
        zenti.safe_float(value, decimals)
    assert type(e.value) is error and e.value.args == (message,)


@pytest.mark.parametrize(
    "value, decimals", [(1.23456, 2), (1, 4294967295), (float("nan"), 3), (True, True), (Number(3), Number(0))]
)
def test_safe_float_valid_arguments_end_in_the_fault(value, decimals, capfd):
    with pytest.raises(BaseException) as e:
        zenti.safe_float(value=value, decimals=decimals)
    assert type(e.value).__name__ == "InternalFault" and e.value.args == ("not yet implemented",)
    capfd.readouterr()


@pytest.mark.parametrize(
    "text, error, message",
    [
        ("\ud800", UnicodeEncodeError, None),
        ("2024-03-05T14:30:00Z\udfff", UnicodeEncodeError, None),
        ("\x00", RuntimeError, "premature end of input"),
        ("2024-03-05T14:30:00Z\x00", RuntimeError, "trailing input"),
        ("é" * 40, RuntimeError, "input contains invalid characters"),
        ("2024-03-05T14:30:00" + "9" * 10_000 + "Z", RuntimeError, "input contains invalid characters"),
        ("2024-03-05T14:30:00." + "9" * 10_000 + "Z", None, "2024-03-05T14:30:00.999999+00:00"),
        ("9" * 100_000, RuntimeError, "input contains invalid characters"),
    ],
)
def test_odd_texts(text, error, message):
    if error is None:
        assert zenti.date_to_str(zenti.str_to_date(text)) == message
        return
    with pytest.raises(error) as e:
        zenti.str_to_date(text)
    assert type(e.value) is error
    if message is not None:
        assert e.value.args == (message,)

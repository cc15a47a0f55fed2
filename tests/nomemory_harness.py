"""Allocation-failure sweep of one call: run as a script by tests/test_nomemory.py.

    python nomemory_harness.py CASE {first,warm} [NATIVE_BUILD]
    python nomemory_harness.py --serve                (sweeps asked for on stdin)
    python nomemory_harness.py --all NATIVE_BUILD     (every sweep, with its size)

prints one JSON object: the number of points swept and every point whose
outcome is not allowed. A point is (n, mode): with `_testcapi.set_nomemory`,
"once" fails allocation n + 1 only, "onward" fails it and every later one.
The sweep goes from n = 0 up to the first n at which the failing-once run
reaches the end of the call with its failure still pending (so the call made
no more than n allocations, and nothing past it is left to sweep).

Each point runs in a child forked from this interpreter, which has imported
zenti but called nothing of it (and, for a sweep of the import, has not
imported it): a crash is seen as a crash of that point alone, and a "first"
point meets the module as a fresh process would. The allowed outcomes of a
point are the call's own outcome, MemoryError, or an InternalFault with one of
the fault texts below; never a crash, a SystemError, a success that leaves an
exception set, or a module that then answers the same call differently.

Only zenti's own failures are reported: where CPython fails under the same
injection regardless of zenti, the harness keeps out of the way (see
`_caller_frame_materialised` and `CPYTHON_OWN`).
"""

from __future__ import annotations

import _testcapi
import datetime as dt
import gc
import importlib.util
import json
import operator
import os
import signal
import sys
import tempfile
import time
import warnings

UTC = dt.UTC
ALL = [
    "RunMode",
    "TradeKind",
    "TradeType",
    "TradeSide",
    "OrderStatus",
    "CandleInterval",
    "EventType",
    "Pair",
    "Candle",
    "Order",
    "Position",
    "safe_float",
    "truncate_to_day",
    "str_to_date",
    "date_to_str",
    "ms_to_date",
    "now_date",
    "now_ms",
]
LIMIT = 20_000  # allocations: a call that makes more is itself a finding
POINT_TIMEOUT = 60.0  # seconds for one child

# InternalFault texts a point may end in: a value the module built and could
# not allocate, the datetime C API that could not be imported, and the import's
# own fault when __all__ cannot grow.
FAULT_TEXTS = ("Python API call failed",)
FAULT_PREFIXES = ("failed to import `datetime` C API: ", "could not append __name__ to __all__: ")
MODULE_ERROR_PREFIX = "An error occurred while initializing "


# --- expected outcomes -----------------------------------------------------


def year_text(year):
    """The datetime constructor's own text for a year it cannot hold (worded
    differently by different interpreters)."""
    try:
        dt.datetime(year, 1, 1)
    except ValueError as e:
        return str(e)
    raise AssertionError(f"year {year} made a datetime")


class Returns:
    def __init__(self, value):
        self.value = value

    def check(self, result, exc):
        if exc is not None:
            return f"raised {describe(exc)}, expected {self.value!r}"
        if type(result) is not type(self.value) or result != self.value:
            return f"returned {result!r}, expected {self.value!r}"
        if isinstance(result, dt.datetime) and (result.tzinfo is not UTC or result.fold):
            return f"returned {result!r} with tzinfo {result.tzinfo!r}, fold {result.fold}"
        return None


class ReturnsType:
    def __init__(self, cls):
        self.cls = cls

    def check(self, result, exc):
        if exc is not None:
            return f"raised {describe(exc)}, expected a {self.cls.__name__}"
        if type(result) is not self.cls:
            return f"returned {result!r}, expected a {self.cls.__name__}"
        if isinstance(result, dt.datetime) and result.tzinfo is not UTC:
            return f"returned {result!r}, not UTC"
        return None


class Raises:
    def __init__(self, cls, *args, type_name=None, or_args=()):
        self.cls, self.args, self.type_name, self.or_args = cls, args, type_name, or_args

    def check(self, result, exc):
        if exc is None:
            return f"returned {result!r}, expected {self.cls.__name__}{self.args!r}"
        if self.type_name is not None:
            ok = type(exc).__module__ + "." + type(exc).__name__ == self.type_name
        else:
            ok = type(exc) is self.cls
        if not ok or (exc.args != self.args and exc.args not in self.or_args):
            return f"raised {describe(exc)}, expected {self.type_name or self.cls.__name__}{self.args!r}"
        return None


def unnamed(param, target):
    """The conversion error when the type's name cannot be had (it is a str that
    may need allocating): a fixed stand-in takes its place."""
    return ((f"argument '{param}': '<failed to extract type name>' object cannot be converted to '{target}'",),)


class ReturnsModule:
    def check(self, result, exc):
        return f"raised {describe(exc)}" if exc is not None else None


class ImportsModule:
    def check(self, result, exc):
        if exc is not None:
            return f"raised {describe(exc)}"
        problems = [n for n in ALL if not hasattr(result, n)]
        if result.__all__ != ALL or problems:
            return f"module with __all__ {result.__all__!r}, missing {problems!r}"
        if zenti_works(result) is not None:
            return zenti_works(result)
        return None


def zenti_works(z):
    """None when a freshly imported module answers a few calls right."""
    try:
        checks = [
            (z.str_to_date("2024-03-05T14:30:00+08:00"), dt.datetime(2024, 3, 5, 6, 30, tzinfo=UTC)),
            (z.date_to_str(dt.datetime(2024, 3, 5, tzinfo=UTC)), "2024-03-05T00:00:00+00:00"),
            (repr(z.OrderStatus.Filled), "OrderStatus.Filled"),
            (int(z.EventType.OrderChange), 11),
            (z.TradeSide.Short == 1, True),
            ([k for k in vars(z.CandleInterval) if not k.startswith("__")], ["Min1", "Min5", "Min15", "Hour1", "Day1"]),
        ]
    except BaseException as e:
        return f"the module then fails: {describe(e)}"
    bad = [(got, want) for got, want in checks if got != want]
    return f"the module then answers {bad!r}" if bad else None


def describe(exc):
    text = f"{type(exc).__module__}.{type(exc).__qualname__}{exc.args!r}"
    cause = exc.__cause__ or exc.__context__
    if cause is not None and cause is not exc:
        text += f" <- {type(cause).__qualname__}{cause.args!r}"
    return text


# --- the calls -------------------------------------------------------------
#
# Each case builds its arguments (before any failure is injected) and returns
# the call and its outcome without injection. A case never calls zenti while
# building: a "first" point is the module's first call of that function.


class AlwaysEqual(dt.tzinfo):
    def __eq__(self, other):
        return True

    __hash__ = object.__hash__


class Index:
    def __index__(self):
        return 1700000000123


def forged(year, month, day, hour=0, minute=0, second=0, micro=0):
    state = bytes(
        [year >> 8, year & 0xFF, month, day, hour, minute, second, micro >> 16, (micro >> 8) & 0xFF, micro & 0xFF]
    )
    return dt.datetime(state, UTC)


T0 = (2024, 3, 5, 3600 * 14 + 60 * 30, 123456789)


def _records(native):
    sys.path.insert(0, native)
    import zenti_testing

    return zenti_testing


def record_case(make, field, expect):
    def case(z, native):
        record = make(_records(native))
        return (getattr, (record, field), {}), expect

    return case


def factory_case(prepare, name, args, expect):
    """A call of the companion module's record factory, after `prepare(z)`."""

    def case(z, native):
        prepare(z)
        return (getattr(_records(native), name), args, {}), expect(z)

    return case


def zeros(cls):
    """A record of zeros, as a changed __new__ makes one."""
    cls.__new__ = staticmethod(lambda c: object.__new__(c))
    return cls()


class UnreadableText:
    def __str__(self):
        raise ValueError("no text")


def resumed_fault(z, text):
    # The fault to resume comes from another function than the one swept,
    # whose first call this still is.
    try:
        z.safe_float(1.0, 2)
    except BaseException as e:
        fault = e if text is None else type(e)(text)
    message = "not yet implemented" if text is None else "<the message of the internal fault could not be read>"

    class Zone(dt.tzinfo):
        def __eq__(self, other):
            raise fault

        __hash__ = object.__hash__

    return (
        (z.date_to_str, (dt.datetime(2024, 1, 1, tzinfo=Zone()),), {}),
        Raises(BaseException, message, type_name="zenti.InternalFault"),
    )


def on(function, *args, **kwargs):
    """A case calling `function(z)` with these arguments."""

    def with_expect(expect):
        return lambda z, native: ((function(z), args, kwargs), expect)

    return with_expect


def member(path):
    cls, name = path.split(".")
    return lambda z: getattr(getattr(z, cls), name)


class Member:
    """A member of the module's class, named before the module is imported."""

    def __init__(self, path):
        self.path = path


def slot(operation, *operands):
    def with_expect(expect):
        def case(z, native):
            args = tuple(member(o.path)(z) if isinstance(o, Member) else o for o in operands)
            return (operation, args, {}), expect

        return case

    return with_expect


D = dt.datetime(2024, 3, 5, 14, 30, 15, 123456, tzinfo=UTC)
OTHER = dt.datetime(2024, 3, 5, tzinfo=dt.timezone(dt.timedelta(hours=1)))
NAIVE = dt.datetime(2024, 3, 5)
LEAP_TEXT = "2024-12-31T23:59:60.5Z"
f = lambda name: lambda z: getattr(z, name)  # noqa: E731
str_to_date, date_to_str, truncate_to_day = f("str_to_date"), f("date_to_str"), f("truncate_to_day")
ms_to_date, safe_float = f("ms_to_date"), f("safe_float")

CASES = {
    # str_to_date: the common layouts (the fast path), the full reading, refusals.
    "str_to_date Z": on(str_to_date, "2024-03-05T14:30:00Z")(Returns(dt.datetime(2024, 3, 5, 14, 30, tzinfo=UTC))),
    "str_to_date offset": on(str_to_date, "2024-03-05T14:30:00.123456+08:00")(
        Returns(dt.datetime(2024, 3, 5, 6, 30, 0, 123456, tzinfo=UTC))
    ),
    "str_to_date nine digits": on(str_to_date, "2024-03-05T14:30:00.123456789Z")(
        Returns(dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC))
    ),
    "str_to_date long text": on(str_to_date, "2024-03-05T14:30:00.123456789123456-01:30")(
        Returns(dt.datetime(2024, 3, 5, 16, 0, 0, 123456, tzinfo=UTC))
    ),
    "str_to_date non-ASCII": on(str_to_date, "2024-03-05T14:30:00\u221205:00")(
        Returns(dt.datetime(2024, 3, 5, 19, 30, tzinfo=UTC))
    ),
    "str_to_date leap second": on(str_to_date, LEAP_TEXT)(
        Returns(dt.datetime(2024, 12, 31, 23, 59, 59, 500000, tzinfo=UTC))
    ),
    "str_to_date malformed": on(str_to_date, "x")(Raises(RuntimeError, "premature end of input")),
    "str_to_date malformed common length": on(str_to_date, "2024-03-05T14:30:00Q")(
        Raises(RuntimeError, "input contains invalid characters")
    ),
    "str_to_date year 0": on(str_to_date, "0000-01-01T00:00:00Z")(Raises(ValueError, year_text(0))),
    "str_to_date lone surrogate": on(str_to_date, "2024-03-05T14:30:00\ud800")(
        Raises(UnicodeEncodeError, "utf-8", "2024-03-05T14:30:00\ud800", 19, 20, "surrogates not allowed")
    ),
    "str_to_date non-str": on(str_to_date, 5)(
        Raises(
            TypeError, "argument 's': 'int' object cannot be converted to 'PyString'", or_args=unnamed("s", "PyString")
        )
    ),
    "str_to_date keyword": on(str_to_date, s="2024-03-05T14:30:00Z")(
        Returns(dt.datetime(2024, 3, 5, 14, 30, tzinfo=UTC))
    ),
    # date_to_str and truncate_to_day.
    "date_to_str": on(date_to_str, D)(Returns("2024-03-05T14:30:15.123456+00:00")),
    "date_to_str zone equal by __eq__": on(date_to_str, dt.datetime(2024, 3, 5, tzinfo=AlwaysEqual()))(
        Returns("2024-03-05T00:00:00+00:00")
    ),
    "date_to_str forged leap second": on(date_to_str, forged(2024, 1, 1, 23, 59, 59, 1000000))(
        Returns("2024-01-01T23:59:60+00:00")
    ),
    "date_to_str naive": on(date_to_str, NAIVE)(
        Raises(TypeError, "argument 'd': expected a datetime with non-None tzinfo")
    ),
    "date_to_str other zone": on(date_to_str, OTHER)(Raises(ValueError, "expected datetime.timezone.utc")),
    "date_to_str forged day": on(date_to_str, forged(2024, 2, 30))(Raises(ValueError, "invalid or out-of-range date")),
    "date_to_str wrong type": on(date_to_str, dt.date(2024, 1, 1))(
        Raises(
            TypeError,
            "argument 'd': 'date' object cannot be converted to 'PyDateTime'",
            or_args=unnamed("d", "PyDateTime"),
        )
    ),
    "truncate_to_day": on(truncate_to_day, D)(Returns(dt.datetime(2024, 3, 5, tzinfo=UTC))),
    "truncate_to_day nanosecond range": on(truncate_to_day, dt.datetime(1, 1, 1, tzinfo=UTC))(
        Raises(RuntimeError, "timestamp exceeds num_nanoseconds limit")
    ),
    "truncate_to_day other zone": on(truncate_to_day, OTHER)(Raises(ValueError, "expected datetime.timezone.utc")),
    "truncate_to_day wrong type": on(truncate_to_day, "2024-03-05")(
        Raises(
            TypeError,
            "argument 'date': 'str' object cannot be converted to 'PyDateTime'",
            or_args=unnamed("date", "PyDateTime"),
        )
    ),
    # ms_to_date.
    "ms_to_date": on(ms_to_date, 1700000000123)(Returns(dt.datetime(2023, 11, 14, 22, 13, 20, 123000, tzinfo=UTC))),
    "ms_to_date __index__": on(ms_to_date, Index())(Returns(dt.datetime(2023, 11, 14, 22, 13, 20, 123000, tzinfo=UTC))),
    "ms_to_date keyword": on(ms_to_date, ts=0)(Returns(dt.datetime(1970, 1, 1, tzinfo=UTC))),
    "ms_to_date outside the calendar": on(ms_to_date, 2**62)(Raises(RuntimeError, "时间戳转换失败")),
    "ms_to_date year 10000": on(ms_to_date, 253402300800000)(Raises(ValueError, year_text(10000))),
    "ms_to_date overflow": on(ms_to_date, 2**70)(Raises(OverflowError, "Python int too large to convert to C long")),
    "ms_to_date non-int": on(ms_to_date, 1.5)(
        Raises(TypeError, "argument 'ts': 'float' object cannot be interpreted as an integer")
    ),
    # The clock.
    "now_date": on(f("now_date"))(ReturnsType(dt.datetime)),
    "now_ms": on(f("now_ms"))(ReturnsType(int)),
    "now_ms argument": on(f("now_ms"), 1)(Raises(TypeError, "zenti.now_ms() takes no arguments (1 given)")),
    # safe_float.
    "safe_float valid": on(safe_float, 1.5, 2)(
        Raises(BaseException, "not yet implemented", type_name="zenti.InternalFault")
    ),
    "safe_float value": on(safe_float, "1.5", 2)(Raises(TypeError, "argument 'value': must be real number, not str")),
    "safe_float decimals": on(safe_float, 1.5, -1)(
        Raises(OverflowError, "out of range integral type conversion attempted")
    ),
    # Wrong calls.
    "missing arguments": on(safe_float)(
        Raises(TypeError, "safe_float() missing 2 required positional arguments: 'value' and 'decimals'")
    ),
    "too many arguments": on(ms_to_date, 1, 2)(
        Raises(TypeError, "ms_to_date() takes 1 positional arguments but 2 were given")
    ),
    "unexpected keyword": on(date_to_str, x=1)(
        Raises(TypeError, "date_to_str() got an unexpected keyword argument 'x'")
    ),
    "unexpected keyword after a match": on(ms_to_date, ts=1, x=2)(
        Raises(TypeError, "ms_to_date() got an unexpected keyword argument 'x'")
    ),
    "multiple values": on(safe_float, 1.0, value=2.0)(
        Raises(TypeError, "safe_float() got multiple values for argument 'value'")
    ),
    "keyword without UTF-8": on(ms_to_date, **{"\udc80": 1})(
        Raises(TypeError, "ms_to_date() got an unexpected keyword argument '\udc80'")
    ),
    # The enumeration slots.
    "member repr": slot(repr, Member("OrderStatus.PartialFilled"))(Returns("OrderStatus.PartialFilled")),
    "member int": slot(int, Member("EventType.OrderChange"))(Returns(11)),
    "member == int": slot(operator.eq, Member("RunMode.Live"), 2)(Returns(True)),
    "member != member": slot(operator.ne, Member("RunMode.Live"), Member("RunMode.Backtest"))(Returns(True)),
    "member == big int": slot(operator.eq, Member("RunMode.Live"), 2**70)(Returns(False)),
    "member == str": slot(operator.eq, Member("RunMode.Live"), "Live")(Returns(False)),
    "member < int": slot(operator.lt, Member("RunMode.Live"), 2)(
        Raises(TypeError, "'<' not supported between instances of 'builtins.RunMode' and 'int'")
    ),
    "class call": on(f("Candle"), 1, x=2)(Raises(TypeError, "No constructor defined for Candle")),
    # Record fields.
    "record text": record_case(
        lambda zt: zt.make_pair(1, "BTC/USDT", "BTC", "USDT", 0.5, 1.0, 2.0), "code", Returns("BTC/USDT")
    ),
    "record non-ASCII text": record_case(
        lambda zt: zt.make_order("订单-42", 0, 1, 1, "X", 2, 3.0, 4.0, 1.0, 4.5, 0.01, T0), "id", Returns("订单-42")
    ),
    "record member": record_case(
        lambda zt: zt.make_order("1", 0, 1, 1, "X", 2, 3.0, 4.0, 1.0, 4.5, 0.01, T0), "side", None
    ),
    "record float": record_case(lambda zt: zt.make_pair(1, "X", "Y", "Z", 0.5, 1.0, 2.0), "min_volume", Returns(0.5)),
    "record int": record_case(
        lambda zt: zt.make_candle(0, "X", 3, T0, T0, 1, 2, 0, 1, 5, 6, 2**63 - 1), "trades", Returns(2**63 - 1)
    ),
    "record instant": record_case(
        lambda zt: zt.make_candle(0, "X", 3, T0, T0, 1, 2, 0, 1, 5, 6, 7),
        "open_time",
        Returns(dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC)),
    ),
    "record leap second": record_case(
        lambda zt: zt.make_order("1", 0, 0, 0, "X", 0, 1, 1, 1, 1, 1, (2016, 12, 31, 86399, 1_250_000_000)),
        "create_time",
        Returns(dt.datetime(2016, 12, 31, 23, 59, 59, 250000, tzinfo=UTC)),
    ),
    # The C API's routines: a record made, a field refused.
    "record factory": factory_case(
        lambda z: None, "make_pair", (1, "BTC/USDT", "BTC", "USDT", 0.5, 1.0, 2.0), lambda z: ReturnsType(z.Pair)
    ),
    "record factory member out of range": factory_case(
        lambda z: None,
        "make_pair",
        (7, "X", "Y", "Z", 0.5, 1.0, 2.0),
        lambda z: Raises(ValueError, "Pair.kind: 7 is not a member value of its enumeration"),
    ),
    "record factory text not UTF-8": factory_case(
        lambda z: None,
        "make_order",
        ("1", 0, 1, 1, b"\xff", 2, 3.0, 4.0, 1.0, 4.5, 0.01, T0),
        lambda z: Raises(ValueError, "Order.code is not valid UTF-8"),
    ),
    # An InternalFault that comes back through Python resumes as the fault,
    # with the fault's text, or a stand-in where its str() fails.
    "date_to_str resumed fault": lambda z, native: resumed_fault(z, None),
    "date_to_str resumed fault without a text": lambda z, native: resumed_fault(z, UnreadableText()),
    "record of zeros instant": lambda z, native: (
        (getattr, (zeros(z.Candle), "open_time"), {}),
        Raises(ValueError, year_text(0)),
    ),
    "record year 10000": record_case(
        lambda zt: zt.make_candle(0, "X", 0, (10000, 1, 1, 0, 0), T0, 1, 1, 1, 1, 1, 1, 7),
        "open_time",
        Raises(ValueError, year_text(10000)),
    ),
}


def _imp_create_dynamic(spec):
    import _imp

    return _imp.create_dynamic(spec)


def set_attributes():
    """Twelve attributes set on a class, so that its dict grows."""
    cls = type("C", (), {})
    for i in range(12):
        setattr(cls, "".join(["attr", str(i)]), i)


def type_with_getsets():
    """A call that makes a heap type with twelve getsets by PyType_FromSpec,
    through ctypes; made before the injection, so that only the call is under it."""
    import ctypes

    class GetSet(ctypes.Structure):
        _fields_ = [
            ("name", ctypes.c_char_p),
            ("get", ctypes.c_void_p),
            ("set", ctypes.c_void_p),
            ("doc", ctypes.c_char_p),
            ("closure", ctypes.c_void_p),
        ]

    class Slot(ctypes.Structure):
        _fields_ = [("slot", ctypes.c_int), ("pfunc", ctypes.c_void_p)]

    class Spec(ctypes.Structure):
        _fields_ = [
            ("name", ctypes.c_char_p),
            ("basicsize", ctypes.c_int),
            ("itemsize", ctypes.c_int),
            ("flags", ctypes.c_uint),
            ("slots", ctypes.POINTER(Slot)),
        ]

    getsets = (GetSet * 13)(*[GetSet(b"f%d" % i, None, None, b"", None) for i in range(12)], GetSet())
    py_tp_getset = 73
    slots = (Slot * 2)(Slot(py_tp_getset, ctypes.cast(getsets, ctypes.c_void_p)), Slot(0, None))
    spec = Spec(b"builtins.Control", object.__basicsize__, 0, 0, slots)
    make = ctypes.pythonapi.PyType_FromSpec
    make.restype, make.argtypes = ctypes.py_object, [ctypes.POINTER(Spec)]
    pointer = ctypes.byref(spec)
    return lambda: (getsets, slots, make(pointer))[2]


# Pure-Python equivalents, run by name like the cases, that show CPython's own
# failures under the same injection (see CPYTHON_OWN): each makes its call
# from a lambda, whose frame has no frame object yet.
CONTROLS = {
    "control: warn from a frame": lambda z, native: (
        (lambda: warnings.warn("ignored leap-second", UserWarning, stacklevel=1), (), {}),
        Returns(None),
    ),
    "control: import a pure-Python module": lambda z, native: ((__import__, ("colorsys",), {}), ReturnsModule()),
    "control: a heap type made natively": lambda z, native: (
        (_testcapi.test_type_from_ephemeral_spec, (), {}),
        Returns(None),
    ),
    "control: import a single-phase extension natively": lambda z, native: (
        (_imp_create_dynamic, (importlib.util.find_spec("_testsinglephase"),), {}),
        ReturnsModule(),
    ),
    "control: set attributes on a class": lambda z, native: ((set_attributes, (), {}), Returns(None)),
    "control: a heap type with getsets made natively": lambda z, native: (
        (type_with_getsets(), (), {}),
        ReturnsType(type),
    ),
    "control: print as the default hook does": lambda z, native: (
        (sys.__excepthook__, (ValueError, ValueError("x"), None), {}),
        Returns(None),
    ),
    # The harness's own check: a result returned with an exception set.
    "control: a result with an exception set": lambda z, native: (
        (_testcapi.return_result_with_error, (), {}),
        Returns(None),
    ),
    "control: raise from a frame": lambda z, native: (
        (lambda: (lambda: int("x"))(), (), {}),
        Raises(ValueError, "invalid literal for int() with base 10: 'x'"),
    ),
    "control: a formatted error": lambda z, native: (
        (int, ("x",), {}),
        Raises(ValueError, "invalid literal for int() with base 10: 'x'"),
    ),
    "control: an error with a fixed text": lambda z, native: (
        (chr, (-1,), {}),
        Raises(ValueError, "chr() arg not in range(0x110000)"),
    ),
}
# The controls that show whether the interpreter keeps an error's message.
MESSAGE_CONTROLS = ("control: a formatted error", "control: an error with a fixed text")
RECORD_CASES = {name for name in CASES if name.startswith("record")}
# Swept as the first call only: the resumed fault's path makes nothing once
# that a warm call would skip, and its print makes a thousand allocations.
# 3.13 prints it through the traceback module, whose printing crashes in the
# interpreter under a failing allocation ("print as the default hook does"),
# and whose import spins under failing-onward injection: swept on 3.11 and
# 3.12, failing once only.
FIRST_ONLY = {name for name in CASES if "resumed fault" in name}
# The import: the extension module's own part (what `import zenti` runs once
# the file is found: dlopen, PyInit_zenti, the entry in sys.modules) under
# both modes, and the whole statement failing once (see CPYTHON_OWN).
IMPORTS = {"import": "native", "import statement": "statement"}
ONCE_ONLY = {"import statement", "control: import a pure-Python module"} | FIRST_ONLY


def build(name, z, native):
    """(function, args, kwargs) and the expected outcome."""
    if IMPORTS.get(name) == "native":
        import _imp

        return (_imp.create_dynamic, (importlib.util.find_spec("zenti"),), {}), ImportsModule()
    if IMPORTS.get(name) == "statement":
        return (__import__, ("zenti",), {}), ImportsModule()
    call, expect = (CONTROLS[name] if name in CONTROLS else CASES[name])(z, native)
    if expect is None:  # a fresh member equal to the class attribute
        expect = MemberOf(z.TradeSide, 1)
    return call, expect


class MemberOf:
    def __init__(self, cls, value):
        self.cls, self.value = cls, value

    def check(self, result, exc):
        if exc is not None:
            return f"raised {describe(exc)}"
        if type(result) is not self.cls or int(result) != self.value:
            return f"returned {result!r}"
        return None


# --- one point, in a forked child ------------------------------------------


# Where CPython fails under the same injection whatever the module does. Each
# was seen with a pure-Python (or CPython-only) equivalent in place of the
# zenti call, kept runnable as a control (CONTROLS):
#
# - 3.11 materialises the calling frame's frame object when a frame that has
#   one is popped, and when that allocation fails it clears the exception
#   that is propagating (frame.c, take_ownership): the caller then sees
#   "SystemError: error return without exception set" ("raise from a
#   frame"). And PyErr_WarnEx (_warnings.c, setup_context) crashes when the
#   frame object of the code that called the warning function cannot be
#   made, under failing-onward injection ("warn from a frame"). So every call
#   is made by `injected` itself, whose frame object exists before anything
#   is injected: no frame lies between it and the module, and none is made.
#
# - The default warnings.showwarning imports linecache and reads the source
#   line; under failing-onward injection the import machinery then spins for
#   good: the 3.11 eval loop retries an exception handler forever when it
#   cannot allocate the int of the instruction offset it pushes ("import a
#   pure-Python module" hangs the same way). The children record warnings
#   into a list instead, `injected` keeps its handlers at small offsets, and
#   `import zenti` as a whole statement is swept failing once only; its
#   native part is swept in both modes.
#
# The points below are left out of the verdict, counted as "excluded":
#
# - 3.11's PyType_FromSpec returns null without an exception when the copy
#   of the type's name cannot be allocated (typeobject.c, _ht_tpname; "a
#   heap type made natively" fails the same way): the import then reports
#   the class it was making with the module's stand-in SystemError as its
#   cause.
# - The import system's module locks raise RuntimeError "can't allocate
#   lock" (or "read lock") when a lock cannot be allocated ("import a
#   pure-Python module" gives the same).
# - 3.13's type_setattro turns a class dict that cannot grow into
#   AttributeError "type object ... has no attribute ..." ("set attributes on
#   a class" gives the same): the import reports the class part it was
#   setting with that as its cause.
# - Some 3.11 releases (Debian's 3.11.2 among them) raise the exception that
#   PyErr_Format or PyErr_SetString was given with no value at all when its
#   message cannot be made (errors.c, _PyErr_FormatV and _PyErr_SetString),
#   in place of the MemoryError: the call's own error without arguments ("a
#   formatted error" and "an error with a fixed text" give the same), or such
#   a TypeError relabelled with a parameter's name and no text after it.
#   Whether this interpreter does is asked of those controls, under the same
#   injection, the first time such an outcome is met.
# - When PyType_FromSpec fails for memory, the half-made type's dict can be
#   left corrupt, and a later collection or import crashes ("a heap type with
#   getsets made natively" crashes the same way on 3.11 to 3.13): such a
#   point is judged on its outcome, and the import is not made again.
def cpython_own(name, expect, onward, exc):
    """Why an outcome is CPython's own failure rather than the module's, or None."""
    if (
        name in IMPORTS
        and type(exc) is RuntimeError
        and exc.args
        and str(exc.args[0]).startswith(MODULE_ERROR_PREFIX + "class ")
    ):
        part = exc.__cause__
        cause = getattr(part, "__cause__", None)
        if (
            sys.version_info >= (3, 13)
            and type(part) is RuntimeError
            and type(cause) is AttributeError
            and str(cause).startswith("type object 'builtins.")
            and cause.__cause__ is None
        ):
            return "3.13's type_setattro reported a dict that could not grow as a missing attribute"
    if (
        name in IMPORTS
        and not onward
        and type(exc) is RuntimeError
        and exc.args
        and str(exc.args[0]).startswith(MODULE_ERROR_PREFIX + "class ")
    ):
        cause = exc.__cause__
        if (
            type(cause) is SystemError
            and cause.args == ("attempted to fetch exception but none was set",)
            and cause.__cause__ is None
        ):
            return "PyType_FromSpec failed without an exception"
    if message_lost(expect, exc) and interpreter_loses_messages():
        return "the interpreter raised the error without the message it could not make"
    if (
        IMPORTS.get(name) == "statement"
        and type(exc) is RuntimeError
        and exc.args in (("can't allocate lock",), ("can't allocate read lock",))
    ):
        return "the import system could not allocate a module lock"
    return None


def message_lost(expect, exc):
    """The call's own error without its message: bare, or a bare TypeError
    relabelled with its parameter's name (whose text it then ends in)."""
    if not isinstance(expect, Raises) or type(exc) is not expect.cls:
        return False
    return (
        exc.args == ()
        or type(exc) is TypeError
        and len(exc.args) == 1
        and isinstance(exc.args[0], str)
        and exc.args[0].startswith("argument '")
        and exc.args[0].endswith("': ")
        and exc.__cause__ is None
    )


def interpreter_loses_messages():
    """Whether the interpreter raises an error bare when its message cannot be
    allocated: the message controls swept failing once, in this process."""
    for name in MESSAGE_CONTROLS:
        (function, args, kwargs), expect = CONTROLS[name](None, "")
        for n in range(LIMIT):
            _, exc, _, pending = injected(function, args, kwargs, n, False)
            if message_lost(expect, exc):
                return True
            if pending:
                break
    return False


def type_creation_failed(exc):
    """Whether the import failed in PyType_FromSpec itself, for memory."""
    return (
        type(exc) is RuntimeError
        and bool(exc.args)
        and str(exc.args[0]).startswith(MODULE_ERROR_PREFIX + "class ")
        and type(exc.__cause__) is MemoryError
    )


def injected(function, args, kwargs, n, onward):
    """The call under injection: (result, exception, stray exception, failure still pending).

    Small on purpose: the 3.11 eval loop spins for good when, under
    failing-onward injection, it enters an exception handler at an
    instruction offset past the small ints (see CPYTHON_OWN), so every
    handler met while failures are injected lies near this function's start.
    Its own frame object is made first, so that no frame needs one made.
    """
    sys._getframe()
    result = exc = stray = pending = None
    _testcapi.set_nomemory(n, 0 if onward else n + 1)
    try:
        result = function(*args, **kwargs)
    except BaseException as e:
        exc = e
    # A call made with * and ** has its result taken unchecked: a builtin's
    # call, which allocates nothing here, finds an exception left set.
    try:
        len(())
    except SystemError as e:
        stray = e
    if not onward:
        pending = False
        try:
            for _ in range(n + 64):
                bytearray(16)
        except MemoryError:
            pending = True
    try:
        _testcapi.remove_mem_hooks()
    except SystemError as e:
        stray = stray or e
        _testcapi.remove_mem_hooks()
    return result, exc, stray, pending


def run_point(name, warm, native, n, onward):
    """The report of one point (a dict), made in the child."""
    gc.disable()
    warnings.simplefilter("always")
    seen = []
    warnings.showwarning = lambda message, *rest, **kwargs: seen.append(message)
    z = None
    if name not in IMPORTS and name not in CONTROLS:
        import zenti as z
    (function, args, kwargs), expect = build(name, z, native)
    if warm:
        try:
            result, exc = function(*args, **kwargs), None
        except BaseException as e:
            result, exc = None, e
        wrong = expect.check(result, exc)
        if wrong:
            return {"bad": f"the uninjected warm-up call {wrong}", "pending": True}
        del result, exc
    result, exc, stray, pending = injected(function, args, kwargs, n, onward)
    if stray is not None:
        return {"pending": pending, "bad": f"an exception was left set: {describe(stray)}"}
    report = {"pending": pending, "outcome": outcome_kind(expect, result, exc)}
    wrong = judge(expect, result, exc)
    if wrong:
        own = cpython_own(name, expect, onward, exc)
        if own is not None:
            report["excluded"] = own
        else:
            report["bad"] = wrong
            return report
    if name in IMPORTS and type_creation_failed(exc):
        report["excluded"] = "PyType_FromSpec failed for memory: CPython may have left a corrupt dict behind"
        return report
    del result, exc
    # Whatever happened, the module must answer the same call as before.
    try:
        again, exc = function(*args, **kwargs), None
    except BaseException as e:
        again, exc = None, e
    wrong = expect.check(again, exc)
    if wrong:
        report["bad"] = f"the call made again {wrong}"
    return report


def outcome_kind(expect, result, exc):
    if expect.check(result, exc) is None:
        return "the call's own"
    if exc is None:
        return "wrong value"
    if type(exc).__name__ == "InternalFault":
        return f"InternalFault {str(exc)[:40]}"
    return type(exc).__name__


def judge(expect, result, exc):
    """None when an outcome under injection is allowed."""
    if expect.check(result, exc) is None:
        return None
    if exc is None:
        return expect.check(result, exc)
    if type(exc) is MemoryError:
        return None
    kind = f"{type(exc).__module__}.{type(exc).__qualname__}"
    if kind == "zenti.InternalFault" and len(exc.args) == 1 and isinstance(exc.args[0], str):
        text = exc.args[0]
        if text in FAULT_TEXTS or text.startswith(FAULT_PREFIXES):
            return None
    if (
        isinstance(expect, ImportsModule)
        and type(exc) is RuntimeError
        and exc.args
        and str(exc.args[0]).startswith(MODULE_ERROR_PREFIX)
    ):
        root = exc
        while root.__cause__ is not None:
            root = root.__cause__
        if type(root) is MemoryError:
            return None
    return f"raised {describe(exc)}"


def child(name, warm, native, n, onward, out_fd):
    try:
        report = run_point(name, warm, native, n, onward)
    except BaseException as e:  # the harness itself failed: still a report
        try:
            _testcapi.remove_mem_hooks()
        except BaseException:
            pass
        report = {"bad": f"harness error {describe(e)}", "pending": True}  # ends the sweep
    os.write(out_fd, json.dumps(report).encode())
    if _exit_with_handlers is not None:
        _exit_with_handlers(0)
    os._exit(0)


# A coverage build writes its counts from an exit handler, which os._exit
# skips: with ZENTI_NOMEMORY_COVERAGE set, a child leaves through the C
# library's exit instead, which runs the handlers but not the interpreter's
# finalisation (.ci/sweep-reach).
_exit_with_handlers = None
if os.environ.get("ZENTI_NOMEMORY_COVERAGE"):
    import ctypes

    _exit_with_handlers = ctypes.CDLL(None).exit


# --- the sweep ---------------------------------------------------------------


def spawn(name, warm, native, n, onward, errdir):
    r, w = os.pipe()
    err = os.path.join(errdir, f"{n}-{int(onward)}")
    pid = os.fork()
    if pid == 0:
        os.close(r)
        fd = os.open(err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.dup2(fd, 2)
        os.close(fd)
        child(name, warm, native, n, onward, w)
    os.close(w)
    return pid, r, err


def collect(pid, r, err, deadline):
    chunks = []
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(r)
            return {"bad": f"no answer in {POINT_TIMEOUT:.0f} s"}, stderr_of(err)
        import select

        ready, _, _ = select.select([r], [], [], remaining)
        if ready:
            chunk = os.read(r, 1 << 16)
            if not chunk:
                break
            chunks.append(chunk)
    os.close(r)
    _, status = os.waitpid(pid, 0)
    text = b"".join(chunks)
    if os.WIFSIGNALED(status):
        report = {"bad": f"crashed: {signal.Signals(os.WTERMSIG(status)).name}"}
    elif os.WEXITSTATUS(status) != 0 or not text:
        report = {"bad": f"ended with exit status {os.WEXITSTATUS(status)} and no report"}
    else:
        report = json.loads(text)
    return report, stderr_of(err) if "bad" in report else ""


def stderr_of(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return ""
    return data.decode("utf-8", "replace")[-1500:]


def sweep(name, warm, native, jobs):
    if name in IMPORTS:
        # The import machinery's caches, so that a child's own import of the
        # module is quick; the module itself is imported only in the children.
        importlib.util.find_spec("zenti")
    elif name not in CONTROLS:
        # Imported here, nothing called: each child meets a module as a fresh
        # process's import leaves it, and loads none of it again (that load
        # was most of a point's time).
        import zenti  # noqa: F401

        if name in RECORD_CASES:
            _records(native)
            sys.path.pop(0)
    bad, points, excluded, outcomes = [], 0, {}, {}
    end = None  # the n at which the call ran out of allocations
    queue = []  # (n, onward) still to run, in order
    n_next = 0
    running = {}
    with tempfile.TemporaryDirectory(prefix="zenti-nomemory-") as errdir:
        while True:
            while len(running) < jobs:
                if not queue:
                    if end is not None or n_next > LIMIT:
                        break
                    queue += [(n_next, False)] if name in ONCE_ONLY else [(n_next, False), (n_next, True)]
                    n_next += 1
                n, onward = queue.pop(0)
                if end is not None and n > end:
                    continue
                pid, r, err = spawn(name, warm, native, n, onward, errdir)
                running[pid] = (n, onward, r, err, time.monotonic() + POINT_TIMEOUT)
            if not running:
                break
            # Wait for the oldest point: points finish in roughly that order.
            pid = min(running, key=lambda p: (running[p][0], running[p][1]))
            n, onward, r, err, deadline = running.pop(pid)
            report, stderr = collect(pid, r, err, deadline)
            try:
                os.unlink(err)
            except OSError:
                pass
            if end is not None and n > end:
                continue
            points += 1
            if "outcome" in report:
                outcomes[report["outcome"]] = outcomes.get(report["outcome"], 0) + 1
            if "excluded" in report:
                excluded[report["excluded"]] = excluded.get(report["excluded"], 0) + 1
            if "bad" in report:
                bad.append({"n": n, "mode": "onward" if onward else "once", "what": report["bad"], "stderr": stderr})
            if report.get("pending") and (end is None or n < end):
                end = n
        if end is None:
            bad.append(
                {"n": LIMIT, "mode": "once", "what": f"the call made more than {LIMIT} allocations", "stderr": ""}
            )
    return {
        "case": name,
        "warm": warm,
        "points": points,
        "allocations": end,
        "excluded": excluded,
        "outcomes": outcomes,
        "bad": bad,
    }


def serve(jobs):
    """Sweeps one after another in this interpreter, which only forks: it
    calls nothing of the module, so each sweep's children meet the module as
    the first one's do. Not the import's sweeps, which need an interpreter
    that has not imported it."""
    for line in sys.stdin:
        name, warmth, native = json.loads(line)
        try:
            if name in IMPORTS:
                raise ValueError(f"{name!r} is swept in an interpreter of its own")
            result = sweep(name, warmth == "warm", native, jobs)
        except Exception as e:
            result = {"error": describe(e)}
        print(json.dumps(result), flush=True)


def main(argv):
    jobs = int(os.environ.get("ZENTI_NOMEMORY_JOBS", "0")) or len(os.sched_getaffinity(0))
    if argv[1] == "--all":  # every sweep of the test, with its size: --all NATIVE_BUILD
        total = 0
        # The imports first: the other sweeps leave the module imported here.
        for name in list(IMPORTS) + list(CASES):
            for warmth in ("first",) if name in IMPORTS or name in FIRST_ONLY else ("first", "warm"):
                result = sweep(name, warmth == "warm", argv[2], jobs)
                total += result["points"]
                print(
                    f"{name:36} {warmth:5} {result['points']:5} points, {result['allocations']} allocations, "
                    f"{len(result['bad'])} failing, excluded {result['excluded'] or 'none'}",
                    flush=True,
                )
        print(f"{total} points")
        return
    if argv[1] == "--serve":  # sweeps asked for on stdin: one JSON line [CASE, warmth, NATIVE_BUILD] each way
        serve(jobs)
        return
    name, warmth = argv[1], argv[2]
    native = argv[3] if len(argv) > 3 else ""
    if len(argv) > 5:  # one point in this process, for a debugger: ... N once|onward
        print(json.dumps(run_point(name, warmth == "warm", native, int(argv[4]), argv[5] == "onward")))
        return
    result = sweep(name, warmth == "warm", native, jobs)
    print(json.dumps(result))


if __name__ == "__main__":
    main(sys.argv)

"""Forged and look-alike objects, odd texts in errors, and faults under hostile hooks.

Anything that can crash runs in a fresh interpreter of its own.
"""

import datetime as dt
import os
import subprocess
import sys
import textwrap

import pytest
import zenti

UTC = dt.UTC
ZERO = dt.timezone(dt.timedelta(0))
DATE = "invalid or out-of-range date"
TIME = "invalid or out-of-range time"
RECORDS = ["Pair", "Candle", "Order", "Position"]
MAKE = {
    "Pair": "zt.make_pair(1, 'BTC/USDT', 'BTC', 'USDT', 0.5, 1.0, 2.0)",
    "Candle": "zt.make_candle(0, 'X', 3, (2024, 3, 5, 0, 0), (2024, 3, 5, 60, 0), 1, 2, 0, 1, 5, 6, 7)",
    "Order": "zt.make_order('1', 0, 1, 1, 'X', 2, 3.0, 4.0, 1.0, 4.5, 0.01, (2024, 3, 5, 0, 0))",
    "Position": "zt.make_position(1, 'ETH-PERP', 1, 2.0, 3000.0, -125)",
}
MODULE_DIR = os.path.dirname(zenti.__file__)


def forged(fields, cls=dt.datetime, tzinfo=UTC):
    """A datetime from raw stored fields: the pickle state skips every check but the month's."""
    year, month, day, hour, minute, second, micro = (tuple(fields) + (0,) * 7)[:7]
    state = bytes(
        [year >> 8, year & 0xFF, month, day, hour, minute, second, micro >> 16, (micro >> 8) & 0xFF, micro & 0xFF]
    )
    return cls(state, tzinfo)


class SubDateTime(dt.datetime):
    pass


def run(code, *, executable=sys.executable, **env):
    base = {k: v for k, v in os.environ.items() if k not in ("ZENTI_TRACE", "ZENTI_ERROR_TRACE")}
    base.update(env)
    return subprocess.run(
        [executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, env=base, timeout=120
    )


# --- forged datetimes --------------------------------------------------------

# The fields test_exchange.py does not already hold, each on the inline path
# (exactly a datetime with the UTC singleton) and the checked one (a subclass,
# or a zone equal to UTC).
FORGED = [
    ((2024, 1, 32), DATE),
    ((2024, 1, 255), DATE),
    ((2024, 2, 30, 23, 59, 59, 999999), DATE),
    ((2100, 2, 29), DATE),
    ((2024, 1, 1, 23, 255), TIME),
    ((2024, 1, 1, 23, 59, 255), TIME),
    ((2024, 1, 1, 0, 0, 0, 1000000), TIME),
    ((2024, 1, 1, 0, 0, 0, 2**24 - 1), TIME),
    ((2024, 1, 1, 0, 0, 59, 2**24 - 1), TIME),
    # The leap second test_exchange.py accepts at second 59, at its last microsecond.
    ((2024, 1, 1, 0, 0, 59, 1999999), "2024-01-01T00:00:60.999999+00:00"),
]
WAYS = [
    pytest.param(dt.datetime, UTC, id="inline"),
    pytest.param(SubDateTime, UTC, id="subclass"),
    pytest.param(dt.datetime, ZERO, id="equal zone"),
]


@pytest.mark.parametrize("cls, tzinfo", WAYS)
@pytest.mark.parametrize("fields, outcome", FORGED)
def test_forged_fields(fields, outcome, cls, tzinfo):
    value = forged(fields, cls, tzinfo)
    if outcome in (DATE, TIME):
        for function in (zenti.date_to_str, zenti.truncate_to_day):
            with pytest.raises(ValueError) as e:
                function(value)
            assert type(e.value) is ValueError and e.value.args == (outcome,)
    else:
        assert zenti.date_to_str(value) == outcome
        assert zenti.truncate_to_day(value) == dt.datetime(*fields[:3], tzinfo=UTC)


@pytest.mark.parametrize("month", [0, 13, 255])
def test_the_state_cannot_carry_a_month_outside_the_year(month):
    # So a forged month never reaches the module; every other field can.
    with pytest.raises(TypeError):
        forged((2024, month, 1))


# Run apart: date_to_str reads past a table, which the sanitizers stop.
@pytest.mark.parametrize("year", [10000, 65535])
@pytest.mark.parametrize("name", ["date_to_str", "truncate_to_day"])
@pytest.mark.parametrize("way", ["inline", "subclass", "equal zone"])
def test_forged_year_past_9999_is_refused(name, year, way):
    ran = run(f"""
        import datetime as dt, zenti
        cls = dt.datetime if {way!r} != "subclass" else type("Sub", (dt.datetime,), {{}})
        tz = dt.timezone(dt.timedelta(0)) if {way!r} == "equal zone" else dt.timezone.utc
        value = cls(bytes([{year >> 8}, {year & 0xFF}, 1, 1, 0, 0, 0, 0, 0, 0]), tz)
        try:
            print(repr(zenti.{name}(value)))
        except BaseException as e:
            print(type(e).__name__, e.args)
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout == f"ValueError {(DATE,)!r}\n"


# --- look-alike classes --------------------------------------------------------


def look_alike(name, kind):
    """Source of a class that Python code could put in place of zenti.<name>."""
    if kind == "same name and size":
        return (
            f"type('builtins.{name}', (), {{'__slots__': tuple(f's{{i}}' for i in "
            f"range((zenti.{name}.__basicsize__ - object.__basicsize__) // 8))}})"
        )
    if kind == "another record class":
        return "zenti.Position" if name != "Position" else "zenti.Pair"
    return "None"


# The C API's routines make the module's own classes, whatever the module's
# attributes hold and whatever the classes are called.
@pytest.mark.parametrize("kind", ["same name and size", "another record class", "not a class", "renamed"])
@pytest.mark.parametrize("name", RECORDS)
def test_the_c_api_makes_its_own_classes_whatever_python_changed(native_build, name, kind):
    ran = run(f"""
        import sys
        sys.path.insert(0, {str(native_build)!r})
        import zenti, zenti_testing as zt
        real = zenti.{name}
        if {kind!r} == "renamed":
            real.__name__ = real.__qualname__ = "Renamed"
            real.__module__ = "elsewhere"
        else:
            zenti.{name} = {look_alike(name, kind)}
        made = {MAKE[name]}
        print(type(made) is real, type(made).__name__)
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout == f"True {'Renamed' if kind == 'renamed' else name}\n"


# A consumer's import when the module's capsule was taken away or replaced.
@pytest.mark.parametrize(
    "replace, outcome",
    [
        ("del zenti._C_API", "AttributeError (\"module 'zenti' has no attribute '_C_API'\",)"),
        ("zenti._C_API = datetime.datetime_CAPI", "ValueError ('PyCapsule_GetPointer called with incorrect name',)"),
        ("zenti._C_API = None", "ValueError ('PyCapsule_GetPointer called with invalid PyCapsule object',)"),
    ],
)
def test_a_consumer_without_the_modules_capsule(native_build, replace, outcome):
    ran = run(f"""
        import datetime, sys
        sys.path.insert(0, {str(native_build)!r})
        import zenti
        {replace}
        try:
            import zenti_testing
        except BaseException as e:
            print(type(e).__name__, e.args)
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout == outcome + "\n"


@pytest.mark.parametrize("name", RECORDS + ["RunMode", "OrderStatus"])
def test_no_subclass_can_stand_in(name):
    with pytest.raises(TypeError) as e:
        type(f"builtins.{name}", (getattr(zenti, name),), {})
    assert e.value.args == (f"type 'builtins.{name}' is not an acceptable base type",)


def test_record_fields_make_the_modules_own_members_whatever_the_module_holds(zt):
    order = zt.make_order("1", 0, 1, 1, "X", 2, 3.0, 4.0, 1.0, 4.5, 0.01, (2024, 3, 5, 0, 0))
    real = zenti.TradeSide
    try:
        zenti.TradeSide = type("builtins.TradeSide", (), {"__slots__": ("v",)})
        side = order.side
    finally:
        zenti.TradeSide = real
    assert type(side) is real and side == real.Short and repr(side) == "TradeSide.Short"


class MemberLookAlike:
    """Same name, same size as a member, but made by Python."""

    __slots__ = ("value",)

    def __init__(self, value):
        self.value = value


MemberLookAlike.__name__ = MemberLookAlike.__qualname__ = "builtins.RunMode"


class IndexLookAlike(MemberLookAlike):
    __slots__ = ()

    def __index__(self):
        return self.value


@pytest.mark.parametrize(
    "other, equal",
    [
        (MemberLookAlike(2), False),
        (IndexLookAlike(2), True),  # an __index__ object is an integer, whatever its name
        (IndexLookAlike(1), False),
    ],
)
def test_member_look_alikes_compare_as_what_they_are(other, equal):
    live = zenti.RunMode.Live
    assert (live == other) is equal and (live != other) is not equal
    with pytest.raises(TypeError):
        live < other


# --- odd texts in errors -------------------------------------------------------


class SurrogateIndex:
    def __index__(self):
        raise TypeError("bad \ud800")


class SurrogateFloat:
    def __float__(self):
        raise TypeError("bad \ud800")


class SurrogateZone(dt.tzinfo):
    def __eq__(self, other):
        raise TypeError("bad \ud800")

    __hash__ = object.__hash__


@pytest.mark.parametrize(
    "call, param",
    [
        (lambda: zenti.ms_to_date(SurrogateIndex()), "ts"),
        (lambda: zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=SurrogateZone())), "d"),
        (lambda: zenti.truncate_to_day(dt.datetime(2024, 1, 1, tzinfo=SurrogateZone())), "date"),
        (lambda: zenti.safe_float(SurrogateFloat(), 2), "value"),
        (lambda: zenti.safe_float(1.5, SurrogateIndex()), "decimals"),
    ],
)
def test_relabelled_text_with_a_lone_surrogate(call, param):
    with pytest.raises(TypeError) as e:
        call()
    assert type(e.value) is TypeError and e.value.args == (f"argument '{param}': bad \ud800",)


def test_error_trace_through_an_executable_path_that_is_not_utf8(tmp_path):
    link = os.path.join(os.fsencode(tmp_path), b"py\xff")
    os.symlink(sys.executable, link)
    ran = run(
        """
        import zenti
        try:
            zenti.str_to_date("x")
        except BaseException as e:
            print(type(e).__name__, repr(str(e).partition("\\n")[0]))
    """,
        executable=link,
        ZENTI_ERROR_TRACE="1",
        PYTHONPATH=os.pathsep.join([MODULE_DIR] + [p for p in [os.environ.get("PYTHONPATH")] if p]),
    )
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout == "RuntimeError 'premature end of input'\n"


# --- faults under hostile hooks --------------------------------------------------

FAULTS = {
    "not implemented": ("zenti.safe_float(1.0, 2)", "InternalFault ('not yet implemented',)"),
    # The one allocation of a warm date_to_str is its text.
    "value not built": (
        "_testcapi.set_nomemory(0, 1); zenti.date_to_str(D)",
        "InternalFault ('Python API call failed',)",
    ),
    "fault coming back through Python": (
        "zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone()))",
        "InternalFault ('not yet implemented',)",
    ),
}


@pytest.mark.parametrize("hook", ["default", "SystemExit"])
@pytest.mark.parametrize("fault", list(FAULTS))
def test_a_fault_leaves_the_process_and_sys_alone(run_python, fault, hook):
    call, outcome = FAULTS[fault]
    ran = run_python(f"""
        import datetime as dt, sys, _testcapi, zenti
        D = dt.datetime(2024, 3, 5, tzinfo=dt.timezone.utc)
        try:
            zenti.safe_float(1.0, 2)
        except BaseException as e:
            fetched = e
        class Zone(dt.tzinfo):
            def __eq__(self, other):
                raise fetched
        zenti.date_to_str(D)
        if {hook!r} == "SystemExit":
            def hook(*args):
                raise SystemExit(7)
            sys.excepthook = hook
        try:
            {call}
        except BaseException as e:
            _testcapi.remove_mem_hooks()
            print(type(e).__name__, e.args)
        print([n for n in ("last_type", "last_value", "last_traceback", "last_exc") if hasattr(sys, n)])
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout.splitlines() == [outcome, "[]"]


# An InternalFault coming back through Python whose text calls the module
# again, where the next such fault resumes, down to depth 0. Its text is made
# once per level: before, each level made it twice (3.11 and 3.12) or four
# times (3.13), each time with all the levels below.
REENTRANT_FAULT_TEXT = """
    import datetime as dt, zenti
    try:
        zenti.safe_float(1.0, 2)
    except BaseException as e:
        Fault = type(e)
    made = []

    class Text:
        def __init__(self, depth):
            self.depth = depth

        def __str__(self):
            made.append(self.depth)
            if self.depth:
                try:
                    zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone(self.depth - 1)))
                except Fault as e:
                    assert e.args == (f"level {self.depth - 1}",), e.args
            return f"level {self.depth}"

    class Zone(dt.tzinfo):
        def __init__(self, depth):
            self.depth = depth

        def __eq__(self, other):
            raise Fault(Text(self.depth))

        __hash__ = object.__hash__

    try:
        zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone(DEPTH)))
    except BaseException as e:
        print(type(e).__name__, e.args)
    print(sorted(made, reverse=True))
"""


@pytest.mark.parametrize("depth", [0, 1, 6])
def test_a_resumed_fault_is_made_text_once(run_python, depth):
    ran = run_python(REENTRANT_FAULT_TEXT.replace("DEPTH", str(depth)))
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout.splitlines() == [f"InternalFault ('level {depth}',)", str(list(range(depth, -1, -1)))]
    assert ran.stderr.count("resuming an internal fault that was fetched from Python") == depth + 1


# A fault raised by a comparison the module calls: SETUP defines that
# comparison, raise_fault, and `same`, what the call's error is compared
# with; Fault is the InternalFault class.
RESUMED = """
    import datetime as dt, zenti
    try:
        zenti.safe_float(1.0, 2)
    except BaseException as e:
        Fault = type(e)
    SETUP

    class Zone(dt.tzinfo):
        __eq__ = raise_fault
        __hash__ = object.__hash__

    try:
        zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone()))
    except BaseException as e:
        print(type(e).__name__, ascii(e.args), e is same)
"""
NOTICE = "resuming an internal fault that was fetched from Python"
CAUSE_LINE = "The above exception was the direct cause of the following exception:"
CONTEXT_LINE = "During handling of the above exception, another exception occurred:"
CHAIN_LINES = ["KeyError: 'the cause'", CAUSE_LINE, "KeyError: 'the context'", CONTEXT_LINE]


def resumed(setup, after=""):
    return RESUMED.replace("    SETUP\n", textwrap.indent(textwrap.dedent(setup), "    ")) + textwrap.indent(
        textwrap.dedent(after), "    "
    )


# The caller's fault stays its own: kept and raised again, it is as it was;
# what is printed is a copy with the text made once and the caller's chain.
@pytest.mark.parametrize(
    "chain, shown",
    [
        ("", []),
        ("kept.__cause__ = KeyError('the cause')", CHAIN_LINES[:2]),
        ("kept.__context__ = KeyError('the context')", CHAIN_LINES[2:]),
        ("kept.__context__ = KeyError('the context'); kept.__suppress_context__ = True", []),
    ],
)
def test_a_resumed_fault_leaves_the_callers_exception_alone(run_python, chain, shown):
    ran = run_python(
        resumed(
            f"""
        class Text:
            def __str__(self):
                return "kept text"

        same = kept = Fault(Text())
        {chain}
        args, raised = kept.args, []

        def raise_fault(self, other):
            try:
                raise kept
            except Fault as e:
                raised[:] = [e.__traceback__, e.__cause__, e.__context__, e.__suppress_context__]
                raise
    """,
            """
        left = [kept.__traceback__, kept.__cause__, kept.__context__, kept.__suppress_context__]
        print(kept.args is args, [a is b for a, b in zip(raised, left)], len(raised))
    """,
        )
    )
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout.splitlines() == ["InternalFault ('kept text',) False", "True [True, True, True, True] 4"]
    lines = ran.stderr.splitlines()
    assert lines[-1] == "zenti.InternalFault: kept text"
    assert [line for line in CHAIN_LINES if line in lines] == shown, ran.stderr


# What the str() of a resumed fault's text raises: what is not an Exception
# (an InternalFault too) goes on as the call's error, before any notice; an
# Exception leaves a stand-in text.
@pytest.mark.parametrize(
    "raised, outcome",
    [
        ("KeyboardInterrupt()", "KeyboardInterrupt () True"),
        ("SystemExit(3)", "SystemExit (3,) True"),
        ("GeneratorExit('closed')", "GeneratorExit ('closed',) True"),
        ("Fault('from the text')", "InternalFault ('from the text',) True"),
        ("ValueError('no text')", "InternalFault ('<the message of the internal fault could not be read>',) False"),
    ],
)
def test_a_resumed_fault_whose_text_raises(run_python, raised, outcome):
    ran = run_python(
        resumed(f"""
        same = {raised}

        class Text:
            def __str__(self):
                raise same

        def raise_fault(self, other):
            raise Fault(Text())
    """)
    )
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout.splitlines() == [outcome]
    propagates = outcome.endswith(" True")
    assert ran.stderr.count(NOTICE) == (0 if propagates else 1), ran.stderr


# Any str is a fault's text, lone surrogates too (a file name taken from the
# system); standard error shows it escaped.
def test_a_resumed_fault_text_with_lone_surrogates(run_python):
    ran = run_python(
        resumed("""
        same = None
        text = "cannot read /data/caf\\udce9.csv"

        def raise_fault(self, other):
            raise Fault(text)
    """)
    )
    assert ran.returncode == 0, ran.stderr[-3000:]
    # ascii() shows the str itself: one escaped code point, not a backslash.
    assert ran.stdout.splitlines() == ["InternalFault ('cannot read /data/caf\\udce9.csv',) False"]
    assert ran.stderr.splitlines()[-1] == "zenti.InternalFault: cannot read /data/caf\\udce9.csv"


# Error texts whose str cannot be allocated: the first allocation of each
# warm call is its text, which must end in the fault, with the MemoryError
# printed, never in a bare MemoryError.
TEXT_NOT_MADE = {
    "no tzinfo": "zenti.date_to_str(NAIVE)",
    "not UTC": "zenti.truncate_to_day(OTHER)",
    "forged date": "zenti.date_to_str(FORGED_DATE)",
    "forged time": "zenti.date_to_str(FORGED_TIME)",
    "decimals out of range": "zenti.safe_float(1.5, -1)",
    "no constructor": "zenti.Candle()",
}


@pytest.mark.parametrize("call", list(TEXT_NOT_MADE.values()), ids=list(TEXT_NOT_MADE))
def test_an_error_text_that_cannot_be_made_is_a_fault(run_python, call):
    ran = run_python(f"""
        import datetime as dt, _testcapi, zenti
        UTC = dt.timezone.utc
        NAIVE, OTHER = dt.datetime(2024, 3, 5), dt.datetime(2024, 3, 5, tzinfo=dt.timezone(dt.timedelta(hours=1)))
        FORGED_DATE = dt.datetime(bytes([7, 232, 2, 30, 0, 0, 0, 0, 0, 0]), UTC)
        FORGED_TIME = dt.datetime(bytes([7, 232, 1, 1, 0, 61, 0, 0, 0, 0]), UTC)
        for injected in (False, True):
            try:
                if injected:
                    _testcapi.set_nomemory(0, 1); {call}
                else:
                    {call}
            except BaseException as e:
                _testcapi.remove_mem_hooks()
                print(type(e).__name__, e.args)
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    first, second = ran.stdout.splitlines()
    assert second == "InternalFault ('Python API call failed',)", first
    assert ran.stderr.startswith("MemoryError\n\nthread '<unnamed>' hit an internal fault at ")
    assert ran.stderr.splitlines()[3] == "Python API call failed"


# The same for a fault's own text: the fault of a body whose message cannot be
# made is the fault "Python API call failed" (the first, uninjected call
# reports the body's fault, with the hint).
def test_a_fault_whose_text_cannot_be_made(run_python):
    ran = run_python("""
        import _testcapi, zenti
        for injected in (False, True):
            try:
                if injected:
                    _testcapi.set_nomemory(0, 1); zenti.safe_float(1.0, 2)
                else:
                    zenti.safe_float(1.0, 2)
            except BaseException as e:
                _testcapi.remove_mem_hooks()
                print(type(e).__name__, e.args)
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout.splitlines() == [
        "InternalFault ('not yet implemented',)",
        "InternalFault ('Python API call failed',)",
    ]
    reports = ran.stderr.split("\nthread '<unnamed>' hit an internal fault at ")
    assert reports[0] == "" and len(reports) == 4, ran.stderr
    assert reports[2].splitlines()[1:] == ["not yet implemented", "MemoryError"], ran.stderr
    assert reports[3].startswith("src/call/") and reports[3].splitlines()[1] == "Python API call failed"

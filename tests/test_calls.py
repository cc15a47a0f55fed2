"""Call conventions: argument errors, labelling, module errors, faults."""

import datetime as dt
import os
import pathlib
import re
import shutil
import struct
import sys

import pytest
import zenti
from conftest import ELF

UTC = dt.UTC
# Set by .ci/clang for a build with ZENTI_TRACE_DLADDR_ONLY, whose traces name
# frames by dladdr alone: the module's own, hidden, functions go unnamed and
# are placed by their offset in the module. So do all traces where there is
# no ELF symbol table to read (macOS); Windows's name no frame at all.
DLADDR_ONLY = os.environ.get("ZENTI_TEST_TRACE_DLADDR_ONLY") == "1" or not ELF
OTHERS_NAMED = sys.platform != "win32"
UNNAMED_OWN_FRAME = re.compile(r"^ +\d+: <unknown>\n +at zenti\.[^\s+]+\+0x[0-9a-f]+$", re.M)
# A frame of a trace: its number, its name (or <unknown>) and the object it is in.
FRAME = re.compile(r"^ +(\d+): (.*)\n +at (\S+)\+0x[0-9a-f]+$", re.M)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: zenti.str_to_date(), "str_to_date() missing 1 required positional argument: 's'"),
        (lambda: zenti.safe_float(), "safe_float() missing 2 required positional arguments: 'value' and 'decimals'"),
        (lambda: zenti.safe_float(decimals=2), "safe_float() missing 1 required positional argument: 'value'"),
        (lambda: zenti.safe_float(1.0), "safe_float() missing 1 required positional argument: 'decimals'"),
        (lambda: zenti.safe_float(1.0, 2, 3), "safe_float() takes 2 positional arguments but 3 were given"),
        (lambda: zenti.ms_to_date(1, 2), "ms_to_date() takes 1 positional arguments but 2 were given"),
        (
            lambda: zenti.truncate_to_day(1, 2, date=3),
            "truncate_to_day() takes 1 positional arguments but 2 were given",
        ),
        (lambda: zenti.date_to_str(x=1), "date_to_str() got an unexpected keyword argument 'x'"),
        (lambda: zenti.ms_to_date(TS=1), "ms_to_date() got an unexpected keyword argument 'TS'"),
        (lambda: zenti.ms_to_date(ts=1, x=2), "ms_to_date() got an unexpected keyword argument 'x'"),
        (lambda: zenti.ms_to_date(**{"\udc80": 1}), "ms_to_date() got an unexpected keyword argument '\udc80'"),
        (lambda: zenti.safe_float(1.0, value=2.0), "safe_float() got multiple values for argument 'value'"),
        (lambda: zenti.safe_float(1.0, x=2.0), "safe_float() got an unexpected keyword argument 'x'"),
        (lambda: zenti.str_to_date(5), "argument 's': 'int' object cannot be converted to 'PyString'"),
        (
            lambda: zenti.truncate_to_day(dt.datetime(2024, 1, 1)),
            "argument 'date': expected a datetime with non-None tzinfo",
        ),
    ],
)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as e:
        call()
    assert type(e.value) is TypeError
    assert e.value.args == (message,)


def not_interned(name):
    made = "".join(["", name[:1], name[1:]])
    return made if len(name) > 1 else name  # one-character strs are the interpreter's own


STAMP = dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC)


@pytest.mark.parametrize(
    "name, positional, keyword",
    [
        ("str_to_date", ("2024-03-05T14:30:00.123456+08:00",), "s"),
        ("str_to_date", ("2024-03-05 14:30:00Z",), "s"),
        ("date_to_str", (STAMP,), "d"),
        ("truncate_to_day", (STAMP,), "date"),
        ("ms_to_date", (1700000000123,), "ts"),
    ],
)
def test_keyword_calls_match_positional_ones(name, positional, keyword):
    f = getattr(zenti, name)
    want = f(*positional)
    assert f(**{keyword: positional[0]}) == want
    assert f(**{not_interned(keyword): positional[0]}) == want
    assert f(**{sys.intern(not_interned(keyword)): positional[0]}) == want


@pytest.mark.parametrize(
    "kwargs",
    [
        {"decimals": 2},
        {not_interned("decimals"): 2},
        {sys.intern(not_interned("decimals")): 2},
    ],
)
def test_last_parameter_by_keyword(kwargs, capfd):
    with pytest.raises(BaseException) as e:
        zenti.safe_float(1.5, **kwargs)
    assert type(e.value).__name__ == "InternalFault" and e.value.args == ("not yet implemented",)
    capfd.readouterr()


def test_labelled_error_keeps_the_conversions_cause():
    class Zone(dt.tzinfo):
        def __eq__(self, other):
            try:
                raise KeyError("inner")
            except KeyError as inner:
                raise TypeError("zone refused") from inner

    with pytest.raises(TypeError) as e:
        zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone()))
    assert e.value.args == ("argument 'd': zone refused",)
    assert isinstance(e.value.__cause__, KeyError)
    assert e.value.__suppress_context__

    with pytest.raises(TypeError) as e:
        zenti.str_to_date(5)
    assert e.value.__cause__ is None and e.value.__suppress_context__


def test_errors_other_than_type_errors_pass_unchanged():
    class Refusal(TypeError):
        pass

    class Zone(dt.tzinfo):
        def __eq__(self, other):
            raise Refusal("mine")

    with pytest.raises(Refusal) as e:
        zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone()))
    assert e.value.args == ("mine",)
    with pytest.raises(OverflowError):
        zenti.ms_to_date(2**63)


def test_conversion_error_falls_back_when_the_type_name_cannot_be_read():
    class Odd:
        pass

    Odd.__qualname__ = "\ud800"
    with pytest.raises(TypeError) as e:
        zenti.str_to_date(Odd())
    assert e.value.args == ("argument 's': '<failed to extract type name>' object cannot be converted to 'PyString'",)


def test_module_error_is_a_runtime_error_with_only_its_message():
    with pytest.raises(RuntimeError) as e:
        zenti.str_to_date("2024-03-05")
    assert type(e.value) is RuntimeError
    assert e.value.args == ("premature end of input",)
    assert e.value.__cause__ is None


@pytest.mark.parametrize(
    "env, traced",
    [
        ({}, False),
        ({"ZENTI_TRACE": "0"}, False),
        ({"ZENTI_TRACE": "1"}, True),
        ({"ZENTI_ERROR_TRACE": "1"}, True),
        ({"ZENTI_ERROR_TRACE": "0", "ZENTI_TRACE": "1"}, False),
        ({"ZENTI_ERROR_TRACE": "", "ZENTI_TRACE": "0"}, True),
    ],
)
def test_module_error_trace_setting(run_python, env, traced):
    ran = run_python(
        """
        import zenti
        try:
            zenti.str_to_date("2024-03-05")
        except RuntimeError as e:
            print(repr(str(e)))
    """,
        **env,
    )
    assert ran.returncode == 0, ran.stderr
    text = eval(ran.stdout)
    if traced:
        head, _, frames = text.partition("\n\nStack backtrace:\n")
        assert head == "premature end of input"
        if DLADDR_ONLY:
            assert "str_to_date" not in frames and UNNAMED_OWN_FRAME.search(frames), frames
        else:
            assert "str_to_date" in frames
        assert frames == frames.rstrip()
    else:
        assert text == "premature end of input"


FAULT = """
    import zenti
    for _ in range(2):
        try:
            try:
                zenti.safe_float(1.0, 2)
            except Exception:
                print("caught as Exception")
        except BaseException as e:
            print(type(e).__module__, type(e).__name__, e.args, isinstance(e, Exception))
"""


def test_internal_fault_class_is_made_at_the_first_fault(run_python):
    ran = run_python("""
        import zenti
        def made():
            return [c.__name__ for c in BaseException.__subclasses__() if c.__name__ == "InternalFault"]
        print(made())
        try:
            zenti.safe_float(1.0, 2)
        except BaseException as e:
            print(made(), type(e).__bases__ == (BaseException,))
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.splitlines() == ["[]", "['InternalFault'] True"]


def test_internal_fault_escapes_except_exception_and_reports(run_python):
    ran = run_python(FAULT)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.splitlines() == ["zenti InternalFault ('not yet implemented',) False"] * 2
    lines = ran.stderr.splitlines()
    assert lines[0] == ""
    assert lines[1].startswith("thread '<unnamed>' hit an internal fault at src/helpers/safe_float.cpp:")
    assert lines[1].endswith(":")
    assert lines[2] == "not yet implemented"
    assert ran.stderr.count("ZENTI_TRACE=1") == 1  # the hint comes with the first fault only
    assert ran.stderr.count("hit an internal fault") == 2
    assert "stack trace:" not in ran.stderr


@pytest.mark.parametrize("value, full", [("1", False), ("full", True)])
def test_internal_fault_report_with_trace(run_python, value, full):
    ran = run_python(FAULT, ZENTI_TRACE=value)
    assert ran.returncode == 0, ran.stderr
    report = ran.stderr.split("\nthread ")[1]
    assert "stack trace:\n" in report
    assert "safe_float" in report
    if DLADDR_ONLY:
        frames = report.partition("stack trace:\n")[2]
        assert "safe_float" not in frames and UNNAMED_OWN_FRAME.search(frames), report
    assert ("frames outside zenti were left out" in report) is not full
    frames = FRAME.findall(report.partition("stack trace:\n")[2])
    own = [name for _, name, where in frames if where.startswith("zenti.")]
    assert own and (DLADDR_ONLY or any("safe_float" in name for name in own)), report
    # Where the interpreter's own frames sit, and which of them have a symbol,
    # depends on how it was built (an optimised build moves the evaluation
    # loop into a section with none), but its exported entry points are
    # always named.
    outside = [name for _, name, where in frames if not where.startswith("zenti.")]
    assert bool(outside) is full, report
    if OTHERS_NAMED:
        assert any(name.startswith("PyEval_EvalCode+") for name in outside) is full, report
    assert "ZENTI_TRACE=1 to see" not in ran.stderr


# The module's file with its section headers bent so that a bounds check that
# adds two of its fields wraps around: the trace must then do without the
# symbol table (own frames unnamed), never read outside the file.
def crafted_module(folder, how):
    data = bytearray(pathlib.Path(zenti.__file__).read_bytes())
    assert data[:5] == b"\x7fELF\x02"  # 64-bit
    (shoff,) = struct.unpack_from("<Q", data, 0x28)
    (shnum,) = struct.unpack_from("<H", data, 0x3C)
    if how == "section headers wrap":
        struct.pack_into("<Q", data, 0x28, 2**64 - shnum * 64 + 64)
    else:
        symtab = next(
            shoff + 64 * i for i in range(shnum) if struct.unpack_from("<I", data, shoff + 64 * i + 4)[0] == 2
        )
        (offset,) = struct.unpack_from("<Q", data, symtab + 0x18)
        struct.pack_into("<Q", data, symtab + 0x20, 2**64 - offset + 0x100)
    path = folder / os.path.basename(zenti.__file__)
    path.write_bytes(data)
    shutil.copymode(zenti.__file__, path)


@pytest.mark.skipif(DLADDR_ONLY, reason="this build reads no symbol table")
@pytest.mark.parametrize("how", ["section headers wrap", "symbol table wraps"])
def test_trace_through_a_module_file_with_crafted_sections(run_python, tmp_path, how):
    crafted_module(tmp_path, how)
    path = os.pathsep.join([str(tmp_path)] + [p for p in [os.environ.get("PYTHONPATH")] if p])
    ran = run_python(
        """
        import zenti
        assert zenti.__file__.startswith(TMP), zenti.__file__
        try:
            zenti.safe_float(1.0, 2)
        except BaseException as e:
            print(type(e).__name__, e.args)
    """.replace("TMP", repr(str(tmp_path))),
        ZENTI_TRACE="1",
        PYTHONPATH=path,
    )
    assert ran.returncode == 0, ran.stderr[-3000:]
    assert ran.stdout == "InternalFault ('not yet implemented',)\n"
    frames = ran.stderr.partition("stack trace:\n")[2]
    assert "safe_float" not in frames and UNNAMED_OWN_FRAME.search(frames), ran.stderr


def test_internal_fault_class():
    with pytest.raises(BaseException) as e:
        zenti.safe_float(1.0, 2)
    cls = type(e.value)
    assert cls.__bases__ == (BaseException,)
    assert "internal fault" in cls.__doc__ and "BaseException" in cls.__doc__
    with pytest.raises(cls):
        zenti.safe_float(True, True)


def test_internal_fault_coming_back_through_python(run_python):
    ran = run_python("""
        import datetime as dt
        import zenti
        try:
            zenti.safe_float(1.0, 2)
        except BaseException as e:
            fault = e
        class Zone(dt.tzinfo):
            def __eq__(self, other):
                raise fault
        try:
            zenti.date_to_str(dt.datetime(2024, 1, 1, tzinfo=Zone()))
        except BaseException as e:
            print(type(e).__name__, e.args, e is fault)
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.strip() == "InternalFault ('not yet implemented',) False"
    assert ran.stderr.count("hit an internal fault") == 1  # no second report
    assert "resuming an internal fault that was fetched from Python" in ran.stderr
    assert "Python stack trace below:" in ran.stderr
    assert "in __eq__" in ran.stderr

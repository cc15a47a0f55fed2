"""Module initialisation: names, classes, functions, identity, interpreters."""

import importlib
import inspect
import subprocess
import sys

import pytest
import zenti
from conftest import ELF, FREE_THREADED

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
CLASSES = ALL[:11]
FUNCTIONS = {
    "safe_float": ("(value, decimals)", "安全浮点数"),
    "truncate_to_day": ("(date)", "截断日期到天"),
    "str_to_date": ("(s)", "字符串转日期"),
    "date_to_str": ("(d)", "日期转字符串"),
    "ms_to_date": ("(ts)", "时间戳转日期"),
    "now_date": ("()", "获取当前时间"),
    "now_ms": ("()", "获取当前时间戳"),
}


def test_module_attributes():
    assert zenti.__all__ == ALL
    assert zenti.__doc__ == ""
    assert zenti.__name__ == "zenti"
    assert not hasattr(zenti, "__path__")  # the extension itself, not a package
    assert not hasattr(zenti, "InternalFault")


@pytest.mark.parametrize("name", CLASSES)
def test_class_naming(name):
    cls = getattr(zenti, name)
    assert cls.__module__ == "builtins"
    assert cls.__name__ == cls.__qualname__ == name
    assert repr(cls) == f"<class 'builtins.{name}'>"


@pytest.mark.parametrize("name", CLASSES)
def test_classes_have_no_constructor(name):
    cls = getattr(zenti, name)
    for args, kwargs in [((), {}), ((1,), {"x": 2}), ((1, 2, 3), {})]:
        with pytest.raises(TypeError) as e:
            cls(*args, **kwargs)
        assert e.value.args == (f"No constructor defined for {name}",)


@pytest.mark.parametrize("name", CLASSES)
def test_classes_cannot_be_subclassed(name):
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("Sub", (getattr(zenti, name),), {})


# The interpreter's own text for a new attribute on an instance without a
# __dict__, which 3.13 made longer.
NO_DICT = " and no __dict__ for setting new attributes" if sys.version_info >= (3, 13) else ""


def test_classes_are_mutable_but_instances_have_no_dict():
    member = zenti.RunMode.Live
    for change in (lambda: setattr(member, "x", 1), lambda: delattr(member, "x")):
        with pytest.raises(AttributeError) as raised:
            change()
        assert str(raised.value) == "'builtins.RunMode' object has no attribute 'x'" + NO_DICT
    assert not hasattr(member, "__dict__")
    zenti.TradeKind.extra = 5
    assert zenti.TradeKind.extra == 5
    del zenti.TradeKind.extra


@pytest.mark.parametrize("name", list(FUNCTIONS))
def test_function_descriptions(name):
    f = getattr(zenti, name)
    signature, doc = FUNCTIONS[name]
    assert f.__text_signature__ == signature
    assert f.__doc__ == doc
    assert str(inspect.signature(f)) == signature
    assert f.__self__ is zenti
    assert f.__module__ == "zenti"
    assert f.__name__ == name


def test_reimport_and_reload_give_the_same_module():
    first = sys.modules["zenti"]
    del sys.modules["zenti"]
    again = importlib.import_module("zenti")
    assert again is first
    assert importlib.reload(again) is first
    assert again.__all__ == ALL


ZENTI_REFUSAL = (
    "ImportError: zenti does not support sub-interpreters yet: it can only be imported by the "
    "interpreter that imported it first"
)

# The sub-interpreter module is private and changed in 3.13: it takes a named config and returns a
# summary of what the script raised; before, it took an isolated flag and raised RunFailedError.
SUB_INTERPRETER_RUNNER = """
    import re
    try:
        import _interpreters
    except ImportError:
        import _xxsubinterpreters

        def run(config, code):
            interp = _xxsubinterpreters.create(isolated=config == "isolated")
            try:
                _xxsubinterpreters.run_string(interp, code)
                return "imported"
            except _xxsubinterpreters.RunFailedError as e:
                return re.sub(r"^<class '(\\w+)'>", r"\\1", str(e))
            finally:
                _xxsubinterpreters.destroy(interp)
    else:
        def run(config, code):
            interp = _interpreters.create(config)
            try:
                failed = _interpreters.run_string(interp, code)
            finally:
                _interpreters.destroy(interp)
            return "imported" if failed is None else f"{failed.type.__name__}: {failed.msg}"
"""

IMPORT_IN_SUB_INTERPRETER = (
    """
    import zenti
"""
    + SUB_INTERPRETER_RUNNER
    + """
    print(run(CONFIG, "import sys; sys.path.insert(0, %r); import single_phase_probe" % NATIVE))
    print(run(CONFIG, "import zenti"))
    print(zenti.str_to_date("2024-03-05T14:30:00Z"))
"""
)


# Some sub-interpreters refuse every single-phase module themselves, before
# zenti's own check runs: an isolated one from 3.12, and every one on a
# free-threaded build. The test-only module, single-phase too, shows whether
# this one does, and in the interpreter's own words.
@pytest.mark.parametrize("config", ["legacy", "isolated"])
def test_sub_interpreter_import_is_refused(run_python, native_build, config):
    ran = run_python(
        IMPORT_IN_SUB_INTERPRETER.replace("CONFIG", repr(config)).replace("NATIVE", repr(str(native_build)))
    )
    assert (ran.returncode, ran.stderr) == (0, "")
    own, refusal, result = ran.stdout.splitlines()
    assert own == "imported" or own.startswith("ImportError: module single_phase_probe ")
    assert refusal == (ZENTI_REFUSAL if own == "imported" else own.replace("single_phase_probe", "zenti"))
    assert result == "2024-03-05 14:30:00+00:00"


# A sub-interpreter imports first. Where its import succeeds it keeps the module (3.11 lets an
# isolated one import single-phase modules); where the interpreter refuses it, nothing of it is left
# and the main interpreter imports as if it were the first. 3.13 runs a sub-interpreter's first
# import of a single-phase module in the main interpreter before its own, so there the main
# interpreter is always first. Whether the interpreter refuses single-phase modules in a
# sub-interpreter of each kind, and in which words, the test-only probe module shows at the end.
SUB_INTERPRETER_FIRST = (
    SUB_INTERPRETER_RUNNER
    + """
    print(run(CONFIG, "import zenti"))
    try:
        import zenti
        print(zenti.str_to_date("2024-03-05T14:30:00Z"), zenti.RunMode.Live, len(zenti.__all__))
    except ImportError as e:
        print(f"ImportError: {e}")
    print(run("legacy", "import zenti"))
    probe = "import sys; sys.path.insert(0, %r); import single_phase_probe" % NATIVE
    print(run(CONFIG, probe))
    print(run("legacy", probe))
"""
)
MAIN_IMPORTS = "2024-03-05 14:30:00+00:00 RunMode.Live 18"


def interpreter_refusal(probed: str) -> str | None:
    """The interpreter's own refusal of a single-phase module, named for zenti, if it refused."""
    if probed.startswith("ImportError: module single_phase_probe "):
        return probed.replace("single_phase_probe", "zenti")
    return None


@pytest.mark.parametrize("config", ["legacy", "isolated"])
def test_a_refused_sub_interpreter_import_leaves_no_claim(run_python, native_build, config):
    ran = run_python(SUB_INTERPRETER_FIRST.replace("CONFIG", repr(config)).replace("NATIVE", repr(str(native_build))))
    assert (ran.returncode, ran.stderr) == (0, "")
    *outcome, probed, probed_legacy = ran.stdout.splitlines()
    refused, refused_legacy = interpreter_refusal(probed), interpreter_refusal(probed_legacy)
    if refused is not None:
        expected = [refused, MAIN_IMPORTS, refused_legacy or ZENTI_REFUSAL]
    elif sys.version_info < (3, 13):
        expected = ["imported", ZENTI_REFUSAL, ZENTI_REFUSAL]
    else:
        expected = [ZENTI_REFUSAL, MAIN_IMPORTS, ZENTI_REFUSAL]
    assert outcome == expected
    # The kinds of sub-interpreter that refuse single-phase modules themselves.
    assert (refused is not None) == (config == "isolated" and sys.version_info >= (3, 12) or FREE_THREADED)


@pytest.mark.skipif(not ELF, reason="reads the module's ELF dynamic symbol table with nm and readelf")
def test_only_the_entry_point_is_exported():
    done = subprocess.run(["nm", "-D", "--defined-only", zenti.__file__], capture_output=True, text=True, check=True)
    symbols = [line.split()[-1] for line in done.stdout.splitlines() if line.strip()]
    # GNU linkers export their own end-of-section markers too when a library
    # the module needs exports them, as libc++ does (libstdc++ does not): they
    # are no code or data of the module's, and visibility cannot hide them.
    needed = subprocess.run(["readelf", "-d", zenti.__file__], capture_output=True, text=True, check=True).stdout
    if "[libc++.so.1]" in needed:
        symbols = [s for s in symbols if s not in ("__bss_start", "_edata", "_end")]
    assert symbols == ["PyInit_zenti"]


@pytest.mark.skipif(not hasattr(sys, "gettotalrefcount"), reason="a debug interpreter's reference counting")
@pytest.mark.skipif(not ELF, reason="reads the module's ELF dynamic symbol table with nm")
def test_a_debug_interpreter_gets_a_debug_module():
    # Built without the interpreter's Py_DEBUG, the module would count its references where the
    # interpreter does not look: its total would drift by one for each error raised.
    done = subprocess.run(["nm", "-D", "--undefined-only", zenti.__file__], capture_output=True, text=True, check=True)
    imported = {line.split()[-1] for line in done.stdout.splitlines() if line.strip()}
    counting = {"_Py_RefTotal"} if sys.version_info < (3, 12) else {"_Py_INCREF_IncRefTotal", "_Py_DECREF_DecRefTotal"}
    assert counting <= imported

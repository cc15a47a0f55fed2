"""Failed imports: the cause chains, and that nothing is left half-built.

These use a test build of the module that can be told, through ZENTI_INJECT,
to fail at one point of its initialisation.
"""

import pytest

PRELUDE = """
import os, sys, traceback
sys.path.insert(0, {path!r})
def attempt():
    try:
        import zenti
    except BaseException as e:
        chain = []
        while e is not None:
            chain.append(f"{{type(e).__name__}}: {{e}}")
            e = e.__cause__
        print(" <- ".join(chain))
        return None
    return zenti
"""


@pytest.fixture
def run_injected(native_build, run_python):
    def run(body, inject):
        code = PRELUDE.format(path=str(native_build / "injected")) + body
        return run_python(code, ZENTI_INJECT=inject)

    return run


RETRY = """
attempt()
del os.environ["ZENTI_INJECT"]
zenti = attempt()
print(len(zenti.__all__), len(set(zenti.__all__)), zenti.RunMode.Live, zenti.Pair)
"""


@pytest.mark.parametrize(
    "inject, chain",
    [
        ("type:Pair", "RuntimeError: An error occurred while initializing class Pair <- MemoryError: "),
        (
            "attribute:OrderStatus.Filled",
            "RuntimeError: An error occurred while initializing class OrderStatus <- RuntimeError: An error occurred "
            "while initializing `OrderStatus.Filled` <- MemoryError: ",
        ),
        (
            "dict:TradeSide",
            "RuntimeError: An error occurred while initializing class TradeSide <- RuntimeError: An error occurred "
            "while initializing `TradeSide.__dict__` <- MemoryError: ",
        ),
        ("all", "TypeError: 'tuple' object cannot be converted to 'PyList'"),
    ],
)
def test_failed_import_then_a_clean_retry(run_injected, inject, chain):
    ran = run_injected(RETRY, inject)
    assert ran.returncode == 0, ran.stderr
    first, second = ran.stdout.splitlines()
    assert first == chain
    # The retry builds a whole new module: every name once, in order.
    assert second == "18 18 RunMode.Live <class 'builtins.Pair'>"


def test_append_failure_is_an_internal_fault(run_injected):
    ran = run_injected("attempt()\n", "append:str_to_date")
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.startswith("InternalFault: could not append __name__ to __all__: <class 'MemoryError'>: ")
    assert "hit an internal fault at src/module/register.cpp:" in ran.stderr


def test_a_partly_made_class_is_completed_by_the_retry(run_injected):
    # Classes completed before a failed import stay; the one that failed is
    # made again by the retry, which sees its attributes still pending.
    ran = run_injected(RETRY.replace("zenti.Pair)", "zenti.OrderStatus.Filled == 3)"), "attribute:OrderStatus.Filled")
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.splitlines()[1] == "18 18 RunMode.Live True"

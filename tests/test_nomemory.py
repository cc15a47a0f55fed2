"""Allocation failures on every path: never a crash, a SystemError or a stray exception.

Each case sweeps the failing allocation over one call (nomemory_harness.py
says how), each point in a child forked from an interpreter that has imported
the module and called nothing of it: as the module's first call of that
function, and as a call made once before. A sweep is a pytest item, so
that a case the module fails today is marked on its own.
"""

import json
import os
import pathlib
import subprocess
import sys

import pytest

pytest.importorskip("_testcapi", reason="the sweep injects failures with the interpreter's _testcapi")
if not hasattr(os, "fork"):
    pytest.skip("the sweep runs each point in a forked child", allow_module_level=True)
import nomemory_harness as harness  # noqa: E402
import sweep_reach  # noqa: E402
from conftest import EMULATOR  # noqa: E402

HARNESS = [sys.executable, str(pathlib.Path(__file__).resolve().parent / "nomemory_harness.py")]


def sweeps():
    # 3.13 prints a resumed fault through its traceback module, which crashes
    # in the interpreter itself under a failing allocation (the harness's
    # control "print as the default hook does").
    own_print_crash = pytest.mark.skipif(sys.version_info >= (3, 13), reason="the interpreter's print crashes")
    # Under an emulator the sweeps of a resumed fault's report and of the
    # import are left to the native runs: a thousand points each, nearly all
    # the interpreter's own printing and import, they took half of the
    # emulated sweeps' time. So are the warm calls, below.
    native_only = pytest.mark.skipif(bool(EMULATOR), reason="swept where the interpreter runs natively")
    for name in harness.CASES:
        if name in harness.FIRST_ONLY:
            yield pytest.param(name, "first", id=f"{name}-first", marks=[own_print_crash, native_only])
            continue
        yield pytest.param(name, "first", id=f"{name}-first")
        # A first call passes every allocation of a warm one, after the
        # set-up's: under an emulator it serves for both.
        yield pytest.param(name, "warm", id=f"{name}-warm", marks=native_only)
    # From 3.13 (3.14 and 3.15 too), the import of a single-phase extension
    # module crashes in the interpreter itself when an allocation fails while
    # the module is made (import_run_extension): its own _testsinglephase
    # crashes the same way (the harness's control "import a single-phase
    # extension natively").
    # A debug interpreter aborts in its own import machinery under a failing
    # allocation, zenti loaded or not: importlib's _path_stat finds an
    # exception set after an int slot succeeded, and 3.11's
    # _PyImport_FixupExtensionObject deletes from sys.modules with one set.
    own_crash = pytest.mark.skipif(
        sys.version_info >= (3, 13) or hasattr(sys, "gettotalrefcount"), reason="the interpreter's import crashes"
    )
    for name in harness.IMPORTS:
        yield pytest.param(name, "first", id=name, marks=[own_crash, native_only])


@pytest.fixture(scope="module")
def server():
    """One harness for the sweeps that are not of the import: it only forks,
    so a sweep's children meet the module as in an interpreter of their own,
    without an interpreter started for each sweep."""
    with subprocess.Popen(
        [*HARNESS, "--serve"],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
    ) as process:
        yield process
        process.stdin.close()
        process.wait(timeout=60)


@pytest.mark.parametrize("name, warmth", list(sweeps()))
def test_sweep(name, warmth, request):
    # Only the record cases need the companion module.
    native = str(request.getfixturevalue("native_build")) if name in harness.RECORD_CASES else ""
    if name in harness.IMPORTS:
        done = subprocess.run(
            [*HARNESS, name, warmth, native],
            capture_output=True,
            text=True,
            timeout=600,
        )
        assert done.returncode == 0, done.stderr
        answer = done.stdout
    else:
        process = request.getfixturevalue("server")
        process.stdin.write(json.dumps([name, warmth, native]) + "\n")
        process.stdin.flush()
        answer = process.stdout.readline()
        assert answer, f"the harness ended with status {process.wait(timeout=60)}"
    result = json.loads(answer)
    assert "error" not in result, result["error"]
    assert result["points"] > 0
    report = [f"n={b['n']} {b['mode']}: {b['what']}\n{b['stderr']}" for b in result["bad"][:5]]
    assert not result["bad"], f"{len(result['bad'])} of {result['points']} points:\n" + "\n".join(report)


def test_error_texts_are_made_as_values():
    # What the sweep cannot see (sweep_reach.py says why): a text that cannot
    # be made must be the fault, not a bare MemoryError.
    assert sweep_reach.one_step_texts() == []

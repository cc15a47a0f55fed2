"""The pure C++ core (calendar, reader, writer) has tests of its own."""

import os
import pathlib
import re
import subprocess

import pytest
from conftest import EMULATOR


@pytest.mark.parametrize("program", ["core_tests", "core_tests_words"])
def test_core_unit_tests_pass(native_build, program):
    done = subprocess.run([*EMULATOR, str(native_build / program)], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert "checks passed" in done.stdout


@pytest.mark.skipif(os.environ.get("ZENTI_SANITIZE") != "1", reason="the sanitizer build is the one with assertions on")
def test_the_sanitizer_build_has_assertions_on(native_build):
    # Its core tests then reach the preconditions' assertions too.
    done = subprocess.run([str(native_build / "core_tests")], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert "(assertions on)" in done.stdout


def test_the_core_is_python_free():
    # The core includes only the standard library and itself, so that it can
    # be built, tested and fuzzed with no interpreter.
    core = pathlib.Path(__file__).resolve().parent.parent / "src" / "core"
    sources = sorted(p for p in core.iterdir() if p.suffix in (".hpp", ".cpp"))
    assert sources
    for path in sources:
        for include in re.findall(r'^\s*#\s*include\s*([<"][^>"]+[>"])', path.read_text(), re.M):
            assert include.startswith('"core/') or (
                include.startswith("<") and "Python" not in include and include != "<datetime.h>"
            ), (path.name, include)

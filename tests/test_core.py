"""The pure C++ core (calendar, reader, writer) has tests of its own."""

import subprocess

import pytest


@pytest.mark.parametrize("program", ["core_tests", "core_tests_words"])
def test_core_unit_tests_pass(native_build, program):
    done = subprocess.run([str(native_build / program)], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert "checks passed" in done.stdout

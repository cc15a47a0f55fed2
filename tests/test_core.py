"""The pure C++ core (calendar, reader, writer) has tests of its own."""

import subprocess


def test_core_unit_tests_pass(native_build):
    done = subprocess.run([str(native_build / "core_tests")], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert "checks passed" in done.stdout

"""Shared fixtures: the test-only native build and a subprocess runner."""

import datetime as dt
import importlib.util
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import sysconfig
import textwrap

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
SANITIZED = os.environ.get("ZENTI_SANITIZE") == "1"
# One build per interpreter: the companion module is built against its headers.
# A free-threaded build ("t") and a debug one ("d") have ABIs of their own.
FREE_THREADED = bool(sysconfig.get_config_var("Py_GIL_DISABLED"))
_VERSION = f"{sys.version_info.major}.{sys.version_info.minor}" + ("t" if FREE_THREADED else "")
_VERSION += "d" if hasattr(sys, "gettotalrefcount") else ""
NATIVE_BUILD = ROOT / "build" / (f"tests-native-sanitized-{_VERSION}" if SANITIZED else f"tests-native-{_VERSION}")


if SANITIZED:
    import zenti

    assert "sanitized" in zenti.__file__, f"the sanitizer run imports {zenti.__file__}"


# Facts only some platforms give: the resident set size in /proc (Linux),
# and ELF binaries, whose dynamic symbol table nm reads and whose own symbol
# table names the module's frames in traces.
LINUX = sys.platform.startswith("linux")
ELF = LINUX or sys.platform.startswith("freebsd")


def rss_kib() -> int:
    """The resident set size in KiB (Linux)."""
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4


# Extra configure arguments for the test-only native code, such as another
# compiler (.ci/clang), and the folder of that build, relative to the root.
NATIVE_CMAKE_ARGS = shlex.split(os.environ.get("ZENTI_TEST_CMAKE_ARGS", ""))
NATIVE_BUILD = ROOT / os.environ.get("ZENTI_TEST_NATIVE_BUILD", NATIVE_BUILD)
# What runs the native test programs when they are built for another machine
# (say "qemu-aarch64-static -L ROOT"); empty when they run here as they are.
EMULATOR = shlex.split(os.environ.get("ZENTI_TEST_EMULATOR", ""))


# The C API's CMake package installed beside the zenti under test: the
# consumers are built against the header that zenti ships, not the clone's.
ZENTI_CMAKE_PACKAGE = (
    pathlib.Path(importlib.util.find_spec("zenti").origin).parent / "zenti-capi" / "share" / "cmake" / "zenti"
)


def interpreter_text(call, *args) -> str:
    """The text of the error that the interpreter itself raises for call(*args).

    An error that passes through zenti unchanged is expected with this text,
    never one copied from a version: the interpreters word theirs differently.
    """
    try:
        call(*args)
    except Exception as e:
        return str(e)
    raise AssertionError(f"{call!r}{args!r} raised nothing")


def year_text(year: int) -> str:
    """The datetime constructor's own text for a year it cannot hold."""
    return interpreter_text(dt.datetime, year, 1, 1)


def _cmake() -> str:
    found = shutil.which("cmake")
    if found is None:
        pytest.fail("cmake is needed to build the test-only native code (pip install cmake)")
    return found


@pytest.fixture(scope="session")
def native_build() -> pathlib.Path:
    """Builds the record-making companion module and the core tests once."""
    cmake = _cmake()
    configure = [
        cmake,
        "-S",
        str(ROOT / "tests" / "native"),
        "-B",
        str(NATIVE_BUILD),
        f"-DPython_EXECUTABLE={sys.executable}",
        "-DCMAKE_BUILD_TYPE=Release",
        "-DZENTI_WERROR=ON",
        f"-Dzenti_DIR={ZENTI_CMAKE_PACKAGE}",
    ]
    if shutil.which("ninja") and not (NATIVE_BUILD / "CMakeCache.txt").exists():
        configure += ["-G", "Ninja"]
    if SANITIZED:
        configure += ["-DZENTI_SANITIZE=ON", "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF"]
    configure += NATIVE_CMAKE_ARGS
    for step in (configure, [cmake, "--build", str(NATIVE_BUILD), "--parallel"]):
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0:
            pytest.fail(f"native test build failed:\n{done.stdout}\n{done.stderr}")
    return NATIVE_BUILD


@pytest.fixture(scope="session")
def zt(native_build):
    """The test-only module that makes records natively."""
    sys.path.insert(0, str(native_build))
    try:
        import zenti_testing
    finally:
        sys.path.remove(str(native_build))
    return zenti_testing


class Ran:
    def __init__(self, done: subprocess.CompletedProcess):
        self.returncode = done.returncode
        self.stdout = done.stdout
        self.stderr = done.stderr


@pytest.fixture
def run_python():
    """Runs code in a fresh interpreter, for state made once per process."""

    def run(code: str, **env_overrides: str) -> Ran:
        env = {k: v for k, v in os.environ.items() if k not in ("ZENTI_TRACE", "ZENTI_ERROR_TRACE")}
        env.update(env_overrides)
        done = subprocess.run(
            [sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, env=env, timeout=120
        )
        return Ran(done)

    return run

"""The C API: its capsule, the header shipped beside the module, and the versions it refuses.

The consumers are test-only extensions built against the header installed with
the zenti under test (tests/native): zenti_testing in C++, zenti_api_c99 in
C99 with -pedantic, zenti_api_abi3 with Py_LIMITED_API 3.11, zenti_api_cython
through the .pxd, and three built against copies of the header made as
another version's would be.
"""

import datetime as dt
import importlib
import pathlib
import re
import struct
import sys

import pytest
import zenti
from conftest import FREE_THREADED, ZENTI_CMAKE_PACKAGE

HEADER = pathlib.Path(zenti.__file__).parent / "zenti-capi" / "include" / "zenti" / "zenti_api.h"


def header_version():
    text = HEADER.read_text()
    return tuple(int(re.search(rf"#define ZENTI_API_{part} (\d+)", text)[1]) for part in ("MAJOR", "MINOR"))


@pytest.fixture(scope="module")
def consumers(native_build):
    sys.path.insert(0, str(native_build))
    yield
    sys.path.remove(str(native_build))


def test_the_capsule_is_the_one_attribute_beyond_the_eighteen():
    names = [n for n in vars(zenti) if not (n.startswith("__") and n.endswith("__"))]
    assert names == zenti.__all__ + ["_C_API"]
    assert "_C_API" not in zenti.__all__
    assert type(zenti._C_API).__name__ == "PyCapsule" and '"zenti._C_API"' in repr(zenti._C_API)


def test_the_consumers_take_the_installed_header(native_build):
    # The CMake package found is the one beside the module under test.
    cache = (native_build / "CMakeCache.txt").read_text()
    found = re.search(r"^zenti_DIR:[A-Z]+=(.*)$", cache, re.M)[1]
    assert pathlib.Path(found).resolve() == ZENTI_CMAKE_PACKAGE.resolve()
    assert HEADER.is_file() and (ZENTI_CMAKE_PACKAGE / "zentiConfig.cmake").is_file()


def test_the_table_in_use_is_this_headers_version(zt):
    major, minor, size = zt.api_version()
    assert (major, minor) == header_version() and size > 0


@pytest.mark.parametrize(
    "name",
    [
        "zenti_api_c99",
        pytest.param(
            "zenti_api_abi3", marks=pytest.mark.skipif(FREE_THREADED, reason="a free-threaded build has no limited API")
        ),
    ],
)
def test_c_consumers(consumers, name):
    made = importlib.import_module(name).make_position()
    assert type(made) is zenti.Position
    assert (made.kind, made.code, made.side, made.volume, made.price, made.leverage) == (
        zenti.TradeKind.Future,
        "ETH-PERP",
        zenti.TradeSide.Short,
        2.0,
        3000.0,
        -125,
    )


def test_a_cython_consumer(consumers):
    pytest.importorskip("Cython")
    candle = importlib.import_module("zenti_api_cython").make_candle()
    assert type(candle) is zenti.Candle
    assert (candle.kind, candle.code, candle.interval, candle.trades) == (
        zenti.TradeKind.Future,
        "ETH-PERP",
        zenti.CandleInterval.Min15,
        7,
    )
    assert candle.open_time == candle.close_time == dt.datetime(2024, 3, 5, 1, tzinfo=dt.UTC)


# Built for a later major, a later minor, a larger table: each refused when
# it is imported, never let write past what the module gave.
@pytest.mark.parametrize(
    "name, built_for",
    [
        ("zenti_api_major", lambda major, minor, size: (major + 1, minor, size)),
        ("zenti_api_minor", lambda major, minor, size: (major, minor + 1, size)),
        ("zenti_api_larger", lambda major, minor, size: (major, minor, size + struct.calcsize("P"))),
    ],
)
def test_a_consumer_of_another_version_is_refused(consumers, zt, name, built_for):
    major, minor, size = zt.api_version()
    wanted = built_for(major, minor, size)
    with pytest.raises(ImportError) as e:
        importlib.import_module(name)
    assert type(e.value) is ImportError and e.value.args == (
        f"the zenti module offers C API version {major}.{minor} (a table of {size} bytes), but this extension "
        f"was built for version {wanted[0]}.{wanted[1]} ({wanted[2]} bytes): rebuild it against the installed zenti",
    )
    assert name not in sys.modules

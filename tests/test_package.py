"""What users meet first: the stub, help(), signatures and representations."""

import importlib.machinery
import importlib.metadata
import inspect
import pydoc
import subprocess
import sys
import tomllib

import pytest
import zenti
from conftest import EMULATOR, ROOT

TYPING = ROOT / "tests" / "typing"


# Both run outside the repository, so that mypy sees the installed stub package as a user's project does.
@pytest.mark.parametrize(
    "args",
    [
        ["-m", "mypy.stubtest", "zenti"],
        [
            str(TYPING / "check.py"),
            "mypy",
            str(TYPING / "good_uses.py"),
            str(ROOT / "examples" / "candle_day.py"),
            str(TYPING / "wrong_uses.py"),
        ],
    ],
    ids=["stubtest", "marked_uses"],
)
def test_type_checking(args, tmp_path):
    pytest.importorskip("mypy")
    if EMULATOR:
        pytest.skip("the stub is the same file on every machine: checked where the interpreter runs natively")
    done = subprocess.run([sys.executable, *args], cwd=tmp_path, capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stdout + done.stderr


def test_installed_metadata():
    # The version and the licence are written once, in pyproject.toml.
    project = tomllib.loads((ROOT / "pyproject.toml").read_text(encoding="utf-8"))["project"]
    meta = importlib.metadata.metadata("zenti")
    assert meta["Version"] == project["version"]
    assert (meta["License-Expression"], meta.get_all("License-File")) == ("MIT", ["LICENSE"])
    files = [str(f) for f in importlib.metadata.files("zenti")]
    assert any(f.endswith(".dist-info/licenses/LICENSE") for f in files), files
    payload = {f for f in files if ".dist-info" not in f}
    assert payload == {
        "zenti" + importlib.machinery.EXTENSION_SUFFIXES[0],
        "zenti-stubs/__init__.pyi",
        "zenti-capi/include/zenti/zenti_api.h",
        "zenti-capi/include/zenti/zenti_api.pxd",
        "zenti-capi/share/cmake/zenti/zentiConfig.cmake",
    }


def test_help_reads_well():
    text = pydoc.render_doc(zenti.str_to_date, renderer=pydoc.plaintext)
    assert "str_to_date(s)" in text and "字符串转日期" in text
    text = pydoc.render_doc(zenti.Candle, renderer=pydoc.plaintext)
    assert "K线" in text and "open_time" in text and "开盘时间" in text


@pytest.mark.parametrize(
    "name", ["safe_float", "truncate_to_day", "str_to_date", "date_to_str", "ms_to_date", "now_date", "now_ms"]
)
def test_signatures(name):
    params = list(inspect.signature(getattr(zenti, name)).parameters.values())
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in params)
    assert all(p.default is inspect.Parameter.empty for p in params)


def test_representations():
    assert repr(zenti.OrderStatus) == "<class 'builtins.OrderStatus'>"
    assert repr(zenti.OrderStatus.PartialFilled) == "OrderStatus.PartialFilled"
    assert repr(zenti.str_to_date).startswith("<built-in function str_to_date>")


def test_examples_run():
    for example in ("examples/tour.py", "examples/candle_day.py"):
        done = subprocess.run([sys.executable, example], cwd=ROOT, capture_output=True, text=True, timeout=60)
        assert done.returncode == 0, done.stderr
        assert done.stdout

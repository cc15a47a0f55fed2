"""Runs a type checker on files and compares the lines it flags with the marked ones.

    python check.py mypy|pyright FILE...

The checker runs in strict mode against the environment of the interpreter
running this script, the way a user's project sees an installed zenti. A line
ending in "# expect-error" must be flagged by every checker, one ending in
"# expect-error: NAME" by that checker only, and no other line by any.
"""

import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

MARK = re.compile(r"#\s*expect-error(?::\s*(\w+))?\s*$")
MYPY_ERROR = re.compile(r"^(?P<path>.+?):(?P<line>\d+): error: ")


def expected(path: pathlib.Path, checker: str) -> set[tuple[pathlib.Path, int]]:
    lines = set()
    for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        mark = MARK.search(text)
        if mark and mark.group(1) in (None, checker):
            lines.add((path, number))
    return lines


def run_mypy(files: list[pathlib.Path]) -> tuple[set[tuple[pathlib.Path, int]], str]:
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", *map(str, files)], capture_output=True, text=True
    )
    if done.returncode not in (0, 1):
        sys.exit(f"mypy failed to run:\n{done.stdout}{done.stderr}")
    found = {
        (pathlib.Path(m["path"]).resolve(), int(m["line"]))
        for m in map(MYPY_ERROR.match, done.stdout.splitlines())
        if m
    }
    return found, done.stdout


def run_pyright(files: list[pathlib.Path]) -> tuple[set[tuple[pathlib.Path, int]], str]:
    beside = pathlib.Path(sys.executable).parent / "pyright"
    pyright = str(beside) if beside.exists() else shutil.which("pyright")
    if pyright is None:
        sys.exit("pyright is not installed")
    with tempfile.TemporaryDirectory() as config_dir:
        config = pathlib.Path(config_dir, "pyrightconfig.json")
        config.write_text(json.dumps({"typeCheckingMode": "strict"}))
        done = subprocess.run(
            [pyright, "--outputjson", "-p", str(config), "--pythonpath", sys.executable, *map(str, files)],
            capture_output=True,
            text=True,
        )
    try:
        report = json.loads(done.stdout)
    except json.JSONDecodeError:
        sys.exit(f"pyright failed to run:\n{done.stdout}{done.stderr}")
    errors = [d for d in report["generalDiagnostics"] if d["severity"] == "error"]
    found = {(pathlib.Path(d["file"]).resolve(), d["range"]["start"]["line"] + 1) for d in errors}
    text = "\n".join(f"{d['file']}:{d['range']['start']['line'] + 1}: {d['message']}" for d in errors)
    return found, text


def main() -> None:
    checker, *names = sys.argv[1:]
    files = [pathlib.Path(name).resolve() for name in names]
    found, output = {"mypy": run_mypy, "pyright": run_pyright}[checker](files)
    wanted = set().union(*(expected(f, checker) for f in files))
    missed, extra = sorted(wanted - found), sorted(found - wanted)
    for what, lines in (("not flagged", missed), ("flagged unexpectedly", extra)):
        for path, line in lines:
            print(f"{checker}: {path.name}:{line} {what}")
    if missed or extra:
        sys.exit(f"{checker} output:\n{output}")
    print(f"{checker}: {len(wanted)} marked lines flagged, nothing else, in {', '.join(f.name for f in files)}")


if __name__ == "__main__":
    main()

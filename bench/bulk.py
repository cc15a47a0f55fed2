"""Many instants at once: zenti in a list comprehension against the column readers.

    python bench/bulk.py                  # ns and peak bytes per item, 10**6 items
    python bench/bulk.py --callgrind      # instructions per item too (of 20000 items: --count-items)
    python bench/bulk.py --items 100000   # a quicker run

Inputs: N distinct RFC 3339 texts (half "Z" without a fraction, half "+08:00"
with microseconds) and N distinct millisecond stamps. Each row runs in a
process of its own, which makes its inputs, warms up on a thousand of them,
then converts all N once per repeat. Peak memory is the growth of the
process's resident set (VmHWM, reset through /proc/self/clear_refs before
the step, less VmRSS at that moment) over the first conversion, so native
allocations count as much as Python's; it includes the result, held until
the step ends. The floor builds N aware datetimes from fields in C.
Every row's result is checked against zenti's, outside the measured step.
"""

from __future__ import annotations

import argparse
import datetime as dt
import gc
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
from collections.abc import Callable
from typing import Any

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "bench"))
UTC = dt.UTC
BASE = dt.datetime(2020, 1, 1, tzinfo=UTC)
EIGHT = dt.timezone(dt.timedelta(hours=8))


def texts(n: int) -> list[str]:
    out = []
    for i in range(n):
        t = BASE + dt.timedelta(seconds=i * 7, microseconds=i % 999983)
        if i % 2 == 0:
            out.append(t.strftime("%Y-%m-%dT%H:%M:%SZ"))
        else:
            out.append(t.astimezone(EIGHT).strftime("%Y-%m-%dT%H:%M:%S.%f+08:00"))
    return out


def stamps(n: int) -> list[int]:
    return [1_577_836_800_000 + i * 7_001 for i in range(n)]


# row: (title, input kind, setup(module-level inputs) -> step, check(result) -> list of datetimes)
Row = tuple[str, str, Callable[[Any], Callable[[], Any]], Callable[[Any], list[Any]]]


def as_list(r: Any) -> list[Any]:
    return list(r)


def rows() -> list[Row]:
    out: list[Row] = []

    def add(title: str, kind: str, check: Callable[[Any], list[Any]] = as_list):
        def wrap(setup: Callable[[Any], Callable[[], Any]]) -> Callable[[Any], Callable[[], Any]]:
            out.append((title, kind, setup, check))
            return setup

        return wrap

    @add("floor: datetimes from fields (C)", "count")
    def _(n):
        import zenti_floor

        return lambda: zenti_floor.bulk_from_fields(n)

    @add("zenti: [str_to_date(s) for s in texts]", "text")
    def _(xs):
        import zenti

        f = zenti.str_to_date
        return lambda: [f(s) for s in xs]

    @add("msgspec.convert(texts, list[datetime])", "text")
    def _(xs):
        import msgspec

        return lambda: msgspec.convert(xs, list[dt.datetime])

    @add("msgspec.json.decode(array, list[datetime])", "text")
    def _(xs):
        import msgspec

        data = json.dumps(xs).encode()
        decoder = msgspec.json.Decoder(list[dt.datetime])
        return lambda: decoder.decode(data)

    @add("msgspec.convert, then astimezone(utc) each", "text")
    def _(xs):
        import msgspec

        return lambda: [d.astimezone(UTC) for d in msgspec.convert(xs, list[dt.datetime])]

    @add("pandas.to_datetime(texts, utc=True): index", "text", lambda r: list(r.to_pydatetime()))
    def _(xs):
        import pandas

        return lambda: pandas.to_datetime(xs, utc=True, format="ISO8601")

    @add("pandas.to_datetime(texts, utc=True): list", "text")
    def _(xs):
        import pandas

        return lambda: pandas.to_datetime(xs, utc=True, format="ISO8601").to_pydatetime().tolist()

    @add("polars str.to_datetime: column", "text", lambda r: r.to_list())
    def _(xs):
        import polars

        return lambda: polars.Series(xs).str.to_datetime(time_unit="us", time_zone="UTC")

    @add("polars str.to_datetime: list", "text")
    def _(xs):
        import polars

        return lambda: polars.Series(xs).str.to_datetime(time_unit="us", time_zone="UTC").to_list()

    @add("pyarrow cast to timestamp[us, UTC]: array", "text", lambda r: r.to_pylist())
    def _(xs):
        import pyarrow

        kind = pyarrow.timestamp("us", tz="UTC")
        return lambda: pyarrow.array(xs).cast(kind)

    @add("pyarrow cast to timestamp[us, UTC]: list", "text")
    def _(xs):
        import pyarrow

        kind = pyarrow.timestamp("us", tz="UTC")
        return lambda: pyarrow.array(xs).cast(kind).to_pylist()

    @add("zenti: [ms_to_date(t) for t in stamps]", "ms")
    def _(xs):
        import zenti

        f = zenti.ms_to_date
        return lambda: [f(t) for t in xs]

    @add("pandas.to_datetime(stamps, unit='ms'): index", "ms", lambda r: list(r.to_pydatetime()))
    def _(xs):
        import pandas

        return lambda: pandas.to_datetime(xs, unit="ms", utc=True)

    @add("pandas.to_datetime(stamps, unit='ms'): list", "ms")
    def _(xs):
        import pandas

        return lambda: pandas.to_datetime(xs, unit="ms", utc=True).to_pydatetime().tolist()

    @add("polars cast to Datetime(ms, UTC): column", "ms", lambda r: r.to_list())
    def _(xs):
        import polars

        kind = polars.Datetime("ms", "UTC")
        return lambda: polars.Series(xs).cast(kind)

    @add("polars cast to Datetime(ms, UTC): list", "ms")
    def _(xs):
        import polars

        kind = polars.Datetime("ms", "UTC")
        return lambda: polars.Series(xs).cast(kind).to_list()

    @add("pyarrow array of timestamp[ms, UTC]: array", "ms", lambda r: r.to_pylist())
    def _(xs):
        import pyarrow

        kind = pyarrow.timestamp("ms", tz="UTC")
        return lambda: pyarrow.array(xs, kind)

    @add("pyarrow array of timestamp[ms, UTC]: list", "ms")
    def _(xs):
        import pyarrow

        kind = pyarrow.timestamp("ms", tz="UTC")
        return lambda: pyarrow.array(xs, kind).to_pylist()

    return out


def status_kib(field: str) -> int:
    text = pathlib.Path("/proc/self/status").read_text()
    return int(re.search(rf"^{field}:\s+(\d+) kB", text, re.M).group(1))


def child(index: int, n: int, repeats: int, counting: bool) -> dict[str, Any]:
    import bench

    sys.path.insert(0, str(os.environ.get("ZENTI_FLOOR_DIR") or bench.BUILD))
    import zenti_floor

    title, kind, setup, check = rows()[index]
    inputs: Any = {"text": texts, "ms": stamps, "count": lambda n: n}[kind](n)
    small: Any = inputs[:1000] if kind != "count" else 1000
    setup(small)()  # lazy imports and first-call caches
    step = setup(inputs)
    gc.collect()
    gc.disable()  # the step's own allocations, not a collector's pass over them
    pathlib.Path("/proc/self/clear_refs").write_text("5")  # resets the peak resident set
    base = status_kib("VmRSS")
    if counting:
        zenti_floor.mark("+")
    start = time.perf_counter_ns()
    result = step()
    took = [time.perf_counter_ns() - start]
    if counting:
        zenti_floor.mark(title)
    peak = status_kib("VmHWM") - base
    if counting:
        return {}
    got = check(result)
    del result
    for _ in range(repeats - 1 if not counting else 0):
        gc.collect()
        start = time.perf_counter_ns()
        result = step()
        took.append(time.perf_counter_ns() - start)
        del result
    gc.enable()
    return {
        "title": title,
        "kind": kind,
        "ns": min(took) / n,
        "bytes": peak * 1024 / n,
        "same": same_as_zenti(kind, got, n),
    }


def same_as_zenti(kind: str, got: list[Any], n: int) -> str:
    import zenti

    if kind == "count":
        return "yes" if len(got) == n and all(type(x) is dt.datetime for x in got[:10]) else "no"
    want = [zenti.str_to_date(s) for s in texts(n)] if kind == "text" else [zenti.ms_to_date(t) for t in stamps(n)]
    if len(got) != n or any(a != b or a.utcoffset() != dt.timedelta(0) for a, b in zip(got, want, strict=False)):
        bad = next((i for i, (a, b) in enumerate(zip(got, want, strict=False)) if a != b or a.utcoffset()), None)
        return f"no (item {bad}: {got[bad]!r})" if bad is not None else f"no ({len(got)} items)"
    kinds = {type(x.tzinfo).__name__ for x in got[:1000]} | {type(x).__name__ for x in got[:1000]}
    return "yes" if kinds <= {"timezone", "datetime"} else f"yes ({', '.join(sorted(kinds - {'datetime'}))})"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--items", type=int, default=10**6)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--callgrind", action="store_true", help="instructions per item too (valgrind callgrind)")
    parser.add_argument(
        "--count-items",
        type=int,
        default=20000,
        help="items of the counted step under callgrind (imports, not the step, dominate its time)",
    )
    parser.add_argument("--only", help="run only the rows whose title contains this text")
    parser.add_argument("--child", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--count", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child is not None:
        print(json.dumps(child(args.child, args.items, args.repeats, args.count)))
        return
    import bench

    bench.build_floor()
    results, notes = [], []
    for i, (title, _, _, _) in enumerate(rows()):
        if args.only and args.only not in title:
            continue
        cmd = [sys.executable, __file__, "--child", str(i), "--items", str(args.items), "--repeats", str(args.repeats)]
        done = subprocess.run(cmd, capture_output=True, text=True)
        if done.returncode != 0:
            notes.append(
                f"{title}: left out ({done.stderr.strip().splitlines()[-1] if done.stderr else done.returncode})"
            )
            continue
        row = json.loads(done.stdout)
        if args.callgrind:
            row["instr"] = instructions(i, args.count_items)
        results.append(row)
    floor = next((r for r in results if r["kind"] == "count"), None)
    head = f"{'row':48} {'ns/item':>8} {'x floor':>8} {'bytes/item':>10}" + (
        f" {'instr/item':>10}" if args.callgrind else ""
    )
    print(f"{args.items} items, best of {args.repeats} (Python {sys.version.split()[0]})")
    print(head)
    for r in results:
        ratio = f"{r['ns'] / floor['ns']:8.2f}" if floor else "       -"
        line = f"{r['title']:48} {r['ns']:8.1f} {ratio} {r['bytes']:10.1f}"
        if args.callgrind:
            line += f" {r['instr']:10.1f}"
        print(line)
        if r["same"] != "yes":
            notes.append(f"{r['title']}: the same UTC datetimes as zenti's: {r['same']}")
    for note in notes:
        print(f"note: {note}")


def instructions(index: int, n: int) -> float:
    """Instructions per item of the step, between the floor's client requests."""
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed for --callgrind")
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [
            "valgrind",
            "--tool=callgrind",
            f"--callgrind-out-file={tmp}/cg.out",
            sys.executable,
            __file__,
            "--child",
            str(index),
            "--items",
            str(n),
            "--count",
        ]
        done = subprocess.run(cmd, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(done.stderr[-4000:])
        for dump in pathlib.Path(tmp).glob("cg.out*"):
            text = dump.read_text(errors="replace")
            if re.search(r"^desc: Trigger: Client Request: ", text, re.M):
                return int(re.search(r"^(?:summary|totals): (\d+)", text, re.M).group(1)) / n
    sys.exit("no counted step in callgrind's output")


if __name__ == "__main__":
    main()

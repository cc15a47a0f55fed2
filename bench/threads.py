"""Calls per second at 1, 2, 4, 8 and 16 threads: zenti against its floor, called from Python.

    python bench/threads.py                 # every job
    python bench/threads.py --only member   # the jobs whose title contains the text

Meant for a free-threaded interpreter with the GIL off (PYTHON_GIL=0); with a
GIL the threads take turns and nothing scales. Each thread runs a Python loop
around one call, as a backtest's threads would, on argument objects it made
itself (an object every thread shares is contended through its reference
count, which would measure the arguments, not the callee). The floor module
(bench/native) does the unavoidable part of each job, and "vs floor" is
zenti's scaling (calls per second at n threads over 1) divided by the
floor's at 16 threads: every function must reach 0.8.
"""

from __future__ import annotations

import argparse
import datetime as dt
import os
import sys
import sysconfig
import threading
import time
from collections.abc import Callable
from dataclasses import dataclass
from typing import Any

import zenti

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import build_floor  # noqa: E402

UTC = dt.UTC
THREADS = [1, 2, 4, 8, 16]
LIMIT = 0.8


@dataclass
class Impl:
    expr: str  # one call, on the names `make` returns
    make: Callable[[], dict[str, Any]]  # the thread's own arguments, made on that thread
    names: dict[str, Any]  # globals of the loop: the callee


@dataclass
class Job:
    title: str
    ours: Impl
    floor: Impl | None
    note: str = ""


def fresh_text(text: str) -> str:
    return "".join(list(text))  # a new str owned by the calling thread


def jobs(floor: Any) -> list[Job]:
    out = []
    for label, text in {
        "Z text": "2024-03-05T14:30:00Z",
        "offset text with microseconds": "2024-03-05T14:30:00.123456+08:00",
        "nine-digit fraction": "2024-03-05T14:30:00.123456789Z",
    }.items():
        make = lambda t=text: {"a": fresh_text(t)}  # noqa: E731
        out.append(
            Job(
                f"str_to_date: {label}",
                Impl("f(a)", make, {"f": zenti.str_to_date}),
                Impl("f(a)", make, {"f": floor.str_to_date}),
            )
        )
    for label, micro in {"no microseconds": 0, "microseconds": 123456}.items():
        make = lambda m=micro: {"a": dt.datetime(2024, 3, 5, 14, 30, 0, m, tzinfo=UTC)}  # noqa: E731
        for name in ("date_to_str", "truncate_to_day"):
            out.append(
                Job(
                    f"{name}: {label}",
                    Impl("f(a)", make, {"f": getattr(zenti, name)}),
                    Impl("f(a)", make, {"f": getattr(floor, name)}),
                )
            )
    make = lambda: {"a": int(fresh_text("1700000000123"))}  # noqa: E731
    out.append(
        Job("ms_to_date", Impl("f(a)", make, {"f": zenti.ms_to_date}), Impl("f(a)", make, {"f": floor.ms_to_date}))
    )
    for name in ("now_ms", "now_date"):
        out.append(
            Job(name, Impl("f()", dict, {"f": getattr(zenti, name)}), Impl("f()", dict, {"f": getattr(floor, name)}))
        )

    # Members as a record hands them out: a new instance per read, so each
    # thread has its own. The floor's are its minimal heap type's.
    def ours() -> dict[str, Any]:
        candle = floor.make_candle()
        return {"r": candle, "m": candle.kind, "o": candle.kind}

    def floors() -> dict[str, Any]:
        return {"r": floor.small(1), "m": floor.small(1), "o": floor.small(1)}

    for title, expr in [
        ("member == int", "m == 1"),
        ("member != int", "m != 0"),
        ("member == member", "m == o"),
        ("int(member)", "int(m)"),
        ("repr(member)", "repr(m)"),
    ]:
        out.append(Job(title, Impl(expr, ours, {}), Impl(expr, floors, {})))
    for field, floor_field in [
        ("open", "number"),
        ("trades", "integer"),
        ("code", "text"),
        ("interval", "member"),
        ("open_time", "instant"),
    ]:
        out.append(
            Job(f"record read: Candle.{field}", Impl(f"r.{field}", ours, {}), Impl(f"r.{floor_field}", floors, {}))
        )
    out.append(
        Job(
            "member read from its class",
            Impl("C.Spot", dict, {"C": zenti.TradeKind}),
            None,
            "every thread takes a reference to the one member object",
        )
    )
    return out


LOOP = """
def run(n, make, start, stop, index):
    {unpack} = make().values() if {count} else ()
    start.wait()
    t0 = perf_counter()
    for _ in range(n):
        {expr}
    stop[index] = (t0, perf_counter())
"""


def compile_loop(impl: Impl) -> Callable[..., None]:
    names = list(impl.make().keys())
    unpack = ", ".join(names) + "," if names else "_"
    ns: dict[str, Any] = {"perf_counter": time.perf_counter, **impl.names}
    exec(LOOP.format(unpack=unpack, count=len(names), expr=impl.expr), ns)
    return ns["run"]


def rate(impl: Impl, run: Callable[..., None], threads: int, n: int) -> float:
    """Calls per second of `threads` threads, each making n calls at once."""
    start = threading.Barrier(threads + 1)
    stop: list[tuple[float, float]] = [(0.0, 0.0)] * threads
    workers = [threading.Thread(target=run, args=(n, impl.make, start, stop, i)) for i in range(threads)]
    for w in workers:
        w.start()
    start.wait()
    for w in workers:
        w.join()
    return threads * n / (max(e for _, e in stop) - min(s for s, _ in stop))


def calls_per_thread(impl: Impl, run: Callable[..., None], seconds: float) -> int:
    """Calls that take about `seconds` on one thread."""
    n = 1000
    while True:
        took = n / rate(impl, run, 1, n)
        if took > seconds / 4:
            return max(1000, int(n * seconds / took))
        n *= 4


def measure(impls: list[Impl], seconds: float, repeats: int) -> list[list[float]]:
    """The best calls per second of each at each thread count, the two measured in turns, so that a change
    of the machine's load touches both alike."""
    runs = [compile_loop(impl) for impl in impls]
    ns = [calls_per_thread(impl, run, seconds) for impl, run in zip(impls, runs, strict=False)]
    best = [[0.0] * len(THREADS) for _ in impls]
    for t, threads in enumerate(THREADS):
        for _ in range(repeats):
            for i, (impl, run, n) in enumerate(zip(impls, runs, ns, strict=False)):
                best[i][t] = max(best[i][t], rate(impl, run, threads, n))
    return best


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", help="only the jobs whose title contains this text")
    parser.add_argument("--seconds", type=float, default=0.2, help="time of one thread's loop (default 0.2)")
    parser.add_argument("--repeats", type=int, default=5, help="best of this many runs (default 5)")
    args = parser.parse_args()
    build_floor()
    import zenti_floor

    free = bool(sysconfig.get_config_var("Py_GIL_DISABLED"))
    gil = getattr(sys, "_is_gil_enabled", lambda: True)()
    print(
        f"Python {sys.version.split()[0]}, {'free-threaded' if free else 'with a GIL'}, "
        f"GIL {'on' if gil else 'off'}; {os.cpu_count()} cores, load average "
        + " ".join(f"{x:.1f}" for x in os.getloadavg())
    )
    header = f"{'job':<44}{'':>7}" + "".join(f"{t:>10}" for t in THREADS) + f"{'x16':>7}"
    print(
        "calls per second (millions) by threads; x16: at 16 threads over 1; vs floor: zenti's x16 over the "
        f"floor's (at least {LIMIT}); worst: the same at the worst of 2 to 16 threads"
    )
    print(header + f"{'vs floor':>10}{'worst':>8}")
    misses = []
    for job in jobs(zenti_floor):
        if args.only and args.only not in job.title:
            continue
        impls = [job.ours] + ([job.floor] if job.floor is not None else [])
        rows = list(zip(["zenti", "floor"], measure(impls, args.seconds, args.repeats), strict=False))
        for i, (name, rates) in enumerate(rows):
            line = f"{job.title if i == 0 else '':<44}{name:>7}" + "".join(f"{r / 1e6:>10.2f}" for r in rates)
            line += f"{rates[-1] / rates[0]:>7.2f}"
            if i == 0 and len(rows) == 2:
                floor_rates = rows[1][1]
                scaling = [
                    (r / rates[0]) / (f / floor_rates[0]) for r, f in zip(rates[1:], floor_rates[1:], strict=False)
                ]
                line += f"{scaling[-1]:>9.2f}{' ' if scaling[-1] >= LIMIT else '!'}{min(scaling):>8.2f}"
                if scaling[-1] < LIMIT:
                    misses.append(job.title)
            elif i == 0 and job.note:
                line += f"  ({job.note})"
            print(line, flush=True)
    if misses and free and not gil:
        print("scaling below the limit:", ", ".join(misses))


if __name__ == "__main__":
    main()

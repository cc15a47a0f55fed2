"""zenti against its floor and the peers a user would pick, side by side.

    python bench/bench.py              # wall clock: interleaved rounds, ns per call
    python bench/bench.py --callgrind  # instructions per call under valgrind callgrind

Every measurement is a C loop (in the bench-only floor module) around one
call, so that the figure is the callee's cost, not a Python loop's. The floor
does only the unavoidable part of each job; "x floor" says how close to the
limit zenti is, "x peer" how it compares with the fastest peer.
"""

from __future__ import annotations

import argparse
import datetime as dt
import enum
import importlib
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import time
from dataclasses import dataclass, field
from typing import Any, Callable

import zenti

ROOT = pathlib.Path(__file__).resolve().parent.parent
# One floor build per interpreter version, so that versions do not share one.
# A free-threaded build ("t") has an ABI of its own.
BUILD = ROOT / "build" / (f"bench-{sys.version_info[0]}.{sys.version_info[1]}"
                          + ("t" if sysconfig.get_config_var("Py_GIL_DISABLED") else ""))
UTC = dt.timezone.utc
EPOCH = dt.datetime(1970, 1, 1, tzinfo=UTC)


def build_floor() -> None:
    cmake = shutil.which("cmake") or sys.exit("cmake is needed: pip install '.[bench]'")
    steps = [[cmake, "-S", str(ROOT / "bench" / "native"), "-B", str(BUILD), f"-DPython_EXECUTABLE={sys.executable}",
              "-DCMAKE_BUILD_TYPE=Release"], [cmake, "--build", str(BUILD)]]
    if shutil.which("ninja") and not (BUILD / "CMakeCache.txt").exists():
        steps[0] += ["-G", "Ninja"]
    for step in steps:
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"building the floor module failed:\n{done.stdout}{done.stderr}")
    sys.path.insert(0, str(BUILD))


# kinds of measurement, as the floor module's loop takes them
CALL, EQ, NE, INT, REPR, GETATTR, EMPTY = range(7)


@dataclass
class Impl:
    name: str
    kind: int
    a: Any
    b: Any = ()


@dataclass
class Job:
    title: str
    ours: Impl
    floor: Impl
    peers: list[Impl] = field(default_factory=list)
    expected: Any = None  # every implementation must give this (None: not checked)


notes: list[str] = []


def optional_peer(module: str, make: Callable[[Any], Impl | list[Impl]]) -> list[Impl]:
    try:
        imported = importlib.import_module(module)
    except ImportError:
        notes.append(f"{module} is not installed: its rows are skipped (pip install '.[bench]')")
        return []
    made = make(imported)
    return made if isinstance(made, list) else [made]


def call(name: str, f: Callable[..., Any], *args: Any) -> Impl:
    return Impl(name, CALL, f, tuple(args))


def jobs(floor: Any, zt_candle: Any) -> list[Job]:
    out: list[Job] = []
    texts = {
        "Z text": "2024-03-05T14:30:00Z",
        "offset text with microseconds": "2024-03-05T14:30:00.123456+08:00",
        "nine-digit fraction": "2024-03-05T14:30:00.123456789Z",
    }
    for label, text in texts.items():
        peers = [call("fromisoformat+astimezone", lambda s: dt.datetime.fromisoformat(s).astimezone(UTC), text)]
        peers += optional_peer("ciso8601", lambda m, t=text: call(
            "ciso8601+astimezone", lambda s: m.parse_datetime(s).astimezone(UTC), t))
        peers += optional_peer("pendulum", lambda m, t=text: call(
            "pendulum", lambda s: m.parse(s).in_timezone("UTC"), t))
        peers += optional_peer("whenever", lambda m, t=text: call(
            "whenever", lambda s: m.OffsetDateTime.parse_iso(s).to_stdlib().astimezone(UTC), t))
        peers += optional_peer("iso8601", lambda m, t=text: call(
            "iso8601", lambda s: m.parse_date(s).astimezone(UTC), t))
        peers += optional_peer("dateutil.parser", lambda m, t=text: call(
            "dateutil.isoparse", lambda s: m.isoparse(s).astimezone(UTC), t))
        if label == "nine-digit fraction":  # peers that refuse or round nine digits are left out
            peers = [p for p in peers if p.name.startswith(("ciso8601", "pendulum", "whenever", "iso8601"))]
        out.append(Job(f"str_to_date: {label}", call("zenti", zenti.str_to_date, text),
                       call("floor", floor.str_to_date, text), peers, zenti.str_to_date(text)))

    for label, d in {"no microseconds": dt.datetime(2024, 3, 5, 14, 30, tzinfo=UTC),
                     "microseconds": dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC)}.items():
        peers = [call("isoformat", dt.datetime.isoformat, d)]
        peers += optional_peer("orjson", lambda m, d=d: call("orjson", lambda x: m.dumps(x)[1:-1].decode(), d))
        peers += optional_peer("pendulum", lambda m, d=d: call("pendulum", lambda x: m.instance(x).isoformat(), d))
        peers += optional_peer("whenever", lambda m, d=d: call(
            "whenever", lambda x: m.OffsetDateTime(x).format_iso(), d))
        out.append(Job(f"date_to_str: {label}", call("zenti", zenti.date_to_str, d),
                       call("floor", floor.date_to_str, d), peers, zenti.date_to_str(d)))
        peers = [call("replace(hour=0, ...)", lambda x: x.replace(hour=0, minute=0, second=0, microsecond=0), d)]
        peers += optional_peer("pendulum", lambda m, d=d: call(
            "pendulum", lambda x: m.instance(x).start_of("day"), d))
        out.append(Job(f"truncate_to_day: {label}", call("zenti", zenti.truncate_to_day, d),
                       call("floor", floor.truncate_to_day, d), peers, zenti.truncate_to_day(d)))

    ts = 1700000000123
    out.append(Job("ms_to_date", call("zenti", zenti.ms_to_date, ts), call("floor", floor.ms_to_date, ts), [
        call("fromtimestamp(ts / 1000)", lambda t: dt.datetime.fromtimestamp(t / 1000, tz=UTC), ts),
        call("epoch + timedelta", lambda t: EPOCH + dt.timedelta(milliseconds=t), ts),
    ], zenti.ms_to_date(ts)))
    out.append(Job("now_ms", call("zenti", zenti.now_ms), call("floor", floor.now_ms), [
        call("time_ns() // 10**6", lambda: time.time_ns() // 1_000_000)]))
    out.append(Job("now_date", call("zenti", zenti.now_date), call("floor", floor.now_date), [
        call("datetime.now(utc)", dt.datetime.now, UTC)]))

    class IntMode(enum.IntEnum):
        Backtest = 0
        Simulation = 1
        Live = 2

    class Mode(enum.Enum):
        Backtest = 0
        Simulation = 1
        Live = 2

    live, small = zenti.RunMode.Live, floor.small(2)
    out += [
        Job("member == int", Impl("zenti", EQ, live, 2), Impl("floor", EQ, small, 2),
            [Impl("IntEnum", EQ, IntMode.Live, 2)]),
        Job("member != int", Impl("zenti", NE, live, 1), Impl("floor", NE, small, 1),
            [Impl("IntEnum", NE, IntMode.Live, 1)]),
        Job("member == member", Impl("zenti", EQ, live, zenti.RunMode.Live), Impl("floor", EQ, small, floor.small(2)),
            [Impl("IntEnum", EQ, IntMode.Live, IntMode.Live), Impl("Enum", EQ, Mode.Live, Mode.Live)]),
        Job("int(member)", Impl("zenti", INT, live), Impl("floor", INT, small), [Impl("IntEnum", INT, IntMode.Live)]),
        Job("repr(member)", Impl("zenti", REPR, live), Impl("floor", REPR, small),
            [Impl("IntEnum", REPR, IntMode.Live), Impl("Enum", REPR, Mode.Live)]),
    ]
    for fname, floor_field in [("open", "number"), ("trades", "integer"), ("code", "text"), ("interval", "member"),
                               ("open_time", "instant")]:
        out.append(Job(f"record read: Candle.{fname}", Impl("zenti", GETATTR, zt_candle, fname),
                       Impl("floor", GETATTR, small, floor_field), []))
    return out


def check_results(all_jobs: list[Job]) -> None:
    """Every peer must give the same result as zenti, or it would not be a peer."""
    for job in all_jobs:
        if job.expected is None:
            continue
        kept = []
        for impl in job.peers:
            try:
                got = impl.a(*impl.b)
            except Exception as e:  # an API that differs in this version
                got = e
            if got == job.expected:
                kept.append(impl)
            else:
                notes.append(f"{job.title}: {impl.name} gives {got!r}, not {job.expected!r}; left out")
        job.peers = kept


def wall_clock(all_jobs: list[Job], floor: Any, rounds: int, target_s: float) -> dict[tuple[str, str], list[float]]:
    impls = [(job, impl) for job in all_jobs for impl in [job.ours, job.floor, *job.peers]]
    sizes = {}
    for job, impl in impls:  # calibrate so that one round takes about target_s per implementation
        n = 1000
        while True:
            start = time.perf_counter()
            floor.loop(impl.kind, impl.a, impl.b, n, "")
            took = time.perf_counter() - start
            if took > target_s / 4 or n > 10**7:
                sizes[id(impl)] = max(1000, int(n * target_s / took))
                break
            n *= 4
    samples: dict[tuple[str, str], list[float]] = {}
    for _ in range(rounds):  # interleaved: every implementation once per round
        for job, impl in impls:
            n = sizes[id(impl)]
            start = time.perf_counter_ns()
            floor.loop(impl.kind, impl.a, impl.b, n, "")
            samples.setdefault((job.title, impl.name), []).append((time.perf_counter_ns() - start) / n)
    return samples


def instructions(all_jobs: list[Job], n: int, only: str | None) -> dict[tuple[str, str], list[float]]:
    """Instructions per call: (I(2n) - I(n)) / n, less the same for an empty loop."""
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed for --callgrind")
    with tempfile.TemporaryDirectory() as tmp:
        cmd = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={tmp}/cg.out", sys.executable,
               str(pathlib.Path(__file__).resolve()), "--count-child", str(n)]
        if only:
            cmd += ["--only", only]
        done = subprocess.run(cmd, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(done.stderr[-4000:])
        totals: dict[str, int] = {}
        for dump in pathlib.Path(tmp).glob("cg.out*"):
            text = dump.read_text(errors="replace")
            label = re.search(r"^desc: Trigger: Client Request: (.*)$", text, re.M)
            summary = re.search(r"^(?:summary|totals): (\d+)", text, re.M)
            if label and summary:
                totals[label.group(1)] = int(summary.group(1))
    empty = (totals["empty|2"] - totals["empty|1"]) / n
    out: dict[tuple[str, str], list[float]] = {}
    for key, count in totals.items():
        title, _, rest = key.rpartition("|")
        if rest != "2" or title == "empty":
            continue
        job_title, _, impl_name = title.partition("::")
        out[(job_title, impl_name)] = [(count - totals[f"{title}|1"]) / n - empty]
    return out


def count_child(all_jobs: list[Job], floor: Any, n: int) -> None:
    floor.loop(EMPTY, None, None, n, "")
    floor.loop(EMPTY, None, None, n, "empty|1")
    floor.loop(EMPTY, None, None, 2 * n, "empty|2")
    for job in all_jobs:
        for impl in [job.ours, job.floor, *job.peers]:
            floor.loop(impl.kind, impl.a, impl.b, n, "")  # warm caches and lazy imports
            floor.loop(impl.kind, impl.a, impl.b, n, f"{job.title}::{impl.name}|1")
            floor.loop(impl.kind, impl.a, impl.b, 2 * n, f"{job.title}::{impl.name}|2")


def report(all_jobs: list[Job], samples: dict[tuple[str, str], list[float]], unit: str) -> list[str]:
    lines = []
    for job in all_jobs:
        def stat(impl: Impl) -> tuple[float, float]:
            s = samples[(job.title, impl.name)]
            return statistics.median(s), min(s)

        floor_median = stat(job.floor)[0]
        peer_medians = [stat(p)[0] for p in job.peers]
        fastest_peer = min(peer_medians) if peer_medians else None
        lines.append(f"\n{job.title}")
        lines.append(f"  {'':28} {unit + ' median':>12} {unit + ' min':>9} {'x floor':>8} {'x peer':>7}")
        for impl in [job.ours, job.floor, *job.peers]:
            median, low = stat(impl)
            versus_peer = f"{median / fastest_peer:7.2f}" if fastest_peer else "      -"
            lines.append(f"  {impl.name:28} {median:12.1f} {low:9.1f} {median / floor_median:8.2f} {versus_peer}")
    return lines


def brief(all_jobs: list[Job], samples: dict[tuple[str, str], list[float]], unit: str) -> list[str]:
    lines = [f"{'job':44} {'zenti ' + unit:>12} {'floor':>8} {'x floor':>8} {'fastest peer':>26} {'x peer':>7}"]
    for job in all_jobs:
        median = {impl.name: statistics.median(samples[(job.title, impl.name)])
                  for impl in [job.ours, job.floor, *job.peers]}
        ours, floor = median[job.ours.name], median[job.floor.name]
        peer = min((p.name for p in job.peers), key=median.__getitem__, default=None)
        peer_text = f"{peer} {median[peer]:.1f}" if peer else "-"
        ratio = f"{ours / median[peer]:7.2f}" if peer else "      -"
        lines.append(f"{job.title:44} {ours:12.1f} {floor:8.1f} {ours / floor:8.2f} {peer_text:>26} {ratio}")
    return lines


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--callgrind", action="store_true", help="count instructions under valgrind callgrind")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--seconds", type=float, default=0.02, help="time per implementation per round")
    parser.add_argument("--calls", type=int, default=2000, help="n of the n and 2n loops under callgrind")
    parser.add_argument("--only", help="run only the jobs whose title contains this text")
    parser.add_argument("--brief", action="store_true", help="one line per job: zenti against floor and peers")
    parser.add_argument("--count-child", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    build_floor()
    import zenti_floor as floor

    candle = floor.make_candle(zenti.Candle)
    all_jobs = [j for j in jobs(floor, candle) if args.only is None or args.only in j.title]
    check_results(all_jobs)
    if args.count_child:
        count_child(all_jobs, floor, args.count_child)
        return
    if args.callgrind:
        samples, unit = instructions(all_jobs, args.calls, args.only), "instr"
        title = (f"instructions per call (valgrind callgrind, loops of {args.calls} and {2 * args.calls} calls, "
                 f"Python {sys.version.split()[0]})")
    else:
        samples, unit = wall_clock(all_jobs, floor, args.rounds, args.seconds), "ns"
        title = f"ns per call, {args.rounds} interleaved rounds (Python {sys.version.split()[0]})"
    print(title)
    print("\n".join(brief(all_jobs, samples, unit) if args.brief else report(all_jobs, samples, unit)))
    for note in dict.fromkeys(notes):
        print(f"note: {note}")


if __name__ == "__main__":
    main()

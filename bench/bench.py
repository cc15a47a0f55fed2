"""zenti against its floor and the peers a user would pick, side by side.

    python bench/bench.py              # wall clock: interleaved rounds, ns per call
    python bench/bench.py --callgrind  # instructions per call under valgrind callgrind
    python bench/bench.py --qemu       # the same on aarch64 under qemu-user (.ci/aarch64-count)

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
import os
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
    prebuilt = os.environ.get("ZENTI_FLOOR_DIR")  # a cross build (.ci/aarch64-count)
    if prebuilt:
        sys.path.insert(0, prebuilt)
        return
    cmake = shutil.which("cmake") or sys.exit("cmake is needed: pip install '.[bench]'")
    # The C API's package installed beside the zenti measured.
    package = pathlib.Path(zenti.__file__).parent / "zenti-capi" / "share" / "cmake" / "zenti"
    steps = [[cmake, "-S", str(ROOT / "bench" / "native"), "-B", str(BUILD), f"-DPython_EXECUTABLE={sys.executable}",
              "-DCMAKE_BUILD_TYPE=Release", f"-Dzenti_DIR={package}"], [cmake, "--build", str(BUILD)]]
    if shutil.which("ninja") and not (BUILD / "CMakeCache.txt").exists():
        steps[0] += ["-G", "Ninja"]
    for step in steps:
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"building the floor module failed:\n{done.stdout}{done.stderr}")
    sys.path.insert(0, str(BUILD))


# kinds of measurement, as the floor module's loop takes them
CALL, EQ, NE, INT, REPR, GETATTR, EMPTY, KWCALL = range(8)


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


def kwcall(name: str, f: Callable[..., Any], **kwargs: Any) -> Impl:
    """f(name=value): names as the interpreter passes a literal keyword, interned."""
    return Impl(name, KWCALL, f, (tuple(kwargs.values()), tuple(sys.intern(k) for k in kwargs)))


def both_forms(out: list[Job], title: str, f: Callable[..., Any], floor_f: Callable[..., Any], param: str, value: Any,
               peers: list[Impl]) -> None:
    """A row for the positional call and one for the keyword call, each against the floor's call of its form.
    The peers are called as their own users write them, in both rows."""
    expected = f(value)
    out.append(Job(title, call("zenti", f, value), call("floor", floor_f, value), peers, expected))
    out.append(Job(f"{title} [kw]", kwcall("zenti", f, **{param: value}), kwcall("floor", floor_f, **{param: value}),
                   list(peers), expected))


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
        peers += optional_peer("whenever", lambda m, t=text: [
            call("whenever", lambda s: m.OffsetDateTime.parse_iso(s).to_stdlib().astimezone(UTC), t),
            call("whenever Instant", lambda s: m.Instant.parse_iso(s).to_stdlib(), t)])
        peers += optional_peer("msgspec", lambda m, t=text: [
            call("msgspec.convert", lambda s: m.convert(s, dt.datetime).astimezone(UTC), t),
            call("msgspec.json decoder", lambda b, d=m.json.Decoder(dt.datetime): d.decode(b).astimezone(UTC),
                 f'"{t}"'.encode())])
        peers += optional_peer("iso8601", lambda m, t=text: call(
            "iso8601", lambda s: m.parse_date(s).astimezone(UTC), t))
        peers += optional_peer("dateutil.parser", lambda m, t=text: call(
            "dateutil.isoparse", lambda s: m.isoparse(s).astimezone(UTC), t))
        if label == "nine-digit fraction":  # peers that refuse or round nine digits are left out
            peers = [p for p in peers if p.name.startswith(("ciso8601", "pendulum", "whenever", "iso8601", "msgspec"))]
        both_forms(out, f"str_to_date: {label}", zenti.str_to_date, floor.str_to_date, "s", text, peers)

    for label, d in {"no microseconds": dt.datetime(2024, 3, 5, 14, 30, tzinfo=UTC),
                     "microseconds": dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC)}.items():
        peers = [call("isoformat", dt.datetime.isoformat, d)]
        peers += optional_peer("orjson", lambda m, d=d: call("orjson", lambda x: m.dumps(x)[1:-1].decode(), d))
        peers += optional_peer("pendulum", lambda m, d=d: call("pendulum", lambda x: m.instance(x).isoformat(), d))
        peers += optional_peer("whenever", lambda m, d=d: call(
            "whenever", lambda x: m.OffsetDateTime(x).format_iso(), d))
        # msgspec writes UTC as "Z": turned into the same text, as orjson's is unquoted.
        peers += optional_peer("msgspec", lambda m, d=d: call(
            "msgspec.json.encode", lambda x: m.json.encode(x)[1:-1].decode().replace("Z", "+00:00"), d))
        both_forms(out, f"date_to_str: {label}", zenti.date_to_str, floor.date_to_str, "d", d, peers)
        peers = [call("replace(hour=0, ...)", lambda x: x.replace(hour=0, minute=0, second=0, microsecond=0), d)]
        peers += optional_peer("pendulum", lambda m, d=d: call(
            "pendulum", lambda x: m.instance(x).start_of("day"), d))
        both_forms(out, f"truncate_to_day: {label}", zenti.truncate_to_day, floor.truncate_to_day, "date", d, peers)

    ts = 1700000000123
    ms_peers = [call("fromtimestamp(ts / 1000)", lambda t: dt.datetime.fromtimestamp(t / 1000, tz=UTC), ts),
                call("epoch + timedelta", lambda t: EPOCH + dt.timedelta(milliseconds=t), ts)]
    ms_peers += optional_peer("whenever", lambda m: call(
        "whenever Instant", lambda t: m.Instant.from_timestamp(t, unit="millisecond").to_stdlib(), ts))
    both_forms(out, "ms_to_date", zenti.ms_to_date, floor.ms_to_date, "ts", ts, ms_peers)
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
            # an instant must come out in UTC, as zenti's does, not only equal it
            same = got == job.expected and (not isinstance(got, dt.datetime) or got.utcoffset() == dt.timedelta(0))
            if same:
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
    return per_call(totals, n)


def qemu_instructions(all_jobs: list[Job], n: int, only: str | None) -> dict[tuple[str, str], list[float]]:
    """As instructions(), counted by bench/arm/count.c between the floor's markers under qemu-user."""
    plugin = os.environ.get("ZENTI_QEMU_COUNT_PLUGIN") or sys.exit("--qemu runs under .ci/aarch64-count")
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [sys.executable, str(pathlib.Path(__file__).resolve()), "--count-child", str(n),
               "--labels", f"{tmp}/labels"]
        if only:
            cmd += ["--only", only]
        env = dict(os.environ, ZENTI_QEMU_PLUGIN=f"{plugin},out={tmp}/counts")
        done = subprocess.run(cmd, capture_output=True, text=True, env=env)
        if done.returncode != 0:
            sys.exit(done.stderr[-4000:])
        labels = pathlib.Path(f"{tmp}/labels").read_text().splitlines()
        marks = [int(x) for x in pathlib.Path(f"{tmp}/counts").read_text().splitlines() if x.isdigit()]
    if len(marks) != 2 * len(labels):
        sys.exit(f"--qemu: {len(marks)} marks for {len(labels)} loops")
    totals = {label: marks[2 * i + 1] - marks[2 * i] for i, label in enumerate(labels)}
    return per_call(totals, n)


def per_call(totals: dict[str, int], n: int) -> dict[tuple[str, str], list[float]]:
    empty = (totals["empty|2"] - totals["empty|1"]) / n
    out: dict[tuple[str, str], list[float]] = {}
    for key, count in totals.items():
        title, _, rest = key.rpartition("|")
        if rest != "2" or title == "empty":
            continue
        job_title, _, impl_name = title.partition("::")
        out[(job_title, impl_name)] = [(count - totals[f"{title}|1"]) / n - empty]
    return out


def count_child(all_jobs: list[Job], floor: Any, n: int, labels_file: str | None) -> None:
    labels: list[str] = []

    def counted(kind: int, a: Any, b: Any, size: int, label: str) -> None:
        floor.loop(kind, a, b, size, label)
        labels.append(label)

    floor.loop(EMPTY, None, None, n, "")
    counted(EMPTY, None, None, n, "empty|1")
    counted(EMPTY, None, None, 2 * n, "empty|2")
    for job in all_jobs:
        for impl in [job.ours, job.floor, *job.peers]:
            floor.loop(impl.kind, impl.a, impl.b, n, "")  # warm caches and lazy imports
            counted(impl.kind, impl.a, impl.b, n, f"{job.title}::{impl.name}|1")
            counted(impl.kind, impl.a, impl.b, 2 * n, f"{job.title}::{impl.name}|2")
    if labels_file:
        pathlib.Path(labels_file).write_text("".join(f"{label}\n" for label in labels))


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
    lines = [f"{'job':50} {'zenti ' + unit:>12} {'floor':>8} {'x floor':>8} {'fastest peer':>26} {'x peer':>7}"]
    for job in all_jobs:
        median = {impl.name: statistics.median(samples[(job.title, impl.name)])
                  for impl in [job.ours, job.floor, *job.peers]}
        ours, floor = median[job.ours.name], median[job.floor.name]
        peer = min((p.name for p in job.peers), key=median.__getitem__, default=None)
        peer_text = f"{peer} {median[peer]:.1f}" if peer else "-"
        ratio = f"{ours / median[peer]:7.2f}" if peer else "      -"
        lines.append(f"{job.title:50} {ours:12.1f} {floor:8.1f} {ours / floor:8.2f} {peer_text:>26} {ratio}")
    return lines


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--callgrind", action="store_true", help="count instructions under valgrind callgrind")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--seconds", type=float, default=0.02, help="time per implementation per round")
    parser.add_argument("--calls", type=int, default=2000, help="n of the n and 2n loops under callgrind")
    parser.add_argument("--only", help="run only the jobs whose title contains this text")
    parser.add_argument("--brief", action="store_true", help="one line per job: zenti against floor and peers")
    parser.add_argument("--qemu", action="store_true",
                        help="count instructions on aarch64 under qemu-user (run by .ci/aarch64-count)")
    parser.add_argument("--count-child", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--labels", help=argparse.SUPPRESS)
    args = parser.parse_args()
    build_floor()
    import zenti_floor as floor

    candle = floor.make_candle()
    all_jobs = [j for j in jobs(floor, candle) if args.only is None or args.only in j.title]
    check_results(all_jobs)
    if args.count_child:
        count_child(all_jobs, floor, args.count_child, args.labels)
        return
    if args.qemu:
        samples, unit = qemu_instructions(all_jobs, args.calls, args.only), "instr"
        title = (f"instructions per call (aarch64 under qemu-user, bench/arm/count.c, loops of {args.calls} and "
                 f"{2 * args.calls} calls, Python {sys.version.split()[0]})")
    elif args.callgrind:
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

"""zenti against its floor and the peers a user would pick, side by side.

    python bench/bench.py              # wall clock: interleaved rounds, ns per call
    python bench/bench.py --callgrind  # instructions per call under valgrind callgrind
    python bench/bench.py --gate       # instructions, then the wall clock; fails on a row that misses its target
    python bench/bench.py --qemu       # the same on aarch64 under qemu-user (.ci/aarch64-count)

Every measurement is a C loop (in the bench-only floor module) around one
call, so that the figure is the callee's cost, not a Python loop's. The floor
does only the unavoidable part of each job; "x floor" says how close to the
limit zenti is, "x peer" how it compares with the fastest peer. A run that
counts instructions over every job writes its tables to
bench/results/<interpreter>-<machine>-<compiler>.md, and a chart beside it.
"""

from __future__ import annotations

import argparse
import datetime as dt
import enum
import hashlib
import html
import importlib
import json
import os
import pathlib
import platform
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import time
from collections.abc import Callable
from dataclasses import dataclass, field
from typing import Any

import zenti

ROOT = pathlib.Path(__file__).resolve().parent.parent
# One floor build per interpreter version, so that versions do not share one.
# A free-threaded build ("t") has an ABI of its own.
FREE_THREADED = bool(sysconfig.get_config_var("Py_GIL_DISABLED"))
BUILD = ROOT / "build" / f"bench-{sys.version_info[0]}.{sys.version_info[1]}{'t' if FREE_THREADED else ''}"
RESULTS = ROOT / "bench" / "results"
# Each row's counts as last committed, per interpreter and compiler (zenti's and its floor's): a row
# whose multiple of its floor grows more than BASELINE_SLACK over the committed one fails, even
# within its target. The multiple, not the count alone, so that a new build of the same
# interpreter, which moves zenti and its floor alike, is no regression. --update-baseline
# rewrites them.
BASELINES = ROOT / "bench" / "baseline"
BASELINE_SLACK = 0.03
UTC = dt.UTC
EPOCH = dt.datetime(1970, 1, 1, tzinfo=UTC)
FUNCTION_TARGET, SLOT_TARGET = 1.25, 1.2  # at most this many times the floor's instructions


def build_floor() -> str:
    """The folder that holds the floor module, built there first unless prebuilt."""
    prebuilt = os.environ.get("ZENTI_FLOOR_DIR")  # a cross build (.ci/aarch64-count)
    if prebuilt:
        return prebuilt
    cmake = shutil.which("cmake") or sys.exit("cmake is needed: pip install '.[bench]'")
    # The C API's package installed beside the zenti measured.
    package = pathlib.Path(zenti.__file__).parent / "zenti-capi" / "share" / "cmake" / "zenti"
    # The floor built by the toolchain that built zenti: a wheel's build takes
    # its configure arguments from CMAKE_ARGS (say, cmake/zig.cmake's), and so
    # does the floor's, in a folder of its own for each set of them.
    extra = shlex.split(os.environ.get("CMAKE_ARGS", ""))
    key = hashlib.sha256(" ".join(extra).encode()).hexdigest()[:12]
    build = BUILD.with_name(f"{BUILD.name}-{key}") if extra else BUILD
    steps = [
        [
            cmake,
            "-S",
            str(ROOT / "bench" / "native"),
            "-B",
            str(build),
            f"-DPython_EXECUTABLE={sys.executable}",
            "-DCMAKE_BUILD_TYPE=Release",
            f"-Dzenti_DIR={package}",
            *extra,
        ],
        [cmake, "--build", str(build)],
    ]
    if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
        steps[0] += ["-G", "Ninja"]
    for step in steps:
        done = subprocess.run(step, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"building the floor module failed:\n{done.stdout}{done.stderr}")
    return str(build)


# kinds of measurement, as the floor module's loop takes them
CALL, EQ, NE, INT, REPR, GETATTR, EMPTY, KWCALL, CHAIN = range(9)
# the steps of a chain (floor.cpp says what each does)
OP_CALL, OP_METHOD, OP_ITEM, OP_ADD_TO, OP_DIV, OP_FLOORDIV = range(6)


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
    expected: Any = None  # every peer must give this (None: not checked)
    target: float | None = FUNCTION_TARGET  # zenti at most target x floor (None: shown, not held to it)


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


# A peer is its own function called on the job's value, then the few steps (if
# any) its user must add to get the job's result, all done by the floor
# module's C loop: no Python frame of ours is counted.
def fn(f: Callable[..., Any], *extra: Any, value_as: str | None = None, **kwargs: Any) -> tuple:
    """f(value, *extra, **kwargs); value_as: the value goes as that keyword, and nothing by position."""
    if value_as is not None and extra:
        raise ValueError("value_as: no other argument by position")
    names = ((value_as,) if value_as else ()) + tuple(kwargs)
    return (OP_CALL, f, extra + tuple(kwargs.values()), tuple(sys.intern(k) for k in names) or None)


def method(name: str, *extra: Any) -> tuple:
    return (OP_METHOD, sys.intern(name), extra)


def item(key: Any) -> tuple:
    return (OP_ITEM, key)


def added_to(x: Any) -> tuple:
    return (OP_ADD_TO, x)


def divided_by(x: Any) -> tuple:
    return (OP_DIV, x)


def floor_divided_by(x: Any) -> tuple:
    return (OP_FLOORDIV, x)


def peer(name: str, start: tuple, *steps: tuple) -> Impl:
    """start: (value,), or () for a call of no argument. One call alone is measured as a plain call."""
    if len(steps) == 1 and steps[0][0] == OP_CALL:
        _, f, extra, names = steps[0]
        values = start + extra
        return Impl(name, CALL, f, values) if names is None else Impl(name, KWCALL, f, (values, names))
    return Impl(name, CHAIN, start, steps)


def both_forms(
    out: list[Job], title: str, f: Callable[..., Any], floor: Any, fname: str, param: str, value: Any, peers: list[Impl]
) -> None:
    """A row for the positional call and one for the keyword call, each against the floor's call of its form.
    The peers are called as their own users write them, in both rows. A row beside them, shown and not held
    to a target, puts the positional call against a METH_O floor, which takes no keyword at all."""
    expected = f(value)
    floor_f = getattr(floor, fname)
    out.append(Job(title, call("zenti", f, value), call("floor", floor_f, value), peers, expected))
    out.append(
        Job(
            f"{title} [kw]",
            kwcall("zenti", f, **{param: value}),
            kwcall("floor", floor_f, **{param: value}),
            list(peers),
            expected,
        )
    )
    out.append(
        Job(
            f"{title} [METH_O floor]",
            call("zenti", f, value),
            call("floor METH_O", getattr(floor, f"{fname}_o"), value),
            [],
            expected,
            None,
        )
    )


def str_to_date_peers(text: str) -> list[Impl]:
    in_utc = text.endswith(("Z", "z"))

    def reader(name: str, *steps: tuple, start: tuple = (text,), always_utc: bool = False) -> Impl:
        """A reader whose result keeps the text's offset turns it into UTC with its own astimezone."""
        if not (in_utc or always_utc):
            name, steps = f"{name}.astimezone(utc)", steps + (method("astimezone", UTC),)
        return peer(name, start, *steps)

    peers = [reader("datetime.fromisoformat(s)", fn(dt.datetime.fromisoformat))]
    peers += optional_peer("ciso8601", lambda m: reader("ciso8601.parse_datetime(s)", fn(m.parse_datetime)))
    peers += optional_peer("pendulum", lambda m: reader("pendulum.parse(s)", fn(m.parse)))
    peers += optional_peer(
        "whenever",
        lambda m: [
            reader(
                "whenever.OffsetDateTime.parse_iso(s).to_stdlib()", fn(m.OffsetDateTime.parse_iso), method("to_stdlib")
            ),
            reader(
                "whenever.Instant.parse_iso(s).to_stdlib()",
                fn(m.Instant.parse_iso),
                method("to_stdlib"),
                always_utc=True,
            ),
        ],
    )
    peers += optional_peer(
        "msgspec",
        lambda m: [
            reader("msgspec.convert(s, datetime)", fn(m.convert, dt.datetime)),
            reader(
                "msgspec.json.Decoder(datetime).decode(b)",
                fn(m.json.Decoder(dt.datetime).decode),
                start=(f'"{text}"'.encode(),),
            ),
        ],
    )
    peers += optional_peer("iso8601", lambda m: reader("iso8601.parse_date(s)", fn(m.parse_date)))
    peers += optional_peer("dateutil.parser", lambda m: reader("dateutil.parser.isoparse(s)", fn(m.isoparse)))
    return peers


def jobs(floor: Any, zt_candle: Any) -> list[Job]:
    out: list[Job] = []
    texts = {
        "Z text": "2024-03-05T14:30:00Z",
        "offset text with microseconds": "2024-03-05T14:30:00.123456+08:00",
        "nine-digit fraction": "2024-03-05T14:30:00.123456789Z",
    }
    # A peer that refuses nine digits, or rounds them, is left out by the check of results.
    for label, text in texts.items():
        both_forms(
            out, f"str_to_date: {label}", zenti.str_to_date, floor, "str_to_date", "s", text, str_to_date_peers(text)
        )

    for label, d in {
        "no microseconds": dt.datetime(2024, 3, 5, 14, 30, tzinfo=UTC),
        "microseconds": dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC),
    }.items():
        start = (d,)
        peers = [peer("d.isoformat()", start, fn(dt.datetime.isoformat))]
        # orjson and msgspec write JSON: the text is unquoted, and msgspec's "Z" written as zenti writes UTC.
        peers += optional_peer(
            "orjson",
            lambda m: peer("orjson.dumps(d)[1:-1].decode()", start, fn(m.dumps), item(slice(1, -1)), method("decode")),
        )
        peers += optional_peer(
            "pendulum", lambda m: peer("pendulum.instance(d).isoformat()", start, fn(m.instance), method("isoformat"))
        )
        peers += optional_peer(
            "whenever",
            lambda m: peer(
                "whenever.OffsetDateTime(d).format_iso()", start, fn(m.OffsetDateTime), method("format_iso")
            ),
        )
        peers += optional_peer(
            "msgspec",
            lambda m: [
                peer(
                    "msgspec.json.encode(d)[1:-1].decode().replace('Z', '+00:00')",
                    start,
                    fn(m.json.encode),
                    item(slice(1, -1)),
                    method("decode"),
                    method("replace", "Z", "+00:00"),
                ),
                peer(
                    "msgspec.to_builtins(d).replace('Z', '+00:00')",
                    start,
                    fn(m.to_builtins),
                    method("replace", "Z", "+00:00"),
                ),
            ],
        )
        both_forms(out, f"date_to_str: {label}", zenti.date_to_str, floor, "date_to_str", "d", d, peers)
        peers = [
            peer(
                "d.replace(hour=0, minute=0, second=0, microsecond=0)",
                start,
                fn(dt.datetime.replace, hour=0, minute=0, second=0, microsecond=0),
            )
        ]
        peers += optional_peer(
            "pendulum",
            lambda m: peer("pendulum.instance(d).start_of('day')", start, fn(m.instance), method("start_of", "day")),
        )
        both_forms(out, f"truncate_to_day: {label}", zenti.truncate_to_day, floor, "truncate_to_day", "date", d, peers)

    ts = 1700000000123
    ms_peers = [
        peer(
            "datetime.fromtimestamp(ts / 1000, tz=utc)", (ts,), divided_by(1000), fn(dt.datetime.fromtimestamp, tz=UTC)
        ),
        peer("epoch + timedelta(milliseconds=ts)", (ts,), fn(dt.timedelta, value_as="milliseconds"), added_to(EPOCH)),
    ]
    ms_peers += optional_peer(
        "whenever",
        lambda m: peer(
            "whenever.Instant.from_timestamp(ts, unit='millisecond').to_stdlib()",
            (ts,),
            fn(m.Instant.from_timestamp, unit="millisecond"),
            method("to_stdlib"),
        ),
    )
    both_forms(out, "ms_to_date", zenti.ms_to_date, floor, "ms_to_date", "ts", ts, ms_peers)
    out.append(
        Job(
            "now_ms",
            call("zenti", zenti.now_ms),
            call("floor", floor.now_ms),
            [peer("time.time_ns() // 10**6", (), fn(time.time_ns), floor_divided_by(10**6))],
        )
    )
    now_peers = [peer("datetime.now(utc)", (), fn(dt.datetime.now, UTC))]
    now_peers += optional_peer(
        "whenever", lambda m: peer("whenever.Instant.now().to_stdlib()", (), fn(m.Instant.now), method("to_stdlib"))
    )
    out.append(Job("now_date", call("zenti", zenti.now_date), call("floor", floor.now_date), now_peers))

    class IntMode(enum.IntEnum):
        Backtest = 0
        Simulation = 1
        Live = 2

    class Mode(enum.Enum):
        Backtest = 0
        Simulation = 1
        Live = 2

    live, small = zenti.RunMode.Live, floor.small(2)
    slot = SLOT_TARGET
    out += [
        Job(
            "member == int",
            Impl("zenti", EQ, live, 2),
            Impl("floor", EQ, small, 2),
            [Impl("IntEnum", EQ, IntMode.Live, 2)],
            True,
            slot,
        ),
        Job(
            "member != int",
            Impl("zenti", NE, live, 1),
            Impl("floor", NE, small, 1),
            [Impl("IntEnum", NE, IntMode.Live, 1)],
            True,
            slot,
        ),
        Job(
            "member == member",
            Impl("zenti", EQ, live, zenti.RunMode.Live),
            Impl("floor", EQ, small, floor.small(2)),
            [Impl("IntEnum", EQ, IntMode.Live, IntMode.Live), Impl("Enum", EQ, Mode.Live, Mode.Live)],
            True,
            slot,
        ),
        Job(
            "int(member)",
            Impl("zenti", INT, live),
            Impl("floor", INT, small),
            [Impl("IntEnum", INT, IntMode.Live)],
            2,
            slot,
        ),
        # Each class writes its own name: the texts differ, the work is the same.
        Job(
            "repr(member)",
            Impl("zenti", REPR, live),
            Impl("floor", REPR, small),
            [Impl("IntEnum", REPR, IntMode.Live), Impl("Enum", REPR, Mode.Live)],
            None,
            slot,
        ),
    ]
    for fname, floor_field in [
        ("open", "number"),
        ("trades", "integer"),
        ("code", "text"),
        ("interval", "member"),
        ("open_time", "instant"),
    ]:
        out.append(
            Job(
                f"record read: Candle.{fname}",
                Impl("zenti", GETATTR, zt_candle, fname),
                Impl("floor", GETATTR, small, floor_field),
                [],
                None,
                slot,
            )
        )
    return out


def check_results(all_jobs: list[Job], floor: Any) -> None:
    """Every peer must give the same result as zenti, or it would not be a peer. Each is run once
    through the floor module's loop, exactly as it is measured."""
    for job in all_jobs:
        if job.expected is None:
            continue
        kept = []
        for impl in job.peers:
            try:
                got = floor.once(impl.kind, impl.a, impl.b)
            except Exception as e:  # an API that differs in this version
                got = e
            # an instant must come out in UTC, as zenti's does, not only equal it
            same = (
                isinstance(got, type(job.expected))
                and got == job.expected
                and (not isinstance(got, dt.datetime) or got.utcoffset() == dt.timedelta(0))
            )
            if same:
                kept.append(impl)
            else:
                notes.append(f"{job.title}: {impl.name} gives {got!r}, not {job.expected!r}; left out")
        job.peers = kept


def wall_clock(all_jobs: list[Job], floor: Any, rounds: int, target_s: float) -> dict[tuple[str, str], list[float]]:
    impls = [(job, impl) for job in all_jobs for impl in [job.ours, job.floor, *job.peers]]
    sizes = {}
    for _, impl in impls:  # calibrate so that one round takes about target_s per implementation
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


def child_environment(*keep: str) -> dict[str, str]:
    """The counted child's environment: only what it needs, and a fixed hash seed, so that a count
    does not move with the caller's environment."""
    env = {name: os.environ[name] for name in ("PATH", "HOME", "PYTHONPATH", *keep) if name in os.environ}
    env["PYTHONHASHSEED"] = "0"
    return env


def child_command(floor_dir: str, n: int, only: str | None) -> list[str]:
    cmd = [sys.executable, str(pathlib.Path(__file__).resolve()), "--count-child", str(n), "--floor-dir", floor_dir]
    return cmd + (["--only", only] if only else [])


def instructions(floor_dir: str, n: int, only: str | None) -> dict[tuple[str, str], list[float]]:
    """Instructions per call: (I(2n) - I(n)) / n, less the same for an empty loop."""
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is needed for --callgrind")
    with tempfile.TemporaryDirectory() as tmp:
        cmd = [
            shutil.which("valgrind"),
            "--tool=callgrind",
            "--instr-atstart=no",  # the child starts it before its first loop
            f"--callgrind-out-file={tmp}/cg.out",
            *child_command(floor_dir, n, only),
        ]
        done = subprocess.run(cmd, capture_output=True, text=True, env=child_environment())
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


def qemu_instructions(floor_dir: str, n: int, only: str | None) -> dict[tuple[str, str], list[float]]:
    """As instructions(), counted by bench/arm/count.c between the floor's markers under qemu-user."""
    plugin = os.environ.get("ZENTI_QEMU_COUNT_PLUGIN") or sys.exit("--qemu runs under .ci/aarch64-count")
    with tempfile.TemporaryDirectory() as tmp:
        cmd = child_command(floor_dir, n, only) + ["--labels", f"{tmp}/labels"]
        env = dict(child_environment(), ZENTI_QEMU_PLUGIN=f"{plugin},out={tmp}/counts")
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
    """Each loop ran twice (see count_child): the lesser count of each size is the one without a stray
    cost (work an earlier loop left for this one), which only ever adds instructions. A label names
    its loop's calls where they are not n."""
    least: dict[tuple[str, str], int] = {}
    calls: dict[str, int] = {}
    for key, count in totals.items():
        title, _, rest = key.rpartition("|")
        size, _, loop_n = rest.rstrip("ab").partition("x")
        calls[title] = int(loop_n or n)
        least[(title, size)] = min(count, least.get((title, size), count))
    empty = (least[("empty", "2")] - least[("empty", "1")]) / n
    out: dict[tuple[str, str], list[float]] = {}
    for (title, size), count in least.items():
        if size != "2" or title == "empty":
            continue
        job_title, _, impl_name = title.partition("::")
        out[(job_title, impl_name)] = [(count - least[(title, "1")]) / calls[title] - empty]
    return out


# A peer's loops are cut so that they cost about PEER_LOOP_COST of zenti's: most peers take many
# times zenti's instructions, and at n calls their loops took nearly all of a count's time. A peer
# near zenti's cost keeps all n calls, so that a close comparison is counted as closely as zenti.
PEER_LOOP_COST, PEER_MIN_CALLS, PEER_WARM_CALLS = 4, 20, 20


def count_child(all_jobs: list[Job], floor: Any, n: int, labels_file: str | None) -> None:
    """Loops of n and 2n calls of each implementation, the pair twice over: a count is the difference,
    so that what one loop alone costs (its start, the count's own request) drops out."""
    labels: list[str] = []

    def seconds(impl: Impl, calls: int) -> float:
        start = time.perf_counter()
        floor.loop(impl.kind, impl.a, impl.b, calls, "")
        return (time.perf_counter() - start) / calls

    # Before the first count, uninstrumented: each implementation warmed (caches, lazy imports) and
    # each peer timed against zenti, for its loops' calls.
    plan: list[tuple[Impl, str, int]] = []
    floor.loop(EMPTY, None, None, n, "")
    for job in all_jobs:
        ours = seconds(job.ours, n)
        plan.append((job.ours, job.title, n))
        floor.loop(job.floor.kind, job.floor.a, job.floor.b, n, "")
        plan.append((job.floor, job.title, n))
        for impl in job.peers:
            ratio = seconds(impl, PEER_WARM_CALLS) / max(ours, 1e-12)
            calls = n if ratio < PEER_LOOP_COST else max(PEER_MIN_CALLS, int(n * PEER_LOOP_COST / ratio))
            plan.append((impl, job.title, calls))

    def counted(kind: int, a: Any, b: Any, title: str, calls: int) -> None:
        suffix = "" if calls == n else f"x{calls}"
        for round_ in "ab":
            for size in (1, 2):
                label = f"{title}|{size}{suffix}{round_}"
                floor.loop(kind, a, b, size * calls, label)
                labels.append(label)

    floor.start_instrumentation()
    counted(EMPTY, None, None, "empty", n)
    for impl, title, calls in plan:
        counted(impl.kind, impl.a, impl.b, f"{title}::{impl.name}", calls)
    if labels_file:
        pathlib.Path(labels_file).write_text("".join(f"{label}\n" for label in labels))


@dataclass
class Row:
    """One job's figures (medians over the rounds) and where they stand against the job's targets."""

    job: Job
    ours: float
    floor: float
    peers: dict[str, float]  # every peer that gives zenti's result
    failures: list[str] = field(default_factory=list)
    ties: list[str] = field(default_factory=list)  # the peers whose count zenti's equals

    @property
    def ratio(self) -> float:
        return self.ours / self.floor

    @property
    def fastest(self) -> str | None:
        return min(self.peers, key=self.peers.__getitem__, default=None)

    @property
    def margin(self) -> float | None:
        """Instructions zenti could take more and still meet its target (negative: over it)."""
        return None if self.job.target is None else self.job.target * self.floor - self.ours


def rows(
    all_jobs: list[Job],
    samples: dict[tuple[str, str], list[float]],
    counted: bool,
    baseline: dict[str, list[float]] | None = None,
) -> list[Row]:
    out = []
    for job in all_jobs:

        def median(impl: Impl) -> float:
            m = statistics.median(samples[(job.title, impl.name)])
            # Counts are compared as shown, to a tenth: a row that allocates can move by a fraction.
            return round(m, 1) if counted else m

        row = Row(job, median(job.ours), median(job.floor), {p.name: median(p) for p in job.peers})
        if counted:
            if job.target is not None and row.ours > job.target * row.floor:
                row.failures.append(
                    f"{job.title}: zenti {row.ours:.1f} instructions, {row.ratio:.3f} x the floor's "
                    f"{row.floor:.1f}; the target is {job.target} x ({job.target * row.floor:.1f})"
                )
            for name, count in row.peers.items():
                if row.ours > count:
                    row.failures.append(
                        f"{job.title}: zenti {row.ours:.1f} instructions, more than {name}'s {count:.1f}"
                    )
                elif row.ours == count:
                    row.ties.append(name)
            was = (baseline or {}).get(job.title)
            if was is not None and row.ratio > was[0] / was[1] * (1 + BASELINE_SLACK):
                row.failures.append(
                    f"{job.title}: zenti {row.ours:.1f} instructions, {row.ratio:.3f} x the floor's "
                    f"{row.floor:.1f}, {row.ratio / (was[0] / was[1]) - 1:+.1%} over the committed baseline's "
                    f"{was[0]:.1f} against {was[1]:.1f} ({was[0] / was[1]:.3f} x; at most {BASELINE_SLACK:+.0%})"
                )
        out.append(row)
    return out


def verdict(row: Row) -> str:
    if row.failures:
        return "FAIL"
    if row.job.target is None:
        return "shown"
    return "pass, tie" if row.ties else "pass"


def margin_text(row: Row) -> str:
    if row.margin is None:
        return "-"
    return f"{row.margin:+.1f} ({row.job.target - row.ratio:+.3f} x)"


def brief(table: list[Row], unit: str, counted: bool) -> list[str]:
    """One line per job; a count also gives its target, its margin and its verdict (a time is never held to one)."""
    width = max(len(r.job.title) for r in table)
    peer_width = max([len(r.fastest or "-") for r in table] + [12])
    gate_head = f" {'target':>6} {'margin':>18}" if counted else ""
    lines = [
        f"{'job':{width}} {'zenti ' + unit:>12} {'floor':>8} {'x floor':>8}{gate_head} "
        f"{'fastest peer':>{peer_width}} {'':>8} {'x peer':>7}" + ("  verdict" if counted else "")
    ]
    for r in table:
        peer = r.fastest
        target = f"{r.job.target:.2f}" if r.job.target else "-"
        gate = f" {target:>6} {margin_text(r):>18}" if counted else ""
        line = (
            f"{r.job.title:{width}} {r.ours:12.1f} {r.floor:8.1f} {r.ratio:8.2f}{gate} "
            f"{peer or '-':>{peer_width}} {f'{r.peers[peer]:.1f}' if peer else '-':>8} "
            f"{f'{r.ours / r.peers[peer]:.2f}' if peer else '-':>7}"
        )
        lines.append(line + (f"  {verdict(r)}" if counted else ""))
    return lines


def report(all_jobs: list[Job], samples: dict[tuple[str, str], list[float]], unit: str) -> list[str]:
    lines = []
    for job in all_jobs:

        def stat(impl: Impl) -> tuple[float, float]:
            s = samples[(job.title, impl.name)]
            return statistics.median(s), min(s)

        floor_median = stat(job.floor)[0]
        peer_medians = [stat(p)[0] for p in job.peers]
        fastest_peer = min(peer_medians) if peer_medians else None
        width = max(28, *(len(i.name) for i in [job.ours, job.floor, *job.peers]))
        lines.append(f"\n{job.title}")
        lines.append(f"  {'':{width}} {unit + ' median':>12} {unit + ' min':>9} {'x floor':>8} {'x peer':>7}")
        for impl in [job.ours, job.floor, *job.peers]:
            median, low = stat(impl)
            versus_peer = f"{median / fastest_peer:7.2f}" if fastest_peer else "      -"
            lines.append(f"  {impl.name:{width}} {median:12.1f} {low:9.1f} {median / floor_median:8.2f} {versus_peer}")
    return lines


def interpreter() -> str:
    return f"{sys.implementation.name}-{sys.version.split()[0]}{'t' if FREE_THREADED else ''}"


def results_stem(compiler: str) -> str:
    return f"{interpreter()}-{platform.machine()}-{compiler}"


def baseline_file(compiler: str) -> pathlib.Path:
    """By minor version: a new patch release of the same interpreter is held to the same counts."""
    version = "{}.{}".format(*sys.version_info[:2]) + ("t" if FREE_THREADED else "")
    return BASELINES / f"{sys.implementation.name}-{version}-{platform.machine()}-{compiler}.json"


def markdown(table: list[Row], wall: list[Row] | None, how: str, compiler: str, command: str) -> str:
    where = f"{interpreter()} on {platform.machine()}, the floor built by {compiler}"
    gated = [r for r in table if r.job.target is not None]
    failed = [r for r in table if r.failures]
    out = [
        f"# zenti against its floor and its peers: {where}",
        "",
        f"Written by `{command}`; regenerate it the same way, not by hand. "
        "[bench/README.md](../README.md) says what is measured.",
        "",
        f"Summary: {summary(table, compiler)}",
        "",
        "## Instructions per call",
        "",
        f"{how}. The gate: a function row at most {FUNCTION_TARGET} x its floor (both call forms), a slot or "
        f"field-read row at most {SLOT_TARGET} x; and no row above any peer that gives zenti's result (an equal "
        f"count passes); and no row's multiple of its floor more than {BASELINE_SLACK:.0%} over its committed baseline "
        "(`bench/baseline/`). Margin: the instructions zenti may take more and still meet its target (and the "
        "same as a multiple of the floor). Rows marked `[METH_O floor]` put the positional call against a floor that "
        "takes its one argument as METH_O: shown, not held to a target.",
        "",
        "| job | zenti | floor | x floor | target | margin | fastest peer giving the same result | peer | x peer "
        "| verdict |",
        "|---|---:|---:|---:|---:|---:|---|---:|---:|---|",
    ]
    for r in table:
        peer = r.fastest
        out.append(
            f"| {r.job.title} | {r.ours:.1f} | {r.floor:.1f} | {r.ratio:.3f} | "
            f"{f'{r.job.target:.2f}' if r.job.target else '-'} | {margin_text(r)} | "
            f"{f'`{peer}`' if peer else '-'} | {f'{r.peers[peer]:.1f}' if peer else '-'} | "
            f"{f'{r.ours / r.peers[peer]:.3f}' if peer else '-'} | {verdict(r)} |"
        )
    out += ["", f"{len(gated) - len([r for r in gated if r.failures])} of {len(gated)} rows held to a target pass."]
    out += ["", "## Ties with a peer", ""]
    ties = [
        f"- {interpreter()}: {r.job.title}: zenti {r.ours:.1f}, `{name}` {r.peers[name]:.1f}"
        for r in table
        for name in r.ties
    ]
    out += ties or ["None."]
    if failed:
        out += ["", "## Rows that fail", ""] + [f"- {f}" for r in failed for f in r.failures]
    out += [
        "",
        "## Every implementation",
        "",
        "| job | implementation | instructions | x floor |",
        "|---|---|---:|---:|",
    ]
    for r in table:
        out.append(f"| {r.job.title} | zenti | {r.ours:.1f} | {r.ratio:.3f} |")
        out.append(f"| | {r.job.floor.name} | {r.floor:.1f} | 1.000 |")
        for name, count in sorted(r.peers.items(), key=lambda kv: kv[1]):
            out.append(f"| | `{name}` | {count:.1f} | {count / r.floor:.3f} |")
    kept_notes = list(dict.fromkeys(notes))
    if kept_notes:
        out += ["", "## Peers left out", ""] + [f"- {note}" for note in kept_notes]
    if wall:
        out += [
            "",
            "## Wall clock",
            "",
            "ns per call, the median of interleaved rounds in the same run, on whatever else the machine was "
            "doing: reported, never gated.",
            "",
            "| job | zenti ns | floor ns | x floor | fastest peer | peer ns | x peer |",
            "|---|---:|---:|---:|---|---:|---:|",
        ]
        for r in wall:
            peer = r.fastest
            out.append(
                f"| {r.job.title} | {r.ours:.1f} | {r.floor:.1f} | {r.ratio:.2f} | "
                f"{f'`{peer}`' if peer else '-'} | {f'{r.peers[peer]:.1f}' if peer else '-'} | "
                f"{f'{r.ours / r.peers[peer]:.2f}' if peer else '-'} |"
            )
    return "\n".join(out) + "\n"


def summary(table: list[Row], compiler: str) -> str:
    gated = [r for r in table if r.job.target is not None]
    worst = max(gated, key=lambda r: r.ratio / r.job.target)
    over_target = sum(r.ours > r.job.target * r.floor for r in gated)
    over_peer = sum(any(r.ours > count for count in r.peers.values()) for r in gated)
    comparisons = sum(len(r.peers) for r in gated)
    ties = sum(len(r.ties) for r in gated)
    failed = [r.job.title for r in gated if r.failures]
    verdict_text = "the gate passes" if not failed else f"the gate fails on {len(failed)}: {'; '.join(failed)}"
    return (
        f"{interpreter()} on {platform.machine()}, {compiler}: {len(gated) - over_target} of {len(gated)} rows "
        f"within their targets (closest: {worst.job.title}, {worst.ratio:.3f} x its floor against "
        f"{worst.job.target}); {len(gated) - over_peer} of {len(gated)} at or below every peer that gives the "
        f"same result ({comparisons} comparisons, {ties} tied); {verdict_text}."
    )


def svg(table: list[Row], compiler: str) -> str:
    """Per row, a bar each for zenti, the floor and the fastest peer, in multiples of the floor, with
    the row's target marked; each bar's count (and the peer's name) written beside the axis, so that
    a bar cut at its end still reads."""
    gated = [r for r in table if r.job.target is not None]
    label_w, plot_w, axis, bar_h, gap = 330, 480, 3.0, 9, 10
    figures_x = label_w + plot_w + 12
    row_h = 3 * bar_h + gap
    top = 48
    height = top + row_h * len(gated) + 30
    width = figures_x + 480
    title = f"instructions per call, as multiples of the floor: {interpreter()}, {platform.machine()}, {compiler}"
    colors = {"zenti": "#1f6feb", "floor": "#8c959f", "peer": "#d4a72c"}

    def x(ratio: float) -> float:
        return label_w + plot_w * min(ratio, axis) / axis

    def esc(text: str) -> str:
        return html.escape(text, quote=True)

    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'font-family="sans-serif" font-size="11">',
        f'<rect width="{width}" height="{height}" fill="white"/>',
        f'<text x="8" y="16" font-size="13">{esc(title)}</text>',
    ]
    legend_x = 8
    for name, color in [
        ("zenti", colors["zenti"]),
        ("floor", colors["floor"]),
        ("fastest peer of the same result", colors["peer"]),
    ]:
        out.append(f'<rect x="{legend_x}" y="26" width="10" height="10" fill="{color}"/>')
        out.append(f'<text x="{legend_x + 14}" y="35">{esc(name)}</text>')
        legend_x += 24 + 6 * len(name)
    out.append(f'<line x1="{legend_x + 4}" y1="24" x2="{legend_x + 4}" y2="38" stroke="black" stroke-width="1.5"/>')
    out.append(f'<text x="{legend_x + 10}" y="35">the row\'s target; a bar cut at {axis:g} x ends in an arrow</text>')
    for tick in [0, 0.5, 1, 1.5, 2, 2.5, 3]:
        tx = x(tick)
        out.append(f'<line x1="{tx:.1f}" y1="{top - 4}" x2="{tx:.1f}" y2="{height - 26}" stroke="#eaeef2"/>')
        out.append(f'<text x="{tx:.1f}" y="{height - 12}" text-anchor="middle">{tick:g} x</text>')
    for i, r in enumerate(gated):
        y = top + i * row_h
        peer = r.fastest
        fails = (' fill="#cf222e"', " (fails)") if r.failures else ("", "")
        out.append(
            f'<text x="{label_w - 8}" y="{y + 1.5 * bar_h + 4:.1f}" text-anchor="end"{fails[0]}>'
            f"{esc(r.job.title)}{fails[1]}</text>"
        )
        bars = [("zenti", "zenti", r.ours), ("floor", "floor", r.floor)] + (
            [("peer", peer, r.peers[peer])] if peer else []
        )
        for j, (kind, who, value) in enumerate(bars):
            ratio = value / r.floor
            by = y + j * bar_h
            end = x(ratio)
            out.append(
                f'<rect x="{label_w}" y="{by}" width="{end - label_w:.1f}" height="{bar_h - 1}" '
                f'fill="{colors[kind]}"><title>{esc(who)}: {value:.1f}</title></rect>'
            )
            if ratio > axis:
                out.append(
                    f'<path d="M{end:.1f},{by} l6,{(bar_h - 1) / 2:.1f} l-6,{(bar_h - 1) / 2:.1f} z" '
                    f'fill="{colors[kind]}"/>'
                )
            text = f"{value:.1f}" + (f"  {who} ({ratio:.2f} x the floor)" if kind == "peer" else f"  {kind}")
            out.append(f'<text x="{figures_x}" y="{by + bar_h - 1}" font-size="9">{esc(text)}</text>')
        tx = x(r.job.target)
        out.append(
            f'<line x1="{tx:.1f}" y1="{y - 2}" x2="{tx:.1f}" y2="{y + 2 * bar_h + 1}" stroke="black" '
            f'stroke-width="1.5"/>'
        )
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--callgrind", action="store_true", help="count instructions under valgrind callgrind")
    parser.add_argument(
        "--gate",
        action="store_true",
        help="count instructions (callgrind), then time the calls; exit non-zero when a row misses "
        "its target, takes more instructions than a peer or grows over its baseline "
        "(--qemu gates the same way)",
    )
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--seconds", type=float, default=0.02, help="time per implementation per round")
    parser.add_argument("--calls", type=int, default=500, help="n of the n and 2n loops under callgrind")
    parser.add_argument("--only", help="run only the jobs whose title contains this text (no results are written)")
    parser.add_argument("--brief", action="store_true", help="one line per job: zenti against floor and peers")
    parser.add_argument(
        "--qemu", action="store_true", help="count instructions on aarch64 under qemu-user (run by .ci/aarch64-count)"
    )
    parser.add_argument(
        "--results",
        type=pathlib.Path,
        help="the folder the tables and the chart go to (default bench/results, where a run with "
        "--only writes nothing)",
    )
    parser.add_argument(
        "--update-baseline",
        action="store_true",
        help="with --gate or --qemu: write this run's counts as the committed baseline",
    )
    parser.add_argument("--count-child", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--floor-dir", help=argparse.SUPPRESS)
    parser.add_argument("--labels", help=argparse.SUPPRESS)
    args = parser.parse_args()
    floor_dir = args.floor_dir or build_floor()
    sys.path.insert(0, floor_dir)
    import zenti_floor as floor

    candle = floor.make_candle()
    all_jobs = [j for j in jobs(floor, candle) if args.only is None or args.only in j.title]
    check_results(all_jobs, floor)
    if args.count_child:
        count_child(all_jobs, floor, args.count_child, args.labels)
        return
    counted = args.callgrind or args.qemu or args.gate
    version = sys.version.split()[0]
    if args.qemu:
        samples, unit = qemu_instructions(floor_dir, args.calls, args.only), "instr"
        how = (
            f"aarch64 under qemu-user, counted by bench/arm/count.c, loops of {args.calls} and {2 * args.calls} "
            f"calls (a slower peer's fewer), each pair twice, Python {version}"
        )
    elif counted:
        samples, unit = instructions(floor_dir, args.calls, args.only), "instr"
        how = (
            f"valgrind callgrind, loops of {args.calls} and {2 * args.calls} calls (a slower peer's fewer), "
            f"each pair twice, Python {version}"
        )
    else:
        samples, unit = wall_clock(all_jobs, floor, args.rounds, args.seconds), "ns"
        how = f"ns per call, {args.rounds} interleaved rounds (Python {version})"
    how += ", PYTHONHASHSEED=0 and a cleared environment" if counted else ""
    gated = args.gate or args.qemu
    baseline_path = baseline_file(floor.compiler)
    baseline = None
    if gated and not args.update_baseline:
        if baseline_path.is_file():
            baseline = json.loads(baseline_path.read_text())
            print(f"baseline: {baseline_path.relative_to(ROOT)} (a row may grow {BASELINE_SLACK:.0%} over it)")
        else:
            notes.append(
                f"no committed baseline for this interpreter and compiler ({baseline_path.name}): "
                "rows are held to their targets and peers only"
            )
    table = rows(all_jobs, samples, counted, baseline)
    if gated and args.update_baseline and args.only is None:
        BASELINES.mkdir(exist_ok=True)
        counts = {r.job.title: [r.ours, r.floor] for r in table}
        baseline_path.write_text(json.dumps(counts, indent=1) + "\n")
        print(f"baseline written: {baseline_path.relative_to(ROOT)}")
    print(f"{'instructions per call' if counted else 'wall clock'} ({how})")
    print("\n".join(brief(table, unit, counted) if args.brief or counted else report(all_jobs, samples, unit)))
    wall = None
    if args.gate and not args.qemu:  # the wall clock is reported beside the counts, never gated
        wall_samples = wall_clock(all_jobs, floor, args.rounds, args.seconds)
        wall = rows(all_jobs, wall_samples, False)
        print(f"\nwall clock (ns per call, median of {args.rounds} interleaved rounds; not gated)")
        print("\n".join(brief(wall, "ns", False)))
    for note in dict.fromkeys(notes):
        print(f"note: {note}")
    ties = [
        f"{interpreter()}: {r.job.title}: zenti {r.ours:.1f}, {name} {r.peers[name]:.1f}"
        for r in table
        for name in r.ties
    ]
    for tie in ties:
        print(f"tie: {tie}")
    if counted:
        print(f"summary: {summary(table, floor.compiler)}")
    if counted and (args.only is None or args.results):
        args.results = args.results or RESULTS
        args.results.mkdir(parents=True, exist_ok=True)
        stem = results_stem(floor.compiler)
        command = "python bench/bench.py " + ("--qemu" if args.qemu else "--gate" if args.gate else "--callgrind")
        (args.results / f"{stem}.md").write_text(markdown(table, wall, how, floor.compiler, command))
        (args.results / f"{stem}.svg").write_text(svg(table, floor.compiler))
        print(f"written: {args.results / stem}.md and .svg")
    failures = [f for r in table for f in r.failures]
    if gated and failures:
        print(f"\ngate: {len(failures)} failing:", *(f"  {f}" for f in failures), sep="\n", file=sys.stderr)
        sys.exit(1)
    if gated:
        print(
            "gate: every row meets its target, no peer takes fewer instructions"
            + (", and none grew over its baseline" if baseline else "")
        )


if __name__ == "__main__":
    main()

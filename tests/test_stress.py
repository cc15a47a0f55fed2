"""Sixteen threads at once call every function, slot and field read and check every result; a
fault on one of them leaves the others' work alone.

With the GIL the threads take turns, as often as the interpreter lets them; on a free-threaded
interpreter with the GIL off they run at the same time, and under ThreadSanitizer (.ci/tsan) any
race between them is reported.
"""

import datetime as dt
import sys
import sysconfig
import threading
import time

import zenti

UTC = dt.UTC
THREADS = 16
ROUNDS = 60
ENUMS = ["RunMode", "TradeKind", "TradeType", "TradeSide", "OrderStatus", "CandleInterval", "EventType"]
MEMBERS = {
    "RunMode": ["Backtest", "Simulation", "Live"],
    "TradeKind": ["Spot", "Future"],
    "TradeType": ["Limit", "Market"],
    "TradeSide": ["Long", "Short"],
    "OrderStatus": ["Created", "Submitted", "PartialFilled", "Filled", "Canceled", "Rejected"],
    "CandleInterval": ["Min1", "Min5", "Min15", "Hour1", "Day1"],
    "EventType": [
        "Initialize",
        "Start",
        "Stop",
        "Daily",
        "Hourly",
        "Minutely",
        "Secondly",
        "Tick",
        "QuoteChange",
        "AccountChange",
        "PositionChange",
        "OrderChange",
    ],
}
EPOCH = dt.datetime(1970, 1, 1, tzinfo=UTC)


def raises(error, *args):
    return ("raises", error, args)


def function_cases(index):
    """(label, call, expected) for every function, each thread with inputs of its own."""
    when = dt.datetime(2000 + index, 1 + index % 12, 1 + index, 14, 30, index, 123456 + index, tzinfo=UTC)
    whole = when.replace(microsecond=0)
    day = when.replace(hour=0, minute=0, second=0, microsecond=0)
    ms = 1_700_000_000_123 + index * 86_400_001
    from_ms = EPOCH + dt.timedelta(milliseconds=ms)
    z_text = f"{whole:%Y-%m-%dT%H:%M:%S}Z"
    offset_text = f"{when + dt.timedelta(hours=8):%Y-%m-%dT%H:%M:%S.%f}+08:00"
    nine_text = f"{when:%Y-%m-%dT%H:%M:%S.%f}987-00:00"
    return [
        ("str_to_date Z", lambda: zenti.str_to_date(z_text), whole),
        ("str_to_date offset", lambda: zenti.str_to_date(offset_text), when),
        ("str_to_date nine digits", lambda: zenti.str_to_date(nine_text), when),
        ("str_to_date keyword", lambda: zenti.str_to_date(s=z_text), whole),
        ("str_to_date short", lambda: zenti.str_to_date(z_text[:4]), raises(RuntimeError, "premature end of input")),
        (
            "str_to_date bad keyword",
            lambda: zenti.str_to_date(x=z_text),
            raises(TypeError, "str_to_date() got an unexpected keyword argument 'x'"),
        ),
        ("date_to_str", lambda: zenti.date_to_str(when), f"{when:%Y-%m-%dT%H:%M:%S.%f}+00:00"),
        ("date_to_str whole", lambda: zenti.date_to_str(d=whole), f"{whole:%Y-%m-%dT%H:%M:%S}+00:00"),
        (
            "date_to_str not a datetime",
            lambda: zenti.date_to_str(index),
            raises(TypeError, "argument 'd': 'int' object cannot be converted to 'PyDateTime'"),
        ),
        ("truncate_to_day", lambda: zenti.truncate_to_day(when), day),
        ("truncate_to_day keyword", lambda: zenti.truncate_to_day(date=whole), day),
        (
            "truncate_to_day naive",
            lambda: zenti.truncate_to_day(when.replace(tzinfo=None)),
            raises(TypeError, "argument 'date': expected a datetime with non-None tzinfo"),
        ),
        ("ms_to_date", lambda: zenti.ms_to_date(ms), from_ms),
        ("ms_to_date keyword", lambda: zenti.ms_to_date(ts=-ms), EPOCH - dt.timedelta(milliseconds=ms)),
        (
            "safe_float keyword missing",
            lambda: zenti.safe_float(1.0),
            raises(TypeError, "safe_float() missing 1 required positional argument: 'decimals'"),
        ),
    ]


def slot_cases():
    """(label, call, expected) for every member's slots and every class's constructor."""
    cases = []
    for name in ENUMS:
        cls = getattr(zenti, name)
        for value, member in enumerate(MEMBERS[name]):

            def read(cls=cls, member=member):
                return getattr(cls, member)

            cases += [
                (f"{name}.{member} ==", lambda read=read, v=value: read() == v, True),
                (f"{name}.{member} !=", lambda read=read, v=value: read() != v + 1, True),
                (f"{name}.{member} == itself", lambda read=read: read() == read(), True),
                (f"{name}.{member} int", lambda read=read: int(read()), value),
                (f"{name}.{member} repr", lambda read=read: repr(read()), f"{name}.{member}"),
            ]
        cases.append((f"{name}()", cls, raises(TypeError, f"No constructor defined for {name}")))
    for name in ["Pair", "Candle", "Order", "Position"]:
        cases.append((f"{name}()", getattr(zenti, name), raises(TypeError, f"No constructor defined for {name}")))
    return cases


def record_cases(zt, index):
    """(label, call, expected) for every field of a record of each class."""
    t0 = (2024, 3, 5, 3600 * 14 + 60 * 30 + index, 123456789)
    t1 = (2024, 3, 6, index, 0)
    when0 = dt.datetime(2024, 3, 5, 14, 30, index, 123456, tzinfo=UTC)
    when1 = dt.datetime(2024, 3, 6, 0, 0, index, tzinfo=UTC)
    records = {
        "Pair": (
            zt.make_pair(index % 2, f"BTC/USDT{index}", "BTC", "USDT", 0.001 * index, 0.01, 5.0),
            {
                "kind": zenti.TradeKind.Future if index % 2 else zenti.TradeKind.Spot,
                "code": f"BTC/USDT{index}",
                "base": "BTC",
                "quote": "USDT",
                "min_volume": 0.001 * index,
                "min_price": 0.01,
                "min_amount": 5.0,
            },
        ),
        "Candle": (
            zt.make_candle(
                1, f"沪深{index}", index % 5, t0, t1, 1.5, 2.5, 0.5, 2.0, 10.0 + index, 20.0, -(2**63) + index
            ),
            {
                "kind": zenti.TradeKind.Future,
                "code": f"沪深{index}",
                "interval": getattr(zenti.CandleInterval, MEMBERS["CandleInterval"][index % 5]),
                "open_time": when0,
                "close_time": when1,
                "open": 1.5,
                "high": 2.5,
                "low": 0.5,
                "close": 2.0,
                "volume": 10.0 + index,
                "amount": 20.0,
                "trades": -(2**63) + index,
            },
        ),
        "Order": (
            zt.make_order(f"订单-{index}", 0, 1, 1, "ETH/USDT", index % 6, 3.0, 4.0, 1.0, 4.5, 0.01, t1),
            {
                "id": f"订单-{index}",
                "kind": zenti.TradeKind.Spot,
                "type": zenti.TradeType.Market,
                "side": zenti.TradeSide.Short,
                "code": "ETH/USDT",
                "status": getattr(zenti.OrderStatus, MEMBERS["OrderStatus"][index % 6]),
                "volume": 3.0,
                "price": 4.0,
                "filled_volume": 1.0,
                "filled_price": 4.5,
                "fee": 0.01,
                "create_time": when1,
            },
        ),
        "Position": (
            zt.make_position(1, "ETH-PERP", index % 2, 2.0, 3000.0, -index),
            {
                "kind": zenti.TradeKind.Future,
                "code": "ETH-PERP",
                "side": zenti.TradeSide.Short if index % 2 else zenti.TradeSide.Long,
                "volume": 2.0,
                "price": 3000.0,
                "leverage": -index,
            },
        ),
    }
    return [
        (f"{name}.{field}", lambda r=record, f=field: getattr(r, f), expected)
        for name, (record, fields) in records.items()
        for field, expected in fields.items()
    ]


def check(label, call, expected):
    if isinstance(expected, tuple) and expected[:1] == ("raises",):
        try:
            call()
        except expected[1] as e:
            assert type(e) is expected[1] and e.args == expected[2], (label, e)
        else:
            raise AssertionError(f"{label}: {expected[1].__name__} not raised")
        return
    got = call()
    assert type(got) is type(expected) and got == expected, (label, got, expected)
    if isinstance(expected, dt.datetime):
        assert got.tzinfo is UTC and got.fold == 0, (label, got)


def clock_checks():
    before = time.time_ns() // 10**6
    ms = zenti.now_ms()
    now = zenti.now_date()
    after = time.time_ns() // 10**6 + 1
    assert type(ms) is int and before <= ms <= after, (before, ms, after)
    assert type(now) is dt.datetime and now.tzinfo is UTC
    assert before <= (now - EPOCH) // dt.timedelta(milliseconds=1) <= after, (before, now, after)


def test_sixteen_threads_call_everything(zt, capfd):
    per_thread = [function_cases(i) + slot_cases() + record_cases(zt, i) for i in range(THREADS)]
    # Each table is right on this thread first.
    for cases in per_thread:
        for case in cases:
            check(*case)
    # One thread also hits an internal fault each round, amid the others' work.
    try:
        zenti.safe_float(1.0, 2)
    except BaseException as e:
        fault = type(e)
    assert fault.__name__ == "InternalFault"
    per_thread[0].append(("safe_float fault", lambda: zenti.safe_float(1.0, 2), raises(fault, "not yet implemented")))
    barrier = threading.Barrier(THREADS)
    done = [0] * THREADS
    failures = []

    def worker(index):
        try:
            barrier.wait()
            for _ in range(ROUNDS):
                for case in per_thread[index]:
                    check(*case)
                clock_checks()
            done[index] = ROUNDS
        except BaseException as e:  # reported below, with the thread that saw it
            failures.append((index, repr(e)))

    threads = [threading.Thread(target=worker, args=(i,)) for i in range(THREADS)]
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)  # with a GIL, switch threads as often as possible
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(old)
    assert failures == []
    assert done == [ROUNDS] * THREADS
    assert capfd.readouterr().err.count("hit an internal fault") == ROUNDS + 1


def test_faults_on_sixteen_threads_at_once_raise_the_one_class(run_python):
    ran = run_python("""
        import threading, zenti
        barrier = threading.Barrier(16)
        seen = []
        def go():
            barrier.wait()
            try:
                zenti.safe_float(1.0, 2)
            except BaseException as e:
                seen.append((type(e), e.args))
        threads = [threading.Thread(target=go) for _ in range(16)]
        for t in threads: t.start()
        for t in threads: t.join()
        print(len(seen), len({cls for cls, _ in seen}), {(cls.__name__, args) for cls, args in seen})
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout == "16 1 {('InternalFault', ('not yet implemented',))}\n"
    assert ran.stderr.count("hit an internal fault") == 16
    assert ran.stderr.count("ZENTI_TRACE=1") == 1


def test_first_uses_on_sixteen_threads_at_once(run_python):
    # Everything made at first need is first needed by all threads together:
    # the keyword names, the member ints, the datetime table.
    ran = run_python("""
        import sys, threading, zenti
        if hasattr(sys, "setswitchinterval"):
            sys.setswitchinterval(1e-6)
        barrier = threading.Barrier(16)
        out = []
        def go(i):
            barrier.wait()
            out.append((zenti.date_to_str(d=zenti.ms_to_date(ts=i)), int(zenti.OrderStatus.Filled),
                        zenti.str_to_date(s="1970-01-01T00:00:00Z").year,
                        zenti.truncate_to_day(date=zenti.str_to_date("1970-01-01T12:00:00Z")).hour))
        threads = [threading.Thread(target=go, args=(i,)) for i in range(16)]
        for t in threads: t.start()
        for t in threads: t.join()
        texts = ["1970-01-01T00:00:00+00:00"] + ["1970-01-01T00:00:00.%03d+00:00" % i for i in range(1, 16)]
        print(sorted(out) == [(text, 3, 1970, 0) for text in texts])
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout == "True\n"


def test_importing_the_native_modules_leaves_the_gil_off(run_python, native_build):
    # A free-threaded build keeps the GIL off only if every module imported
    # says that it needs none; any other build has the GIL on throughout.
    # PYTHON_GIL is left unset here: forcing it off would hide a module that
    # turns it back on.
    ran = run_python(
        f"""
        import sys
        sys.path.insert(0, {str(native_build)!r})
        import zenti, zenti_testing
        print(getattr(sys, "_is_gil_enabled", lambda: True)())
    """,
        PYTHON_GIL="",
    )
    assert (ran.returncode, ran.stderr) == (0, "")
    assert ran.stdout == f"{not sysconfig.get_config_var('Py_GIL_DISABLED')}\n"

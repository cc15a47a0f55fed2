"""Many threads at once: correct results, and a fault on one leaves the rest alone."""

import datetime as dt
import sys
import threading

import zenti

UTC = dt.timezone.utc
THREADS = 8
ROUNDS = 3000


# A fault and a function error on one thread, amid the others' work.
FAILING_CALLS = [(lambda: zenti.safe_float(1.0, 2), "InternalFault", "not yet implemented"),
                 (lambda: zenti.str_to_date("2024"), "RuntimeError", "premature end of input")]


def worker(index, results, records):
    base = 1_700_000_000_000 + index * 86_400_000
    ok = 0
    for i in range(ROUNDS):
        ms = base + i * 1001
        d = zenti.ms_to_date(ms)
        text = zenti.date_to_str(d)
        assert zenti.str_to_date(text) == d
        assert zenti.truncate_to_day(d) == d.replace(hour=0, minute=0, second=0, microsecond=0)
        assert zenti.OrderStatus.Filled == 3 and repr(zenti.TradeSide.Short) == "TradeSide.Short"
        for r in records:
            assert r.side == zenti.TradeSide.Short and r.create_time == dt.datetime(2024, 3, 5, tzinfo=UTC)
        if index == 0:
            for call, error, message in FAILING_CALLS:
                try:
                    call()
                except BaseException as e:
                    assert type(e).__name__ == error and e.args == (message,)
                else:
                    raise AssertionError(f"{error} not raised")
        ok += 1
    results[index] = ok


def test_threads_share_the_module(zt, capfd):
    records = [zt.make_order(f"o{i}", 0, 0, 1, "X", 3, 1, 1, 1, 1, 0, (2024, 3, 5, 0, 0)) for i in range(4)]
    results = [0] * THREADS
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)  # switch threads as often as possible
    try:
        threads = [threading.Thread(target=worker, args=(i, results, records)) for i in range(THREADS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(old)
    assert results == [ROUNDS] * THREADS
    capfd.readouterr()


def test_first_use_from_many_threads_at_once(run_python):
    # The datetime table and the settings are made by whichever thread is first.
    ran = run_python("""
        import sys, threading
        sys.setswitchinterval(1e-6)
        import zenti
        barrier = threading.Barrier(16)
        out = []
        def go():
            barrier.wait()
            out.append(zenti.date_to_str(zenti.ms_to_date(0)))
        threads = [threading.Thread(target=go) for _ in range(16)]
        for t in threads: t.start()
        for t in threads: t.join()
        print(set(out), len(out))
    """)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.strip() == "{'1970-01-01T00:00:00+00:00'} 16"

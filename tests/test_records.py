"""Record classes, read through records made natively."""

import datetime as dt
import gc
import math
import sys

import pytest
import zenti
from conftest import LINUX, SANITIZED, rss_kib, year_text

UTC = dt.UTC
T0 = (2024, 3, 5, 3600 * 14 + 60 * 30, 123456789)  # 2024-03-05 14:30:00.123456789
T1 = (2024, 3, 5, 3600 * 14 + 60 * 45, 0)
I64 = 2**63 - 1


@pytest.fixture
def pair(zt):
    return zt.make_pair(1, "BTC/USDT", "BTC", "USDT", 0.001, float("nan"), float("inf"))


@pytest.fixture
def candle(zt):
    return zt.make_candle(0, "沪深300", 3, T0, T1, 1.5, 2.5, -float("inf"), 2.0, 10.0, 20.0, -(2**63))


@pytest.fixture
def order(zt):
    return zt.make_order("订单-42", 0, 1, 1, "ETH/USDT", 2, 3.0, 4.0, 1.0, 4.5, 0.01, T1)


@pytest.fixture
def position(zt):
    return zt.make_position(1, "ETH-PERP", 1, 2.0, 3000.0, -125)


CLASS_DOCS = {"Pair": "交易对", "Candle": "K线", "Order": "订单", "Position": "持仓"}
FIELDS = {
    "Pair": [
        ("kind", "交易品种"),
        ("code", "交易代码"),
        ("base", "基础货币"),
        ("quote", "计价货币"),
        ("min_volume", "最小下单数量"),
        ("min_price", "最小下单价格"),
        ("min_amount", "最小下单金额"),
    ],
    "Candle": [
        ("kind", "交易品种"),
        ("code", "交易代码"),
        ("interval", "K线周期"),
        ("open_time", "开盘时间"),
        ("close_time", "收盘时间"),
        ("open", "开盘价"),
        ("high", "最高价"),
        ("low", "最低价"),
        ("close", "收盘价"),
        ("volume", "成交量"),
        ("amount", "成交额"),
        ("trades", "交易笔数"),
    ],
    "Order": [
        ("id", "订单ID"),
        ("kind", "交易品种"),
        ("type", "交易类型"),
        ("side", "交易方向"),
        ("code", "交易代码"),
        ("status", "订单状态"),
        ("volume", "下单数量"),
        ("price", "下单价格"),
        ("filled_volume", "已成交数量"),
        ("filled_price", "已成交均价"),
        ("fee", "交易手续费"),
        ("create_time", "下单时间"),
    ],
    "Position": [
        ("kind", "交易品种"),
        ("code", "交易代码"),
        ("side", "交易方向"),
        ("volume", "持仓数量"),
        ("price", "持仓均价"),
        ("leverage", "杠杆倍率"),
    ],
}


@pytest.mark.parametrize("name", list(FIELDS))
def test_class_documentation_and_fields_in_order(name):
    cls = getattr(zenti, name)
    assert cls.__doc__ == CLASS_DOCS[name]
    declared = [
        (k, v.__doc__)
        for k, v in vars(cls).items()
        if type(v).__name__ == "getset_descriptor" and not k.startswith("__")
    ]
    assert declared == FIELDS[name]


def test_pair_reads(pair):
    assert pair.kind == zenti.TradeKind.Future and type(pair.kind) is zenti.TradeKind
    assert (pair.code, pair.base, pair.quote) == ("BTC/USDT", "BTC", "USDT")
    assert pair.min_volume == 0.001
    assert math.isnan(pair.min_price)
    assert pair.min_amount == math.inf


def test_candle_reads(candle):
    assert candle.code == "沪深300"
    assert candle.interval == zenti.CandleInterval.Hour1 and int(candle.interval) == 3
    assert candle.interval != 4 and candle.interval == candle.interval
    assert candle.open_time == dt.datetime(2024, 3, 5, 14, 30, 0, 123456, tzinfo=UTC)
    assert candle.open_time.tzinfo is UTC and type(candle.open_time) is dt.datetime
    assert candle.close_time == dt.datetime(2024, 3, 5, 14, 45, tzinfo=UTC)
    assert (candle.open, candle.high, candle.low, candle.close) == (1.5, 2.5, -math.inf, 2.0)
    assert (candle.volume, candle.amount) == (10.0, 20.0)
    assert candle.trades == -(2**63)


def test_order_reads(order):
    assert order.id == "订单-42"
    assert (order.kind, order.type, order.side, order.status) == (
        zenti.TradeKind.Spot,
        zenti.TradeType.Market,
        zenti.TradeSide.Short,
        zenti.OrderStatus.PartialFilled,
    )
    assert order.code == "ETH/USDT"
    assert (order.volume, order.price, order.filled_volume, order.filled_price, order.fee) == (3, 4, 1, 4.5, 0.01)
    assert order.create_time == dt.datetime(2024, 3, 5, 14, 45, tzinfo=UTC)


def test_position_reads(position, zt):
    assert position.leverage == -125
    assert (position.volume, position.price) == (2.0, 3000.0)
    assert zt.make_position(0, "X", 0, 0.0, 0.0, -(2**31)).leverage == -(2**31)
    assert zt.make_candle(0, "X", 0, T0, T0, 0, 0, 0, 0, 0, 0, I64).trades == I64


def test_enumeration_fields_are_fresh_members(order):
    first, second = order.side, order.side
    assert first == second == zenti.TradeSide.Short
    assert first is not second
    assert first is not zenti.TradeSide.Short


@pytest.mark.parametrize("field", ["code", "kind", "min_volume"])
def test_fields_are_read_only(pair, field):
    before = getattr(pair, field)
    for change in (lambda: setattr(pair, field, before), lambda: delattr(pair, field)):
        with pytest.raises(AttributeError, match=f"^attribute '{field}' of 'builtins.Pair' objects is not writable$"):
            change()
    assert getattr(pair, field) == before


# The interpreter's own texts (3.13 made the one for a new attribute longer).
NO_DICT = " and no __dict__ for setting new attributes" if sys.version_info >= (3, 13) else ""


@pytest.mark.parametrize(
    "change, text",
    [
        (lambda r: setattr(r, "other", 1), "'builtins.Pair' object has no attribute 'other'" + NO_DICT),
        (lambda r: delattr(r, "other"), "'builtins.Pair' object has no attribute 'other'" + NO_DICT),
        (lambda r: setattr(r, "__doc__", ""), "'builtins.Pair' object attribute '__doc__' is read-only"),
    ],
    ids=["set", "delete", "class attribute"],
)
def test_other_attributes_cannot_be_set(pair, change, text):
    with pytest.raises(AttributeError) as raised:
        change(pair)
    assert str(raised.value) == text


def test_records_compare_by_identity_and_hash(zt):
    a = zt.make_position(1, "ETH-PERP", 1, 2.0, 3000.0, 5)
    b = zt.make_position(1, "ETH-PERP", 1, 2.0, 3000.0, 5)
    assert a != b and a == a
    assert len({a: 1, b: 2}) == 2
    assert repr(a).startswith("<builtins.Position object at 0x")


def test_an_unconvertible_instant_fails_alone(zt):
    candle = zt.make_candle(0, "X", 0, (10000, 1, 1, 0, 0), (-4, 2, 29, 0, 0), 1, 1, 1, 1, 1, 1, 7)
    with pytest.raises(ValueError) as e:
        candle.open_time
    assert e.value.args == (year_text(10000),)
    with pytest.raises(ValueError) as e:
        candle.close_time
    assert e.value.args == (year_text(-4),)
    assert candle.trades == 7 and candle.code == "X"


def test_a_leap_second_instant_warns(zt):
    order = zt.make_order("1", 0, 0, 0, "X", 0, 1, 1, 1, 1, 1, (2016, 12, 31, 86399, 1_250_000_000))
    with pytest.warns(UserWarning, match="ignored leap-second"):
        when = order.create_time
    assert when == dt.datetime(2016, 12, 31, 23, 59, 59, 250000, tzinfo=UTC)


NO_BYTES = "Position.code is not a text: a negative size, or no bytes for a size above 0"


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda zt: zt.make_pair(2, "X", "Y", "Z", 0, 0, 0), "Pair.kind: 2 is not a member value of its enumeration"),
        (lambda zt: zt.make_pair(-1, "X", "Y", "Z", 0, 0, 0), "Pair.kind: -1 is not a member value of its enumeration"),
        # Not taken modulo 256.
        (
            lambda zt: zt.make_pair(256, "X", "Y", "Z", 0, 0, 0),
            "Pair.kind: 256 is not a member value of its enumeration",
        ),
        (lambda zt: zt.make_pair(0, b"\xff", "Y", "Z", 0, 0, 0), "Pair.code is not valid UTF-8"),
        (lambda zt: zt.make_pair(0, "X", "Y", b"Z\xc0\x80", 0, 0, 0), "Pair.quote is not valid UTF-8"),
        (
            lambda zt: zt.make_order("1", 0, 0, 0, "X", 6, 1, 1, 1, 1, 1, T0),
            "Order.status: 6 is not a member value of its enumeration",
        ),
        (lambda zt: zt.make_order(b"\xed\xa0\x80", 0, 0, 0, "X", 0, 1, 1, 1, 1, 1, T0), "Order.id is not valid UTF-8"),
        # The first failure in declared order is the one reported.
        (
            lambda zt: zt.make_order(b"\xff", 9, 9, 9, "X", 0, 1, 1, 1, 1, 1, (0, 0, 0, 0, 0)),
            "Order.id is not valid UTF-8",
        ),
        (
            lambda zt: zt.make_candle(0, "X", 5, T0, T0, 0, 0, 0, 0, 0, 0, 0),
            "Candle.interval: 5 is not a member value of its enumeration",
        ),
        (
            lambda zt: zt.make_candle(0, "X", 0, (2023, 2, 29, 0, 0), T0, 0, 0, 0, 0, 0, 0, 0),
            "Candle.open_time is not a valid UTC date-time",
        ),
        (
            lambda zt: zt.make_candle(0, "X", 0, T0, (2024, 1, 1, 0, 1_000_000_000), 0, 0, 0, 0, 0, 0, 0),
            "Candle.close_time is not a valid UTC date-time",
        ),
        (
            lambda zt: zt.make_candle(0, "X", 0, T0, (2024, 1, 1, 86400, 0), 0, 0, 0, 0, 0, 0, 0),
            "Candle.close_time is not a valid UTC date-time",
        ),
        (
            lambda zt: zt.make_candle(0, "X", 0, (262143, 1, 1, 0, 0), T0, 0, 0, 0, 0, 0, 0, 0),
            "Candle.open_time is not a valid UTC date-time",
        ),
        (lambda zt: zt.make_position(0, "X", 2, 0, 0, 0), "Position.side: 2 is not a member value of its enumeration"),
        (lambda zt: zt.position_with_code(True, 1), NO_BYTES),
        (lambda zt: zt.position_with_code(False, -1), NO_BYTES),
    ],
)
def test_the_c_api_refuses_invalid_fields(zt, make, message):
    with pytest.raises(ValueError) as e:
        make(zt)
    assert type(e.value) is ValueError and e.value.args == (message,)


def test_the_c_api_takes_texts_by_size(zt):
    assert zt.position_with_code(True, 0).code == ""
    assert zt.position_with_code(False, 3).code == "ETH"
    assert zt.make_pair(0, "a\0b", "", "é", 0, 0, 0).code == "a\0b"


# A changed __new__ can make a record of zeros: every field reads, and an
# instant of zeros is refused as the datetime constructor refuses year 0.
@pytest.mark.parametrize("name", list(FIELDS))
def test_a_record_of_zeros_reads_without_a_fault(run_python, name):
    ran = run_python(f"""
        import zenti
        cls = zenti.{name}
        cls.__new__ = staticmethod(lambda c: object.__new__(c))
        record = cls()
        for field in {[f for f, _ in FIELDS[name]]!r}:
            try:
                print(field, repr(getattr(record, field)))
            except BaseException as e:
                print(field, type(e).__name__, e.args)
        del record
        print("released")
    """)
    assert ran.returncode == 0, ran.stderr[-3000:]
    members = {
        "kind": "TradeKind.Spot",
        "interval": "CandleInterval.Min1",
        "type": "TradeType.Limit",
        "side": "TradeSide.Long",
        "status": "OrderStatus.Created",
    }
    zeros = {
        "id": "''",
        "code": "''",
        "base": "''",
        "quote": "''",
        "trades": "0",
        "leverage": "0",
        "open_time": f"ValueError {(year_text(0),)!r}",
        "close_time": f"ValueError {(year_text(0),)!r}",
        "create_time": f"ValueError {(year_text(0),)!r}",
    }
    expected = [f"{field} {members.get(field) or zeros.get(field, '0.0')}" for field, _ in FIELDS[name]]
    assert ran.stdout.splitlines() == expected + ["released"]
    assert ran.stderr == ""


def test_a_million_records_leave_no_trace(zt):
    classes = [zenti.Pair, zenti.Candle, zenti.Order, zenti.Position]
    zt.churn(10_000)
    gc.collect()
    counts = [sys.getrefcount(c) for c in classes]
    memory = rss_kib() if LINUX else 0
    zt.churn(1_000_000 // 4)
    gc.collect()
    assert [sys.getrefcount(c) for c in classes] == counts
    # The sanitizer holds freed memory back on purpose; the resident set size
    # is read from /proc.
    if LINUX and not SANITIZED:
        assert rss_kib() - memory < 4096

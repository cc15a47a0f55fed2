"""Enumeration classes: members, values, representation, comparison."""

import struct

import pytest
import zenti

TABLE = {
    "RunMode": ("运行模式", ["Backtest", "Simulation", "Live"]),
    "TradeKind": ("交易品种", ["Spot", "Future"]),
    "TradeType": ("交易类型", ["Limit", "Market"]),
    "TradeSide": ("交易方向", ["Long", "Short"]),
    "OrderStatus": ("订单状态", ["Created", "Submitted", "PartialFilled", "Filled", "Canceled", "Rejected"]),
    "CandleInterval": ("K线周期", ["Min1", "Min5", "Min15", "Hour1", "Day1"]),
    "EventType": (
        "事件类型",
        [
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
    ),
}
MEMBERS = [(cls, name, value) for cls, (_, names) in TABLE.items() for value, name in enumerate(names)]


@pytest.mark.parametrize("cls, doc", [(c, d) for c, (d, _) in TABLE.items()])
def test_class_contents(cls, doc):
    klass = getattr(zenti, cls)
    assert klass.__doc__ == doc
    assert klass.__hash__ is None
    own = {k for k in vars(klass) if not k.startswith("__")}
    assert own == set(TABLE[cls][1])


@pytest.mark.parametrize("cls, name, value", MEMBERS)
def test_member(cls, name, value):
    klass = getattr(zenti, cls)
    member = getattr(klass, name)
    assert type(member) is klass
    assert member is getattr(klass, name)
    assert repr(member) == str(member) == f"{cls}.{name}"
    assert int(member) is value  # the interpreter's own small int
    assert member == value and value == member and not member != value
    assert member != value + 1 and member != -1


@pytest.mark.parametrize("cls", list(TABLE))
def test_an_instance_holds_its_value_and_nothing_else(cls):
    # The object header, then the value in one aligned word.
    assert getattr(zenti, cls).__basicsize__ == object.__basicsize__ + struct.calcsize("P")


def test_values_are_positions():
    assert int(zenti.CandleInterval.Hour1) == 3
    assert int(zenti.CandleInterval.Day1) == 4
    assert int(zenti.EventType.OrderChange) == 11


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class BadIndex:
    def __index__(self):
        raise ValueError("no")


class WrongIndex:
    def __index__(self):
        return "2"


@pytest.mark.parametrize(
    "other, equal",
    [
        (2, True),
        (True, False),
        (2.0, False),
        (None, False),
        ("Live", False),
        ("RunMode.Live", False),
        (Index(2), True),
        (Index(1), False),
        (BadIndex(), False),
        (WrongIndex(), False),
        (2**63, False),
        (-(2**63) - 1, False),
        (2**64 + 2, False),
        (-1, False),
        (zenti.EventType.Stop, False),  # also 2, but another class
        (zenti.RunMode.Live, True),
        (zenti.RunMode.Backtest, False),
    ],
)
def test_comparison_never_raises(other, equal):
    live = zenti.RunMode.Live
    assert (live == other) is equal
    assert (live != other) is not equal
    assert (other == live) is equal


def test_bool_is_an_integer():
    assert zenti.TradeSide.Short == True  # noqa: E712
    assert zenti.TradeKind.Spot == False  # noqa: E712


def test_members_of_different_classes_are_never_equal():
    assert (zenti.TradeKind.Spot == zenti.TradeType.Limit) is False
    assert (zenti.TradeKind.Spot != zenti.TradeType.Limit) is True
    assert int(zenti.TradeKind.Spot) == int(zenti.TradeType.Limit)


def test_comparison_leaves_no_exception_set():
    assert zenti.RunMode.Live.__eq__(BadIndex()) is NotImplemented
    assert zenti.RunMode.Live.__lt__(1) is NotImplemented
    assert zenti.RunMode.Live.__lt__(zenti.RunMode.Backtest) is NotImplemented


class Answers:
    """Answers every reflected ordering with its name."""

    def __gt__(self, other):
        return "__gt__"

    def __ge__(self, other):
        return "__ge__"

    def __lt__(self, other):
        return "__lt__"

    def __le__(self, other):
        return "__le__"


# A member does not order itself: the other operand's reflected method answers.
@pytest.mark.parametrize(
    "op, answer",
    [
        (lambda a, b: a < b, "__gt__"),
        (lambda a, b: a <= b, "__ge__"),
        (lambda a, b: a > b, "__lt__"),
        (lambda a, b: a >= b, "__le__"),
    ],
)
def test_ordering_is_the_other_operands_answer(op, answer):
    assert op(zenti.RunMode.Live, Answers()) == answer


@pytest.mark.parametrize("op", [lambda a, b: a < b, lambda a, b: a <= b, lambda a, b: a > b, lambda a, b: a >= b])
def test_ordering_is_not_supported(op):
    with pytest.raises(TypeError):
        op(zenti.TradeSide.Long, zenti.TradeSide.Short)
    with pytest.raises(TypeError):
        op(zenti.TradeSide.Long, 1)


def test_members_are_unhashable_and_not_indexes():
    member = zenti.RunMode.Live
    with pytest.raises(TypeError):
        hash(member)
    with pytest.raises(TypeError):
        {member: 1}
    with pytest.raises(TypeError):
        {member}
    with pytest.raises(TypeError):
        [0, 1, 2][member]
    with pytest.raises(TypeError):
        sorted([zenti.TradeSide.Short, zenti.TradeSide.Long])
    assert member in [zenti.RunMode.Backtest, 2]
    assert zenti.CandleInterval.Day1 in [zenti.CandleInterval.Day1]


def test_rebinding_a_member_is_allowed():
    original = zenti.RunMode.Live
    try:
        zenti.RunMode.Live = 5
        assert zenti.RunMode.Live == 5
    finally:
        zenti.RunMode.Live = original
    assert zenti.RunMode.Live is original

"""Types of zenti, a native module: trading enumerations, read-only records and UTC time functions.

Instants go in and come out as aware datetime.datetime objects whose tzinfo is
datetime.timezone.utc. An input datetime is accepted when its tzinfo compares equal to
datetime.timezone.utc; its fields are then read as UTC, never shifted.

Every function takes its parameters by position or by keyword and refuses a wrong call with
TypeError texts such as "ms_to_date() takes 1 positional arguments but 2 were given",
"safe_float() missing 2 required positional arguments: 'value' and 'decimals'", "date_to_str()
got an unexpected keyword argument 'x'" and "safe_float() got multiple values for argument
'value'". An argument that cannot be converted gets a TypeError labelled with its name
("argument 's': ..."); other errors pass unchanged.

A failure inside the module itself raises zenti.InternalFault, which derives from BaseException
(so except Exception does not catch it) and is not an attribute of the module.
"""

import datetime
from typing import ClassVar, Final, Never, NoReturn, Self, SupportsFloat, SupportsIndex, final

__all__ = [
    "RunMode",
    "TradeKind",
    "TradeType",
    "TradeSide",
    "OrderStatus",
    "CandleInterval",
    "EventType",
    "Pair",
    "Candle",
    "Order",
    "Position",
    "safe_float",
    "truncate_to_day",
    "str_to_date",
    "date_to_str",
    "ms_to_date",
    "now_date",
    "now_ms",
]

# --- enumerations -----------------------------------------------------------
# Members are Final so that checkers refuse rebinding one (the runtime would
# allow it); __hash__ is None and no ordering is declared, as at runtime. The
# runtime refuses every call of a class, hence a __new__ no argument can match.

@final
class RunMode:
    """Run mode (运行模式): Backtest 0, Simulation 1, Live 2.

    A member equals its value as an int (bool and __index__ objects too) and the RunMode member
    of that value; == and != never raise. Ordering raises TypeError "'<' not supported between
    instances of 'builtins.RunMode' and 'builtins.RunMode'" (likewise <=, >, >=, and against
    ints); hash() raises TypeError "unhashable type: 'builtins.RunMode'"; a member is no index.
    int() gives the value; repr() and str() give "RunMode.Backtest".
    """

    Backtest: Final[RunMode]
    Simulation: Final[RunMode]
    Live: Final[RunMode]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for RunMode"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

@final
class TradeKind:
    """Kind of instrument (交易品种): Spot 0, Future 1.

    A member equals its value as an int (bool and __index__ objects too) and the TradeKind
    member of that value; == and != never raise. Ordering raises TypeError "'<' not supported
    between instances of 'builtins.TradeKind' and 'builtins.TradeKind'" (likewise <=, >, >=, and
    against ints); hash() raises TypeError "unhashable type: 'builtins.TradeKind'"; a member is
    no index. int() gives the value; repr() and str() give "TradeKind.Spot".
    """

    Spot: Final[TradeKind]
    Future: Final[TradeKind]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for TradeKind"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

@final
class TradeType:
    """Order type (交易类型): Limit 0, Market 1.

    A member equals its value as an int (bool and __index__ objects too) and the TradeType
    member of that value; == and != never raise. Ordering raises TypeError "'<' not supported
    between instances of 'builtins.TradeType' and 'builtins.TradeType'" (likewise <=, >, >=, and
    against ints); hash() raises TypeError "unhashable type: 'builtins.TradeType'"; a member is
    no index. int() gives the value; repr() and str() give "TradeType.Limit".
    """

    Limit: Final[TradeType]
    Market: Final[TradeType]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for TradeType"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

@final
class TradeSide:
    """Trade direction (交易方向): Long 0, Short 1.

    A member equals its value as an int (bool and __index__ objects too) and the TradeSide
    member of that value; == and != never raise. Ordering raises TypeError "'<' not supported
    between instances of 'builtins.TradeSide' and 'builtins.TradeSide'" (likewise <=, >, >=, and
    against ints); hash() raises TypeError "unhashable type: 'builtins.TradeSide'"; a member is
    no index. int() gives the value; repr() and str() give "TradeSide.Long".
    """

    Long: Final[TradeSide]
    Short: Final[TradeSide]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for TradeSide"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

@final
class OrderStatus:
    """Order status (订单状态): Created 0, Submitted 1, PartialFilled 2, Filled 3, Canceled 4, Rejected
    5.

    A member equals its value as an int (bool and __index__ objects too) and the OrderStatus
    member of that value; == and != never raise. Ordering raises TypeError "'<' not supported
    between instances of 'builtins.OrderStatus' and 'builtins.OrderStatus'" (likewise <=, >, >=,
    and against ints); hash() raises TypeError "unhashable type: 'builtins.OrderStatus'"; a
    member is no index. int() gives the value; repr() and str() give "OrderStatus.Created".
    """

    Created: Final[OrderStatus]
    Submitted: Final[OrderStatus]
    PartialFilled: Final[OrderStatus]
    Filled: Final[OrderStatus]
    Canceled: Final[OrderStatus]
    Rejected: Final[OrderStatus]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for OrderStatus"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

@final
class CandleInterval:
    """Candle interval (K线周期): Min1 0, Min5 1, Min15 2, Hour1 3, Day1 4.

    A member equals its value as an int (bool and __index__ objects too) and the CandleInterval
    member of that value; == and != never raise. Ordering raises TypeError "'<' not supported
    between instances of 'builtins.CandleInterval' and 'builtins.CandleInterval'" (likewise <=,
    >, >=, and against ints); hash() raises TypeError "unhashable type:
    'builtins.CandleInterval'"; a member is no index. int() gives the value; repr() and str()
    give "CandleInterval.Min1".
    """

    Min1: Final[CandleInterval]
    Min5: Final[CandleInterval]
    Min15: Final[CandleInterval]
    Hour1: Final[CandleInterval]
    Day1: Final[CandleInterval]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for CandleInterval"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

@final
class EventType:
    """Event type (事件类型): Initialize 0, Start 1, Stop 2, Daily 3, Hourly 4, Minutely 5, Secondly 6,
    Tick 7, QuoteChange 8, AccountChange 9, PositionChange 10, OrderChange 11.

    A member equals its value as an int (bool and __index__ objects too) and the EventType
    member of that value; == and != never raise. Ordering raises TypeError "'<' not supported
    between instances of 'builtins.EventType' and 'builtins.EventType'" (likewise <=, >, >=, and
    against ints); hash() raises TypeError "unhashable type: 'builtins.EventType'"; a member is
    no index. int() gives the value; repr() and str() give "EventType.Initialize".
    """

    Initialize: Final[EventType]
    Start: Final[EventType]
    Stop: Final[EventType]
    Daily: Final[EventType]
    Hourly: Final[EventType]
    Minutely: Final[EventType]
    Secondly: Final[EventType]
    Tick: Final[EventType]
    QuoteChange: Final[EventType]
    AccountChange: Final[EventType]
    PositionChange: Final[EventType]
    OrderChange: Final[EventType]
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for EventType"."""
    def __int__(self) -> int: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

# --- records ----------------------------------------------------------------
# Read-only; made only by native code. Every read builds a new object.

@final
class Pair:
    """Trading pair (交易对): a read-only record that only native code makes.

    Assigning or deleting a field raises AttributeError "attribute 'code' of 'builtins.Pair'
    objects is not writable". Each read builds a new object. Pairs compare and hash by identity.
    """

    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for Pair"."""
    @property
    def kind(self) -> TradeKind:
        """Kind of instrument (交易品种); a new member, equal to the class attribute."""
    @property
    def code(self) -> str:
        """Instrument code (交易代码)."""
    @property
    def base(self) -> str:
        """Base currency (基础货币)."""
    @property
    def quote(self) -> str:
        """Quote currency (计价货币)."""
    @property
    def min_volume(self) -> float:
        """Smallest order volume (最小下单数量)."""
    @property
    def min_price(self) -> float:
        """Smallest order price (最小下单价格)."""
    @property
    def min_amount(self) -> float:
        """Smallest order amount (最小下单金额)."""

@final
class Candle:
    """Candle (K线): a read-only record that only native code makes.

    Assigning or deleting a field raises AttributeError "attribute 'open' of 'builtins.Candle'
    objects is not writable". Each read builds a new object. Candles compare and hash by identity.
    """

    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for Candle"."""
    @property
    def kind(self) -> TradeKind:
        """Kind of instrument (交易品种); a new member, equal to the class attribute."""
    @property
    def code(self) -> str:
        """Instrument code (交易代码)."""
    @property
    def interval(self) -> CandleInterval:
        """Candle interval (K线周期); a new member, equal to the class attribute."""
    @property
    def open_time(self) -> datetime.datetime:
        """Opening time (开盘时间), in UTC.

        Raises ValueError "year 10000 is out of range" (or the year it is) on this read only, for
        an instant outside years 1 to 9999; warns with UserWarning "ignored leap-second, `datetime`
        does not support leap-seconds" for a leap second, read as second 59.
        """
    @property
    def close_time(self) -> datetime.datetime:
        """Closing time (收盘时间), in UTC; reads as open_time does."""
    @property
    def open(self) -> float:
        """Opening price (开盘价)."""
    @property
    def high(self) -> float:
        """Highest price (最高价)."""
    @property
    def low(self) -> float:
        """Lowest price (最低价)."""
    @property
    def close(self) -> float:
        """Closing price (收盘价)."""
    @property
    def volume(self) -> float:
        """Traded volume (成交量)."""
    @property
    def amount(self) -> float:
        """Traded amount (成交额)."""
    @property
    def trades(self) -> int:
        """Number of trades (交易笔数), a 64-bit signed integer."""

@final
class Order:
    """Order (订单): a read-only record that only native code makes.

    Assigning or deleting a field raises AttributeError "attribute 'price' of 'builtins.Order'
    objects is not writable". Each read builds a new object. Orders compare and hash by identity.
    """

    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for Order"."""
    @property
    def id(self) -> str:
        """Order id (订单ID)."""
    @property
    def kind(self) -> TradeKind:
        """Kind of instrument (交易品种); a new member, equal to the class attribute."""
    @property
    def type(self) -> TradeType:
        """Order type (交易类型); a new member, equal to the class attribute."""
    @property
    def side(self) -> TradeSide:
        """Trade direction (交易方向); a new member, equal to the class attribute."""
    @property
    def code(self) -> str:
        """Instrument code (交易代码)."""
    @property
    def status(self) -> OrderStatus:
        """Order status (订单状态); a new member, equal to the class attribute."""
    @property
    def volume(self) -> float:
        """Ordered volume (下单数量)."""
    @property
    def price(self) -> float:
        """Ordered price (下单价格)."""
    @property
    def filled_volume(self) -> float:
        """Filled volume (已成交数量)."""
    @property
    def filled_price(self) -> float:
        """Average fill price (已成交均价)."""
    @property
    def fee(self) -> float:
        """Trading fee (交易手续费)."""
    @property
    def create_time(self) -> datetime.datetime:
        """Time the order was placed (下单时间), in UTC.

        Raises ValueError "year 10000 is out of range" (or the year it is) on this read only, for
        an instant outside years 1 to 9999; warns with UserWarning "ignored leap-second, `datetime`
        does not support leap-seconds" for a leap second, read as second 59.
        """

@final
class Position:
    """Position (持仓): a read-only record that only native code makes.

    Assigning or deleting a field raises AttributeError "attribute 'volume' of
    'builtins.Position' objects is not writable". Each read builds a new object. Positions compare
    and hash by identity.
    """

    def __new__(cls, no_constructor: Never, /) -> Self:
        """Not callable: raises TypeError "No constructor defined for Position"."""
    @property
    def kind(self) -> TradeKind:
        """Kind of instrument (交易品种); a new member, equal to the class attribute."""
    @property
    def code(self) -> str:
        """Instrument code (交易代码)."""
    @property
    def side(self) -> TradeSide:
        """Position direction (交易方向); a new member, equal to the class attribute."""
    @property
    def volume(self) -> float:
        """Held volume (持仓数量)."""
    @property
    def price(self) -> float:
        """Average holding price (持仓均价)."""
    @property
    def leverage(self) -> int:
        """Leverage (杠杆倍率), a 32-bit signed integer; may be negative."""

# --- functions --------------------------------------------------------------

def safe_float(value: SupportsFloat | SupportsIndex, decimals: SupportsIndex) -> NoReturn:
    """Safe float rounding (安全浮点数): declared, not implemented yet.

    Accepts a real number (float, int, or an object with __float__ or __index__) and a decimals
    count from 0 to 4294967295 (an int or an object with __index__).

    Raises:
        zenti.InternalFault: "not yet implemented", for any valid arguments (a BaseException).
        TypeError: "argument 'value': must be real number, not str" (the type's name varies);
            "argument 'decimals': 'float' object cannot be interpreted as an integer".
        OverflowError: "out of range integral type conversion attempted" for decimals outside 0
            to 4294967295 ("int too big to convert" beyond 64 bits); "int too
            large to convert to float" for a value too large for a float.
    """

def truncate_to_day(date: datetime.datetime) -> datetime.datetime:
    """Truncates an instant to its day (截断日期到天).

    Accepts an aware datetime whose tzinfo equals datetime.timezone.utc.

    Returns:
        00:00:00 UTC of the instant's UTC day.

    Raises:
        TypeError: "argument 'date': expected a datetime with non-None tzinfo" for a naive
            datetime; "argument 'date': 'str' object cannot be converted to 'PyDateTime'" for
            anything but a datetime (the type's name varies).
        ValueError: "expected datetime.timezone.utc" for another time zone.
        RuntimeError: "timestamp exceeds num_nanoseconds limit" outside
            1677-09-21T00:12:43.145225 to 2262-04-11T23:47:16.854775 UTC.
    """

def str_to_date(s: str) -> datetime.datetime:
    """Reads an RFC 3339 text (字符串转日期), in one pass and without trimming.

    Accepts exactly
    YYYY-MM-DD ("T" | "t" | " ") hh:mm:ss ["." digit+] ("Z" | "z" | ("+" | "-" | "−") hh:mm),
    where "−" is U+2212 MINUS SIGN: years 0000 to 9999, seconds mandatory, any number of fraction
    digits of which the first nine count (truncated to microseconds, never rounded).

    Returns:
        The instant in UTC: the offset is applied, then dropped.

    Raises:
        RuntimeError: "premature end of input", "input contains invalid characters", "input is
            out of range" (a field, the offset or the calendar date) or "trailing input".
        TypeError: "argument 's': 'int' object cannot be converted to 'PyString'" for anything but
            a str (the type's name varies).
        UnicodeEncodeError: for a text holding lone surrogates.
        ValueError: "year 0 is out of range" (or the year it is) for an instant outside years 1
            to 9999.

    Warns:
        UserWarning: "ignored leap-second, `datetime` does not support leap-seconds" for second
            60 (accepted at any minute), which comes back as second 59.
    """

def date_to_str(d: datetime.datetime) -> str:
    """Writes an instant as RFC 3339 text (日期转字符串).

    Accepts an aware datetime whose tzinfo equals datetime.timezone.utc.

    Returns:
        "YYYY-MM-DDTHH:MM:SS+00:00", with ".fff" before the offset for whole milliseconds or
        ".ffffff" for other microseconds; str_to_date reads it back to the same instant.

    Raises:
        TypeError: "argument 'd': expected a datetime with non-None tzinfo" for a naive
            datetime; "argument 'd': 'date' object cannot be converted to 'PyDateTime'" for
            anything but a datetime (the type's name varies).
        ValueError: "expected datetime.timezone.utc" for another time zone.
    """

def ms_to_date(ts: SupportsIndex) -> datetime.datetime:
    """Turns a millisecond time stamp into an instant (时间戳转日期).

    Accepts an int (bool and objects with __index__ too) of milliseconds since
    1970-01-01T00:00:00Z, negative before it.

    Returns:
        The instant in UTC (floor division before the epoch: -1 is 23:59:59.999 on 1969-12-31).

    Raises:
        TypeError: "argument 'ts': 'float' object cannot be interpreted as an integer" (the
            type's name varies).
        OverflowError: "int too big to convert" outside 64 bits.
        RuntimeError: "时间戳转换失败" (that very text) outside years -262143 to 262142.
        ValueError: "year 10000 is out of range" (or the year it is) outside years 1 to 9999.
    """

def now_date() -> datetime.datetime:
    """The current instant (获取当前时间) from the wall clock, in UTC, truncated to microseconds.

    Raises:
        TypeError: "zenti.now_date() takes no arguments (1 given)" for any argument.
    """

def now_ms() -> int:
    """The current time (获取当前时间戳) in whole milliseconds since 1970-01-01T00:00:00Z.

    Raises:
        TypeError: "zenti.now_ms() takes no arguments (1 given)" for any argument.
    """

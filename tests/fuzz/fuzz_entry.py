"""Coverage-guided fuzzing of the module's Python entry points (atheris).

Run by .ci/fuzz-entry against a build with AddressSanitizer, UBSan and
libFuzzer's coverage; runs against any build of the module too.

Each input picks one entry point and its arguments. The oracles:
- str_to_date: a plain reader of the accepted form, written here apart from
  the module's reader, decides the result, the error text, and the warning;
- date_to_str / truncate_to_day on datetimes with forged stored fields and
  every kind of tzinfo: the outcome worked out from the stored fields, and
  the written text read back;
- ms_to_date: the instant worked out with Python's integers;
- the enumeration slots: what the README says of ==, !=, ordering, int()
  and repr, for arbitrary comparands;
- wrong calls: the argument errors' exact texts.
Anything else is a finding: a sanitizer report, a wrong value, or an
exception of a type or text the oracle did not expect.
"""

import datetime as dt
import inspect
import operator
import os
import sys
import warnings

import atheris
import zenti

UTC = dt.UTC
LEAP_WARNING = "ignored leap-second, `datetime` does not support leap-seconds"
PREMATURE, INVALID = "premature end of input", "input contains invalid characters"
RANGE, TRAILING = "input is out of range", "trailing input"
I64_MIN, I64_MAX = -(2**63), 2**63 - 1

warnings.simplefilter("always")
WARNED = []
warnings.showwarning = lambda message, category, *rest, **kwargs: WARNED.append((category, str(message)))


class Finding(AssertionError):
    pass


def expect(condition, *what):
    if not condition:
        raise Finding(" ".join(str(w) for w in what))


# --- the calendar, for any year ----------------------------------------------


def days_from_civil(y, m, d):
    y -= m <= 2
    era = y // 400
    yoe = y - era * 400
    doy = (153 * (m - 3 if m > 2 else m + 9) + 2) // 5 + d - 1
    doe = yoe * 365 + yoe // 4 - yoe // 100 + doy
    return era * 146097 + doe - 719468


def civil_from_days(z):
    z += 719468
    era = z // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    y = yoe + era * 400
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    return y + (m <= 2), m, d


def is_leap(y):
    return y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)


def month_length(y, m):
    return 29 if m == 2 and is_leap(y) else [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]


MIN_DAYS, MAX_DAYS = days_from_civil(-262143, 1, 1), days_from_civil(262142, 12, 31)


def utc_value(days, secs, micro):
    """The datetime of a UTC instant, or the interpreter's ValueError for its year."""
    y, m, d = civil_from_days(days)
    if not 1 <= y <= 9999:
        return ValueError(f"year {y} is out of range")
    return dt.datetime(y, m, d, secs // 3600, secs // 60 % 60, secs % 60, micro, tzinfo=UTC)


# --- str_to_date ---------------------------------------------------------------


def reference_read(text):
    """(value or exception, leap) for a str: the accepted form read plainly."""
    try:
        b = text.encode("utf-8")
    except UnicodeEncodeError as e:
        return e, False
    i = 0

    class Stop(Exception):
        pass

    def fail(message):
        raise Stop(message)

    def number(width, lo, hi):
        nonlocal i
        if len(b) - i < width:
            fail(PREMATURE)
        digits = b[i : i + width]
        for c in digits:
            if not 48 <= c <= 57:
                fail(INVALID)
        i += width
        v = int(digits)
        if not lo <= v <= hi:
            fail(RANGE)
        return v

    def literal(c):
        nonlocal i
        if i >= len(b):
            fail(PREMATURE)
        if b[i] != c:
            fail(INVALID)
        i += 1

    try:
        year = number(4, 0, 9999)
        literal(ord("-"))
        month = number(2, 1, 12)
        literal(ord("-"))
        day = number(2, 1, 31)
        if i >= len(b):
            fail(PREMATURE)
        if b[i] not in b"Tt ":
            fail(INVALID)
        i += 1
        hour = number(2, 0, 23)
        literal(ord(":"))
        minute = number(2, 0, 59)
        literal(ord(":"))
        second = number(2, 0, 60)
        nanos = 0
        if i < len(b) and b[i] == ord("."):
            i += 1
            if i >= len(b):
                fail(PREMATURE)
            start = i
            while i < len(b) and 48 <= b[i] <= 57:
                i += 1
            if i == start:
                fail(INVALID)
            nanos = int((b[start:i] + b"000000000")[:9])
        offset = 0
        if i < len(b) and b[i] in b"Zz":
            i += 1
        else:
            if i >= len(b):
                fail(PREMATURE)
            if b[i] == ord("+"):
                sign, i = 1, i + 1
            elif b[i] == ord("-"):
                sign, i = -1, i + 1
            elif b[i : i + 3] == "\u2212".encode():
                sign, i = -1, i + 3
            else:
                fail(INVALID)
            off_h = number(2, 0, 99)
            literal(ord(":"))
            if len(b) - i < 2:
                fail(PREMATURE)
            if not (48 <= b[i] <= 57 and 48 <= b[i + 1] <= 57):
                fail(INVALID)
            off_m = int(b[i : i + 2])
            if off_m >= 60:
                fail(RANGE)
            i += 2
            offset = sign * (off_h * 3600 + off_m * 60)
            if not -86340 <= offset <= 86340:
                fail(RANGE)
        if i != len(b):
            fail(TRAILING)
        if day > month_length(year, month):
            fail(RANGE)
    except Stop as e:
        return RuntimeError(e.args[0]), False
    leap = second == 60
    total = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + min(second, 59) - offset
    days, secs = divmod(total, 86400)
    return utc_value(days, secs, nanos // 1000), leap


class Text(str):
    pass


DIGITS = "0123456789"
PUNCT = "-:T t Zz+.\u2212,/_Q\x00\u00e9\uff10\ud800\udfff"
ALPHABET = DIGITS + PUNCT


def valid_text(fdp):
    """A text of the accepted form with fields anywhere near their limits."""
    f = lambda lo, hi: fdp.ConsumeIntInRange(lo, hi)  # noqa: E731
    text = (
        f"{f(0, 9999):04d}-{f(0, 13):02d}-{f(0, 32):02d}{fdp.PickValueInList(list('Tt '))}"
        f"{f(0, 24):02d}:{f(0, 60):02d}:{f(0, 61):02d}"
    )
    if fdp.ConsumeBool():
        text += "." + "".join(DIGITS[f(0, 9)] for _ in range(f(0, 14)))
    zone = f(0, 3)
    if zone == 0:
        text += fdp.PickValueInList(["Z", "z"])
    else:
        text += f"{'+-'[zone - 1] if zone < 3 else chr(0x2212)}{f(0, 24):02d}:{f(0, 60):02d}"
    return text


def mutate(fdp, text):
    chars = list(text)
    for _ in range(fdp.ConsumeIntInRange(0, 3)):
        kind = fdp.ConsumeIntInRange(0, 3)
        at = fdp.ConsumeIntInRange(0, len(chars))
        c = ALPHABET[fdp.ConsumeIntInRange(0, len(ALPHABET) - 1)]
        if kind == 0 and at < len(chars):
            chars[at] = c
        elif kind == 1:
            chars.insert(at, c)
        elif kind == 2 and at < len(chars):
            del chars[at]
        else:
            chars = chars[:at]
    return "".join(chars)


def fuzz_str_to_date(fdp):
    way = fdp.ConsumeIntInRange(0, 4)
    if way == 0:  # compact ASCII of a common layout's length: the fast path
        if fdp.ConsumeBool():
            text = "".join(chr(c & 0x7F) for c in fdp.ConsumeBytes(fdp.ConsumeIntInRange(20, 35)))
        else:
            text = "".join(c if c < "\x80" else "?" for c in mutate(fdp, valid_text(fdp)))[:35]
    elif way == 1:
        text = valid_text(fdp)
    elif way == 2:
        text = mutate(fdp, valid_text(fdp))
    elif way == 3:
        text = fdp.ConsumeUnicode(fdp.ConsumeIntInRange(0, 40))
    else:
        text = Text(mutate(fdp, valid_text(fdp)))
    by_keyword = fdp.ConsumeBool()  # the keyword call takes the same readers
    want, leap = reference_read(text)
    del WARNED[:]
    try:
        got = zenti.str_to_date(s=text) if by_keyword else zenti.str_to_date(text)
    except Exception as e:
        expect(isinstance(want, Exception), "str_to_date", ascii(text), "raised", repr(e), "want", repr(want))
        expect(
            type(e) is type(want) and e.args == want.args,
            "str_to_date",
            ascii(text),
            "raised",
            repr(e),
            "want",
            repr(want),
        )
        expect(not WARNED, "str_to_date", ascii(text), "warned without a result:", WARNED)
        return
    expect(not isinstance(want, Exception), "str_to_date", ascii(text), "returned", repr(got), "want", repr(want))
    expect(
        type(got) is dt.datetime and got.tzinfo is UTC and got.fold == 0 and got == want,
        "str_to_date",
        ascii(text),
        "returned",
        repr(got),
        "want",
        repr(want),
    )
    expect(WARNED == ([(UserWarning, LEAP_WARNING)] if leap else []), "str_to_date", ascii(text), "warned", WARNED)


# --- date_to_str and truncate_to_day ---------------------------------------------


class Zone(dt.tzinfo):
    """A tzinfo whose == with UTC answers `answer` (or raises it)."""

    def __init__(self, answer):
        self.answer = answer

    def __eq__(self, other):
        if isinstance(self.answer, BaseException):
            raise self.answer
        return self.answer

    __hash__ = object.__hash__


class Truth:
    def __init__(self, value):
        self.value = value

    def __bool__(self):
        if isinstance(self.value, BaseException):
            raise self.value
        return self.value


class SubDateTime(dt.datetime):
    @property
    def year(self):  # never read: the stored fields are
        return 1


def pick_zone(fdp):
    kind = fdp.ConsumeIntInRange(0, 9)
    if kind == 0:
        return None, "none"
    if kind == 1:
        return UTC, True
    if kind == 2:
        return dt.timezone(dt.timedelta(0), fdp.PickValueInList(["Z0", "UTC", "\u00e9"])), True
    if kind == 3:
        minutes = fdp.ConsumeIntInRange(-1439, 1439)
        return dt.timezone(dt.timedelta(minutes=minutes)), minutes == 0
    if kind == 4:
        return Zone(fdp.PickValueInList([True, False, 1, 0, "", "x", None, NotImplemented])), None
    if kind == 5:
        return Zone(Truth(fdp.PickValueInList([True, False]))), None
    if kind == 6:
        return Zone(Truth(pick_error(fdp))), None
    if kind == 7:
        return Zone(pick_error(fdp)), None
    if kind == 8:
        return dt.timezone.max if fdp.ConsumeBool() else dt.timezone.min, False
    return Zone(Truth(ZeroDivisionError("truth"))), None


def pick_error(fdp):
    message = fdp.PickValueInList(["e", "", "\u00e9", "bad \ud800"])
    cls = fdp.PickValueInList([TypeError, ValueError, ZeroDivisionError, KeyError, type("Own", (TypeError,), {})])
    return cls(message)


def zone_outcome(tzinfo, known, param):
    """True or False (equal to UTC), or the exception Python's == gives."""
    if known == "none":
        return TypeError(f"argument '{param}': expected a datetime with non-None tzinfo")
    if known is not None:
        return known
    answer = tzinfo.answer
    if isinstance(answer, BaseException):
        return labelled(answer, param)
    if answer is NotImplemented:  # reflected: timezone.__eq__ declines too, then identity
        return False
    try:
        return bool(answer)
    except BaseException as e:
        return labelled(e, param)


def labelled(e, param):
    if type(e) is TypeError:
        return TypeError(f"argument '{param}': {e}")
    return e


def stored_outcome(fields, tzinfo, known, param):
    """What date_to_str should give for stored fields, as (text or exception, is_leap)."""
    y, mo, d, h, mi, s, us = fields
    equal = zone_outcome(tzinfo, known, param)
    if isinstance(equal, BaseException):
        return equal, None
    if not equal:
        return ValueError("expected datetime.timezone.utc"), None
    # A forged state can hold any 16-bit year; only a datetime's own are taken.
    if not (1 <= y <= 9999 and 1 <= mo <= 12 and 1 <= d <= month_length(y, mo)):
        return ValueError("invalid or out-of-range date"), None
    if h > 23 or mi > 59 or s > 59 or (us >= 10**6 and (s != 59 or us >= 2 * 10**6)):
        return ValueError("invalid or out-of-range time"), None
    return None, us >= 10**6


def fuzz_stored(fdp):
    state = bytearray(fdp.ConsumeBytes(10).ljust(10, b"\0"))
    state[2] = (state[2] & 0x7F) % 12 + 1 | (state[2] & 0x80)  # the one field the state checks; top bit: fold
    tzinfo, known = pick_zone(fdp)
    cls = SubDateTime if fdp.ConsumeBool() else dt.datetime
    value = cls(bytes(state), tzinfo) if tzinfo is not None else cls(bytes(state))
    fields = (
        state[0] << 8 | state[1],
        state[2] & 0x7F,
        state[3],
        state[4],
        state[5],
        state[6],
        state[7] << 16 | state[8] << 8 | state[9],
    )
    function, param = (zenti.date_to_str, "d") if fdp.ConsumeBool() else (zenti.truncate_to_day, "date")
    refusal, leap = stored_outcome(fields, tzinfo, known, param)
    y, mo, d, h, mi, s, us = fields
    if refusal is None and function is zenti.truncate_to_day:
        # The instant in nanoseconds must fit 64 bits.
        ns = (days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 10**9 + us * 1000
        if not I64_MIN <= ns <= I64_MAX:
            refusal = RuntimeError("timestamp exceeds num_nanoseconds limit")
    try:
        got = function(value)
    except BaseException as e:
        expect(refusal is not None, function.__name__, fields, repr(tzinfo), "raised", repr(e))
        expect(
            type(e) is type(refusal) and e.args == refusal.args,
            function.__name__,
            fields,
            repr(tzinfo),
            "raised",
            repr(e),
            "want",
            repr(refusal),
        )
        return
    expect(refusal is None, function.__name__, fields, repr(tzinfo), "returned", repr(got), "want", repr(refusal))
    if function is zenti.truncate_to_day:
        expect(
            type(got) is dt.datetime and got.tzinfo is UTC and got == dt.datetime(y, mo, d, tzinfo=UTC),
            "truncate_to_day",
            fields,
            "returned",
            repr(got),
        )
        return
    if leap:
        s, us = 60, us - 10**6
    text = f"{y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}:{s:02d}"
    if us:
        text += f".{us // 1000:03d}" if us % 1000 == 0 else f".{us:06d}"
    text += "+00:00"
    expect(type(got) is str and got == text, "date_to_str", fields, "returned", repr(got), "want", repr(text))
    if not leap:
        back = zenti.str_to_date(got)
        expect(back == dt.datetime(y, mo, d, h, mi, s, us, tzinfo=UTC), "round trip of", got, "gave", repr(back))


def fuzz_truncate_range(fdp):
    # Instants near the nanosecond limits, through real datetimes.
    edge = fdp.PickValueInList(
        [
            dt.datetime(1677, 9, 21, 0, 12, 43, 145225, tzinfo=UTC),
            dt.datetime(2262, 4, 11, 23, 47, 16, 854775, tzinfo=UTC),
        ]
    )
    value = edge + dt.timedelta(microseconds=fdp.ConsumeIntInRange(-3, 3))
    ns = ((value - dt.datetime(1970, 1, 1, tzinfo=UTC)) // dt.timedelta(microseconds=1)) * 1000
    try:
        got = zenti.truncate_to_day(value)
    except RuntimeError as e:
        expect(
            not I64_MIN <= ns <= I64_MAX and e.args == ("timestamp exceeds num_nanoseconds limit",),
            "truncate_to_day",
            repr(value),
            "raised",
            repr(e),
        )
        return
    expect(
        I64_MIN <= ns <= I64_MAX and got == value.replace(hour=0, minute=0, second=0, microsecond=0),
        "truncate_to_day",
        repr(value),
        "returned",
        repr(got),
    )


# --- ms_to_date ----------------------------------------------------------------


class Number(int):
    pass


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        if isinstance(self.value, BaseException):
            raise self.value
        return self.value


EDGES = [
    0,
    1000,
    86_400_000,
    I64_MIN,
    I64_MAX,
    MIN_DAYS * 86_400_000,
    (MAX_DAYS + 1) * 86_400_000,
    -62135596800000,
    253402300800000,
]


def pick_int(fdp):
    if fdp.ConsumeBool():
        return fdp.PickValueInList(EDGES) + fdp.ConsumeIntInRange(-2, 2)
    return fdp.ConsumeInt(fdp.ConsumeIntInRange(1, 10))


def ms_outcome(arg):
    try:
        ts = operator.index(arg)
    except BaseException as e:
        return labelled(e, "ts")
    if not I64_MIN <= ts <= I64_MAX:
        return OverflowError("Python int too large to convert to C long")
    days, ms = divmod(ts, 86_400_000)
    if not MIN_DAYS <= days <= MAX_DAYS:
        return RuntimeError("时间戳转换失败")
    return utc_value(days, ms // 1000, ms % 1000 * 1000)


def fuzz_ms_to_date(fdp):
    kind = fdp.ConsumeIntInRange(0, 5)
    v = pick_int(fdp)
    if kind == 0:
        arg = v
    elif kind == 1:
        arg = Index(v)
    elif kind == 2:
        arg = Index(fdp.PickValueInList([1.5, "1", None, pick_error(fdp)]))
    elif kind == 3:
        arg = Number(v)
    elif kind == 4:
        arg = fdp.PickValueInList([True, False, 1.0, "0", b"0", None, dt.datetime(2024, 1, 1)])
    else:
        arg = v
    want = ms_outcome(arg)
    try:
        got = zenti.ms_to_date(arg)
    except BaseException as e:
        expect(
            isinstance(want, BaseException) and type(e) is type(want) and e.args == want.args,
            "ms_to_date",
            repr(arg),
            "raised",
            repr(e),
            "want",
            repr(want),
        )
        return
    expect(
        not isinstance(want, BaseException) and type(got) is dt.datetime and got.tzinfo is UTC and got == want,
        "ms_to_date",
        repr(arg),
        "returned",
        repr(got),
        "want",
        repr(want),
    )


# --- the enumeration slots -------------------------------------------------------

CLASSES = [
    zenti.RunMode,
    zenti.TradeKind,
    zenti.TradeType,
    zenti.TradeSide,
    zenti.OrderStatus,
    zenti.CandleInterval,
    zenti.EventType,
]
MEMBERS = [
    (cls, name, value) for cls in CLASSES for value, name in enumerate(k for k in vars(cls) if not k.startswith("__"))
]


def as_long(x):
    """The value PyLong_AsLong reads from x, or None where it fails."""
    try:
        v = operator.index(x)
    except BaseException:
        return None
    return v if I64_MIN <= v <= I64_MAX else None


def fuzz_member(fdp):
    cls, name, value = fdp.PickValueInList(MEMBERS)
    member = getattr(cls, name)
    kind = fdp.ConsumeIntInRange(0, 7)
    if kind == 0:
        other = pick_int(fdp)
    elif kind == 1:
        other = Index(fdp.PickValueInList([pick_int(fdp), 1.5, "2", pick_error(fdp)]))
    elif kind == 2:
        other_cls, other_name, _ = fdp.PickValueInList(MEMBERS)
        other = getattr(other_cls, other_name)
    elif kind == 3:
        other = fdp.PickValueInList([True, False, 2.0, float("nan"), None, "Live", repr(member), b"\x02", (), []])
    elif kind == 4:
        other = Number(pick_int(fdp))
    elif kind == 5:
        other = fdp.ConsumeUnicode(4)
    elif kind == 6:
        other = complex(fdp.ConsumeIntInRange(0, 3), 0)
    else:
        other = value
    if type(other) is type(member):
        equal = int(other) == value
    else:
        v = as_long(other)
        equal = v is not None and v == value
    expect(
        (member == other) is equal and (member != other) is (not equal), repr(member), "==", repr(other), "want", equal
    )
    expect((other == member) is equal, repr(other), "==", repr(member), "want", equal)
    for op in (operator.lt, operator.le, operator.gt, operator.ge):
        try:
            op(member, other)
        except TypeError:
            continue
        expect(False, repr(member), op.__name__, repr(other), "did not raise")
    expect(int(member) == value and type(int(member)) is int, "int of", repr(member))
    expect(repr(member) == str(member) == f"{cls.__name__}.{name}", "repr of", repr(member))


# --- wrong calls ------------------------------------------------------------------

SIGNATURES = {
    "str_to_date": ["s"],
    "date_to_str": ["d"],
    "truncate_to_day": ["date"],
    "ms_to_date": ["ts"],
    "safe_float": ["value", "decimals"],
}
NAMES = ["s", "d", "date", "ts", "value", "decimals", "x", "S", "\u00e9", "\udc80", "ts\x00", ""]


def call_error(name, nargs, keywords):
    params = SIGNATURES[name]
    full = f"{name}()"
    if nargs > len(params):
        return f"{full} takes {len(params)} positional arguments but {nargs} were given"
    filled = [i < nargs for i in range(len(params))]
    for key in keywords:
        if key not in params:
            return f"{full} got an unexpected keyword argument '{key}'"
        i = params.index(key)
        if filled[i]:
            return f"{full} got multiple values for argument '{key}'"
        filled[i] = True
    missing = [f"'{p}'" for p, f in zip(params, filled, strict=False) if not f]
    if missing:
        return (
            f"{full} missing {len(missing)} required positional "
            f"{'argument' if len(missing) == 1 else 'arguments'}: {' and '.join(missing)}"
        )
    return None


def fuzz_call(fdp):
    name = fdp.PickValueInList(list(SIGNATURES))
    nargs = fdp.ConsumeIntInRange(0, 3)
    keywords = []
    for _ in range(fdp.ConsumeIntInRange(0, 3)):
        key = fdp.PickValueInList(NAMES)
        if key not in keywords:
            keywords.append(key)
    args = [None] * nargs
    error = call_error(name, nargs, keywords)
    try:
        getattr(zenti, name)(*args, **{k: None for k in keywords})
    except TypeError as e:
        if error is not None:
            expect(type(e) is TypeError and e.args == (error,), name, nargs, keywords, "raised", repr(e), "want", error)
        return
    except BaseException as e:
        expect(error is None, name, nargs, keywords, "raised", repr(e), "want", error)
        return
    expect(False, name, nargs, keywords, "returned with None arguments")


def fuzz_clock(fdp):
    function = fdp.PickValueInList([zenti.now_date, zenti.now_ms])
    if fdp.ConsumeBool():
        got = function()
        expect(type(got) is (dt.datetime if function is zenti.now_date else int), function.__name__, repr(got))
        return
    try:
        function(*[None] * fdp.ConsumeIntInRange(1, 2))
    except TypeError:
        return
    expect(False, function.__name__, "took an argument")


TARGETS = [
    fuzz_str_to_date,
    fuzz_str_to_date,
    fuzz_str_to_date,
    fuzz_stored,
    fuzz_stored,
    fuzz_truncate_range,
    fuzz_ms_to_date,
    fuzz_ms_to_date,
    fuzz_member,
    fuzz_call,
    fuzz_clock,
]


def test_one_input(data):
    fdp = atheris.FuzzedDataProvider(data)
    fdp.PickValueInList(TARGETS)(fdp)


def main():
    expected = os.environ.get("ZENTI_FUZZ_MODULE_DIR")
    if expected and os.path.dirname(os.path.realpath(zenti.__file__)) != os.path.realpath(expected):
        sys.exit(f"fuzzing {zenti.__file__}, not the build in {expected}")
    # The generators and the oracles are instrumented too, so that inputs
    # reaching their other branches count as new; the module's own coverage
    # comes from its build.
    for value in list(globals().values()):
        if inspect.isfunction(value) and value.__module__ == __name__ and value is not main:
            atheris.instrument_func(value)
    atheris.Setup(sys.argv, test_one_input)
    atheris.Fuzz()


if __name__ == "__main__":
    main()

#include "types/enums.hpp"

#include "call/entry.hpp"
#include "types/docs.hpp"
#include "types/enum_values.hpp"

#include <cstring>

namespace zenti {
namespace {

const char* const run_mode[] = {"Backtest", "Simulation", "Live"};
const char* const trade_kind[] = {"Spot", "Future"};
const char* const trade_type[] = {"Limit", "Market"};
const char* const trade_side[] = {"Long", "Short"};
const char* const order_status[] = {"Created", "Submitted", "PartialFilled", "Filled", "Canceled", "Rejected"};
const char* const candle_interval[] = {"Min1", "Min5", "Min15", "Hour1", "Day1"};
const char* const event_type[] = {"Initialize",  "Start",         "Stop",           "Daily",
                                  "Hourly",      "Minutely",      "Secondly",       "Tick",
                                  "QuoteChange", "AccountChange", "PositionChange", "OrderChange"};

uint8_t value_of(PyObject* self) noexcept { return reinterpret_cast<enum_object*>(self)->value; }

template <class_id Id>
PyObject* enum_repr(PyObject* self) noexcept;

// The ints 0 to 11 are the interpreter's shared small ints: taken once, then
// handed out with a new reference each time.
PyObject* member_ints[12] = {};

PyObject* enum_int(PyObject* self) noexcept {
    return entry([&] {
        PyObject*& cached = member_ints[value_of(self)];
        if (cached == nullptr) [[unlikely]]
            cached = new_value(PyLong_FromLong(value_of(self)));
        return Py_NewRef(cached);
    });
}

// An int that fits a machine word, read without a call where it can be.
// (CPython 3.11's int layout: the sign and digit count in ob_size; later
// versions take the general path.)
inline bool small_int([[maybe_unused]] PyObject* o, [[maybe_unused]] long long& v) noexcept {
#if PY_VERSION_HEX < 0x030C0000
    if (!PyLong_CheckExact(o)) return false;
    const Py_ssize_t size = Py_SIZE(o);
    if (size < -1 || size > 1) return false;
    v = size * static_cast<long long>(reinterpret_cast<PyLongObject*>(o)->ob_digit[0]);
    return true;
#else
    return false;
#endif
}

// == and != against a member of the same class or an integer; declines
// everything else, and never raises.
// Kept out of line, so that the common path saves no registers.
[[gnu::noinline]] PyObject* enum_richcompare_any(PyObject* self, PyObject* other, int op) noexcept {
    return entry([&] {
        if (op < Py_LT || op > Py_GE) return Py_NewRef(Py_NotImplemented);
        long long v;
        if (Py_IS_TYPE(other, Py_TYPE(self))) {
            v = value_of(other);
        } else if (!small_int(other, v)) {
            v = PyLong_AsLong(other);
            if (v == -1 && PyErr_Occurred()) {
                PyErr_Clear();
                return Py_NewRef(Py_NotImplemented);
            }
        }
        if (op != Py_EQ && op != Py_NE) return Py_NewRef(Py_NotImplemented);
        const bool equal = v == value_of(self);
        return Py_NewRef(equal == (op == Py_EQ) ? Py_True : Py_False);
    });
}

// == and != with a member of the same class or a small exact int, the
// common cases, without the general path. Neither can fail.
PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) noexcept {
    // A member is equal to itself, whatever its value.
    if (self == other && op == Py_EQ) {
        detail::entry_scope scope;
        return Py_NewRef(Py_True);
    }
    long long v;
    if (static_cast<unsigned>(op - Py_EQ) <= Py_NE - Py_EQ &&
        (Py_IS_TYPE(other, Py_TYPE(self)) ? (v = value_of(other), true) : small_int(other, v))) [[likely]] {
        detail::entry_scope scope;
        return Py_NewRef((v == value_of(self)) != (op == Py_NE) ? Py_True : Py_False);
    }
    return enum_richcompare_any(self, other, op);
}

PyObject* make_member(class_id id, int index) { return new_member(id, static_cast<uint8_t>(index)); }

template <class_id Id>
struct enum_class;

#define ZENTI_ENUM_CLASS(NAME, MEMBERS)                                                         \
    template <>                                                                                 \
    struct enum_class<class_id::NAME> {                                                         \
        static constexpr const char* name = #NAME;                                              \
        static constexpr std::size_t name_length = sizeof(#NAME) - 1;                           \
        static constexpr const char* const* members = MEMBERS;                                  \
        static constexpr int count = member_count<NAME>;                                        \
        static constexpr const char* doc = docs::NAME;                                          \
        static constexpr const char* spec_name = "builtins." #NAME;                             \
    };

ZENTI_ENUM_CLASS(RunMode, run_mode)
ZENTI_ENUM_CLASS(TradeKind, trade_kind)
ZENTI_ENUM_CLASS(TradeType, trade_type)
ZENTI_ENUM_CLASS(TradeSide, trade_side)
ZENTI_ENUM_CLASS(OrderStatus, order_status)
ZENTI_ENUM_CLASS(CandleInterval, candle_interval)
ZENTI_ENUM_CLASS(EventType, event_type)
#undef ZENTI_ENUM_CLASS

// "Class.Member", written straight into a new ASCII string.
template <class_id Id>
PyObject* enum_repr(PyObject* self) noexcept {
    return entry([&] {
        using C = enum_class<Id>;
        const char* member = C::members[value_of(self)];
        const std::size_t member_length = std::strlen(member);
        const ascii_text out = new_ascii(static_cast<Py_ssize_t>(C::name_length + 1 + member_length));
        std::memcpy(out.data, C::name, C::name_length);
        out.data[C::name_length] = '.';
        std::memcpy(out.data + C::name_length + 1, member, member_length);
        return out.str;
    });
}

template <class_id Id>
const PyType_Slot enum_slots[] = {
    {Py_tp_repr, reinterpret_cast<void*>(&enum_repr<Id>)},
    {Py_nb_int, reinterpret_cast<void*>(&enum_int)},
    {Py_tp_richcompare, reinterpret_cast<void*>(&enum_richcompare)},
    {0, nullptr},
};

template <class_id Id>
const class_description description{
    enum_class<Id>::name,  enum_class<Id>::spec_name, enum_class<Id>::doc,
    sizeof(enum_object),   enum_slots<Id>,            &release_instance<owns_nothing>,
    enum_class<Id>::count, enum_class<Id>::members,   &make_member,
};

}  // namespace

PyObject* new_member(class_id cls, uint8_t value) {
    PyTypeObject* type = class_object(cls);
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj == nullptr) throw_python_error();
    reinterpret_cast<enum_object*>(obj)->value = value;
    return obj;
}

const class_description& enum_description(class_id id) noexcept {
    switch (id) {
    case class_id::RunMode: return description<class_id::RunMode>;
    case class_id::TradeKind: return description<class_id::TradeKind>;
    case class_id::TradeType: return description<class_id::TradeType>;
    case class_id::TradeSide: return description<class_id::TradeSide>;
    case class_id::OrderStatus: return description<class_id::OrderStatus>;
    case class_id::CandleInterval: return description<class_id::CandleInterval>;
    default: return description<class_id::EventType>;
    }
}

}  // namespace zenti

// Field getters of the record classes: every read builds a new object from
// the stored native value; nothing is cached.
#include "types/records.hpp"

#include "call/entry.hpp"
#include "datetime_exchange/exchange.hpp"
#include "module/register.hpp"
#include "types/docs.hpp"
#include "types/enums.hpp"
#include "types/record_layout.hpp"

#include <cstring>
#include <iterator>
#include <utility>

namespace zenti {
namespace {

template <class Object>
const Object& as(PyObject* self) noexcept {
    return cpython::instance<const Object>(self);
}

template <auto Member>
struct field;

template <class Object, class T, T Object::*Member>
struct field<Member> {
    static const T& of(PyObject* self) noexcept { return as<Object>(self).*Member; }
};

PyObject* text_value(const text_field& t) {
    if (t.ascii) {
        const ascii_text out = new_ascii(t.size);
        std::memcpy(out.data, t.data, static_cast<size_t>(t.size));
        return out.str;
    }
    return new_value(PyUnicode_DecodeUTF8(t.data, t.size, "strict"));
}

template <auto Member>
PyObject* get_text(PyObject* self, void*) noexcept {
    return entry([&] { return text_value(field<Member>::of(self)); });
}

template <auto Member>
PyObject* get_float(PyObject* self, void*) noexcept {
    return entry([&] { return new_value(PyFloat_FromDouble(field<Member>::of(self))); });
}

template <auto Member>
PyObject* get_int(PyObject* self, void*) noexcept {
    return entry([&] { return new_value(PyLong_FromLongLong(field<Member>::of(self))); });
}

template <auto Member>
PyObject* get_instant(PyObject* self, void*) noexcept {
    return entry([&] { return utc_to_py(field<Member>::of(self)); });
}

template <auto Member, class_id Enum>
PyObject* get_member(PyObject* self, void*) noexcept {
    return entry([&] { return new_member(Enum, field<Member>::of(self)); });
}

constexpr PyGetSetDef end_of_fields{nullptr, nullptr, nullptr, nullptr, nullptr};

PyGetSetDef pair_fields[] = {
    {"kind", get_member<&pair_object::kind, class_id::TradeKind>, nullptr, docs::kind, nullptr},
    {"code", get_text<&pair_object::code>, nullptr, docs::code, nullptr},
    {"base", get_text<&pair_object::base>, nullptr, docs::base, nullptr},
    {"quote", get_text<&pair_object::quote>, nullptr, docs::quote, nullptr},
    {"min_volume", get_float<&pair_object::min_volume>, nullptr, docs::min_volume, nullptr},
    {"min_price", get_float<&pair_object::min_price>, nullptr, docs::min_price, nullptr},
    {"min_amount", get_float<&pair_object::min_amount>, nullptr, docs::min_amount, nullptr},
    end_of_fields,
};

PyGetSetDef candle_fields[] = {
    {"kind", get_member<&candle_object::kind, class_id::TradeKind>, nullptr, docs::kind, nullptr},
    {"code", get_text<&candle_object::code>, nullptr, docs::code, nullptr},
    {"interval", get_member<&candle_object::interval, class_id::CandleInterval>, nullptr, docs::interval, nullptr},
    {"open_time", get_instant<&candle_object::open_time>, nullptr, docs::open_time, nullptr},
    {"close_time", get_instant<&candle_object::close_time>, nullptr, docs::close_time, nullptr},
    {"open", get_float<&candle_object::open>, nullptr, docs::open, nullptr},
    {"high", get_float<&candle_object::high>, nullptr, docs::high, nullptr},
    {"low", get_float<&candle_object::low>, nullptr, docs::low, nullptr},
    {"close", get_float<&candle_object::close>, nullptr, docs::close, nullptr},
    {"volume", get_float<&candle_object::volume>, nullptr, docs::candle_volume, nullptr},
    {"amount", get_float<&candle_object::amount>, nullptr, docs::amount, nullptr},
    {"trades", get_int<&candle_object::trades>, nullptr, docs::trades, nullptr},
    end_of_fields,
};

PyGetSetDef order_fields[] = {
    {"id", get_text<&order_object::id>, nullptr, docs::id, nullptr},
    {"kind", get_member<&order_object::kind, class_id::TradeKind>, nullptr, docs::kind, nullptr},
    {"type", get_member<&order_object::type, class_id::TradeType>, nullptr, docs::type, nullptr},
    {"side", get_member<&order_object::side, class_id::TradeSide>, nullptr, docs::side, nullptr},
    {"code", get_text<&order_object::code>, nullptr, docs::code, nullptr},
    {"status", get_member<&order_object::status, class_id::OrderStatus>, nullptr, docs::status, nullptr},
    {"volume", get_float<&order_object::volume>, nullptr, docs::order_volume, nullptr},
    {"price", get_float<&order_object::price>, nullptr, docs::order_price, nullptr},
    {"filled_volume", get_float<&order_object::filled_volume>, nullptr, docs::filled_volume, nullptr},
    {"filled_price", get_float<&order_object::filled_price>, nullptr, docs::filled_price, nullptr},
    {"fee", get_float<&order_object::fee>, nullptr, docs::fee, nullptr},
    {"create_time", get_instant<&order_object::create_time>, nullptr, docs::create_time, nullptr},
    end_of_fields,
};

PyGetSetDef position_fields[] = {
    {"kind", get_member<&position_object::kind, class_id::TradeKind>, nullptr, docs::kind, nullptr},
    {"code", get_text<&position_object::code>, nullptr, docs::code, nullptr},
    {"side", get_member<&position_object::side, class_id::TradeSide>, nullptr, docs::side, nullptr},
    {"volume", get_float<&position_object::volume>, nullptr, docs::position_volume, nullptr},
    {"price", get_float<&position_object::price>, nullptr, docs::position_price, nullptr},
    {"leverage", get_int<&position_object::leverage>, nullptr, docs::leverage, nullptr},
    end_of_fields,
};

void free_text(text_field& t) noexcept { PyMem_Free(std::exchange(t.data, nullptr)); }

template <class Object>
Object& mutable_as(PyObject* self) noexcept {
    return cpython::instance<Object>(self);
}

void release_pair(PyObject* self) noexcept {
    auto& p = mutable_as<pair_object>(self);
    free_text(p.code), free_text(p.base), free_text(p.quote);
}
void release_candle(PyObject* self) noexcept { free_text(mutable_as<candle_object>(self).code); }
void release_order(PyObject* self) noexcept {
    auto& o = mutable_as<order_object>(self);
    free_text(o.id), free_text(o.code);
}
void release_position(PyObject* self) noexcept { free_text(mutable_as<position_object>(self).code); }

const PyType_Slot pair_slots[] = {{Py_tp_getset, pair_fields}, {0, nullptr}};
const PyType_Slot candle_slots[] = {{Py_tp_getset, candle_fields}, {0, nullptr}};
const PyType_Slot order_slots[] = {{Py_tp_getset, order_fields}, {0, nullptr}};
const PyType_Slot position_slots[] = {{Py_tp_getset, position_fields}, {0, nullptr}};

const class_description pair_class{
    "Pair", "builtins.Pair", docs::Pair, sizeof(pair_object), pair_slots, &release_instance<release_pair>,
    0, nullptr, nullptr};
const class_description candle_class{
    "Candle", "builtins.Candle", docs::Candle, sizeof(candle_object), candle_slots,
    &release_instance<release_candle>, 0, nullptr, nullptr};
const class_description order_class{
    "Order", "builtins.Order", docs::Order, sizeof(order_object), order_slots, &release_instance<release_order>,
    0, nullptr, nullptr};
const class_description position_class{
    "Position", "builtins.Position", docs::Position, sizeof(position_object), position_slots,
    &release_instance<release_position>, 0, nullptr, nullptr};

// In class_id order from Pair.
const class_description* const descriptions[] = {&pair_class, &candle_class, &order_class, &position_class};
static_assert(std::size(descriptions) == record_class_count);

}  // namespace

const class_description& record_description(class_id id) noexcept {
    return *descriptions[static_cast<int>(id) - static_cast<int>(class_id::Pair)];
}

void publish_record_classes(PyObject* module) {
    // Static: the capsule points here for the life of the process.
    static record_classes published{};
    published = {lookup_class(class_id::Pair), lookup_class(class_id::Candle), lookup_class(class_id::Order),
                 lookup_class(class_id::Position)};
    ref capsule = check(PyCapsule_New(&published, record_classes_capsule, nullptr));
    // The attribute is the capsule's name without the module's.
    check_status(PyObject_SetAttrString(module, record_classes_capsule + sizeof "zenti." - 1, capsule.ptr()));
}

const class_description& describe(class_id id) noexcept {
    return id >= class_id::Pair ? record_description(id) : enum_description(id);
}

}  // namespace zenti

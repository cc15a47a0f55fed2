// The record classes: their instance layouts, the field getters (every read
// builds a new object from the stored native value; nothing is cached), and
// the routines of the C API (include/zenti/zenti_api.h) that make records for
// other extensions. Everything is derived from record_fields.hpp; the layouts
// stay in this file.
#include "types/records.hpp"

#include "call/entry.hpp"
#include "core/instant.hpp"
#include "core/utf8.hpp"
#include "datetime_exchange/exchange.hpp"
#include "registry/enumerations.hpp"
#include "registry/record_fields.hpp"
#include "types/enums.hpp"

#include <zenti/zenti_api.h>

#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zenti {
namespace {

// A UTF-8 text owned by its record; released with it (PyMem_Free).
struct text_field {
    char* data;
    Py_ssize_t size;
    bool ascii;  // decided once when the record is made
};

// Each record's instance: the object header, then its fields as
// record_fields.hpp declares them, in that order. An enumeration field is
// stored as its enumeration.
#define ZENTI_STORED_FIELD(NAME, TYPE, DOC) TYPE NAME;
#define ZENTI_RECORD_LAYOUT(NAME, LOWER, DOC, FIELDS)                                                                  \
    struct LOWER##_object {                                                                                            \
        PyObject_HEAD                                                                                                  \
        FIELDS(ZENTI_STORED_FIELD)                                                                                     \
    };
ZENTI_RECORDS(ZENTI_RECORD_LAYOUT)
#undef ZENTI_RECORD_LAYOUT
#undef ZENTI_STORED_FIELD

// --- reading ------------------------------------------------------------

// The Python value of each stored type.
PyObject* to_python(const text_field& t) {
    if (t.ascii) {
        const ascii_text out = new_ascii(t.size);
        std::memcpy(out.data, t.data, static_cast<size_t>(t.size));
        return out.str;
    }
    return new_value(PyUnicode_DecodeUTF8(t.data, t.size, "strict"));
}
PyObject* to_python(double v) { return new_value(PyFloat_FromDouble(v)); }
template <class Integer>
    requires std::is_integral_v<Integer>
PyObject* to_python(Integer v) {
    return new_value(PyLong_FromLongLong(v));
}
// Python code can make a record of zeros (by a changed __new__ that calls
// object.__new__): its instants are checked here, not assumed.
PyObject* to_python(const UtcDateTime& v) {
    if (!v.ok()) [[unlikely]]
        refuse_invalid_instant(v);
    return utc_to_py(v);
}
template <class E>
    requires std::is_enum_v<E>
PyObject* to_python(E v) {
    return new_member(class_of<E>, static_cast<uint8_t>(v));
}

template <auto Member>
struct field;

template <class Object, class T, T Object::* Member>
struct field<Member> {
    static PyObject* get(PyObject* self, void*) noexcept {
        return entry([&] { return to_python(cpython::instance<const Object>(self).*Member); });
    }
};

// What each field's object owns, released with it.
void release_field(text_field& t) noexcept { PyMem_Free(std::exchange(t.data, nullptr)); }
template <class T>
void release_field(T&) noexcept {}

constexpr PyGetSetDef end_of_fields{nullptr, nullptr, nullptr, nullptr, nullptr};

template <class_id Id>
struct record;

#define ZENTI_GETSET(NAME, TYPE, DOC) {#NAME, &field<&object::NAME>::get, nullptr, DOC, nullptr},
#define ZENTI_RELEASE_FIELD(NAME, TYPE, DOC) release_field(r.NAME);
#define ZENTI_RECORD(NAME, LOWER, DOC, FIELDS)                                                                         \
    template <>                                                                                                        \
    struct record<class_id::NAME> {                                                                                    \
        using object = LOWER##_object;                                                                                 \
        static inline PyGetSetDef fields[] = {FIELDS(ZENTI_GETSET) end_of_fields};                                     \
        static void release(PyObject* self) noexcept {                                                                 \
            [[maybe_unused]] auto& r = cpython::instance<object>(self);                                                \
            FIELDS(ZENTI_RELEASE_FIELD)                                                                                \
        }                                                                                                              \
        static constexpr PyType_Slot slots[] = {{Py_tp_getset, fields}, {0, nullptr}};                                 \
        static constexpr class_description description{                                                                \
            #NAME, "builtins." #NAME, DOC, sizeof(object), slots, &release_instance<release>, 0, nullptr, nullptr};    \
    };
ZENTI_RECORDS(ZENTI_RECORD)
#undef ZENTI_RECORD
#undef ZENTI_RELEASE_FIELD
#undef ZENTI_GETSET

// In class_id order from the first record class.
#define ZENTI_DESCRIPTION(NAME, ...) &record<class_id::NAME>::description,
const class_description* const descriptions[] = {ZENTI_RECORDS(ZENTI_DESCRIPTION)};
#undef ZENTI_DESCRIPTION
static_assert(std::size(descriptions) == record_class_count);

// --- making: the C API --------------------------------------------------

// How a field of each stored type crosses the C API, as (C type, name)
// pairs handed to X: a text is its UTF-8 bytes and their count, an instant
// the plain struct, an enumeration value its integer.
#define ZENTI_CROSS_text_field(NAME, X) X(const char*, NAME) X(Py_ssize_t, NAME##_size)
#define ZENTI_CROSS_double(NAME, X) X(double, NAME)
#define ZENTI_CROSS_int64_t(NAME, X) X(int64_t, NAME)
#define ZENTI_CROSS_int32_t(NAME, X) X(int32_t, NAME)
#define ZENTI_CROSS_UtcDateTime(NAME, X) X(ZentiInstant, NAME)
#define ZENTI_CROSS_TradeKind(NAME, X) X(int32_t, NAME)
#define ZENTI_CROSS_TradeType(NAME, X) X(int32_t, NAME)
#define ZENTI_CROSS_TradeSide(NAME, X) X(int32_t, NAME)
#define ZENTI_CROSS_OrderStatus(NAME, X) X(int32_t, NAME)
#define ZENTI_CROSS_CandleInterval(NAME, X) X(int32_t, NAME)

static_assert(std::is_same_v<decltype(ZentiInstant::year), decltype(cal::civil::year)> &&
              std::is_same_v<decltype(ZentiInstant::month), decltype(cal::civil::month)> &&
              std::is_same_v<decltype(ZentiInstant::day), decltype(cal::civil::day)> &&
              std::is_same_v<decltype(ZentiInstant::secs), decltype(UtcDateTime::secs)> &&
              std::is_same_v<decltype(ZentiInstant::nanos), decltype(UtcDateTime::nanos)>);

template <class Stored>
struct as {};

[[noreturn]] ZENTI_COLD void refuse_field(const char* record, const char* field, const char* what) {
    throw make_error(PyExc_ValueError, std::string(record) + '.' + field + what);
}

// Each field's value from its C form, checked: a text's bytes (not yet
// copied), an instant, a member value; numbers as they are.
std::string_view take(as<text_field>, const char* record, const char* field, const char* data, Py_ssize_t size) {
    if (size < 0 || (data == nullptr && size != 0)) [[unlikely]]
        refuse_field(record, field, " is not a text: a negative size, or no bytes for a size above 0");
    const std::string_view text(size == 0 ? "" : data, static_cast<size_t>(size));
    if (!utf8::check(text.data(), text.size()).valid) [[unlikely]]
        refuse_field(record, field, " is not valid UTF-8");
    return text;
}
UtcDateTime take(as<UtcDateTime>, const char* record, const char* field, const ZentiInstant& v) {
    const UtcDateTime instant{{v.year, v.month, v.day}, v.secs, v.nanos};
    if (!instant.ok()) [[unlikely]]
        refuse_field(record, field, " is not a valid UTC date-time");
    return instant;
}
template <class E>
    requires std::is_enum_v<E>
E take(as<E>, const char* record, const char* field, int32_t v) {
    if (v < 0 || v >= member_count<E>) [[unlikely]]
        refuse_field(record, field, (": " + decimal(v) + " is not a member value of its enumeration").c_str());
    return static_cast<E>(v);
}
template <class Number>
    requires std::is_arithmetic_v<Number>
Number take(as<Number>, const char*, const char*, Number v) {
    return v;
}

// Each checked value stored in the new record. A text is copied; its copy
// is the only store that can fail, and the record is then released with the
// texts copied so far (the rest are still null).
void store(text_field& out, std::string_view text) {
    char* data = static_cast<char*>(PyMem_Malloc(text.size() + 1));
    if (data == nullptr) [[unlikely]] {
        PyErr_NoMemory();
        throw_python_error();
    }
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    out = {data, static_cast<Py_ssize_t>(text.size()), utf8::check(text.data(), text.size()).ascii};
}
template <class T>
void store(T& out, const T& value) noexcept {
    out = value;
}

// A new, zero-filled record of class `id`, and its fields to store into.
template <class Object>
std::pair<ref, Object*> allocate(class_id id) {
    PyTypeObject* type = class_object(id);
    ref obj = check(type->tp_alloc(type, 0));
    Object* fields = &cpython::instance<Object>(obj.ptr());
    return {std::move(obj), fields};
}

// One routine per record class, make_<name>: every field checked in declared
// order (the first failure is the one reported), then the record allocated
// and every field stored.
#define ZENTI_AS_PARAMETER(TYPE, NAME) , TYPE NAME
#define ZENTI_AS_ARGUMENT(TYPE, NAME) , NAME
#define ZENTI_PARAMETERS(NAME, TYPE, DOC) ZENTI_CROSS_##TYPE(NAME, ZENTI_AS_PARAMETER)
#define ZENTI_TAKE(NAME, TYPE, DOC)                                                                                    \
    const auto NAME##_taken = take(as<TYPE>{}, record_name, #NAME ZENTI_CROSS_##TYPE(NAME, ZENTI_AS_ARGUMENT));
#define ZENTI_STORE(NAME, TYPE, DOC) store(made->NAME, NAME##_taken);
#define ZENTI_DROP_FIRST_(first, ...) __VA_ARGS__
#define ZENTI_DROP_FIRST(...) ZENTI_DROP_FIRST_(__VA_ARGS__)
#define ZENTI_MAKER(NAME, LOWER, DOC, FIELDS)                                                                          \
    PyObject* make_##LOWER(ZENTI_DROP_FIRST(FIELDS(ZENTI_PARAMETERS))) noexcept {                                      \
        return entry([&] {                                                                                             \
            constexpr const char* record_name = #NAME;                                                                 \
            FIELDS(ZENTI_TAKE)                                                                                         \
            auto [obj, made] = allocate<LOWER##_object>(class_id::NAME);                                               \
            FIELDS(ZENTI_STORE)                                                                                        \
            return obj.release();                                                                                      \
        });                                                                                                            \
    }
ZENTI_RECORDS(ZENTI_MAKER)
#undef ZENTI_MAKER
#undef ZENTI_STORE
#undef ZENTI_TAKE

// The header's slots are the routines' types, so that the header cannot
// drift from record_fields.hpp.
template <class F>
struct without_noexcept;
template <class R, class... A>
struct without_noexcept<R (*)(A...) noexcept> {
    using type = R (*)(A...);
};
#define ZENTI_SLOT_TYPE(NAME, LOWER, ...)                                                                              \
    static_assert(std::is_same_v<decltype(ZentiAPI::make_##LOWER), without_noexcept<decltype(&make_##LOWER)>::type>,   \
                  "zenti_api.h: make_" #LOWER " does not take the fields of record_fields.hpp");
ZENTI_RECORDS(ZENTI_SLOT_TYPE)
#undef ZENTI_SLOT_TYPE

#define ZENTI_SLOT(NAME, LOWER, ...) .make_##LOWER = &make_##LOWER,
constexpr ZentiAPI api_table{
    .major = ZENTI_API_MAJOR, .minor = ZENTI_API_MINOR, .size = sizeof(ZentiAPI), ZENTI_RECORDS(ZENTI_SLOT)};
#undef ZENTI_SLOT

}  // namespace

const class_description& record_description(class_id id) noexcept {
    assert(id >= first_record_class);
    return *descriptions[static_cast<int>(id) - static_cast<int>(first_record_class)];
}

void publish_api(PyObject* module) {
    // The capsule hands out a const table: nothing writes through it.
    ref capsule = check(PyCapsule_New(const_cast<ZentiAPI*>(&api_table), ZENTI_API_CAPSULE, nullptr));
    check_status(PyObject_SetAttrString(module, ZENTI_API_ATTRIBUTE, capsule.ptr()));
}

}  // namespace zenti

// Field getters of the record classes: every read builds a new object from
// the stored native value; nothing is cached. Every getter, docstring and
// class description is derived from record_fields.hpp.
#include "types/records.hpp"

#include "call/entry.hpp"
#include "datetime_exchange/exchange.hpp"
#include "types/enums.hpp"
#include "types/record_layout.hpp"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

namespace zenti {
namespace {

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
PyObject* to_python(const UtcDateTime& v) { return utc_to_py(v); }
template <class E>
    requires std::is_enum_v<E>
PyObject* to_python(E v) {
    return new_member(class_of<E>, static_cast<uint8_t>(v));
}

template <auto Member>
struct field;

template <class Object, class T, T Object::*Member>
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
#define ZENTI_RECORD(NAME, LOWER, DOC, FIELDS)                                                 \
    template <>                                                                                \
    struct record<class_id::NAME> {                                                            \
        using object = LOWER##_object;                                                         \
        static inline PyGetSetDef fields[] = {FIELDS(ZENTI_GETSET) end_of_fields};             \
        static void release(PyObject* self) noexcept {                                        \
            [[maybe_unused]] auto& r = cpython::instance<object>(self);                        \
            FIELDS(ZENTI_RELEASE_FIELD)                                                        \
        }                                                                                      \
        static constexpr PyType_Slot slots[] = {{Py_tp_getset, fields}, {0, nullptr}};         \
        static constexpr class_description description{                                       \
            #NAME, "builtins." #NAME, DOC, sizeof(object), slots, &release_instance<release>, \
            0,     nullptr,           nullptr};                                                \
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

}  // namespace

const class_description& record_description(class_id id) noexcept {
    assert(id >= first_record_class);
    return *descriptions[static_cast<int>(id) - static_cast<int>(first_record_class)];
}

void publish_record_classes(PyObject* module) {
    // Static: the capsule points here for the life of the process.
    static record_classes published{};
#define ZENTI_LOOKUP(NAME, ...) lookup_class(class_id::NAME),
    published = {ZENTI_RECORDS(ZENTI_LOOKUP)};
#undef ZENTI_LOOKUP
    ref capsule = check(PyCapsule_New(&published, record_classes_capsule, nullptr));
    check_status(PyObject_SetAttrString(module, record_classes_attribute, capsule.ptr()));
}

}  // namespace zenti

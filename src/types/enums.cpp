#include "types/enums.hpp"

#include "call/cpython.hpp"
#include "call/entry.hpp"
#include "call/publish.hpp"
#include "core/portable.hpp"
#include "registry/enumerations.hpp"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <string_view>

namespace zenti {
namespace {

uint8_t value_of(PyObject* self) noexcept { return cpython::instance<enum_object>(self).value; }

template <class_id Id>
PyObject* enum_repr(PyObject* self) noexcept;

// The interpreter's own small int of each value (they are shared, and
// immortal from 3.12), kept at its first need and published for every
// thread, so that int(member) is one load from a table.
std::atomic<PyObject*> member_ints[most_members] = {};

ZENTI_COLD ZENTI_NOINLINE PyObject* first_member_int(uint8_t value) noexcept {
    return entry([&] {
        PyObject* made = new_value(PyLong_FromLong(value));
        // Where a kept int is handed out uncounted, only an immortal one is
        // kept: any other is made per call.
        if (cpython::knows_immortals && !cpython::is_immortal(made)) return made;
        return Py_NewRef(publish(member_ints[value], made));
    });
}

PyObject* enum_int(PyObject* self) noexcept {
    const uint8_t value = value_of(self);
    PyObject* const kept = member_ints[value].load(std::memory_order_acquire);
    if (kept == nullptr) [[unlikely]]
        return first_member_int(value);
    // Immortal where immortals are known: a new reference as it is.
    return entry([&]() noexcept { return cpython::knows_immortals ? kept : Py_NewRef(kept); });
}

// == and != against a member of the same class or an integer; declines
// everything else, and never raises.
// Out of line: the common comparison stays small.
ZENTI_NOINLINE PyObject* enum_richcompare_any(PyObject* self, PyObject* other, int op) noexcept {
    return entry([&] {
        if (op < Py_LT || op > Py_GE) return Py_NewRef(Py_NotImplemented);
        long long v;
        if (Py_IS_TYPE(other, Py_TYPE(self))) {
            v = value_of(other);
        } else if (!cpython::small_int(other, v)) {
            v = PyLong_AsLongLong(other);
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

// Py_False and Py_True by index, so that an answer is one indexed load
// rather than two addresses and a select.
PyObject* const bools[2] = {Py_False, Py_True};
static_assert(Py_NE == Py_EQ + 1);

// == and != with a member of the same class or a small exact int, the
// common cases, without the general path. Neither can fail.
PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) noexcept {
    // A member is equal to itself, whatever its value.
    if (self == other && op == Py_EQ) [[likely]]
        return entry([]() noexcept { return cpython::new_bool_ref(Py_True); });
    long long v;
    const auto is_ne = static_cast<unsigned>(op - Py_EQ);  // 0 for ==, 1 for !=
    if (is_ne <= 1 &&
        // NOLINTNEXTLINE(bugprone-assignment-in-if-condition): the member's own value, or an int's
        (Py_IS_TYPE(other, Py_TYPE(self)) ? (v = value_of(other), true) : cpython::small_int(other, v))) [[likely]]
        return entry([&]() noexcept {
            return cpython::new_bool_ref(bools[static_cast<unsigned>(v == value_of(self)) ^ is_ne]);
        });
    return enum_richcompare_any(self, other, op);
}

PyObject* make_member(class_id id, int index) { return new_member(id, static_cast<uint8_t>(index)); }

// The enumeration type of each class.
template <class_id Id>
struct enum_of;
#define ZENTI_ENUM_OF(NAME, ...)                                                                                       \
    template <>                                                                                                        \
    struct enum_of<class_id::NAME> {                                                                                   \
        using type = NAME;                                                                                             \
    };
ZENTI_ENUMERATIONS(ZENTI_ENUM_OF)
#undef ZENTI_ENUM_OF

// The enumeration classes come first among the classes, in the list's order.
#define ZENTI_CLASS_ID(NAME, ...) class_id::NAME,
constexpr class_id enum_classes[] = {ZENTI_ENUMERATIONS(ZENTI_CLASS_ID)};
#undef ZENTI_CLASS_ID
constexpr bool enum_classes_come_first() {
    for (int i = 0; i < static_cast<int>(std::size(enum_classes)); ++i)
        if (static_cast<int>(enum_classes[i]) != i) return false;
    return true;
}
static_assert(enum_classes_come_first() && std::size(enum_classes) == enum_class_count);

template <class_id Id>
struct enum_class {
    using E = enum_of<Id>::type;
    static constexpr std::string_view name = enumeration<E>::name;
    static constexpr std::size_t count = enumeration<E>::count;
    static constexpr const char* doc = enumeration<E>::doc;
    static constexpr auto spec_name = [] {
        std::array<char, sizeof("builtins.") + name.size()> text{};
        std::string_view("builtins.").copy(text.data(), 9);
        name.copy(text.data() + 9, name.size());
        return text;
    }();
};

// "Class.Member" of each member, made at compile time in slots of 32 bytes,
// so that a repr copies it with fixed-size moves and no call.
struct repr_text {
    char bytes[32];
    std::size_t size;
};

template <class_id Id>
constexpr auto member_reprs = [] {
    using C = enum_class<Id>;
    std::array<repr_text, C::count> out{};
    for (std::size_t i = 0; i < C::count; ++i) {
        const std::string_view member = member_names<typename C::E>()[i];
        C::name.copy(out[i].bytes, C::name.size());
        out[i].bytes[C::name.size()] = '.';
        member.copy(out[i].bytes + C::name.size() + 1, member.size());
        out[i].size = C::name.size() + 1 + member.size();
    }
    return out;
}();

// Copies 8 to 32 bytes as two fixed-size moves that overlap where they meet.
ZENTI_ALWAYS_INLINE void copy_8_to_32(char* to, const char* from, std::size_t n) noexcept {
    if (n > 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    }
}

template <class_id Id>
constexpr bool reprs_fit() {
    for (const repr_text& r : member_reprs<Id>)
        if (r.size < 8 || r.size > sizeof r.bytes) return false;
    return true;
}

template <class_id Id>
PyObject* enum_repr(PyObject* self) noexcept {
    static_assert(reprs_fit<Id>());
    return entry([&] {
        const repr_text& r = member_reprs<Id>[value_of(self)];
        const ascii_text out = new_ascii(static_cast<Py_ssize_t>(r.size));
        copy_8_to_32(out.data, r.bytes, r.size);
        return out.str;
    });
}

template <class_id Id>
const PyType_Slot enum_slots[] = {
    {Py_tp_repr, cpython::slot_function(&enum_repr<Id>)},
    {Py_nb_int, cpython::slot_function(&enum_int)},
    {Py_tp_richcompare, cpython::slot_function(&enum_richcompare)},
    {0, nullptr},
};

template <class_id Id>
const class_description description{
    // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): both views are whole literals
    enum_class<Id>::name.data(),
    enum_class<Id>::spec_name.data(),
    enum_class<Id>::doc,
    sizeof(enum_object),
    enum_slots<Id>,
    &release_instance<owns_nothing>,
    static_cast<int>(enum_class<Id>::count),
    member_names<typename enum_class<Id>::E>().data(),
    &make_member,
};

#define ZENTI_DESCRIPTION(NAME, ...) &description<class_id::NAME>,
const class_description* const descriptions[] = {ZENTI_ENUMERATIONS(ZENTI_DESCRIPTION)};
#undef ZENTI_DESCRIPTION

}  // namespace

PyObject* new_member(class_id cls, uint8_t value) {
    assert(cls < first_record_class && value < enum_description(cls).attribute_count);
    PyTypeObject* type = class_object(cls);
    PyObject* obj = check_pointer(type->tp_alloc(type, 0));
    cpython::instance<enum_object>(obj).value = value;
    return obj;
}

const class_description& enum_description(class_id id) noexcept { return *descriptions[static_cast<int>(id)]; }

}  // namespace zenti

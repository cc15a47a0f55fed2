// The classes: their descriptions, lookup, no-constructor and release.
#pragma once

#include "call/entry.hpp"
#include "core/portable.hpp"
#include "registry/enumerations.hpp"
#include "registry/record_fields.hpp"

#include <atomic>

namespace zenti {

// The enumeration classes in their list's order, then the record classes.
#define ZENTI_CLASS_ID(NAME, ...) NAME,
enum class class_id : unsigned char { ZENTI_ENUMERATIONS(ZENTI_CLASS_ID) ZENTI_RECORDS(ZENTI_CLASS_ID) };
#undef ZENTI_CLASS_ID
#define ZENTI_ONE(...) +1
inline constexpr int enum_class_count = 0 ZENTI_ENUMERATIONS(ZENTI_ONE);
inline constexpr int record_class_count = 0 ZENTI_RECORDS(ZENTI_ONE);
#undef ZENTI_ONE
inline constexpr int class_count = enum_class_count + record_class_count;
inline constexpr auto first_record_class = static_cast<class_id>(enum_class_count);

// The class of each enumeration.
template <class E>
inline constexpr class_id class_of = class_id{};
#define ZENTI_CLASS_OF(NAME, ...)                                                                                      \
    template <>                                                                                                        \
    inline constexpr class_id class_of<NAME> = class_id::NAME;
ZENTI_ENUMERATIONS(ZENTI_CLASS_OF)
#undef ZENTI_CLASS_OF

// What a class is made of; the types unit gives one per class.
struct class_description {
    const char* name;       // __name__, e.g. "RunMode"
    const char* spec_name;  // "builtins." + name; the type keeps a pointer to it
    const char* doc;        // "" for none
    int basicsize;
    const PyType_Slot* slots;  // the class's own slots, ending with {0, nullptr}
    destructor dealloc;        // an instantiation of release_instance
    // Class attributes, in declared order (enumeration members).
    int attribute_count;
    const char* const* attribute_names;
    PyObject* (*make_attribute)(class_id, int index);  // a new reference; throws
};

const class_description& describe(class_id id) noexcept;

namespace detail {
// The class, published once made, and whether its attributes are set (a
// release store after them, so a reader that sees it sees them).
struct class_cell {
    std::atomic<PyTypeObject*> type{nullptr};
    std::atomic<bool> filled{false};
};
extern class_cell class_cells[class_count];
ZENTI_COLD PyTypeObject* class_object_slow(class_id id);
}  // namespace detail

// Reporting form: the class, made at first need; throws the RuntimeError
// "An error occurred while initializing class ..." with its cause chain.
PyTypeObject* lookup_class(class_id id);

// Faulting form: a failure is printed and becomes an internal fault.
inline PyTypeObject* class_object(class_id id) {
    detail::class_cell& cell = detail::class_cells[static_cast<int>(id)];
    if (cell.filled.load(std::memory_order_acquire)) [[likely]]
        return cell.type.load(std::memory_order_relaxed);
    return detail::class_object_slow(id);
}

// tp_new of every class: there is no constructor.
PyObject* no_constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept;

// tp_dealloc of every class: releases what the fields own, frees the
// instance, then drops the instance's reference to its class.
template <void (*ReleaseFields)(PyObject*) noexcept>
void release_instance(PyObject* self) noexcept {
    entry_void([self] {
        PyTypeObject* type = Py_TYPE(self);
        ReleaseFields(self);
        type->tp_free(self);
        ref drop = ref::steal(cpython::as_object(type));
    });
}

inline void owns_nothing(PyObject*) noexcept {}

}  // namespace zenti

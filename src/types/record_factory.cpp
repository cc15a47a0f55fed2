// Built into native code that makes records, not into the zenti module
// (which makes none): the layouts in record_layout.hpp are what the two
// share, and the records are released by the module's own release function.
#include "types/record_factory.hpp"

#include "call/cpython.hpp"
#include "call/ref.hpp"
#include "types/record_layout.hpp"
#include "core/utf8.hpp"

#include <atomic>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace zenti::records {
namespace {

// The classes the module made, from the capsule it publishes; null with the
// error set when that cannot be had. Kept once found: the module and its
// classes live as long as the process.
const record_classes* module_classes() noexcept {
    static std::atomic<const record_classes*> found{nullptr};
    const record_classes* classes = found.load(std::memory_order_acquire);
    if (classes != nullptr) return classes;
    // Not PyCapsule_Import: it reports any failure of the import, a
    // MemoryError too, as an ImportError of its own.
    ref module = ref::steal(PyImport_ImportModule("zenti"));
    ref capsule = module ? ref::steal(PyObject_GetAttrString(module.ptr(), record_classes_attribute)) : ref();
    if (!capsule) return nullptr;
    classes = static_cast<const record_classes*>(PyCapsule_GetPointer(capsule.ptr(), record_classes_capsule));
    if (classes != nullptr) found.store(classes, std::memory_order_release);
    return classes;
}

// Collects the first failure; the record is made only if there is none.
class builder {
public:
    // `cls` must be the class itself: a class that Python renamed, or one
    // made to its name and size, is another object.
    builder(PyObject* cls, PyTypeObject* record_classes::*which, const char* name) noexcept : name_(name) {
        const record_classes* classes = module_classes();
        if (classes == nullptr) {
            failed_ = true;
            return;
        }
        if (cls != cpython::as_object(classes->*which)) {
            PyErr_Format(PyExc_TypeError, "expected the class zenti.%s", name);
            failed_ = true;
            return;
        }
        type_ = cpython::as_type(cls);
    }

    // Each field's value checked, in declared order: the first failure is
    // the one reported.
    template <class E>
        requires std::is_enum_v<E>
    void check(const char* field, E value) noexcept {
        const auto v = static_cast<uint8_t>(value);
        if (!failed_ && v >= member_count<E>)
            fail(PyExc_ValueError, "%s.%s: %u is not a member value of its enumeration", field, v);
    }
    void check(const char* field, const UtcDateTime& v) noexcept {
        if (!failed_ && !v.ok()) fail(PyExc_ValueError, "%s.%s is not a valid UTC date-time", field, 0);
    }
    void check(const char* field, std::string_view text) noexcept {
        if (!failed_ && !utf8::check(text.data(), text.size()).valid)
            fail(PyExc_ValueError, "%s.%s is not valid UTF-8", field, 0);
    }
    template <class Number>
        requires std::is_arithmetic_v<Number>
    void check(const char*, Number) noexcept {}

    // The new instance, zero-filled, or null once anything has failed.
    template <class Object>
    Object* allocate() noexcept {
        if (failed_) return nullptr;
        obj_ = ref::steal(type_->tp_alloc(type_, 0));
        if (!obj_) failed_ = true;
        return obj_ ? &cpython::instance<Object>(obj_.ptr()) : nullptr;
    }

    // Each field's value stored; false when a text's copy could not be had.
    bool store(text_field& out, std::string_view text) noexcept {
        char* data = static_cast<char*>(PyMem_Malloc(text.size() + 1));
        if (data == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        std::memcpy(data, text.data(), text.size());
        data[text.size()] = '\0';
        out = {data, static_cast<Py_ssize_t>(text.size()), utf8::check(text.data(), text.size()).ascii};
        return true;
    }
    template <class T>
    bool store(T& out, const T& value) noexcept {
        out = value;
        return true;
    }

    // The record, or null (a half-made record is released with its texts).
    PyObject* finish(bool stored) noexcept {
        if (!stored) return nullptr;
        return obj_.release();
    }

private:
    void fail(PyObject* type, const char* format, const char* field, unsigned value) noexcept {
        PyErr_Format(type, format, name_, field, value);
        failed_ = true;
    }

    const char* name_;
    PyTypeObject* type_ = nullptr;
    ref obj_;
    bool failed_ = false;
};

}  // namespace

// Every field checked in declared order, then the record allocated and every
// field stored. A text's copy is the only store that can fail; the record is
// then released with the texts copied so far.
#define ZENTI_CHECK_FIELD(NAME, TYPE, DOC) b.check(#NAME, NAME);
#define ZENTI_STORE_FIELD(NAME, TYPE, DOC) &&b.store(record->NAME, NAME)
#define ZENTI_DEFINE_MAKER(NAME, LOWER, DOC, FIELDS)                                 \
    PyObject* make_##LOWER(PyObject* cls FIELDS(ZENTI_RECORD_PARAMETER)) noexcept { \
        builder b(cls, &record_classes::LOWER, #NAME);                              \
        FIELDS(ZENTI_CHECK_FIELD)                                                   \
        auto* record = b.allocate<LOWER##_object>();                                \
        if (record == nullptr) return nullptr;                                      \
        return b.finish(true FIELDS(ZENTI_STORE_FIELD));                            \
    }
ZENTI_RECORDS(ZENTI_DEFINE_MAKER)

}  // namespace zenti::records

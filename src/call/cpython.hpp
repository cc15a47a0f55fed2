// What zenti reads of CPython's object layouts, all in this one header, each
// read with the interpreter versions it holds for and the documented C API
// beside it; and the version-dependent calls for the pending exception.
// Every other file uses the public C API or these accessors.
#pragma once

#include <Python.h>

#include "core/instant.hpp"
#include "core/lanes.hpp"
#include "core/portable.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The layouts read here were checked on CPython 3.11 to 3.15. On a newer
// interpreter, or with ZENTI_PUBLIC_API_ONLY (the build option of that name,
// which tests this branch on a checked version), every accessor below takes
// the documented C API instead: the same results, by slower paths.
#if !defined(ZENTI_PUBLIC_API_ONLY) && PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x03100000
#define ZENTI_READS_LAYOUTS 1
#else
#define ZENTI_READS_LAYOUTS 0
#endif

namespace zenti::cpython {

inline constexpr bool reads_layouts = ZENTI_READS_LAYOUTS;

// --- str ----------------------------------------------------------------
// A compact ASCII str keeps its characters, which are its UTF-8, right after
// its PyASCIIObject header, followed by a NUL (3.11 to 3.13: the layout the
// interpreter's own _PyUnicode_COMPACT_DATA reads).

#if ZENTI_READS_LAYOUTS
// The interpreter's macro tests the two bits one after the other: on x86-64
// two tests of memory; on ARM that loads the word twice, so there both bits
// are taken from one load.
inline bool is_compact_ascii(PyObject* s) noexcept {
#if defined(__aarch64__) || defined(_M_ARM64)
    const auto& state = reinterpret_cast<PyASCIIObject*>(s)->state;
    return (state.compact & state.ascii) != 0;
#else
    return PyUnicode_IS_COMPACT_ASCII(s);
#endif
}

inline char* compact_ascii_data(PyObject* s) noexcept {
    assert(PyUnicode_IS_COMPACT_ASCII(s));
    return reinterpret_cast<char*>(reinterpret_cast<PyASCIIObject*>(s) + 1);
}

inline Py_ssize_t compact_ascii_length(PyObject* s) noexcept {
    assert(PyUnicode_IS_COMPACT_ASCII(s));
    return reinterpret_cast<PyASCIIObject*>(s)->length;
}
#else
// Any ASCII str: its one-byte characters are its UTF-8, NUL-terminated.
inline bool is_compact_ascii(PyObject* s) noexcept { return PyUnicode_MAX_CHAR_VALUE(s) < 128; }

inline char* compact_ascii_data(PyObject* s) noexcept { return static_cast<char*>(PyUnicode_DATA(s)); }

inline Py_ssize_t compact_ascii_length(PyObject* s) noexcept { return PyUnicode_GET_LENGTH(s); }
#endif

// --- immortal objects ---------------------------------------------------
// From 3.12 True and False are immortal: their reference counts never
// change, and the interpreter's own Py_RETURN_TRUE hands them out without
// one. So does this.
inline PyObject* new_bool_ref(PyObject* b) noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    return b;
#else
    return Py_NewRef(b);
#endif
}

// Whether a new reference to `o` may be the pointer itself: an immortal
// object (the small ints among them, from 3.12), asked of the interpreter
// where the build reads its layouts; never, elsewhere.
#define ZENTI_KNOWS_IMMORTALS (ZENTI_READS_LAYOUTS && PY_VERSION_HEX >= 0x030C0000)
inline constexpr bool knows_immortals = ZENTI_KNOWS_IMMORTALS;
inline bool is_immortal(PyObject* o) noexcept {
#if ZENTI_KNOWS_IMMORTALS
    return _Py_IsImmortal(o);
#else
    static_cast<void>(o);
    return false;
#endif
}

// --- int ----------------------------------------------------------------
// The value of an exact int that fits one digit, read without a call.

inline bool small_int(PyObject* o, long long& v) noexcept {
    if (!PyLong_CheckExact(o)) return false;
#if !ZENTI_READS_LAYOUTS
    // An exact int has no __index__ to run: this cannot raise.
    int overflow = 0;
    v = PyLong_AsLongLongAndOverflow(o, &overflow);
    return overflow == 0;
#elif PY_VERSION_HEX < 0x030C0000
    // 3.11: the sign and the digit count in ob_size, then the digits.
    const Py_ssize_t size = Py_SIZE(o);
    if (size < -1 || size > 1) return false;
    v = size * static_cast<long long>(reinterpret_cast<PyLongObject*>(o)->ob_digit[0]);
    return true;
#else
    // 3.12 on: the interpreter's own accessors for a compact int.
    const auto* l = reinterpret_cast<PyLongObject*>(o);
    if (!PyUnstable_Long_IsCompact(l)) return false;
    v = PyUnstable_Long_CompactValue(l);
    return true;
#endif
}

// --- datetime.datetime --------------------------------------------------
// The stored fields of an aware datetime, mirrored so that the common case
// can be read inline. exchange.cpp, the one file that sees <datetime.h>,
// checks the mirror against PyDateTime_DateTime (3.11 to 3.15 share it)
// with datetime_layout_matches. Without the layout reads, no datetime is
// read inline (read_utc_datetime_fields declines) and the checked path reads every
// one through the header's accessors.
struct datetime_layout {
    PyObject_HEAD
    Py_hash_t hashcode;
    char hastzinfo;
    unsigned char data[10];  // year (2 bytes, big-endian), month, day, hour, minute, second, microsecond (3 bytes)
    unsigned char fold;
    PyObject* tzinfo;  // present only when hastzinfo
};

// Whether the mirror matches `Header` (PyDateTime_DateTime) field by field.
template <class Header>
constexpr bool datetime_layout_matches() noexcept {
    return offsetof(datetime_layout, hastzinfo) == offsetof(Header, hastzinfo) &&
           offsetof(datetime_layout, data) == offsetof(Header, data) &&
           sizeof(datetime_layout::data) == sizeof(Header::data) &&
           offsetof(datetime_layout, fold) == offsetof(Header, fold) &&
           offsetof(datetime_layout, tzinfo) == offsetof(Header, tzinfo);
}

// The fields of `dt`, an exact datetime.datetime, when its tzinfo is `utc`
// itself and its fields are valid (a datetime made from a forged pickle
// state can hold any byte in each); false for anything else, which the
// checked path reads through the accessors or refuses. Always false without
// the layout reads.
ZENTI_ALWAYS_INLINE bool read_utc_datetime_fields(PyObject* dt, PyObject* utc, UtcFields& out) noexcept {
#if ZENTI_READS_LAYOUTS
    assert(dt != nullptr && utc != nullptr);
    const auto& v = *reinterpret_cast<const datetime_layout*>(dt);
    if (!v.hastzinfo || v.tzinfo != utc) [[unlikely]]
        return false;
    const unsigned char* d = v.data;
    const unsigned year = unsigned{d[0]} << 8 | d[1];
    // Month through second, then the microsecond's three big-endian bytes.
    const uint64_t w = lanes::load8(d + 2);
    // Month, day, hour, minute and second each in its range at once, a lane
    // each: adding 128 - (limit + 1) sets a lane's top bit exactly when it is
    // above its limit, and taking one from the month and the day sets it
    // when they are 0. A lane of 128 or more has the bit set already, and
    // only such a lane can carry or borrow into the next one.
    constexpr uint64_t top = 0x0000008080808080, add = 0x0000004444686073;  // 59, 59, 23, 31, 12
    constexpr uint64_t from_one = 0x0101;
    const uint32_t micro = portable::byteswap32(static_cast<uint32_t>(w >> 32)) & 0xFFFFFF;
    const unsigned month = lanes::lane(w, 0), day = lanes::lane(w, 1);
    if (((w | (w + add) | (w - from_one)) & top) != 0 || year - 1 >= 9999 || micro >= 1000000) [[unlikely]]
        return false;
    // Days 29 to 31 only need the month's length (the month is in range).
    if (day > 28 && day > cal::days_in_month(year, month)) [[unlikely]]
        return false;
    // The clock fields read again as bytes: one load each, where taking them
    // from the word would be two steps. On ARM clang would take them from
    // it, in vector lanes, were the pointer not opaque to it; on x86-64 it
    // takes them as well as a load would.
#ifdef __aarch64__
    const unsigned char* clock = portable::opaque(d + 4);
#else
    const unsigned char* clock = d + 4;
#endif
    out = {.year = static_cast<int32_t>(year),
           .month = month,
           .day = day,
           .hour = clock[0],
           .minute = clock[1],
           .second = clock[2],
           .nano = 0,
           .micro = micro};
    return true;
#else
    (void)dt, (void)utc, (void)out;
    return false;
#endif
}

// --- the pending exception ----------------------------------------------
// Taken as one normalised exception object, its traceback set on it, and
// given back the same way: 3.12's calls, or on 3.11 the three-part fetch and
// restore they replace.

// The pending exception (a new reference), or null when none is set.
inline PyObject* fetch_exception() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    return PyErr_GetRaisedException();
#else
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (type == nullptr) return nullptr;
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb != nullptr && value != nullptr) PyException_SetTraceback(value, tb);
    Py_XDECREF(type);
    Py_XDECREF(tb);
    return value;
#endif
}

// Makes `exc` (a reference it takes over) the pending exception.
inline void restore_exception(PyObject* exc) noexcept {
    assert(exc != nullptr && PyExceptionInstance_Check(exc));
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(exc);
#else
    PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(exc))), exc, PyException_GetTraceback(exc));
#endif
}

// Copies whether an exception hides its context when printed (its
// __suppress_context__, which setting a cause turns on). Read as the field
// every exception has (PyBaseExceptionObject, 3.11 to 3.15), which no Python
// code can shadow; the documented C API has only the attribute. 0, or -1
// with the error set (only the attribute can fail).
inline int copy_suppress_context(PyObject* from, PyObject* to) noexcept {
    assert(PyExceptionInstance_Check(from) && PyExceptionInstance_Check(to));
#if ZENTI_READS_LAYOUTS
    reinterpret_cast<PyBaseExceptionObject*>(to)->suppress_context =
        reinterpret_cast<PyBaseExceptionObject*>(from)->suppress_context;
    return 0;
#else
    PyObject* suppress = PyObject_GetAttrString(from, "__suppress_context__");
    const int status = suppress == nullptr ? -1 : PyObject_SetAttrString(to, "__suppress_context__", suppress);
    Py_XDECREF(suppress);
    return status;
#endif
}

// --- the module's own objects -------------------------------------------
// Conversions the C API's conventions need between the module's own objects
// and the types it passes them as: no layout of the interpreter is read.

// A class object as the object it is.
inline PyObject* as_object(PyTypeObject* type) noexcept { return reinterpret_cast<PyObject*>(type); }

// An object known to be a class as its type object.
inline PyTypeObject* as_type(PyObject* type) noexcept {
    assert(type != nullptr && PyType_Check(type));
    return reinterpret_cast<PyTypeObject*>(type);
}

// An instance of one of the module's classes as its instance struct
// (PyObject_HEAD first).
template <class Object>
inline Object& instance(PyObject* self) noexcept {
    static_assert(std::is_standard_layout_v<Object>);
    assert(self != nullptr);
    return *reinterpret_cast<Object*>(self);
}

// A function as a type slot's untyped pointer.
template <class Function>
inline void* slot_function(Function* f) noexcept {
    return reinterpret_cast<void*>(f);
}

// A function of another calling convention as the PyCFunction that a
// PyMethodDef holds (its flags say which convention it has).
template <class Function>
inline PyCFunction as_cfunction(Function* f) noexcept {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace zenti::cpython

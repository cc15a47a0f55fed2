// What zenti reads of CPython's object layouts, all in this one header, each
// read with the interpreter versions it holds for. Every other file uses the
// public C API or these accessors.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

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
inline bool is_compact_ascii(PyObject* s) noexcept { return PyUnicode_IS_COMPACT_ASCII(s); }

inline char* compact_ascii_data(PyObject* s) noexcept {
    return reinterpret_cast<char*>(reinterpret_cast<PyASCIIObject*>(s) + 1);
}

inline Py_ssize_t compact_ascii_length(PyObject* s) noexcept {
    return reinterpret_cast<PyASCIIObject*>(s)->length;
}
#else
// Any ASCII str: its one-byte characters are its UTF-8, NUL-terminated.
inline bool is_compact_ascii(PyObject* s) noexcept { return PyUnicode_MAX_CHAR_VALUE(s) < 128; }

inline char* compact_ascii_data(PyObject* s) noexcept { return static_cast<char*>(PyUnicode_DATA(s)); }

inline Py_ssize_t compact_ascii_length(PyObject* s) noexcept { return PyUnicode_GET_LENGTH(s); }
#endif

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
// can be read inline; exchange.cpp, the one file that sees <datetime.h>,
// checks every offset against PyDateTime_DateTime (3.11 to 3.15 share it).
// Without the layout reads, no datetime is read inline
// (read_utc_datetime declines) and the checked path reads every one.
struct datetime_layout {
    PyObject_HEAD
    Py_hash_t hashcode;
    char hastzinfo;
    unsigned char data[10];  // year (2 bytes, big-endian), month, day, hour, minute, second, microsecond (3 bytes)
    unsigned char fold;
    PyObject* tzinfo;        // present only when hastzinfo
};

inline const datetime_layout& datetime_fields(PyObject* dt) noexcept {
    return *reinterpret_cast<const datetime_layout*>(dt);
}

}  // namespace zenti::cpython

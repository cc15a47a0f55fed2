// Instance layouts of the record classes, shared by the field getters and
// by the native routines that make records; derived from record_fields.hpp.
#pragma once

#include <Python.h>

#include "core/instant.hpp"
#include "types/enum_values.hpp"
#include "types/record_fields.hpp"

#include <cstdint>

namespace zenti {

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
#define ZENTI_RECORD_LAYOUT(NAME, LOWER, DOC, FIELDS) \
    struct LOWER##_object {                           \
        PyObject_HEAD                                 \
        FIELDS(ZENTI_STORED_FIELD)                    \
    };
ZENTI_RECORDS(ZENTI_RECORD_LAYOUT)
#undef ZENTI_RECORD_LAYOUT
#undef ZENTI_STORED_FIELD

// The record classes as the module made them. The module publishes them as a
// capsule, its attribute of this name: native code that makes records knows
// the classes by identity through it, never by a name or a size, which
// Python code can change.
inline constexpr char record_classes_attribute[] = "_record_classes";
inline constexpr char record_classes_capsule[] = "zenti._record_classes";
#define ZENTI_RECORD_CLASS(NAME, LOWER, ...) PyTypeObject* LOWER;
struct record_classes {
    ZENTI_RECORDS(ZENTI_RECORD_CLASS)
};
#undef ZENTI_RECORD_CLASS

}  // namespace zenti

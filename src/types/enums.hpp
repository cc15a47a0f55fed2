// The seven enumeration classes.
#pragma once

#include "module/classes.hpp"

#include <cstdint>

namespace zenti {

struct enum_object {
    PyObject_HEAD
    uint8_t value;
    // The value's int where it is immortal (from 3.12), borrowed, so that
    // int(member) is one load from the member; null elsewhere.
    PyObject* immortal_int;
};

// A new instance of an enumeration class holding member `value`.
PyObject* new_member(class_id cls, uint8_t value);

const class_description& enum_description(class_id id) noexcept;

}  // namespace zenti

// The seven enumeration classes.
#pragma once

#include "registry/classes.hpp"

#include <cstdint>

namespace zenti {

// An instance holds its member value and nothing else.
struct enum_object {
    PyObject_HEAD
    uint8_t value;
};

// A new instance of an enumeration class holding member `value`.
PyObject* new_member(class_id cls, uint8_t value);

const class_description& enum_description(class_id id) noexcept;

}  // namespace zenti

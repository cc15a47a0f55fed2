// The record classes (record_fields.hpp).
#pragma once

#include "module/classes.hpp"

namespace zenti {

const class_description& record_description(class_id id) noexcept;

// Sets the capsule of the record classes (record_layout.hpp) on the module.
void publish_record_classes(PyObject* module);

}  // namespace zenti

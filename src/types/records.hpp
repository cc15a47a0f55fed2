// The record classes (record_fields.hpp) and the C API that makes them.
#pragma once

#include "registry/classes.hpp"

namespace zenti {

const class_description& record_description(class_id id) noexcept;

// Sets the C API's capsule (include/zenti/zenti_api.h) on the module.
void publish_api(PyObject* module);

}  // namespace zenti

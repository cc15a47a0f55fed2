// The four record classes.
#pragma once

#include "module/classes.hpp"

namespace zenti {

const class_description& record_description(class_id id) noexcept;

}  // namespace zenti

// The only conversions between UtcDateTime and Python datetimes.
#pragma once

#include "call/ref.hpp"
#include "datetime_exchange/utc_datetime.hpp"

namespace zenti {

// An aware datetime whose tzinfo equals datetime.timezone.utc, read as UTC.
// Errors are labelled with the parameter name `param`.
UtcDateTime py_to_utc(PyObject* obj, const char* param);

// A new datetime.datetime with tzinfo datetime.timezone.utc and fold 0;
// digits below the microsecond are truncated.
PyObject* utc_to_py(const UtcDateTime& v);

}  // namespace zenti

// Native routines that make records, for the framework's native code.
//
// Each takes the class object (as read from the zenti module, e.g.
// `zenti.Candle`) and the value of every field in declared order, and
// returns a new reference, or null with a Python exception set: TypeError
// when the class is not the matching zenti class (the very class object the
// module made, known through the capsule it publishes, whatever its name
// says; the capsule import's own error when it cannot be had), ValueError
// when a text is not valid UTF-8, an enumeration value is not a member, or
// an instant does not hold UtcDateTime's invariants. Call with the
// interpreter lock held.
#pragma once

#include <Python.h>

#include "core/instant.hpp"
#include "types/enum_values.hpp"
#include "types/record_layout.hpp"

#include <string_view>

namespace zenti::records {

// How a field of each stored type is passed: a text as its UTF-8 bytes, an
// instant by reference, anything else by value.
template <class Stored>
struct parameter {
    using type = Stored;
};
template <>
struct parameter<text_field> {
    using type = std::string_view;
};
template <>
struct parameter<UtcDateTime> {
    using type = const UtcDateTime&;
};
template <class Stored>
using parameter_t = typename parameter<Stored>::type;

// One routine per record class, make_<name> (make_pair, make_candle,
// make_order, make_position): the class object, then each field's value as
// parameter_t of its stored type, in the order record_fields.hpp declares
// them, under the field's name.
#define ZENTI_RECORD_PARAMETER(NAME, TYPE, DOC) , parameter_t<TYPE> NAME
#define ZENTI_DECLARE_MAKER(NAME, LOWER, DOC, FIELDS) \
    PyObject* make_##LOWER(PyObject* LOWER##_class FIELDS(ZENTI_RECORD_PARAMETER)) noexcept;
ZENTI_RECORDS(ZENTI_DECLARE_MAKER)
#undef ZENTI_DECLARE_MAKER

}  // namespace zenti::records

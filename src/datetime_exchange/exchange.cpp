// The one file that includes <datetime.h> (which defines its API pointer as
// a static of every file that includes it): the table is imported here, and
// what the conversions need of it is published in detail::published_table.
#include "datetime_exchange/exchange.hpp"

#include "call/errors.hpp"
#include "call/publish.hpp"
#include "core/portable.hpp"

#include <datetime.h>

#include <atomic>
#include <cstddef>

namespace zenti {
namespace {

[[noreturn]] ZENTI_COLD void refuse(PyObject* type, const char* message, const char* param) {
    // A text that cannot be made is a fault, not a bare MemoryError.
    throw labelled(make_error(type, message), param);
}

[[noreturn]] ZENTI_COLD void refuse_type(PyObject* obj, const char* param) {
    throw labelled(conversion_error(obj, "PyDateTime"), param);
}

// tzinfo == datetime.timezone.utc, as Python would evaluate it.
ZENTI_NOINLINE bool equals_utc(PyObject* tzinfo, PyObject* utc, const char* param) {
    ref keep = ref::borrow(tzinfo);
    ref result = ref::steal(PyObject_RichCompare(tzinfo, utc, Py_EQ));
    if (!result) throw_labelled(param);
    const int truth = PyObject_IsTrue(result.ptr());
    if (truth < 0) throw_labelled(param);
    return truth != 0;
}

constexpr const char* leap_warning = "ignored leap-second, `datetime` does not support leap-seconds";

}  // namespace

namespace detail {

#if ZENTI_READS_LAYOUTS
// The mirrored layout of cpython.hpp against the header's own.
static_assert(cpython::datetime_layout_matches<PyDateTime_DateTime>());
#endif

UtcFields py_to_utc_checked(PyObject* obj, const char* param) {
    const datetime_table& t = table();
    if (!PyObject_TypeCheck(obj, t.type)) [[unlikely]]
        refuse_type(obj, param);
    // Stored fields only: a subclass's properties are bypassed.
    const int year = PyDateTime_GET_YEAR(obj);
    const int month = PyDateTime_GET_MONTH(obj);
    const int day = PyDateTime_GET_DAY(obj);
    const int hour = PyDateTime_DATE_GET_HOUR(obj);
    const int minute = PyDateTime_DATE_GET_MINUTE(obj);
    const int second = PyDateTime_DATE_GET_SECOND(obj);
    const int micro = PyDateTime_DATE_GET_MICROSECOND(obj);
    PyObject* tzinfo = PyDateTime_DATE_GET_TZINFO(obj);
    if (tzinfo == Py_None) [[unlikely]]
        refuse(PyExc_TypeError, "expected a datetime with non-None tzinfo", param);
    // The UTC singleton's equality with itself is fixed: skip asking it.
    if (tzinfo != t.utc) [[unlikely]] {
        if (!equals_utc(tzinfo, t.utc, param)) refuse(PyExc_ValueError, "expected datetime.timezone.utc", param);
    }
    // A datetime made from a forged pickle state can hold any 16-bit year:
    // only a datetime's own years are taken.
    UtcFields v;
    switch (from_stored_fields(year, month, day, hour, minute, second, micro, v)) {
    case stored_fields_error::none: return v;
    case stored_fields_error::date: refuse(PyExc_ValueError, "invalid or out-of-range date", param);
    case stored_fields_error::time: break;
    }
    refuse(PyExc_ValueError, "invalid or out-of-range time", param);
}
std::atomic<const datetime_table*> published_table{nullptr};

const datetime_table& import_table() {
    auto* imported = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
    if (imported == nullptr) fault("failed to import `datetime` C API: " + describe_pending_error());
    // Two threads may both get here (an import can switch threads, and
    // without the GIL they run at once): each fills a table of its own, the
    // first published is kept for the life of the process and the other is
    // dropped. Both name the same objects anyway.
    if (const datetime_table* stored = published_table.load(std::memory_order_acquire)) return *stored;
    const auto* mine = new datetime_table{imported->DateTime_FromDateAndTimeAndFold, imported->TimeZone_UTC,
                                          imported->DateTimeType};
    return *publish(published_table, mine, [](const datetime_table* loser) { delete loser; });
}

PyObject* leap_second_to_py(const UtcFields& v) {
    assert(v.ok() && v.is_leap_second());
    UtcFields shown = v;
    shown.second = 59;
    PyObject* out = construct(table(), shown);
    // The conversion stands even when a filter turns the warning into an error.
    if (PyErr_WarnEx(PyExc_UserWarning, leap_warning, 0) < 0) PyErr_WriteUnraisable(out);
    return out;
}

}  // namespace detail

void refuse_invalid_instant(const UtcDateTime& v) {
    assert(!v.ok());
    // The fields as they stand, each below its type's limit: the constructor
    // refuses whichever it finds out of its range first.
    const detail::datetime_table& api = detail::table();
    ref out = ref::steal(api.construct(v.date.year, v.date.month, v.date.day, static_cast<int>(v.secs / 3600),
                                       static_cast<int>(v.secs / 60 % 60), static_cast<int>(v.secs % 60),
                                       static_cast<int>(v.nanos / 1000), api.utc, 0, api.type));
    if (!out) throw_python_error();
    // Unreachable while ok() is stricter than the constructor.
    fault("an instant that is not valid was accepted by datetime");
}

}  // namespace zenti

// now_date, now_ms and ms_to_date: the real-time clock and millisecond stamps.
#include "call/args.hpp"
#include "call/entry.hpp"
#include "datetime_exchange/exchange.hpp"
#include "registry/functions.hpp"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <source_location>
#include <string>

namespace zenti {
namespace {

// The clock's faults, out of line: building their messages is no part of
// a reading. Reported where the clock was read.
[[noreturn]] ZENTI_COLD ZENTI_NOINLINE void
clock_unreadable(std::source_location where = std::source_location::current()) {
#ifdef _WIN32
    fault("failed to read the system clock (timespec_get)", where);
#else
    const int err = errno;
    fault(std::string("failed to read the system clock (CLOCK_REALTIME): ") + std::strerror(err), where);
#endif
}

[[noreturn]] ZENTI_COLD ZENTI_NOINLINE void
clock_out_of_range(bool before_epoch, std::source_location where = std::source_location::current()) {
    fault(before_epoch ? "system time before Unix epoch" : "system time beyond the year 262142", where);
}

// The wall clock, as seconds and nanoseconds since the epoch, checked
// against the range of UtcDateTime.
timespec read_clock() {
    timespec ts;
#ifdef _WIN32
    // Windows has no POSIX clocks of its own (MinGW's come from a threads
    // library): C11's UTC clock, which sets no errno.
    if (timespec_get(&ts, TIME_UTC) != TIME_UTC) [[unlikely]]
        clock_unreadable();
#else
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) [[unlikely]]
        clock_unreadable();
#endif
    // One unsigned comparison for both limits.
    if (static_cast<uint64_t>(ts.tv_sec) > uint64_t{max_unix_seconds}) [[unlikely]]
        clock_out_of_range(ts.tv_sec < 0);
    // Both clocks promise it: no leap second to handle.
    ZENTI_ASSUME(static_cast<uint64_t>(ts.tv_nsec) < nanos_per_second);
    return ts;
}

// The clock's instant to whole microseconds; inline, so that its fields go
// straight to the constructor.
ZENTI_ALWAYS_INLINE UtcFields utc_now() {
    const timespec ts = read_clock();
    return UtcFields::of(UtcDateTime::from_clock(static_cast<uint64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec)))
        .to_micros();
}

// now_date before the datetime table's first import, which this imports.
ZENTI_COLD ZENTI_NOINLINE PyObject* now_before_the_table() { return utc_to_py(utc_now()); }

}  // namespace

PyObject* fn::now_date::call(PyObject*, PyObject*) noexcept {
    return entry([] {
        return utc_to_py_of(
            [](UtcFields& v) ZENTI_LAMBDA_ALWAYS_INLINE {
                v = utc_now();
                return true;
            },
            now_before_the_table);
    });
}

PyObject* fn::now_ms::call(PyObject*, PyObject*) noexcept {
    return entry([] {
        const timespec ts = read_clock();
        return new_value(PyLong_FromLongLong(unix_millis(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec))));
    });
}

PyObject* fn::ms_to_date::call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    return entry([&] {
        std::array<PyObject*, 1> a;
        parse_args(sig, args, nargs, kwnames, a);
        const long long ts = int64_arg(a[0], params[0]);
        const std::optional<UtcDateTime> when = UtcDateTime::from_unix_millis(ts);
        if (!when) [[unlikely]]
            throw_module_error("时间戳转换失败");
        return utc_to_py(*when);
    });
}

}  // namespace zenti

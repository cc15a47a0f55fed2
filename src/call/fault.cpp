// Internal faults: the report on standard error and the InternalFault class.
#include "call/fault.hpp"

#include "call/entry.hpp"
#include "call/errors.hpp"
#include "call/publish.hpp"
#include "core/portable.hpp"
#include "tracing/backtrace.hpp"
#include "tracing/settings.hpp"

#include <atomic>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace zenti {
namespace {

std::atomic<bool> hint_given{false};
std::atomic<PyObject*> fault_class{nullptr};  // made at the first fault; published once

constexpr const char* fault_doc = "Raised when native code called from Python hits an internal fault.\n\n"
                                  "Like SystemExit, it derives from BaseException rather than Exception, so that\n"
                                  "it normally propagates all the way up and ends the interpreter.";

void write_stderr(const std::string& text) noexcept {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The str of a fault's message, or null with the MemoryError set.
ref message_text(const std::string& message) noexcept {
    return ref::steal(
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace"));
}

}  // namespace

PyObject* internal_fault_class() noexcept {
    if (PyObject* cls = fault_class.load(std::memory_order_acquire)) return cls;
    PyObject* made = PyErr_NewExceptionWithDoc("zenti.InternalFault", fault_doc, PyExc_BaseException, nullptr);
    return made == nullptr ? nullptr : publish(fault_class, made);
}

bool is_internal_fault_type(PyObject* type) noexcept {
    return type != nullptr && type == fault_class.load(std::memory_order_acquire);
}

ZENTI_NOINLINE void fault(std::string message, std::source_location where) {
    const trace::fault_trace mode = trace::settings().faults;
    trace::frames frames;
    if (mode != trace::fault_trace::hint) frames = trace::capture(1);  // not this function itself

    std::string report = "\nthread '<unnamed>' hit an internal fault at ";
    report += where.file_name();
    report += ':' + decimal(where.line()) + ':' + decimal(where.column()) + ":\n";
    report += message;
    report += '\n';
    switch (mode) {
    case trace::fault_trace::hint:
        if (!hint_given.exchange(true))
            report += "note: set the environment variable ZENTI_TRACE=1 to see a stack trace of the fault\n";
        break;
    case trace::fault_trace::full:
        report += "stack trace:\n";
        report += trace::format(frames, false, nullptr);
        break;
    case trace::fault_trace::own: {
        int left_out = 0;
        report += "stack trace:\n";
        report += trace::format(frames, true, &left_out);
        report += "note: " + decimal(left_out) +
                  " frames outside zenti were left out; ZENTI_TRACE=full shows every frame\n";
        break;
    }
    }
    write_stderr(report);
    throw internal_fault{std::move(message)};
}

void value_construction_failed(std::source_location where) {
    print_pending_error();
    fault("Python API call failed", where);
}

namespace detail {

void raise_internal_fault(const internal_fault& f) noexcept {
    PyObject* cls = internal_fault_class();
    if (cls == nullptr) return;  // its creation failed; that error stays set
    // The report is written: all that is left is the exception, with the
    // str a resumed fault brought, or one made of the message.
    ref text = f.text ? ref::borrow(f.text.get().ptr()) : message_text(f.message);
    if (!text) {
        // Like any value that cannot be built, this is the fault "Python API
        // call failed"; should its text fail as well, only the MemoryError
        // is left.
        try {
            value_construction_failed();
        } catch (const internal_fault& failed) {
            text = message_text(failed.message);
        } catch (...) {
            PyErr_NoMemory();
        }
        if (!text) return;
    }
    PyErr_SetObject(cls, text.ptr());
}

// A C++ exception that no body should let out is still a fault, not a crash.
void fault_at_entry(const char* what) noexcept {
    try {
        fault(std::string("unexpected C++ exception: ") + what);
    } catch (const internal_fault& f) {
        raise_internal_fault(f);
    } catch (...) {
        PyErr_NoMemory();
    }
}

void set_current_exception() noexcept {
    try {
        throw;
    } catch (python_error& e) {
        e.restore();
    } catch (const module_error& e) {
        try {
            e.raise();
        } catch (const internal_fault& f) {
            raise_internal_fault(f);
        } catch (...) {
            PyErr_NoMemory();
        }
    } catch (const internal_fault& f) {
        raise_internal_fault(f);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        fault_at_entry(e.what());
    } catch (...) {
        fault_at_entry("of unknown type");
    }
}

}  // namespace detail
}  // namespace zenti

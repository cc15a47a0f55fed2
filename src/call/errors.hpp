// Python errors taken over from the interpreter, the module's own errors,
// and the checks that raise them (an internal fault, the third way a body
// can fail, is fault.hpp's).
//
// A body signals failure by throwing one of the types below; only the entry
// wrapper (entry.hpp) turns them into a Python exception. Checks are inline
// one-liners whose failure branch is an out-of-line, cold, [[noreturn]] call.
#pragma once

#include "call/cpython.hpp"
#include "call/fault.hpp"
#include "call/ref.hpp"
#include "core/portable.hpp"

#include <source_location>
#include <string>

namespace zenti {

// A Python exception taken over from the interpreter, normalised, with its
// traceback set on it; restored at the entry.
class python_error {
public:
    explicit python_error(ref exception) noexcept : exception_(std::move(exception)) {}
    // Exceptions must be copyable; copying takes a reference of its own.
    python_error(const python_error& o) noexcept : exception_(ref::borrow(o.exception_.ptr())) {}
    python_error& operator=(const python_error&) = delete;

    // Makes this the interpreter's current exception.
    void restore() noexcept;
    // Chains `cause` as __cause__ (which sets __suppress_context__ too).
    python_error&& caused_by(handle cause) && noexcept;
    handle type() const noexcept { return cpython::as_object(Py_TYPE(exception_.ptr())); }
    handle value() const noexcept { return exception_; }

private:
    ref exception_;
};

// The error value of a function body; leaves the module as RuntimeError.
class module_error {
public:
    // Captures a stack trace when the error-trace setting is on.
    explicit module_error(const char* message);
    const std::string& text() const noexcept { return text_; }
    // Sets the RuntimeError; a text that cannot be built is a fault.
    void raise() const;

private:
    std::string text_;  // message, then the stack-trace section if captured
};

// --- raising ------------------------------------------------------------

// Takes over the pending exception (SystemError if none is set). An
// InternalFault that comes back through Python resumes as a fault instead.
python_error take_pending();

// A new exception of `type` whose only argument is `text` (UTF-8; bytes
// that are not are shown escaped), or the str `message`.
python_error make_error(PyObject* type, const std::string& text);
python_error make_error(PyObject* type, handle message);

// The decimal text of `n`, for messages. Not std::to_string: libstdc++ builds
// it from function templates that its headers give default visibility, so a
// build that does not inline them (the sanitizer build) would export them.
std::string decimal(long long n);

// A str of `text` for an error, as make_error builds it.
ref text_value(const std::string& text, std::source_location where = std::source_location::current());

// A call into the interpreter failed: takes over the pending exception
// (SystemError if none is set; an InternalFault resumes as a fault).
[[noreturn]] ZENTI_COLD void throw_python_error();

// `original` as the error of converting parameter `param`: an exact
// TypeError relabelled "argument 'param': ...", keeping its cause; any other
// error as it is.
ZENTI_COLD python_error labelled(const python_error& original, const char* param);

// The pending error of converting parameter `param`, labelled.
[[noreturn]] ZENTI_COLD void throw_labelled(const char* param);

[[noreturn]] ZENTI_COLD void throw_module_error(const char* message);

// The TypeError for an object that is not of the kind `target` names (a
// text that cannot be built is a fault).
ZENTI_COLD python_error conversion_error(PyObject* obj, const char* target);

// Prints the pending exception with its traceback to sys.stderr, as the
// interpreter's default hook does, and clears it.
void print_pending_error() noexcept;

// Describes the pending Python error (and clears it), for fault messages.
ZENTI_COLD std::string describe_pending_error();

// --- checks -------------------------------------------------------------

// A result of an interpreter call that fails with NULL.
inline ref check(PyObject* p) {
    if (p == nullptr) [[unlikely]]
        throw_python_error();
    return ref::steal(p);
}

// A pointer an interpreter call returns that is no new reference (a
// borrowed object, a buffer), null on failure.
template <class T>
inline T* check_pointer(T* p) {
    if (p == nullptr) [[unlikely]]
        throw_python_error();
    return p;
}

// A status of an interpreter call that fails with -1.
template <class Status>
inline Status check_status(Status status) {
    if (status < 0) [[unlikely]]
        throw_python_error();
    return status;
}

// A str, int, float, tuple or list the module builds for its result.
inline PyObject* new_value(PyObject* p, std::source_location where = std::source_location::current()) {
    if (p == nullptr) [[unlikely]]
        value_construction_failed(where);
    return p;
}

// A new str of `size` ASCII characters for the caller to fill.
struct ascii_text {
    PyObject* str;
    char* data;
};
inline ascii_text new_ascii(Py_ssize_t size, std::source_location where = std::source_location::current()) {
    PyObject* s = new_value(PyUnicode_New(size, 127), where);
    return {s, cpython::compact_ascii_data(s)};
}

}  // namespace zenti

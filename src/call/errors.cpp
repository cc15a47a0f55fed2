// Python errors taken over from the interpreter, module errors, labelling.
#include "call/errors.hpp"

#include "call/fault.hpp"
#include "core/portable.hpp"
#include "tracing/backtrace.hpp"
#include "tracing/settings.hpp"

#include <cstdio>

namespace zenti {
namespace {

ref str_of(PyObject* o) { return check(PyObject_Str(o)); }

// The UTF-8 text of a str (a new reference, or null), or `fallback` when
// there is none; a failure is cleared.
std::string text_or(ref s, const char* fallback) {
    Py_ssize_t size = 0;
    const char* data = s ? PyUnicode_AsUTF8AndSize(s.ptr(), &size) : nullptr;
    if (data == nullptr) {
        PyErr_Clear();
        return fallback;
    }
    return std::string(data, static_cast<size_t>(size));
}

// The UTF-8 of a str, with what UTF-8 cannot hold (lone surrogates)
// backslash-escaped, as Python's standard error writes it.
std::string escaped_utf8(handle s) {
    ref bytes = ref::steal(new_value(PyUnicode_AsEncodedString(s.ptr(), "utf-8", "backslashreplace")));
    return std::string(PyBytes_AS_STRING(bytes.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

// A copy of `fetched`, an InternalFault, to print in its place: it carries
// `text` as its only argument, so that the print shows the text made rather
// than running the str() again (which may call back into the module, where
// the next fault resumes), and the traceback, cause and context of
// `fetched`, which is the caller's and stays as it was. Made as
// BaseException makes an instance: Python code may have replaced the
// class's __new__ or __init__.
ref printed_copy(handle fetched, handle text) {
    ref args = ref::steal(new_value(PyTuple_Pack(1, text.ptr())));
    ref copy = ref::steal(
        new_value(cpython::as_type(PyExc_BaseException)->tp_new(Py_TYPE(fetched.ptr()), args.ptr(), nullptr)));
    if (ref traceback = ref::steal(PyException_GetTraceback(fetched.ptr())))
        PyException_SetTraceback(copy.ptr(), traceback.ptr());
    PyException_SetCause(copy.ptr(), PyException_GetCause(fetched.ptr()));
    PyException_SetContext(copy.ptr(), PyException_GetContext(fetched.ptr()));
    if (cpython::copy_suppress_context(fetched.ptr(), copy.ptr()) < 0) value_construction_failed();
    return copy;
}

constexpr const char* unreadable_text = "<the message of the internal fault could not be read>";

// An InternalFault that came back through Python: its report was written
// where it was made, so it is printed with its Python stack trace and goes
// on as that fault, with its str() as the message.
[[noreturn]] ZENTI_COLD void resume_fault(handle fetched) {
    ref text = ref::steal(PyObject_Str(fetched.ptr()));
    if (!text) {
        // What is not an Exception (an interrupt, an exit, a fault of its
        // own) is no failure to read a text: it goes on in the fault's place.
        ref raised = ref::steal(cpython::fetch_exception());
        if (raised && !PyObject_TypeCheck(raised.ptr(), cpython::as_type(PyExc_Exception)))
            throw python_error(std::move(raised));
        text = ref::steal(new_value(PyUnicode_FromString(unreadable_text)));
    }
    // A str subclass's own __str__ would run again wherever the text is
    // shown: the text is kept as an exact str.
    text = ref::steal(new_value(PyUnicode_FromObject(text.ptr())));
    ref copy = printed_copy(fetched, text);
    std::fputs("\nzenti: resuming an internal fault that was fetched from Python\n"
               "Python stack trace below:\n",
               stderr);
    std::fflush(stderr);
    cpython::restore_exception(copy.release());
    print_pending_error();
    std::string message = escaped_utf8(text);
    throw internal_fault{std::move(message), shared_ref(std::move(text))};
}

}  // namespace

python_error take_pending() {
    ref exception = ref::steal(cpython::fetch_exception());
    if (!exception) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        exception = ref::steal(cpython::fetch_exception());
    }
    if (is_internal_fault_type(cpython::as_object(Py_TYPE(exception.ptr())))) resume_fault(exception);
    return python_error(std::move(exception));
}

std::string decimal(long long n) {
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%lld", n);
    return std::string(text, static_cast<std::size_t>(length));
}

ref text_value(const std::string& text, std::source_location where) {
    // Our texts are UTF-8; a name taken from the system (a file in a stack
    // trace) may not be, and is shown escaped rather than failing the error.
    return ref::steal(
        new_value(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace"), where));
}

python_error make_error(PyObject* type, handle message) {
    PyErr_SetObject(type, message.ptr());
    return take_pending();
}

python_error make_error(PyObject* type, const std::string& text) { return make_error(type, text_value(text)); }

void python_error::restore() noexcept { cpython::restore_exception(exception_.release()); }

python_error&& python_error::caused_by(handle cause) && noexcept {
    PyException_SetCause(exception_.ptr(), ref::borrow(cause.ptr()).release());
    return std::move(*this);
}

ZENTI_NOINLINE module_error::module_error(const char* message) : text_(message) {
    if (!trace::settings().capture_errors) return;
    // Leave out this constructor and throw_module_error.
    trace::frames frames = trace::capture(2);
    text_ += "\n\nStack backtrace:\n";
    text_ += trace::format(frames, false, nullptr);
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ')) text_.pop_back();
}

void module_error::raise() const { make_error(PyExc_RuntimeError, text_).restore(); }

ZENTI_NOINLINE void throw_module_error(const char* message) { throw module_error(message); }

void throw_python_error() { throw take_pending(); }

void throw_labelled(const char* param) { throw labelled(take_pending(), param); }

python_error labelled(const python_error& original, const char* param) {
    assert(param != nullptr);
    if (original.type().ptr() != PyExc_TypeError) return original;
    // Joined as str objects: the original text may hold any code point,
    // lone surrogates included.
    ref text = str_of(original.value().ptr());
    ref label = ref::steal(new_value(PyUnicode_FromFormat("argument '%s': %U", param, text.ptr())));
    ref cause = ref::steal(PyException_GetCause(original.value().ptr()));
    return make_error(PyExc_TypeError, label).caused_by(cause ? cause.ptr() : Py_None);
}

python_error conversion_error(PyObject* obj, const char* target) {
    assert(obj != nullptr && target != nullptr);
    std::string text = "'";
    text += text_or(ref::steal(PyType_GetQualName(Py_TYPE(obj))), "<failed to extract type name>");
    text += "' object cannot be converted to '";
    text += target;
    text += '\'';
    return make_error(PyExc_TypeError, text);
}

void print_pending_error() noexcept {
    // Not PyErr_Print: that runs sys.excepthook, whose SystemExit would end
    // the process, and keeps the exception and its frames alive in
    // sys.last_*. PyErr_Display prints what the default hook prints.
    ref exception = ref::steal(cpython::fetch_exception());
    if (!exception) return;
    ref traceback = ref::steal(PyException_GetTraceback(exception.ptr()));
    PyErr_Display(cpython::as_object(Py_TYPE(exception.ptr())), exception.ptr(), traceback.ptr());
    PyErr_Clear();
}

std::string describe_pending_error() {
    ref exception = ref::steal(cpython::fetch_exception());
    ref traceback = exception ? ref::steal(PyException_GetTraceback(exception.ptr())) : ref();
    auto repr = [](PyObject* o) -> std::string {
        return o ? text_or(ref::steal(PyObject_Repr(o)), "<repr failed>") : "None";
    };
    std::string out = repr(exception ? cpython::as_object(Py_TYPE(exception.ptr())) : nullptr);
    out += ": ";
    out += repr(exception.ptr());
    out += traceback ? " (with traceback)" : " (no traceback)";
    return out;
}

}  // namespace zenti

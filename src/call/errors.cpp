// Python errors taken over from the interpreter, module errors, labelling.
#include "call/errors.hpp"

#include "call/backtrace.hpp"
#include "call/fault.hpp"
#include "core/portable.hpp"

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

}  // namespace

python_error take_pending() {
    ref exception = ref::steal(cpython::fetch_exception());
    if (!exception) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        exception = ref::steal(cpython::fetch_exception());
    }
    PyObject* value = exception.ptr();
    if (is_internal_fault_type(cpython::as_object(Py_TYPE(value)))) {
        std::fputs("\nzenti: resuming an internal fault that was fetched from Python\n"
                   "Python stack trace below:\n",
                   stderr);
        std::fflush(stderr);
        // Its text is made once, and the print shows that text: a str() that
        // calls back into the module, where another fault resumes, would
        // otherwise run once for the print and once for the message at every
        // level. The exception is the module's to consume, so it takes the text
        // as its arguments.
        ref text = ref::steal(PyObject_Str(value));
        if (!text) {
            PyErr_Clear();
            text = ref::steal(PyUnicode_FromString("<the message of the internal fault could not be read>"));
        }
        ref args = text ? ref::steal(PyTuple_Pack(1, text.ptr())) : ref();
        // (PyException_SetArgs is 3.12's; the attribute is the same slot.)
        if (!args || PyObject_SetAttrString(value, "args", args.ptr()) < 0) PyErr_Clear();
        cpython::restore_exception(exception.release());
        print_pending_error();
        throw internal_fault{text_or(std::move(text), "<the message of the internal fault could not be read>")};
    }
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
    return ref::steal(new_value(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "backslashreplace"), where));
}

python_error make_error(PyObject* type, handle message) {
    PyErr_SetObject(type, message.ptr());
    return take_pending();
}

python_error make_error(PyObject* type, const std::string& text) { return make_error(type, text_value(text)); }

void python_error::restore() noexcept { cpython::restore_exception(exception_.release()); }

ZENTI_NOINLINE module_error::module_error(const char* message) : text_(message) {
    if (!settings().capture_errors) return;
    // Leave out this constructor and throw_module_error.
    trace::frames frames = trace::capture(2);
    text_ += "\n\nStack backtrace:\n";
    text_ += trace::format(frames, false, nullptr);
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ')) text_.pop_back();
}

void module_error::raise() const { make_error(PyExc_RuntimeError, text_).restore(); }

ZENTI_NOINLINE void throw_module_error(const char* message) { throw module_error(message); }

void throw_python_error() { throw take_pending(); }

void throw_labelled(const char* param) {
    assert(param != nullptr);
    python_error original = take_pending();
    if (original.type().ptr() != PyExc_TypeError) throw original;
    // Joined as str objects: the original text may hold any code point,
    // lone surrogates included.
    ref text = str_of(original.value().ptr());
    ref label = ref::steal(new_value(PyUnicode_FromFormat("argument '%s': %U", param, text.ptr())));
    python_error labelled = make_error(PyExc_TypeError, label);
    PyObject* cause = PyException_GetCause(original.value().ptr());
    PyException_SetCause(labelled.value().ptr(), cause ? cause : ref::borrow(Py_None).release());
    throw labelled;
}

void set_conversion_error(PyObject* obj, const char* target) {
    assert(obj != nullptr && target != nullptr);
    std::string text = "'";
    text += text_or(ref::steal(PyType_GetQualName(Py_TYPE(obj))), "<failed to extract type name>");
    text += "' object cannot be converted to '";
    text += target;
    text += '\'';
    PyErr_SetObject(PyExc_TypeError, text_value(text).ptr());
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

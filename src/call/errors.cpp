// Python errors taken over from the interpreter, module errors, labelling.
#include "call/errors.hpp"

#include "call/backtrace.hpp"
#include "call/fault.hpp"

#include <cstdio>

namespace zenti {
namespace {

ref str_of(PyObject* o) { return check(PyObject_Str(o)); }

std::string utf8_of(PyObject* s) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(s, &size);
    if (data == nullptr) throw_python_error();
    return std::string(data, static_cast<size_t>(size));
}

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
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    if (type == nullptr) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        PyErr_Fetch(&type, &value, &tb);
    }
    PyErr_NormalizeException(&type, &value, &tb);
    if (tb != nullptr && value != nullptr) PyException_SetTraceback(value, tb);
    if (is_internal_fault_type(type)) {
        std::fputs("\nzenti: resuming an internal fault that was fetched from Python\n"
                   "Python stack trace below:\n",
                   stderr);
        std::fflush(stderr);
        ref keep = ref::borrow(value);
        PyErr_Restore(type, value, tb);
        PyErr_PrintEx(0);
        throw internal_fault{text_or(ref::steal(PyObject_Str(keep.ptr())),
                                     "<the message of the internal fault could not be read>")};
    }
    return python_error(ref::steal(type), ref::steal(value), ref::steal(tb));
}

python_error make_error(PyObject* type, const std::string& text) {
    ref message = ref::steal(new_value(
        PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()))));
    PyErr_SetObject(type, message.ptr());
    return take_pending();
}

void python_error::restore() noexcept {
    PyErr_Restore(type_.release(), value_.release(), traceback_.release());
}

__attribute__((noinline)) module_error::module_error(const char* message) : text_(message) {
    if (!settings().capture_errors) return;
    // Leave out this constructor and throw_module_error.
    trace::frames frames = trace::capture(2);
    text_ += "\n\nStack backtrace:\n";
    text_ += trace::format(frames, false, nullptr);
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == ' ')) text_.pop_back();
}

void module_error::raise() const noexcept {
    ref s = ref::steal(PyUnicode_FromStringAndSize(text_.data(), static_cast<Py_ssize_t>(text_.size())));
    if (s) PyErr_SetObject(PyExc_RuntimeError, s.ptr());  // else the MemoryError stays set
}

__attribute__((noinline)) void throw_module_error(const char* message) { throw module_error(message); }

void throw_python_error() { throw take_pending(); }

void throw_labelled(const char* param) {
    python_error original = take_pending();
    if (original.type().ptr() != PyExc_TypeError) throw original;
    std::string text = "argument '";
    text += param;
    text += "': ";
    text += utf8_of(str_of(original.value().ptr()).ptr());
    python_error labelled = make_error(PyExc_TypeError, text);
    PyObject* cause = PyException_GetCause(original.value().ptr());
    PyException_SetCause(labelled.value().ptr(), cause ? cause : ref::borrow(Py_None).release());
    throw labelled;
}

void set_conversion_error(PyObject* obj, const char* target) {
    std::string text = "'";
    text += text_or(ref::steal(PyType_GetQualName(Py_TYPE(obj))), "<failed to extract type name>");
    text += "' object cannot be converted to '";
    text += target;
    text += '\'';
    ref message = ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    if (message) PyErr_SetObject(PyExc_TypeError, message.ptr());
}

std::string describe_pending_error() {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    ref t = ref::steal(type), v = ref::steal(value), b = ref::steal(tb);
    auto repr = [](PyObject* o) -> std::string {
        return o ? text_or(ref::steal(PyObject_Repr(o)), "<repr failed>") : "None";
    };
    std::string out = repr(t.ptr());
    out += ": ";
    out += repr(v.ptr());
    out += b ? " (with traceback)" : " (no traceback)";
    return out;
}

}  // namespace zenti

#include "registry/classes.hpp"

#include "call/entry.hpp"
#include "call/publish.hpp"
#include "core/portable.hpp"
#include "module/injection.hpp"
#include "types/enums.hpp"
#include "types/records.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zenti {
namespace detail {
class_cell class_cells[class_count];
}  // namespace detail

namespace {

// The threads filling each class's attributes right now, so that a lookup
// made by the filling thread itself gets the class as it stands.
struct filling_threads {
    std::mutex mutex;
    std::vector<std::thread::id> ids;
};

filling_threads filling[class_count];

// This thread listed as filling a class, for as long as the scope lasts
// unless `done` empties the list first: once the attributes are set, no
// thread is filling any more.
class filling_scope {
public:
    explicit filling_scope(filling_threads& threads) : threads_(threads) {
        std::lock_guard lock(threads_.mutex);
        const auto me = std::this_thread::get_id();
        entered_ = std::find(threads_.ids.begin(), threads_.ids.end(), me) == threads_.ids.end();
        if (entered_) threads_.ids.push_back(me);
    }
    filling_scope(const filling_scope&) = delete;
    filling_scope& operator=(const filling_scope&) = delete;
    ~filling_scope() {
        if (!entered_) return;
        std::lock_guard lock(threads_.mutex);
        std::erase(threads_.ids, std::this_thread::get_id());
    }

    // False when this thread was already filling the class.
    bool entered() const noexcept { return entered_; }

    void done() {
        std::lock_guard lock(threads_.mutex);
        threads_.ids.clear();
        entered_ = false;
    }

private:
    filling_threads& threads_;
    bool entered_ = false;
};

[[noreturn]] ZENTI_COLD void fail_class(const class_description& d, const python_error& cause) {
    throw make_error(PyExc_RuntimeError, std::string("An error occurred while initializing class ") + d.name)
        .caused_by(cause.value());
}

[[noreturn]] ZENTI_COLD void fail_class_part(const class_description& d, const char* part, const python_error& cause) {
    fail_class(d, make_error(PyExc_RuntimeError,
                             std::string("An error occurred while initializing `") + d.name + "." + part + "`")
                      .caused_by(cause.value()));
}

PyTypeObject* create_type(const class_description& d) {
    std::vector<PyType_Slot> slots;
    if (d.doc[0] != '\0') slots.push_back({Py_tp_doc, const_cast<char*>(d.doc)});
    for (const PyType_Slot* s = d.slots; s->slot != 0; ++s) slots.push_back(*s);
    slots.push_back({Py_tp_base, &PyBaseObject_Type});
    slots.push_back({Py_tp_new, cpython::slot_function(&no_constructor)});
    slots.push_back({Py_tp_dealloc, cpython::slot_function(d.dealloc)});
    slots.push_back({0, nullptr});
    PyType_Spec spec{d.spec_name, d.basicsize, 0, Py_TPFLAGS_DEFAULT, slots.data()};
    PyObject* type = nullptr;
    if (injected("type", d.name))
        PyErr_NoMemory();
    else
        type = PyType_FromSpec(&spec);
    if (type == nullptr) fail_class(d, take_pending());
#if defined(Py_GIL_DISABLED) && PY_VERSION_HEX >= 0x030E0000
    // Every thread that reads the class from the module takes a reference
    // to it: without the GIL they contend on its count, which a deferred
    // count spares where the interpreter offers one publicly (3.14 on; on
    // 3.13 only a class made by a class statement gets one).
    PyUnstable_Object_EnableDeferredRefcount(type);
#endif
    return cpython::as_type(type);
}

void fill_attributes(class_id id, const class_description& d, PyTypeObject* type) {
    filling_scope scope(filling[static_cast<int>(id)]);
    if (!scope.entered()) return;
    std::vector<ref> values;
    values.reserve(static_cast<size_t>(d.attribute_count));
    for (int i = 0; i < d.attribute_count; ++i) {
        try {
            if (injected("attribute", std::string(d.name) + "." + d.attribute_names[i])) {
                PyErr_NoMemory();
                throw_python_error();
            }
            values.push_back(ref::steal(d.make_attribute(id, i)));
        } catch (python_error& e) {
            fail_class_part(d, d.attribute_names[i], e);
        }
    }
    bool set = true;
    for (int i = 0; i < d.attribute_count && set; ++i) {
        if (injected("dict", d.name)) {
            PyErr_NoMemory();
            set = false;
        } else {
            set = PyObject_SetAttrString(cpython::as_object(type), d.attribute_names[i], values[i].ptr()) == 0;
        }
    }
    scope.done();
    if (!set) fail_class_part(d, "__dict__", take_pending());
    detail::class_cells[static_cast<int>(id)].filled.store(true, std::memory_order_release);
}

}  // namespace

const class_description& describe(class_id id) noexcept {
    return id >= first_record_class ? record_description(id) : enum_description(id);
}

PyTypeObject* lookup_class(class_id id) {
    assert(static_cast<int>(id) < class_count);
    detail::class_cell& cell = detail::class_cells[static_cast<int>(id)];
    const class_description& d = describe(id);
    PyTypeObject* type = cell.type.load(std::memory_order_acquire);
    if (type == nullptr) {
        // Should another thread have made the class meanwhile, the first
        // published is kept and this one dropped.
        type = publish(cell.type, create_type(d), [](PyTypeObject* loser) { Py_DECREF(loser); });
    }
    if (!cell.filled.load(std::memory_order_acquire)) fill_attributes(id, d, type);
    return type;
}

namespace detail {
PyTypeObject* class_object_slow(class_id id) {
    try {
        return lookup_class(id);
    } catch (python_error& e) {
        e.restore();
        print_pending_error();
        fault(std::string("failed to create type object for ") + describe(id).name);
    }
}
}  // namespace detail

PyObject* no_constructor(PyTypeObject* type, PyObject*, PyObject*) noexcept {
    return entry([&]() -> PyObject* {
        ref name = ref::steal(PyType_GetName(type));
        if (!name) {
            PyErr_Clear();
            throw make_error(PyExc_TypeError, "No constructor defined for <unknown>");
        }
        ref text = ref::steal(new_value(PyUnicode_FromFormat("No constructor defined for %U", name.ptr())));
        throw make_error(PyExc_TypeError, text);
    });
}

}  // namespace zenti

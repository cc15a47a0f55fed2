// zenti_floor: what each job costs at the least. Each floor function parses
// its call the same way, takes its argument (UTF-8, C-level datetime fields
// or a C long) and builds its result through the same C API constructor as
// zenti, but does none of zenti's own work (reading, writing, calendar).
// It also holds the C loops the benchmark runs, so that a measurement is
// the function's cost and not the cost of a Python loop around it.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <datetime.h>

#include <zenti/zenti_api.h>

#include <cstring>
#include <ctime>

#ifdef ZENTI_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(x)
#define CALLGRIND_START_INSTRUMENTATION
#endif

#ifdef ZENTI_QEMU_MARKER
// Under qemu with bench/arm/count.c: the plugin notes the instruction count
// each time this hint (a no-op on every ARM core) runs.
extern "C" __attribute__((noinline, used)) void zenti_bench_mark() { asm volatile("hint #0x7f" ::: "memory"); }
#define COUNT_START(label)                                                                                             \
    if (*(label)) zenti_bench_mark()
#define COUNT_END(label)                                                                                               \
    if (*(label)) zenti_bench_mark()
#else
#define COUNT_START(label) CALLGRIND_ZERO_STATS
#define COUNT_END(label) CALLGRIND_DUMP_STATS_AT(label)
#endif

// The floor's bodies go into each calling form whole, so that a form costs
// no call the function itself would not make.
#define ALWAYS_INLINE [[gnu::always_inline]] inline

namespace {

PyObject* utc_datetime(int y, int m, int d, int hh, int mm, int ss, int us) {
    return PyDateTimeAPI->DateTime_FromDateAndTimeAndFold(y, m, d, hh, mm, ss, us, PyDateTime_TimeZone_UTC, 0,
                                                          PyDateTimeAPI->DateTimeType);
}

// The parameters' names, interned at import (a keyword call's name is the
// interned one whenever the caller wrote it as a literal).
PyObject* name_s = nullptr;
PyObject* name_d = nullptr;
PyObject* name_date = nullptr;
PyObject* name_ts = nullptr;

// One argument, by position or as the keyword `name`: a keyword the caller
// interned is the name itself; any other is compared.
bool one_arg(PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, PyObject* name, PyObject** out) {
    const Py_ssize_t n = PyVectorcall_NARGS(nargsf);
    if (kwnames == nullptr) {
        if (n == 1) return *out = args[0], true;
    } else if (n == 0 && PyTuple_GET_SIZE(kwnames) == 1) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, 0);
        if (key == name || PyUnicode_Compare(key, name) == 0) return *out = args[0], true;
    }
    PyErr_SetString(PyExc_TypeError, "one argument");
    return false;
}

ALWAYS_INLINE PyObject* str_to_date_of(PyObject* s) {
    if (!PyUnicode_Check(s)) return PyErr_Format(PyExc_TypeError, "str");
    Py_ssize_t size;
    const char* text = PyUnicode_AsUTF8AndSize(s, &size);
    if (text == nullptr) return nullptr;
    return utc_datetime(2024, 3, 5, 6, 30, 0, static_cast<int>(size));
}

PyObject* floor_str_to_date(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
    PyObject* s;
    return one_arg(args, n, kw, name_s, &s) ? str_to_date_of(s) : nullptr;
}

bool datetime_fields(PyObject* d, int* f) {
    if (!PyDateTime_Check(d)) {
        PyErr_SetString(PyExc_TypeError, "datetime");
        return false;
    }
    f[0] = PyDateTime_GET_YEAR(d), f[1] = PyDateTime_GET_MONTH(d), f[2] = PyDateTime_GET_DAY(d);
    f[3] = PyDateTime_DATE_GET_HOUR(d), f[4] = PyDateTime_DATE_GET_MINUTE(d);
    f[5] = PyDateTime_DATE_GET_SECOND(d), f[6] = PyDateTime_DATE_GET_MICROSECOND(d);
    return true;
}

ALWAYS_INLINE PyObject* date_to_str_of(PyObject* d) {
    int f[7];
    if (!datetime_fields(d, f)) return nullptr;
    const Py_ssize_t length = f[6] == 0 ? 25 : 32;
    PyObject* out = PyUnicode_New(length, 127);
    if (out == nullptr) return nullptr;
    std::memcpy(PyUnicode_1BYTE_DATA(out), "2024-03-05T14:30:00.123456+00:00", static_cast<size_t>(length));
    return out;
}

PyObject* floor_date_to_str(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
    PyObject* d;
    return one_arg(args, n, kw, name_d, &d) ? date_to_str_of(d) : nullptr;
}

ALWAYS_INLINE PyObject* truncate_to_day_of(PyObject* d) {
    int f[7];
    if (!datetime_fields(d, f)) return nullptr;
    return utc_datetime(f[0], f[1], f[2], 0, 0, 0, 0);
}

PyObject* floor_truncate_to_day(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
    PyObject* d;
    return one_arg(args, n, kw, name_date, &d) ? truncate_to_day_of(d) : nullptr;
}

ALWAYS_INLINE PyObject* ms_to_date_of(PyObject* a) {
    const long ts = PyLong_AsLong(a);
    if (ts == -1 && PyErr_Occurred()) return nullptr;
    return utc_datetime(2023, 11, 14, 22, 13, 20, static_cast<int>(ts % 1000) * 1000);
}

PyObject* floor_ms_to_date(PyObject*, PyObject* const* args, Py_ssize_t n, PyObject* kw) {
    PyObject* a;
    return one_arg(args, n, kw, name_ts, &a) ? ms_to_date_of(a) : nullptr;
}

// The same bodies as METH_O functions: what one argument costs when the
// function need not take it by keyword (shown beside the rows, not held to).
PyObject* floor_str_to_date_o(PyObject*, PyObject* s) { return str_to_date_of(s); }
PyObject* floor_date_to_str_o(PyObject*, PyObject* d) { return date_to_str_of(d); }
PyObject* floor_truncate_to_day_o(PyObject*, PyObject* d) { return truncate_to_day_of(d); }
PyObject* floor_ms_to_date_o(PyObject*, PyObject* a) { return ms_to_date_of(a); }

PyObject* floor_now_ms(PyObject*, PyObject*) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return PyLong_FromLongLong(static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

PyObject* floor_now_date(PyObject*, PyObject*) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return utc_datetime(2026, 1, 1, 0, 0, 0, static_cast<int>(ts.tv_nsec / 1000));
}

// --- a minimal enumeration slot set and a minimal getter ----------------------

struct small_object {
    PyObject_HEAD
    unsigned char value;
    double number;
};

PyTypeObject* small_type = nullptr;

PyObject* small_richcompare(PyObject* self, PyObject* other, int op) {
    long v;
    if (Py_TYPE(other) == Py_TYPE(self)) {
        v = reinterpret_cast<small_object*>(other)->value;
    } else {
        v = PyLong_AsLong(other);
        if (v == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            Py_RETURN_NOTIMPLEMENTED;
        }
    }
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    const bool equal = v == reinterpret_cast<small_object*>(self)->value;
    return Py_NewRef(equal == (op == Py_EQ) ? Py_True : Py_False);
}

PyObject* small_int(PyObject* self) { return PyLong_FromLong(reinterpret_cast<small_object*>(self)->value); }

PyObject* small_repr(PyObject*) {
    PyObject* out = PyUnicode_New(12, 127);
    if (out) std::memcpy(PyUnicode_1BYTE_DATA(out), "RunMode.Live", 12);
    return out;
}

PyObject* small_get_number(PyObject* self, void*) {
    return PyFloat_FromDouble(reinterpret_cast<small_object*>(self)->number);
}

PyObject* small_get_member(PyObject* self, void*) {
    PyObject* m = small_type->tp_alloc(small_type, 0);
    if (m) reinterpret_cast<small_object*>(m)->value = reinterpret_cast<small_object*>(self)->value;
    return m;
}

PyObject* small_get_integer(PyObject* self, void*) {
    return PyLong_FromLongLong(static_cast<long long>(reinterpret_cast<small_object*>(self)->number * 28));
}

PyObject* small_get_text(PyObject*, void*) {
    PyObject* out = PyUnicode_New(8, 127);
    if (out) std::memcpy(PyUnicode_1BYTE_DATA(out), "BTC/USDT", 8);
    return out;
}

PyObject* small_get_instant(PyObject* self, void*) {
    return utc_datetime(2024, 3, 5, 1, 0, reinterpret_cast<small_object*>(self)->value, 123456);
}

PyGetSetDef small_getset[] = {
    {"number", small_get_number, nullptr, nullptr, nullptr}, {"integer", small_get_integer, nullptr, nullptr, nullptr},
    {"text", small_get_text, nullptr, nullptr, nullptr},     {"instant", small_get_instant, nullptr, nullptr, nullptr},
    {"member", small_get_member, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot small_slots[] = {
    {Py_tp_richcompare, reinterpret_cast<void*>(small_richcompare)},
    {Py_nb_int, reinterpret_cast<void*>(small_int)},
    {Py_tp_repr, reinterpret_cast<void*>(small_repr)},
    {Py_tp_getset, small_getset},
    {0, nullptr},
};

PyType_Spec small_spec = {"zenti_floor.Small", sizeof(small_object), 0, Py_TPFLAGS_DEFAULT, small_slots};

PyObject* floor_small(PyObject*, PyObject* arg) {
    const long v = PyLong_AsLong(arg);
    if (v == -1 && PyErr_Occurred()) return nullptr;
    PyObject* o = small_type->tp_alloc(small_type, 0);
    if (o)
        reinterpret_cast<small_object*>(o)->value = static_cast<unsigned char>(v),
        reinterpret_cast<small_object*>(o)->number = 1.5;
    return o;
}

// --- loops ----------------------------------------------------------------------

// kind: 0 call f(*args), 1 ==, 2 !=, 3 int(), 4 repr(), 5 getattr(a, b),
// 6 nothing, 7 a call with keywords: b is (values, names), the names those of
// the last values (PyObject_Vectorcall with the names in a tuple, as the
// interpreter makes it), 8 a chain of steps (below).
enum Kind { CALL, EQ, NE, INT, REPR, GETATTR, EMPTY, KWCALL, CHAIN };

// A chain is a peer's call with the small steps that turn its result into
// the job's: a is () or (x,), the value the first step takes; b is the steps,
// each a tuple, done here in C so that no Python frame is counted:
//   (0, f, extra, names)  f(value, *extra); names (or None) name the last of these
//   (1, name, extra)      value.name(*extra)
//   (2, key)              value[key]
//   (3, x)                x + value
//   (4, x)                value / x
//   (5, x)                value // x
enum Op { OP_CALL, OP_METHOD, OP_ITEM, OP_ADD_TO, OP_DIV, OP_FLOORDIV };

constexpr Py_ssize_t max_steps = 8, max_extra = 6;

struct Step {
    int op;
    PyObject* obj;  // borrowed from the steps' tuple, which outlives the loop
    PyObject* const* extra;
    Py_ssize_t n_extra;
    PyObject* names;
};

struct Plan {
    Kind kind;
    PyObject *a, *b;
    PyObject* const* argv = nullptr;
    Py_ssize_t argc = 0;
    PyObject* kwnames = nullptr;
    PyObject* start = nullptr;
    Step steps[max_steps];
    Py_ssize_t n_steps = 0;
};

// values, and the names (a tuple, or None) of the last of them; `more` is
// how many values go before these (a chain's value), which names may cover.
bool values_and_names(PyObject* values, PyObject* names, PyObject* const** argv, Py_ssize_t* argc, PyObject** kw,
                      Py_ssize_t more = 0) {
    if (!PyTuple_Check(values) || (names != Py_None && !PyTuple_Check(names))) return false;
    *argv = &PyTuple_GET_ITEM(values, 0), *argc = PyTuple_GET_SIZE(values);
    *kw = names == Py_None || PyTuple_GET_SIZE(names) == 0 ? nullptr : names;
    return *kw == nullptr || PyTuple_GET_SIZE(*kw) <= *argc + more;
}

bool make_plan(int kind, PyObject* a, PyObject* b, Plan* p) {
    if (kind < CALL || kind > CHAIN) return PyErr_Format(PyExc_ValueError, "kind %d", kind), false;
    p->kind = static_cast<Kind>(kind), p->a = a, p->b = b;
    if (kind == CALL) {
        if (!PyTuple_Check(b)) return PyErr_SetString(PyExc_TypeError, "call: a tuple of arguments"), false;
        p->argv = &PyTuple_GET_ITEM(b, 0), p->argc = PyTuple_GET_SIZE(b);
    } else if (kind == KWCALL) {
        if (!PyTuple_Check(b) || PyTuple_GET_SIZE(b) != 2 ||
            !values_and_names(PyTuple_GET_ITEM(b, 0), PyTuple_GET_ITEM(b, 1), &p->argv, &p->argc, &p->kwnames))
            return PyErr_SetString(PyExc_TypeError, "keyword call: (values, names)"), false;
        p->argc -= p->kwnames ? PyTuple_GET_SIZE(p->kwnames) : 0;
    } else if (kind == CHAIN) {
        if (!PyTuple_Check(a) || PyTuple_GET_SIZE(a) > 1 || !PyTuple_Check(b) || PyTuple_GET_SIZE(b) > max_steps ||
            PyTuple_GET_SIZE(b) == 0)
            return PyErr_SetString(PyExc_TypeError, "chain: (value,) or (), and 1 to 8 steps"), false;
        p->start = PyTuple_GET_SIZE(a) ? PyTuple_GET_ITEM(a, 0) : nullptr;
        p->n_steps = PyTuple_GET_SIZE(b);
        for (Py_ssize_t i = 0; i < p->n_steps; ++i) {
            PyObject* t = PyTuple_GET_ITEM(b, i);
            Step& s = p->steps[i];
            s = Step{-1, nullptr, nullptr, 0, nullptr};
            if (PyTuple_Check(t) && PyTuple_GET_SIZE(t) >= 2) {
                s.op = static_cast<int>(PyLong_AsLong(PyTuple_GET_ITEM(t, 0)));
                s.obj = PyTuple_GET_ITEM(t, 1);
            }
            const Py_ssize_t size = PyTuple_Check(t) ? PyTuple_GET_SIZE(t) : 0;
            bool ok = false;
            if (s.op == OP_CALL && size == 4) {
                const Py_ssize_t value = i > 0 || p->start != nullptr;
                ok = values_and_names(PyTuple_GET_ITEM(t, 2), PyTuple_GET_ITEM(t, 3), &s.extra, &s.n_extra, &s.names,
                                      value);
            } else if (s.op == OP_METHOD && size == 3 && PyUnicode_Check(s.obj)) {
                ok = values_and_names(PyTuple_GET_ITEM(t, 2), Py_None, &s.extra, &s.n_extra, &s.names);
            } else if (s.op >= OP_ITEM && s.op <= OP_FLOORDIV && size == 2) {
                ok = true;
            }
            if (!ok || s.n_extra > max_extra) return PyErr_Format(PyExc_TypeError, "chain: step %zd", i), false;
        }
    }
    return true;
}

// value (null: none) through one step; a new reference, or null with an error.
PyObject* do_step(const Step& s, PyObject* value) {
    // One slot before the arguments, as PY_VECTORCALL_ARGUMENTS_OFFSET allows.
    PyObject* buf[2 + max_extra];
    PyObject** args = buf + 1;
    Py_ssize_t n = 0;
    switch (s.op) {
    case OP_CALL:
        if (value) args[n++] = value;
        for (Py_ssize_t i = 0; i < s.n_extra; ++i) args[n++] = s.extra[i];
        if (s.names) n -= PyTuple_GET_SIZE(s.names);
        return PyObject_Vectorcall(s.obj, args, static_cast<size_t>(n) | PY_VECTORCALL_ARGUMENTS_OFFSET, s.names);
    case OP_METHOD:
        args[n++] = value;
        for (Py_ssize_t i = 0; i < s.n_extra; ++i) args[n++] = s.extra[i];
        return PyObject_VectorcallMethod(s.obj, args, static_cast<size_t>(n) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    case OP_ITEM: return PyObject_GetItem(value, s.obj);
    case OP_ADD_TO: return PyNumber_Add(s.obj, value);
    case OP_DIV: return PyNumber_TrueDivide(value, s.obj);
    default: return PyNumber_FloorDivide(value, s.obj);
    }
}

ALWAYS_INLINE PyObject* run_once(const Plan& p) {
    switch (p.kind) {
    case CALL: return PyObject_Vectorcall(p.a, p.argv, static_cast<size_t>(p.argc), nullptr);
    case KWCALL: return PyObject_Vectorcall(p.a, p.argv, static_cast<size_t>(p.argc), p.kwnames);
    case EQ: return PyObject_RichCompare(p.a, p.b, Py_EQ);
    case NE: return PyObject_RichCompare(p.a, p.b, Py_NE);
    case INT: return PyNumber_Long(p.a);
    case REPR: return PyObject_Repr(p.a);
    case GETATTR: return PyObject_GetAttr(p.a, p.b);
    case CHAIN: {
        PyObject* value = Py_XNewRef(p.start);
        for (Py_ssize_t i = 0; i < p.n_steps; ++i) {
            PyObject* next = do_step(p.steps[i], value);
            Py_XDECREF(value);
            if ((value = next) == nullptr) break;
        }
        return value;
    }
    default: return Py_NewRef(Py_None);
    }
}

// loop(kind, a, b, n, label): n measurements of one kind; the label (empty:
// none) names the counted stretch.
PyObject* loop(PyObject*, PyObject* args) {
    int kind;
    PyObject *a, *b;
    Py_ssize_t n;
    const char* label;
    if (!PyArg_ParseTuple(args, "iOOns", &kind, &a, &b, &n, &label)) return nullptr;
    Plan plan;
    if (!make_plan(kind, a, b, &plan)) return nullptr;
    PyObject* r = nullptr;
    COUNT_START(label);
    for (Py_ssize_t i = 0; i < n; ++i) {
        r = run_once(plan);
        if (r == nullptr) break;
        Py_DECREF(r);
    }
    COUNT_END(label);
    if (r == nullptr && n > 0) return nullptr;
    Py_RETURN_NONE;
}

// once(kind, a, b): the result of one measurement, for the check that every
// implementation of a job gives the same result.
PyObject* once(PyObject*, PyObject* args) {
    int kind;
    PyObject *a, *b;
    if (!PyArg_ParseTuple(args, "iOO", &kind, &a, &b)) return nullptr;
    Plan plan;
    if (!make_plan(kind, a, b, &plan)) return nullptr;
    return run_once(plan);
}

// The compiler that built this module, as the results' file names it.
#define ZENTI_STR2(x) #x
#define ZENTI_STR(x) ZENTI_STR2(x)
#if defined(__clang__) && defined(FLOOR_ZIG)
#define FLOOR_COMPILER "clang-" ZENTI_STR(__clang_major__) "-zig"
#elif defined(__clang__)
#define FLOOR_COMPILER "clang-" ZENTI_STR(__clang_major__)
#elif defined(__GNUC__)
#define FLOOR_COMPILER "gcc-" ZENTI_STR(__GNUC__)
#else
#define FLOOR_COMPILER "unknown"
#endif
#ifdef _LIBCPP_VERSION
#define FLOOR_LIBRARY "-libc++"
#else
#define FLOOR_LIBRARY ""
#endif

// The bulk floor: n distinct aware datetimes built from fields into a list,
// the least any reader of n texts or stamps to datetimes must do.
PyObject* bulk_from_fields(PyObject*, PyObject* arg) {
    const Py_ssize_t n = PyLong_AsSsize_t(arg);
    if (n == -1 && PyErr_Occurred()) return nullptr;
    PyObject* out = PyList_New(n);
    if (out == nullptr) return nullptr;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const long s = static_cast<long>(i);
        PyObject* d = utc_datetime(2000 + static_cast<int>(s % 50), 1 + static_cast<int>(s % 12),
                                   1 + static_cast<int>(s % 28), static_cast<int>(s % 24),
                                   static_cast<int>(s / 24 % 60), static_cast<int>(s / 1440 % 60),
                                   static_cast<int>(s % 1000000));
        if (d == nullptr) {
            Py_DECREF(out);
            return nullptr;
        }
        PyList_SET_ITEM(out, i, d);
    }
    return out;
}

// A marker the bulk table brackets a measured step with (--qemu, --callgrind).
PyObject* mark(PyObject*, PyObject* label) {
    const char* text = PyUnicode_AsUTF8(label);
    if (text == nullptr) return nullptr;
#ifdef ZENTI_QEMU_MARKER
    if (*text) zenti_bench_mark();
#else
    if (*text == '+') {
        CALLGRIND_ZERO_STATS;
    } else if (*text) {
        CALLGRIND_DUMP_STATS_AT(text);
    }
#endif
    Py_RETURN_NONE;
}

// Under callgrind --instr-atstart=no, what runs before the first measured loop
// (the interpreter's start, the peers' imports) runs uninstrumented, and so
// several times faster.
PyObject* start_instrumentation(PyObject*, PyObject*) {
    CALLGRIND_START_INSTRUMENTATION;
    Py_RETURN_NONE;
}

// A Candle for the field-read rows, made through zenti's C API.
PyObject* make_candle(PyObject*, PyObject*) {
    const ZentiAPI* api = Zenti_ImportAPI();
    if (api == nullptr) return nullptr;
    const ZentiInstant t{2024, 3, 5, 3600, 123456000};
    return api->make_candle(0, "BTC/USDT", 8, 2, t, t, 1.5, 2, 1, 1.5, 10, 15, 42);
}

PyMethodDef methods[] = {
    {"str_to_date", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(floor_str_to_date)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"date_to_str", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(floor_date_to_str)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"truncate_to_day", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(floor_truncate_to_day)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"ms_to_date", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(floor_ms_to_date)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"str_to_date_o", floor_str_to_date_o, METH_O, nullptr},
    {"date_to_str_o", floor_date_to_str_o, METH_O, nullptr},
    {"truncate_to_day_o", floor_truncate_to_day_o, METH_O, nullptr},
    {"ms_to_date_o", floor_ms_to_date_o, METH_O, nullptr},
    {"now_ms", floor_now_ms, METH_NOARGS, nullptr},
    {"now_date", floor_now_date, METH_NOARGS, nullptr},
    {"small", floor_small, METH_O, nullptr},
    {"loop", loop, METH_VARARGS, nullptr},
    {"once", once, METH_VARARGS, nullptr},
    {"make_candle", make_candle, METH_NOARGS, nullptr},
    {"bulk_from_fields", bulk_from_fields, METH_O, nullptr},
    {"mark", mark, METH_O, nullptr},
    {"start_instrumentation", start_instrumentation, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "zenti_floor", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_zenti_floor() {
    PyDateTime_IMPORT;
    if (PyDateTimeAPI == nullptr) return nullptr;
    name_s = PyUnicode_InternFromString("s"), name_d = PyUnicode_InternFromString("d");
    name_date = PyUnicode_InternFromString("date"), name_ts = PyUnicode_InternFromString("ts");
    if (!name_s || !name_d || !name_date || !name_ts) return nullptr;
    small_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&small_spec));
    if (small_type == nullptr) return nullptr;
    PyObject* module = PyModule_Create(&module_def);
    if (module != nullptr && PyModule_AddStringConstant(module, "compiler", FLOOR_COMPILER FLOOR_LIBRARY) < 0)
        Py_CLEAR(module);
#ifdef Py_GIL_DISABLED
    // Its state is made here, before any call: it needs no GIL.
    if (module != nullptr && PyUnstable_Module_SetGIL(module, Py_MOD_GIL_NOT_USED) < 0) Py_CLEAR(module);
#endif
    return module;
}

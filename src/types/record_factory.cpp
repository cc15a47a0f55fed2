// Built into native code that makes records, not into the zenti module
// (which makes none): the layouts in record_layout.hpp are what the two
// share, and the records are released by the module's own release function.
#include "types/record_factory.hpp"

#include "call/cpython.hpp"
#include "call/ref.hpp"
#include "types/record_layout.hpp"
#include "core/utf8.hpp"

#include <atomic>
#include <cstring>
#include <string_view>

namespace zenti::records {
namespace {

// The classes the module made, from the capsule it publishes; null with the
// error set when that cannot be had. Kept once found: the module and its
// classes live as long as the process.
const record_classes* module_classes() noexcept {
    static std::atomic<const record_classes*> found{nullptr};
    const record_classes* classes = found.load(std::memory_order_acquire);
    if (classes == nullptr) {
        classes = static_cast<const record_classes*>(PyCapsule_Import(record_classes_capsule, 0));
        if (classes != nullptr) found.store(classes, std::memory_order_release);
    }
    return classes;
}

// Collects the first failure; the record is made only if there is none.
class builder {
public:
    // `cls` must be the class itself: a class that Python renamed, or one
    // made to its name and size, is another object.
    builder(PyObject* cls, PyTypeObject* record_classes::*which, const char* name) noexcept : name_(name) {
        const record_classes* classes = module_classes();
        if (classes == nullptr) {
            failed_ = true;
            return;
        }
        if (cls != cpython::as_object(classes->*which)) {
            PyErr_Format(PyExc_TypeError, "expected the class zenti.%s", name);
            failed_ = true;
            return;
        }
        type_ = cpython::as_type(cls);
    }

    template <class E>
    uint8_t member(const char* field, E value) noexcept {
        const auto v = static_cast<uint8_t>(value);
        if (!failed_ && v >= member_count<E>)
            fail(PyExc_ValueError, "%s.%s: %u is not a member value of its enumeration", field, v);
        return v;
    }

    UtcDateTime instant(const char* field, const UtcDateTime& v) noexcept {
        if (!failed_ && !v.ok()) fail(PyExc_ValueError, "%s.%s is not a valid UTC date-time", field, 0);
        return v;
    }

    void check_text(const char* field, std::string_view text) noexcept {
        if (!failed_ && !utf8::check(text.data(), text.size()).valid)
            fail(PyExc_ValueError, "%s.%s is not valid UTF-8", field, 0);
    }

    // The new instance, zero-filled, or null once anything has failed.
    template <class Object>
    Object* allocate() noexcept {
        if (failed_) return nullptr;
        obj_ = ref::steal(type_->tp_alloc(type_, 0));
        if (!obj_) failed_ = true;
        return obj_ ? &cpython::instance<Object>(obj_.ptr()) : nullptr;
    }

    bool copy_text(text_field& out, std::string_view text) noexcept {
        char* data = static_cast<char*>(PyMem_Malloc(text.size() + 1));
        if (data == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        std::memcpy(data, text.data(), text.size());
        data[text.size()] = '\0';
        out = {data, static_cast<Py_ssize_t>(text.size()), utf8::check(text.data(), text.size()).ascii};
        return true;
    }

    // The record, or null (a half-made record is released with its texts).
    PyObject* finish(bool texts_ok) noexcept {
        if (!texts_ok) return nullptr;
        return obj_.release();
    }

private:
    void fail(PyObject* type, const char* format, const char* field, unsigned value) noexcept {
        PyErr_Format(type, format, name_, field, value);
        failed_ = true;
    }

    const char* name_;
    PyTypeObject* type_ = nullptr;
    ref obj_;
    bool failed_ = false;
};

}  // namespace

PyObject* make_pair(PyObject* cls, TradeKind kind, std::string_view code, std::string_view base,
                    std::string_view quote, double min_volume, double min_price, double min_amount) noexcept {
    builder b(cls, &record_classes::pair, "Pair");
    const uint8_t k = b.member("kind", kind);
    b.check_text("code", code);
    b.check_text("base", base);
    b.check_text("quote", quote);
    auto* p = b.allocate<pair_object>();
    if (p == nullptr) return nullptr;
    p->kind = k;
    p->min_volume = min_volume, p->min_price = min_price, p->min_amount = min_amount;
    return b.finish(b.copy_text(p->code, code) && b.copy_text(p->base, base) && b.copy_text(p->quote, quote));
}

PyObject* make_candle(PyObject* cls, TradeKind kind, std::string_view code, CandleInterval interval,
                      const UtcDateTime& open_time, const UtcDateTime& close_time, double open, double high,
                      double low, double close, double volume, double amount, int64_t trades) noexcept {
    builder b(cls, &record_classes::candle, "Candle");
    const uint8_t k = b.member("kind", kind);
    b.check_text("code", code);
    const uint8_t i = b.member("interval", interval);
    const UtcDateTime ot = b.instant("open_time", open_time), ct = b.instant("close_time", close_time);
    auto* c = b.allocate<candle_object>();
    if (c == nullptr) return nullptr;
    c->kind = k, c->interval = i, c->open_time = ot, c->close_time = ct;
    c->open = open, c->high = high, c->low = low, c->close = close, c->volume = volume, c->amount = amount;
    c->trades = trades;
    return b.finish(b.copy_text(c->code, code));
}

PyObject* make_order(PyObject* cls, std::string_view id, TradeKind kind, TradeType type, TradeSide side,
                     std::string_view code, OrderStatus status, double volume, double price,
                     double filled_volume, double filled_price, double fee,
                     const UtcDateTime& create_time) noexcept {
    builder b(cls, &record_classes::order, "Order");
    b.check_text("id", id);
    const uint8_t k = b.member("kind", kind), t = b.member("type", type), s = b.member("side", side);
    b.check_text("code", code);
    const uint8_t st = b.member("status", status);
    const UtcDateTime when = b.instant("create_time", create_time);
    auto* o = b.allocate<order_object>();
    if (o == nullptr) return nullptr;
    o->kind = k, o->type = t, o->side = s, o->status = st;
    o->volume = volume, o->price = price, o->filled_volume = filled_volume, o->filled_price = filled_price;
    o->fee = fee, o->create_time = when;
    return b.finish(b.copy_text(o->id, id) && b.copy_text(o->code, code));
}

PyObject* make_position(PyObject* cls, TradeKind kind, std::string_view code, TradeSide side, double volume,
                        double price, int32_t leverage) noexcept {
    builder b(cls, &record_classes::position, "Position");
    const uint8_t k = b.member("kind", kind);
    b.check_text("code", code);
    const uint8_t s = b.member("side", side);
    auto* p = b.allocate<position_object>();
    if (p == nullptr) return nullptr;
    p->kind = k, p->side = s, p->volume = volume, p->price = price, p->leverage = leverage;
    return b.finish(b.copy_text(p->code, code));
}

}  // namespace zenti::records

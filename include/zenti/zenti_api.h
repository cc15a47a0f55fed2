/* zenti's C API: records made by other extensions.
 *
 * Plain C99 (and C++), usable with Py_LIMITED_API. The zenti module publishes
 * one table of routines in the capsule ZENTI_API_CAPSULE, its attribute
 * ZENTI_API_ATTRIBUTE. An extension takes it once, at its own import:
 *
 *     static const ZentiAPI *zenti_api;
 *     ...
 *     zenti_api = Zenti_ImportAPI();
 *     if (zenti_api == NULL) return NULL;   // ImportError (or the import's own error)
 *     PyObject *position = zenti_api->make_position(1, "ETH-PERP", 8, 0, 2.0, 3000.0, 10);
 *
 * Versions: a new major version may change anything; a new minor version only
 * adds routines at the end of the table. Zenti_ImportAPI refuses a table of
 * another major version, of an older minor version than this header's, or
 * smaller than this header's ZentiAPI. The first three members (major, minor,
 * size) stay where they are in every version.
 *
 * Every routine takes the value of every field of its record, in declared
 * order, and returns a new reference, or NULL with an exception set:
 * ValueError when a text is not UTF-8 (or has a negative size, or a null
 * pointer with a size above 0), an enumeration value is not a member value
 * (members are numbered 0, 1, 2 ... in declared order), or an instant does not
 * hold ZentiInstant's ranges. The calling thread must be attached to the
 * interpreter (hold the GIL on a build that has one). Texts are copied.
 */
#ifndef ZENTI_API_H
#define ZENTI_API_H

#include <Python.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZENTI_API_MODULE "zenti"
#define ZENTI_API_ATTRIBUTE "_C_API"
#define ZENTI_API_CAPSULE "zenti._C_API"
#define ZENTI_API_MAJOR 1
#define ZENTI_API_MINOR 0

/* An instant in UTC: a proleptic Gregorian date (year in [-262143, 262142],
 * month in [1, 12], day in [1, days of the month]), secs in [0, 86399] into
 * the day and nanos in [0, 999999999]; nanos in [1000000000, 1999999999]
 * marks a leap second, at second 59 of a minute only. */
typedef struct ZentiInstant {
    int32_t year;
    uint8_t month;
    uint8_t day;
    uint32_t secs;
    uint32_t nanos;
} ZentiInstant;

typedef struct ZentiAPI {
    uint32_t major;
    uint32_t minor;
    size_t size; /* sizeof(ZentiAPI) as the module was built */

    /* Pair: kind (TradeKind), code, base, quote, min_volume, min_price, min_amount */
    PyObject *(*make_pair)(int32_t kind, const char *code, Py_ssize_t code_size, const char *base,
                           Py_ssize_t base_size, const char *quote, Py_ssize_t quote_size, double min_volume,
                           double min_price, double min_amount);
    /* Candle: kind (TradeKind), code, interval (CandleInterval), open_time, close_time, open, high, low,
     * close, volume, amount, trades */
    PyObject *(*make_candle)(int32_t kind, const char *code, Py_ssize_t code_size, int32_t interval,
                             ZentiInstant open_time, ZentiInstant close_time, double open, double high,
                             double low, double close, double volume, double amount, int64_t trades);
    /* Order: id, kind (TradeKind), type (TradeType), side (TradeSide), code, status (OrderStatus), volume,
     * price, filled_volume, filled_price, fee, create_time */
    PyObject *(*make_order)(const char *id, Py_ssize_t id_size, int32_t kind, int32_t type, int32_t side,
                            const char *code, Py_ssize_t code_size, int32_t status, double volume, double price,
                            double filled_volume, double filled_price, double fee, ZentiInstant create_time);
    /* Position: kind (TradeKind), code, side (TradeSide), volume, price, leverage */
    PyObject *(*make_position)(int32_t kind, const char *code, Py_ssize_t code_size, int32_t side, double volume,
                               double price, int32_t leverage);
} ZentiAPI;

/* Whether a table serves a consumer built for version major.minor with a
 * ZentiAPI of `size` bytes. */
static inline int zenti_api_serves(const ZentiAPI *api, uint32_t major, uint32_t minor, size_t size)
{
    return api->major == major && api->minor >= minor && api->size >= size;
}

/* The table of the zenti module (importing it if need be), or NULL with an
 * exception set. The table lives as long as the process: keep the pointer. */
static inline const ZentiAPI *Zenti_ImportAPI(void)
{
    PyObject *module;
    PyObject *capsule;
    const ZentiAPI *api;

    module = PyImport_ImportModule(ZENTI_API_MODULE);
    if (module == NULL) return NULL;
    capsule = PyObject_GetAttrString(module, ZENTI_API_ATTRIBUTE);
    Py_DECREF(module);
    if (capsule == NULL) return NULL;
    api = (const ZentiAPI *)PyCapsule_GetPointer(capsule, ZENTI_API_CAPSULE);
    /* The table is static in the module, which is never unloaded. */
    Py_DECREF(capsule);
    if (api == NULL) return NULL;
    if (!zenti_api_serves(api, ZENTI_API_MAJOR, ZENTI_API_MINOR, sizeof(ZentiAPI))) {
        PyErr_Format(PyExc_ImportError,
                     "the zenti module offers C API version %u.%u (a table of %zu bytes), but this "
                     "extension was built for version %u.%u (%zu bytes): rebuild it against the installed zenti",
                     (unsigned)api->major, (unsigned)api->minor, api->size, (unsigned)ZENTI_API_MAJOR,
                     (unsigned)ZENTI_API_MINOR, sizeof(ZentiAPI));
        return NULL;
    }
    return api;
}

#ifdef __cplusplus
}
#endif

#endif /* ZENTI_API_H */

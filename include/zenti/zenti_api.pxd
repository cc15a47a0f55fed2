# zenti's C API for Cython: the declarations of zenti/zenti_api.h, which
# holds the documentation. With this folder on Cython's include path and
# its parent on the C compiler's:
#
#     from zenti_api cimport ZentiAPI, ZentiInstant, Zenti_ImportAPI
#     cdef const ZentiAPI* api = Zenti_ImportAPI()
#     position = api.make_position(1, b"ETH-PERP", 8, 0, 2.0, 3000.0, 10)
from libc.stdint cimport int32_t, int64_t, uint8_t, uint32_t

cdef extern from "zenti/zenti_api.h":
    const char* ZENTI_API_MODULE
    const char* ZENTI_API_ATTRIBUTE
    const char* ZENTI_API_CAPSULE
    enum:
        ZENTI_API_MAJOR
        ZENTI_API_MINOR

    ctypedef struct ZentiInstant:
        int32_t year
        uint8_t month
        uint8_t day
        uint32_t secs
        uint32_t nanos

    ctypedef struct ZentiAPI:
        uint32_t major
        uint32_t minor
        size_t size
        object (*make_pair)(int32_t kind, const char* code, Py_ssize_t code_size, const char* base,
                            Py_ssize_t base_size, const char* quote, Py_ssize_t quote_size, double min_volume,
                            double min_price, double min_amount)
        object (*make_candle)(int32_t kind, const char* code, Py_ssize_t code_size, int32_t interval,
                              ZentiInstant open_time, ZentiInstant close_time, double open, double high,
                              double low, double close, double volume, double amount, int64_t trades)
        object (*make_order)(const char* id, Py_ssize_t id_size, int32_t kind, int32_t type, int32_t side,
                             const char* code, Py_ssize_t code_size, int32_t status, double volume, double price,
                             double filled_volume, double filled_price, double fee, ZentiInstant create_time)
        object (*make_position)(int32_t kind, const char* code, Py_ssize_t code_size, int32_t side,
                                double volume, double price, int32_t leverage)

    const ZentiAPI* Zenti_ImportAPI() except NULL

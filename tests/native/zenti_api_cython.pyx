# cython: language_level=3, freethreading_compatible=True
# A Cython consumer of zenti's C API, through the .pxd shipped beside the header.
from zenti_api cimport ZentiAPI, ZentiInstant, Zenti_ImportAPI

cdef const ZentiAPI* api = Zenti_ImportAPI()

def make_candle():
    cdef ZentiInstant t = ZentiInstant(2024, 3, 5, 3600, 0)
    return api.make_candle(1, b"ETH-PERP", 8, 2, t, t, 1.5, 2.5, 0.5, 2.0, 10.0, 20.0, 7)

// libFuzzer harness for the RFC 3339 reader: no crash or out-of-bounds read,
// agreement with the reference reader, of the common reading with the full
// one, and write-then-read round trips.
#include "reference_reader.hpp"

#include "core/rfc3339.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zenti;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy on the heap, so that any read past the end is caught.
    std::vector<char> text(data, data + size);
    const char* begin = text.data();
    UtcFields got{};
    const rfc3339::read_error err = rfc3339::read(begin, begin + size, got);
    const reference::result want = reference::read(std::string(begin, size));
    if (err != want.error || (err == rfc3339::read_error::none && !(got == want.value))) {
        std::fprintf(stderr, "reader and reference disagree: %s vs %s\n", rfc3339::message(err),
                     rfc3339::message(want.error));
        std::abort();
    }
    UtcFields common{};
    if (rfc3339::read_common(begin, size, common)) {
        UtcFields to_micro = got;
        to_micro.nano = 0;
        if (err != rfc3339::read_error::none || got.is_leap_second() || !(common == to_micro)) {
            std::fprintf(stderr, "common and full readings disagree\n");
            std::abort();
        }
    }
    if (err != rfc3339::read_error::none) return 0;
    if (!got.instant().ok()) std::abort();
    char out[rfc3339::max_length];
    const std::size_t n = rfc3339::write(got, out);
    if (got.year < 0 || got.year > 9999) {  // not writable as four digits
        if (n != 0) std::abort();
        return 0;
    }
    UtcFields back{};
    if (n == 0 || rfc3339::read(out, out + n, back) != rfc3339::read_error::none || !(back == got)) std::abort();
    return 0;
}

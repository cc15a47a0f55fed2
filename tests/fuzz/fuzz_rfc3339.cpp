// libFuzzer harness for the RFC 3339 reader: no crash or out-of-bounds read,
// agreement with the reference reader, of the common reading with the full
// one, and write-then-read round trips.
#include "reference_reader.hpp"

#include "helpers/rfc3339_layouts.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace zenti;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy on the heap, so that any read past the end is caught.
    std::vector<char> text(data, data + size);
    const char* begin = text.data();
    UtcDateTime got{};
    const rfc3339::read_error err = rfc3339::read(begin, begin + size, got);
    const reference::result want = reference::read(std::string(begin, size));
    if (err != want.error || (err == rfc3339::read_error::none && !(got == want.value))) {
        std::fprintf(stderr, "reader and reference disagree: %s vs %s\n", rfc3339::message(err),
                     rfc3339::message(want.error));
        std::abort();
    }
    bool common = false;
    MicroParts micro{};
    rfc3339::read_common(
        begin, begin + size,
        [&](const MicroParts& v) {
            common = true, micro = v;
            return 0;
        },
        [] { return 0; });
    if (common) {
        const UtcParts full = UtcParts::of(got);
        if (err != rfc3339::read_error::none || got.is_leap_second() || !(micro.date == full.date) ||
            micro.hour != full.hour || micro.minute != full.minute || micro.second != full.second ||
            micro.micro != full.nanos / 1000) {
            std::fprintf(stderr, "common and full readings disagree\n");
            std::abort();
        }
    }
    if (err != rfc3339::read_error::none) return 0;
    if (!got.ok()) std::abort();
    if (got.date.year < 0 || got.date.year > 9999) return 0;  // not writable as four digits
    std::vector<char> out(rfc3339::length(got));
    char* end = rfc3339::write(got, out.data());
    if (static_cast<size_t>(end - out.data()) != out.size()) std::abort();
    UtcDateTime back{};
    if (rfc3339::read(out.data(), end, back) != rfc3339::read_error::none || !(back == got)) std::abort();
    return 0;
}

// Failure injection for the tests of import failures. Only a test build
// (ZENTI_FAULT_INJECTION defined) has it; the module proper compiles every
// check down to `false`.
#pragma once

#ifdef ZENTI_FAULT_INJECTION
#include <cstdlib>
#include <string>
#endif

namespace zenti {

// Whether ZENTI_INJECT names this point, as "point" or "point:name".
inline bool injected([[maybe_unused]] const char* point, [[maybe_unused]] const std::string& name = {}) {
#ifdef ZENTI_FAULT_INJECTION
    const char* spec = std::getenv("ZENTI_INJECT");
    if (spec == nullptr) return false;
    const std::string want = name.empty() ? std::string(point) : std::string(point) + ":" + name;
    return want == spec;
#else
    return false;
#endif
}

}  // namespace zenti

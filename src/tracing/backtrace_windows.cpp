// Frames on Windows: captured by the system's own stack walk and placed by
// the module that holds each one and the offset in it. No names: a frame
// reads as the dladdr-only fallback's unnamed frames do elsewhere, and the
// module's kept symbols resolve the offset offline.
#include "tracing/backtrace.hpp"

#include "core/portable.hpp"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace zenti::trace {
namespace {

// The module that holds `pc` and its base, or null.
HMODULE module_of(const void* pc) noexcept {
    HMODULE module = nullptr;
    const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, static_cast<LPCWSTR>(pc), &module)) return nullptr;
    return module;
}

HMODULE own_module() noexcept {
    static const HMODULE own = module_of(reinterpret_cast<const void*>(&capture));
    return own;
}

// The file name of `module` without its folder, as UTF-8 into `out`.
void module_name(HMODULE module, char* out, size_t size) noexcept {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        std::snprintf(out, size, "??");
        return;
    }
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    if (WideCharToMultiByte(CP_UTF8, 0, name, -1, out, static_cast<int>(size), nullptr, nullptr) == 0)
        std::snprintf(out, size, "??");
}

}  // namespace

namespace detail {

void append_frame(std::string& out, int index, void* pc) {
    char line[64], object[MAX_PATH * 3];
    const HMODULE module = module_of(pc);
    if (module != nullptr) {
        module_name(module, object, sizeof object);
    } else {
        std::snprintf(object, sizeof object, "??");
    }
    const auto addr = reinterpret_cast<uintptr_t>(pc);
    const auto base = reinterpret_cast<uintptr_t>(module);
    std::snprintf(line, sizeof line, "%4d: <unknown>\n        at ", index);
    out += line;
    out += object;
    std::snprintf(line, sizeof line, "+0x%zx\n", static_cast<size_t>(addr - base));
    out += line;
}

bool is_own(void* pc) noexcept { return own_module() != nullptr && module_of(pc) == own_module(); }

}  // namespace detail

ZENTI_NOINLINE frames capture(int skip) noexcept {
    frames f;
    void* raw[frames::capacity];
    const USHORT n = CaptureStackBackTrace(static_cast<DWORD>(skip + 1), frames::capacity, raw, nullptr);
    for (USHORT i = 0; i < n; ++i) f.pcs[f.count++] = raw[i];
    return f;
}

}  // namespace zenti::trace

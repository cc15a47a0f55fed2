// Frames are resolved with dladdr. The module's own functions are hidden from
// the dynamic symbol table, so on ELF systems their names come from the
// module's symbol table, read once when the first trace is formatted.
// Elsewhere, or with ZENTI_TRACE_DLADDR_ONLY, a frame gets what dladdr gives:
// an own frame may then be "<unknown>", still placed by its offset in the
// module, which the kept symbol table resolves offline.
#include "tracing/backtrace.hpp"

#include "core/portable.hpp"

#if defined(__ELF__) && !defined(ZENTI_TRACE_DLADDR_ONLY)
#define ZENTI_TRACE_OWN_SYMBOLS 1
#else
#define ZENTI_TRACE_OWN_SYMBOLS 0
#endif

// The C++ runtime's demangler where it has one; raw names elsewhere.
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define ZENTI_TRACE_DEMANGLE 1
#else
#define ZENTI_TRACE_DEMANGLE 0
#endif
// glibc's backtrace where the C library has one; musl has none, and the
// unwinder that C++ exceptions use walks the same frames (as glibc's does).
// ZENTI_TRACE_UNWIND takes that walk anywhere, so that it is tested on glibc.
#if __has_include(<execinfo.h>) && !defined(ZENTI_TRACE_UNWIND)
#include <execinfo.h>
#define ZENTI_TRACE_EXECINFO 1
#else
#include <unwind.h>
#define ZENTI_TRACE_EXECINFO 0
#endif
#include <dlfcn.h>
#if ZENTI_TRACE_OWN_SYMBOLS
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zenti::trace {
namespace {

// Where this module is loaded and, on ELF systems, the symbol table of its
// own file, mapped read-only for the life of the process (traces are rare;
// the mapping is never worth giving back).
struct own_symbols {
    uintptr_t base = 0;
#if ZENTI_TRACE_OWN_SYMBOLS
    const ElfW(Sym) * syms = nullptr;
    size_t count = 0;
    const char* strtab = nullptr;
    size_t strtab_size = 0;
#endif

    void load() noexcept {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&capture), &info) == 0 || info.dli_fname == nullptr) return;
        base = reinterpret_cast<uintptr_t>(info.dli_fbase);
#if ZENTI_TRACE_OWN_SYMBOLS
        read_table(info.dli_fname);
#endif
    }

#if ZENTI_TRACE_OWN_SYMBOLS
    // Whether `length` bytes at `offset` lie inside a file of `size` bytes,
    // aligned for T. The file's fields are taken as they are: no sum of two
    // of them is made, so none can wrap.
    template <class T>
    static bool within(uint64_t offset, uint64_t length, size_t size) noexcept {
        return offset <= size && length <= size - offset && offset % alignof(T) == 0;
    }

    void read_table(const char* path) noexcept {
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st{};
        void* map = MAP_FAILED;
        if (fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr))))
            map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (map == MAP_FAILED) return;
        const auto* bytes = static_cast<const unsigned char*>(map);
        const size_t size = static_cast<size_t>(st.st_size);
        const auto* eh = reinterpret_cast<const ElfW(Ehdr)*>(bytes);
        if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_shoff == 0 ||
            eh->e_shentsize != sizeof(ElfW(Shdr)) ||
            !within<ElfW(Shdr)>(eh->e_shoff, uint64_t{eh->e_shnum} * sizeof(ElfW(Shdr)), size))
            return;
        const auto* sh = reinterpret_cast<const ElfW(Shdr)*>(bytes + eh->e_shoff);
        for (unsigned i = 0; i < eh->e_shnum; ++i) {
            if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum) continue;
            const ElfW(Shdr) & str = sh[sh[i].sh_link];
            if (!within<ElfW(Sym)>(sh[i].sh_offset, sh[i].sh_size, size) ||
                !within<char>(str.sh_offset, str.sh_size, size))
                return;
            syms = reinterpret_cast<const ElfW(Sym)*>(bytes + sh[i].sh_offset);
            count = sh[i].sh_size / sizeof(ElfW(Sym));
            strtab = reinterpret_cast<const char*>(bytes + str.sh_offset);
            strtab_size = str.sh_size;
            return;
        }
    }

    // The function symbol that holds the file offset `off`, or null.
    const char* find(uintptr_t off, uintptr_t* start) const noexcept {
        for (size_t i = 0; i < count; ++i) {
            const ElfW(Sym) & s = syms[i];
            // A name must end inside the string table.
            if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_name >= strtab_size ||
                std::memchr(strtab + s.st_name, '\0', strtab_size - s.st_name) == nullptr)
                continue;
            if (off >= s.st_value && off - s.st_value < s.st_size) {
                *start = s.st_value;
                return strtab + s.st_name;
            }
        }
        return nullptr;
    }
#else
    const char* find(uintptr_t, uintptr_t*) const noexcept { return nullptr; }
#endif
};

const own_symbols& symbols() noexcept {
    static own_symbols table;
    static std::once_flag once;
    std::call_once(once, [] { table.load(); });
    return table;
}

const char* basename_of(const char* path) noexcept {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

namespace detail {

void append_frame(std::string& out, int index, void* pc) {
    char line[160];
    Dl_info info{};
    const auto addr = reinterpret_cast<uintptr_t>(pc);
    const char* raw = nullptr;
    uintptr_t sym_start = 0, base = 0;
    const char* object = "??";
    if (dladdr(pc, &info) != 0) {
        base = reinterpret_cast<uintptr_t>(info.dli_fbase);
        if (info.dli_fname != nullptr && info.dli_fname[0] != '\0') object = basename_of(info.dli_fname);
        raw = info.dli_sname;
        sym_start = reinterpret_cast<uintptr_t>(info.dli_saddr) - base;
        if (raw == nullptr && base == symbols().base) raw = symbols().find(addr - base - 1, &sym_start);
    }
    int status = -1;
#if ZENTI_TRACE_DEMANGLE
    char* demangled = raw ? abi::__cxa_demangle(raw, nullptr, nullptr, &status) : nullptr;
#else
    char* demangled = nullptr;
#endif
    const char* name = status == 0 && demangled ? demangled : (raw ? raw : "<unknown>");
    std::snprintf(line, sizeof line, "%4d: ", index);
    out += line;
    out += name;
    if (raw != nullptr) {
        std::snprintf(line, sizeof line, "+0x%zx", static_cast<size_t>(addr - base - sym_start));
        out += line;
    }
    std::snprintf(line, sizeof line, "\n        at %s+0x%zx\n", object, static_cast<size_t>(addr - base));
    out += line;
    std::free(demangled);
}

bool is_own(void* pc) noexcept {
    Dl_info info{};
    return dladdr(pc, &info) != 0 && reinterpret_cast<uintptr_t>(info.dli_fbase) == symbols().base;
}

}  // namespace detail

#if !ZENTI_TRACE_EXECINFO
namespace {

// The walk starts where backtrace returns to, as glibc's does. The frames
// the unwinder reports before it (its own, this function's) are more or
// fewer as the unwinder is inlined into this function or not (zig's is,
// under LTO): they are found by that address, not counted.
struct unwound {
    void** pcs;
    int count;
    int capacity;
    uintptr_t from;
    bool started;
};

_Unwind_Reason_Code take_frame(_Unwind_Context* context, void* state) noexcept {
    auto& walk = *static_cast<unwound*>(state);
    uintptr_t pc = _Unwind_GetIP(context);
    if (pc == 0 || walk.count >= walk.capacity) return _URC_END_OF_STACK;
    walk.started = walk.started || pc == walk.from;
    if (walk.started) walk.pcs[walk.count++] = reinterpret_cast<void*>(pc);
    return _URC_NO_REASON;
}

ZENTI_NOINLINE int backtrace(void** pcs, int capacity) noexcept {
    unwound walk{pcs, 0, capacity, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), false};
    _Unwind_Backtrace(take_frame, &walk);
    if (walk.started) return walk.count;
    // Not reached (an unwinder that reports return addresses otherwise):
    // every frame, as it came.
    walk.started = true;
    _Unwind_Backtrace(take_frame, &walk);
    return walk.count;
}

}  // namespace
#endif

ZENTI_NOINLINE frames capture(int skip) noexcept {
    frames f;
    void* raw[frames::capacity + 8];
    int n = backtrace(raw, frames::capacity + 8);
    for (int i = skip + 1; i < n && f.count < frames::capacity; ++i) f.pcs[f.count++] = raw[i];
    return f;
}

}  // namespace zenti::trace

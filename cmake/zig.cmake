# Builds with zig's clang (PyPI's ziglang): the Linux release wheels, and
# cross builds for the platforms that are checked here without being run.
# ZENTI_ZIG_TARGET is zig's target triple (x86_64-linux-gnu.2.17,
# aarch64-linux-gnu.2.17, x86_64-linux-musl; aarch64-macos, x86_64-macos,
# x86_64-windows-gnu) and ZENTI_ZIG_WRAPPERS a folder with that target's
# `c++`, `ar` and `ranlib`, which call zig (zig_wrappers_of in .ci/lib makes
# them; `cc` too, for the C API's C consumers). In a cross build for a
# platform with no interpreter here CPython's headers, with the target's
# pyconfig.h among them, come in as Python_INCLUDE_DIR; with
# ZENTI_ZIG_DEBIAN_ROOT (a Linux target) the build is for the interpreter
# of that Debian root, run under qemu-user (cmake/qemu-run).
# The compiler checks' own projects read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTI_ZIG_TARGET ZENTI_ZIG_WRAPPERS ZENTI_ZIG_DEBIAN_ROOT)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${ZENTI_ZIG_TARGET}")
if(ZENTI_ZIG_TARGET MATCHES "macos")
  set(CMAKE_SYSTEM_NAME Darwin)
elseif(ZENTI_ZIG_TARGET MATCHES "windows")
  set(CMAKE_SYSTEM_NAME Windows)
elseif(ZENTI_ZIG_TARGET MATCHES "^[^-]+-linux-(gnu|musl)")
  set(CMAKE_SYSTEM_NAME Linux)
  if(ZENTI_ZIG_DEBIAN_ROOT)
    # For the interpreter of a Debian root, run here under qemu-user: another
    # processor's, or this one's from a Debian whose C library is newer than
    # this machine's. A cross build either way, the interpreter being the
    # root's: CPython's headers are found in the root, and FindPython asks
    # that interpreter, emulated, for its extension suffix.
    set(CMAKE_FIND_ROOT_PATH "${ZENTI_ZIG_DEBIAN_ROOT}")
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/qemu-run" ${CMAKE_SYSTEM_PROCESSOR}
                                      "${ZENTI_ZIG_DEBIAN_ROOT}")
    # A build front end run on that interpreter names its header folder as
    # the interpreter sees it, inside the root.
    if(Python_INCLUDE_DIR AND EXISTS "${ZENTI_ZIG_DEBIAN_ROOT}${Python_INCLUDE_DIR}/Python.h")
      set(Python_INCLUDE_DIR "${ZENTI_ZIG_DEBIAN_ROOT}${Python_INCLUDE_DIR}" CACHE PATH "" FORCE)
    endif()
  # A target of this machine's own processor runs here, under the
  # interpreter that builds (a musl one through musl's loader): no cross
  # build, and FindPython asks that interpreter for its extension suffix.
  elseif(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL CMAKE_SYSTEM_PROCESSOR)
    set(CMAKE_CROSSCOMPILING FALSE)
  endif()
  # zig keeps the frame pointer everywhere; GCC and clang on Linux drop it
  # when optimising, as the hot paths are written for (traces unwind by
  # the unwind tables).
  set(CMAKE_C_FLAGS_INIT "-fomit-frame-pointer")
  set(CMAKE_CXX_FLAGS_INIT "-fomit-frame-pointer")
  # The modules' link, in the rule itself so that no linker flags given
  # in the cache take its place. zig links its libc++ statically, and a
  # static archive's symbols are exported unless told otherwise (its weak
  # operator new and delete among them): the modules export their PyInit
  # alone. zig's libc++ carries its debug information, seven times the
  # module's size: it goes after the link, and the symbol table, which
  # fault reports read, stays (zig's own --strip-debug takes that too, and
  # zig's objcopy cannot yet rewrite a linked module).
  # The target's binutils, else LLVM's, which reads every architecture.
  find_program(ZENTI_ZIG_OBJCOPY NAMES ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu-objcopy llvm-objcopy llvm-objcopy-16
               REQUIRED)
  set(after_link "\"${ZENTI_ZIG_OBJCOPY}\" --strip-debug <TARGET>")
  # zig's musl names the C library libc.so; musl systems and the musllinux
  # policy name it libc.musl-ARCH.so.1 (musl's loader answers to any libc.*).
  if(ZENTI_ZIG_TARGET MATCHES "-musl")
    find_program(ZENTI_PATCHELF patchelf REQUIRED)
    list(APPEND after_link
         "\"${ZENTI_PATCHELF}\" --replace-needed libc.so libc.musl-${CMAKE_SYSTEM_PROCESSOR}.so.1 <TARGET>")
  endif()
  foreach(lang C CXX)
    set(CMAKE_${lang}_CREATE_SHARED_MODULE
        "<CMAKE_${lang}_COMPILER> <CMAKE_SHARED_LIBRARY_${lang}_FLAGS> <LANGUAGE_COMPILE_FLAGS> <LINK_FLAGS> -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/module-exports.map <SONAME_FLAG><TARGET_SONAME> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>"
        ${after_link})
  endforeach()
  # zig searches no system header folder. Debian's python3.X/pyconfig.h
  # includes its architecture's one as <TRIPLE/python3.X/pyconfig.h>: that
  # folder alone is reachable, after every other (the root's C library
  # headers are not: zig's own are of the target's glibc). They are taken
  # from ZENTI_ZIG_DEBIAN_ROOT where one is given, else from this machine.
  if(ZENTI_ZIG_TARGET MATCHES "-gnu")
    set(multiarch "${CMAKE_SYSTEM_PROCESSOR}-linux-gnu")
    file(GLOB python_folders LIST_DIRECTORIES true "${ZENTI_ZIG_DEBIAN_ROOT}/usr/include/${multiarch}/python3*")
    set(zig_pyconfig "${CMAKE_BINARY_DIR}/zig-pyconfig")
    foreach(folder IN LISTS python_folders)
      get_filename_component(name "${folder}" NAME)
      file(MAKE_DIRECTORY "${zig_pyconfig}/${multiarch}")
      file(CREATE_LINK "${folder}" "${zig_pyconfig}/${multiarch}/${name}" SYMBOLIC)
    endforeach()
    if(python_folders)
      set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${zig_pyconfig}")
      set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${zig_pyconfig}")
    endif()
  endif()
else()
  message(FATAL_ERROR "ZENTI_ZIG_TARGET: no system known for '${ZENTI_ZIG_TARGET}'")
endif()
set(CMAKE_C_COMPILER ${ZENTI_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${ZENTI_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${ZENTI_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZENTI_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
# The archiver of an LTO build: another LLVM's llvm-ar refuses the bitcode
# of zig's.
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_AR ${ZENTI_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
  set(CMAKE_${lang}_COMPILER_RANLIB ${ZENTI_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

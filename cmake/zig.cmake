# Cross builds with zig's clang (PyPI's ziglang) for the platforms that are
# checked here without being run: ZENTI_ZIG_TARGET is zig's target triple
# (aarch64-macos, x86_64-macos, x86_64-windows-gnu) and ZENTI_ZIG_WRAPPERS a
# folder with that target's `c++`, `ar` and `ranlib`, which call zig
# (.ci/zig-targets makes them; `cc` too, for the C API's C consumers). CPython's headers, with the target's
# pyconfig.h among them, come in as Python_INCLUDE_DIR.
# The compiler checks' own projects read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZENTI_ZIG_TARGET ZENTI_ZIG_WRAPPERS)
if(ZENTI_ZIG_TARGET MATCHES "macos")
  set(CMAKE_SYSTEM_NAME Darwin)
elseif(ZENTI_ZIG_TARGET MATCHES "windows")
  set(CMAKE_SYSTEM_NAME Windows)
else()
  message(FATAL_ERROR "ZENTI_ZIG_TARGET: no system known for '${ZENTI_ZIG_TARGET}'")
endif()
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${ZENTI_ZIG_TARGET}")
set(CMAKE_C_COMPILER ${ZENTI_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER ${ZENTI_ZIG_WRAPPERS}/c++)
set(CMAKE_AR ${ZENTI_ZIG_WRAPPERS}/ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZENTI_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

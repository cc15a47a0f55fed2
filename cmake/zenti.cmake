# What the module, the test builds and the fuzzer share: compile settings,
# the core library and the module's own sources.
get_filename_component(ZENTI_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# No C++20 modules here: no dependency scan (on by default from policy
# CMP0155, and it needs clang-scan-deps beside clang).
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)

# A debug interpreter's header folder (Debian's pythonX.Yd) holds links to
# the release folder's headers beside its own pyconfig.h. GCC resolves a
# system header's links, and then finds the release pyconfig.h next to the
# header it reached: the module would build without Py_DEBUG, its reference
# counting out of the interpreter's sight. Told not to, it builds as a debug
# module.
if(Python_SOABI MATCHES "^cpython-[0-9]+t?d-")
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-fno-canonical-system-headers>
                      $<$<COMPILE_LANG_AND_ID:C,GNU>:-fno-canonical-system-headers>)
endif()

function(zenti_configure target)
  target_include_directories(${target} PRIVATE ${ZENTI_ROOT}/src ${ZENTI_ROOT}/include)
  # Fault reports name sources by their place in the project, and no build
  # machine's path ends up in the binary. The sources' path may also come
  # relative to the build folder (ccache with a base folder passes it so, for
  # its hits across clones), and is mapped the same way.
  file(RELATIVE_PATH relative_root "${CMAKE_BINARY_DIR}" "${ZENTI_ROOT}")
  string(REGEX REPLACE "/+$" "" relative_root "${relative_root}")
  target_compile_options(${target} PRIVATE -Wall -Wextra -ffile-prefix-map=${ZENTI_ROOT}/= -ffile-prefix-map=${relative_root}/=)
  # ELF dynamic linking: calls within the module bind to the module's own
  # functions, and calls out go through the GOT, not a PLT stub. Mach-O has
  # no symbol interposition by default and no PLT; PE neither.
  if(UNIX AND NOT APPLE)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition -fno-plt)
  endif()
  # Outgoing arguments stored in a frame made once, rather than pushed around
  # each call: the datetime constructor takes ten, and without pushes the
  # hot functions need no frame pointer.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    target_compile_options(${target} PRIVATE -maccumulate-outgoing-args)
  endif()
  # GCC on ARM reaches each global through a shared anchor, an extra add
  # per access that only pays when neighbours are read together; the hot
  # paths read one global each (an interned name, a table).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64|ARM64")
    target_compile_options(${target} PRIVATE -fno-section-anchors)
  endif()
  if(ZENTI_PUBLIC_API_ONLY)
    target_compile_definitions(${target} PRIVATE ZENTI_PUBLIC_API_ONLY)
  endif()
  if(ZENTI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ZENTI_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(ZENTI_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

if(NOT TARGET zenti_core)
  add_subdirectory(${ZENTI_ROOT}/src/core ${CMAKE_BINARY_DIR}/zenti_core)
endif()

# Windows has neither dladdr nor backtrace: a capture of its own.
if(WIN32)
  set(ZENTI_BACKTRACE_SOURCE ${ZENTI_ROOT}/src/tracing/backtrace_windows.cpp)
else()
  set(ZENTI_BACKTRACE_SOURCE ${ZENTI_ROOT}/src/tracing/backtrace.cpp)
endif()
set(ZENTI_SOURCES
  ${ZENTI_ROOT}/src/call/args.cpp
  ${ZENTI_BACKTRACE_SOURCE}
  ${ZENTI_ROOT}/src/tracing/backtrace_format.cpp
  ${ZENTI_ROOT}/src/tracing/settings.cpp
  ${ZENTI_ROOT}/src/call/errors.cpp
  ${ZENTI_ROOT}/src/call/fault.cpp
  ${ZENTI_ROOT}/src/datetime_exchange/exchange.cpp
  ${ZENTI_ROOT}/src/helpers/clock.cpp
  ${ZENTI_ROOT}/src/helpers/date_text.cpp
  ${ZENTI_ROOT}/src/helpers/safe_float.cpp
  ${ZENTI_ROOT}/src/module/classes.cpp
  ${ZENTI_ROOT}/src/module/module.cpp
  ${ZENTI_ROOT}/src/module/register.cpp
  ${ZENTI_ROOT}/src/types/enums.cpp
  ${ZENTI_ROOT}/src/types/records.cpp)

# The extension module `target` from the module's sources and the core.
function(zenti_module target)
  python_add_library(${target} MODULE WITH_SOABI ${ZENTI_SOURCES})
  zenti_configure(${target})
  target_link_libraries(${target} PRIVATE zenti_core)
  if(ZENTI_TRACE_DLADDR_ONLY)
    target_compile_definitions(${target} PRIVATE ZENTI_TRACE_DLADDR_ONLY)
  endif()
endfunction()

# The C API's header and CMake package laid out beside the built `target`, as
# the wheel installs them beside the module: zenti-capi/include/zenti/ and
# zenti-capi/share/cmake/zenti/zentiConfig.cmake.
function(zenti_capi target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZENTI_ROOT}/include $<TARGET_FILE_DIR:${target}>/zenti-capi/include
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/zenti-capi/share/cmake/zenti
    COMMAND ${CMAKE_COMMAND} -E copy ${ZENTI_ROOT}/cmake/zentiConfig.cmake
            $<TARGET_FILE_DIR:${target}>/zenti-capi/share/cmake/zenti/zentiConfig.cmake
    VERBATIM)
endfunction()

# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# Programs built with it run here under qemu-user, which finds the target's
# libraries in ZENTI_TARGET_ROOT: the cross toolchain's folder, or a root
# with the target's CPython unpacked into it (.ci/aarch64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ZENTI_TARGET_ROOT /usr/aarch64-linux-gnu CACHE PATH "The target's headers and libraries")
set(CMAKE_FIND_ROOT_PATH ${ZENTI_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# What FindPython asks the target's interpreter through, and what try_run
# and ctest would run the target's programs with: an ELF program under
# qemu, a script (such as a virtual environment's wrapper that calls qemu
# itself) by its own interpreter line.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run aarch64 ${ZENTI_TARGET_ROOT})
# A Debian root keeps the interpreter's pyconfig.h in its multiarch folder,
# which Python.h's own pyconfig.h includes: the root's headers are searched
# after the cross compiler's own, for what those lack.
if(EXISTS ${ZENTI_TARGET_ROOT}/usr/include/aarch64-linux-gnu)
  set(CMAKE_C_FLAGS_INIT "-idirafter ${ZENTI_TARGET_ROOT}/usr/include")
  set(CMAKE_CXX_FLAGS_INIT "-idirafter ${ZENTI_TARGET_ROOT}/usr/include")
endif()

# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# Programs built with it run here under qemu-user, which finds the target's
# libraries in the cross toolchain's folder (.ci/aarch64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ZENTI_TARGET_ROOT /usr/aarch64-linux-gnu CACHE PATH "The target's headers and libraries")
set(CMAKE_FIND_ROOT_PATH ${ZENTI_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# What try_run and ctest would run the target's programs with.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${ZENTI_TARGET_ROOT})

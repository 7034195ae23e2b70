# 32-bit big-endian PowerPC, the controller's byte order and word size.
# Tests run under user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

set(PPC_SYSROOT /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${PPC_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L ${PPC_SYSROOT})

# Nothing of the host's own libraries reaches the target build.
set(NANDPROG_BENCH OFF CACHE BOOL "" FORCE)
set(NANDPROG_FUZZ OFF CACHE BOOL "" FORCE)
set(NANDPROG_ORACLES OFF CACHE BOOL "" FORCE)
set(NANDPROG_TEST_TIMEOUT 1500 CACHE STRING "" FORCE)

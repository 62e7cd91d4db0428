# Cross-compiling for 64-bit ARM Linux (Debian's arm64, as on a Raspberry Pi)
# with Debian's aarch64-linux-gnu compilers.
#
# The C library and its headers for the target are in /usr/aarch64-linux-gnu
# (libc6-dev-arm64-cross, which comes with the compiler); the program is
# linked statically with its static libraries (CMakeLists.txt), so it runs
# on any arm64 Linux.  Test programs run under qemu-aarch64 (Debian:
# qemu-user), through the target's dynamic loader there, told to take the
# libraries from there too; the static program needs no loader, and runs
# under qemu alone (QUARVELD_STATIC_PROGRAM_EMULATOR), as on an ARM machine.  qemu's own prefix is
# "/", which turns its lookup of paths off: otherwise it looks every absolute
# path a program opens up under its prefix (by default a folder that need not
# exist) while holding a lock, and a test program of two threads that forks
# while the other one opens a file leaves a child that waits on that lock for
# ever (qemu 7.2).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(QUARVELD_TARGET_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${QUARVELD_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's name of the architecture, for the package.
set(QUARVELD_DEB_ARCHITECTURE arm64)

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUARVELD_QEMU qemu-aarch64)
  if(QUARVELD_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVELD_QEMU} -L /
      ${QUARVELD_TARGET_ROOT}/lib/ld-linux-aarch64.so.1 --library-path ${QUARVELD_TARGET_ROOT}/lib)
    set(QUARVELD_STATIC_PROGRAM_EMULATOR ${QUARVELD_QEMU} -L /)
  endif()
endif()

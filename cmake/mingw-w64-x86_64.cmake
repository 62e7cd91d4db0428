# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers.
#
# The "-posix" compilers are the ones with std::thread and std::mutex, which
# GoogleTest needs.  The program and the tests are linked statically, so
# quarveld.exe needs no DLL beside it.  Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(QUARVELD_WINE wine)
  if(QUARVELD_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVELD_WINE})
  endif()
endif()

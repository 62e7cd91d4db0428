# Fails when an include under SRC breaks one of the rules of the layers:
#  - a file includes a project header from a layer above its own.  The
#    layers, lowest first, are the lines of SRC/layers.txt.  Unit tests
#    (*_test.cpp) are not held to this rule: they may set up from any layer;
#  - a file written for one system (named *-posix.*, *-linux.* or *-win32.*)
#    is included only by files of that system, unit tests too.  Linux is a
#    POSIX system: -posix and -linux files may include each other's headers;
#  - the screen floor (SRC/screen) includes no system header: from the
#    project only headers of its own folder and of base, and of the C++
#    library only its own headers (<string>, <cstdint>: no ".h", no folder),
#    never <unistd.h>, <windows.h>, <sys/ioctl.h> and the like.
#   cmake -DSRC=path/to/src -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<src folder> -P check_layers.cmake")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)
file(STRINGS "${SRC}/layers.txt" lines REGEX "^[a-z_]+$")
set(rank 0)
foreach(layer IN LISTS lines)
  set(rank_of_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()

set(floor screen)
set(floor_may_include ${floor} base)

# The system a file is written for, from its name: posix for a -posix or
# -linux file, win32 for a -win32 file, empty for a portable one.
function(system_of path out)
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "-(posix|linux)[._]")
    set(${out} posix PARENT_SCOPE)
  elseif(name MATCHES "-win32[._]")
    set(${out} win32 PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(broken "")
file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
set(checked 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" own "${source}")
  set(test_source FALSE)
  if(source MATCHES "_test\\.cpp$")
    set(test_source TRUE)
  endif()
  if(NOT test_source AND NOT DEFINED rank_of_${own})
    list(APPEND broken "${source}: folder '${own}' is not in layers.txt")
    continue()
  endif()
  system_of("${source}" own_system)
  file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" header "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<")
      if(NOT test_source AND own STREQUAL floor AND header MATCHES "[./]")
        list(APPEND broken "${source}: the ${floor} floor includes the system header <${header}>")
      endif()
      continue()
    endif()
    system_of("${header}" header_system)
    if(NOT header_system STREQUAL "" AND NOT header_system STREQUAL own_system)
      if(own_system STREQUAL "")
        list(APPEND broken "${source}: a portable file includes ${header}, of one system")
      else()
        list(APPEND broken "${source}: a ${own_system} file includes ${header}, of another system")
      endif()
    endif()
    if(test_source OR NOT header MATCHES "^[^/]+/")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" layer "${header}")
    if(own STREQUAL floor AND NOT layer IN_LIST floor_may_include)
      list(APPEND broken "${source}: the ${floor} floor includes ${header}, from ${layer}")
    elseif(NOT DEFINED rank_of_${layer})
      list(APPEND broken "${source}: includes from '${layer}', which is not in layers.txt")
    elseif(rank_of_${layer} GREATER rank_of_${own})
      list(APPEND broken "${source}: ${own} includes from ${layer}, a layer above it")
    endif()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()

if(broken)
  list(JOIN broken "\n  " report)
  message(FATAL_ERROR "Includes that break the layers:\n  ${report}")
endif()
message(STATUS "${checked} files: no include goes up the layers, crosses to another system's "
               "files, or brings a system header into the ${floor} floor")

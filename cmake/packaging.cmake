# Installing and packaging: `cmake --install` puts the program in bin/, the
# manual page in share/man/man1/ and, in share/doc/quarveld/, the README, the
# terms (copyright), the changelog and the examples (the sample board, a
# systemd service and timer, a crontab line);
# CPack makes a Debian package of the same files.  For Windows, CPack makes a
# zip of quarveld.exe, its manual rendered for Windows as Windows text
# (quarveld.txt), a README of its own for Windows (README.txt, with the
# terms and what the sample board is), the sample board and the Task
# Scheduler example instead: every text file in it is Windows text, and
# nothing in it is for Linux only (examples/README.md, the systemd units,
# the crontab line, the shell script).

if(WIN32)
  # The manual, rendered by groff when the program is built.
  find_program(QUARVELD_GROFF groff)
  mark_as_advanced(QUARVELD_GROFF)
  if(NOT QUARVELD_GROFF)
    message(FATAL_ERROR "The Windows zip holds the manual as text, which groff renders "
      "(Debian: groff-base)")
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/quarveld.1)
  configure_file(man/quarveld.1.in ${page} @ONLY)
  set(QUARVELD_MANUAL_TEXT ${PROJECT_BINARY_DIR}/quarveld.txt)
  add_custom_command(OUTPUT ${QUARVELD_MANUAL_TEXT}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${QUARVELD_GROFF} -DPAGE=${page}
      -DTEXT=${QUARVELD_MANUAL_TEXT} -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
    COMMENT "Rendering the manual as text for the zip")
  add_custom_target(quarveld_manual ALL DEPENDS ${QUARVELD_MANUAL_TEXT})

  install(TARGETS quarveld RUNTIME DESTINATION .)
  install(FILES examples/windows/README.txt ${QUARVELD_MANUAL_TEXT} DESTINATION .)
  install(DIRECTORY examples/board DESTINATION examples)
  install(DIRECTORY examples/windows DESTINATION examples PATTERN README.txt EXCLUDE)
  set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
  set(CPACK_PACKAGE_NAME quarveld)
  set(CPACK_PACKAGE_VENDOR "The QUARVELD developers")
  set(CPACK_SYSTEM_NAME windows-x86_64)  # quarveld-<version>-windows-x86_64.zip
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

# Compresses `source` into `gz` at configure time, as Debian wants manual
# pages and changelogs installed.  gzip -9n writes no time into the file, so
# the package's bytes depend only on its sources; where there is no gzip,
# CMake compresses it itself (the file then carries the time it was made).
find_program(QUARVELD_GZIP gzip)
mark_as_advanced(QUARVELD_GZIP)
function(quarveld_gzip source gz)
  if(EXISTS ${gz} AND NOT ${source} IS_NEWER_THAN ${gz})
    return()
  endif()
  if(QUARVELD_GZIP)
    execute_process(COMMAND ${QUARVELD_GZIP} -9nc ${source} OUTPUT_FILE ${gz}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${source}")
    endif()
  else()
    file(ARCHIVE_CREATE OUTPUT ${gz} PATHS ${source} FORMAT raw COMPRESSION GZip
      COMPRESSION_LEVEL 9)
  endif()
endfunction()

# The manual page carries the project's version and the folders it is
# installed to; the plain page in the build folder, for groff and the tests,
# names the prefix the build was configured with.  The installed page is
# made again by the install, for the prefix it installs to.
include(GNUInstallDirs)
set(QUARVELD_FULL_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(QUARVELD_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/quarveld)
set(page ${PROJECT_BINARY_DIR}/man/quarveld.1)
configure_file(man/quarveld.1.in ${page} @ONLY)
configure_file(cmake/debian/changelog ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
quarveld_gzip(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)

install(TARGETS quarveld RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The terms (Debian's machine-readable form) and the history of versions.
install(FILES README.md cmake/debian/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/board DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# What Debian's checker mistakes in a static program, each with its reason.
if(QUARVELD_STATIC_PIE)
  install(FILES cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quarveld)
endif()
# The manual page, the crontab line and the systemd units, which name the
# program's and the documents' folders, made for the prefix of the install.
install(CODE "
  set(QUARVELD_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(QUARVELD_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(QUARVELD_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(QUARVELD_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(QUARVELD_DOCDIR \"${CMAKE_INSTALL_DOCDIR}\")
  set(QUARVELD_GZIP \"${QUARVELD_GZIP}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_configured.cmake\")
")

# Packaging reads the installed files only; it never builds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME quarveld)
set(CPACK_PACKAGE_VENDOR "The QUARVELD developers")
set(CPACK_PACKAGE_CONTACT "The QUARVELD developers <quarveld@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "pads a PCBoard upload listing with entries from the board's listings")
set(CPACK_PACKAGE_DESCRIPTION
  "quarveld copies a configured number of file entries, each taken at random
from a PCBoard board's numbered listings DIR001, DIR002, ..., into the
board's upload listing, optionally giving each today's date.  It reads
QUARVELD.CFG from the current directory; quarveld --check looks a board over
without changing any file.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quarveld_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# Every time stamp in the package is the last commit's time (or the
# SOURCE_DATE_EPOCH the builder gives), so that two packages of one commit are
# the same bytes.  Outside a git checkout without SOURCE_DATE_EPOCH, the time
# of the top CMakeLists.txt stands in.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QUARVELD_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE QUARVELD_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A new commit changes the time: configure again then.
    if(EXISTS ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/.git/logs/HEAD)
    endif()
  endif()
  if(NOT QUARVELD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt QUARVELD_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
file(WRITE ${PROJECT_BINARY_DIR}/CPackTime.cmake
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${QUARVELD_SOURCE_DATE_EPOCH})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackTime.cmake)
if(NOT CMAKE_CROSSCOMPILING)
  # The dependencies, from the binary itself: none for the static program.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # A package for another processor (the toolchain file names its Debian
  # architecture) gets its dependencies from the same dpkg-shlibdeps, run by
  # cpack on the program with the target's libraries in the cross root; their
  # shlibs files name them with the architecture ("libc6:arm64"), which a
  # package of that architecture need not say.
  if(NOT QUARVELD_DEB_ARCHITECTURE OR NOT QUARVELD_TARGET_ROOT)
    message(FATAL_ERROR "A cross build's toolchain file must set QUARVELD_DEB_ARCHITECTURE and "
      "QUARVELD_TARGET_ROOT for its Debian package")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUARVELD_DEB_ARCHITECTURE})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackCrossDepends.cmake CONTENT
"# Written by cmake/packaging.cmake: the package's time stamps, and its
# dependencies, from the program for ${QUARVELD_DEB_ARCHITECTURE} and its libraries in
# ${QUARVELD_TARGET_ROOT}.
include(\"${PROJECT_BINARY_DIR}/CPackTime.cmake\")
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(scratch \"\${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps\")
  file(REMOVE_RECURSE \"\${scratch}\")
  file(WRITE \"\${scratch}/debian/control\" \"\")
  execute_process(COMMAND dpkg-shlibdeps -l${QUARVELD_TARGET_ROOT}/lib -O
      \"$<TARGET_FILE:quarveld>\"
    WORKING_DIRECTORY \"\${scratch}\" OUTPUT_VARIABLE found ERROR_VARIABLE errors
    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR \"dpkg-shlibdeps could not tell the package's dependencies: \${errors}\")
  endif()
  string(REGEX REPLACE \"^shlibs:Depends=\" \"\" found \"\${found}\")
  string(REGEX REPLACE \":${QUARVELD_DEB_ARCHITECTURE}([ ,]|$)\" \"\\\\1\" found \"\${found}\")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS \"\${found}\")
endif()
")
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackCrossDepends.cmake)
endif()
include(CPack)

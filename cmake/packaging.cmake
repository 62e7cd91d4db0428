# Installing and packaging: `cmake --install` puts the program in bin/, the
# manual page in share/man/man1/ and the README with the examples (the sample
# board, a systemd service and timer, a crontab line) in share/doc/quarveld/;
# CPack makes a Debian package of the same files.  For Windows, CPack makes a
# zip of quarveld.exe, the README and the sample board instead.

if(WIN32)
  install(TARGETS quarveld RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES examples/README.md DESTINATION examples)
  install(DIRECTORY examples/board DESTINATION examples)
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

# The manual page carries the project's version.
configure_file(man/quarveld.1.in ${PROJECT_BINARY_DIR}/man/quarveld.1 @ONLY)

install(TARGETS quarveld RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/quarveld.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/README.md examples/crontab DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/board examples/systemd DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the dependencies, from the binary itself
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

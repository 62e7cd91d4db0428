# Run by `cmake --install` (and by CPack's staging install): the files that
# name where the program and its documents are, made for the prefix of this
# install, so that `cmake --install --prefix P` gives a manual page and
# examples that name P, and the Debian package ones that name /usr.
#
# Set by the caller: QUARVELD_SOURCE_DIR, QUARVELD_BINARY_DIR, PROJECT_VERSION,
# QUARVELD_BINDIR, QUARVELD_MANDIR, QUARVELD_DOCDIR (each relative to the
# prefix, or absolute), QUARVELD_GZIP (empty: none).

# `dir` below the install's prefix, unless it is absolute already.
function(quarveld_full_dir dir out)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

quarveld_full_dir("${QUARVELD_BINDIR}" QUARVELD_FULL_BINDIR)
quarveld_full_dir("${QUARVELD_DOCDIR}" QUARVELD_FULL_DOCDIR)
quarveld_full_dir("${QUARVELD_MANDIR}" QUARVELD_FULL_MANDIR)
set(QUARVELD_PROGRAM "${QUARVELD_FULL_BINDIR}/quarveld")
# A folder of its own for each install, so that two at once (a test's and
# CPack's) do not write the same files.
string(MD5 install_key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "${QUARVELD_BINARY_DIR}/installed/${install_key}")
file(MAKE_DIRECTORY "${made}/systemd")

# The manual page, compressed as Debian wants it; gzip -9n writes no time
# into the file.
configure_file("${QUARVELD_SOURCE_DIR}/man/quarveld.1.in" "${made}/quarveld.1" @ONLY)
file(REMOVE "${made}/quarveld.1.gz")
if(QUARVELD_GZIP)
  execute_process(COMMAND "${QUARVELD_GZIP}" -9nc "${made}/quarveld.1"
    OUTPUT_FILE "${made}/quarveld.1.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress the manual page")
  endif()
else()
  file(ARCHIVE_CREATE OUTPUT "${made}/quarveld.1.gz" PATHS "${made}/quarveld.1" FORMAT raw
    COMPRESSION GZip COMPRESSION_LEVEL 9)
endif()

# The examples as shipped name the Debian package's program and manual page;
# the installed ones name this install's.
foreach(example crontab systemd/quarveld.service systemd/quarveld.timer)
  file(READ "${QUARVELD_SOURCE_DIR}/examples/${example}" text)
  string(REPLACE "/usr/bin/quarveld" "${QUARVELD_PROGRAM}" text "${text}")
  string(REPLACE "/usr/share/man/man1/quarveld.1.gz" "${QUARVELD_FULL_MANDIR}/man1/quarveld.1.gz"
    text "${text}")
  file(WRITE "${made}/${example}" "${text}")
endforeach()

file(INSTALL "${made}/quarveld.1.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${QUARVELD_MANDIR}/man1")
file(INSTALL "${made}/crontab" DESTINATION "${QUARVELD_FULL_DOCDIR}/examples")
file(INSTALL "${made}/systemd/quarveld.service" "${made}/systemd/quarveld.timer"
  DESTINATION "${QUARVELD_FULL_DOCDIR}/examples/systemd")

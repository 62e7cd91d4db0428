# What the Windows zip holds, as `cmake --install` lays it out for CPack:
# the program, its manual rendered for Windows as Windows text beside it
# (which --help names), the Windows README with the terms, the sample board
# and the Task Scheduler example; every other file is Windows text with CR
# LF line ends, and none is one of the examples for Linux.
#   cmake -DBUILD=<the Windows build> -DSCRATCH=<a folder to install into> -P windows_zip.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()

foreach(name quarveld.exe README.txt quarveld.txt examples/board/QUARVELD.CFG
    examples/windows/quarveld-nightly.xml examples/windows/quarveld-nightly.cmd)
  if(NOT EXISTS ${SCRATCH}/${name})
    message(FATAL_ERROR "the zip lacks ${name}")
  endif()
endforeach()

# Windows text: every line ended with CR LF, no LF alone.  Read as bytes,
# one "xx " each, as file(READ) of text would leave out the CRs.
function(expect_windows_text name)
  file(READ ${SCRATCH}/${name} hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
  string(REGEX MATCHALL "0a " line_feeds "${bytes}")
  string(REGEX MATCHALL "0d 0a " line_ends "${bytes}")
  list(LENGTH line_feeds lf)
  list(LENGTH line_ends crlf)
  if(NOT lf EQUAL crlf OR crlf EQUAL 0)
    message(FATAL_ERROR "${name} is not Windows text: ${lf} line feeds, ${crlf} of them after a CR")
  endif()
endfunction()
# The listings of the sample board included, which are MS-DOS text as
# well.  The Linux examples (README.md with its shell commands, the systemd
# units, the crontab line, the script) stay out of the zip.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SCRATCH} ${SCRATCH}/*)
foreach(name ${files})
  if(name MATCHES "(^|/)(systemd|crontab)(/|$)|\\.(md|sh|service|timer)$")
    message(FATAL_ERROR "the zip holds ${name}, which is for Linux")
  endif()
  if(NOT name STREQUAL "quarveld.exe")
    expect_windows_text(${name})
  endif()
endforeach()

# `text` holds each of the words after it, and none of the words after NONE.
function(expect_words name text)
  cmake_parse_arguments(PARSE_ARGV 2 words "" "" "NONE")
  foreach(word ${words_UNPARSED_ARGUMENTS})
    string(FIND "${text}" "${word}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name} does not hold \"${word}\"")
    endif()
  endforeach()
  foreach(word ${words_NONE})
    string(FIND "${text}" "${word}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name} holds \"${word}\", which is not for Windows")
    endif()
  endforeach()
endfunction()

# The README for Windows: the steps on Windows, from unzipping to the Task
# Scheduler, and the terms as the copyright file of the Debian package
# states them (its License paragraph's text).
file(READ ${SCRATCH}/README.txt readme)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../cmake/debian/copyright copyright)
if(NOT copyright MATCHES "\nLicense: [^\n]*\n ([^\n]+)\n*$")
  message(FATAL_ERROR "cmake/debian/copyright states no terms")
endif()
string(FIND "${readme}" "${CMAKE_MATCH_1}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "README.txt does not state the terms: ${CMAKE_MATCH_1}")
endif()
expect_words(README.txt "${readme}" "Unzip" "QUARVELD.CFG" "quarveld --check"
  "ERRORLEVEL" "schtasks /create /tn QUARVELD /xml quarveld-nightly.xml" "quarveld-nightly.cmd"
  "cd examples\\board" "..\\..\\quarveld.exe --check" "UPLOADS\\NEWUPLDS" "DIR004"
  NONE "cmake" "apt " "sed -i" "/usr/" "crontab" "systemd" "man quarveld" "README.md")

# The manual as plain text: its sections, the Windows one among them, and no
# overstriking or escape sequences for bold and underlining.  It is the
# page rendered for Windows: FILES names the zip's files and EXAMPLES the
# Windows commands; what holds only on Linux (the systemd units, the
# crontab line, the Debian package's documents, the signals, the Linux
# file systems' features) is left out.
file(READ ${SCRATCH}/quarveld.txt manual)
string(REPLACE "\r\n" "\n" manual "${manual}")
expect_words(quarveld.txt "${manual}" "NAME\n" "EXIT STATUS\n" "WINDOWS\n" "schtasks /create"
  "CONOUT$" "\n       .\\QUARVELD.CFG\n" "\n       README.txt\n" "\n       quarveld.txt\n"
  "examples\\windows\\quarveld-nightly.xml" "cd \\PCB\n" "quarveld --check && quarveld"
  "a double quote, a control character"
  NONE "README.md" "systemd" "{ echo" "changelog" "copyright" "/srv/bbs/pcb\n" "flock" "chattr"
  "ulimit" "umask" "symbolic link" "superuser" "SIGKILL (" "\n       129 " "\n       143 ")
string(ASCII 8 backspace)
string(ASCII 27 escape)
foreach(byte "${backspace}" "${escape}")
  string(FIND "${manual}" "${byte}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "quarveld.txt holds overstriking or escape sequences")
  endif()
endforeach()
message(STATUS "the zip holds the program, quarveld.txt, the README and the examples")

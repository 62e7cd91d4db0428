# What the Windows zip holds, as `cmake --install` lays it out for CPack:
# the program, its manual as Windows text beside it (which --help names),
# the README, the sample board and the Task Scheduler example, the text
# files with CR LF line ends.
#   cmake -DBUILD=<the Windows build> -DSCRATCH=<a folder to install into> -P windows_zip.cmake
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${SCRATCH}
  RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install ${BUILD} failed")
endif()

foreach(name quarveld.exe README.md quarveld.txt examples/README.md examples/board/QUARVELD.CFG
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
foreach(name quarveld.txt examples/windows/quarveld-nightly.xml
    examples/windows/quarveld-nightly.cmd)
  expect_windows_text(${name})
endforeach()

# The manual as plain text: its sections, the Windows one among them, and no
# overstriking or escape sequences for bold and underlining.
file(READ ${SCRATCH}/quarveld.txt manual)
foreach(words "NAME\n" "EXIT STATUS\n" "WINDOWS\n" "schtasks /create" "CONOUT$")
  string(FIND "${manual}" "${words}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "quarveld.txt does not hold \"${words}\"")
  endif()
endforeach()
string(ASCII 8 backspace)
string(ASCII 27 escape)
foreach(byte "${backspace}" "${escape}")
  string(FIND "${manual}" "${byte}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "quarveld.txt holds overstriking or escape sequences")
  endif()
endforeach()
message(STATUS "the zip holds the program, quarveld.txt, the README and the examples")

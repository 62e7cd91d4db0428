# Renders the manual page as plain text for the Windows zip, at build time:
# the page's Windows text (the register "windows" set to 1 selects it, and
# leaves out what holds only on Linux), in groff's ASCII form without bold or
# underlining, its lines ended with CR LF as Windows text is, so that
# Notepad or `type` shows it.
#   cmake -DGROFF=groff -DPAGE=quarveld.1 -DTEXT=quarveld.txt -P render_manual.cmake
execute_process(COMMAND ${GROFF} -man -rwindows=1 -Tascii -P-cbou ${PAGE}
  OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed OR text STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE}: ${errors}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")

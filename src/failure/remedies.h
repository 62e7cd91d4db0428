// Remedies: how the sysop puts right the bytes of a text file that a run
// would read otherwise than meant.
//
// The check's warnings and the run's standard-error line name the remedy in
// the words of the tools the sysop has at hand: a sed one-liner for a POSIX
// shell, Notepad or a line for the Windows command prompt.  Both are here,
// as data; the system says only which shell it has
// (system_command_shell()).
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quarveld {

// What is wrong with a text file's bytes.
enum class TextFault {
  kLfLineEnds,  // lines end in LF alone, which a run does not take for a line end
  kDoubledCr,   // lines end in CR CR LF
  kUtf8Mark,    // a UTF-8 byte-order mark in front of the first line
  kEarlyCtrlZ,  // a Ctrl-Z ends the text before lines that a run never reads
};

// A remedy: what to do, in words, and the command that does it (empty when
// the words are all).  The command is one piece, to be typed or pasted whole.
struct Remedy {
  std::string words;
  std::string command;

  // Words and command on one line, parted by `between`.
  std::string said(char between = ' ') const {
    return command.empty() ? words : words + between + command;
  }
};

// The remedy for `fault` in the file `path` (as the disk holds it, so that
// the command finds the file: TextFiles::found_path),
// in the words of `shell`.
Remedy remedy_for(TextFault fault, std::string_view path, CommandShell shell);
// The same in the words of this system's shell.
Remedy remedy_for(TextFault fault, std::string_view path);

}  // namespace quarveld

// Remedies: how the sysop, on this system, puts right the bytes of a text
// file that a run would read otherwise than meant.
//
// The check's warnings and the run's standard-error line name the remedy in
// the words of the tools the sysop has at hand: a shell one-liner on POSIX
// systems, Notepad or a command line on Windows.
#pragma once

#include <string>
#include <string_view>

namespace quarveld {

// What is wrong with a text file's bytes.
enum class TextFault {
  kLfLineEnds,  // lines end in LF alone, which a run does not take for a line end
  kDoubledCr,   // lines end in CR CR LF
  kUtf8Mark,    // a UTF-8 byte-order mark in front of the first line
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

// The remedy for `fault` in the file `path` (as the configuration names it).
Remedy remedy_for(TextFault fault, std::string_view path);

}  // namespace quarveld

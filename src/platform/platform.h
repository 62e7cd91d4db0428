// Platform: the machine as QUARVELD sees it.
//
// The services reach the disk, the clock, the screen and the break key only
// through these four parts, so a whole run can be made in-process against a
// test folder, a fixed clock and a display that shows nothing.
#pragma once

#include "platform/break_key.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "screen/display.h"

namespace quarveld {

// The shell a sysop types commands into on this system: the remedies for a
// text file's bytes are given in its words.
enum class CommandShell {
  kPosixShell,     // sh, bash: sed is at hand
  kCommandPrompt,  // the Windows command prompt (cmd.exe) and Notepad
};
CommandShell system_command_shell();

struct Platform {
  FileSystem& disk;
  Clock& clock;
  Display& display;
  BreakKey& break_key;
};

}  // namespace quarveld

// Platform: the machine as QUARVELD sees it.
//
// The services reach the disk, the clock, the screen and the break key only
// through these four parts, so a whole run can be made in-process against a
// test folder, a fixed clock and a display that shows nothing.
#pragma once

#include "platform/break_key.h"
#include "platform/clock.h"
#include "screen/display.h"
#include "platform/file_system.h"

namespace quarveld {

struct Platform {
  FileSystem& disk;
  Clock& clock;
  Display& display;
  BreakKey& break_key;
};

}  // namespace quarveld

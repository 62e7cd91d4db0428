// Display: where the screen model becomes visible to the sysop.
//
// The console keeps the truth in a Screen and tells the display after every
// change.  On a terminal the display paints the changed cells in their PC
// colours; when output goes to a file or a pipe (a batch job's log) it writes
// a plain transcript instead, one line per console line.  Tests use a display
// that shows nothing and read the Screen itself.
#pragma once

#include <memory>
#include <string_view>

#include "screen/screen.h"

namespace quarveld {

// What a console line is for.
enum class LineKind {
  kMessage,   // text for the sysop
  kBlanking,  // blanks that wipe a row of the status area before a pass
};

class Display {
 public:
  virtual ~Display() = default;

  // One console line has been written: the bytes of its items, joined.
  virtual void line_written(std::string_view line, LineKind kind) = 0;
  // The colour in force is now `colour` (0 to 31), for the lines written
  // from here on; a display that paints the screen model needs not look.
  virtual void colour_changed(int /*colour*/) {}
  // The screen may have changed; show it.
  virtual void refresh(const Screen& screen) = 0;
  // What the console has said so far must reach the sysop now, not later:
  // the run is about to change the target.  A display that shows every
  // refresh at once needs not look.
  virtual void show_now(const Screen& /*screen*/) {}
  // The run is over: show the screen as it stands and leave the terminal usable.
  virtual void finish(const Screen& screen) = 0;
  // The run ends in an abort or a halt, or completes without copying
  // anything (no passes were asked for), or has cut away a block that a
  // killed run left cut, and `line` (bytes of the PC's character set, no
  // line end) says so, for a batch job's log or mail.  It goes to standard
  // error as well, unless standard error is the terminal that shows the
  // console's lines and writing them has not failed.
  virtual void report_end(std::string_view line) = 0;
};

}  // namespace quarveld

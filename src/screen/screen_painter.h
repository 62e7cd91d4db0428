// ScreenPainter: the screen model as the escape sequences of an ANSI terminal.
//
// Portable: it turns cells into bytes and knows nothing of where they go.  It
// remembers what it has painted, so each paint writes only the cells that
// changed since the last one, each in its PC colour on black, positioned by
// row and column, and ends with the cursor where the screen has it.  Rows
// are compared whole first, so a row that did not change costs one compare.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "screen/output_sink.h"
#include "screen/screen.h"

namespace quarveld {

// The ANSI foreground code (30 to 37, or 90 to 97 when bright) of the PC
// colour `colour` & 15.
int ansi_foreground(int colour);

// Appends the escape sequence that sets the PC colour `colour` (16 to 31
// blinking) on a terminal: "\x1b[0;5;97m", or "\x1b[0;5;97;40m" with
// `on_black`.
void append_colour_sequence(int colour, bool on_black, std::string& out);

class ScreenPainter {
 public:
  // `colour` false paints every cell in the terminal's own colours (as
  // NO_COLOR asks); blinking stays.
  explicit ScreenPainter(bool colour = true) : colour_wanted_(colour) {}

  // Appends to `out` what brings a terminal window of `window` from the last
  // paint to `screen`.  A window smaller than 80x25 gets the part that fits,
  // a larger one the screen in its top-left corner; an unknown size counts
  // as 80x25.  The first paint, and the first after the screen was cleared
  // or after forget(), wipes the window in black first.
  void paint(const Screen& screen, WindowSize window, std::string& out);

  // What the terminal shows is unknown: the next paint paints every cell.
  void forget() { painted_ = false; }

  // The most bytes one paint appends: the wipe, then every cell with its
  // place ("\x1b[25;80H"), its colour ("\x1b[0;5;97;40m") and a glyph of up
  // to three bytes, then the cursor's place.
  static constexpr std::size_t kLongestPaint =
      16 + static_cast<std::size_t>(Screen::kRows * Screen::kColumns) * (8 + 12 + 3) + 8;

  // Ends any sequence the terminal was left in the middle of (CAN).
  static constexpr char kCancel = '\x18';
  // Leaves the terminal usable: attributes reset, cursor shown.
  static constexpr std::string_view kRestore = "\x1b[0m\x1b[?25h";

 private:
  void wipe(const Screen& screen, std::string& out);
  void append_colour(int colour, std::string& out);

  bool colour_wanted_;
  bool painted_ = false;
  unsigned clears_seen_ = 0;
  int colour_ = -1;  // the colour in force on the terminal, -1 unknown
  std::array<Screen::Cell, Screen::kRows * Screen::kColumns> shown_{};
};

}  // namespace quarveld

// Console: the program's coloured lines on the 80x25 text screen.
//
// print_line writes its items one after the other at the cursor, in the
// colour in force, and ends the line.  An item that would run past column 80
// but fits in a row starts on the next row instead; a longer one starts where
// the cursor stands and wraps.  Before each item the break key is looked at:
// a recorded request ends the run there, without a message, by throwing
// BreakRequested with the status the request ends the run with.
#pragma once

#include <initializer_list>
#include <string_view>
#include <variant>

#include "base/text.h"
#include "base/whole.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/screen.h"

namespace quarveld {

// One item of a console line: a text, or a whole number, which is written as
// number_text followed by one blank.
class Item {
 public:
  Item(std::string_view text) : value_(text) {}               // NOLINT: implicit on purpose
  Item(const char* text) : value_(std::string_view(text)) {}  // NOLINT
  Item(const Text& text) : value_(text.view()) {}             // NOLINT
  Item(Whole number) : value_(number) {}                      // NOLINT
  const std::variant<std::string_view, Whole>& value() const { return value_; }

 private:
  std::variant<std::string_view, Whole> value_;
};

class Console {
 public:
  Console(Display& display, BreakKey& break_key) : display_(display), break_key_(break_key) {}

  // 0 to 15 the PC colours on black, 16 to 31 the same blinking; raises 5 outside.
  void set_colour(Whole colour);
  void clear_screen();
  // Row 1..25, column 1..80; raises 5 outside.
  void move_cursor(Whole row, Whole column);
  // Never raises an error.
  void print_line(std::initializer_list<Item> items = {});
  // print_line({blanks}) for a line that wipes a row of the status area:
  // the display is told so (a transcript leaves such lines out).
  void print_blanking(std::string_view blanks);

  // Has the display show what the console has said so far at once (before
  // the run changes a file that a log's reader would want to know about).
  void show_now() { display_.show_now(screen_); }
  // Shows the screen as it stands and leaves the terminal usable.
  void finish();
  // Tells why the run ends in an abort or a halt, once more, where the
  // console's lines may go unseen (standard error).  Never raises an error
  // and never looks at the break key.
  void report_end(std::string_view line) { display_.report_end(line); }

  const Screen& screen() const { return screen_; }

 private:
  void print(std::initializer_list<Item> items, LineKind kind);
  void write_item(std::string_view characters);

  Display& display_;
  BreakKey& break_key_;
  Screen screen_;
};

}  // namespace quarveld

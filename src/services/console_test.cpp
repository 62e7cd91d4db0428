// The console's screen rules: where items go, wrapping, scrolling, colours,
// and the break key looked at before each item.
#include "services/console.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/doubles.h"

namespace quarveld {
namespace {

using test::FixedClock;
using test::NullDisplay;
using test::ScriptedBreakKey;

// A console on a display that shows nothing.
struct Rig {
  explicit Rig(long break_before_item = 0) : key(break_before_item) {}

  NullDisplay display;
  ScriptedBreakKey key;
  Console console{display, key};

  const Screen& screen() const { return console.screen(); }
};

// The status of the break that `print` threw, -1 when it threw none.
int break_status_of(const std::function<void()>& print) {
  try {
    print();
  } catch (const BreakRequested& request) {
    return request.status;
  }
  return -1;
}

Text run_of(char c, std::size_t n) {
  return Text(std::string(n, c));
}

// `n` cells read row by row from (row, column), wrapping at column 80.
std::string cells_from(const Screen& s, int row, int column, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n && row <= Screen::kRows; ++i) {
    out.push_back(static_cast<char>(s.at(row, column).byte));
    if (++column > Screen::kColumns) column = 1, ++row;
  }
  return out;
}

using test::error_of;

TEST(Console, ItemsAreWrittenWithNothingBetweenThem) {
  Rig rig;
  rig.console.print_line({"File ", Text("C:\\BBS\\QUARVELD.CFG"), " not found!"});
  EXPECT_EQ(rig.screen().row_trimmed(1), "File C:\\BBS\\QUARVELD.CFG not found!");
  EXPECT_EQ(rig.screen().row(), 2);
  EXPECT_EQ(rig.screen().column(), 1);
}

TEST(Console, WholeNumberItemIsNumberTextAndOneBlank) {
  struct Case {
    int n;
    const char* written;
  };
  const Case cases[] = {{53, " 53 "}, {0, " 0 "}, {-7, "-7 "}, {-32768, "-32768 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Rig rig;
    rig.console.set_colour(14);
    rig.console.print_line({"Error", Whole(c.n), "|"});
    std::string expected = std::string("Error") + c.written + "|";
    EXPECT_EQ(rig.screen().row_trimmed(1), expected);
    // The trailing blank is written: it carries the colour in force.
    EXPECT_EQ(rig.screen().at(1, static_cast<int>(expected.size()) - 1).colour, 14);
  }
}

TEST(Console, ItemThatDoesNotFitButFitsARowStartsOnTheNextRow) {
  Rig rig;
  rig.console.set_colour(14);
  rig.console.print_line({run_of('a', 75), run_of('b', 10)});
  const Screen& s = rig.screen();
  // The row above ends where the first item ended: columns 76..80 untouched.
  EXPECT_EQ(s.row_text(1), std::string(75, 'a') + std::string(5, ' '));
  for (int column = 76; column <= 80; ++column) EXPECT_EQ(s.at(1, column).colour, 7) << column;
  EXPECT_EQ(s.row_trimmed(2), std::string(10, 'b'));
  EXPECT_EQ(s.row(), 3);
  EXPECT_EQ(s.column(), 1);
}

TEST(Console, WrappingByItemLengthAndStartColumn) {
  struct Case {
    int start_column;
    std::size_t length;
    int item_row, item_column;  // where the item's first character lands
    int cursor_row;             // row after the line has ended
  };
  const Case cases[] = {
      {71, 10, 1, 71, 3},  // fits exactly: the full row is followed by an empty one
      {71, 11, 2, 1, 3},   // one too many: starts on the next row
      {1, 80, 1, 1, 3},    // a whole row at column 1: one empty row follows
      {2, 80, 2, 1, 4},    // a whole row that does not fit: next row, then one empty
      {80, 1, 1, 80, 3},   // the last column
      {80, 2, 2, 1, 3},   {1, 81, 1, 1, 3},     // longer than a row: starts where the cursor is
      {50, 81, 1, 50, 3}, {50, 200, 1, 50, 5},  // 31 + 80 + 80 + 9 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "column " << c.start_column << ", length " << c.length);
    Rig rig;
    std::string item;
    for (std::size_t i = 0; i < c.length; ++i) item.push_back(static_cast<char>('A' + i % 26));
    rig.console.move_cursor(1, c.start_column);
    rig.console.print_line({Text(item)});
    const Screen& s = rig.screen();
    EXPECT_EQ(cells_from(s, c.item_row, c.item_column, c.length), item);
    if (c.item_row == 2) {
      EXPECT_EQ(s.row_text(1), std::string(80, ' '));
    }
    EXPECT_EQ(s.row(), c.cursor_row);
    EXPECT_EQ(s.column(), 1);
    EXPECT_EQ(s.row_text(c.cursor_row), std::string(80, ' '));
  }
}

TEST(Console, ScrollsWhenTheCursorMustGoBelowRow25) {
  Rig rig;
  for (int i = 1; i <= 25; ++i) rig.console.print_line({"L", Text(std::to_string(i))});
  const Screen& s = rig.screen();
  // Ending line 25 moved everything up by one.
  EXPECT_EQ(s.row_trimmed(1), "L2");
  EXPECT_EQ(s.row_trimmed(24), "L25");
  EXPECT_EQ(s.row_trimmed(25), "");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.column(), 1);
  // An empty line in row 25 scrolls once more.
  rig.console.print_line();
  EXPECT_EQ(s.row_trimmed(1), "L3");
  EXPECT_EQ(s.row_trimmed(23), "L25");
  EXPECT_EQ(s.row_trimmed(24), "");
  EXPECT_EQ(s.row(), 25);
}

TEST(Console, LongItemInRow25ScrollsWhileItIsWritten) {
  Rig rig;
  rig.console.move_cursor(1, 1);
  rig.console.print_line({"top"});
  rig.console.move_cursor(25, 1);
  rig.console.print_line({run_of('x', 100)});
  const Screen& s = rig.screen();
  EXPECT_EQ(s.row_trimmed(1), "");  // "top" has scrolled off the screen
  EXPECT_EQ(s.row_text(23), std::string(80, 'x'));
  EXPECT_EQ(s.row_trimmed(24), std::string(20, 'x'));
  EXPECT_EQ(s.row_trimmed(25), "");
  EXPECT_EQ(s.row(), 25);
}

TEST(Console, ColourIsPerCellAndSettingItChangesNoWrittenCell) {
  Rig rig;
  rig.console.set_colour(7);
  rig.console.print_line({"AB"});
  rig.console.set_colour(14);
  EXPECT_EQ(rig.screen().at(1, 1).colour, 7);
  EXPECT_EQ(rig.screen().at(1, 2).colour, 7);
  rig.console.print_line({"C", Whole(5)});
  rig.console.set_colour(27);  // light cyan, blinking
  rig.console.print_line({"D"});
  const Screen& s = rig.screen();
  EXPECT_EQ(s.at(1, 1).colour, 7);
  EXPECT_EQ(s.at(2, 1).colour, 14);
  EXPECT_EQ(s.at(2, 3).colour, 14);
  EXPECT_EQ(s.at(3, 1).colour, 27);
  EXPECT_EQ(s.at(3, 2).colour, 7);  // never written
  EXPECT_EQ(s.row_trimmed(2), "C 5");
}

TEST(Console, ClearScreenBlanksInTheColourInForceAndHomesTheCursor) {
  Rig rig;
  rig.console.print_line({"something"});
  rig.console.set_colour(3);
  rig.console.clear_screen();
  const Screen& s = rig.screen();
  for (int row = 1; row <= Screen::kRows; ++row) {
    EXPECT_EQ(s.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(s.at(row, 1).colour, 3) << row;
  }
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
}

TEST(Console, MoveCursorWritesNothingAndPlacesTheNextItem) {
  Rig rig;
  rig.console.move_cursor(7, 5);
  EXPECT_EQ(rig.screen().row_text(7), std::string(80, ' '));
  rig.console.print_line({"here"});
  EXPECT_EQ(rig.screen().row_trimmed(7), "    here");
  EXPECT_EQ(rig.screen().row(), 8);
}

TEST(Console, OutOfRangeColourOrPositionRaises5) {
  Rig rig;
  rig.console.set_colour(11);
  rig.console.move_cursor(4, 9);
  struct Case {
    const char* name;
    std::function<void(Console&)> call;
    int error;
  };
  const Case cases[] = {
      {"colour -1", [](Console& c) { c.set_colour(-1); }, 5},
      {"colour 32", [](Console& c) { c.set_colour(32); }, 5},
      {"row 0", [](Console& c) { c.move_cursor(0, 1); }, 5},
      {"row 26", [](Console& c) { c.move_cursor(26, 1); }, 5},
      {"column 0", [](Console& c) { c.move_cursor(1, 0); }, 5},
      {"column 81", [](Console& c) { c.move_cursor(1, 81); }, 5},
      {"row -32768", [](Console& c) { c.move_cursor(-32768, 1); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of([&] { c.call(rig.console); }), c.error);
    // A refused call changes nothing.
    EXPECT_EQ(rig.screen().colour(), 11);
    EXPECT_EQ(rig.screen().row(), 4);
    EXPECT_EQ(rig.screen().column(), 9);
  }
  // The ends of the ranges are accepted.
  EXPECT_EQ(error_of([&] { rig.console.set_colour(0); }), 0);
  EXPECT_EQ(error_of([&] { rig.console.set_colour(31); }), 0);
  EXPECT_EQ(error_of([&] { rig.console.move_cursor(25, 80); }), 0);
  EXPECT_EQ(error_of([&] { rig.console.move_cursor(1, 1); }), 0);
}

TEST(Console, BreakRequestBeforeAnItemEndsTheRunThere) {
  struct Case {
    long before_item;
    const char* row_1;
  };
  const Case cases[] = {{1, ""}, {2, "one"}, {3, "onetwo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before_item);
    Rig rig(c.before_item);
    EXPECT_EQ(break_status_of([&] { rig.console.print_line({"one", "two", "three"}); }), 130);
    EXPECT_EQ(rig.key.discards(), 1);
    // Neither that item nor the rest of the line is written.
    EXPECT_EQ(rig.screen().row_trimmed(1), c.row_1);
    EXPECT_EQ(rig.screen().row_trimmed(2), "");
  }
}

TEST(Console, BreakRequestIsLookedForAgainOnTheNextLine) {
  Rig rig(4);
  EXPECT_EQ(break_status_of([&] { rig.console.print_line({"one", "two", "three"}); }), -1);
  EXPECT_EQ(rig.screen().row_trimmed(1), "onetwothree");
  EXPECT_EQ(break_status_of([&] { rig.console.print_line({"four"}); }), 130);
  EXPECT_EQ(rig.screen().row_trimmed(2), "");
}

TEST(Console, EmptyLineDoesNotLookAtTheBreakKey) {
  // The request is due at the first look; an empty line must not take it.
  Rig rig(1);
  EXPECT_EQ(break_status_of([&] {
              rig.console.print_line();
              rig.console.print_line();
            }),
            -1);
  EXPECT_EQ(rig.key.discards(), 0);
  EXPECT_EQ(rig.screen().row(), 3);
  EXPECT_EQ(break_status_of([&] { rig.console.print_line({"late"}); }), 130);
  EXPECT_EQ(rig.screen().row_trimmed(3), "");
}

// A display that keeps each line it is told of, with what the line is for.
class RecordingDisplay : public Display {
 public:
  void line_written(std::string_view line, LineKind kind) override {
    lines.emplace_back(std::string(line), kind);
  }
  void refresh(const Screen&) override {}
  void finish(const Screen&) override {}
  void report_end(std::string_view) override {}
  std::vector<std::pair<std::string, LineKind>> lines;
};

TEST(Console, DisplayIsToldWhichLinesBlankTheStatusArea) {
  RecordingDisplay display;
  ScriptedBreakKey key(4);  // before the fourth item: the second blanking line
  Console console(display, key);
  console.set_colour(12);
  console.print_blanking("    ");
  // A message of blanks is still a message: only the console's caller knows
  // that a line blanks the status area.
  console.print_line({"  ", "  "});
  EXPECT_THROW(console.print_blanking("    "), BreakRequested);

  using Line = std::pair<std::string, LineKind>;
  const std::vector<Line> expected = {{"    ", LineKind::kBlanking}, {"    ", LineKind::kMessage}};
  EXPECT_EQ(display.lines, expected);
  // The blanking line is written like any other: in the colour in force,
  // and the cursor goes to the next row.
  EXPECT_EQ(console.screen().at(1, 4).colour, 12);
  EXPECT_EQ(console.screen().row(), 3);
}

}  // namespace
}  // namespace quarveld

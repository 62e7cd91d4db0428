// The painter: cells of the screen model in, a terminal's bytes out.
#include "screen/screen_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::visible;

constexpr const char* kWipe = "\x1b[0;40m\x1b[H\x1b[2J";

std::string paint(ScreenPainter& painter, const Screen& screen, WindowSize window) {
  std::string out;
  painter.paint(screen, window, out);
  return out;
}

void put(Screen& screen, int row, int column, std::string_view bytes, int colour) {
  screen.move_cursor(row, column);
  screen.set_colour(colour);
  for (char c : bytes) screen.put(static_cast<unsigned char>(c));
}

TEST(ScreenPainter, FirstPaintWipesTheWindowAndPaintsEveryCellThatFits) {
  Screen screen;
  put(screen, 1, 1, "AB", 14);
  screen.move_cursor(2, 2);
  ScreenPainter painter;
  // A window of 2 rows and 3 columns shows that corner of the screen.
  EXPECT_EQ(visible(paint(painter, screen, {2, 3})),
            visible(std::string(kWipe) + "\x1b[1;1H\x1b[0;93;40mAB\x1b[0;37;40m \x1b[2;1H   " +
                    "\x1b[2;2H"));
}

TEST(ScreenPainter, LaterPaintsWriteOnlyTheCellsThatChanged) {
  Screen screen;
  ScreenPainter painter;
  paint(painter, screen, {25, 80});
  // Nothing changed: only the cursor is placed.
  EXPECT_EQ(visible(paint(painter, screen, {25, 80})), visible("\x1b[1;1H"));

  // Neighbours are written in one go; a gap and a new row are positioned.
  put(screen, 3, 10, "xy", 7);
  put(screen, 3, 14, "z", 7);
  put(screen, 4, 1, "w", 12);
  EXPECT_EQ(visible(paint(painter, screen, {25, 80})),
            visible("\x1b[3;10Hxy\x1b[3;14Hz\x1b[4;1H\x1b[0;91;40mw\x1b[4;2H"));
  // The colour in force is remembered from paint to paint.
  put(screen, 5, 1, "v", 12);
  EXPECT_EQ(visible(paint(painter, screen, {25, 80})), visible("\x1b[5;1Hv\x1b[5;2H"));
}

TEST(ScreenPainter, EachPcColourHasItsSgr) {
  struct Case {
    int colour;
    const char* sgr;
  };
  // The PC has blue at 1 and red at 4, ANSI the other way round; 8 to 15 are
  // the bright colours, 16 and up blink.
  const Case cases[] = {{0, "0;30;40"},  {1, "0;34;40"},    {2, "0;32;40"},   {3, "0;36;40"},
                        {4, "0;31;40"},  {5, "0;35;40"},    {6, "0;33;40"},   {7, "0;37;40"},
                        {8, "0;90;40"},  {9, "0;94;40"},    {11, "0;96;40"},  {14, "0;93;40"},
                        {15, "0;97;40"}, {20, "0;5;31;40"}, {31, "0;5;97;40"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    Screen screen;
    put(screen, 1, 1, "x", c.colour);
    ScreenPainter painter;
    // Right after the wipe, which leaves no colour in force.
    std::string out = paint(painter, screen, {1, 1});
    EXPECT_EQ(visible(out), visible(std::string(kWipe) + "\x1b[1;1H\x1b[" + c.sgr + "mx\x1b[1;1H"));
  }
}

TEST(ScreenPainter, BytesAreShownAsTheirPcGlyphs) {
  Screen screen;
  ScreenPainter painter;
  paint(painter, screen, {25, 80});
  // ESC, BEL and CSI of a listing reach the terminal as glyphs, never as controls.
  put(screen, 1, 1, "\x1b\x07\x9b\x82", 7);
  EXPECT_EQ(visible(paint(painter, screen, {25, 80})),
            visible("\x1b[1;1H\u2190\u2022\u00a2\u00e9\x1b[1;5H"));
}

TEST(ScreenPainter, ClearingTheScreenOrForgettingWipesAndPaintsAgain) {
  Screen screen;
  ScreenPainter painter;
  paint(painter, screen, {1, 2});
  const std::string full = std::string(kWipe) + "\x1b[1;1H\x1b[0;37;40m  \x1b[1;1H";
  screen.clear();
  EXPECT_EQ(visible(paint(painter, screen, {1, 2})), visible(full));
  EXPECT_EQ(visible(paint(painter, screen, {1, 2})), visible("\x1b[1;1H"));
  painter.forget();
  EXPECT_EQ(visible(paint(painter, screen, {1, 2})), visible(full));
}

TEST(ScreenPainter, WindowOfUnknownOrLargerSizeShowsTheWholeScreen) {
  for (WindowSize window : {WindowSize{0, 0}, WindowSize{50, 200}, WindowSize{25, 80}}) {
    SCOPED_TRACE(std::to_string(window.rows) + "x" + std::to_string(window.columns));
    Screen screen;
    put(screen, 25, 79, "!", 7);
    screen.move_cursor(25, 80);
    ScreenPainter painter;
    std::string out = paint(painter, screen, window);
    // Every row positioned once, the last cell painted, the cursor at its place.
    EXPECT_NE(out.find("\x1b[25;1H"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[26;"), std::string::npos);
    std::string tail = "! \x1b[25;80H";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(visible(out.substr(out.size() - tail.size())), visible(tail));
  }
}

TEST(ScreenPainter, CursorBeyondASmallWindowStaysInsideIt) {
  Screen screen;
  screen.move_cursor(20, 70);
  ScreenPainter painter;
  std::string out = paint(painter, screen, {10, 40});
  std::string tail = "\x1b[10;40H";
  EXPECT_EQ(visible(out.substr(out.size() - tail.size())), visible(tail));
}

// One cell changed anywhere in a row is painted at the next paint, and
// nothing else is: at the row's first and last column and on either side of
// its middle, in a window of the whole width and in a narrower one, where a
// cell beyond the window's edge is not painted at all.
TEST(ScreenPainter, OneChangedCellIsPaintedAndNothingElse) {
  for (int width : {80, 60}) {
    for (int column : {1, 40, 41, 80}) {
      SCOPED_TRACE("window of " + std::to_string(width) + " columns, cell at column " +
                   std::to_string(column));
      Screen screen;
      for (int row = 1; row <= Screen::kRows; ++row) put(screen, row, 1, std::string(80, '.'), 7);
      screen.move_cursor(1, 1);
      ScreenPainter painter;
      paint(painter, screen, {25, width});
      put(screen, 12, column, "#", 7);
      screen.move_cursor(1, 1);
      std::string expected = "\x1b[1;1H";
      if (column <= width) expected = "\x1b[12;" + std::to_string(column) + "H#" + expected;
      EXPECT_EQ(visible(paint(painter, screen, {25, width})), visible(expected));
      // Painted once: the next paint has nothing to write but the cursor's place.
      EXPECT_EQ(visible(paint(painter, screen, {25, width})), visible("\x1b[1;1H"));
    }
  }
}

}  // namespace
}  // namespace quarveld

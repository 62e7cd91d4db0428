#include "platform/screen_painter.h"

#include <algorithm>

#include "platform/cp437.h"

namespace quarveld {

namespace {

void append_number(int n, std::string& out) {
  out.append(std::to_string(n));
}

void append_position(int row, int column, std::string& out) {
  out.append("\x1b[");
  append_number(row, out);
  out.push_back(';');
  append_number(column, out);
  out.push_back('H');
}

}  // namespace

void ScreenPainter::wipe(const Screen& screen, std::string& out) {
  out.append("\x1b[0;40m\x1b[H\x1b[2J");
  // A cell that can never be on the screen, so every cell is painted.
  shown_.fill(Screen::Cell{' ', 0xff});
  colour_ = -1;
  clears_seen_ = screen.clear_count();
  painted_ = true;
}

void ScreenPainter::paint(const Screen& screen, WindowSize window, std::string& out) {
  int rows = Screen::kRows;
  int columns = Screen::kColumns;
  if (window.rows > 0 && window.columns > 0) {
    rows = std::min(rows, window.rows);
    columns = std::min(columns, window.columns);
  }
  if (!painted_ || screen.clear_count() != clears_seen_) wipe(screen, out);
  for (int r = 1; r <= rows; ++r) {
    int next_column = 0;  // column where the terminal's cursor stands, 0 = unknown
    for (int c = 1; c <= columns; ++c) {
      const Screen::Cell& cell = screen.at(r, c);
      Screen::Cell& shown = shown_[(r - 1) * Screen::kColumns + (c - 1)];
      if (cell == shown) continue;
      if (next_column != c) append_position(r, c, out);
      if (cell.colour != colour_) append_colour(cell.colour, out);
      out.append(cp437_glyph(cell.byte));
      shown = cell;
      next_column = c + 1;
    }
  }
  append_position(std::min(screen.row(), rows), std::min(screen.column(), columns), out);
}

// PC colour numbers in ANSI order: PC has blue at 1 and red at 4.
void ScreenPainter::append_colour(int colour, std::string& out) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = colour & 15;
  out.append("\x1b[0;");
  if (colour & 16) out.append("5;");
  append_number(fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8], out);
  out.append(";40m");
  colour_ = colour;
}

}  // namespace quarveld

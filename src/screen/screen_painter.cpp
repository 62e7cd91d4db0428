#include "screen/screen_painter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "screen/cp437.h"

namespace quarveld {

namespace {

// Rows are compared as bytes.
static_assert(sizeof(Screen::Cell) == 2 && std::has_unique_object_representations_v<Screen::Cell>);

// A number of one to three digits: rows, columns and colour codes.
void append_number(int n, std::string& out) {
  if (n >= 100) out.push_back(static_cast<char>('0' + n / 100));
  if (n >= 10) out.push_back(static_cast<char>('0' + n / 10 % 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

void append_position(int row, int column, std::string& out) {
  out.append("\x1b[");
  append_number(row, out);
  out.push_back(';');
  append_number(column, out);
  out.push_back('H');
}

}  // namespace

// PC colour numbers in ANSI order: PC has blue at 1 and red at 4.
int ansi_foreground(int colour) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = colour & 15;
  return fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8];
}

void append_colour_sequence(int colour, bool on_black, std::string& out) {
  out.append("\x1b[0;");
  if (colour & 16) out.append("5;");
  append_number(ansi_foreground(colour), out);
  out.append(on_black ? ";40m" : "m");
}

void ScreenPainter::wipe(const Screen& screen, std::string& out) {
  out.append(colour_wanted_ ? "\x1b[0;40m\x1b[H\x1b[2J" : "\x1b[0m\x1b[H\x1b[2J");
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
    const Screen::Cell* cells = screen.row_cells(r);
    Screen::Cell* shown_row = &shown_[(r - 1) * Screen::kColumns];
    if (std::memcmp(cells, shown_row, sizeof(Screen::Cell) * columns) == 0) continue;
    int next_column = 0;  // column where the terminal's cursor stands, 0 = unknown
    for (int c = 1; c <= columns; ++c) {
      const Screen::Cell& cell = cells[c - 1];
      Screen::Cell& shown = shown_row[c - 1];
      if (cell == shown) continue;
      if (next_column != c) append_position(r, c, out);
      // Without colours only blinking tells cells apart.
      int look = colour_wanted_ ? cell.colour : cell.colour & 16;
      if (look != colour_) append_colour(look, out);
      out.append(cp437_glyph(cell.byte));
      shown = cell;
      next_column = c + 1;
    }
  }
  append_position(std::min(screen.row(), rows), std::min(screen.column(), columns), out);
}

void ScreenPainter::append_colour(int colour, std::string& out) {
  colour_ = colour;
  if (!colour_wanted_) {
    out.append(colour & 16 ? "\x1b[0;5m" : "\x1b[0m");
    return;
  }
  append_colour_sequence(colour, true, out);
}

}  // namespace quarveld

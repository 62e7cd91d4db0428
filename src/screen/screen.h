// Screen: the in-memory PC text screen of 80 columns and 25 rows.
//
// Each cell holds one byte of the PC character set and one colour (0 to 15,
// 16 to 31 blinking, always on black).  The screen has a cursor and a colour
// in force.  It is the truth about what the program shows: a Display renders
// it on a terminal, and tests read its rows and colours directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quarveld {

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Cell {
    unsigned char byte = ' ';
    std::uint8_t colour = 7;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  int row() const { return row_; }
  int column() const { return column_; }
  int colour() const { return colour_; }
  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }

  // The 80 bytes of a row, and the same row without its trailing blanks.
  std::string row_text(int row) const;
  std::string row_trimmed(int row) const;

  void set_colour(int colour) { colour_ = colour; }

  // Every cell becomes a blank in the colour in force; cursor to row 1, column 1.
  void clear();
  void move_cursor(int row, int column);

  // Writes one byte at the cursor in the colour in force and moves the cursor
  // right; after column 80 it goes to column 1 of the next row.
  void put(unsigned char byte);
  // Cursor to column 1 of the next row.  Below row 25 the content moves up
  // one row (row 1 is lost, row 25 becomes blank) and the cursor stays in row 25.
  void next_row();

  // Counts clear() calls, so that a display knows when to wipe the terminal.
  unsigned clear_count() const { return clear_count_; }

  // The 80 cells of a row, left to right.
  const Cell* row_cells(int row) const { return &cells_[index(row, 1)]; }

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  int colour_ = 7;
  unsigned clear_count_ = 0;
};

}  // namespace quarveld

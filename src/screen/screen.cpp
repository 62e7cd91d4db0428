/*
 * Keeps the cells row after row in one array, with the cursor always inside it.
 */
#include "screen/screen.h"

#include <algorithm>

namespace quarveld {

std::string Screen::row_text(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[c - 1] = static_cast<char>(at(row, c).byte);
  return text;
}

std::string Screen::row_trimmed(int row) const {
  std::string text = row_text(row);
  // On a blank row the search gives npos, and adding 1 wraps to 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void Screen::clear() {
  cells_.fill(Cell{' ', static_cast<std::uint8_t>(colour_)});
  row_ = 1;
  column_ = 1;
  ++clear_count_;
}

void Screen::move_cursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void Screen::put(unsigned char byte) {
  cells_[index(row_, column_)] = Cell{byte, static_cast<std::uint8_t>(colour_)};
  if (column_ == kColumns) {
    // At row 25 this scrolls at once, leaving the byte just put in row 24.
    next_row();
  } else {
    ++column_;
  }
}

void Screen::next_row() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // The ranges overlap, which std::copy allows when the target starts first.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', static_cast<std::uint8_t>(colour_)});
}

}  // namespace quarveld

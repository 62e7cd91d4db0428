// The console under any sequence of calls.
//
// The input is decoded into set_colour, move_cursor, clear_screen and
// print_line calls (up to four items each: texts of up to 300 bytes and
// whole numbers), with the break key pressed before one of the items.
// Out-of-range colours and positions must raise 5 and change nothing.  A
// plain model of the screen, which keeps the cursor on the 80x25 screen and
// every colour from 0 to 31, kept here from the rules
// of writing a console line, must show the same characters in the same
// colours with the cursor at the same place, and the display must be told
// of each line as it was written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "base/whole.h"
#include "fuzz_support.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/screen.h"
#include "services/console.h"
#include "support/doubles.h"

namespace {

using quarveld::fuzz::ByteSource;

constexpr int kRows = 25;
constexpr int kColumns = 80;

// A display that remembers the lines it was told of.
class RecordingDisplay : public quarveld::Display {
 public:
  void line_written(std::string_view line, quarveld::LineKind) override {
    lines.emplace_back(line);
  }
  void refresh(const quarveld::Screen&) override {}
  void finish(const quarveld::Screen&) override {}
  void report_end(std::string_view) override {}
  std::vector<std::string> lines;
};

// The screen as the rules of the console say it must look.
class ScreenModel {
 public:
  struct Cell {
    unsigned char byte = ' ';
    int colour = 7;
  };

  ScreenModel() {
    for (auto& row : cells_) row.fill(Cell{});
  }

  void set_colour(int colour) { colour_ = colour; }
  void clear() {
    for (auto& row : cells_) row.fill(Cell{' ', colour_});
    row_ = 1;
    column_ = 1;
  }
  void move_cursor(int row, int column) {
    row_ = row;
    column_ = column;
  }
  void end_row() {
    column_ = 1;
    if (row_ < kRows) {
      ++row_;
      return;
    }
    for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
    cells_[kRows - 1].fill(Cell{' ', colour_});
  }
  // An item that would run past column 80 but fits in a row starts on the
  // next row; a longer one starts where the cursor stands and wraps.
  void write_item(std::string_view characters) {
    if (column_ + static_cast<int>(characters.size()) - 1 > kColumns &&
        characters.size() <= static_cast<std::size_t>(kColumns)) {
      end_row();
    }
    for (char c : characters) {
      cells_[row_ - 1][column_ - 1] = Cell{static_cast<unsigned char>(c), colour_};
      if (column_ == kColumns) {
        end_row();
      } else {
        ++column_;
      }
    }
  }

  int row() const { return row_; }
  int column() const { return column_; }
  int colour() const { return colour_; }
  __attribute__((no_sanitize("coverage"))) const Cell& at(int row, int column) const {
    return cells_[row - 1][column - 1];
  }

 private:
  std::array<std::array<Cell, kColumns>, kRows> cells_;
  int row_ = 1;
  int column_ = 1;
  int colour_ = 7;
};

// A whole number as a console item shows it: sign position, digits, blank.
std::string number_item(int v) {
  return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " ";
}

// The cells are compared only after calls that write them: set_colour and
// move_cursor leave them alone.  The comparison itself is kept out of the
// fuzzer's coverage: tracing its 2000 comparisons per call would cost most
// of the fuzzer's time and tell it nothing about the console.
__attribute__((no_sanitize("coverage"))) void check_same(const quarveld::Console& console,
                                                         const ScreenModel& model,
                                                         bool cells_written) {
  const quarveld::Screen& screen = console.screen();
  FUZZ_CHECK(screen.row() == model.row() && screen.column() == model.column());
  FUZZ_CHECK(screen.colour() == model.colour());
  if (!cells_written) return;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const quarveld::Screen::Cell& cell = screen.at(r, c);
      FUZZ_CHECK(cell.byte == model.at(r, c).byte);
      FUZZ_CHECK(cell.colour == model.at(r, c).colour);
    }
  }
}

// A colour or a position: mostly near the valid range, sometimes any value.
int small_or_any(ByteSource& in, int span) {
  std::uint8_t b = in.byte();
  if (b == 255) return in.i16();
  return b % (span + 3) - 1;  // -1 up to span + 1
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteSource in(data, size);
  long break_before_item = in.byte() % 64;  // 0: the break key is never pressed
  quarveld::test::ScriptedBreakKey break_key(break_before_item);
  RecordingDisplay display;
  quarveld::Console console(display, break_key);
  ScreenModel model;
  long items_seen = 0;
  bool broken = false;

  for (int call = 0; call < 100 && !in.empty(); ++call) {
    int kind = in.byte() % 4;
    switch (kind) {
      case 0: {
        int colour = small_or_any(in, 31);
        bool in_range = colour >= 0 && colour <= 31;
        try {
          console.set_colour(quarveld::Whole(colour));
          FUZZ_CHECK(in_range);
          model.set_colour(colour);
        } catch (const quarveld::RunError& e) {
          FUZZ_CHECK(!in_range && e.number() == quarveld::err::kIllegalFunctionCall);
        }
        break;
      }
      case 1: {
        int row = small_or_any(in, kRows);
        int column = small_or_any(in, kColumns);
        bool in_range = row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
        try {
          console.move_cursor(quarveld::Whole(row), quarveld::Whole(column));
          FUZZ_CHECK(in_range);
          model.move_cursor(row, column);
        } catch (const quarveld::RunError& e) {
          FUZZ_CHECK(!in_range && e.number() == quarveld::err::kIllegalFunctionCall);
        }
        break;
      }
      case 2:
        console.clear_screen();
        model.clear();
        break;
      case 3: {
        std::size_t count = in.byte() % 5;
        std::vector<std::string> texts(count);  // the items' bytes outlive the call
        std::vector<quarveld::Item> items;
        std::vector<std::string> shown(count);
        for (std::size_t i = 0; i < count; ++i) {
          if (in.byte() % 2 == 0) {
            texts[i] = std::string(in.take(in.u16() % 301));
            items.emplace_back(std::string_view(texts[i]));
            shown[i] = texts[i];
          } else {
            int v = in.i16();
            items.emplace_back(quarveld::Whole(v));
            shown[i] = number_item(v);
          }
        }
        // The model: items up to the one before which the key is pressed.
        std::string line;
        bool breaks_here = false;
        for (std::size_t i = 0; i < count; ++i) {
          if (++items_seen == break_before_item) {
            breaks_here = true;
            break;
          }
          model.write_item(shown[i]);
          line += shown[i];
        }
        if (!breaks_here) model.end_row();

        std::size_t lines_before = display.lines.size();
        bool ended = false;
        try {
          switch (count) {
            case 0:
              console.print_line();
              break;
            case 1:
              console.print_line({items[0]});
              break;
            case 2:
              console.print_line({items[0], items[1]});
              break;
            case 3:
              console.print_line({items[0], items[1], items[2]});
              break;
            default:
              console.print_line({items[0], items[1], items[2], items[3]});
              break;
          }
        } catch (const quarveld::BreakRequested& e) {
          FUZZ_CHECK(e.status == 130);
          ended = true;
        }
        FUZZ_CHECK(ended == breaks_here);
        if (ended) {
          broken = true;
          FUZZ_CHECK(break_key.discards() == 1);
        }
        // A line is reported when it was finished, or when it had bytes
        // before the break came.
        bool reported = !breaks_here || !line.empty();
        FUZZ_CHECK(display.lines.size() == lines_before + (reported ? 1 : 0));
        if (reported) FUZZ_CHECK(display.lines.back() == line);
        break;
      }
    }
    check_same(console, model, kind >= 2);
  }
  if (!broken) FUZZ_CHECK(break_key.discards() == 0);
  return 0;
}

// The terminal and transcript displays on a POSIX system.

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"

namespace quarveld {

namespace {

// Hands every byte to the descriptor; gives up silently when the reader has
// gone away or the descriptor fails.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A transcript for logs: each console line as UTF-8 text, the status area's
// lines of blanks left out.
class TranscriptDisplay : public Display {
 public:
  explicit TranscriptDisplay(int fd) : fd_(fd) {}

  void line_written(std::string_view line) override {
    if (!line.empty() && line.find_first_not_of(' ') == std::string_view::npos) return;
    std::string out;
    append_cp437(out, line);
    out.push_back('\n');
    write_all(fd_, out);
  }
  void refresh(const Screen&) override {}
  void finish(const Screen&) override {}

 private:
  int fd_;
};

// Paints the screen model onto an ANSI terminal: only the cells that changed
// since the last refresh, each in its PC colour on black, positioned by row
// and column.  A terminal smaller than 80x25 gets the part that fits; a
// larger one shows the screen in its top-left corner.
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(int fd) : fd_(fd) {}

  void line_written(std::string_view) override {}

  void refresh(const Screen& screen) override {
    std::string out;
    paint(screen, out);
    write_all(fd_, out);
  }

  void finish(const Screen& screen) override {
    // The interrupt key makes the terminal throw away output it has not
    // shown yet, so what it shows may be older than what was painted.  The
    // last screen is painted again in full: CAN first ends any sequence the
    // terminal was left in the middle of.
    std::string out("\x18");
    painted_ = false;
    paint(screen, out);
    out.append("\x1b[0m\x1b[?25h");
    write_all(fd_, out);
  }

 private:
  void paint(const Screen& screen, std::string& out) {
    int rows = Screen::kRows;
    int columns = Screen::kColumns;
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = std::min<int>(rows, ws.ws_row);
      columns = std::min<int>(columns, ws.ws_col);
    }
    if (!painted_ || screen.clear_count() != clears_seen_) {
      // Wipe the terminal in black and forget what it showed.
      out.append("\x1b[0;40m\x1b[H\x1b[2J");
      shown_.fill(Screen::Cell{' ', 0xff});
      colour_ = -1;
      clears_seen_ = screen.clear_count();
      painted_ = true;
    }
    for (int r = 1; r <= rows; ++r) {
      int next_column = 0;  // column where the terminal's cursor stands, 0 = unknown
      for (int c = 1; c <= columns; ++c) {
        const Screen::Cell& cell = screen.at(r, c);
        Screen::Cell& shown = shown_[(r - 1) * Screen::kColumns + (c - 1)];
        if (cell == shown) continue;
        if (next_column != c) {
          out.append("\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H");
        }
        if (cell.colour != colour_) {
          append_colour(out, cell.colour);
          colour_ = cell.colour;
        }
        out.append(cp437_glyph(cell.byte));
        shown = cell;
        next_column = c + 1;
      }
    }
    int row = std::min(screen.row(), rows);
    int column = std::min(screen.column(), columns);
    out.append("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }

  // PC colour numbers in ANSI order: PC has blue at 1 and red at 4.
  static void append_colour(std::string& out, int colour) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int fg = colour & 15;
    int code = fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8];
    out.append("\x1b[0;");
    if (colour & 16) out.append("5;");
    out.append(std::to_string(code));
    out.append(";40m");
  }

  int fd_;
  bool painted_ = false;
  unsigned clears_seen_ = 0;
  int colour_ = -1;
  std::array<Screen::Cell, Screen::kRows * Screen::kColumns> shown_{};
};

}  // namespace

std::unique_ptr<Display> make_standard_output_display() {
  if (::isatty(STDOUT_FILENO)) return std::make_unique<TerminalDisplay>(STDOUT_FILENO);
  return std::make_unique<TranscriptDisplay>(STDOUT_FILENO);
}

}  // namespace quarveld

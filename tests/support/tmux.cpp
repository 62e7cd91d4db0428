#include "support/tmux.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace quarveld::test {

namespace {

// The ANSI colour order has red at 1 and blue at 4; the PC's is the other way.
int pc_colour_of_ansi(int ansi) {
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi];
}

struct Look {
  int colour = -1;
  int background = -1;
  bool blink = false;
};

// Applies one SGR sequence (its parameters, as "0;93") to `look`.
void apply_sgr(std::string_view parameters, Look& look) {
  std::vector<int> p;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = parameters.find_first_of(";:", start);
    std::string_view part = parameters.substr(start, end - start);
    p.push_back(part.empty() ? 0 : std::stoi(std::string(part)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (std::size_t i = 0; i < p.size(); ++i) {
    int n = p[i];
    if (n == 0) {
      look = Look{};
    } else if (n == 5 || n == 6) {
      look.blink = true;
    } else if (n == 25) {
      look.blink = false;
    } else if (n >= 30 && n <= 37) {
      look.colour = pc_colour_of_ansi(n - 30);
    } else if (n >= 90 && n <= 97) {
      look.colour = 8 + pc_colour_of_ansi(n - 90);
    } else if (n == 39) {
      look.colour = -1;
    } else if (n >= 40 && n <= 47) {
      look.background = pc_colour_of_ansi(n - 40);
    } else if (n >= 100 && n <= 107) {
      look.background = 8 + pc_colour_of_ansi(n - 100);
    } else if (n == 49) {
      look.background = -1;
    } else if (n == 38 || n == 48) {
      int value = -2;
      if (i + 2 < p.size() && p[i + 1] == 5) {
        int indexed = p[i + 2];
        if (indexed < 8) value = pc_colour_of_ansi(indexed);
        if (indexed >= 8 && indexed < 16) value = 8 + pc_colour_of_ansi(indexed - 8);
        i += 2;
      } else if (i + 4 < p.size() && p[i + 1] == 2) {
        i += 4;
      }
      (n == 38 ? look.colour : look.background) = value;
    }
  }
}

}  // namespace

std::string PaneCapture::text(int row) const {
  std::string line;
  std::size_t used = 0;
  for (const PaneCell& cell : rows.at(static_cast<std::size_t>(row - 1))) {
    line += cell.glyph;
    if (cell.glyph != " ") used = line.size();
  }
  line.resize(used);
  return line;
}

const PaneCell& PaneCapture::at(int row, int column) const {
  return rows.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

PaneCapture parse_pane_capture(const std::string& captured) {
  PaneCapture pane;
  Look look;
  std::size_t line_start = 0;
  while (line_start < captured.size()) {
    std::size_t line_end = captured.find('\n', line_start);
    if (line_end == std::string::npos) line_end = captured.size();
    std::string_view line(captured.data() + line_start, line_end - line_start);
    pane.raw.emplace_back(line);
    std::vector<PaneCell> cells;
    for (std::size_t i = 0; i < line.size();) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t final = line.find_first_of(
            "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
        if (final == std::string_view::npos) break;
        if (line[final] == 'm') apply_sgr(line.substr(i + 2, final - i - 2), look);
        i = final + 1;
      } else if (c == 0x1b && i + 1 < line.size() && line[i + 1] == ']') {
        // An operating system command (a hyperlink): up to BEL or ESC backslash.
        std::size_t end = line.find_first_of("\x07\x1b", i + 2);
        if (end == std::string_view::npos) break;
        i = end + (line[end] == '\x1b' ? 2 : 1);
      } else {
        std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        cells.push_back(PaneCell{std::string(line.substr(i, length)), look.colour, look.background,
                                 look.blink});
        i += length;
      }
    }
    if (cells.size() < 80) cells.resize(80);
    pane.rows.push_back(std::move(cells));
    line_start = line_end + 1;
  }
  return pane;
}

bool tmux_available() {
  return program_available("tmux");
}

TmuxPane::TmuxPane() : socket_(scratch_.at("tmux.sock")) {}

TmuxPane::~TmuxPane() {
  if (started_) tmux({"kill-server"});
}

bool TmuxPane::start(const std::string& folder, const std::string& command_line, int columns,
                     int rows) {
  ProcessResult started =
      tmux({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-s",
            "qv", "-c", folder, "/bin/sh", "-c", command_line, ";", "set", "-g", "status", "off"});
  started_ = true;
  if (!started.exited || started.status != 0) {
    ADD_FAILURE() << "tmux new-session: " << started.describe() << " " << started.errors;
    return false;
  }
  return true;
}

std::string TmuxPane::display(const std::string& format) {
  std::string out = tmux({"display-message", "-p", "-t", "qv", format}).output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

int TmuxPane::run_to_end(const std::string& folder, const std::string& command_line, int columns,
                         int rows) {
  std::string script = "printf '\\033[?25l'; " + command_line +
                       "; printf '\\033]2;quarveld-exit:%s\\033\\\\' \"$?\""
                       "; exec sleep 60";
  if (!start(folder, script, columns, rows)) return -1;
  const std::string prefix = "quarveld-exit:";
  std::string ended = wait_for_title(prefix, std::chrono::seconds(10));
  if (ended.empty()) {
    ADD_FAILURE() << "the program did not end within the time limit; the pane shows:\n"
                  << capture_with_looks();
    return -1;
  }
  return std::stoi(ended.substr(prefix.size()));
}

std::string TmuxPane::wait_for_title(std::string_view prefix, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::string now = title();
    if (now.rfind(prefix, 0) == 0) return now;
    if (std::chrono::steady_clock::now() > deadline) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TmuxPane::capture_text() {
  return tmux({"capture-pane", "-p", "-t", "qv"}).output;
}

std::string TmuxPane::capture_with_looks() {
  return tmux({"capture-pane", "-p", "-e", "-t", "qv"}).output;
}

void TmuxPane::press(const std::string& key) {
  tmux({"send-keys", "-t", "qv", key});
}

void TmuxPane::type(const std::string& letters) {
  tmux({"send-keys", "-t", "qv", "-l", letters});
}

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "qv", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxPane::close_pane() {
  tmux({"kill-pane", "-t", "qv"});
}

bool TmuxPane::wait_for_typed_input(int bytes, std::chrono::milliseconds limit) {
  std::string path = tty();
  int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open the pane's terminal " << path;
    return false;
  }
  bool waiting = false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!waiting && std::chrono::steady_clock::now() < deadline) {
    int count = 0;
    waiting = ::ioctl(fd, FIONREAD, &count) == 0 && count >= bytes;
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(fd);
  return waiting;
}

bool TmuxPane::write_to_terminal(std::string_view bytes) {
  std::string path = tty();
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open the pane's terminal " << path;
    return false;
  }
  bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written;
}

ProcessResult TmuxPane::tmux(std::vector<std::string> arguments) {
  // Not the tmux the tests may be running in: a server of this pane's own.
  std::vector<std::string> argv = {"env", "-u",        "TMUX", "tmux", "-u",
                                   "-f",  "/dev/null", "-S",   socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.time_limit = std::chrono::seconds(10);
  return run_process(argv, options);
}

}  // namespace quarveld::test

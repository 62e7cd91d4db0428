// The real binary in a real terminal: tmux gives it a pane of 80 columns and
// 25 rows, and the pane's cells, read back with their colours, must show the
// PC screen of the run: the start screen, the configuration lines, the
// status area of the last pass, the completion or abort message.
#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "driver/run.h"
#include "support/process.h"
#include "support/test_board.h"
#include "support/tmux.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using testing::continuation_line;
using testing::dos_lines;
using testing::entry_line;
using testing::PaneCapture;
using testing::PaneCell;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::program_available;
using testing::run_process;
using testing::shell_quote;
using testing::TestBoard;
using testing::TmuxPane;
using testing::visible;

constexpr const char* kBanner = "QUARVELD.EXE v1.1, uploads DIR padder, for PCBoard BBS systems.";
constexpr auto kRunTimeLimit = std::chrono::seconds(10);

// ---------------------------------------------------------------------------
// A run in the pane.

// Runs `command_line` with /bin/sh in `folder`, in a pane of 80x25, and
// waits until it has ended; gives its exit status, or -1 when it did not end
// within the time limit.  The cursor is hidden first, so that a cursor shown
// afterwards is the program's doing.  The shell then reports the status
// through the pane's title: tmux handles the pane's output in order, so once
// the title is there every byte the program wrote is on the pane.  The shell
// stays a while for the test's looks at the pane, and not much longer, so a
// server left by a killed test goes by itself.
int run_and_wait(TmuxPane& pane, const std::string& folder, const std::string& command_line) {
  std::string script = "printf '\\033[?25l'; " + command_line +
                       "; printf '\\033]2;quarveld-exit:%s\\033\\\\' \"$?\""
                       "; exec sleep 60";
  if (!pane.start(folder, script)) return -1;
  const std::string prefix = "quarveld-exit:";
  std::string title = pane.wait_for_title(prefix, kRunTimeLimit);
  if (title.empty()) {
    ADD_FAILURE() << "the program did not end within the time limit; the pane shows:\n"
                  << pane.capture_with_looks();
    return -1;
  }
  return std::stoi(title.substr(prefix.size()));
}

// ---------------------------------------------------------------------------
// Boards and what their runs must show.

// Today's date as the date stamp writes it: MM-DD-YY.
std::string stamp_today() {
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char text[16];
  ::strftime(text, sizeof text, "%m-%d-%y", &local);
  return text;
}

// A board whose run is known beforehand: one listing of two entries, so that
// entry 1 is the only pick, one pass, today's date stamped.  The listing
// folder's name has the CP437 byte 0x82, an "é" on the PC screen.
void write_fixed_board(const TestBoard& board) {
  board.write_config(
      testing::config_lines({.target = "UPLOADS\\NEWUPLDS", .stamp = 1, .folder = "DIR\x82S"}));
  board.make_folder("UPLOADS");
  board.write("DIR\x82S/DIR001",
              dos_lines({"Heron Point BBS   File Area #1",
                         entry_line("ZAPTERM3.ZIP", 214566, "03-14-94", "ZapTerm v3.0 terminal"),
                         continuation_line("Zmodem and a dialing directory."),
                         entry_line("KWIKDIAL.ARJ", 22390, "07-19-93", "Quick redial utility")}));
}

// The sample board, in a scratch copy, made to run one pass.
void copy_sample_board_for_one_pass(const TestBoard& board) {
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  std::string config = board.read("QUARVELD.CFG");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < config.size();) {
    std::size_t end = config.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the sample QUARVELD.CFG ends without CR LF";
    lines.push_back(config.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 11u);
  ASSERT_EQ(lines[8], "5") << "line 9 of the sample QUARVELD.CFG is its number of passes";
  lines[8] = "1";
  board.write_config(lines);
}

struct Row {
  int row;
  std::string text;  // "" for a row that must be blank
  int colour;        // of every cell of the text; not looked at for a blank row
};

// Checks each row's text and, cell by cell, its colour on black, not blinking.
void expect_rows(const PaneCapture& pane, const std::vector<Row>& rows) {
  for (const Row& expected : rows) {
    SCOPED_TRACE("row " + std::to_string(expected.row) +
                 ", as captured: " + visible(pane.raw.at(expected.row - 1)));
    std::string text = pane.text(expected.row);
    EXPECT_EQ(text, expected.text);
    if (text != expected.text) continue;
    int cells = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) ++cells;
    }
    for (int column = 1; column <= cells; ++column) {
      const PaneCell& cell = pane.at(expected.row, column);
      if (cell.colour != expected.colour || cell.background != 0 || cell.blink) {
        ADD_FAILURE() << "column " << column << " (" << cell.glyph << ") has colour " << cell.colour
                      << " on " << cell.background << (cell.blink ? ", blinking" : "")
                      << "; expected colour " << expected.colour << " on 0, not blinking";
        break;
      }
    }
  }
}

std::vector<Row> start_screen_rows() {
  return {{1, "", 0}, {2, kBanner, 14}, {3, kAttributionLine, 7}};
}

std::vector<Row> configuration_rows() {
  return {{4, "Loading CFG file records.", 15}, {5, "CFG file records loaded!", 15}, {6, "", 0}};
}

// Rows 19 to 25 after a run of one pass whose messages end in row 18.
std::vector<Row> completion_rows() {
  std::vector<Row> rows = {{19, "", 0}, {20, "QUARVELD.EXE Completed Successfully!", 11}};
  for (int r = 21; r <= 25; ++r) rows.push_back({r, "", 0});
  return rows;
}

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::tmux_available()) {
      GTEST_SKIP() << "tmux is not installed; the terminal tests need it (CI installs it)";
    }
  }

  // Runs the binary in `folder`; gives its exit status and the pane.
  int run_in_terminal(const std::string& folder, PaneCapture& pane) {
    int status = run_and_wait(tmux_, folder, shell_quote(QUARVELD_BINARY));
    EXPECT_EQ(tmux_.size(), "80x25");
    std::string captured = tmux_.capture_with_looks();
    pane = testing::parse_pane_capture(captured);
    EXPECT_EQ(pane.rows.size(), 25u) << visible(captured);
    EXPECT_EQ(tmux_.cursor_flag(), "1") << "the cursor hidden before the run is left hidden";
    return status;
  }

  TestBoard scratch_;  // recorded output; not the board
  TmuxPane tmux_;
};

TEST_F(TerminalRun, FixedBoardShowsEveryRowInItsColour) {
  TestBoard board;
  write_fixed_board(board);
  std::string date_before = stamp_today();
  PaneCapture pane;
  EXPECT_EQ(run_in_terminal(board.path(), pane), 0);
  ASSERT_EQ(pane.rows.size(), 25u);
  std::string date = stamp_today();
  // A run across midnight may have stamped the earlier date.
  if (pane.text(15) == "Replacing date with today's: " + date_before) date = date_before;

  expect_rows(pane, start_screen_rows());
  expect_rows(pane, configuration_rows());
  expect_rows(pane, {{7, "", 0},
                     {8, "Files to go: 0", 14},
                     {9, "Picking a DIR directory.", 7},
                     {10, "Directory DIR\u00e9S/DIR001 selected!", 7},
                     {11, "Counting Files!", 7},
                     {12, "Directory contains 2 files!", 7},
                     {13, "Selecting File # 1 of DIR\u00e9S/DIR001.", 7},
                     {14, "File description loaded -- 2 lines.", 7},
                     {15, "Replacing date with today's: " + date, 7},
                     {16, "Writing File Desc.", 7},
                     {17, "File Description Written!!", 7},
                     {18, "", 0}});
  expect_rows(pane, completion_rows());
}

TEST_F(TerminalRun, SampleBoardRunsOnePass) {
  TestBoard board;
  copy_sample_board_for_one_pass(board);
  if (HasFatalFailure()) return;
  PaneCapture pane;
  EXPECT_EQ(run_in_terminal(board.path(), pane), 0);
  ASSERT_EQ(pane.rows.size(), 25u);

  expect_rows(pane, start_screen_rows());
  expect_rows(pane, configuration_rows());
  expect_rows(pane, {{7, "", 0},
                     {8, "Files to go: 0", 14},
                     {9, "Picking a DIR directory.", 7},
                     {11, "Counting Files!", 7},
                     {16, "Writing File Desc.", 7},
                     {17, "File Description Written!!", 7},
                     {18, "", 0}});
  expect_rows(pane, completion_rows());

  // The rows that depend on the draw: the listing (DIR004 is excluded), its
  // entry count, the entry (never one of the last two), the block's length.
  const std::map<std::string, int> entries = {{"1", 12}, {"2", 8}, {"3", 7}, {"5", 10}, {"6", 14}};
  std::smatch m;
  std::string picked = pane.text(10);
  ASSERT_TRUE(std::regex_match(picked, m, std::regex("Directory DIRS/DIR00([0-9]) selected!")))
      << picked;
  std::string listing = m[1];
  ASSERT_EQ(entries.count(listing), 1u) << "picked DIR00" << listing;
  int count = entries.at(listing);
  expect_rows(
      pane, {{10, picked, 7}, {12, "Directory contains " + std::to_string(count) + " files!", 7}});

  std::string selecting = pane.text(13);
  ASSERT_TRUE(std::regex_match(
      selecting, m, std::regex("Selecting File # ([0-9]+) of DIRS/DIR00" + listing + "\\.")))
      << selecting;
  int selected = std::stoi(m[1]);
  EXPECT_GE(selected, 1);
  EXPECT_LE(selected, count - 2);

  std::string loaded = pane.text(14);
  ASSERT_TRUE(
      std::regex_match(loaded, m, std::regex("File description loaded -- ([0-9]+) lines\\.")))
      << loaded;
  int block_lines = std::stoi(m[1]);
  EXPECT_GE(block_lines, 1);
  EXPECT_LE(block_lines, 15);

  std::string stamping = pane.text(15);
  ASSERT_TRUE(std::regex_match(stamping, std::regex("Replacing date with today's: "
                                                    "[01][0-9]-[0-3][0-9]-[0-9][0-9]")))
      << stamping;
  expect_rows(pane, {{13, selecting, 7}, {14, loaded, 7}, {15, stamping, 7}});

  // The target holds that one block: as many lines as the screen said, the
  // first dated as the screen said.
  std::string target = board.read("UPLOADS/NEWUPLDS");
  ASSERT_GE(target.size(), 31u) << visible(target);
  std::size_t line_ends = 0;
  for (std::size_t at = target.find("\r\n"); at != std::string::npos;
       at = target.find("\r\n", at + 2)) {
    ++line_ends;
  }
  EXPECT_EQ(line_ends, static_cast<std::size_t>(block_lines)) << visible(target);
  EXPECT_EQ(target.substr(23, 8), stamping.substr(stamping.size() - 8)) << visible(target);
}

// An empty folder with a short path, whatever TMPDIR says, so that the
// message naming it fits in one row of the screen; removed afterwards.
class ShortFolder {
 public:
  ShortFolder() {
    char pattern[] = "/tmp/qv-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ShortFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ShortFolder(const ShortFolder&) = delete;
  ShortFolder& operator=(const ShortFolder&) = delete;

  const std::string& path() const { return path_; }  // empty when it could not be made

 private:
  std::string path_;
};

TEST_F(TerminalRun, MissingConfigurationShowsNotFoundAndStatusOne) {
  ShortFolder folder;
  ASSERT_FALSE(folder.path().empty()) << "cannot make a folder under /tmp";
  std::string not_found = "File " + folder.path() + "/QUARVELD.CFG not found!";
  PaneCapture pane;
  EXPECT_EQ(run_in_terminal(folder.path(), pane), 1);
  ASSERT_EQ(pane.rows.size(), 25u);

  expect_rows(pane, start_screen_rows());
  std::vector<Row> rows = {{4, "", 0}, {5, not_found, 15}, {6, "Program Aborted!", 15}};
  for (int r = 7; r <= 25; ++r) rows.push_back({r, "", 0});
  expect_rows(pane, rows);
}

// ---------------------------------------------------------------------------
// The terminal after the run: the program's last bytes, recorded by
// script(1) between the program and the pane, leave no colour or blink in
// force and the cursor shown.

// The program's own bytes in a typescript: script puts a line of its own
// before them and after them.
std::string program_bytes(std::string typescript) {
  if (typescript.rfind("Script started", 0) == 0) {
    std::size_t header_end = typescript.find('\n');
    typescript.erase(0, header_end == std::string::npos ? typescript.size() : header_end + 1);
  }
  std::size_t footer = typescript.rfind("\nScript done");
  if (footer != std::string::npos) typescript.erase(footer);
  return typescript;
}

struct Ending {
  std::string last_sgr = "(none)";  // parameters of the last SGR sequence
  bool printed_after_last_sgr = false;
  bool cursor_hidden = false;  // a ?25l not followed by a ?25h
};

Ending ending_of(const std::string& bytes) {
  Ending e;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t final = i + 2;
      while (final < bytes.size() && (bytes[final] < 0x40 || bytes[final] > 0x7e)) ++final;
      if (final == bytes.size()) break;
      std::string parameters = bytes.substr(i + 2, final - i - 2);
      if (bytes[final] == 'm') {
        e.last_sgr = parameters;
        e.printed_after_last_sgr = false;
      } else if (parameters == "?25" && bytes[final] == 'l') {
        e.cursor_hidden = true;
      } else if (parameters == "?25" && bytes[final] == 'h') {
        e.cursor_hidden = false;
      }
      i = final + 1;
    } else {
      if (static_cast<unsigned char>(bytes[i]) >= 0x20) e.printed_after_last_sgr = true;
      ++i;
    }
  }
  return e;
}

struct UsableCase {
  const char* name;
  bool with_configuration;
  int status;
};

void PrintTo(const UsableCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalLeftUsable : public TerminalRun, public ::testing::WithParamInterface<UsableCase> {};

TEST_P(TerminalLeftUsable, LastBytesResetTheLookAndShowTheCursor) {
  if (!program_available("script")) GTEST_SKIP() << "script(1) is not installed";
  TestBoard board;
  if (GetParam().with_configuration) write_fixed_board(board);
  std::string typescript = scratch_.at("typescript");
  // The cursor is hidden inside the typescript too, so that the program's
  // own bytes must show it again.
  std::string recorded = "printf '\\033[?25l'; exec " + shell_quote(QUARVELD_BINARY);
  int status =
      run_and_wait(tmux_, board.path(),
                   "script -q -e -c " + shell_quote(recorded) + " " + shell_quote(typescript));
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(tmux_.cursor_flag(), "1") << "the cursor hidden before the run is left hidden";

  std::string bytes = program_bytes(scratch_.read("typescript"));
  std::string tail = visible(bytes.substr(bytes.size() < 120 ? 0 : bytes.size() - 120));
  ASSERT_FALSE(bytes.empty());
  Ending e = ending_of(bytes);
  EXPECT_TRUE(e.last_sgr == "0" || e.last_sgr.empty())
      << "the last SGR sets \"" << e.last_sgr << "\"; the output ends: " << tail;
  EXPECT_FALSE(e.printed_after_last_sgr) << "the output ends: " << tail;
  EXPECT_FALSE(e.cursor_hidden) << "the output ends: " << tail;
}

INSTANTIATE_TEST_SUITE_P(Runs, TerminalLeftUsable,
                         ::testing::Values(UsableCase{"Completed", true, 0},
                                           UsableCase{"ConfigurationMissing", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarveld

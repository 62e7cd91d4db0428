// The real binary in a real terminal: tmux gives it a pane of 80 columns and
// 25 rows, and the pane's cells, read back with their colours, must show the
// PC screen of the run: the start screen, the configuration lines, the
// status area of the last pass, the completion or abort message.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/run.h"
#include "support/cases.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"
#include "support/tmux.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::fixed_board_transcript;
using test::kBanner;
using test::PaneCapture;
using test::PaneCell;
using test::ProcessOptions;
using test::ProcessResult;
using test::program_available;
using test::run_process;
using test::shell_quote;
using test::stamp_today;
using test::TestBoard;
using test::TmuxPane;
using test::visible;

// ---------------------------------------------------------------------------
// Boards and what their runs must show.

// A board whose run is known beforehand: one listing of two entries, so that
// entry 1 is the only pick, one pass, today's date stamped.  The listing
// folder's name has the CP437 byte 0x82, an "é" on the PC screen.
void write_fixed_board(const TestBoard& board) {
  board.write_config(
      test::config_lines({.target = "UPLOADS\\NEWUPLDS", .stamp = 1, .folder = "DIR\x82S"}));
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

// How the cells of a row must look: in their PC colour on black, or in the
// terminal's own colours (no colour set at all).
enum class Colours { kPc, kTerminal };

// Checks each row's text and, cell by cell, its colour, not blinking.
void expect_rows(const PaneCapture& pane, const std::vector<Row>& rows,
                 Colours colours = Colours::kPc) {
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
      int colour = colours == Colours::kPc ? expected.colour : -1;
      int background = colours == Colours::kPc ? 0 : -1;
      if (cell.colour != colour || cell.background != background || cell.blink) {
        ADD_FAILURE() << "column " << column << " (" << cell.glyph << ") has colour " << cell.colour
                      << " on " << cell.background << (cell.blink ? ", blinking" : "")
                      << "; expected colour " << colour << " on " << background << ", not blinking";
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
    if (!test::tmux_available()) {
      GTEST_SKIP() << "tmux is not installed; the terminal tests need it (CI installs it)";
    }
  }

  // Runs the binary in `folder`, with `environment` ("NAME=value ...") set
  // for it; gives its exit status and the pane.
  int run_in_terminal(const std::string& folder, PaneCapture& pane,
                      const std::string& environment = "") {
    std::string command = shell_quote(QUARVELD_BINARY);
    if (!environment.empty()) command = "env " + environment + " " + command;
    int status = tmux_.run_to_end(folder, command);
    EXPECT_EQ(tmux_.size(), "80x25");
    std::string captured = tmux_.capture_with_looks();
    pane = test::parse_pane_capture(captured);
    EXPECT_EQ(pane.rows.size(), 25u) << visible(captured);
    EXPECT_EQ(tmux_.cursor_flag(), "1") << "the cursor hidden before the run is left hidden";
    return status;
  }

  TestBoard scratch_;  // recorded output; not the board
  TmuxPane tmux_;
};

// Rows 7 to 18 after the fixed board's run, which stamped `date`.
std::vector<Row> fixed_board_pass_rows(const std::string& date) {
  return {{7, "", 0},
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
          {18, "", 0}};
}

// The date the fixed board's run stamped: today's, or `date_before` for a
// run across midnight; `stamped` is the row that shows it.
std::string stamped_date(const std::string& stamped, const std::string& date_before) {
  if (stamped == "Replacing date with today's: " + date_before) return date_before;
  return stamp_today();
}

TEST_F(TerminalRun, FixedBoardShowsEveryRowInItsColour) {
  TestBoard board;
  write_fixed_board(board);
  std::string date_before = stamp_today();
  PaneCapture pane;
  EXPECT_EQ(run_in_terminal(board.path(), pane), 0);
  ASSERT_EQ(pane.rows.size(), 25u);
  std::string date = stamped_date(pane.text(15), date_before);

  expect_rows(pane, start_screen_rows());
  expect_rows(pane, configuration_rows());
  expect_rows(pane, fixed_board_pass_rows(date));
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
  int status = tmux_.run_to_end(
      board.path(), "script -q -e -c " + shell_quote(recorded) + " " + shell_quote(typescript));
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
                         test::case_name);

// ---------------------------------------------------------------------------
// Terminals that cannot show the painted screen, and one asked for no colour.

struct PlainCase {
  const char* name;
  int columns;
  int rows;
  const char* environment;
};

void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << c.name;
}

class PlainTerminal : public TerminalRun, public ::testing::WithParamInterface<PlainCase> {};

// A terminal smaller than the screen would hide the completion and abort
// messages and let the shell's prompt land in the status area; one that
// says it understands no escape sequences would show them as text.  Both
// get the transcript: the console's lines one below the other, in the
// terminal's own colours.
TEST_P(PlainTerminal, ShowsThePlainTranscript) {
  const PlainCase& c = GetParam();
  TestBoard board;
  write_fixed_board(board);
  std::string date_before = stamp_today();
  std::string command = shell_quote(QUARVELD_BINARY);
  if (c.environment[0] != '\0') command = std::string("env ") + c.environment + " " + command;
  EXPECT_EQ(tmux_.run_to_end(board.path(), command, c.columns, c.rows), 0);
  ASSERT_EQ(tmux_.size(), std::to_string(c.columns) + "x" + std::to_string(c.rows));
  PaneCapture pane = tmux_.capture();
  ASSERT_EQ(pane.rows.size(), static_cast<std::size_t>(c.rows));

  std::vector<std::string> lines = fixed_board_transcript(stamped_date(pane.text(14), date_before));
  for (int row = 1; row <= c.rows; ++row) {
    std::string expected = row <= static_cast<int>(lines.size()) ? lines[row - 1] : "";
    EXPECT_EQ(pane.text(row), expected)
        << "row " << row << ", as captured: " << visible(pane.raw.at(row - 1));
    for (const PaneCell& cell : pane.rows[row - 1]) {
      if (cell.colour != -1 || cell.background != -1 || cell.blink) {
        ADD_FAILURE() << "row " << row << " has a cell in colour " << cell.colour << " on "
                      << cell.background << ": " << visible(pane.raw.at(row - 1));
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PlainTerminal,
                         ::testing::Values(PlainCase{"Rows24", 80, 24, ""},
                                           PlainCase{"Columns79", 79, 25, ""},
                                           PlainCase{"Dumb", 80, 25, "TERM=dumb"},
                                           PlainCase{"DumbAndLarge", 100, 30, "TERM=dumb"}),
                         test::case_name);

TEST_F(TerminalRun, NoColorPaintsTheScreenInTheTerminalsOwnColours) {
  TestBoard board;
  write_fixed_board(board);
  std::string date_before = stamp_today();
  PaneCapture pane;
  EXPECT_EQ(run_in_terminal(board.path(), pane, "NO_COLOR=1"), 0);
  ASSERT_EQ(pane.rows.size(), 25u);
  std::string date = stamped_date(pane.text(15), date_before);

  // The same screen, rows and places, only without colour.
  expect_rows(pane, start_screen_rows(), Colours::kTerminal);
  expect_rows(pane, configuration_rows(), Colours::kTerminal);
  expect_rows(pane, fixed_board_pass_rows(date), Colours::kTerminal);
  expect_rows(pane, completion_rows(), Colours::kTerminal);
}

// ---------------------------------------------------------------------------
// A long run, and what happens to its terminal while it goes on.

using namespace std::chrono_literals;

// How long a test waits for any one step of a long run.
constexpr auto kStepLimit = 20s;

// Waits until `ready` holds, looking every 20 ms; false when it did not
// within kStepLimit.
bool wait_until(const std::function<bool()>& ready) {
  auto deadline = std::chrono::steady_clock::now() + kStepLimit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool shows(TmuxPane& pane, std::string_view text) {
  return pane.capture_text().find(text) != std::string::npos;
}

// A board of 32767 passes over a listing of 2,000 entries: a run far
// longer than any test waits for.
void write_long_board(const TestBoard& board) {
  board.write_config(test::config_lines({.target = "UPLOADS/NEWUPLDS", .passes = 32767}));
  board.make_folder("UPLOADS");
  std::vector<std::string> lines = {"Heron Point BBS   File Area #2"};
  for (int i = 0; i < 2000; ++i) {
    lines.push_back(entry_line("FILE" + std::to_string(i) + ".ZIP", 1000 + i, "03-14-94",
                               "An entry of the long listing"));
  }
  board.write("DIRS/DIR001", dos_lines(lines));
}

// Whether rows 7 to 25 of `pane` hold nothing but the long run's own lines
// (or blanks), so that nothing another program wrote is left; `screen`
// gets the pane's text.  With `cut_allowed`, one row may hold the start of
// an own line up to the end of one of its items: a run ended by a signal
// stops at its next console item, which may be in the middle of a line.
bool only_the_long_runs_lines(const PaneCapture& pane, std::string& screen,
                              bool cut_allowed = false) {
  static const std::regex kOwn(
      "|Files to go: [0-9]+|Picking a DIR directory\\.|Directory DIRS/DIR001 selected!"
      "|Counting Files!|Directory contains 2000 files!|Selecting File # [0-9]+ of DIRS/DIR001\\."
      "|File description loaded -- [0-9]+ lines\\.|Writing File Desc\\."
      "|File Description Written!!");
  // The same lines cut after any of their items (a cut line's trailing
  // blank is not seen).
  static const std::regex kCut(
      "Files to go:|Directory|Directory DIRS/DIR001|Directory contains|Directory contains 2000"
      "|Selecting File #|Selecting File # [0-9]+|Selecting File # [0-9]+ of"
      "|Selecting File # [0-9]+ of DIRS/DIR001|File description loaded --"
      "|File description loaded -- [0-9]+");
  screen = std::to_string(pane.rows.size()) + " rows:\n";
  bool own = pane.rows.size() == 25;
  int cuts = 0;
  for (int row = 1; row <= static_cast<int>(pane.rows.size()); ++row) {
    std::string text = pane.text(row);
    bool this_own = row < 7 || std::regex_match(text, kOwn);
    if (!this_own && cut_allowed && cuts == 0 && std::regex_match(text, kCut)) {
      this_own = true;
      ++cuts;
    }
    screen += (this_own ? "  " : "? ") + visible(pane.raw.at(row - 1)) + "\n";
    own = own && this_own;
  }
  return own;
}

bool target_started(const TestBoard& board) {
  std::error_code missing;
  std::uintmax_t size = std::filesystem::file_size(board.at("UPLOADS/NEWUPLDS"), missing);
  return !missing && size > 0;
}

class LongRun : public TerminalRun {
 protected:
  // Starts the long board's run in an 80x25 pane, with the terminal's
  // settings recorded before and after it and its status kept; the pane's
  // title tells when that is done.  The pane's shell outlives the interrupt
  // key.
  void start() {
    write_long_board(board_);
    // The program's process id is written whole, so a reader never sees
    // half of it.
    std::string run = "echo $$ > pid.tmp && mv pid.tmp pid && exec " + shell_quote(QUARVELD_BINARY);
    std::string script = "trap : INT; stty -g > stty.before; printf '\\033[?25l'; sh -c " +
                         shell_quote(run) +
                         "; echo $? > status; stty -g > stty.after"
                         "; printf '\\033]2;quarveld-done\\033\\\\'; exec sleep 60";
    ASSERT_TRUE(tmux_.start(board_.path(), script));
    ASSERT_TRUE(wait_until([this] { return target_started(board_); }))
        << "the run did not start its passes; the pane shows:\n"
        << tmux_.capture_text();
  }

  // Breaks the run off with the interrupt key (`signal_number` 0) or with a
  // signal sent to the program; checks the status it ends with and that the
  // terminal's settings are as before.
  void break_off(int signal_number = 0) {
    if (signal_number == 0) {
      tmux_.press("C-c");
    } else {
      pid_t program = static_cast<pid_t>(std::atol(board_.read("pid").c_str()));
      ASSERT_GT(program, 1) << "no process id for the program";
      ASSERT_EQ(::kill(program, signal_number), 0);
    }
    ASSERT_FALSE(tmux_.wait_for_title("quarveld-done", kStepLimit).empty())
        << "the run did not end after the break; the pane shows:\n"
        << tmux_.capture_text();
    int status = 128 + (signal_number == 0 ? SIGINT : signal_number);
    EXPECT_EQ(board_.read("status"), std::to_string(status) + "\n");
    EXPECT_EQ(board_.read("stty.after"), board_.read("stty.before")) << "terminal settings changed";
  }

  TestBoard board_;
};

TEST_F(LongRun, KeysTypedDuringTheRunAreNotShown) {
  start();
  if (HasFatalFailure()) return;
  // Enough keys to run past column 64, where the screen never changes:
  // echoed there, they would stay for the rest of the run.
  tmux_.type(std::string(100, 'x'));
  tmux_.press("Enter");
  ASSERT_TRUE(tmux_.wait_for_typed_input(101, kStepLimit)) << "the keys did not reach the terminal";
  std::this_thread::sleep_for(300ms);  // time for an echo to reach the pane
  std::string screen = tmux_.capture_text();
  EXPECT_EQ(screen.find("xxx"), std::string::npos) << "typed keys are shown:\n" << screen;
  break_off();
}

// The signals that end a job end the run as the interrupt key does, and the
// terminal is given back the same way: echo, look and cursor as before, the
// last screen painted.
class EndOfJob : public LongRun, public ::testing::WithParamInterface<int> {};

TEST_P(EndOfJob, SignalGivesTheTerminalBack) {
  start();
  if (HasFatalFailure()) return;
  break_off(GetParam());
  EXPECT_EQ(tmux_.cursor_flag(), "1") << "the cursor hidden before the run is left hidden";
  PaneCapture pane = tmux_.capture();
  expect_rows(pane, start_screen_rows());
  expect_rows(pane, configuration_rows());
  std::string screen;
  EXPECT_TRUE(only_the_long_runs_lines(pane, screen, true)) << screen;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndOfJob, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& param_info) {
                           return std::string(param_info.param == SIGTERM  ? "Term"
                                              : param_info.param == SIGHUP ? "Hangup"
                                                                           : "Quit");
                         });

// The run is one thread: painting the terminal is the run's own work, done
// between its console lines.
TEST_F(LongRun, RunsInOneThread) {
  if (!std::string_view(QUARVELD_EMULATOR).empty()) {
    GTEST_SKIP() << "the program runs under an emulator, whose own threads share its process";
  }
  start();
  if (HasFatalFailure()) return;
  pid_t program = static_cast<pid_t>(std::atol(board_.read("pid").c_str()));
  ASSERT_GT(program, 1) << "no process id for the program";
  std::string tasks = "/proc/" + std::to_string(program) + "/task";
  if (!std::filesystem::is_directory(tasks)) GTEST_SKIP() << "this system has no " << tasks;
  for (int look = 0; look < 5; ++look) {
    std::size_t threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
      (void)entry;
      ++threads;
    }
    EXPECT_EQ(threads, 1u) << "look " << look << " during the run";
    std::this_thread::sleep_for(30ms);
  }
  break_off();
}

TEST_F(LongRun, WindowChangePaintsTheWholeScreenAgain) {
  start();
  if (HasFatalFailure()) return;
  // Text that another program left where the run's screen is blank and
  // stays blank: only a repaint in full takes it away.
  ASSERT_TRUE(tmux_.write_to_terminal("\x1b[22;30HLEFT BY ANOTHER PROGRAM"));
  ASSERT_TRUE(wait_until([this] { return shows(tmux_, "LEFT BY ANOTHER PROGRAM"); }));
  tmux_.resize(100, 30);
  std::this_thread::sleep_for(100ms);
  tmux_.resize(80, 25);
  EXPECT_TRUE(wait_until([this] { return !shows(tmux_, "LEFT BY ANOTHER PROGRAM"); }))
      << "the screen was not painted again; the pane shows:\n"
      << tmux_.capture_text();
  PaneCapture pane = tmux_.capture();
  expect_rows(pane, start_screen_rows());
  expect_rows(pane, configuration_rows());
  break_off();
}

// Ctrl+Z and fg in a shell with job control: while the run is stopped the
// shell has the terminal with its echo, and when it goes on, what the shell
// wrote meanwhile is painted over in full.  After the break the shell's
// echo is back.
TEST_F(TerminalRun, StoppedAndContinuedRunPaintsTheWholeScreenAgain) {
  if (!program_available("dash"))
    GTEST_SKIP() << "dash is not installed; it gives a shell with job control";
  TestBoard board;
  write_long_board(board);
  ASSERT_TRUE(tmux_.start(board.path(), "exec env PS1='$ ' ENV= dash -i"));
  ASSERT_TRUE(wait_until([this] { return shows(tmux_, "$"); })) << tmux_.capture_text();
  tmux_.type(shell_quote(QUARVELD_BINARY));
  tmux_.press("Enter");
  ASSERT_TRUE(wait_until([&board] { return target_started(board); }))
      << "the run did not start its passes; the pane shows:\n"
      << tmux_.capture_text();

  tmux_.press("C-z");
  ASSERT_TRUE(wait_until([this] { return shows(tmux_, "Stopped"); })) << tmux_.capture_text();
  tmux_.type("echo typed-while-stopped");
  tmux_.press("Enter");
  EXPECT_TRUE(wait_until([this] { return shows(tmux_, "$ echo typed-while-stopped"); }))
      << "what is typed to the shell is not shown; the pane shows:\n"
      << tmux_.capture_text();

  tmux_.type("fg");
  tmux_.press("Enter");
  std::string screen;
  EXPECT_TRUE(wait_until([&] { return only_the_long_runs_lines(tmux_.capture(), screen); }))
      << "the screen was not painted again; the pane shows:\n"
      << screen;
  PaneCapture pane = tmux_.capture();
  expect_rows(pane, start_screen_rows());
  expect_rows(pane, configuration_rows());

  tmux_.press("C-c");
  // Typed once the shell has the terminal again, after the program's end.
  ASSERT_TRUE(wait_until([this] { return tmux_.display("#{pane_current_command}") == "dash"; }))
      << "the program did not end after the break; the pane shows:\n"
      << tmux_.capture_text();
  tmux_.type("echo status=$?");
  tmux_.press("Enter");
  EXPECT_TRUE(wait_until([this] { return shows(tmux_, "status=130"); })) << tmux_.capture_text();
  EXPECT_TRUE(shows(tmux_, "echo status=$?")) << "the shell's echo is not back:\n"
                                              << tmux_.capture_text();
}

// ---------------------------------------------------------------------------
// Starting with too little memory, or without room for another process.

// `sweep.sh` for the board: for each TERM of `terms`, the board's run
// under limits of virtual memory from `from` KiB up, 64 KiB apart until the
// program can be loaded, then from 64 KiB below that `step` KiB apart until
// a run completes (or `to` KiB).  For each run the file runs.TERM gets its
// limit, status, and whether the terminal's echo is on after it (looked at
// by stty outside the limit); err.TERM.LIMIT its standard error.  The
// pane's shell is dash.
std::string memory_sweep_script(int from, int step, int to, const std::vector<std::string>& terms) {
  std::string script = "q=" + shell_quote(QUARVELD_BINARY) + "\n";
  for (const std::string& term : terms) {
    script += "export TERM=" + term + "\n" + "v=" + std::to_string(from) + "; step=64\n" +
              "while [ $v -le " + std::to_string(to) + " ]; do\n" +
              "  (ulimit -v $v; exec \"$q\" --version > /dev/null 2>&1); s=$?\n"
              "  if [ $s = 127 ] || [ $s = 139 ]; then s=127; else\n"
              "    (ulimit -v $v; exec \"$q\" 2> err.$TERM.$v); s=$?\n"
              "  fi\n"
              "  if stty -a | grep -q -- ' -echo '; then e=off; else e=on; fi\n"
              "  stty echo\n"
              "  echo \"$v $s $e\" >> runs.$TERM\n"
              "  [ $s = 0 ] && break\n"
              "  if [ $s != 127 ] && [ $step = 64 ]; then step=" +
              std::to_string(step) +
              "; v=$((v - 64)); fi\n"
              "  v=$((v + step))\n"
              "done\n";
  }
  return script;
}

// A run that cannot get the memory it needs, at any moment from its start
// on, ends with status 1 and error 7, through the error trap once there is
// a console to show it on (before that the trap's line on standard error is
// all there is), and gives the terminal back.  Below some limit the system
// cannot even load the program, which is not the program's doing: the
// dynamic loader of a program linked to shared libraries ends with status
// 127, and the kernel kills a process whose exec of a static program finds
// no room for it (SIGSEGV, 139).  `--version` under the same limit tells
// these from the program's own faults: its exec needs the same room, and
// such a limit counts as status 127.
TEST_F(TerminalRun, TooLittleMemoryEndsWithError7AndGivesTheTerminalBack) {
  if (!std::string_view(QUARVELD_EMULATOR).empty()) {
    GTEST_SKIP() << "the program runs under an emulator, whose own memory counts toward the limit";
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit swept here";
#endif
  // The sample board: its listings are large enough for a run to need
  // memory again after its console is up.
  TestBoard board;
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  int aborted = 0;
  int through_the_console = 0;
  // The painted screen, and the plain transcript that a terminal without
  // cursor addressing gets.
  const std::vector<std::string> terms = {"screen", "dumb"};
  board.write("sweep.sh", memory_sweep_script(256, 2, 64000, terms));
  int status = tmux_.run_to_end(board.path(), "sh sweep.sh");
  ASSERT_EQ(status, 0) << tmux_.capture_text();
  for (const std::string& term : terms) {
    SCOPED_TRACE("TERM=" + term);
    std::vector<std::string> runs;
    std::istringstream listed(board.read("runs." + term));
    for (std::string line; std::getline(listed, line);) runs.push_back(line);
    bool completed = false;
    for (const std::string& run : runs) {
      SCOPED_TRACE("ulimit -v, status, echo: " + run);
      int limit = 0;
      int run_status = -1;
      char echo[8] = {};
      ASSERT_EQ(std::sscanf(run.c_str(), "%d %d %7s", &limit, &run_status, echo), 3);
      if (run_status == 127) continue;  // the system could not load the program
      std::string errors = board.read("err." + term + "." + std::to_string(limit));
      EXPECT_EQ(std::string(echo), "on") << "the terminal was left without echo";
      EXPECT_EQ(errors.find("terminate called"), std::string::npos) << errors;
      if (run_status == 0) {
        completed = true;
        continue;
      }
      EXPECT_EQ(run_status, 1);
      EXPECT_EQ(errors.rfind("quarveld: Zorvatex Runtime error # 7", 0), 0u) << errors;
      ++aborted;
      if (errors.find(" on ") != std::string::npos) ++through_the_console;
    }
    EXPECT_TRUE(completed) << "no run completed under 64,000 KiB";
  }
  EXPECT_GT(aborted, 0) << "no limit made a run fail: the sweep proves nothing";
  EXPECT_GT(through_the_console, 0) << "no run failed once its console was up";
  std::printf("[ measured ] %d runs aborted for memory, %d of them at a file\n", aborted,
              through_the_console);
}

// As a user with no room for another process (prlimit --nproc=1), the run
// needs none: it completes, and the terminal is left as it was.
TEST_F(TerminalRun, NoRoomForAnotherProcessStillCompletes) {
  if (!std::string_view(QUARVELD_EMULATOR).empty()) {
    GTEST_SKIP() << "the program runs under an emulator, which needs threads of its own";
  }
  if (::geteuid() != 0)
    GTEST_SKIP() << "the tests do not run as root, so they cannot become another user";
  if (!program_available("setpriv") || !program_available("prlimit")) {
    GTEST_SKIP() << "setpriv and prlimit (util-linux) are needed";
  }
  TestBoard board;
  write_fixed_board(board);
  std::filesystem::permissions(board.path(), std::filesystem::perms::all,
                               std::filesystem::perm_options::add);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.path())) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
  }
  // The user nobody must reach the program where the build is; the board is
  // the pane's current directory, entered before the user changes.
  std::string why = test::cannot_run_as_nobody({QUARVELD_BINARY});
  if (!why.empty()) GTEST_SKIP() << why;
    // LeakSanitizer looks for leaks from a thread of its own at the end,
    // which this limit refuses: the sanitizers' build runs without it here.
#if defined(__SANITIZE_ADDRESS__)
  const std::string sanitizers = "ASAN_OPTIONS=detect_leaks=0 ";
#else
  const std::string sanitizers;
#endif
  std::string command = "stty -a > stty.before; " + sanitizers +
                        "setpriv --reuid=65534 --regid=65534 --clear-groups prlimit --nproc=1 " +
                        shell_quote(QUARVELD_BINARY) +
                        " 2> errors; s=$?; stty -a > stty.after; exit $s";
  int status = tmux_.run_to_end(board.path(), "sh -c " + shell_quote(command));
  EXPECT_EQ(status, 0) << tmux_.capture_text() << board.read("errors");
  EXPECT_EQ(board.read("errors"), "");
  EXPECT_EQ(board.read("stty.after"), board.read("stty.before"));
  EXPECT_NE(tmux_.capture_text().find("QUARVELD.EXE Completed Successfully!"), std::string::npos)
      << tmux_.capture_text();
}

}  // namespace
}  // namespace quarveld

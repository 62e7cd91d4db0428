// The Windows program, quarveld.exe, under Wine: in an 80x25 terminal pane
// and with its output redirected, against the Linux program of the same
// source, both at one frozen moment so that both draw the same sequence;
// and Windows' own rules: device names, long paths, CR LF line ends, the
// words of --help and the nightly task of the zip.
//
// Needs the Windows build (cmake --workflow --preset windows), Wine,
// faketime and tmux, and qemu-user to run a static Linux program at that
// moment; each test says which one is missing and skips.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/run.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"
#include "support/tmux.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::kBanner;
using test::PaneCapture;
using test::PaneCell;
using test::ProcessOptions;
using test::shell_quote;
using test::StandardOutput;
using test::TestBoard;
using test::TmuxPane;
using test::visible;

// The moment both programs see: the seed comes from the time of day.
constexpr const char* kMoment = "2026-12-22 10:00:00";
constexpr auto kRunTimeLimit = std::chrono::seconds(60);

// Wine with the prefix of this test's own, and its server started before
// the runs and stopped after them, so that no Wine process outlives the test.
class WineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string_view(QUARVELD_WINDOWS_BINARY).empty()) {
      GTEST_SKIP() << "no Windows program was given: build it (cmake --workflow --preset windows)"
                      " and configure this build with -DQUARVELD_WINDOWS_BINARY=<its quarveld.exe>";
    }
    if (!std::filesystem::exists(QUARVELD_WINDOWS_BINARY)) {
      GTEST_SKIP() << QUARVELD_WINDOWS_BINARY << " is not there; build it with cmake --workflow"
                   << " --preset windows";
    }
    for (const char* program : {"wine", "wineserver", "faketime", "tmux"}) {
      if (!test::program_available(program)) {
        GTEST_SKIP() << program << " is not installed (CI installs it)";
      }
    }
    if (std::string_view(QUARVELD_FROZEN_CLOCK_EMULATOR).ends_with("-NOTFOUND")) {
      GTEST_SKIP() << "the Linux program is static, so faketime reaches its clock only under "
                      "qemu-user, which is not installed (CI installs it)";
    }
    environment_ = "WINEPREFIX=" + shell_quote(QUARVELD_WINE_PREFIX) + " WINEDEBUG=-all ";
    ProcessOptions options;
    options.time_limit = std::chrono::seconds(120);  // a new prefix takes a while
    auto started = test::run_bash(
        environment_ + "sh " + shell_quote(QUARVELD_WINE_SERVER) + " start", options);
    ASSERT_TRUE(started.exited && started.status == 0) << started.describe() << started.errors;
  }

  void TearDown() override {
    if (!environment_.empty()) {
      test::run_bash(environment_ + "sh " + shell_quote(QUARVELD_WINE_SERVER) + " stop");
    }
  }

  // The command line that runs the Windows program under Wine, on the
  // machine's own clock.
  std::string windows_program() const {
    return environment_ + "wine " + shell_quote(QUARVELD_WINDOWS_BINARY);
  }

  // Options for a program run in `board`'s folder, with the time a run
  // under Wine may take.
  static ProcessOptions in_board(const TestBoard& board) {
    ProcessOptions options;
    options.time_limit = kRunTimeLimit;
    options.working_directory = board.path();
    return options;
  }

  struct CheckAndRun {
    test::ProcessResult check;
    test::ProcessResult run;
  };

  // The check, then a run, of the Windows program in `board`'s folder.
  CheckAndRun check_and_run(const TestBoard& board) const {
    ProcessOptions options = in_board(board);
    CheckAndRun both;
    both.check = test::run_bash(windows_program() + " --check", options);
    both.run = test::run_bash(windows_program(), options);
    return both;
  }

  // The command line that runs `program` at the frozen moment; the Windows
  // one under Wine.
  std::string at_the_moment(bool windows) const {
    std::string frozen = "NO_FAKE_STAT=1 faketime -f " + shell_quote(kMoment) + " ";
    if (windows) return environment_ + frozen + "wine " + shell_quote(QUARVELD_WINDOWS_BINARY);
    // A build under AddressSanitizer wants its runtime loaded first, and
    // faketime comes before it.  A static program takes no preloaded
    // library: it runs under qemu-user, whose clock calls faketime reaches
    // (qemu's prefix "/" as in the cross build).
    std::string emulator = QUARVELD_FROZEN_CLOCK_EMULATOR;
    if (!emulator.empty()) emulator = shell_quote(emulator) + " -L / ";
    return "ASAN_OPTIONS=verify_asan_link_order=0 " + frozen + emulator +
           shell_quote(QUARVELD_BINARY);
  }

  // Runs the program in a pane of 80x25 in `folder`, with `arguments` and
  // `environment` (VAR=value ... before it); gives its exit status (-1 when
  // it did not end) and what the pane shows.
  int run_in_pane(const std::string& folder, bool windows, PaneCapture& pane,
                  const std::string& arguments = "", const std::string& environment = "") {
    TmuxPane tmux;
    std::string script = "printf '\\033[?25l'; " + environment + " " + at_the_moment(windows) +
                         " " + arguments +
                         "; printf '\\033]2;quarveld-exit:%s\\033\\\\' \"$?\"; exec sleep 60";
    if (!tmux.start(folder, script)) return -1;
    std::string title = tmux.wait_for_title("quarveld-exit:", kRunTimeLimit);
    std::string captured = tmux.capture_with_looks();
    pane = test::parse_pane_capture(captured);
    if (title.empty()) {
      ADD_FAILURE() << "the program did not end in time; the pane shows:\n" << visible(captured);
      return -1;
    }
    return std::stoi(title.substr(std::string("quarveld-exit:").size()));
  }

  std::string environment_;
};

// Line `number` (1 to 11) of the board's QUARVELD.CFG set to `value`.
void set_config_line(const TestBoard& board, int number, const std::string& value) {
  std::string config = board.read("QUARVELD.CFG");
  std::size_t at = 0;
  for (int line = 1; line < number; ++line) at = config.find("\r\n", at) + 2;
  config.replace(at, config.find("\r\n", at) - at, value);
  board.write("QUARVELD.CFG", config);
}

// A copy of the sample board, made to run `passes` passes.
void copy_sample_board(const TestBoard& board, const std::string& passes) {
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  set_config_line(board, 9, passes);
}

// Colour 7 on black is the console's own look: Wine shows it in the
// terminal's default colours.
bool same_look(const PaneCell& linux_cell, const PaneCell& windows_cell) {
  auto colour = [](int c) { return c == 7 ? -1 : c; };
  auto background = [](int b) { return b == 0 ? -1 : b; };
  return colour(linux_cell.colour) == colour(windows_cell.colour) &&
         background(linux_cell.background) == background(windows_cell.background);
}

// "DIRS/DIR001" on Linux is "DIRS\DIR001" on Windows.
std::string with_backslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// Text with each LF that ends a line as CR LF, as Windows ends lines of text.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Whether every line of `text` ends with CR LF: no LF without its CR, no CR
// doubled, and the last line ended too.
bool ends_every_line_with_crlf(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', lf + 1)) {
    if (lf == 0 || text[lf - 1] != '\r') return false;
    if (lf >= 2 && text[lf - 2] == '\r') return false;
  }
  return true;
}

TEST_F(WineRun, OnePassShowsTheSameScreenInTheSameColoursAsOnLinux) {
  TestBoard linux_board;
  TestBoard windows_board;
  copy_sample_board(linux_board, "1");
  copy_sample_board(windows_board, "1");
  PaneCapture linux_pane;
  PaneCapture windows_pane;
  ASSERT_EQ(run_in_pane(linux_board.path(), false, linux_pane), 0);
  ASSERT_EQ(run_in_pane(windows_board.path(), true, windows_pane), 0);
  ASSERT_EQ(windows_pane.rows.size(), 25u);

  // The start screen, the configuration's lines and the completion message.
  EXPECT_EQ(windows_pane.text(1), "");
  EXPECT_EQ(windows_pane.text(2), kBanner);
  EXPECT_EQ(windows_pane.text(3), kAttributionLine);
  EXPECT_EQ(windows_pane.text(4), "Loading CFG file records.");
  EXPECT_EQ(windows_pane.text(5), "CFG file records loaded!");
  EXPECT_EQ(windows_pane.text(8), "Files to go: 0");
  EXPECT_EQ(windows_pane.text(20), "QUARVELD.EXE Completed Successfully!");
  EXPECT_EQ(windows_pane.at(2, 1).colour, 14);
  EXPECT_EQ(windows_pane.at(4, 1).colour, 15);
  EXPECT_EQ(windows_pane.at(8, 1).colour, 14);
  EXPECT_EQ(windows_pane.at(20, 1).colour, 11);

  // Every row as on Linux, paths with "\", every cell in the same colour.
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE("row " + std::to_string(r) + ": " + visible(windows_pane.raw.at(r - 1)));
    EXPECT_EQ(windows_pane.text(r), with_backslashes(linux_pane.text(r)));
    for (int c = 1; c <= 80; ++c) {
      if (!same_look(linux_pane.at(r, c), windows_pane.at(r, c))) {
        ADD_FAILURE() << "column " << c << " has colour " << windows_pane.at(r, c).colour << " on "
                      << windows_pane.at(r, c).background << ", on Linux "
                      << linux_pane.at(r, c).colour << " on " << linux_pane.at(r, c).background;
        break;
      }
    }
  }
  EXPECT_EQ(windows_board.read("UPLOADS/NEWUPLDS"), linux_board.read("UPLOADS/NEWUPLDS"));
}

// The check's lines on a console: the same text as on Linux, each in its
// colour (the console's own colours under NO_COLOR), and never an escape
// sequence shown as text.
TEST_F(WineRun, CheckOnAConsoleShowsItsLinesInTheirColoursAndNoEscapeBytes) {
  TestBoard linux_board;
  TestBoard windows_board;
  copy_sample_board(linux_board, "1");
  copy_sample_board(windows_board, "1");
  for (const char* no_color : {"", "NO_COLOR=1"}) {
    SCOPED_TRACE(*no_color ? no_color : "colours");
    PaneCapture linux_pane;
    PaneCapture windows_pane;
    ASSERT_EQ(run_in_pane(linux_board.path(), false, linux_pane, "--check", no_color), 0);
    ASSERT_EQ(run_in_pane(windows_board.path(), true, windows_pane, "--check", no_color), 0);
    int coloured = 0;
    for (int r = 1; r <= 25; ++r) {
      SCOPED_TRACE("row " + std::to_string(r) + ": " + visible(windows_pane.raw.at(r - 1)));
      std::string text = windows_pane.text(r);
      EXPECT_EQ(text.find("[0;"), std::string::npos);
      EXPECT_EQ(text.find("\u2190"), std::string::npos) << "an escape shown as its glyph";
      EXPECT_EQ(text, with_backslashes(linux_pane.text(r)));
      if (text.empty()) continue;
      int c = static_cast<int>(text.find_first_not_of(' ')) + 1;  // the line's first letter
      int colour = windows_pane.at(r, c).colour;
      if (colour != -1 && colour != 7) ++coloured;
      EXPECT_TRUE(same_look(linux_pane.at(r, c), windows_pane.at(r, c)))
          << "colour " << colour << ", on Linux " << linux_pane.at(r, c).colour;
    }
    if (*no_color) {
      EXPECT_EQ(coloured, 0);
    } else {
      EXPECT_GT(coloured, 0) << "no line of the check is coloured";
    }
  }
}

// A PC byte in the listing folder's name reaches the folder whose name holds
// that character and shows as its glyph; PC bytes of an entry reach the
// target unchanged.
TEST_F(WineRun, PcBytesNameTheirFolderShowAsGlyphsAndAreCopiedUnchanged) {
  auto write_board = [](const TestBoard& board) {
    board.write_config(
        test::config_lines({.target = "UPLOADS\\NEWUPLDS", .stamp = 1, .folder = "DIR\x82S"}));
    board.make_folder("UPLOADS");
    board.write("DIR\x82S/DIR001",
                test::dos_lines({test::entry_line("ZAPTERM3.ZIP", 214566, "03-14-94",
                                                  "Smiles \x01\x02, boxes \xb0\xdb\xc9\xcd"),
                                 test::continuation_line("Gr\x81\xe1"
                                                         "e"),
                                 test::entry_line("KWIKDIAL.ARJ", 22390, "07-19-93", "Next")}));
  };
  TestBoard linux_board;
  TestBoard windows_board;
  write_board(linux_board);
  // The Windows program's folder is named by the character, as Windows
  // names it.
  write_board(windows_board);
  std::filesystem::rename(std::filesystem::path(windows_board.at("DIR\x82S")),
                          std::filesystem::path(windows_board.path()) / u8"DIR\u00e9S");
  PaneCapture linux_pane;
  PaneCapture windows_pane;
  ASSERT_EQ(run_in_pane(linux_board.path(), false, linux_pane), 0);
  ASSERT_EQ(run_in_pane(windows_board.path(), true, windows_pane), 0);
  EXPECT_EQ(windows_pane.text(10), "Directory DIR\u00e9S\\DIR001 selected!");
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(windows_pane.text(r), with_backslashes(linux_pane.text(r))) << "row " << r;
  }
  EXPECT_EQ(windows_board.read("UPLOADS/NEWUPLDS"), linux_board.read("UPLOADS/NEWUPLDS"));
}

TEST_F(WineRun, RedirectedRunWritesTheSameTargetAndTranscriptAsOnLinux) {
  TestBoard linux_board;
  TestBoard windows_board;
  copy_sample_board(linux_board, "5");
  copy_sample_board(windows_board, "5");
  ProcessOptions options;
  options.time_limit = kRunTimeLimit;
  options.working_directory = linux_board.path();
  auto on_linux = test::run_bash(at_the_moment(false), options);
  options.working_directory = windows_board.path();
  auto on_windows = test::run_bash(at_the_moment(true), options);
  ASSERT_TRUE(on_linux.exited && on_linux.status == 0) << on_linux.describe();
  ASSERT_TRUE(on_windows.exited && on_windows.status == 0)
      << on_windows.describe() << on_windows.errors;

  // Windows lines of text end with CR LF, Linux ones with LF.
  EXPECT_EQ(visible(on_windows.output), visible(with_crlf(with_backslashes(on_linux.output))));
  std::string target = windows_board.read("UPLOADS/NEWUPLDS");
  EXPECT_EQ(target, linux_board.read("UPLOADS/NEWUPLDS"));
  EXPECT_GE(target.size(), 5u * 60u) << visible(target);
}

// A target that Windows takes for a device is judged by its name, by the
// check and the run alike: NUL takes the blocks, as /dev/null does on
// Linux; the console, the printer and the ports (the modem) are refused
// with 75 before anything is opened, in any folder and with any extension.
TEST_F(WineRun, ADeviceAsTheTargetIsJudgedByItsName) {
  const struct {
    const char* target;
    bool taken;
  } cases[] = {
      {"CON", false},  {"CONOUT$", false}, {"PRN", false},  {"AUX", false},
      {"COM1", false}, {"COM9", false},    {"LPT1", false}, {"UPLOADS\\CON.LST", false},
      {"NUL", true},   {"nul.txt", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TestBoard board;
    copy_sample_board(board, "2");
    set_config_line(board, 6, c.target);
    std::string listing_before = board.read("UPLOADS/NEWUPLDS");
    auto [check, run] = check_and_run(board);
    ASSERT_TRUE(check.exited && run.exited) << check.describe() << " " << run.describe();

    std::string target_line = "Target " + std::string(c.target) + ": ";
    target_line += c.taken ? "not a plain file; a run writes to it all the same"
                           : "a device: a run aborts (error 75)";
    // The check wraps a long line at a blank, going on under its text.
    std::string unwrapped = std::regex_replace(check.output, std::regex("\r?\n {6,}"), " ");
    EXPECT_NE(unwrapped.find(target_line), std::string::npos) << visible(check.output);
    EXPECT_EQ(check.status, c.taken ? 0 : 1) << visible(check.output);
    EXPECT_EQ(run.status, c.taken ? 0 : 1) << visible(run.output);
    std::string said =
        c.taken ? "QUARVELD.EXE Completed Successfully!" : "Zorvatex Runtime error # 75 ";
    EXPECT_NE(run.output.find(said), std::string::npos) << visible(run.output);
    // No file of the device's name was made, and the board's upload
    // listing is as it was.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board.at("UPLOADS")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), listing_before);
  }
}

// A target another program holds open sharing it with nobody: the check
// says so on its target line with status 1, the run ends with 70 as the
// check foretold, and neither touches the target.
TEST_F(WineRun, ATargetAnotherProgramHoldsWithoutSharingIsFoundByTheCheck) {
  std::filesystem::path holder =
      std::filesystem::path(QUARVELD_WINDOWS_BINARY).parent_path() / "tests" / "hold_file.exe";
  if (!std::filesystem::exists(holder)) {
    GTEST_SKIP() << holder << " is not there; build it with cmake --workflow --preset windows";
  }
  TestBoard board;
  copy_sample_board(board, "2");
  std::string listing_before = board.read("UPLOADS/NEWUPLDS");
  ProcessOptions options = in_board(board);
  std::string program = windows_program();
  // The holder keeps the target until RELEASE is there; each program's
  // status follows its output, after a line of its own.
  std::string script = environment_ + "wine " + shell_quote(holder.string()) +
                       " 'UPLOADS\\NEWUPLDS' RELEASE > held.txt & "
                       "for i in $(seq 600); do grep -q holding held.txt && break; sleep 0.1; "
                       "done; cat held.txt; " +
                       program + " --check; s=$?; echo; echo \"check-status:$s\"; " + program +
                       "; s=$?; echo; echo \"run-status:$s\"; : > RELEASE; wait";
  auto held = test::run_bash(script, options);
  ASSERT_TRUE(held.exited) << held.describe();
  ASSERT_NE(held.output.find("holding"), std::string::npos) << visible(held.output);
  std::string unwrapped = std::regex_replace(held.output, std::regex("\r?\n {6,}"), " ");
  EXPECT_NE(unwrapped.find("Target UPLOADS\\NEWUPLDS: held by another program: a run aborts "
                           "(error 70) at its first write"),
            std::string::npos)
      << visible(held.output);
  EXPECT_NE(held.output.find("check-status:1"), std::string::npos) << visible(held.output);
  EXPECT_NE(held.output.find("Zorvatex Runtime error # 70 "), std::string::npos)
      << visible(held.output);
  EXPECT_NE(held.output.find("run-status:1"), std::string::npos) << visible(held.output);
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), listing_before);

  // Let go of, the target is fine again.
  auto check = test::run_bash(program + " --check", options);
  ASSERT_TRUE(check.exited) << check.describe();
  EXPECT_EQ(check.status, 0) << visible(check.output);
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), listing_before);
}

// A name that Windows refuses gives 64, before anything is opened, and the
// check's line and the run's line on standard error name what made it so:
// each character that gives 64 is among the words of both.
TEST_F(WineRun, ANameWindowsRefusesIsToldByWhatMakesItSo) {
  const struct {
    const char* target;
    const char* named;
  } cases[] = {
      {"UPLOADS\\A<B", "\"<\""},
      {"UPLOADS\\A>B", "\">\""},
      {"UPLOADS\\A|B", "\"|\""},
      {"UPLOADS\\A\"B", "a double quote"},
      {"UPLOADS\\A\x01"
       "B",
       "a control character"},
      {"UPLOADS\\OUT:X", "a \":\" but after the drive letter"},
      {"UPLOADS\\A*B", "\"*\""},
      {"UPLOADS\\A?B", "\"?\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(visible(c.target));
    TestBoard board;
    copy_sample_board(board, "2");
    set_config_line(board, 6, c.target);
    std::string listing_before = board.read("UPLOADS/NEWUPLDS");
    auto [check, run] = check_and_run(board);
    ASSERT_TRUE(check.exited && run.exited) << check.describe() << " " << run.describe();

    std::string unwrapped = std::regex_replace(check.output, std::regex("\r?\n {6,}"), " ");
    std::size_t at = unwrapped.find(": not a usable file name (empty, or holding ");
    ASSERT_NE(at, std::string::npos) << visible(check.output);
    std::string line = unwrapped.substr(at, unwrapped.find('\n', at) - at);
    EXPECT_NE(line.find(c.named), std::string::npos) << visible(line);
    EXPECT_NE(line.find("a run aborts (error 64)"), std::string::npos) << visible(line);
    EXPECT_EQ(check.status, 1) << visible(check.output);

    EXPECT_EQ(run.status, 1) << visible(run.output);
    EXPECT_NE(run.output.find("Zorvatex Runtime error # 64 "), std::string::npos)
        << visible(run.output);
    EXPECT_NE(run.errors.find("Zorvatex Runtime error # 64 on "), std::string::npos)
        << visible(run.errors);
    EXPECT_NE(run.errors.find(" -- an empty name, or one holding "), std::string::npos)
        << visible(run.errors);
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << visible(run.errors);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board.at("UPLOADS")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), listing_before);
  }
}

// Listings and a target some 700 characters down the folders: far beyond
// the 260 of a plain Windows path, within the 1006 of a configured path.
TEST_F(WineRun, ListingsAndTargetSevenHundredCharactersDownTheFolders) {
  TestBoard board;
  copy_sample_board(board, "3");
  std::string deep;
  for (char c = 'A'; c < 'A' + 11; ++c) deep += std::string(60, c) + "\\";
  std::string linux_deep = deep;
  for (char& ch : linux_deep) {
    if (ch == '\\') ch = '/';
  }
  std::filesystem::create_directories(board.at(linux_deep));
  std::filesystem::rename(board.at("DIRS"), board.at(linux_deep + "DIRS"));
  std::string target = board.path() + "/" + linux_deep + "NEWUPLDS";
  // The target absolute, as the Windows program sees the test folder: on
  // Wine's drive Z.
  std::string windows_target = "Z:" + with_backslashes(target);
  set_config_line(board, 6, windows_target);
  set_config_line(board, 11, deep + "DIRS");
  ASSERT_GT(windows_target.size(), 700u);
  ASSERT_LE(windows_target.size(), 1006u);

  ProcessOptions options = in_board(board);
  std::string program = windows_program();
  auto check = test::run_bash(program + " --check", options);
  EXPECT_TRUE(check.exited && check.status == 0) << check.describe() << visible(check.output);
  auto run = test::run_bash(program, options);
  ASSERT_TRUE(run.exited && run.status == 0) << run.describe() << visible(run.output);
  EXPECT_NE(run.output.find("Directory " + deep + "DIRS\\DIR00"), std::string::npos)
      << visible(run.output);
  std::ifstream written(target, std::ios::binary);
  std::string blocks((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_GE(blocks.size(), 3u * 60u) << visible(blocks);
}

// Every line of text the program writes to standard output and standard
// error ends with CR LF on Windows: the answers to --help and --version, the
// refusal of an argument, the check's report, a run's transcript and the
// line on standard error that tells why a run ended.  --help names the
// keys that end a run on Windows, and the manual in the zip.
TEST_F(WineRun, EveryLineOfTextEndsWithCrLf) {
  TestBoard board;
  copy_sample_board(board, "2");
  ProcessOptions options = in_board(board);
  std::string program = windows_program();

  auto help = test::run_bash(program + " --help", options);
  auto version = test::run_bash(program + " --version", options);
  auto refused = test::run_bash(program + " --dry-run", options);
  auto check = test::run_bash(program + " --check", options);
  auto run = test::run_bash(program, options);
  set_config_line(board, 11, "MISSING");
  auto aborted = test::run_bash(program + " >run.log", options);
  // The crontab's way: one log for both, which gets the line once, after
  // the console's lines.
  auto shared = test::run_bash(program + " >shared.log 2>&1", options);
  ASSERT_TRUE(help.exited && version.exited && refused.exited && check.exited && run.exited &&
              aborted.exited && shared.exited);
  std::string shared_log = board.read("shared.log");
  std::size_t line_at = shared_log.find("quarveld: File MISSING\\DIR00");
  EXPECT_NE(line_at, std::string::npos) << visible(shared_log);
  EXPECT_EQ(shared_log.rfind("quarveld:"), line_at) << visible(shared_log);
  EXPECT_LT(shared_log.find("Program Aborted!\r\n"), line_at) << visible(shared_log);

  const struct {
    const char* what;
    const std::string& text;
  } texts[] = {
      {"--help", help.output},         {"--version", version.output},
      {"the refusal", refused.errors}, {"--check", check.output},
      {"the transcript", run.output},  {"the standard-error line", aborted.errors},
  };
  for (const auto& t : texts) {
    EXPECT_TRUE(ends_every_line_with_crlf(t.text)) << t.what << ": " << visible(t.text);
  }
  EXPECT_EQ(version.output, "quarveld " QUARVELD_VERSION "\r\n");
  EXPECT_EQ(refused.status, 64);
  EXPECT_EQ(refused.errors, "quarveld: unknown argument '--dry-run'; see quarveld --help\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\r\nQUARVELD.EXE Completed Successfully!\r\n"), std::string::npos);
  EXPECT_EQ(aborted.status, 1);
  EXPECT_EQ(aborted.errors.rfind("quarveld: File MISSING\\DIR00", 0), 0u) << aborted.errors;
  EXPECT_NE(aborted.errors.find(" not found! -- "), std::string::npos) << aborted.errors;

  // Windows' words: its keys, no POSIX signals, the manual beside the program.
  EXPECT_NE(help.output.find("130 ended by Ctrl+C or Ctrl+Break"), std::string::npos)
      << help.output;
  for (const char* posix : {"SIGHUP", "SIGQUIT", "SIGTERM", "129", "131", "143", "quarveld(1)"}) {
    EXPECT_EQ(help.output.find(posix), std::string::npos) << posix;
  }
  EXPECT_NE(help.output.find("quarveld.txt"), std::string::npos) << help.output;
}

// The Task Scheduler's example: a task that starts the nightly script in the
// board's folder every day, and the script, which runs the check, runs the
// board only when the check found nothing, tells each status by name in
// quarveld.log and ends with the status of its last step.
TEST_F(WineRun, TheNightlyTaskTellsEachStatusApart) {
  std::string examples = std::string(QUARVELD_EXAMPLES) + "/windows/";
  std::ifstream xml(examples + "quarveld-nightly.xml", std::ios::binary);
  std::string task((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
  for (const char* part : {"<CalendarTrigger>", "<DaysInterval>1</DaysInterval>",
                           "quarveld-nightly.cmd</Command>", "<WorkingDirectory>"}) {
    EXPECT_NE(task.find(part), std::string::npos) << part;
  }

  const struct {
    const char* name;
    int line;
    std::string value;
    int status;
    std::vector<std::string> told;
  } cases[] = {
      {"a fine board",
       9,
       "2",
       0,
       {"quarveld check found nothing that could halt or abort a run: status 0\r\n",
        "quarveld run completed: status 0\r\n"}},
      {"a missing listing folder",
       11,
       "MISSING",
       1,
       {"quarveld check found what would abort a run: status 1, no run made\r\n"}},
      {"no listing to pick",
       8,
       "0",
       2,
       {"quarveld check found what would halt a run: status 2, no run made\r\n"}},
  };
  std::string program =
      "Z:" + with_backslashes(std::filesystem::absolute(QUARVELD_WINDOWS_BINARY).string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    copy_sample_board(board, "2");
    set_config_line(board, c.line, c.value);
    std::filesystem::copy_file(examples + "quarveld-nightly.cmd", board.at("quarveld-nightly.cmd"));
    ProcessOptions options = in_board(board);
    auto night = test::run_bash(
        environment_ + "QUARVELD=" + shell_quote(program) + " wine cmd /c quarveld-nightly.cmd",
        options);
    ASSERT_TRUE(night.exited) << night.describe();
    EXPECT_EQ(night.status, c.status);
    std::string log = board.read("quarveld.log");
    for (const std::string& line : c.told) {
      EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << visible(log);
    }
    EXPECT_EQ(log.find("quarveld run") != std::string::npos, c.status == 0) << visible(log);
    EXPECT_EQ(log.rfind("==== ", 0), 0u) << visible(log);
  }
}

// The blocks of the sample board's listings by the file name of their entry
// line: the continuation lines that must follow it in a copied block (the
// first 14 of a longer one).
std::map<std::string, std::vector<std::string>> sample_blocks() {
  std::map<std::string, std::vector<std::string>> blocks;
  for (const auto& listing :
       std::filesystem::directory_iterator(std::string(QUARVELD_EXAMPLES) + "/board/DIRS")) {
    std::ifstream in(listing.path(), std::ios::binary);
    std::string line;
    std::vector<std::string>* block = nullptr;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool continuation = line.size() > 31 && line.compare(0, 31, std::string(31, ' ')) == 0;
      if (continuation && block != nullptr) {
        if (block->size() < 14) block->push_back(line);  // a block copies 14 at most
      } else if (line.size() > 31 && line[25] == '-' && line[28] == '-') {
        block = &blocks[line.substr(0, 12)];
        block->clear();
      } else {
        block = nullptr;
      }
    }
  }
  return blocks;
}

TEST_F(WineRun, BreakKeyEndsTheRunWithStatus130AndWholeBlocks) {
  TestBoard board;
  copy_sample_board(board, "32767");
  TmuxPane tmux;
  // The clock runs here: Wine's console shows its cells on a timer.  Wine
  // leaves the terminal's interrupt key on, so the shell gets SIGINT too:
  // bash waits for the program and goes on when it ended by itself.
  std::string script =
      windows_program() + "; printf '\\033]2;quarveld-exit:%s\\033\\\\' \"$?\"; exec sleep 60";
  ASSERT_TRUE(tmux.start(board.path(), "exec bash -c " + shell_quote(script)));
  // Ctrl+C once some blocks have been written.
  bool written = false;
  for (int i = 0; i < 300 && !written; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::error_code ignored;
    written = std::filesystem::file_size(board.at("UPLOADS/NEWUPLDS"), ignored) > 4000;
  }
  ASSERT_TRUE(written) << tmux.capture_text();
  tmux.press("C-c");
  std::string title = tmux.wait_for_title("quarveld-exit:", kRunTimeLimit);
  ASSERT_FALSE(title.empty()) << "the run did not end after Ctrl+C:\n" << tmux.capture_text();
  EXPECT_EQ(title, "quarveld-exit:130");
  std::string shown = tmux.capture_text();
  EXPECT_NE(shown.find(kBanner), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Aborted"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Completed"), std::string::npos) << shown;

  // Whole blocks only: each entry line followed by all its continuation
  // lines, and nothing after the last block's CR LF.
  const auto blocks = sample_blocks();
  std::string target = board.read("UPLOADS/NEWUPLDS");
  ASSERT_GE(target.size(), 2u);
  EXPECT_EQ(target.substr(target.size() - 2), "\r\n");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < target.size();) {
    std::size_t end = target.find("\r\n", at);
    if (end == std::string::npos) end = target.size();
    lines.push_back(target.substr(at, end - at));
    at = end + 2;
  }
  int copied = 0;
  for (std::size_t i = 0; i < lines.size(); ++copied) {
    auto block = blocks.find(lines[i].substr(0, 12));
    ASSERT_NE(block, blocks.end()) << "line " << i + 1 << " starts no block: " << lines[i];
    ++i;
    for (const std::string& continuation : block->second) {
      ASSERT_LT(i, lines.size()) << "the last block is cut after line " << i;
      ASSERT_EQ(lines[i], continuation) << "line " << i + 1;
      ++i;
    }
  }
  EXPECT_GE(copied, 10);
  EXPECT_LT(copied, 32767);
}

}  // namespace
}  // namespace quarveld

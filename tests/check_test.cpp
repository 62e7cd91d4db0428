// The real binary's preflight check, `quarveld --check`: the lines it prints
// for a board, the status that tells what a run would meet, and the proof
// that it changed nothing: every file and folder keeps its bytes, its
// modification time and its permissions, and nothing is created.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "failure/remedies.h"
#include "support/boards.h"
#include "support/cases.h"
#include "support/check_boards.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/test_board.h"
#include "support/tmux.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::config_lines;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::kTwoEntries;
using test::PrintTo;  // table cases print as their names
using test::ProcessResult;
using test::run_program;
using test::snapshot_differences;
using test::take_snapshot;
using test::TestBoard;
using test::TmuxPane;
using test::write_fine_board;

// Checks `board`, with its output captured as a batch job's log is, and fails the test when the
// check touched anything or told standard error anything but `errors`.
ProcessResult check_untouched(const TestBoard& board, const std::string& errors = "") {
  auto before = take_snapshot(board.path());
  ProcessResult r = run_program(board, {"--check"});
  EXPECT_EQ(snapshot_differences(before, take_snapshot(board.path())), "");
  EXPECT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.errors, errors);
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << "redirected output is plain text";
  return r;
}

// Runs the command a remedy gives, from "sed -i" to the end of `line`,
// with bash in `board`'s folder.
ProcessResult run_remedy(const TestBoard& board, const std::string& line) {
  test::ProcessOptions in_board;
  in_board.working_directory = board.path();
  return test::run_bash(line.substr(line.find("sed -i")), in_board);
}

// The check's lines as it means them: each line that carries on a longer
// one (indented by 6 blanks or more, where no line of its own starts)
// joined to it again, with the blank that the wrapping took away.  Fails the
// test for a line wider than the screen that is not a single word.
std::vector<std::string> report_lines(const ProcessResult& r) {
  std::vector<std::string> joined;
  for (const std::string& line : r.lines()) {
    EXPECT_TRUE(line.size() <= 80 ||
                line.find(' ', line.find_first_not_of(' ')) == std::string::npos)
        << "wider than 80 columns: " << line;
    std::size_t text = line.find_first_not_of(' ');
    if (!joined.empty() && text != std::string::npos && text >= 6) {
      joined.back() += " " + line.substr(text);
    } else {
      joined.push_back(line);
    }
  }
  return joined;
}

TEST(Check, SampleBoardIsFitForARun) {
  TestBoard board;
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(report_lines(r),
            (std::vector<std::string>{
                "Loading CFG file records.",
                "CFG file records loaded!",
                "Listing folder DIRS/: found",
                "    1  DIRS/DIR001     12 entries  fine",
                "    2  DIRS/DIR002      8 entries  fine; 1 rule line not counted",
                "    3  DIRS/DIR003      7 entries  fine",
                "    4  DIRS/DIR004  excluded: never picked, not read",
                "    5  DIRS/DIR005     10 entries  fine",
                "    6  DIRS/DIR006     14 entries  fine",
                "Target UPLOADS\\NEWUPLDS: found; a run rewrites it in its first pass",
                "Listings: 5 fine, 0 empty, 0 failing, 1 excluded; target fine: a run would "
                "complete.",
            }));
}

using test::BoardCase;

class CheckFinds : public ::testing::TestWithParam<BoardCase> {};

TEST_P(CheckFinds, TheLineAndTheStatusOfTheTrouble) {
  if (::geteuid() == 0 && std::string(GetParam().name) == "listing_unreadable") {
    GTEST_SKIP() << "running as root, which may read a file without read permission";
  }
  TestBoard board;
  write_fine_board(board);
  GetParam().spoil(board);
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, GetParam().status) << r.output;
  std::vector<std::string> lines = report_lines(r);
  EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end())
      << "no line \"" << GetParam().line << "\" in:\n"
      << r.output;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), GetParam().last_line);
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckFinds, ::testing::ValuesIn(test::check_boards()),
                         test::case_name);

// A bad configuration ends the check as it ends a run: the same lines from
// the error trap and its line on standard error, status 1, and nothing
// looked at beyond it.
struct ConfigCase {
  const char* name;
  void (*write)(const TestBoard&);
  std::vector<std::string> lines;  // "@" stands for the board's folder
  std::string errors;              // here too
};

std::string with_folder(std::string text, const TestBoard& board) {
  if (auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, board.path());
  return text;
}

class CheckOfABadConfiguration : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(CheckOfABadConfiguration, EndsAsARunDoes) {
  TestBoard board;
  write_fine_board(board);
  GetParam().write(board);
  ProcessResult r = check_untouched(board, with_folder(GetParam().errors, board));
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> expected;
  for (const std::string& line : GetParam().lines) expected.push_back(with_folder(line, board));
  EXPECT_EQ(report_lines(r), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, CheckOfABadConfiguration,
    ::testing::Values(
        ConfigCase{"missing",
                   [](const TestBoard& b) { std::filesystem::remove(b.at("QUARVELD.CFG")); },
                   {"", "File @/QUARVELD.CFG not found!", "Program Aborted!"},
                   "quarveld: File @/QUARVELD.CFG not found! -- error 53, the file is missing\n"},
        ConfigCase{"ten_lines",
                   [](const TestBoard& b) {
                     auto lines = config_lines(
                         {.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
                     lines.pop_back();
                     b.write_config(lines);
                   },
                   {"Loading CFG file records.",
                    "Warning: QUARVELD.CFG has 10 lines; a run reads 11, one setting each, and "
                    "ends with error 62 when there are fewer: add the missing settings",
                    "", "Zorvatex Runtime error # 62 ", "Program Aborted! -->QUARVELD.EXE."},
                   "quarveld: Zorvatex Runtime error # 62 on @/QUARVELD.CFG -- fewer than 11 "
                   "lines, or LF-only line ends\n"},
        ConfigCase{"number_out_of_range",
                   [](const TestBoard& b) {
                     b.write_config(config_lines(
                         {.target = "NEWUPLDS", .highest = 40000, .passes = 2, .stamp = 1}));
                   },
                   {"Loading CFG file records.", "", "Zorvatex Runtime error # 6 ",
                    "Program Aborted! -->QUARVELD.EXE."},
                   "quarveld: Zorvatex Runtime error # 6 on @/QUARVELD.CFG -- a number outside "
                   "-32768..32767, or a listing of more than 32767 entries\n"}));

// The largest board: every listing number a run can draw, a few listings
// there.  Each number gets its line, and the status says a run could abort.
TEST(Check, LargestBoardGivesEveryNumberItsLine) {
  TestBoard board;
  board.write_config(
      config_lines({.target = "NEWUPLDS", .highest = 32767, .passes = 2, .stamp = 1}));
  for (const char* name : {"DIRS/DIR001", "DIRS/DIR777", "DIRS/DIR32767"}) {
    board.write(name, kTwoEntries);
  }
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines = report_lines(r);
  ASSERT_EQ(lines.size(), 3u + 32767u + 2u);
  EXPECT_EQ(lines[3 + 776], "  777  DIRS/DIR777      2 entries  fine");
  EXPECT_EQ(lines[3 + 777],
            "  778  DIRS/DIR778  not found: a run that picks it aborts (error 53); "
            "highest_dir_number (line 8) below 778, or an exclusion in lines 1 to 5, keeps a run "
            "from picking it");
  EXPECT_EQ(lines[3 + 32766], "32767  DIRS/DIR32767      2 entries  fine");
  EXPECT_EQ(lines.back(),
            "Listings: 3 fine, 0 empty, 32764 failing, 0 excluded; target fine: a run could "
            "abort.");
}

using test::config_with;
using test::ended;
using test::kDoubledLineEnds;
using test::kRuledListing;
using test::warning_cases;
using test::WarningCase;

class CheckWarns : public ::testing::TestWithParam<WarningCase> {};

TEST_P(CheckWarns, OfTheTroubleInOneLine) {
  const WarningCase& c = GetParam();
  TestBoard board;
  write_fine_board(board);
  c.spoil(board);
  std::string errors = c.status == 1
                           ? "quarveld: Zorvatex Runtime error # 62 on " + board.path() +
                                 "/QUARVELD.CFG -- " + with_folder(c.error_words, board) + "\n"
                           : "";
  ProcessResult r = check_untouched(board, errors);
  EXPECT_EQ(r.status, c.status) << r.output;
  std::vector<std::string> warnings;
  for (const std::string& line : report_lines(r)) {
    if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line);
  }
  std::vector<std::string> expected = {c.warning};
  if (!c.also.empty()) expected.push_back(c.also);
  EXPECT_EQ(warnings, expected) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Troubles, CheckWarns, ::testing::ValuesIn(warning_cases()),
                         test::case_name);

// Number lines that hold a number, or nothing, are not warned of.
TEST(Check, NumberLinesThatAreNumbersOrEmptyGiveNoWarning) {
  TestBoard board;
  write_fine_board(board);
  auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
  lines[0] = "";
  lines[1] = "   ";
  lines[2] = "&H0";
  lines[3] = " 12  ";
  lines[4] = "5.0";
  lines[9] = "1E0";
  board.write_config(lines);
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
}

// A number line with more than a whole number is warned of, with the
// number a run reads there: only the number at the line's start, rounded.
TEST(Check, NumberWithTextAfterItOrAFractionIsWarnedWithHowItReads) {
  const struct {
    int line;
    const char* text;
    const char* reads;
  } cases[] = {
      {9, "1O", "as 1 (what follows the number is not read)"},
      {9, "1,000", "as 1 (what follows the number is not read)"},
      {9, "5.5", "as 6 (rounded to a whole number)"},
      {9, "1x", "as 1 (what follows the number is not read)"},
      {2, "  12abc", "as 12 (what follows the number is not read)"},
      {3, "-.5", "as 0 (rounded to a whole number)"},
      {8, "2.5 listings", "as 2 (rounded to a whole number; what follows the number is not read)"},
      {7, "1 # append", "as 1 (what follows the number is not read)"},
  };
  const char* const fields[] = {
      "excluded_dir_1", "excluded_dir_2", "excluded_dir_3",     "excluded_dir_4",  "excluded_dir_5",
      "target_listing", "always_append",  "highest_dir_number", "entries_per_run", "stamp_today"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TestBoard board;
    write_fine_board(board);
    auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    board.write_config(lines);
    ProcessResult r = check_untouched(board);
    const std::string warning = "Warning: QUARVELD.CFG line " + std::to_string(c.line) + " (" +
                                fields[c.line - 1] + ") holds \"" + c.text +
                                "\", which a run reads " + c.reads +
                                "; write the whole number alone";
    std::vector<std::string> shown = report_lines(r);
    EXPECT_NE(std::find(shown.begin(), shown.end(), warning), shown.end()) << r.output;
  }
}

// The warnings of the check's report, in their order.
std::vector<std::string> warnings_of(const ProcessResult& r) {
  std::vector<std::string> warnings;
  for (const std::string& line : report_lines(r)) {
    if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line);
  }
  return warnings;
}

// One CR CR LF after line 1 moves every later setting down a line: the
// excluded listing in line 5 is read as the target.  The line ends are
// named before what they cause, and the remedy the warning gives mends the
// file to what the sysop wrote.
TEST(Check, DoubledLineEndIsNamedAndItsRemedyMendsTheFile) {
  TestBoard board;
  write_fine_board(board);
  std::vector<std::string> lines = config_lines(
      {.excluded = {0, 0, 0, 0, 4}, .target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
  board.write("QUARVELD.CFG",
              lines[0] + "\r\r\n" + ended({lines.begin() + 1, lines.end()}, "\r\n"));
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 2) << r.output;  // line 8 reads "0": nothing can be picked
  std::vector<std::string> warnings = warnings_of(r);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          kDoubledLineEnds,
                          "Warning: QUARVELD.CFG line 7 (always_append) holds \"NEWUPLDS\", not a "
                          "number: it reads as 0; write the number meant",
                          "Warning: target \"4\" is not there: a run creates it; if the board's "
                          "listing is meant, line 6 has a typo or a blank at its end",
                      }))
      << r.output;

  if (!test::program_available("sed")) GTEST_SKIP() << "sed is not installed";
  ASSERT_FALSE(warnings.empty());
  ProcessResult mend = run_remedy(board, warnings[0]);
  ASSERT_EQ(mend.status, 0) << mend.describe() << mend.errors;
  EXPECT_EQ(test::visible(board.read("QUARVELD.CFG")), test::visible(dos_lines(lines)));
  ProcessResult mended = check_untouched(board);
  EXPECT_EQ(mended.status, 0) << mended.output;
  EXPECT_EQ(warnings_of(mended), std::vector<std::string>{}) << mended.output;
}

// The check reads QUARVELD.CFG where the loading does, in the folder it was
// started in, whatever that folder's own name holds: a "\" in it is no
// separator, so the warnings are still given.
TEST(Check, ConfigurationWarningsInAFolderWhoseNameHoldsABackslash) {
  TestBoard board;
  const std::string folder = "RUN\\HERE";
  auto lines = config_lines({.target = "NEWUPLDS", .highest = 1, .passes = 1});
  lines[2] = "none";
  board.write(folder + "/QUARVELD.CFG", dos_lines(lines));
  board.write(folder + "/DIRS/DIR001", kTwoEntries);
  board.write(folder + "/NEWUPLDS", dos_lines({"old text"}));
  auto before = take_snapshot(board.path());
  test::ProcessOptions options;
  options.working_directory = board.at(folder);
  ProcessResult r = test::run_process({QUARVELD_BINARY, "--check"}, options);
  EXPECT_EQ(snapshot_differences(before, take_snapshot(board.path())), "");
  EXPECT_EQ(r.status, 0) << r.describe();
  EXPECT_EQ(warnings_of(r),
            std::vector<std::string>{"Warning: QUARVELD.CFG line 3 (excluded_dir_3) holds "
                                     "\"none\", not a number: it reads as 0; write the number "
                                     "meant"})
      << r.output;
}

// Line ends a run reads as the sysop wrote them: CR alone, an empty line
// written as such, CR CR LF only after the eleven lines a run reads.
TEST(Check, LineEndsThatARunReadsAsWrittenGiveNoWarning) {
  std::vector<std::string> lines =
      config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
  std::vector<std::string> with_empty = lines;
  with_empty[1] = "";
  const std::pair<const char*, std::string> cases[] = {
      {"cr_alone", ended(lines, "\r")},
      {"empty_line", ended(with_empty, "\r\n")},
      {"doubled_after_the_last_setting", ended(lines, "\r\n") + "notes\r\r\nmore\r\r\n"},
      {"doubled_after_a_ctrl_z", ended(lines, "\r\n") + "\x1a" + "0\r\r\n"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TestBoard board;
    write_fine_board(board);
    board.write("QUARVELD.CFG", bytes);
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(warnings_of(r), std::vector<std::string>{}) << r.output;
  }
}

// The target is one of the board's listings however line 6 reaches it: as
// the listing's path, in other letters, through "." or a link.  A copy of a
// listing, or a listing beyond highest_dir_number, is not one.
struct TargetCase {
  const char* name;
  const char* target;
  void (*arrange)(const TestBoard&);
  const char* listing;  // what the warning says the target is; null: no such warning
};

TEST(Check, TargetThatIsAListingIsFoundHoweverLineSixNamesIt) {
  const TargetCase cases[] = {
      {"listing_path", "DIRS/DIR002", [](const TestBoard&) {}, "listing 2 (DIRS/DIR002)"},
      {"other_letters", "dirs/Dir002", [](const TestBoard&) {}, "listing 2 (DIRS/DIR002)"},
      {"dot_folder", "./DIRS/DIR002", [](const TestBoard&) {}, "listing 2 (DIRS/DIR002)"},
      {"hard_link", "NEWUPLDS",
       [](const TestBoard& b) {
         std::filesystem::remove(b.at("NEWUPLDS"));
         std::filesystem::create_hard_link(b.at("DIRS/DIR002"), b.at("NEWUPLDS"));
       },
       "listing 2 (DIRS/DIR002)"},
      {"symbolic_link", "NEWUPLDS",
       [](const TestBoard& b) {
         std::filesystem::remove(b.at("NEWUPLDS"));
         std::filesystem::create_symlink("DIRS/DIR002", b.at("NEWUPLDS"));
       },
       "listing 2 (DIRS/DIR002)"},
      {"two_numbers_one_file", "DIRS/DIR002",
       [](const TestBoard& b) {
         std::filesystem::remove(b.at("DIRS/DIR003"));
         std::filesystem::create_hard_link(b.at("DIRS/DIR002"), b.at("DIRS/DIR003"));
       },
       "listing 2 (DIRS/DIR002, and 1 more of the board's numbers)"},
      {"copy_of_a_listing", "NEWUPLDS",
       [](const TestBoard& b) { b.write("NEWUPLDS", b.read("DIRS/DIR002")); }, nullptr},
      {"beyond_the_highest_number", "DIRS/DIR004",
       [](const TestBoard& b) { b.write("DIRS/DIR004", kTwoEntries); }, nullptr},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    write_fine_board(board);
    board.write_config(config_lines({.target = c.target, .highest = 3, .passes = 1}));
    c.arrange(board);
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, 0) << r.output;
    std::string target = c.target;
    std::vector<std::string> expected = {
        "Warning: target " + target +
        " holds 2 entries, more than the 1 a run writes, and always_append (line 7) is 0: the "
        "first pass of a run empties it; unless it is a listing of its own, write 1 in line 7, "
        "or point line 6 at one"};
    if (c.listing != nullptr) {
      expected.push_back("Warning: target " + target + " is " + c.listing +
                         ", which is not excluded: a run copies entries into a listing it picks "
                         "from, after emptying it in its first pass, and may copy them again; "
                         "exclude 2 in one of lines 1 to 5, or point line 6 at a listing of its "
                         "own");
    }
    EXPECT_EQ(warnings_of(r), expected) << r.output;
  }
}

// The set-up the warnings recommend, a target of its own that each run
// rewrites, gets no warning after its runs: the target holds what a run
// wrote, and no more.
TEST(Check, TargetThatTheLastRunWroteIsNoTrouble) {
  TestBoard board;
  write_fine_board(board);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(::testing::Message() << "after run " << run);
    ProcessResult ran = run_program(board);
    ASSERT_EQ(ran.status, 0) << ran.output << ran.errors;
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
  }
}

// A run without passes leaves the target alone: nothing to warn of in it.
TEST(Check, TargetWithEntriesIsNoTroubleWithoutPasses) {
  TestBoard board;
  write_fine_board(board);
  board.write_config(config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 0}));
  board.write("NEWUPLDS", kTwoEntries + "NO END");
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("Warning: target"), std::string::npos) << r.output;
}

// A board with every one of these troubles at once: each is said once, in
// the order of the report.
TEST(Check, BoardWithEveryTroubleSaysEachOnce) {
  TestBoard board;
  write_fine_board(board);
  board.write("DIRS/DIR002", kRuledListing);
  board.write("DIRS/DIR003", kRuledListing);
  auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
  lines[0] =
      "\xEF\xBB\xBF"
      "1";
  lines[2] = "none";
  lines[6] = "yes";
  board.write_config(lines);
  board.write("NEWUPLDS", kTwoEntries + kTwoEntries + "NO END");
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> warnings;
  for (const std::string& line : report_lines(r)) {
    if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line.substr(0, 40));
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Warning: QUARVELD.CFG starts with a UTF-",
                          "Warning: QUARVELD.CFG line 3 (excluded_d",
                          "Warning: QUARVELD.CFG line 7 (always_app",
                          "Warning: target NEWUPLDS holds 4 entries",
                      }))
      << r.output;
}

// On a terminal the lines are coloured by their verdict, unless the
// terminal takes no escape sequences or the sysop asked for no colour, as
// for a run's screen.
struct TerminalCase {
  const char* name;
  const char* environment;  // for env(1)
  int colour;               // of a fine listing's line; -1: the terminal's own
};

class CheckOnATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(CheckOnATerminal, ColoursItsLinesOnlyWhereARunWould) {
  if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed";
  TestBoard board;
  write_fine_board(board);
  TmuxPane pane;
  std::string command = std::string("env ") + GetParam().environment + " " +
                        test::shell_quote(QUARVELD_BINARY) + " --check";
  ASSERT_EQ(pane.run_to_end(board.path(), command, 100, 30), 0);
  test::PaneCapture screen = pane.capture();
  int row = 0;
  for (int r = 1; r <= static_cast<int>(screen.rows.size()) && row == 0; ++r) {
    if (screen.text(r).rfind("    1  DIRS/DIR001", 0) == 0) row = r;
  }
  ASSERT_NE(row, 0) << pane.capture_text();
  EXPECT_EQ(screen.at(row, 5).colour, GetParam().colour) << pane.capture_with_looks();
}

INSTANTIATE_TEST_SUITE_P(Check, CheckOnATerminal,
                         ::testing::Values(TerminalCase{"coloured", "TERM=xterm", 10},
                                           TerminalCase{"no_color", "TERM=xterm NO_COLOR=1", -1},
                                           TerminalCase{"dumb_terminal", "TERM=dumb", -1}),
                         test::case_name);

}  // namespace
}  // namespace quarveld

namespace quarveld {
namespace {

// A listing saved by a Linux editor: the fine board's listing with LF
// line ends.  `entries` of them, so that it can be made longer than the
// longest line a run reads.
std::string lf_listing(int entries, bool header = true) {
  std::string bytes = header ? "Heron Point BBS   File Area #1\n" : "";
  for (int i = 0; i < entries; ++i) {
    bytes += entry_line("F" + std::to_string(i) + ".ZIP", 10, "01-02-94", "An entry") + "\n";
  }
  return bytes;
}

// A listing with LF-only line ends is named as such, whatever a run would
// make of its one long line, with the remedy, which mends it.  Each is a
// failing listing: a run that picks it halts, aborts, or copies the whole
// listing into the target as one entry, bare LFs and all, which fails the
// check as an abort does.
TEST(Check, ListingWithLfLineEndsIsNamedWithItsRemedy) {
  const struct {
    const char* name;
    int entries;
    const char* line;
    int status;
    const char* summary;
    bool header = true;
  } cases[] = {
      {"short: no entry", 2,
       "    2  DIRS/DIR002  LF-only line ends, which a run reads as one line with no entry (a "
       "run that picks it halts); make them CR LF with sed -i 's/\\r*$/\\r/' DIRS/DIR002",
       2, "Listings: 2 fine, 1 empty, 0 failing, 0 excluded; target fine: a run could halt."},
      {"long: a line over 1006 characters", 40,
       "    2  DIRS/DIR002  LF-only line ends, which a run reads as one line (a run that picks "
       "it aborts, error 15); make them CR LF with sed -i 's/\\r*$/\\r/' DIRS/DIR002",
       1, "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: a run could abort."},
      // Its first line is an entry's: the one line counts as one entry.
      {"no header: one entry", 2,
       "    2  DIRS/DIR002  LF-only line ends, which a run reads as one line and copies whole "
       "into the target as one entry; make them CR LF with sed -i 's/\\r*$/\\r/' DIRS/DIR002",
       1,
       "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: a run could copy lines "
       "that end in LF alone into the target.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    write_fine_board(board);
    board.write("DIRS/DIR002", lf_listing(c.entries, c.header));
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, c.status) << r.output;
    std::vector<std::string> lines = report_lines(r);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.output;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.summary);
    // The command stands whole on one line of the screen, at its end.
    std::vector<std::string> shown = r.lines();
    const std::string command = "sed -i 's/\\r*$/\\r/' DIRS/DIR002";
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [&](const std::string& l) { return l.ends_with(" " + command); }),
              shown.end())
        << r.output;

    if (!test::program_available("sed")) GTEST_SKIP() << "sed is not installed";
    ProcessResult mend = run_remedy(board, c.line);
    ASSERT_EQ(mend.status, 0) << mend.describe() << mend.errors;
    ProcessResult mended = check_untouched(board);
    EXPECT_EQ(mended.status, 0) << mended.output;
    std::string fine = "    2  DIRS/DIR002  " + std::string(c.entries < 10 ? "    " : "   ") +
                       std::to_string(c.entries) + " entries  fine";
    std::vector<std::string> after = report_lines(mended);
    EXPECT_NE(std::find(after.begin(), after.end(), fine), after.end()) << mended.output;
  }
}

// The command that a remedy gives: from "sed -i" to the end of the first
// line that holds one; empty when none does.
std::string sed_command(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (std::size_t at = line.find("sed -i"); at != std::string::npos) return line.substr(at);
  }
  return "";
}

// A file saved with LF-only line ends under a lower-case name, which the
// program finds whatever the case: the check's remedy and the run's line on
// standard error name it as the folder holds it, so that the command, run
// as printed, finds the file and mends it, and check and run then succeed.
TEST(Check, RemedyNamesTheFileAsTheFolderHoldsIt) {
  if (!test::program_available("sed")) GTEST_SKIP() << "sed is not installed";
  const struct {
    const char* name;
    const char* on_disk;  // the file with LF-only line ends
  } cases[] = {
      {"configuration", "quarveld.cfg"},
      {"listing", "DIRS/dir001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    std::vector<std::string> config = config_lines({.target = "NEWUPLDS", .highest = 1});
    if (std::string(c.on_disk) == "quarveld.cfg") {
      board.write(c.on_disk, ended(config, "\n"));
      board.write("DIRS/DIR001", kTwoEntries);
    } else {
      board.write_config(config);
      board.write(c.on_disk, lf_listing(2));
    }
    const std::string command = "sed -i 's/\\r*$/\\r/' " + std::string(c.on_disk);
    ProcessResult checked = run_program(board, {"--check"});
    EXPECT_NE(checked.status, 0) << checked.output;
    EXPECT_EQ(sed_command(report_lines(checked)), command) << checked.output;
    ProcessResult run = run_program(board);
    EXPECT_NE(run.status, 0) << run.errors;
    // The run names the configuration by its folder's absolute path.
    std::string said = sed_command({run.errors.substr(0, run.errors.find('\n'))});
    std::string file = said.substr(said.rfind(' ') + 1);
    EXPECT_EQ(said.substr(0, said.rfind(' ')), command.substr(0, command.rfind(' '))) << run.errors;
    EXPECT_TRUE(file == c.on_disk || file.ends_with("/" + std::string(c.on_disk))) << run.errors;

    test::ProcessOptions in_board;
    in_board.working_directory = board.path();
    ProcessResult mend = test::run_process({"/bin/sh", "-c", said}, in_board);
    ASSERT_EQ(mend.status, 0) << mend.describe() << mend.errors;
    ProcessResult mended = check_untouched(board);
    EXPECT_EQ(mended.status, 0) << mended.output;
    EXPECT_EQ(run_program(board).status, 0);
  }
}

// entries_per_run of 0, below 0 or a word: a run copies nothing, and the
// check says so and why, and leaves the status at what such a run ends with.
// A listing whose lines end some in LF alone, some in CR LF, is named as
// mixed, with how many lines end so and the one remedy.  A run reads such a
// line as one with the line after it and copies it as it is: where a lone
// LF lies in what a run copies with an entry (its line and the continuation
// lines of its block, up to 15 lines, ended by the next entry line or a
// rule), the listing fails the check as an LF-only one does; a lone LF in a
// header or a section's title is named, and the listing is still fine.
TEST(Check, ListingWithMixedLineEndsIsNamedAsMixed) {
  const std::string entry = entry_line("F1.ZIP", 10, "01-02-94", "An entry");
  const std::string more = continuation_line("more");
  const std::string rule(79, '-');
  const std::string header_lf = "Heron Point BBS\nFile Area #1\r\n";
  const std::vector<std::string> thirteen_more(13, more);
  const std::string block_of_14 = dos_lines({entry}) + dos_lines(thirteen_more);
  const std::string shown = "    2  DIRS/DIR002  ";
  const std::string remedy = remedy_for(TextFault::kLfLineEnds, "DIRS/DIR002").said();
  const std::string copied =
      ": a run reads it as one with the line after it, and copies an "
      "entry's block into the target with its LFs; " +
      remedy;
  const std::string not_copied =
      ", outside every entry's block: a run reads it as one with the line after it, but "
      "never copies it; " +
      remedy;
  const struct {
    const char* name;
    std::string bytes;
    std::string line;
    int status;
    int mended_entries;  // after the remedy; 0: there is nothing to mend
  } cases[] = {
      {"no entry", "Heron Point BBS   File Area #1\n" + entry + "\n" + entry + "\r\n",
       shown +
           "mixed line ends: a run reads each line that ends in LF alone as one with the line "
           "after it, and finds no entry (a run that picks it halts); " +
           remedy,
       2, 2},
      {"the one entry holds the rest", "Heron Point BBS\r\n" + entry + "\n" + entry + "\n",
       shown +
           "    1 entries  mixed line ends; 2 lines end in LF alone: a run reads each as one "
           "with the line after it, and copies an entry's block into the target with its LFs; " +
           remedy,
       1, 2},
      {"in an entry line", entry + "\n" + dos_lines({entry, entry, entry}),
       shown + "    3 entries  mixed line ends; 1 line ends in LF alone" + copied, 1, 4},
      {"in a block's 15th line", block_of_14 + more + "\n" + dos_lines({more, entry, entry}),
       shown + "    3 entries  mixed line ends; 1 line ends in LF alone" + copied, 1, 3},
      {"past a block's 15 lines",
       block_of_14 + dos_lines({more}) + more + "\n" + dos_lines({more, entry, entry}),
       shown + "    3 entries  fine; mixed line ends: 1 line ends in LF alone" + not_copied, 0, 3},
      {"in the header", header_lf + dos_lines({entry, more, entry, entry}),
       shown + "    3 entries  fine; mixed line ends: 1 line ends in LF alone" + not_copied, 0, 3},
      {"in a section's title after a rule",
       dos_lines({entry, entry, rule}) + "Section two\nnew uploads\r\n" + dos_lines({entry, entry}),
       shown +
           "    4 entries  fine; 1 rule line not counted; mixed line ends: 1 line ends in LF "
           "alone" +
           not_copied,
       0, 4},
      {"in the header and a block", header_lf + entry + "\n" + dos_lines({more, entry, entry}),
       shown +
           "    3 entries  mixed line ends; 2 lines end in LF alone, 1 in entries' blocks: a run "
           "reads each as one with the line after it, and copies an entry's block into the "
           "target with its LFs; " +
           remedy,
       1, 3},
      // An LF after two CRs is no lone LF: an empty line a run copies.
      {"CR CR LF", entry + "\r\r\n" + more + "\r\r\n" + entry + "\r\r\n" + entry + "\r\r\n",
       shown + "    3 entries  fine", 0, 0},
      {"CR LF", dos_lines({entry, more, entry, entry}), shown + "    3 entries  fine", 0, 0},
  };
  const std::string verdict[] = {
      "Listings: 3 fine, 0 empty, 0 failing, 0 excluded; target fine: a run would complete.",
      "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: a run could copy lines "
      "that end in LF alone into the target.",
      "Listings: 2 fine, 1 empty, 0 failing, 0 excluded; target fine: a run could halt."};
  const bool sed = test::program_available("sed");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    write_fine_board(board);
    board.write("DIRS/DIR002", c.bytes);
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, c.status) << r.output;
    std::vector<std::string> lines = report_lines(r);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.output;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), verdict[c.status]);
    if (c.mended_entries == 0 || !sed) continue;

    ProcessResult mend = run_remedy(board, c.line);
    ASSERT_EQ(mend.status, 0) << mend.describe() << mend.errors;
    ProcessResult mended = check_untouched(board);
    EXPECT_EQ(mended.status, 0) << mended.output;
    std::string fine = shown + "    " + std::to_string(c.mended_entries) + " entries  fine";
    std::vector<std::string> after = report_lines(mended);
    EXPECT_NE(std::find_if(after.begin(), after.end(),
                           [&](const std::string& l) {
                             return l.starts_with(fine) && l.find("LF") == std::string::npos;
                           }),
              after.end())
        << mended.output;
  }
  if (!sed) GTEST_SKIP() << "sed is not installed: the remedy was not run";
}

// A Ctrl-Z ends a listing's text: what follows it a run never reads, and
// the listing's line says where the text ends, how much is hidden and the
// command that takes the Ctrl-Z out, which brings those lines back.  A line
// that names the line-end remedy keeps that one command.
TEST(Check, CtrlZInsideAListingIsNotedWithTheLinesAfterIt) {
  const std::string two = kTwoEntries;  // four lines, two of them entries
  const std::string more = test::continuation_line("more");
  const std::string remedy = "; " + remedy_for(TextFault::kEarlyCtrlZ, "DIRS/DIR002").said();
  const struct {
    const char* name;
    std::string bytes;
    std::string line;
    int mended_entries;  // after the remedy; 0: the line gives none
  } cases[] = {
      {"entries after it", two + "\x1a" + two + dos_lines({more}),
       "    2  DIRS/DIR002      2 entries  fine; its text ends at a Ctrl-Z in line 5, and a run "
       "never reads the 5 lines after it" +
           remedy,
       4},
      {"in an entry line",
       two + test::entry_line("CUT.ZIP", 5, "01-02-94", "Cut") + "\x1a" + " here\r\n" + two,
       "    2  DIRS/DIR002      3 entries  fine; its text ends at a Ctrl-Z in line 5, and a run "
       "never reads the 5 lines after it" +
           remedy,
       5},
      {"as the first byte", "\x1a" + two,
       "    2  DIRS/DIR002      0 entries  empty: a run that picks it halts; exclude it in lines 1 "
       "to 5 until it holds an entry; its text ends at a Ctrl-Z in line 1, and a run never reads "
       "the 4 lines after it" +
           remedy,
       2},
      {"one line after it", two + "\x1a" + "tail",
       "    2  DIRS/DIR002      2 entries  fine; its text ends at a Ctrl-Z in line 5, and a run "
       "never reads the line after it" +
           remedy,
       2},
      {"after a line that ends in LF alone", "Header\n" + two + "\x1a" + two,
       "    2  DIRS/DIR002      2 entries  fine; its text ends at a Ctrl-Z in line 5, and a run "
       "never reads the 4 lines after it; mixed line ends: 1 line ends in LF alone, outside "
       "every entry's block: a run reads it as one with the line after it, but never copies "
       "it; " +
           remedy_for(TextFault::kLfLineEnds, "DIRS/DIR002").said(),
       0},
      {"at the end of the file", two + "\x1a", "    2  DIRS/DIR002      2 entries  fine", 0},
      {"before line ends only", two + "\x1a\r\n\r\n", "    2  DIRS/DIR002      2 entries  fine", 0},
  };
  const bool sed = test::program_available("sed");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    write_fine_board(board);
    board.write("DIRS/DIR002", c.bytes);
    ProcessResult r = check_untouched(board);
    std::vector<std::string> lines = report_lines(r);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.output;
    if (c.mended_entries == 0 || !sed) continue;

    ProcessResult mend = run_remedy(board, c.line);
    ASSERT_EQ(mend.status, 0) << mend.describe() << mend.errors;
    ProcessResult mended = check_untouched(board);
    EXPECT_EQ(mended.status, 0) << mended.output;
    std::string fine =
        "    2  DIRS/DIR002      " + std::to_string(c.mended_entries) + " entries  fine";
    std::vector<std::string> after = report_lines(mended);
    EXPECT_NE(std::find(after.begin(), after.end(), fine), after.end()) << mended.output;
  }
  if (!sed) GTEST_SKIP() << "sed is not installed: the remedy was not run";
}

// One fault, one line: a listing folder that is not there is said once,
// with the hint for what line 11 may hold, and no listing's line repeats
// it; a path written for DOS gets one hint that its drive letter is a
// folder's name here.
TEST(Check, MissingListingFolderIsOneLineWithItsHint) {
  const std::string missing = ": not found: a run that picks a listing aborts (error 76); ";
  const std::string typo =
      "if the board's folder is meant, line 11 has a typo or a blank at its end";
  const struct {
    const char* name;
    const char* folder;
    const char* target;
    std::vector<std::string> lines;
  } cases[] = {
      {"missing", "GONE", "NEWUPLDS", {"Listing folder GONE/" + missing + typo}},
      {"a blank at the end of line 11",
       "DIRS ",
       "NEWUPLDS",
       {"Listing folder DIRS /" + missing + typo}},
      {"written for DOS",
       "C:\\PCB\\DIRS\\",
       "C:\\PCB\\NEWUPLDS",
       {"Listing folder C:\\PCB\\DIRS\\" + missing +
            "\"C:\" is a folder's name here, not a drive: write in line 11 the path as this "
            "system names it",
        "Target C:\\PCB\\NEWUPLDS: its folder is not found: a run aborts (error 76) at its "
        "first write"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    write_fine_board(board);
    board.write_config(config_lines(
        {.excluded = {3}, .target = c.target, .highest = 3, .passes = 2, .folder = c.folder}));
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, 1) << r.output;
    std::vector<std::string> lines = report_lines(r);
    std::vector<std::string> expected = {"Loading CFG file records.", "CFG file records loaded!"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.begin() + 1);
    expected.push_back("    3  " + std::string(c.folder) +
                       (std::string(c.folder).ends_with("\\") ? "" : "/") +
                       "DIR003  excluded: never picked, not read");
    expected.insert(expected.end(), c.lines.begin() + 1, c.lines.end());
    if (c.lines.size() == 1)
      expected.push_back("Target NEWUPLDS: found; a run rewrites it in its first pass");
    expected.push_back(std::string("Listings: 0 fine, 0 empty, 2 failing, 1 excluded; target ") +
                       (c.lines.size() == 1 ? "fine" : "failing") + ": a run could abort.");
    EXPECT_EQ(lines, expected) << r.output;
  }
}

TEST(Check, NoPassesAreWarnedOf) {
  const struct {
    const char* line9;
    std::vector<std::string> warnings;
  } cases[] = {
      {"0",
       {"Warning: entries_per_run (line 9) is 0: a run copies nothing and completes; write in "
        "line 9 how many entries a run copies"}},
      {"-3",
       {"Warning: entries_per_run (line 9) is -3, below 1: a run copies nothing and completes; "
        "write in line 9 how many entries a run copies"}},
      {"ten",
       {"Warning: QUARVELD.CFG line 9 (entries_per_run) holds \"ten\", not a number: it reads as "
        "0; write the number meant",
        "Warning: entries_per_run (line 9) is 0: a run copies nothing and completes; write in "
        "line 9 how many entries a run copies"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line9);
    TestBoard board;
    write_fine_board(board);
    auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2});
    lines[8] = c.line9;
    board.write_config(lines);
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(warnings_of(r), c.warnings) << r.output;
  }
}

// A configuration of fewer than eleven lines: the check says how many it
// has, and that a run reads eleven, before the loading ends with 62.
TEST(Check, ShortConfigurationIsCounted) {
  for (int kept : {1, 10}) {
    SCOPED_TRACE(kept);
    TestBoard board;
    write_fine_board(board);
    auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2});
    lines.resize(static_cast<std::size_t>(kept));
    board.write_config(lines);
    ProcessResult r =
        check_untouched(board, "quarveld: Zorvatex Runtime error # 62 on " + board.path() +
                                   "/QUARVELD.CFG -- fewer than 11 lines, or LF-only line ends\n");
    EXPECT_EQ(r.status, 1);
    std::string had = kept == 1 ? "1 line" : std::to_string(kept) + " lines";
    EXPECT_EQ(warnings_of(r),
              std::vector<std::string>{"Warning: QUARVELD.CFG has " + had +
                                       "; a run reads 11, one setting each, and ends with error 62 "
                                       "when there are fewer: add the missing settings"})
        << r.output;
  }
}

// Every line fits an 80-column screen: a long line is wrapped at a blank
// and goes on under the text of its first line; a path too long for that
// stands on a line of its own.
TEST(Check, LinesFitTheScreen) {
  TestBoard board;
  // A listing's path of 78 characters: too long to stand under the text.
  const std::string folder =
      "LISTINGS_OF_THE_HERON_POINT_BOARD_KEPT_SINCE_1994_BY_ITS_SYSOP_IN_SEATTLE";
  board.write_config(
      config_lines({.target = "NEWUPLDS", .highest = 2, .passes = 2, .folder = folder}));
  board.write(folder + "/DIR001", kTwoEntries);
  board.write("NEWUPLDS", dos_lines({"old text"}));
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.lines(),
            (std::vector<std::string>{
                "Loading CFG file records.",
                "CFG file records loaded!",
                "Listing folder",
                folder + "/:",
                "        found",
                "    1",
                folder + "/DIR001",
                "       2 entries  fine",
                "    2",
                folder + "/DIR002",
                "       not found: a run that picks it aborts (error 53); highest_dir_number",
                "       (line 8) below 2, or an exclusion in lines 1 to 5, keeps a run from",
                "       picking it",
                "Target NEWUPLDS: found; a run rewrites it in its first pass",
                "Listings: 1 fine, 0 empty, 1 failing, 0 excluded; target fine: a run "
                "could",
                "          abort.",
            }))
      << r.output;
}

// A correct board gets no warning: what a run leaves aside by its rules,
// the rules of dashes under a listing's column titles, is a note on the
// listing's own line.
TEST(Check, RulesOfDashesAreANoteOnTheListingsLine) {
  TestBoard board;
  write_fine_board(board);
  board.write("DIRS/DIR002", kRuledListing);
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
  std::vector<std::string> lines = report_lines(r);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "    2  DIRS/DIR002      2 entries  fine; 2 rule lines not counted"),
            lines.end())
      << r.output;
}

}  // namespace
}  // namespace quarveld

namespace quarveld {
namespace {

// The error trap's lines in the check fit the screen too: a missing
// QUARVELD.CFG in a folder of a long path gets that path on a line of its
// own, while a run's lines stay as they are.
TEST(Check, TrapsLinesFitTheScreen) {
  TestBoard board;
  const std::string folder = "a_rather_long_folder_name_for_a_board/kept_by_its_sysop_since_1994";
  board.make_folder(folder);
  test::ProcessOptions options;
  options.working_directory = board.at(folder);
  ProcessResult r = test::run_process({QUARVELD_BINARY, "--check"}, options);
  EXPECT_EQ(r.status, 1);
  const std::string path = board.at(folder) + "/QUARVELD.CFG";
  ASSERT_GT(path.size(), 80u);
  EXPECT_EQ(r.lines(),
            (std::vector<std::string>{"", "File", path, "     not found!", "Program Aborted!"}));
  ProcessResult run = test::run_process({QUARVELD_BINARY}, options);
  EXPECT_EQ(run.status, 1);
  ASSERT_GE(run.lines().size(), 2u);
  EXPECT_EQ(run.lines()[run.lines().size() - 2], "File " + path + " not found!");
}

}  // namespace
}  // namespace quarveld

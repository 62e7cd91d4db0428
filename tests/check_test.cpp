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

#include "support/cases.h"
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
using test::PrintTo;  // table cases print as their names
using test::ProcessResult;
using test::run_program;
using test::snapshot_differences;
using test::take_snapshot;
using test::TestBoard;
using test::TmuxPane;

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

const std::string kTwoEntries =
    dos_lines({"Heron Point BBS   File Area #1", entry_line("ONE.ZIP", 10, "01-02-94", "One"),
               continuation_line("more of one"), entry_line("TWO.ZIP", 20, "01-02-94", "Two")});

// Listings DIR001 to DIR003 in DIRS, two entries each, target NEWUPLDS.
void write_fine_board(const TestBoard& board) {
  board.write_config(config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1}));
  for (const char* name : {"DIRS/DIR001", "DIRS/DIR002", "DIRS/DIR003"}) {
    board.write(name, kTwoEntries);
  }
  board.write("NEWUPLDS", dos_lines({"old text"}));
}

TEST(Check, SampleBoardIsFitForARun) {
  TestBoard board;
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines(),
            (std::vector<std::string>{
                "Loading CFG file records.",
                "CFG file records loaded!",
                "Listing folder DIRS/: found",
                "    1  DIRS/DIR001     12 entries  fine",
                "    2  DIRS/DIR002      8 entries  fine",
                "    3  DIRS/DIR003      7 entries  fine",
                "    4  DIRS/DIR004  excluded: never picked, not read",
                "    5  DIRS/DIR005     10 entries  fine",
                "    6  DIRS/DIR006     14 entries  fine",
                "Warning: DIRS/DIR002 line 3 is a rule of dashes that the PC version counted and "
                "copied as an entry; this version never does",
                "Target UPLOADS\\NEWUPLDS: found; a run rewrites it in its first pass",
                "Listings: 5 fine, 0 empty, 0 failing, 1 excluded; target fine: a run would "
                "complete.",
            }));
}

// What is wrong with the board, the line that says so, the last line and
// the status.
struct BoardCase {
  const char* name;
  void (*spoil)(const TestBoard&);
  const char* line;
  const char* last_line;
  int status;
};

// Lines that several of the boards below are checked for.
const char* const kAllFine =
    "Listings: 3 fine, 0 empty, 0 failing, 0 excluded; target fine: a run would complete.";
const char* const kOneListingFails =
    "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: a run could abort.";
const char* const kEveryListingFails =
    "Listings: 0 fine, 0 empty, 3 failing, 0 excluded; target fine: a run could abort.";
const char* const kTargetFails =
    "Listings: 3 fine, 0 empty, 0 failing, 0 excluded; target failing: a run could abort.";
const char* const kDir003NotPlain =
    "    3  DIRS/DIR003  not a plain file (a folder, a pipe, a device), or reading it is refused: "
    "a run that picks it aborts (error 75)";
const char* const kTargetNotAFile =
    "Target NEWUPLDS: a pipe, a socket, a terminal or a device: a run aborts (error 75) at its "
    "first write";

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
  std::vector<std::string> lines = r.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), GetParam().line), lines.end())
      << "no line \"" << GetParam().line << "\" in:\n"
      << r.output;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), GetParam().last_line);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CheckFinds,
    ::testing::Values(
        BoardCase{"nothing_wrong", [](const TestBoard&) {},
                  "    2  DIRS/DIR002      2 entries  fine", kAllFine, 0},
        BoardCase{"empty_listing",
                  [](const TestBoard& b) { b.write("DIRS/DIR002", dos_lines({"Header only"})); },
                  "    2  DIRS/DIR002      0 entries  empty: a run that picks it halts",
                  "Listings: 2 fine, 1 empty, 0 failing, 0 excluded; target fine: a run could "
                  "halt.",
                  2},
        BoardCase{"missing_listing",
                  [](const TestBoard& b) { std::filesystem::remove(b.at("DIRS/DIR002")); },
                  "    2  DIRS/DIR002  not found: a run that picks it aborts (error 53)",
                  kOneListingFails, 1},
        BoardCase{"read_only_target",
                  [](const TestBoard& b) { ::chmod(b.at("NEWUPLDS").c_str(), 0444); },
                  "Target NEWUPLDS: read-only: a run aborts (error 75) at its first write",
                  kTargetFails, 1},
        BoardCase{"abort_wins_over_halt",
                  [](const TestBoard& b) {
                    b.write("DIRS/DIR001", "");
                    std::filesystem::remove(b.at("DIRS/DIR003"));
                  },
                  "    1  DIRS/DIR001      0 entries  empty: a run that picks it halts",
                  "Listings: 1 fine, 1 empty, 1 failing, 0 excluded; target fine: a run could "
                  "abort.",
                  1},
        BoardCase{"listing_is_a_folder",
                  [](const TestBoard& b) {
                    std::filesystem::remove(b.at("DIRS/DIR003"));
                    b.make_folder("DIRS/DIR003");
                  },
                  kDir003NotPlain, kOneListingFails, 1},
        BoardCase{"listing_unreadable",
                  [](const TestBoard& b) { ::chmod(b.at("DIRS/DIR003").c_str(), 0); },
                  kDir003NotPlain, kOneListingFails, 1},
        // Special files: the verdicts are the run's own (tests/surroundings_test.cpp).
        BoardCase{"listing_is_a_pipe",
                  [](const TestBoard& b) {
                    std::filesystem::remove(b.at("DIRS/DIR003"));
                    ::mkfifo(b.at("DIRS/DIR003").c_str(), 0644);
                  },
                  kDir003NotPlain, kOneListingFails, 1},
        BoardCase{"target_is_a_pipe",
                  [](const TestBoard& b) {
                    std::filesystem::remove(b.at("NEWUPLDS"));
                    ::mkfifo(b.at("NEWUPLDS").c_str(), 0644);
                  },
                  kTargetNotAFile, kTargetFails, 1},
        BoardCase{"target_is_a_terminal",
                  [](const TestBoard& b) {
                    // A pseudo-terminal of the test's own, held open to the test's end.
                    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
                    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
                    std::filesystem::remove(b.at("NEWUPLDS"));
                    std::filesystem::create_symlink(::ptsname(master), b.at("NEWUPLDS"));
                  },
                  kTargetNotAFile, kTargetFails, 1},
        BoardCase{"line_too_long",
                  [](const TestBoard& b) {
                    b.write("DIRS/DIR001", dos_lines({entry_line("A.ZIP", 1, "01-02-94", "A"),
                                                      std::string(1007, 'x')}));
                  },
                  "    1  DIRS/DIR001  a line over 1006 characters, or a path that long: a run "
                  "that picks it aborts (error 15)",
                  kOneListingFails, 1},
        BoardCase{"too_many_entries",
                  [](const TestBoard& b) {
                    std::string line = entry_line("A.ZIP", 1, "01-02-94", "A") + "\r\n";
                    std::string many;
                    for (int i = 0; i < 32768; ++i) many += line;
                    b.write("DIRS/DIR002", many);
                  },
                  "    2  DIRS/DIR002  more than 32767 entries: a run that picks it aborts "
                  "(error 6)",
                  kOneListingFails, 1},
        BoardCase{"listing_folder_missing",
                  [](const TestBoard& b) { std::filesystem::remove_all(b.at("DIRS")); },
                  "    1  DIRS/DIR001  its folder is not found: a run that picks it aborts "
                  "(error 76)",
                  kEveryListingFails, 1},
        BoardCase{"listings_found_without_regard_to_case",
                  [](const TestBoard& b) {
                    std::filesystem::rename(b.at("DIRS/DIR002"), b.at("DIRS/dir002"));
                  },
                  "    2  DIRS/DIR002      2 entries  fine", kAllFine, 0},
        BoardCase{"exclusions",
                  [](const TestBoard& b) {
                    // DIR002 named twice, counted once.
                    b.write_config(config_lines({.excluded = {2, 0, 0, 0, 2},
                                                 .target = "NEWUPLDS",
                                                 .highest = 3,
                                                 .passes = 2,
                                                 .stamp = 1}));
                    std::filesystem::remove(b.at("DIRS/DIR002"));
                  },
                  "    2  DIRS/DIR002  excluded: never picked, not read",
                  "Listings: 2 fine, 0 empty, 0 failing, 1 excluded; target fine: a run would "
                  "complete.",
                  0},
        BoardCase{"nothing_can_be_picked",
                  [](const TestBoard& b) {
                    b.write_config(config_lines(
                        {.target = "NEWUPLDS", .highest = 0, .passes = 2, .stamp = 1}));
                  },
                  "No DIR directory can be picked: a run halts in its first pass",
                  "Listings: 0 fine, 0 empty, 0 failing, 0 excluded; target fine: a run could "
                  "halt.",
                  2},
        BoardCase{"no_passes",
                  [](const TestBoard& b) {
                    b.write_config(config_lines(
                        {.target = "NEWUPLDS", .highest = 3, .passes = 0, .stamp = 1}));
                    std::filesystem::remove(b.at("DIRS/DIR001"));
                  },
                  "    1  DIRS/DIR001  not found: a run that picks it aborts (error 53)",
                  "Listings: 2 fine, 0 empty, 1 failing, 0 excluded; target fine: with no "
                  "passes, a run would complete.",
                  0},
        BoardCase{"target_missing_is_created_by_a_run",
                  [](const TestBoard& b) { std::filesystem::remove(b.at("NEWUPLDS")); },
                  "Warning: target \"NEWUPLDS\" is not there: a run creates it; if the board's "
                  "listing is meant, line 6 has a typo or a blank at its end",
                  kAllFine, 0},
        BoardCase{"target_appended_to",
                  [](const TestBoard& b) {
                    b.write_config(config_lines({.target = "NEWUPLDS",
                                                 .always_append = 1,
                                                 .highest = 3,
                                                 .passes = 2,
                                                 .stamp = 1}));
                  },
                  "Target NEWUPLDS: found; a run appends to it", kAllFine, 0},
        BoardCase{"target_folder_missing",
                  [](const TestBoard& b) {
                    b.write_config(config_lines(
                        {.target = "GONE/NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1}));
                  },
                  "Target GONE/NEWUPLDS: its folder is not found: a run aborts (error 76) at its "
                  "first write",
                  kTargetFails, 1},
        BoardCase{"target_is_a_folder",
                  [](const TestBoard& b) {
                    b.write_config(
                        config_lines({.target = "DIRS", .highest = 3, .passes = 2, .stamp = 1}));
                  },
                  "Target DIRS: a folder: a run aborts (error 75) at its first write", kTargetFails,
                  1},
        BoardCase{"listing_folder_name_refused",
                  [](const TestBoard& b) {
                    b.write_config(config_lines(
                        {.target = "NEWUPLDS", .highest = 3, .passes = 2, .folder = "DI?S"}));
                  },
                  "    1  DI?S/DIR001  not a usable file name (holding \"*\", \"?\" or a NUL "
                  "byte): a run "
                  "that picks it aborts (error 64)",
                  kEveryListingFails, 1},
        BoardCase{"target_empty",
                  [](const TestBoard& b) {
                    b.write_config(
                        config_lines({.target = "", .highest = 3, .passes = 2, .stamp = 1}));
                  },
                  "Target \"\": not a usable file name (empty, or holding \"*\", \"?\" or a NUL "
                  "byte): a run aborts (error 64) at its first write",
                  kTargetFails, 1},
        BoardCase{"target_name_refused",
                  [](const TestBoard& b) {
                    b.write_config(config_lines(
                        {.target = "NEW*.TXT", .highest = 3, .passes = 2, .stamp = 1}));
                  },
                  "Target NEW*.TXT: not a usable file name (empty, or holding \"*\", \"?\" or a "
                  "NUL byte): a "
                  "run aborts (error 64) at its first write",
                  kTargetFails, 1}));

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
  EXPECT_EQ(r.lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, CheckOfABadConfiguration,
    ::testing::Values(
        ConfigCase{"missing",
                   [](const TestBoard& b) { std::filesystem::remove(b.at("QUARVELD.CFG")); },
                   {"", "File @/QUARVELD.CFG not found!", "Program Aborted!"},
                   "quarveld: File @/QUARVELD.CFG not found!\n"},
        ConfigCase{"ten_lines",
                   [](const TestBoard& b) {
                     auto lines = config_lines(
                         {.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
                     lines.pop_back();
                     b.write_config(lines);
                   },
                   {"Loading CFG file records.", "", "Zorvatex Runtime error # 62 ",
                    "Program Aborted! -->QUARVELD.EXE."},
                   "quarveld: Zorvatex Runtime error # 62 on @/QUARVELD.CFG\n"},
        ConfigCase{"number_out_of_range",
                   [](const TestBoard& b) {
                     b.write_config(config_lines(
                         {.target = "NEWUPLDS", .highest = 40000, .passes = 2, .stamp = 1}));
                   },
                   {"Loading CFG file records.", "", "Zorvatex Runtime error # 6 ",
                    "Program Aborted! -->QUARVELD.EXE."},
                   "quarveld: Zorvatex Runtime error # 6 on @/QUARVELD.CFG\n"}));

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
  std::vector<std::string> lines = r.lines();
  ASSERT_EQ(lines.size(), 3u + 32767u + 2u);
  EXPECT_EQ(lines[3 + 776], "  777  DIRS/DIR777      2 entries  fine");
  EXPECT_EQ(lines[3 + 777], "  778  DIRS/DIR778  not found: a run that picks it aborts (error 53)");
  EXPECT_EQ(lines[3 + 32766], "32767  DIRS/DIR32767      2 entries  fine");
  EXPECT_EQ(lines.back(),
            "Listings: 3 fine, 0 empty, 32764 failing, 0 excluded; target fine: a run could "
            "abort.");
}

// What a run would do otherwise than the sysop meant: each trouble alone on
// the fine board gives its one warning line, with the remedy, and changes
// nothing else of the report: the status stays what a run would end with.
struct WarningCase {
  const char* name;
  void (*spoil)(const TestBoard&);
  std::string warning;
  int status;
};

// The fine board's configuration with line `line` (from 1) replaced.
void config_with(const TestBoard& b, int line, const std::string& text) {
  auto lines = config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1});
  lines[static_cast<std::size_t>(line - 1)] = text;
  b.write_config(lines);
}

// The lines of `lines`, each ended by `line_end`.
std::string ended(const std::vector<std::string>& lines, const std::string& line_end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + line_end;
  return bytes;
}

const char* const kDoubledLineEnds =
    "Warning: QUARVELD.CFG has CR CR LF line ends, which a run reads as a line end and an empty "
    "line, so settings are read from the wrong lines; make them CR LF with sed -i "
    "'s/\\r\\r*$/\\r/' QUARVELD.CFG";

const std::string kRuledListing = dos_lines(
    {"Heron Point BBS   File Area #2", std::string(78, '-'),
     "Filename          Size Date      Description",
     "------------ --------- -------- " + std::string(46, '-'),
     entry_line("ONE.ZIP", 10, "01-02-94", "One"), entry_line("TWO.ZIP", 20, "01-02-94", "Two")});

std::vector<WarningCase> warning_cases() {
  return {
      {"lf_only_line_ends",
       [](const TestBoard& b) {
         std::string bytes;
         for (const std::string& line :
              config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1})) {
           bytes += line + "\n";
         }
         b.write("QUARVELD.CFG", bytes);
       },
       "Warning: QUARVELD.CFG has LF-only line ends, which a run reads as one line (error 62); "
       "make them CR LF with sed -i 's/$/\\r/' QUARVELD.CFG",
       1},
      // The LF-only remedy made twice over.  Line 9, the passes, now reads
      // as excluded_dir_5: 0.
      {"cr_cr_lf_line_ends",
       [](const TestBoard& b) {
         b.write("QUARVELD.CFG",
                 ended(config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 2, .stamp = 1}),
                       "\r\r\n"));
       },
       kDoubledLineEnds, 0},
      {"byte_order_mark",
       [](const TestBoard& b) {
         config_with(b, 1,
                     "\xEF\xBB\xBF"
                     "0");
       },
       "Warning: QUARVELD.CFG starts with a UTF-8 byte-order mark; a run skips it, other "
       "programs may not: remove it with sed -i '1s/^\\xEF\\xBB\\xBF//' QUARVELD.CFG",
       0},
      {"word_for_a_number", [](const TestBoard& b) { config_with(b, 10, "yes"); },
       "Warning: QUARVELD.CFG line 10 (stamp_today) holds \"yes\", not a number: it reads as 0; "
       "write the number meant",
       0},
      {"long_word_for_a_number",
       [](const TestBoard& b) {
         config_with(b, 2, "DIR004 is the sysop area: never pick it, ever");
       },
       "Warning: QUARVELD.CFG line 2 (excluded_dir_2) holds \"DIR004 is the sysop area: never "
       "pick it,...\", not a number: it reads as 0; write the number meant",
       0},
      {"rewriting_a_target_with_entries",
       [](const TestBoard& b) { b.write("NEWUPLDS", kTwoEntries + kTwoEntries); },
       "Warning: target NEWUPLDS holds 4 entries and always_append (line 7) is 0: the first "
       "pass of a run empties it; write 1 in line 7, or point line 6 at a listing of its own",
       0},
      {"rewriting_a_target_of_one_entry",
       [](const TestBoard& b) {
         b.write("NEWUPLDS", dos_lines({entry_line("ONE.ZIP", 10, "01-02-94", "One")}));
       },
       "Warning: target NEWUPLDS holds 1 entry and always_append (line 7) is 0: the first "
       "pass of a run empties it; write 1 in line 7, or point line 6 at a listing of its own",
       0},
      {"target_with_a_blank_at_its_end", [](const TestBoard& b) { config_with(b, 6, "NEWUPLDS "); },
       "Warning: target \"NEWUPLDS \" is not there: a run creates it; if the board's listing is "
       "meant, line 6 has a typo or a blank at its end",
       0},
      {"target_without_a_last_line_end",
       [](const TestBoard& b) {
         config_with(b, 7, "1");
         b.write("NEWUPLDS", "old text\r\nNO END");
       },
       "Warning: target NEWUPLDS ends in a line without CR LF: a run ends that line before its "
       "first block; look at what wrote it last",
       0},
      {"target_is_a_listing_picked_from",
       [](const TestBoard& b) {
         b.write_config(config_lines(
             {.target = "DIRS/DIR002", .always_append = 1, .highest = 3, .passes = 2}));
       },
       "Warning: target DIRS/DIR002 is listing 2 (DIRS/DIR002), which is not excluded: a run "
       "copies entries into a listing it picks from, and may copy them again; exclude 2 in one "
       "of lines 1 to 5, or point line 6 at a listing of its own",
       0},
      {"target_is_an_excluded_listing",
       [](const TestBoard& b) {
         b.write_config(config_lines({.excluded = {0, 0, 3, 0, 0},
                                      .target = "dirs/dir003",
                                      .always_append = 1,
                                      .highest = 3,
                                      .passes = 2}));
       },
       "Warning: target dirs/dir003 is listing 3 (DIRS/DIR003), which is excluded: a run never "
       "picks from it, but copies entries into it",
       0},
      {"header_rules_said_once",
       [](const TestBoard& b) {
         b.write("DIRS/DIR002", kRuledListing);
         b.write("DIRS/DIR003", kRuledListing);
       },
       "Warning: DIRS/DIR002 line 2 is a rule of dashes that the PC version counted and copied "
       "as an entry (2 listings have such lines); this version never does",
       0},
  };
}

class CheckWarns : public ::testing::TestWithParam<WarningCase> {};

TEST_P(CheckWarns, OfTheTroubleInOneLine) {
  const WarningCase& c = GetParam();
  TestBoard board;
  write_fine_board(board);
  c.spoil(board);
  std::string errors =
      c.status == 1 ? "quarveld: Zorvatex Runtime error # 62 on " + board.path() + "/QUARVELD.CFG\n"
                    : "";
  ProcessResult r = check_untouched(board, errors);
  EXPECT_EQ(r.status, c.status) << r.output;
  std::vector<std::string> warnings;
  for (const std::string& line : r.lines()) {
    if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line);
  }
  EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << r.output;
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
  lines[3] = "-.5";
  lines[4] = "  12abc";
  board.write_config(lines);
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
}

// The warnings of the check's report, in their order.
std::vector<std::string> warnings_of(const ProcessResult& r) {
  std::vector<std::string> warnings;
  for (const std::string& line : r.lines()) {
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
  std::string remedy = warnings[0].substr(warnings[0].find("sed -i"));
  test::ProcessOptions in_board;
  in_board.working_directory = board.path();
  ProcessResult mend = test::run_bash(remedy, in_board);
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
    board.write_config(config_lines({.target = c.target, .highest = 3, .passes = 2}));
    c.arrange(board);
    ProcessResult r = check_untouched(board);
    EXPECT_EQ(r.status, 0) << r.output;
    std::string target = c.target;
    std::vector<std::string> expected = {
        "Warning: target " + target +
        " holds 2 entries and always_append (line 7) is 0: the first pass of a run empties it; "
        "write 1 in line 7, or point line 6 at a listing of its own"};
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

// A run without passes leaves the target alone: nothing to warn of in it.
TEST(Check, TargetWithEntriesIsNoTroubleWithoutPasses) {
  TestBoard board;
  write_fine_board(board);
  board.write_config(config_lines({.target = "NEWUPLDS", .highest = 3, .passes = 0}));
  board.write("NEWUPLDS", kTwoEntries + "NO END");
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("Warning"), std::string::npos) << r.output;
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
  board.write("NEWUPLDS", kTwoEntries + "NO END");
  ProcessResult r = check_untouched(board);
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> warnings;
  for (const std::string& line : r.lines()) {
    if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line.substr(0, 40));
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Warning: QUARVELD.CFG starts with a UTF-",
                          "Warning: QUARVELD.CFG line 3 (excluded_d",
                          "Warning: QUARVELD.CFG line 7 (always_app",
                          "Warning: DIRS/DIR002 line 2 is a rule of",
                          "Warning: target NEWUPLDS holds 2 entries",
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

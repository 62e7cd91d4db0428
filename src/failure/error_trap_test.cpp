// Whole runs that end in the error trap: the not-found message naming the
// path about to be opened, the general message with its number, nothing
// after the trap's three lines, and the target keeping earlier passes' blocks.
#include "failure/error_trap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "platform/platform.h"
#include "support/cases.h"
#include "support/fault_disk.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

namespace fs = std::filesystem;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::FaultDisk;
using test::InProcessRun;
using test::TestBoard;

using test::PrintTo;  // table cases print as their names

constexpr int kRows = 25;

// Positions of the lines of QUARVELD.CFG, counted from 0.
enum Line { kTargetListing = 5, kAlwaysAppend = 6, kEntriesPerRun = 8 };

// One pass, no exclusions, listing DIRS/DIR001, target OUT rewritten, no stamp.
std::vector<std::string> one_pass_lines() {
  return test::config_lines({});
}

const std::string kEntry = entry_line("A.ZIP", 100, "01-02-93", "first");
const std::string kMore = continuation_line("more");
std::string block() {
  return dos_lines({kEntry, kMore});
}
const std::string kOld = dos_lines({"OLD LINE"});

using test::full_row;

void make_read_only(const TestBoard& board, std::string_view relative) {
  fs::permissions(board.at(relative),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace);
}

// The pass's lines before a failure at the first open of the listing, and
// before a failure at the open of the target.
const std::vector<std::string> kUpToListingOpen = {"", "Files to go: 0", "Picking a DIR directory.",
                                                   "Directory DIRS/DIR001 selected!"};
const std::vector<std::string> kUpToTargetOpen = {"",
                                                  "Files to go: 0",
                                                  "Picking a DIR directory.",
                                                  "Directory DIRS/DIR001 selected!",
                                                  "Counting Files!",
                                                  "Directory contains 1 files!",
                                                  "Selecting File # 1 of DIRS/DIR001.",
                                                  "File description loaded -- 2 lines."};

std::vector<std::string> then(std::vector<std::string> rows, std::vector<std::string> more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

class TrapRun : public ::testing::Test {
 protected:
  int run_with(const std::vector<std::string>& lines) {
    board.write_config(lines);
    run.emplace(board);
    return run->run();
  }
  // Puts a FaultDisk in front of the real disk; call before the run.
  FaultDisk& fault_disk() { return run->use_fault_disk(); }

  // Rows from `first_row` on are `rows` exactly, all 80 columns, and every
  // row after them is blank: nothing follows the trap's lines.
  void expect_rows_from(int first_row, const std::vector<std::string>& rows) const {
    int r = first_row;
    for (const std::string& text : rows) {
      EXPECT_EQ(run->screen().row_text(r), full_row(test::shown(text))) << "row " << r;
      ++r;
    }
    for (; r <= kRows; ++r) EXPECT_EQ(run->screen().row_text(r), full_row("")) << "row " << r;
  }
  void expect_written_in(int row, std::size_t length, int colour) const {
    for (int c = 1; c <= static_cast<int>(length); ++c) {
      EXPECT_EQ(run->screen().at(row, c).colour, colour) << "row " << row << " column " << c;
    }
  }

  TestBoard board;
  std::optional<InProcessRun> run;
};

// A failure during the only pass: the trap reports below the pass's lines.
struct PassFailure {
  const char* name;
  std::function<void(const TestBoard&, std::vector<std::string>&)> prepare;
  std::vector<std::string> rows;  // from row 7 on; the last two are the trap's
  const char* target;
  std::optional<std::string> target_after;  // nullopt: not created
  std::string report;                       // the one line for standard error
};

std::vector<PassFailure> pass_failures() {
  auto listing = [](const TestBoard& b) { b.write("DIRS/DIR001", dos_lines({kEntry, kMore})); };
  return {
      {"ListingMissing", [](const TestBoard& b, auto&) { b.make_folder("DIRS"); },
       then(kUpToListingOpen, {"", "File DIRS/DIR001 not found!", "Program Aborted!"}), "OUT",
       std::nullopt,
       "quarveld: File DIRS/DIR001 not found! -- error 53, the file is missing; see quarveld "
       "--check"},
      {"ListingFolderMissing", [](const TestBoard&, auto&) {},
       then(kUpToListingOpen, {"", "File DIRS/DIR001 not found!", "Program Aborted!"}), "OUT",
       std::nullopt,
       "quarveld: File DIRS/DIR001 not found! -- error 76, a folder on the path is missing; see "
       "quarveld --check"},
      {"ListingIsAFolder", [](const TestBoard& b, auto&) { b.make_folder("DIRS/DIR001"); },
       then(kUpToListingOpen,
            {"", "Zorvatex Runtime error # 75 ", "Program Aborted! -->QUARVELD.EXE."}),
       "OUT", std::nullopt,
       "quarveld: Zorvatex Runtime error # 75 on DIRS/DIR001 -- read-only, refused, or a folder, a "
       "pipe or a device where a file should be; see quarveld --check"},
      {"TargetFolderMissing",
       [listing](const TestBoard& b, auto& lines) {
         listing(b);
         lines[kTargetListing] = "NOPE\\OUT";
       },
       then(kUpToTargetOpen, {"", "File NOPE\\OUT not found!", "Program Aborted!"}), "NOPE",
       std::nullopt,
       "quarveld: File NOPE\\OUT not found! -- error 76, a folder on the path is missing; see "
       "quarveld --check"},
      {"TargetLineEmpty",
       [listing](const TestBoard& b, auto& lines) {
         listing(b);
         lines[kTargetListing] = "";
       },
       then(kUpToTargetOpen,
            {"", "Zorvatex Runtime error # 64 ", "Program Aborted! -->QUARVELD.EXE."}),
       "OUT", std::nullopt,
       "quarveld: Zorvatex Runtime error # 64 -- an empty name, or one holding " +
           std::string(unusable_name_characters()) + "; see quarveld --check"},
      {"TargetReadOnlyRewritten",
       [listing](const TestBoard& b, auto&) {
         listing(b);
         b.write("OUT", kOld);
         make_read_only(b, "OUT");
       },
       then(kUpToTargetOpen,
            {"", "Zorvatex Runtime error # 75 ", "Program Aborted! -->QUARVELD.EXE."}),
       "OUT", kOld,
       "quarveld: Zorvatex Runtime error # 75 on OUT -- read-only, refused, or a folder, a pipe or "
       "a device where a file should be; see quarveld --check"},
      {"TargetReadOnlyAppended",
       [listing](const TestBoard& b, auto& lines) {
         listing(b);
         b.write("OUT", kOld);
         make_read_only(b, "OUT");
         lines[kAlwaysAppend] = "1";
       },
       then(kUpToTargetOpen,
            {"", "Zorvatex Runtime error # 75 ", "Program Aborted! -->QUARVELD.EXE."}),
       "OUT", kOld,
       "quarveld: Zorvatex Runtime error # 75 on OUT -- read-only, refused, or a folder, a pipe or "
       "a device where a file should be; see quarveld --check"},
  };
}

class PassFailureRun : public TrapRun, public ::testing::WithParamInterface<PassFailure> {};

TEST_P(PassFailureRun, TrapReportsBelowThePassAndEndsTheRun) {
  const PassFailure& c = GetParam();
  std::vector<std::string> lines = one_pass_lines();
  c.prepare(board, lines);

  EXPECT_EQ(run_with(lines), 1);
  expect_rows_from(7, c.rows);
  int message_row = 7 + static_cast<int>(c.rows.size()) - 2;
  expect_written_in(message_row, c.rows[c.rows.size() - 2].size(), 7);
  expect_written_in(message_row + 1, c.rows.back().size(), 7);
  if (c.target_after) {
    EXPECT_EQ(board.read(c.target), *c.target_after);
  } else {
    EXPECT_FALSE(board.exists(c.target));
  }
  EXPECT_EQ(run->reports(), std::vector<std::string>{test::shown(c.report)});
}

INSTANTIATE_TEST_SUITE_P(Failures, PassFailureRun, ::testing::ValuesIn(pass_failures()),
                         test::case_name);

// The general message writes the number between two blanks.  In a pass the
// trap writes in colour 7 over a status area blanked in colour 15, so the
// blank after the digits shows as a written cell.
struct NumberForm {
  const char* name;
  std::function<void(const TestBoard&, FaultDisk&)> prepare;
  int message_row;
  const char* number;
  const char* report;
};

std::vector<NumberForm> number_forms() {
  return {
      {"OneDigitFromAnEntryCountPast32767",
       [](const TestBoard& b, FaultDisk&) {
         std::string many;
         const std::string line = entry_line("X.ZIP", 1, "01-02-93", "x") + "\r\n";
         for (int i = 0; i < 32768; ++i) many += line;
         b.write("DIRS/DIR001", many);
       },
       13, " 6 ",
       "quarveld: Zorvatex Runtime error # 6 on DIRS/DIR001 -- a number outside -32768..32767, or "
       "a listing of more than 32767 entries; see quarveld --check"},
      {"TwoDigitFromAReadOnlyTarget",
       [](const TestBoard& b, FaultDisk&) {
         b.write("DIRS/DIR001", dos_lines({kEntry, kMore}));
         b.write("OUT", kOld);
         make_read_only(b, "OUT");
       },
       16, " 75 ",
       "quarveld: Zorvatex Runtime error # 75 on OUT -- read-only, refused, or a folder, a pipe or "
       "a device where a file should be; see quarveld --check"},
      {"TwoDigitFromTheDisk",
       [](const TestBoard& b, FaultDisk& disk) {
         b.write("DIRS/DIR001", dos_lines({kEntry, kMore}));
         disk.before_open_for_writing([](std::string_view) { throw RunError(err::kInputPastEnd); });
       },
       16, " 62 ",
       "quarveld: Zorvatex Runtime error # 62 on OUT -- fewer than 11 lines, or LF-only line ends; "
       "see quarveld --check"},
  };
}

class NumberFormRun : public TrapRun, public ::testing::WithParamInterface<NumberForm> {};

TEST_P(NumberFormRun, NumberStandsBetweenBlanks) {
  const NumberForm& c = GetParam();
  board.write_config(one_pass_lines());
  run.emplace(board);
  c.prepare(board, fault_disk());
  EXPECT_EQ(run->run(), 1);

  std::string line = std::string("Zorvatex Runtime error #") + c.number;
  expect_rows_from(c.message_row - 1, {"", line, "Program Aborted! -->QUARVELD.EXE."});
  int after = static_cast<int>(line.size()) + 1;
  EXPECT_EQ(run->screen().at(c.message_row, after - 1).colour, 7) << "the blank after the digits";
  EXPECT_EQ(run->screen().at(c.message_row, after).colour, 15) << "nothing after that blank";
  expect_written_in(c.message_row, line.size(), 7);
  EXPECT_EQ(run->reports(), std::vector<std::string>{test::shown(c.report)});
}

INSTANTIATE_TEST_SUITE_P(Forms, NumberFormRun, ::testing::ValuesIn(number_forms()),
                         test::case_name);

// A later pass fails: the first pass's block stays in the target, whole.
struct LaterFailure {
  const char* name;
  std::function<void(const TestBoard&, FaultDisk&)> prepare;
  std::vector<std::string> rows;  // from row 7 on
};

std::vector<LaterFailure> later_failures() {
  return {
      {"ListingRemovedBeforeSecondPass",
       [](const TestBoard& b, FaultDisk& disk) {
         disk.before_open_for_reading([&b, &disk](std::string_view) {
           if (disk.reading_opens() == FaultDisk::counting_open(2)) {
             fs::remove(b.at("DIRS/DIR001"));
           }
         });
       },
       {"", "Files to go: 0", "Picking a DIR directory.", "Directory DIRS/DIR001 selected!", "",
        "File DIRS/DIR001 not found!", "Program Aborted!"}},
      {"TargetMadeReadOnlyBeforeSecondWrite",
       [](const TestBoard& b, FaultDisk& disk) {
         auto opens = std::make_shared<int>(0);
         disk.before_open_for_writing([&b, opens](std::string_view) {
           if (++*opens == 2) make_read_only(b, "OUT");
         });
       },
       then(kUpToTargetOpen,
            {"", "Zorvatex Runtime error # 75 ", "Program Aborted! -->QUARVELD.EXE."})},
  };
}

class LaterFailureRun : public TrapRun, public ::testing::WithParamInterface<LaterFailure> {};

TEST_P(LaterFailureRun, EarlierBlockStaysInTheTarget) {
  const LaterFailure& c = GetParam();
  std::vector<std::string> lines = one_pass_lines();
  lines[kEntriesPerRun] = "2";
  board.write_config(lines);
  board.write("DIRS/DIR001", dos_lines({kEntry, kMore}));
  board.write("OUT", kOld);
  run.emplace(board);
  c.prepare(board, fault_disk());

  EXPECT_EQ(run->run(), 1);
  expect_rows_from(7, c.rows);
  EXPECT_EQ(board.read("OUT"), block());
}

INSTANTIATE_TEST_SUITE_P(Passes, LaterFailureRun, ::testing::ValuesIn(later_failures()),
                         test::case_name);

// The trap prints through the console like everything else: a break pressed
// before one of its items ends the run there, silently.  Items of this run:
// 1 to 4 before the passes, 5 to 16 the blank lines, 17 to 22 the pass's
// lines, then the trap's "File " 23, the path 24.
TEST_F(TrapRun, BreakKeyCutsTheTrapShort) {
  board.make_folder("DIRS");
  board.write_config(one_pass_lines());
  run.emplace(board);
  run->press_break_before_item(24);
  EXPECT_EQ(run->run(), 130);
  expect_rows_from(10, {"Directory DIRS/DIR001 selected!", "", "File "});
  EXPECT_EQ(run->reports(), std::vector<std::string>{}) << "a break ends the run silently";
}

// Each way a run ends early tells standard error once; a run that completes,
// and one cut short by the break key, tell it nothing.
TEST_F(TrapRun, EndsOfTheRunToldOnStandardError) {
  const struct {
    const char* name;
    std::string listing;
    std::vector<std::string> lines;
    int status;
    std::vector<std::string> reports;
  } cases[] = {
      {"completed", dos_lines({kEntry, kMore}), one_pass_lines(), 0, {}},
      {"empty listing",
       dos_lines({"no entries here"}),
       one_pass_lines(),
       2,
       {"quarveld: File directory selected was empty--Program Halted! -- " +
        test::shown("DIRS/DIR001") + " has no entry line; see quarveld --check"}},
      {"nothing to pick",
       "",
       {"1", "0", "0", "0", "0", "OUT", "0", "1", "1", "0", "DIRS"},
       2,
       {"quarveld: No DIR directory can be picked--Program Halted! -- highest_dir_number is below "
        "1, or every listing up to it is excluded; see quarveld --check"}},
      {"configuration too short",
       "",
       {"0", "0"},
       1,
       {"quarveld: Zorvatex Runtime error # 62 on " + board.path() + test::shown("/QUARVELD.CFG") +
        " -- fewer than 11 lines, or LF-only line ends; see quarveld --check"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.listing.empty()) board.write("DIRS/DIR001", c.listing);
    if (c.lines.size() == 11) {
      board.write_config(c.lines);
    } else {
      board.write("QUARVELD.CFG", dos_lines(c.lines));
    }
    run.emplace(board);
    EXPECT_EQ(run->run(), c.status);
    EXPECT_EQ(run->reports(), c.reports);
  }
  run.emplace(board);
  board.write_config(one_pass_lines());
  run->press_break_before_item(20);
  EXPECT_EQ(run->run(), 130);
  EXPECT_EQ(run->reports(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quarveld

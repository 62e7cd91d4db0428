// Whole runs against a disk that fails on purpose: writes the disk takes only
// in part, a target or a listing folder that goes bad between passes, and a
// listing that changes between the two readings of a pass.  After each fault
// the target must hold exactly the blocks of the passes before it, and the
// screen must end with the fault's report.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/cases.h"
#include "support/fault_disk.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::FaultDisk;
using test::InProcessRun;
using test::PrintTo;  // table cases print as their names
using test::TestBoard;

// Renames as another program on the board would.  Under Wine, with many
// test programs at once, a rename was seen refused once, for a moment, as
// if the file were still open: it is tried again, 10 ms apart, for up to
// half a second before the test gives up.
void rename_on_the_board(const std::string& from, const std::string& to) {
  for (int attempt = 1;; ++attempt) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (!error) return;
    if (attempt == 50) throw std::filesystem::filesystem_error("rename", from, to, error);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

constexpr const char* kListing = "DIRS/DIR001";
constexpr const char* kTarget = "UPLOADS/NEWUPLDS";

// The lines of the entry every pass copies.  A listing of three entries
// always gives its first, so every pass writes this block.
const std::vector<std::string> kBlockLines = {
    entry_line("HERON.ZIP", 48213, "03-14-94", "Heron Point door game"),
    continuation_line("Two players, ANSI graphics"),
    "",
    continuation_line("Uploaded by the sysop"),
};

std::string block() {
  return dos_lines(kBlockLines);
}

// The bytes of the block's first `lines` lines, each with its CR LF.
std::size_t block_bytes_through(std::size_t lines) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < lines; ++i) bytes += kBlockLines[i].size() + 2;
  return bytes;
}

std::string listing() {
  std::vector<std::string> lines = {"Heron Point BBS - file area 1", ""};
  lines.insert(lines.end(), kBlockLines.begin(), kBlockLines.end());
  lines.push_back(entry_line("GULL.ARJ", 1200, "05-01-94", "Second entry"));
  lines.push_back(continuation_line("never copied"));
  lines.push_back(entry_line("TERN.LZH", 900, "06-01-94", "Third entry"));
  return dos_lines(lines);
}

void write_board(const TestBoard& board, int always_append, int passes) {
  board.write_config(
      test::config_lines({.target = kTarget, .always_append = always_append, .passes = passes}));
  board.write(kListing, listing());
  board.make_folder("UPLOADS");
}

std::string repeated(const std::string& s, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += s;
  return all;
}

// The screen's rows up to its last non-empty one; the last `count` of them.
std::vector<std::string> last_rows(const InProcessRun& run, int count) {
  int last = Screen::kRows;
  while (last > 0 && run.row(last).empty()) --last;
  std::vector<std::string> rows;
  for (int r = std::max(1, last - count + 1); r <= last; ++r) rows.push_back(run.row(r));
  return rows;
}

bool screen_shows(const InProcessRun& run, const std::string& text) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    if (run.row(r) == text) return true;
  }
  return false;
}

// A run on a fault disk over the board's folder.
struct FaultRun {
  explicit FaultRun(const TestBoard& board) : run(board), disk(&run.use_fault_disk()) {}
  InProcessRun run;
  FaultDisk* disk;
};

// ---------------------------------------------------------------------------
// A disk that fills up in the middle of a block.  Its room is given in bytes,
// so each case says where in the block the disk is full, not which of the
// program's writes meets it.

struct PartialWrite {
  std::string name;
  int always_append;
  const char* old_target;     // the target before the run; nullptr: none
  int pass;                   // the pass whose block meets the full disk
  std::size_t room_in_block;  // how many bytes of that block still fit
  int blocks_kept;            // blocks of earlier passes the target keeps
};

class PartialWriteTest : public ::testing::TestWithParam<PartialWrite> {};

TEST_P(PartialWriteTest, GivesDiskFullAndKeepsOnlyTheEarlierBlocks) {
  const PartialWrite& c = GetParam();
  ASSERT_LT(c.room_in_block, block().size()) << "the block must not fit";
  TestBoard board;
  write_board(board, c.always_append, 3);
  if (c.old_target != nullptr) board.write(kTarget, c.old_target);

  FaultRun fault(board);
  // Only what the run writes takes room: the old target is already there.
  fault.disk->limit_space(static_cast<std::uint64_t>(c.pass - 1) * block().size() +
                          c.room_in_block);

  EXPECT_EQ(fault.run.run(), 1);
  EXPECT_GT(fault.disk->first_short_write(), 0) << "the disk never filled up";
  EXPECT_EQ(fault.disk->writes(), fault.disk->first_short_write())
      << "no write may follow the one the full disk cut short";
  EXPECT_EQ(last_rows(fault.run, 4),
            (std::vector<std::string>{"Writing File Desc.", "", "Zorvatex Runtime error # 61",
                                      "Program Aborted! -->QUARVELD.EXE."}));
  std::string expected = c.always_append == 1 && c.old_target != nullptr ? c.old_target : "";
  EXPECT_EQ(board.read(kTarget), expected + repeated(block(), c.blocks_kept));
}

// The block's lines: 0 the entry line, 1 a continuation line, 2 an empty
// line, 3 the last continuation line.
std::vector<PartialWrite> partial_writes() {
  const std::size_t all_but_the_last_byte = block().size() - 1;
  const char* old = "OLD.ZIP line\r\n";
  return {
      {"NothingOfTheBlockFitsInPass3", 0, nullptr, 3, 0, 2},
      {"HalfTheFirstLineInPass3", 0, nullptr, 3, kBlockLines[0].size() / 2, 2},
      {"InsideTheMiddleLineInPass3", 0, nullptr, 3, block_bytes_through(1) + 10, 2},
      {"CarriageReturnWithoutLineFeedInPass2", 0, nullptr, 2,
       block_bytes_through(1) + kBlockLines[1].size() + 1, 1},
      {"UpToTheEmptyLineInPass3", 0, nullptr, 3, block_bytes_through(2), 2},
      {"AllButTheLastByteInPass3", 0, nullptr, 3, all_but_the_last_byte, 2},
      {"FirstPassOfARewritingRun", 0, old, 1, 3, 0},
      {"SecondPassAppendingToOldContent", 1, old, 2, all_but_the_last_byte, 1},
  };
}

INSTANTIATE_TEST_SUITE_P(DiskFull, PartialWriteTest, ::testing::ValuesIn(partial_writes()),
                         test::case_name);

// A target that may only grow (it refuses to be cut) on a disk that fills
// up in the middle of pass 3's block.  A disk that sets the block's room
// aside fails the block before any byte of it is taken; one that cannot
// takes part of it and cannot take it back: the part stays in the target,
// and the full disk, the cause, is still what the run reports.
struct TargetThatOnlyGrows {
  const char* name;
  bool sets_room_aside;
  const char* report;     // the error line
  std::size_t part_kept;  // bytes of pass 3's block left in the target
};

class TargetThatOnlyGrowsTest : public ::testing::TestWithParam<TargetThatOnlyGrows> {};

TEST_P(TargetThatOnlyGrowsTest, ReportsWhatTheTargetHolds) {
  const TargetThatOnlyGrows& c = GetParam();
  TestBoard board;
  write_board(board, 1, 3);
  FaultRun fault(board);
  const std::size_t room_in_block = block_bytes_through(1) + 10;
  fault.disk->limit_space(2 * block().size() + room_in_block);
  if (c.sets_room_aside) fault.disk->set_room_aside();
  fault.disk->refuse_cutting(75);

  EXPECT_EQ(fault.run.run(), 1);
  EXPECT_EQ(last_rows(fault.run, 4),
            (std::vector<std::string>{"Writing File Desc.", "", c.report,
                                      "Program Aborted! -->QUARVELD.EXE."}));
  EXPECT_EQ(fault.disk->writes(), c.sets_room_aside ? 2 : 3);
  EXPECT_EQ(board.read(kTarget), repeated(block(), 2) + block().substr(0, c.part_kept));
}

INSTANTIATE_TEST_SUITE_P(
    DiskFull, TargetThatOnlyGrowsTest,
    ::testing::Values(TargetThatOnlyGrows{"RoomSetAside", true, "Zorvatex Runtime error # 61", 0},
                      TargetThatOnlyGrows{"NoRoomSetAside", false, "Zorvatex Runtime error # 61",
                                          block_bytes_through(1) + 10}),
    test::case_name);

// ---------------------------------------------------------------------------
// A disk that writes late (NFS, FUSE, a quota) may report only when the
// target is closed that a block was lost.  The close's answer is the run's
// error, before "File Description Written!!": no room 61, anything else 57.

class FailedCloseTest : public ::testing::TestWithParam<int> {};

TEST_P(FailedCloseTest, IsReportedBeforeTheBlockIsSaidWritten) {
  const int error = GetParam();
  TestBoard board;
  write_board(board, 0, 3);
  FaultRun fault(board);
  fault.disk->fail_closing(error);

  EXPECT_EQ(fault.run.run(), 1);
  EXPECT_EQ(last_rows(fault.run, 4),
            (std::vector<std::string>{"Writing File Desc.", "",
                                      "Zorvatex Runtime error # " + std::to_string(error),
                                      "Program Aborted! -->QUARVELD.EXE."}));
  EXPECT_FALSE(screen_shows(fault.run, "File Description Written!!"));
}

INSTANTIATE_TEST_SUITE_P(LateWriteError, FailedCloseTest, ::testing::Values(61, 57),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return param_info.param == 61 ? "NoRoom" : "AnyOtherFailure";
                         });

// ---------------------------------------------------------------------------
// The target, or a folder of the run, goes bad between two passes.

struct BadBetweenPasses {
  const char* name;
  bool on_reading;  // the change comes before an opening for reading, else for writing
  int opening;      // before which opening of that kind (listing or target), from 1
  std::function<void(const TestBoard&)> change;
  std::vector<std::string> ending;  // the screen's last rows
  const char* kept_at;              // where the target's bytes are afterwards
  int blocks_kept;
};

class BadBetweenPassesTest : public ::testing::TestWithParam<BadBetweenPasses> {};

TEST_P(BadBetweenPassesTest, ReportsItAndKeepsTheEarlierBlocks) {
  const BadBetweenPasses& c = GetParam();
  TestBoard board;
  write_board(board, 0, 4);
  FaultRun fault(board);
  int openings = 0;
  auto hook = [&](std::string_view path) {
    bool listing_or_target = path.rfind(c.on_reading ? test::shown("DIRS/") : "UPLOADS/", 0) == 0;
    if (listing_or_target && ++openings == c.opening) c.change(board);
  };
  if (c.on_reading) {
    fault.disk->before_open_for_reading(hook);
  } else {
    fault.disk->before_open_for_writing(hook);
  }

  EXPECT_EQ(fault.run.run(), 1);
  EXPECT_EQ(last_rows(fault.run, static_cast<int>(c.ending.size())), c.ending);
  EXPECT_EQ(board.read(c.kept_at), repeated(block(), c.blocks_kept));
}

std::vector<std::string> general(int number) {
  return {"File description loaded -- 4 lines.", "",
          "Zorvatex Runtime error # " + std::to_string(number),
          "Program Aborted! -->QUARVELD.EXE."};
}

INSTANTIATE_TEST_SUITE_P(
    TargetOrFolder, BadBetweenPassesTest,
    ::testing::Values(
        BadBetweenPasses{"TargetMadeReadOnlyBeforePass2", false, 2,
                         [](const TestBoard& b) { ::chmod(b.at(kTarget).c_str(), 0444); },
                         general(75), kTarget, 1},
        BadBetweenPasses{"TargetReplacedByAFolderBeforePass3", false, 3,
                         [](const TestBoard& b) {
                           rename_on_the_board(b.at(kTarget), b.at("UPLOADS/NEWUPLDS.OLD"));
                           b.make_folder(kTarget);
                         },
                         general(75), "UPLOADS/NEWUPLDS.OLD", 2},
        BadBetweenPasses{
            "TargetFolderGoneBeforePass2",
            false,
            2,
            [](const TestBoard& b) { rename_on_the_board(b.at("UPLOADS"), b.at("UPLOADS.OLD")); },
            {"File description loaded -- 4 lines.", "", "File UPLOADS/NEWUPLDS not found!",
             "Program Aborted!"},
            "UPLOADS.OLD/NEWUPLDS",
            1},
        // Listing openings: 2p-1 counts pass p's entries, 2p loads its block.
        BadBetweenPasses{
            "ListingFolderGoneBeforePass3",
            true,
            5,
            [](const TestBoard& b) { rename_on_the_board(b.at("DIRS"), b.at("DIRS.OLD")); },
            {test::shown("Directory DIRS/DIR001 selected!"), "",
             test::shown("File DIRS/DIR001 not found!"), "Program Aborted!"},
            kTarget,
            2},
        BadBetweenPasses{"ListingBecomesAFolderBetweenTheReadingsOfPass2",
                         true,
                         4,
                         [](const TestBoard& b) {
                           std::filesystem::remove(b.at(kListing));
                           b.make_folder(kListing);
                         },
                         {"Directory contains 3 files!", "", "Zorvatex Runtime error # 75",
                          "Program Aborted! -->QUARVELD.EXE."},
                         kTarget,
                         1}),
    test::case_name);

// ---------------------------------------------------------------------------
// The listing changes between the two readings of the last pass.

struct ChangedListing {
  const char* name;
  std::string listing;  // what the second reading of pass 3 finds
  std::string block;    // what pass 3 writes
  bool located;         // whether the chosen entry is still found
};

class ChangedListingTest : public ::testing::TestWithParam<ChangedListing> {};

TEST_P(ChangedListingTest, CompletesAndWritesWhatTheSecondReadingFound) {
  const ChangedListing& c = GetParam();
  TestBoard board;
  write_board(board, 0, 3);
  FaultRun fault(board);
  int openings = 0;
  fault.disk->before_open_for_reading([&](std::string_view path) {
    if (path == test::shown(kListing) && ++openings == 6) board.write(kListing, c.listing);
  });

  EXPECT_EQ(fault.run.run(), 0);
  EXPECT_EQ(openings, 6);
  EXPECT_EQ(board.read(kTarget), block() + block() + c.block);
  EXPECT_EQ(screen_shows(fault.run, "Did not locate desired file -- inserting blank description!"),
            !c.located);
  EXPECT_EQ(last_rows(fault.run, 1),
            std::vector<std::string>{"QUARVELD.EXE Completed Successfully!"});
}

std::string first_lines_of_listing(std::size_t cut_inside_line, std::size_t at_column) {
  std::string all = listing();
  std::size_t start = 0;
  for (std::size_t line = 0; line < cut_inside_line; ++line) start = all.find("\r\n", start) + 2;
  return all.substr(0, start + at_column);
}

std::string with_bars_in_column_32(std::string text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end - start);
    if (line.size() >= 32) line[31] = '|';
    lines.push_back(line);
    start = end + 2;
  }
  return dos_lines(lines);
}

std::vector<ChangedListing> changed_listings() {
  std::vector<std::string> grown_lines = {kBlockLines[0]};
  for (int i = 1; i <= 20; ++i)
    grown_lines.push_back(continuation_line("added line " + std::to_string(i)));
  std::vector<std::string> grown_block(grown_lines.begin(), grown_lines.begin() + 15);
  grown_lines.push_back(entry_line("GULL.ARJ", 1200, "05-01-94", "Second entry"));

  std::vector<std::string> new_first = {entry_line("NEWEST.ZIP", 10, "01-31-95", "Put in front"),
                                        continuation_line("by the BBS")};
  std::string prepended = dos_lines(new_first) + listing().substr(listing().find("HERON"));

  // Listing lines: 0 and 1 header, 2 the entry line, 3 to 5 its continuation.
  return {
      {"Emptied", "", "\r\n", false},
      {"CutInsideTheEntryLineBeforeItsDate", first_lines_of_listing(2, 20), "\r\n", false},
      {"CutInsideAContinuationLine", first_lines_of_listing(3, 40),
       dos_lines({kBlockLines[0], kBlockLines[1].substr(0, 40)}), true},
      {"EntryLinesTurnedIntoContinuationLines", with_bars_in_column_32(listing()), "\r\n", false},
      {"CtrlZBeforeTheEntries", "Heron Point BBS - file area 1\r\n\x1a" + listing(), "\r\n", false},
      {"GrownBehindTheEntry", dos_lines(grown_lines), dos_lines(grown_block), true},
      {"GrownInFront", prepended, dos_lines(new_first), true},
  };
}

INSTANTIATE_TEST_SUITE_P(BetweenReadings, ChangedListingTest,
                         ::testing::ValuesIn(changed_listings()), test::case_name);

}  // namespace
}  // namespace quarveld

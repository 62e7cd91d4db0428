// Whole runs in-process: start screen, configuration, passes and the ends of a run.
#include "driver/run.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "support/cases.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::config_lines;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::InProcessRun;
using test::TestBoard;

TEST(Run, StartScreenConfigurationAndCompletionWithoutPasses) {
  TestBoard board;
  board.write_config(config_lines({.passes = 0}));
  InProcessRun run(board);
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(1), "");
  EXPECT_EQ(run.row(2), "QUARVELD.EXE v1.1, uploads DIR padder, for PCBoard BBS systems.");
  EXPECT_EQ(run.colour(2), 14);
  EXPECT_EQ(run.row(3), kAttributionLine);
  EXPECT_EQ(run.colour(3), 7);
  EXPECT_EQ(run.row(4), "Loading CFG file records.");
  EXPECT_EQ(run.colour(4), 15);
  EXPECT_EQ(run.row(5), "CFG file records loaded!");
  EXPECT_EQ(run.colour(5), 15);
  EXPECT_EQ(run.row(6), "");
  EXPECT_EQ(run.row(7), "QUARVELD.EXE Completed Successfully!");
  EXPECT_EQ(run.colour(7), 11);
  EXPECT_FALSE(board.exists("OUT"));
}

TEST(Run, OnePassCopiesTheEntry) {
  TestBoard board;
  board.write_config(config_lines({.stamp = 1}));
  board.write("DIRS/DIR001", dos_lines({"Header", entry_line("A.ZIP", 100, "01-02-93", "first"),
                                        continuation_line("more"),
                                        entry_line("B.ZIP", 200, "01-02-93", "second")}));
  InProcessRun run(board);
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(7), "");
  EXPECT_EQ(run.row(8), "Files to go: 0");
  EXPECT_EQ(run.colour(8), 14);
  EXPECT_EQ(run.row(9), "Picking a DIR directory.");
  EXPECT_EQ(run.row(10), test::shown("Directory DIRS/DIR001 selected!"));
  EXPECT_EQ(run.row(11), "Counting Files!");
  EXPECT_EQ(run.row(12), "Directory contains 2 files!");
  EXPECT_EQ(run.row(13), test::shown("Selecting File # 1 of DIRS/DIR001."));
  EXPECT_EQ(run.row(14), "File description loaded -- 2 lines.");
  EXPECT_EQ(run.row(15), "Replacing date with today's: 02-01-95");
  EXPECT_EQ(run.row(16), "Writing File Desc.");
  EXPECT_EQ(run.row(17), "File Description Written!!");
  EXPECT_EQ(board.read("OUT"),
            dos_lines({entry_line("A.ZIP", 100, "02-01-95", "first"), continuation_line("more")}));
}

// A target that is QUARVELD.CFG itself, by its name in any letters, is
// refused with 75 before it is opened: the configuration keeps every byte,
// in either mode of the first pass.
TEST(Run, TargetThatIsTheConfigurationIsRefusedBeforeItIsOpened) {
  for (const char* target : {"QUARVELD.CFG", "quarveld.cfg"}) {
    for (int always_append : {0, 1}) {
      SCOPED_TRACE(std::string(target) + ", always_append " + std::to_string(always_append));
      TestBoard board;
      board.write_config(config_lines({.target = target, .always_append = always_append}));
      board.write("DIRS/DIR001", dos_lines({entry_line("A.ZIP", 100, "01-02-93", "first")}));
      std::string config = board.read("QUARVELD.CFG");
      InProcessRun run(board);
      EXPECT_EQ(run.run(), 1);
      EXPECT_EQ(run.row(14), "File description loaded -- 1 lines.");
      EXPECT_EQ(run.row(16), "Zorvatex Runtime error # 75");
      EXPECT_EQ(board.read("QUARVELD.CFG"), config);
    }
  }
}

// A disk whose current directory cannot be read, as when a folder above it
// lost its permissions; every other call reaches the real disk.
class UnreadableCurrentDirectory : public FileSystem {
 public:
  // `no_memory`: the look runs out of memory instead.
  explicit UnreadableCurrentDirectory(std::unique_ptr<FileSystem> real, bool no_memory = false)
      : real_(std::move(real)), no_memory_(no_memory) {}
  char separator() const override { return real_->separator(); }
  bool is_separator(char c) const override { return real_->is_separator(c); }
  std::string current_directory() override {
    if (no_memory_) throw std::bad_alloc();
    throw RunError(err::kPathNotFound);
  }
  std::unique_ptr<File> open_for_reading(std::string_view path, Sharing sharing) override {
    ++opens;
    return real_->open_for_reading(path, sharing);
  }
  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing sharing) override {
    ++opens;
    return real_->open_for_writing(path, sharing);
  }
  PathFacts examine(std::string_view path) override {
    ++opens;
    return real_->examine(path);
  }
  std::string found_path(std::string_view path) override { return real_->found_path(path); }
  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    ++opens;
    return real_->index_folder(path);
  }
  int opens = 0;

 private:
  std::unique_ptr<FileSystem> real_;
  bool no_memory_;
};

// Memory that runs out at the run's first step, as it may at any other,
// ends the run through the error trap with error 7, the configuration
// untouched.
TEST(Run, NoMemoryForTheConfigurationsPathGoesToTheErrorTrap) {
  TestBoard board;
  board.write_config(config_lines({}));
  InProcessRun run(board);
  auto disk = std::make_unique<UnreadableCurrentDirectory>(std::move(run.disk()), true);
  UnreadableCurrentDirectory* seen = disk.get();
  run.use_disk(std::move(disk));

  EXPECT_EQ(run.run(), 1);
  EXPECT_EQ(run.early_error(), "");
  EXPECT_EQ(run.row(2), "Zorvatex Runtime error # 7");
  EXPECT_EQ(run.row(3), "Program Aborted! -->QUARVELD.EXE.");
  EXPECT_EQ(seen->opens, 0);
}

TEST(Run, UnreadableCurrentDirectoryEndsBeforeTheStartScreen) {
  TestBoard board;
  board.write_config(config_lines({}));
  board.write("DIRS/DIR001", dos_lines({entry_line("A.ZIP", 100, "01-02-93", "first")}));
  board.write("OUT", dos_lines({"OLD LINE"}));
  InProcessRun run(board);
  auto disk = std::make_unique<UnreadableCurrentDirectory>(std::move(run.disk()));
  UnreadableCurrentDirectory* seen = disk.get();
  run.use_disk(std::move(disk));

  EXPECT_EQ(run.run(), 1);
  EXPECT_EQ(run.early_error(), "quarveld: the current directory cannot be read (error 76)");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(run.row(r), "") << "row " << r;
  EXPECT_EQ(seen->opens, 0);
  EXPECT_EQ(board.read("OUT"), dos_lines({"OLD LINE"}));
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board.path())) {
    files.insert(std::filesystem::relative(entry.path(), board.path()).generic_string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"DIRS", "DIRS/DIR001", "OUT", "QUARVELD.CFG"}));
}

// The time of day seeds the picks: with ten listings and four passes, runs
// started at the same moment pick the same listings and copy the same
// blocks, runs started a second apart pick differently.
TEST(Run, TimeOfDaySeedsThePicks) {
  TestBoard board;
  board.write_config(config_lines({.highest = 10, .passes = 4}));
  for (int n = 1; n <= 10; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "DIRS/DIR%03d", n);
    std::string number = std::to_string(n);
    std::string file_name = "L";
    file_name.append(number).append(".ZIP");
    std::string description = "from listing ";
    description.append(number);
    board.write(name, dos_lines({entry_line(file_name, n, "01-02-93", description)}));
  }
  auto target_after_run_at = [&board](double seconds) {
    board.write("OUT", "");
    InProcessRun run(board, {1995, 2, 1}, seconds);
    EXPECT_EQ(run.run(), 0) << "seconds " << seconds;
    return board.read("OUT");
  };

  const double moments[] = {0.0, 1.0, 3600.0, 3601.0, 86399.0};
  std::vector<std::string> targets;
  for (double seconds : moments) {
    targets.push_back(target_after_run_at(seconds));
    EXPECT_EQ(target_after_run_at(seconds), targets.back()) << "seconds " << seconds;
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = i + 1; j < targets.size(); ++j) {
      EXPECT_NE(targets[i], targets[j])
          << "runs at " << moments[i] << " and " << moments[j] << " s";
    }
  }
}

// ---------------------------------------------------------------------------
// Runs of several passes, the status area, the listing folder, the break key
// and the halt when no listing can be picked.

using test::PrintTo;  // table cases print as their names

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kStatusWidth = 64;

const std::string kEntry = entry_line("A.ZIP", 100, "01-02-93", "first");
const std::string kMore = continuation_line("more");
std::string block() {
  return dos_lines({kEntry, kMore});
}
const std::string kOld = dos_lines({"OLD LINE"});

using test::full_row;

class RunOf : public ::testing::Test {
 protected:
  // Runs with DIRS/DIR001 holding one entry of two lines.
  int run_with(const std::vector<std::string>& lines, long break_item = 0) {
    board.write_config(lines);
    board.write("DIRS/DIR001", block());
    run.emplace(board);
    if (break_item > 0) run->press_break_before_item(break_item);
    return run->run();
  }

  void expect_blank_from(int first_row) const {
    for (int r = first_row; r <= kRows; ++r) EXPECT_EQ(run->row(r), "") << "row " << r;
  }
  void expect_colour(int row, int first_column, int last_column, int colour) const {
    for (int c = first_column; c <= last_column; ++c) {
      EXPECT_EQ(run->screen().at(row, c).colour, colour) << "row " << row << " column " << c;
    }
  }
  bool shows(std::string_view piece) const {
    for (int r = 1; r <= kRows; ++r) {
      if (run->screen().row_text(r).find(piece) != std::string::npos) return true;
    }
    return false;
  }

  TestBoard board;
  std::optional<InProcessRun> run;
};

class NoPassRun : public RunOf, public ::testing::WithParamInterface<int> {};

TEST_P(NoPassRun, CompletesWithoutTouchingTheTarget) {
  EXPECT_EQ(run_with(config_lines({.passes = GetParam()})), 0);
  EXPECT_EQ(run->row(5), "CFG file records loaded!");
  EXPECT_EQ(run->row(6), "");
  EXPECT_EQ(run->row(7), "QUARVELD.EXE Completed Successfully!");
  expect_colour(7, 1, 36, 11);
  expect_blank_from(8);
  EXPECT_EQ(run->screen().colour(), 14);
  EXPECT_FALSE(board.exists("OUT"));
}

INSTANTIATE_TEST_SUITE_P(Limits, NoPassRun, ::testing::Values(0, -1, -32768));

class SeveralPassRun : public RunOf, public ::testing::WithParamInterface<int> {};

TEST_P(SeveralPassRun, EveryPassCopiesOneBlockAndTheLastShowsNoneToGo) {
  int passes = GetParam();
  board.write("OUT", kOld);
  EXPECT_EQ(run_with(config_lines({.passes = passes})), 0);

  std::string blocks;
  for (int i = 0; i < passes; ++i) blocks += block();
  EXPECT_EQ(board.read("OUT"), blocks);

  // The screen shows the last pass.
  EXPECT_EQ(run->row(8), "Files to go: 0");
  expect_colour(8, 1, 14, 14);
  EXPECT_EQ(run->row(9), "Picking a DIR directory.");
  EXPECT_EQ(run->row(16), "File Description Written!!");
  for (int r = 9; r <= 16; ++r) EXPECT_EQ(run->colour(r), 7) << "row " << r;
  EXPECT_EQ(run->row(17), "");
  EXPECT_EQ(run->row(18), "");
  EXPECT_EQ(run->row(19), "QUARVELD.EXE Completed Successfully!");
  expect_colour(19, 1, 36, 11);
  expect_blank_from(20);
  EXPECT_EQ(run->screen().colour(), 14);

  // The status area is blanked in the colour in force when a pass begins:
  // 15 in the first pass, 7 (left by the pass before) in later ones.  Its
  // columns 65 to 80 are never blanked and keep the start screen's colour.
  int blank_colour = passes == 1 ? 15 : 7;
  for (int r : {7, 18}) {
    expect_colour(r, 1, kStatusWidth, blank_colour);
    expect_colour(r, kStatusWidth + 1, kColumns, 15);
  }
  expect_colour(9, 25, kStatusWidth, blank_colour);
}

INSTANTIATE_TEST_SUITE_P(Passes, SeveralPassRun, ::testing::Values(1, 2, 3));

TEST_F(RunOf, NextPassBlanksOnlyColumnsOneTo64OfRows7To18) {
  // A listing path of 170 characters: its lines wrap, and the pass reaches row 20.
  constexpr std::size_t kFolderLength = 163;
  static_assert(kFolderLength + sizeof "/DIR001" - 1 == 170, "the rows below cut 170 characters");
  std::string folder;
  for (std::size_t i = 0; i < kFolderLength; ++i) folder += static_cast<char>('a' + i % 26);
  const std::string path = test::shown(folder + "/DIR001");
  board.write(path, block());
  std::vector<std::string> lines = config_lines({.passes = 2, .folder = test::shown(folder + "/")});
  const std::string blank(kStatusWidth, ' ');

  // Ended before the second pass's first item: the first pass as it was written.
  ASSERT_EQ(run_with(lines, 37), 130);
  EXPECT_EQ(run->screen().row_text(10), "Directory " + path.substr(0, 70));
  EXPECT_EQ(run->screen().row_text(11), path.substr(70, 80));
  EXPECT_EQ(run->screen().row_text(12), full_row(path.substr(150) + " selected!"));
  EXPECT_EQ(run->screen().row_text(15), "Selecting File # 1 of " + path.substr(0, 58));
  EXPECT_EQ(run->screen().row_text(16), path.substr(58, 80));
  EXPECT_EQ(run->screen().row_text(17), full_row(path.substr(138) + "."));
  EXPECT_EQ(run->row(18), "File description loaded -- 2 lines.");
  EXPECT_EQ(run->row(19), "Writing File Desc.");
  EXPECT_EQ(run->row(20), "File Description Written!!");

  // Ended at the second pass's "Files to go:", after it blanked the status area.
  ASSERT_EQ(run_with(lines, 49), 130);
  const std::vector<std::string> expected = {
      full_row(""),                            // 7
      full_row(""),                            // 8
      full_row(""),                            // 9
      blank + path.substr(54, 16),             // 10
      blank + path.substr(134, 16),            // 11
      full_row(""),                            // 12
      full_row(""),                            // 13
      full_row(""),                            // 14
      blank + path.substr(42, 16),             // 15
      blank + path.substr(122, 16),            // 16
      full_row(""),                            // 17
      full_row(""),                            // 18
      full_row("Writing File Desc."),          // 19
      full_row("File Description Written!!"),  // 20
  };
  for (int r = 7; r <= 20; ++r) {
    EXPECT_EQ(run->screen().row_text(r), expected[r - 7]) << "row " << r;
  }
  expect_blank_from(21);
  EXPECT_EQ(board.read("OUT"), block());
}

struct FolderCase {
  const char* name;
  std::string dir_folder;
  std::string listing_path;
};

class FolderRun : public RunOf, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderRun, ListingPathIsTheFolderAndTheFileName) {
  const FolderCase& c = GetParam();
  EXPECT_EQ(run_with(config_lines({.folder = c.dir_folder})), 0);
  EXPECT_EQ(run->row(10), std::string("Directory ") + c.listing_path + " selected!");
  EXPECT_EQ(run->row(13), std::string("Selecting File # 1 of ") + c.listing_path + ".");
  EXPECT_EQ(board.read("OUT"), block());
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderRun,
                         ::testing::Values(FolderCase{"WithoutSeparator", "DIRS",
                                                      test::shown("DIRS/DIR001")},
                                           FolderCase{"WithTheSeparator", test::shown("DIRS/"),
                                                      test::shown("DIRS/DIR001")},
                                           FolderCase{"WithBackslash", "DIRS\\", "DIRS\\DIR001"}),
                         test::case_name);

TEST_F(RunOf, EmptyFolderLooksInTheRoot) {
  for (const auto& entry : std::filesystem::directory_iterator("/")) {
    std::string name = entry.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (name == "DIR001") {
      GTEST_SKIP() << "this machine's root folder holds " << entry.path()
                   << ", which the run would pick instead of missing it";
    }
  }
  EXPECT_EQ(run_with(config_lines({.folder = ""})), 1);
  const std::vector<std::string> rows = {
      "", "Files to go: 0",          "Picking a DIR directory.", "Directory /DIR001 selected!",
      "", "File /DIR001 not found!", "Program Aborted!",
  };
  for (int r = 7; r < 7 + static_cast<int>(rows.size()); ++r) {
    EXPECT_EQ(run->row(r), test::shown(rows[r - 7])) << "row " << r;
  }
  expect_blank_from(14);
}

// Listing paths are texts too: a folder that leaves no room for the
// separator or the file name ends the run with error number 15.
struct LongFolder {
  const char* name;
  std::string dir_folder;
  std::vector<std::string> rows;  // from row 6 on
  int colour;
};

class LongFolderRun : public RunOf, public ::testing::WithParamInterface<LongFolder> {};

TEST_P(LongFolderRun, TextTooLongGoesToTheTrap) {
  const LongFolder& c = GetParam();
  EXPECT_EQ(run_with(config_lines({.folder = c.dir_folder})), 1);
  for (int r = 6; r < 6 + static_cast<int>(c.rows.size()); ++r) {
    EXPECT_EQ(run->screen().row_text(r), full_row(c.rows[r - 6])) << "row " << r;
  }
  int message_row = 6 + static_cast<int>(c.rows.size()) - 2;
  expect_colour(message_row, 1, 28, c.colour);
  expect_blank_from(6 + static_cast<int>(c.rows.size()));
  EXPECT_FALSE(board.exists("OUT"));
}

INSTANTIATE_TEST_SUITE_P(Folders, LongFolderRun,
                         ::testing::Values(LongFolder{"NoRoomForTheSeparator",
                                                      std::string(1006, 'x'),
                                                      {"", "Zorvatex Runtime error # 15 ",
                                                       "Program Aborted! -->QUARVELD.EXE."},
                                                      15},
                                           LongFolder{"NoRoomForTheFileName",
                                                      std::string(1000, 'x') + "/",
                                                      {"", "", "Files to go: 0",
                                                       "Picking a DIR directory.", "",
                                                       "Zorvatex Runtime error # 15 ",
                                                       "Program Aborted! -->QUARVELD.EXE."},
                                                      7}),
                         test::case_name);

// The break key, pressed before the k-th console item of a run of two
// passes.  Items: banner 1, attribution 2, the configuration's lines 3 and 4;
// each pass has 12 blank lines and 20 items (no stamp), so pass 1 is items 5
// to 36, pass 2 items 37 to 68; the completion message is item 69.
struct BreakCase {
  const char* name;
  long item;
  std::vector<std::pair<int, std::string>> shown;  // rows with what they show
  int blank_from;                                  // this row and all below are blank
  int colour;                                      // the colour in force at the end
  std::string target_after;                        // it held "OLD LINE" before
};

std::vector<BreakCase> break_cases() {
  return {
      {"BeforeTheBanner", 1, {}, 1, 14, kOld},
      {"BeforeRecordsLoaded", 4, {{4, "Loading CFG file records."}}, 5, 15, kOld},
      {"BeforeFilesToGoOfPassOne", 17, {{5, "CFG file records loaded!"}}, 6, 14, kOld},
      {"BeforeThePathInPassOne",
       21,
       {{8, "Files to go: 1"}, {9, "Picking a DIR directory."}, {10, "Directory"}},
       11,
       7,
       kOld},
      // The target was opened, and so emptied, before this message.
      {"BeforeWritingInPassOne", 35, {{14, "File description loaded -- 2 lines."}}, 15, 7, ""},
      {"BeforeWrittenInPassOne", 36, {{15, "Writing File Desc."}}, 16, 7, block()},
      {"BeforePassTwoBlanks",
       37,
       {{8, "Files to go: 1"}, {16, "File Description Written!!"}},
       17,
       7,
       block()},
      {"BeforeThePathInPassTwo", 53, {{8, "Files to go: 0"}, {10, "Directory"}}, 11, 7, block()},
      {"BeforeTheCompletionMessage",
       69,
       {{8, "Files to go: 0"}, {16, "File Description Written!!"}},
       17,
       11,
       block() + block()},
  };
}

class BreakRun : public RunOf, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakRun, EndsSilentlyAtTheItem) {
  const BreakCase& c = GetParam();
  board.write("OUT", kOld);
  EXPECT_EQ(run_with(config_lines({.passes = 2}), c.item), 130);
  for (const auto& [row, text] : c.shown) EXPECT_EQ(run->row(row), text) << "row " << row;
  expect_blank_from(c.blank_from);
  EXPECT_EQ(run->screen().colour(), c.colour);
  EXPECT_FALSE(shows("Aborted"));
  EXPECT_FALSE(shows("Halted"));
  EXPECT_FALSE(shows("Completed"));
  EXPECT_EQ(board.read("OUT"), c.target_after);
}

INSTANTIATE_TEST_SUITE_P(Items, BreakRun, ::testing::ValuesIn(break_cases()), test::case_name);

struct HaltCase {
  const char* name;
  std::array<int, 5> excluded;
  int highest;
};

class HaltRun : public RunOf, public ::testing::WithParamInterface<HaltCase> {};

TEST_P(HaltRun, NoListingCanBePicked) {
  const HaltCase& c = GetParam();
  std::vector<std::string> lines =
      test::config_lines({.excluded = c.excluded, .highest = c.highest, .passes = 3});
  board.write("OUT", kOld);
  board.write("DIRS/DIR002", block());
  board.write("DIRS/DIR003", block());

  EXPECT_EQ(run_with(lines), 2);
  EXPECT_EQ(run->row(7), "");
  EXPECT_EQ(run->row(8), "Files to go: 2");
  EXPECT_EQ(run->row(9), "Picking a DIR directory.");
  EXPECT_EQ(run->row(10), "No DIR directory can be picked--Program Halted!");
  expect_colour(10, 1, 47, 7);
  expect_blank_from(11);
  EXPECT_EQ(board.read("OUT"), kOld);
}

INSTANTIATE_TEST_SUITE_P(Exclusions, HaltRun,
                         ::testing::Values(HaltCase{"HighestZero", {0, 0, 0, 0, 0}, 0},
                                           HaltCase{"HighestNegative", {0, 0, 0, 0, 0}, -4},
                                           HaltCase{"AllThreeExcluded", {1, 2, 3, 0, 0}, 3},
                                           HaltCase{"BothExcludedTwice", {2, 1, 2, 1, 0}, 2}),
                         test::case_name);

}  // namespace
}  // namespace quarveld

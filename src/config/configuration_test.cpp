// Whole runs that read QUARVELD.CFG: a missing file, files that end too
// early or hold values out of range, files that load, values that round,
// and the two path lines with their blanks kept.
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/cases.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::InProcessRun;
using test::TestBoard;

using test::PrintTo;  // table cases print as their names

constexpr int kRows = 25;
constexpr int kColumns = 80;

// Positions of the lines of QUARVELD.CFG, counted from 0.
enum Line {
  kExcluded1 = 0,
  kTargetListing = 5,
  kAlwaysAppend = 6,
  kHighestDir = 7,
  kEntriesPerRun = 8,
  kStampToday = 9,
  kDirFolder = 10,
};

// One pass, no exclusions, listing DIRS/DIR001, target OUT rewritten, no stamp.
std::vector<std::string> one_pass_lines() {
  return {"0", "0", "0", "0", "0", "OUT", "0", "1", "1", "0", "DIRS"};
}

std::string joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + std::string(end);
  return bytes;
}

// The listing's only entry; every pass copies it.
const std::string kEntry = entry_line("A.ZIP", 100, "01-02-93", "first");
const std::string kMore = continuation_line("more");
std::string block() {
  return dos_lines({kEntry, kMore});
}
std::string stamped_block() {
  return dos_lines({entry_line("A.ZIP", 100, "02-01-95", "first"), kMore});
}

using test::full_row;

class ConfigRun : public ::testing::Test {
 protected:
  void SetUp() override { board.write("DIRS/DIR001", dos_lines({kEntry, kMore})); }

  int run_with(std::string_view config_bytes) {
    board.write("QUARVELD.CFG", config_bytes);
    return run_without_config();
  }
  int run_without_config() {
    run.emplace(board);
    return run->run();
  }

  void expect_blank_from(int first_row) const {
    for (int r = first_row; r <= kRows; ++r) EXPECT_EQ(run->row(r), "") << "row " << r;
  }
  void expect_written_in(int row, std::size_t length, int colour) const {
    for (int c = 1; c <= static_cast<int>(length); ++c) {
      EXPECT_EQ(run->screen().at(row, c).colour, colour) << "row " << row << " column " << c;
    }
  }
  bool shown_anywhere(std::string_view text) const {
    for (int r = 1; r <= kRows; ++r) {
      if (run->row(r) == text) return true;
    }
    return false;
  }

  TestBoard board;
  std::optional<InProcessRun> run;
};

TEST_F(ConfigRun, FileThatIsAFolderGivesTheGeneralMessage) {
  board.make_folder("QUARVELD.CFG");
  EXPECT_EQ(run_without_config(), 1);
  EXPECT_EQ(run->screen().row_text(4), full_row(""));
  EXPECT_EQ(run->screen().row_text(5), full_row("Zorvatex Runtime error # 75 "));
  EXPECT_EQ(run->screen().row_text(6), full_row("Program Aborted! -->QUARVELD.EXE."));
  expect_written_in(5, 28, 15);
  expect_blank_from(7);
}

TEST_F(ConfigRun, MissingFileNamesItsPathAndAborts) {
  std::string message = "File " + board.path() + test::shown("/QUARVELD.CFG") + " not found!";
  if (message.size() > static_cast<std::size_t>(kColumns)) {
    GTEST_SKIP() << "the temporary folder " << board.path()
                 << " is too long for the message to fit in one row; set TMPDIR to a shorter one";
  }

  EXPECT_EQ(run_without_config(), 1);
  EXPECT_EQ(run->row(3), kAttributionLine);
  EXPECT_EQ(run->screen().row_text(4), full_row(""));
  EXPECT_EQ(run->screen().row_text(5), full_row(message));
  EXPECT_EQ(run->screen().row_text(6), full_row("Program Aborted!"));
  expect_written_in(5, message.size(), 15);
  expect_written_in(6, 16, 15);
  expect_blank_from(7);
  EXPECT_FALSE(shown_anywhere("Loading CFG file records."));
  EXPECT_FALSE(board.exists("OUT"));
}

// A configuration that the run cannot get through: the first line is shown,
// then the general message with the error number, and nothing else.
struct ConfigFailure {
  const char* name;
  std::string bytes;
  const char* number;  // as the message writes it, with its blanks
};

std::vector<ConfigFailure> config_failures() {
  std::vector<std::string> ten = one_pass_lines();
  ten.pop_back();
  std::vector<std::string> ctrl_z = one_pass_lines();
  ctrl_z[kTargetListing] = "OU\x1AT";  // the text ends at the Ctrl-Z
  std::vector<std::string> too_big = one_pass_lines();
  too_big[kEntriesPerRun] = "40000";
  std::vector<std::string> rounds_too_big = one_pass_lines();
  rounds_too_big[kHighestDir] = "32767.5";
  std::vector<std::string> too_small = one_pass_lines();
  too_small[kExcluded1] = "-40000";
  std::vector<std::string> long_text = one_pass_lines();
  long_text[kTargetListing] = std::string(1007, 'T');
  std::vector<std::string> long_number = one_pass_lines();
  long_number[kAlwaysAppend] = "1" + std::string(1006, ' ');
  std::vector<std::string> long_last = one_pass_lines();
  long_last[kDirFolder] = std::string(1007, 'D');
  std::string long_last_bytes = joined(long_last, "\r\n");
  long_last_bytes.resize(long_last_bytes.size() - 2);  // no line end after line 11

  return {
      {"TenLines", dos_lines(ten), " 62 "},
      // Each number line is converted before the next line is read.
      {"OutOfRangeLineOneOfAOneLineFile", dos_lines({"40000"}), " 6 "},
      {"EmptyFile", "", " 62 "},
      {"LineFeedsOnlyReadAsOneLine", joined(one_pass_lines(), "\n"), " 62 "},
      {"CtrlZInLineSix", dos_lines(ctrl_z), " 62 "},
      {"NumberLineOf40000", dos_lines(too_big), " 6 "},
      {"NumberLineRoundingTo32768", dos_lines(rounds_too_big), " 6 "},
      {"NumberLineOfMinus40000", dos_lines(too_small), " 6 "},
      {"TextLineOf1007Characters", dos_lines(long_text), " 15 "},
      {"NumberLineOf1007Characters", dos_lines(long_number), " 15 "},
      {"LastLineOf1007CharactersWithoutLineEnd", long_last_bytes, " 15 "},
  };
}

class ConfigFailureRun : public ConfigRun, public ::testing::WithParamInterface<ConfigFailure> {};

TEST_P(ConfigFailureRun, ShowsTheGeneralMessageAndAborts) {
  const ConfigFailure& c = GetParam();
  EXPECT_EQ(run_with(c.bytes), 1);
  EXPECT_EQ(run->screen().row_text(4), full_row("Loading CFG file records."));
  EXPECT_EQ(run->screen().row_text(5), full_row(""));
  std::string number_line = std::string("Zorvatex Runtime error #") + c.number;
  EXPECT_EQ(run->screen().row_text(6), full_row(number_line));
  EXPECT_EQ(run->screen().row_text(7), full_row("Program Aborted! -->QUARVELD.EXE."));
  expect_written_in(4, 25, 15);
  expect_written_in(6, number_line.size(), 15);
  expect_written_in(7, 33, 15);
  expect_blank_from(8);
  EXPECT_FALSE(shown_anywhere("CFG file records loaded!"));
  EXPECT_FALSE(board.exists("OUT"));
  EXPECT_FALSE(board.exists("OU"));
}

INSTANTIATE_TEST_SUITE_P(Files, ConfigFailureRun, ::testing::ValuesIn(config_failures()),
                         test::case_name);

// Files that load: the run goes on to its one pass and completes.
struct LoadingFile {
  const char* name;
  std::string bytes;
};

std::vector<LoadingFile> loading_files() {
  std::string no_last_end = joined(one_pass_lines(), "\r\n");
  no_last_end.resize(no_last_end.size() - 2);
  // Line 12 on would each fail the run if they were read: a line too long
  // for a text, a number out of range, a Ctrl-Z and bytes of no meaning.
  std::string garbage = dos_lines(one_pass_lines()) + std::string(5000, '#') + "\r\n40000\r\n" +
                        std::string("\x1A\x00\xFF\r\n", 5);
  std::vector<std::string> empty_exclusions = one_pass_lines();
  for (int i = 0; i < 5; ++i) empty_exclusions[kExcluded1 + i] = "";
  return {{"NoLineEndAfterLineEleven", no_last_end},
          {"GarbageFromLineTwelve", garbage},
          {"CtrlZAfterLineEleven", dos_lines(one_pass_lines()) + "\x1A" + "40000\r\n"},
          {"EmptyExclusionLinesExcludeNothing", dos_lines(empty_exclusions)}};
}

class LoadingFileRun : public ConfigRun, public ::testing::WithParamInterface<LoadingFile> {};

TEST_P(LoadingFileRun, LoadsAndRunsThePass) {
  EXPECT_EQ(run_with(GetParam().bytes), 0);
  EXPECT_EQ(run->row(4), "Loading CFG file records.");
  EXPECT_EQ(run->row(5), "CFG file records loaded!");
  EXPECT_EQ(run->row(10), test::shown("Directory DIRS/DIR001 selected!"));
  EXPECT_EQ(run->row(19), "QUARVELD.EXE Completed Successfully!");
  EXPECT_EQ(board.read("OUT"), block());
}

INSTANTIATE_TEST_SUITE_P(Files, LoadingFileRun, ::testing::ValuesIn(loading_files()),
                         test::case_name);

TEST_F(ConfigRun, LineOf1006CharactersIsTakenWhole) {
  // A target path of exactly 1006 characters that names OUTX in the board.
  constexpr std::size_t kHops = 501;
  static_assert(kHops * 2 + 4 == 1006, "501 hops of \"./\" and OUTX make 1006 characters");
  std::string target;
  for (std::size_t i = 0; i < kHops; ++i) target += "./";
  target += "OUTX";
  std::vector<std::string> lines = one_pass_lines();
  lines[kTargetListing] = target;

  EXPECT_EQ(run_with(dos_lines(lines)), 0);
  EXPECT_EQ(run->row(5), "CFG file records loaded!");
  EXPECT_EQ(run->row(19), "QUARVELD.EXE Completed Successfully!");
  EXPECT_EQ(board.read("OUTX"), block());
}

// Number lines are rounded half to even; only the value 1 switches
// always_append and stamp_today on.
struct Rounding {
  const char* name;
  const char* always_append;
  const char* entries_per_run;
  const char* stamp_today;
  bool stamps;
  std::string target_after;  // the target held "OLD LINE" before the run
};

const std::string kOld = dos_lines({"OLD LINE"});

std::vector<Rounding> roundings() {
  return {
      {"AppendOnePointFiveIsTwoSoRewrites", "1.5", "1", "0", false, block()},
      {"AppendPointSixIsOneSoAppends", "0.6", "1", "0", false, kOld + block()},
      {"AppendWithLeadingBlanks", "   1", "1", "0", false, kOld + block()},
      {"StampYesIsZero", "0", "1", "yes", false, block()},
      {"StampPointSixIsOne", "0", "1", "0.6", true, stamped_block()},
      {"StampOnePointFiveIsTwo", "0", "1", "1.5", false, block()},
      {"PassesTwoPointFiveIsTwo", "0", "2.5", "0", false, block() + block()},
      {"PassesThreePointFiveIsFour", "0", "3.5", "0", false, block() + block() + block() + block()},
      {"PassesPointFiveIsZero", "0", "0.5", "0", false, kOld},
  };
}

class RoundingRun : public ConfigRun, public ::testing::WithParamInterface<Rounding> {};

TEST_P(RoundingRun, ValueShowsInTheTarget) {
  const Rounding& c = GetParam();
  board.write("OUT", kOld);
  std::vector<std::string> lines = one_pass_lines();
  lines[kAlwaysAppend] = c.always_append;
  lines[kEntriesPerRun] = c.entries_per_run;
  lines[kStampToday] = c.stamp_today;

  EXPECT_EQ(run_with(dos_lines(lines)), 0);
  EXPECT_EQ(board.read("OUT"), c.target_after);
  EXPECT_EQ(shown_anywhere("Replacing date with today's: 02-01-95"), c.stamps);
}

INSTANTIATE_TEST_SUITE_P(Values, RoundingRun, ::testing::ValuesIn(roundings()), test::case_name);

TEST_F(ConfigRun, PathLinesKeepTheirBlanks) {
  // A folder whose name starts with a blank, beside one without it.  (Names
  // that end in a blank exist on some systems only.)
  const std::string other = entry_line("B.ZIP", 200, "03-04-94", "in the folder with the blank");
  board.write(" DIRS/DIR001", dos_lines({other}));
  std::vector<std::string> lines = one_pass_lines();
  lines[kTargetListing] = " OUT";
  lines[kDirFolder] = " DIRS";

  EXPECT_EQ(run_with(dos_lines(lines)), 0);
  EXPECT_EQ(run->screen().row_text(10), full_row(test::shown("Directory  DIRS/DIR001 selected!")));
  EXPECT_EQ(run->screen().row_text(13),
            full_row(test::shown("Selecting File # 1 of  DIRS/DIR001.")));
  EXPECT_EQ(board.read(" OUT"), dos_lines({other}));
  EXPECT_FALSE(board.exists("OUT"));
}

// A UTF-8 byte-order mark, as an editor may put at the start of the file,
// is not part of the first line: "1" behind it still excludes DIR001.  Only
// the file's first three bytes are such a mark; the same bytes in front of a
// later line are part of it, which then reads as 0.
TEST_F(ConfigRun, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  const std::string kMark = "\xEF\xBB\xBF";
  const std::string other = entry_line("B.ZIP", 200, "03-04-94", "from DIR002");
  board.write("DIRS/DIR002", dos_lines({other}));
  const struct {
    const char* name;
    std::string first_line;
    std::string second_line;
    bool dir001_picked;
    bool dir002_picked;
  } cases[] = {
      {"mark and 1", kMark + "1", "0", false, true},
      {"mark and 1 with blanks", kMark + "  1", "0", false, true},
      {"mark alone", kMark, "0", true, true},
      {"no mark", "1", "0", false, true},
      {"mark in front of line 2", "0", kMark + "2", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = one_pass_lines();
    lines[kExcluded1] = c.first_line;
    lines[kExcluded1 + 1] = c.second_line;
    lines[kAlwaysAppend] = "0";
    lines[kHighestDir] = "2";
    lines[kEntriesPerRun] = "40";
    EXPECT_EQ(run_with(dos_lines(lines)), 0);
    std::string target = board.read("OUT");
    EXPECT_EQ(target.find("A.ZIP") != std::string::npos, c.dir001_picked);
    EXPECT_EQ(target.find("B.ZIP") != std::string::npos, c.dir002_picked);
  }
}

TEST_F(ConfigRun, FileNamedInLowerCaseIsFound) {
  board.write("quarveld.cfg", dos_lines(one_pass_lines()));
  EXPECT_EQ(run_without_config(), 0);
  EXPECT_EQ(run->row(4), "Loading CFG file records.");
  EXPECT_EQ(run->row(5), "CFG file records loaded!");
  EXPECT_EQ(run->row(19), "QUARVELD.EXE Completed Successfully!");
  EXPECT_EQ(board.read("OUT"), block());
}

}  // namespace
}  // namespace quarveld

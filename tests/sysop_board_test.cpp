// The real program on boards set up as sysops set them up: listings whose
// header has a column title over a full-width rule of dashes, an upload
// listing whose last line was left without its line end, and a
// QUARVELD.CFG saved by an editor that puts a byte-order mark in front.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::ProcessResult;
using test::run_program;
using test::TestBoard;

// How often `text` occurs in `bytes`.
int count_of(const std::string& bytes, const std::string& text) {
  int n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos;
       at = bytes.find(text, at + text.size())) {
    ++n;
  }
  return n;
}

// A PCBoard listing with the usual header: the title over a 78-dash rule,
// and the underline of dashed column titles, then five entries.
std::string listing_with_rules() {
  std::vector<std::string> lines = {
      "Heron Point BBS   File Area #2",
      std::string(78, '-'),
      "Filename          Size Date      Description",
      "------------ --------- -------- " + std::string(46, '-'),
  };
  for (int i = 1; i <= 5; ++i) {
    std::string n = std::to_string(i);
    lines.push_back(entry_line("FILE" + n + ".ZIP", 1000L * i, "03-14-94", "Entry " + n));
    lines.push_back(continuation_line("more about entry " + n));
  }
  return dos_lines(lines);
}

// Many passes over a listing whose header has a rule and an underline:
// neither is ever counted or copied, dated or not.
TEST(SysopBoard, HeaderRulesAreNeverCopied) {
  constexpr int kPasses = 200;
  TestBoard board;
  board.write("DIRS/DIR001", listing_with_rules());
  board.make_folder("UPLOADS");
  board.write_config(
      test::config_lines({.target = "UPLOADS\\NEWUPLDS", .passes = kPasses, .stamp = 1}));
  ProcessResult r = run_program(board);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_of(r.output, "Directory contains 5 files!"), kPasses);
  std::string target = board.read("UPLOADS/NEWUPLDS");
  EXPECT_EQ(count_of(target, "------"), 0) << "a header rule was copied";
  // Entries 1 to 3 can be drawn (never the last two): every block is one.
  EXPECT_EQ(count_of(target, ".ZIP"), kPasses);
  EXPECT_EQ(count_of(target, "\r\n"), 2 * kPasses);
}

// An upload listing whose last line has no line end (another program wrote
// it so): the first block starts on a line of its own, and that last line
// stays whole.
TEST(SysopBoard, BlockAfterAnUnendedLastLineStartsOnItsOwnLine) {
  TestBoard board;
  const std::string entry = entry_line("ONLY.ZIP", 4711, "03-14-94", "The only entry");
  board.write("DIRS/DIR001", dos_lines({entry, continuation_line("second line")}));
  const std::string kept = dos_lines({entry_line("CALLER.ZIP", 99, "12-01-94", "An upload")}) +
                           "                               | left without a line end";
  board.write("NEWUPLDS", kept);
  board.write_config(test::config_lines({.target = "NEWUPLDS", .always_append = 1, .passes = 2}));
  ProcessResult r = run_program(board);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  std::string block = dos_lines({entry, continuation_line("second line")});
  EXPECT_EQ(board.read("NEWUPLDS"), kept + "\r\n" + block + block);
}

// QUARVELD.CFG with a UTF-8 byte-order mark before its first line, which
// excludes DIR001: over many passes only DIR002 is ever picked.
TEST(SysopBoard, ByteOrderMarkedConfigurationKeepsItsFirstExclusion) {
  constexpr int kPasses = 40;
  TestBoard board;
  board.write("DIRS/DIR001", dos_lines({entry_line("SYSOP.ZIP", 1, "01-01-94", "Sysop only")}));
  board.write("DIRS/DIR002", dos_lines({entry_line("PUBLIC.ZIP", 2, "01-01-94", "For all")}));
  std::vector<std::string> lines =
      test::config_lines({.target = "NEWUPLDS", .highest = 2, .passes = kPasses});
  lines[0] =
      "\xEF\xBB\xBF"
      "1";
  board.write_config(lines);
  ProcessResult r = run_program(board);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_of(r.output, "Directory DIRS/DIR001 selected!"), 0);
  EXPECT_EQ(count_of(r.output, "Directory DIRS/DIR002 selected!"), kPasses);
  std::string target = board.read("NEWUPLDS");
  EXPECT_EQ(count_of(target, "SYSOP.ZIP"), 0);
  EXPECT_EQ(count_of(target, "PUBLIC.ZIP"), kPasses);
}

}  // namespace
}  // namespace quarveld

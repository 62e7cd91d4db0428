// Whole runs in-process: start screen, configuration, passes and the ends of a run.
#include "driver/run.h"

#include <gtest/gtest.h>

#include "support/test_board.h"

namespace quarveld {
namespace {

using testing::continuation_line;
using testing::dos_lines;
using testing::entry_line;
using testing::InProcessRun;
using testing::TestBoard;

std::vector<std::string> config(std::string target, int always_append, int highest, int passes,
                                int stamp, std::string folder) {
  return {"0", "0", "0", "0", "0", target, std::to_string(always_append), std::to_string(highest),
          std::to_string(passes), std::to_string(stamp), folder};
}

TEST(Run, StartScreenConfigurationAndCompletionWithoutPasses) {
  TestBoard board;
  board.write_config(config("OUT", 0, 1, 0, 0, "DIRS"));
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
  board.write_config(config("OUT", 0, 1, 1, 1, "DIRS"));
  board.write("DIRS/DIR001", dos_lines({"Header", entry_line("A.ZIP", 100, "01-02-93", "first"),
                                        continuation_line("more"),
                                        entry_line("B.ZIP", 200, "01-02-93", "second")}));
  InProcessRun run(board);
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(7), "");
  EXPECT_EQ(run.row(8), "Files to go: 0");
  EXPECT_EQ(run.colour(8), 14);
  EXPECT_EQ(run.row(9), "Picking a DIR directory.");
  EXPECT_EQ(run.row(10), "Directory DIRS/DIR001 selected!");
  EXPECT_EQ(run.row(11), "Counting Files!");
  EXPECT_EQ(run.row(12), "Directory contains 2 files!");
  EXPECT_EQ(run.row(13), "Selecting File # 1 of DIRS/DIR001.");
  EXPECT_EQ(run.row(14), "File description loaded -- 2 lines.");
  EXPECT_EQ(run.row(15), "Replacing date with today's: 02-01-95");
  EXPECT_EQ(run.row(16), "Writing File Desc.");
  EXPECT_EQ(run.row(17), "File Description Written!!");
  EXPECT_EQ(board.read("OUT"), dos_lines({entry_line("A.ZIP", 100, "02-01-95", "first"),
                                          continuation_line("more")}));
}

}  // namespace
}  // namespace quarveld

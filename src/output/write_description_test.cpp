// Writing the copied blocks to the target listing: rewriting or appending,
// the console lines of the step, and a write that the disk cannot take.
#include "output/write_description.h"
#include "services/run_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "support/fault_disk.h"
#include "support/test_board.h"

#include "support/doubles.h"

namespace quarveld {
namespace {

using test::config_lines;
using test::FixedClock;
using test::NullDisplay;
using test::ScriptedBreakKey;

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::FaultDisk;
using test::InProcessRun;
using test::TestBoard;

// The lines of the only entry that DIR001 holds in pass `pass`.
std::vector<std::string> block_of_pass(int pass) {
  std::string n = std::to_string(pass);
  return {entry_line("PASS" + n + ".ZIP", 100L * pass, "01-02-93", "Copied in pass " + n),
          continuation_line("second line of pass " + n), continuation_line("third")};
}

// Gives DIR001 a different single entry in every pass: the listing is
// rewritten before each later pass counts its entries.
void new_entry_every_pass(TestBoard& board, FaultDisk& disk) {
  board.write("DIRS/DIR001", dos_lines(block_of_pass(1)));
  disk.before_open_for_reading([&board, &disk](std::string_view) {
    int pass = disk.reading_opens() / 2;
    if (pass >= 2 && disk.reading_opens() == FaultDisk::counting_open(pass)) {
      board.write("DIRS/DIR001", dos_lines(block_of_pass(pass)));
    }
  });
}

std::string blocks(std::initializer_list<int> passes) {
  std::string bytes;
  for (int pass : passes) bytes += dos_lines(block_of_pass(pass));
  return bytes;
}

TEST(WriteDescription, TargetAfterThreePasses) {
  const struct {
    const char* name;
    int always_append;
    std::optional<std::string> before;  // nothing: no target yet
    int removed_before_pass;            // 0: the target is left alone
    std::string after;
  } cases[] = {
      {"0 rewrites", 0, "OLD LINE\r\nOLD LINE 2\r\n", 0, blocks({1, 2, 3})},
      {"2 rewrites like 0", 2, "OLD LINE\r\n", 0, blocks({1, 2, 3})},
      {"0 rewrites a long target", 0, std::string(5000, 'x'), 0, blocks({1, 2, 3})},
      {"1 appends", 1, "OLD LINE\r\n", 0, "OLD LINE\r\n" + blocks({1, 2, 3})},
      {"0 creates a missing target", 0, std::nullopt, 0, blocks({1, 2, 3})},
      {"1 creates a missing target", 1, std::nullopt, 0, blocks({1, 2, 3})},
      {"0 creates a target gone before pass 2", 0, "OLD\r\n", 2, blocks({2, 3})},
      {"1 creates a target gone before pass 3", 1, "OLD\r\n", 3, blocks({3})},
      {"1 starts after a last line without line end", 1, "OLD\r\nNO END", 0,
       "OLD\r\nNO END\r\n" + blocks({1, 2, 3})},
      {"1 starts after a last line ended by a Ctrl-Z", 1, "OLD\r\nNO END\x1A", 0,
       "OLD\r\nNO END\r\n" + blocks({1, 2, 3})},
      {"1 ends a last line ended by a bare LF with CR LF", 1, "OLD\r\nLINUX\n", 0,
       "OLD\r\nLINUX\n\r\n" + blocks({1, 2, 3})},
      {"1 replaces a closing Ctrl-Z", 1, "OLD\r\n\x1A", 0, "OLD\r\n" + blocks({1, 2, 3})},
      {"1 drops what follows a closing Ctrl-Z", 1, "OLD\r\n\x1A\x1A\r\njunk", 0,
       "OLD\r\n" + blocks({1, 2, 3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.write_config(config_lines({.always_append = c.always_append, .passes = 3}));
    if (c.before) board.write("OUT", *c.before);
    InProcessRun run(board);
    FaultDisk& disk = run.use_fault_disk();
    new_entry_every_pass(board, disk);
    int writing_opens = 0;
    disk.before_open_for_writing([&](std::string_view path) {
      EXPECT_EQ(path, "OUT");
      if (++writing_opens == c.removed_before_pass) {
        ASSERT_TRUE(std::filesystem::remove(board.at("OUT")));
      }
    });
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(writing_opens, 3);
    EXPECT_EQ(board.read("OUT"), c.after);
  }
}

TEST(WriteDescription, ConsoleLinesOfTheStep) {
  TestBoard board;
  board.write_config(config_lines({.passes = 2}));
  board.write("DIRS/DIR001", dos_lines(block_of_pass(1)));
  InProcessRun run(board);
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(14), "File description loaded -- 3 lines.");
  EXPECT_EQ(run.row(15), "Writing File Desc.");
  EXPECT_EQ(run.colour(15), 7);
  EXPECT_EQ(run.row(16), "File Description Written!!");
  EXPECT_EQ(run.colour(16), 7);
  // The step's own empty line, then the completion message's.
  EXPECT_EQ(run.row(17), "");
  EXPECT_EQ(run.row(18), "");
  EXPECT_EQ(run.row(19), "QUARVELD.EXE Completed Successfully!");
}

// A display that shows nothing, for calling the step on its own.
struct StepHarness {
  explicit StepHarness(const TestBoard& board) : here(board), disk(make_system_file_system()) {}
  test::CurrentDirectory here;
  std::unique_ptr<FileSystem> disk;
  FixedClock clock{{1995, 2, 1}, 0.0};
  NullDisplay display;
  ScriptedBreakKey break_key;
  Services services{Platform{*disk, clock, display, break_key}};
  RunState run{services};
};

TEST(WriteDescription, AllSixteenSlotsAreEmptiedAfterwards) {
  TestBoard board;
  StepHarness h(board);
  h.run.config.target_listing = Text("OUT");
  h.run.config.always_append = Whole(0);
  h.run.pass_number = Whole(1);
  for (int i = 0; i < DescriptionBlock::kSlots; ++i) {
    h.run.block.slots[static_cast<std::size_t>(i)] = Text("slot " + std::to_string(i));
  }
  h.run.block.line_count = Whole(2);
  write_description(h.run);
  EXPECT_EQ(board.read("OUT"), "slot 0\r\nslot 1\r\n");
  for (const Text& slot : h.run.block.slots) EXPECT_TRUE(slot.empty()) << slot.str();
  EXPECT_EQ(h.run.block.line_count, Whole(2));
}

TEST(WriteDescription, NextPassWritesExactlyItsOwnShorterBlock) {
  std::vector<std::string> long_block = {entry_line("LONG.ZIP", 1, "01-02-93", "fifteen")};
  for (int i = 2; i <= 15; ++i)
    long_block.push_back(continuation_line("line " + std::to_string(i)));
  const std::vector<std::string> short_block = {entry_line("SHORT.ZIP", 2, "01-02-93", "two"),
                                                "last"};
  TestBoard board;
  board.write_config(config_lines({.passes = 2}));
  board.write("DIRS/DIR001", dos_lines(long_block));
  InProcessRun run(board);
  FaultDisk& disk = run.use_fault_disk();
  disk.before_open_for_reading([&](std::string_view) {
    if (disk.reading_opens() == FaultDisk::counting_open(2)) {
      board.write("DIRS/DIR001", dos_lines(short_block));
    }
  });
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(14), "File description loaded -- 2 lines.");
  EXPECT_EQ(board.read("OUT"), dos_lines(long_block) + dos_lines(short_block));
}

// The disk fills up inside the second pass's block: the run ends in the
// error trap with 61, and the target keeps the first block only.  The room
// counts bytes, so the cases hold however the block is handed to the disk.
TEST(WriteDescription, ShortWriteInTheSecondBlockLeavesOnlyTheFirst) {
  const std::vector<std::string> second = block_of_pass(2);
  const std::size_t first_line = second[0].size() + 2;
  const struct {
    const char* name;
    int always_append;
    std::size_t room_in_block;  // bytes of the second block that still fit
  } cases[] = {
      {"second line cut short", 0, first_line + 5},
      {"nothing of the second line fits", 0, first_line},
      {"CR of the second line without its LF", 0, first_line + second[1].size() + 1},
      {"last line cut short, appending", 1, dos_lines(second).size() - 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.write_config(config_lines({.always_append = c.always_append, .passes = 3}));
    board.write("OUT", "OLD\r\n");
    InProcessRun run(board);
    FaultDisk& disk = run.use_fault_disk();
    new_entry_every_pass(board, disk);
    int writing_opens = 0;
    disk.before_open_for_writing([&](std::string_view) { ++writing_opens; });
    disk.limit_space(blocks({1}).size() + c.room_in_block);
    EXPECT_EQ(run.run(), exit_status::kAborted);
    EXPECT_EQ(writing_opens, 2);
    EXPECT_EQ(disk.writes(), disk.first_short_write()) << "nothing may be written after it";
    EXPECT_EQ(run.row(8), "Files to go: 1");
    EXPECT_EQ(run.row(15), "Writing File Desc.");
    EXPECT_EQ(run.row(16), "");
    EXPECT_EQ(run.screen().row_text(17).substr(0, 28), "Zorvatex Runtime error # 61 ");
    EXPECT_EQ(run.row(17), "Zorvatex Runtime error # 61");
    EXPECT_EQ(run.row(18), "Program Aborted! -->QUARVELD.EXE.");
    EXPECT_EQ(board.read("OUT"), (c.always_append == 1 ? "OLD\r\n" : "") + blocks({1}));
  }
}

// A block that the disk cannot take whole is taken back together with the
// line end that went in front of it: the target is as it was, its last line
// still without one.
TEST(WriteDescription, BlockTakenBackTakesItsLineEndWithIt) {
  for (std::uint64_t room : {1, 2, 10}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    TestBoard board;
    board.write_config(config_lines({.always_append = 1}));
    board.write("OUT", "OLD\r\nNO END");
    InProcessRun run(board);
    FaultDisk& disk = run.use_fault_disk();
    new_entry_every_pass(board, disk);
    disk.limit_space(room);
    EXPECT_EQ(run.run(), exit_status::kAborted);
    EXPECT_EQ(run.row(17), "Zorvatex Runtime error # 61");
    EXPECT_EQ(board.read("OUT"), "OLD\r\nNO END");
  }
}

}  // namespace
}  // namespace quarveld

// Giving the copied entry line today's date.
#include "listing/stamp_date.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fault_disk.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using namespace std::string_literals;
using test::config_lines;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::FaultDisk;
using test::InProcessRun;
using test::TestBoard;

// 23 characters of name area, the date, then the rest of the line.
constexpr std::string_view kNameArea = "GAME.ZIP        123456 ";
static_assert(kNameArea.size() == 23, "the name area is columns 1 to 23");
const std::string kName(kNameArea);

// 47 characters for columns 32 to 78.
constexpr std::string_view kRest47 = "  A description that fills the line up to 78 .|";
static_assert(kRest47.size() == 47, "columns 32 to 78");

TEST(StampedEntryLine, Table) {
  const std::string rest47(kRest47);
  const struct {
    const char* name;
    std::string line;
    std::string stamped;
    std::size_t stamped_length;
  } cases[] = {
      {"empty slot", "", "02-01-95", 8},
      {"shorter than the name area", "SHORT", "SHORT02-01-95", 13},
      {"23 characters", kName, kName + "02-01-95", 31},
      {"29 characters", kName + "01-02-", kName + "02-01-95", 31},
      {"30 characters", kName + "01-02-9", kName + "02-01-95", 31},
      {"31 characters", kName + "01-02-93", kName + "02-01-95", 31},
      {"32 characters", kName + "01-02-93|", kName + "02-01-95|", 32},
      {"50 characters", kName + "01-02-93  just some words !",
       kName + "02-01-95  just some words !", 50},
      {"78 characters", kName + "01-02-93" + rest47, kName + "02-01-95" + rest47, 78},
      {"79 characters", kName + "01-02-93" + rest47 + "X", kName + "02-01-95" + rest47, 78},
      {"200 characters", kName + "01-02-93" + rest47 + std::string(122, 'Z'),
       kName + "02-01-95" + rest47, 78},
      {"already today's date", kName + "02-01-95  Same day", kName + "02-01-95  Same day", 41},
      {"already today's date, 78 characters", kName + "02-01-95" + rest47,
       kName + "02-01-95" + rest47, 78},
      {"bytes kept as they are", "\t\xB3\0x"s + std::string(19, '\xFF') + "xx-xx-xx\0\t\xE9"s,
       "\t\xB3\0x"s + std::string(19, '\xFF') + "02-01-95\0\t\xE9"s, 34},
  };
  for (const auto& c : cases) {
    Text stamped = stamped_entry_line(Text(c.line), "02-01-95");
    EXPECT_EQ(stamped.str(), c.stamped) << c.name;
    EXPECT_EQ(stamped.length(), c.stamped_length) << c.name;
  }
}

TEST(StampDate, DateMadeFromToday) {
  const struct {
    CalendarDate today;
    const char* date;
  } cases[] = {
      {{2000, 1, 1}, "01-01-00"},
      {{1999, 12, 31}, "12-31-99"},
      {{2009, 7, 4}, "07-04-09"},
      {{2099, 11, 30}, "11-30-99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    TestBoard board;
    board.write_config(config_lines({.stamp = 1}));
    board.write("DIRS/DIR001", dos_lines({entry_line("A.ZIP", 10, "05-06-91", "one")}));
    InProcessRun run(board, c.today);
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(15), std::string("Replacing date with today's: ") + c.date);
    EXPECT_EQ(run.colour(15), 7);
    EXPECT_EQ(board.read("OUT"), dos_lines({entry_line("A.ZIP", 10, c.date, "one")}));
  }
}

TEST(StampDate, ARunThatPassesMidnightStampsTheNewDay) {
  TestBoard board;
  board.write_config(config_lines({.passes = 3, .stamp = 1}));
  board.write("DIRS/DIR001", dos_lines({entry_line("A.ZIP", 10, "05-06-91", "one")}));
  InProcessRun run(board, {1999, 12, 31});
  FaultDisk& disk = run.use_fault_disk();
  // The day changes between the second pass's two readings, before its date
  // is made.
  disk.before_open_for_reading([&](std::string_view) {
    if (disk.reading_opens() == FaultDisk::loading_open(2)) run.clock().set_today({2000, 1, 1});
  });
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(15), "Replacing date with today's: 01-01-00");
  EXPECT_EQ(board.read("OUT"), dos_lines({entry_line("A.ZIP", 10, "12-31-99", "one"),
                                          entry_line("A.ZIP", 10, "01-01-00", "one"),
                                          entry_line("A.ZIP", 10, "01-01-00", "one")}));
}

TEST(StampDate, ContinuationLinesAreNeverChanged) {
  const std::vector<std::string> continuation = {
      continuation_line("Released 01-02-93, updated 03-04-94"),
      std::string(23, ' ') + "01-02-93| a date in the date columns",
      std::string(23, ' ') + "01-02-93|" + std::string(60, 'L'),
      "",
  };
  std::vector<std::string> listing = {entry_line("A.ZIP", 10, "05-06-91", "one")};
  listing.insert(listing.end(), continuation.begin(), continuation.end());
  TestBoard board;
  board.write_config(config_lines({.stamp = 1}));
  board.write("DIRS/DIR001", dos_lines(listing));
  InProcessRun run(board);
  ASSERT_EQ(run.run(), 0);
  std::vector<std::string> expected = {entry_line("A.ZIP", 10, "02-01-95", "one")};
  expected.insert(expected.end(), continuation.begin(), continuation.end());
  EXPECT_EQ(board.read("OUT"), dos_lines(expected));
}

TEST(StampDate, NoStampingAndNoMessageUnlessStampTodayIsOne) {
  for (int stamp : {0, 2, -1}) {
    SCOPED_TRACE("stamp_today " + std::to_string(stamp));
    TestBoard board;
    board.write_config(config_lines({.stamp = stamp}));
    const std::string listing = dos_lines({entry_line("A.ZIP", 10, "05-06-91", "one"), "two"});
    board.write("DIRS/DIR001", listing);
    InProcessRun run(board);
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(14), "File description loaded -- 2 lines.");
    EXPECT_EQ(run.row(15), "Writing File Desc.");
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(run.row(row).find("Replacing date"), std::string::npos) << "row " << row;
    }
    EXPECT_EQ(board.read("OUT"), listing);
  }
}

}  // namespace
}  // namespace quarveld

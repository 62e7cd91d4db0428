// Counting a listing's entries, drawing one and loading its block, seen
// through whole runs: the status area, and the bytes the target receives.
#include "listing/load_description.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/fault_disk.h"
#include "support/frequencies.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::config_lines;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::FaultDisk;
using test::InProcessRun;
using test::TestBoard;

std::string entry(int n) {
  return entry_line("FILE" + std::to_string(n) + ".ZIP", 1000L * n, "01-02-93",
                    "Entry number " + std::to_string(n));
}

std::vector<std::string> continuations(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(continuation_line("line " + std::to_string(i)));
  return lines;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(EntrySelectable, CountsOneToEight) {
  const std::map<int, std::set<int>> allowed = {
      {1, {1}},
      {2, {1}},
      {3, {1}},
      {4, {1, 2}},
      {5, {1, 2, 3}},
      {6, {1, 2, 3, 4}},
      {7, {1, 2, 3, 4, 5}},
      {8, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& [count, numbers] : allowed) {
    for (int n = 0; n <= count + 1; ++n) {
      EXPECT_EQ(entry_selectable(n, count), numbers.count(n) == 1)
          << "entry " << n << " of " << count;
    }
  }
}

TEST(LoadDescription, StatusAreaRowsAndColours) {
  TestBoard board;
  board.write_config(config_lines({.passes = 2, .stamp = 1}));
  board.write("DIRS/DIR001", dos_lines({entry(1), continuation_line("more"), entry(2)}));
  InProcessRun run(board);
  ASSERT_EQ(run.run(), 0);
  // The screen shows the second pass, which blanked the area in colour 7.
  const struct {
    int row;
    const char* text;
    int colour;
  } rows[] = {
      {7, "", 7},
      {8, "Files to go: 0", 14},
      {9, "Picking a DIR directory.", 7},
      {10, "Directory DIRS/DIR001 selected!", 7},
      {11, "Counting Files!", 7},
      {12, "Directory contains 2 files!", 7},
      {13, "Selecting File # 1 of DIRS/DIR001.", 7},
      {14, "File description loaded -- 2 lines.", 7},
      {15, "Replacing date with today's: 02-01-95", 7},
      {16, "Writing File Desc.", 7},
      {17, "File Description Written!!", 7},
      {18, "", 7},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(run.row(r.row), test::shown(r.text)) << "row " << r.row;
    EXPECT_EQ(run.colour(r.row), r.colour) << "row " << r.row;
  }
  EXPECT_EQ(run.row(20), "QUARVELD.EXE Completed Successfully!");
}

struct BlockCase {
  const char* name;
  std::string listing;
  const char* count_line;
  const char* loaded_line;
  std::vector<std::string> copied;
};

TEST(LoadDescription, BlocksCopiedFromOneListing) {
  const std::string nul_line("nul\0in the\0middle", 17);
  const std::string odd_entry = entry_line("ODD.ZIP", 77, "03-04-94", "tab\there, high \xE9\xFF  ");
  const std::vector<std::string> odd_block = {
      odd_entry,
      "",
      "   leading blanks",
      "trailing blanks   ",
      "\tTABs\tround\t",
      "\x80\xB3\xFE\xFF",
      nul_line,
      "",
  };
  const std::string looks_like_entry = std::string(25, ' ') + "-  -  a description line";

  const BlockCase cases[] = {
      {"header lines neither counted nor copied",
       dos_lines(join({{"PCBoard file listing - uploads", "File Name    Size   Date    Description",
                        "============ ====== ======== ===========", ""},
                       {entry(1), continuation_line("more"), entry(2)}})),
       "Directory contains 2 files!",
       "File description loaded -- 2 lines.",
       {entry(1), continuation_line("more")}},
      {"entry line followed by entry line",
       dos_lines({entry(1), entry(2)}),
       "Directory contains 2 files!",
       "File description loaded -- 1 lines.",
       {entry(1)}},
      {"block of exactly 15 lines followed by an entry line",
       dos_lines(join({{entry(1)}, continuations(14), {entry(2)}})), "Directory contains 2 files!",
       "File description loaded -- 15 lines.", join({{entry(1)}, continuations(14)})},
      {"block of 20 lines", dos_lines(join({{entry(1)}, continuations(19), {entry(2)}})),
       "Directory contains 2 files!", "File description loaded -- 15 lines.",
       join({{entry(1)}, continuations(14)})},
      {"one entry running to the end", dos_lines(join({{entry(1)}, continuations(3)})),
       "Directory contains 1 files!", "File description loaded -- 4 lines.",
       join({{entry(1)}, continuations(3)})},
      {"one entry of 16 lines to the end", dos_lines(join({{entry(1)}, continuations(15)})),
       "Directory contains 1 files!", "File description loaded -- 15 lines.",
       join({{entry(1)}, continuations(14)})},
      {"last line without CR LF",
       dos_lines({entry(1), "first"}) + "last, no line end",
       "Directory contains 1 files!",
       "File description loaded -- 3 lines.",
       {entry(1), "first", "last, no line end"}},
      {"last entry line without CR LF",
       dos_lines({entry(1), "first"}) + entry(2),
       "Directory contains 2 files!",
       "File description loaded -- 2 lines.",
       {entry(1), "first"}},
      {"Ctrl-Z ends the listing",
       dos_lines({entry(1), "first"}) + "\x1A" + dos_lines({entry(2), "after the end"}),
       "Directory contains 1 files!",
       "File description loaded -- 2 lines.",
       {entry(1), "first"}},
      {"Ctrl-Z inside the last line",
       dos_lines({entry(1)}) + "kept\x1A" + "dropped\r\n" + entry(2),
       "Directory contains 1 files!",
       "File description loaded -- 2 lines.",
       {entry(1), "kept"}},
      {"description line shaped as an entry line",
       dos_lines({entry(1), "desc", looks_like_entry, "desc 2", entry(3)}),
       "Directory contains 3 files!",
       "File description loaded -- 2 lines.",
       {entry(1), "desc"}},
      {"blanks, TABs, high-ASCII and NUL bytes copied byte for byte",
       dos_lines(join({odd_block, {entry(2)}})), "Directory contains 2 files!",
       "File description loaded -- 8 lines.", odd_block},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.write_config(config_lines({}));
    board.write("DIRS/DIR001", c.listing);
    InProcessRun run(board);
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(run.row(11), "Counting Files!");
    EXPECT_EQ(run.row(12), c.count_line);
    EXPECT_EQ(run.row(13), test::shown("Selecting File # 1 of DIRS/DIR001."));
    EXPECT_EQ(run.row(14), c.loaded_line);
    EXPECT_EQ(board.read("OUT"), dos_lines(c.copied));
  }
}

TEST(LoadDescription, EmptyOrHeaderOnlyListingHaltsTheRun) {
  const struct {
    const char* name;
    std::string listing;
  } cases[] = {
      {"empty", ""},
      {"header lines only",
       dos_lines({"PCBoard file listing",
                  "=============================== = =", continuation_line("not an entry"), ""})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A run whose first pass meets the listing: the target keeps what it had.
    {
      TestBoard board;
      board.write_config(config_lines({.passes = 3}));
      board.write("DIRS/DIR001", c.listing);
      board.write("OUT", "OLD LINE\r\n");
      InProcessRun run(board);
      FaultDisk& disk = run.use_fault_disk();
      int writing_opens = 0;
      disk.before_open_for_writing([&](std::string_view) { ++writing_opens; });
      EXPECT_EQ(run.run(), exit_status::kHalted);
      EXPECT_EQ(run.row(11), "Counting Files!");
      EXPECT_EQ(run.row(12), "Directory contains 0 files!");
      EXPECT_EQ(run.row(13), "File directory selected was empty--Program Halted!");
      EXPECT_EQ(run.colour(13), 7);
      EXPECT_EQ(run.screen().colour(), 7);
      for (int row = 14; row <= 25; ++row) EXPECT_EQ(run.row(row), "") << "row " << row;
      EXPECT_EQ(writing_opens, 0);
      EXPECT_EQ(board.read("OUT"), "OLD LINE\r\n");
    }
    // A run whose second pass meets it: the first pass's block stays.
    {
      TestBoard board;
      board.write_config(config_lines({.passes = 3}));
      board.write("DIRS/DIR001", dos_lines({entry(1), "kept"}));
      InProcessRun run(board);
      FaultDisk& disk = run.use_fault_disk();
      int writing_opens = 0;
      disk.before_open_for_writing([&](std::string_view) { ++writing_opens; });
      disk.before_open_for_reading([&](std::string_view) {
        if (disk.reading_opens() == FaultDisk::counting_open(2)) {
          board.write("DIRS/DIR001", c.listing);
        }
      });
      EXPECT_EQ(run.run(), exit_status::kHalted);
      EXPECT_EQ(run.row(8), "Files to go: 1");
      EXPECT_EQ(run.row(12), "Directory contains 0 files!");
      EXPECT_EQ(run.row(13), "File directory selected was empty--Program Halted!");
      EXPECT_EQ(run.colour(13), 7);
      EXPECT_EQ(disk.reading_opens(), FaultDisk::counting_open(2));
      EXPECT_EQ(writing_opens, 1);
      EXPECT_EQ(board.read("OUT"), dos_lines({entry(1), "kept"}));
    }
  }
}

TEST(LoadDescription, ListingShortenedBetweenTheReadingsGivesABlankDescription) {
  const struct {
    int stamp;
    const char* written;
  } cases[] = {
      {0, "\r\n"},
      {1, "02-01-95\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("stamp_today " + std::to_string(c.stamp));
    TestBoard board;
    board.write_config(config_lines({.stamp = c.stamp}));
    board.write("DIRS/DIR001", dos_lines({entry(1), "a", entry(2), "b", entry(3), entry(4)}));
    InProcessRun run(board);
    FaultDisk& disk = run.use_fault_disk();
    disk.before_open_for_reading([&](std::string_view path) {
      // Between the pass's two readings the listing has lost its entries.
      if (disk.reading_opens() == FaultDisk::loading_open(1)) {
        EXPECT_EQ(path, test::shown("DIRS/DIR001"));
        board.write("DIRS/DIR001", dos_lines({"Header", continuation_line("no entry left")}));
      }
    });
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(disk.reading_opens(), FaultDisk::loading_open(1));
    EXPECT_EQ(run.row(12), "Directory contains 4 files!");
    EXPECT_EQ(run.row(13).rfind("Selecting File # ", 0), 0u) << run.row(13);
    EXPECT_EQ(run.row(14), "Did not locate desired file -- inserting blank description!");
    EXPECT_EQ(run.row(15), "File description loaded -- 1 lines.");
    int next = 16;
    if (c.stamp == 1) {
      EXPECT_EQ(run.row(next++), "Replacing date with today's: 02-01-95");
    }
    EXPECT_EQ(run.row(next), "Writing File Desc.");
    EXPECT_EQ(board.read("OUT"), c.written);
  }
}

TEST(LoadDescription, OverManyRunsEveryAllowedEntryIsChosenAndTheLastTwoNever) {
  TestBoard board;
  board.write_config(config_lines({.always_append = 1, .passes = 10}));
  std::vector<std::string> listing;
  for (int n = 1; n <= 6; ++n) listing.push_back(entry(n));
  board.write("DIRS/DIR001", dos_lines(listing));

  std::map<std::string, int> entry_number;
  for (int n = 1; n <= 6; ++n) entry_number[entry(n) + "\r"] = n;
  std::set<int> chosen;
  for (int r = 0; r < 20; ++r) {
    InProcessRun run(board, {1995, 2, 1}, 1.0 + 4321.123457 * r);
    ASSERT_EQ(run.run(), 0);
  }
  // Twenty runs of ten passes, all appended: 200 one-line blocks.
  std::string out = board.read("OUT");
  std::size_t start = 0;
  int blocks = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    std::string line = out.substr(start, end - start);
    ASSERT_EQ(entry_number.count(line), 1u) << line;
    chosen.insert(entry_number[line]);
    ++blocks;
    start = end + 1;
  }
  EXPECT_EQ(blocks, 200);
  EXPECT_EQ(chosen, (std::set<int>{1, 2, 3, 4}));
}

// Draws of entries the listing's end rules out are thrown away; the entries
// that may be chosen come up about equally often, the first included.
TEST(LoadDescription, AllowedEntriesAreChosenEquallyOften) {
  const int passes = 4000;
  TestBoard board;
  board.write_config(config_lines({.always_append = 1, .passes = passes}));
  std::vector<std::string> listing;
  for (int n = 1; n <= 6; ++n) listing.push_back(entry(n));
  board.write("DIRS/DIR001", dos_lines(listing));
  InProcessRun run(board, {1995, 2, 1}, 4321.0);
  ASSERT_EQ(run.run(), 0);

  // One one-line block per pass: the entry line chosen.
  std::map<std::string, int> entry_number;
  for (int n = 1; n <= 6; ++n) entry_number[entry(n)] = n;
  std::map<int, int> counts;
  std::string out = board.read("OUT");
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    auto found = entry_number.find(out.substr(start, end - start));
    ASSERT_NE(found, entry_number.end()) << out.substr(start, end - start);
    ++counts[found->second];
    start = end + 2;
  }
  test::expect_even_draws(counts, {1, 2, 3, 4}, passes);
}

// A line of 31 characters that is an entry line.
const std::string kShortEntry = std::string(23, 'F') + "01-02-93";

std::string many_entries(int count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * (kShortEntry.size() + 2));
  for (int i = 0; i < count; ++i) bytes += kShortEntry + "\r\n";
  return bytes;
}

TEST(LoadDescription, MoreThan32767EntriesRaiseError6) {
  TestBoard board;
  board.write_config(config_lines({}));
  board.write("DIRS/DIR001", many_entries(32768));
  InProcessRun run(board);
  EXPECT_EQ(run.run(), exit_status::kAborted);
  EXPECT_EQ(run.row(11), "Counting Files!");
  EXPECT_EQ(run.row(12), "");
  EXPECT_EQ(run.row(13), "Zorvatex Runtime error # 6");
  EXPECT_EQ(run.row(14), "Program Aborted! -->QUARVELD.EXE.");
  EXPECT_FALSE(board.exists("OUT"));
}

TEST(LoadDescription, Exactly32767EntriesAreCounted) {
  TestBoard board;
  board.write_config(config_lines({}));
  board.write("DIRS/DIR001", many_entries(32767));
  InProcessRun run(board);
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.row(12), "Directory contains 32767 files!");
  EXPECT_EQ(run.row(14), "File description loaded -- 1 lines.");
  EXPECT_EQ(board.read("OUT"), kShortEntry + "\r\n");
}

}  // namespace
}  // namespace quarveld

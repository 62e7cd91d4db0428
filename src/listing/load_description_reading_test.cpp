// The two readings of a listing, counting by the dash sweep (and the count
// that walks every line, with the lone LFs it finds), against the
// line-by-line readings they stand for: over every sweep this processor
// runs, every buffer size and way of splitting the reads that the reader's
// tests use, the same count, the same block, the same error (6, 15, 62) and
// the same reads of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/description_block.h"
#include "base/run_error.h"
#include "listing/listing_format.h"
#include "listing/load_description.h"
#include "services/line_ends.h"
#include "services/line_reader.h"
#include "support/doubles.h"
#include "support/reference_lines.h"

namespace quarveld {
namespace {

using test::ReferenceLines;

const std::size_t kBuffers[] = {1008, 1009, 1500, 4096, LineReader::kDefaultBufferSize};
const std::vector<std::vector<std::size_t>> kReadSizes = {{}, {1}, {7, 300}, {1000, 64, 5}};

// What a reading ends with: its result (the count, or the block's lines),
// the error it raised (0 for none) and how it read the file.
struct Outcome {
  int count = 0;
  long long rules = 0;  // rule lines with the entry columns, which are not counted
  bool ctrl_z = false;  // a Ctrl-Z ended the text
  std::vector<std::string> block;
  int error = 0;
  std::size_t reads = 0;
  std::size_t position = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "count " << o.count << ", " << o.rules << " rules, " << (o.ctrl_z ? "Ctrl-Z, " : "")
      << o.block.size() << " block lines, error " << o.error << ", " << o.reads << " reads to "
      << o.position;
  for (const std::string& line : o.block) out << "\n  [" << line << "]";
  return out;
}

// The readings as the byte-by-byte reader makes them, every line looked at.
Outcome count_by_bytes(const std::string& bytes) {
  ReferenceLines lines(bytes);
  Outcome o;
  for (;;) {
    ReferenceLines::Read read = lines.next();
    if (read.error == ReferenceLines::kInputPastEnd) break;
    if (read.error != 0) {
      o.error = read.error;
      break;
    }
    o.count += is_entry_line(read.line) ? 1 : 0;
    o.rules += has_entry_columns(read.line) && is_rule_line(read.line) ? 1 : 0;
    if (o.count > Whole::kMax) {
      o.error = err::kOverflow;
      break;
    }
  }
  if (o.error != 0) {
    o.count = 0;
    o.rules = 0;
  } else {
    o.ctrl_z = bytes.find('\x1a') != std::string::npos;
  }
  return o;
}

Outcome block_by_bytes(const std::string& bytes, int wanted) {
  ReferenceLines lines(bytes);
  Outcome o;
  for (;;) {
    ReferenceLines::Read read = lines.next();
    if (read.error == ReferenceLines::kInputPastEnd) break;
    if (read.error != 0) {
      o.block.clear();
      o.error = read.error;
      break;
    }
    bool entry = is_entry_line(read.line);
    bool rule = has_entry_columns(read.line) && is_rule_line(read.line);
    if (o.block.empty()) {
      o.count += entry ? 1 : 0;
      if (!entry || o.count != wanted) continue;
    } else if (entry || rule) {
      break;
    }
    o.block.push_back(read.line);
    if (static_cast<int>(o.block.size()) == DescriptionBlock::kMaxLines) break;
  }
  o.count = 0;
  return o;
}

// The readings through the buffered reader, line by line (the loops the
// program used before the dash sweep): for how the file is read.
Outcome count_by_lines(test::MemoryFile& file, std::size_t buffer) {
  LineReader reader(file, buffer);
  Outcome o;
  try {
    reader.for_each_line([&](std::string_view line) {
      o.count += is_entry_line(line) ? 1 : 0;
      o.rules += has_entry_columns(line) && is_rule_line(line) ? 1 : 0;
      if (o.count > Whole::kMax) throw RunError(err::kOverflow);
      return true;
    });
    o.ctrl_z = reader.met_ctrl_z();
  } catch (const RunError& e) {
    o = Outcome{};  // the count is lost with the run
    o.error = e.number();
  }
  return o;
}

Outcome block_by_lines(test::MemoryFile& file, std::size_t buffer, int wanted) {
  LineReader reader(file, buffer);
  Outcome o;
  int seen = 0;
  try {
    reader.for_each_line([&](std::string_view line) {
      bool entry = is_entry_line(line);
      bool rule = has_entry_columns(line) && is_rule_line(line);
      if (o.block.empty()) {
        seen += entry ? 1 : 0;
        if (!entry || seen != wanted) return true;
      } else if (entry || rule) {
        return false;
      }
      o.block.emplace_back(line);
      return static_cast<int>(o.block.size()) < DescriptionBlock::kMaxLines;
    });
  } catch (const RunError& e) {
    o = Outcome{};  // the block is lost with the run
    o.error = e.number();
  }
  return o;
}

Outcome count_by_sweep(test::MemoryFile& file, std::size_t buffer) {
  LineReader reader(file, buffer);
  Outcome o;
  try {
    EntryCount count = count_entries(reader);
    o.count = count.entries.value();
    o.rules = count.rules;
    o.ctrl_z = count.ctrl_z;
  } catch (const RunError& e) {
    o.error = e.number();
  }
  return o;
}

// The count that walks every line for the check, which also finds the lone
// LFs: `found` gets what it found.
Outcome count_by_walk(test::MemoryFile& file, std::size_t buffer, EntryCount& found) {
  LineReader reader(file, buffer);
  Outcome o;
  try {
    found = count_entries(reader, CountWalk::kLoneLfs);
    o.count = found.entries.value();
    o.rules = found.rules;
    o.ctrl_z = found.ctrl_z;
  } catch (const RunError& e) {
    o.error = e.number();
  }
  return o;
}

// The LFs without a CR before them up to the first Ctrl-Z, and those of
// them in the blocks that a run loads for the entries 1 to `entries` (-1
// where there are too many entries to load each block).
struct LoneLfs {
  long long all = 0;
  long long in_blocks = -1;
};

LoneLfs lone_lfs_by_bytes(const std::string& bytes, int entries) {
  LoneLfs lfs;
  std::string_view text(bytes);
  text = text.substr(0, text.find('\x1a'));
  for (std::size_t i = 0; i < text.size(); ++i) {
    lfs.all += text[i] == '\n' && (i == 0 || text[i - 1] != '\r') ? 1 : 0;
  }
  if (entries > 2000) return lfs;
  lfs.in_blocks = 0;
  for (int n = 1; n <= entries; ++n) {
    for (const std::string& line : block_by_bytes(bytes, n).block) {
      lfs.in_blocks += std::count(line.begin(), line.end(), '\n');
    }
  }
  return lfs;
}

Outcome block_by_sweep(test::MemoryFile& file, std::size_t buffer, int wanted) {
  LineReader reader(file, buffer);
  Outcome o;
  DescriptionBlock block;
  try {
    int lines = load_block(reader, wanted, block);
    for (int i = 0; i < lines; ++i) o.block.emplace_back(block.slots[i].view());
  } catch (const RunError& e) {
    o.error = e.number();
  }
  return o;
}

// Every reading of `bytes` by the sweep against the others, under every
// sweep, buffer and split of the reads.  `wanted` are the entries whose
// blocks are loaded.
void expect_same_readings(const std::string& bytes, const std::vector<int>& wanted,
                          const std::vector<std::size_t>& buffers = {std::begin(kBuffers),
                                                                     std::end(kBuffers)},
                          const std::vector<std::vector<std::size_t>>& read_sizes = kReadSizes) {
  const Outcome counted = count_by_bytes(bytes);
  const LoneLfs lfs = lone_lfs_by_bytes(bytes, counted.count);
  for (const Sweep& sweep : runnable_sweeps()) {
    ASSERT_TRUE(use_sweep(sweep.kind));
    for (std::size_t buffer : buffers) {
      for (const auto& sizes : read_sizes) {
        SCOPED_TRACE(::testing::Message() << sweep_name(sweep.kind) << " sweep, buffer " << buffer
                                          << ", " << sizes.size() << " read sizes");
        test::MemoryFile by_lines(bytes, sizes);
        Outcome want = count_by_lines(by_lines, buffer);
        want.reads = by_lines.reads();
        want.position = by_lines.position();
        ASSERT_EQ(want.count, counted.count);
        ASSERT_EQ(want.rules, counted.rules);
        ASSERT_EQ(want.ctrl_z, counted.ctrl_z);
        ASSERT_EQ(want.error, counted.error);
        test::MemoryFile by_sweep(bytes, sizes);
        Outcome got = count_by_sweep(by_sweep, buffer);
        got.reads = by_sweep.reads();
        got.position = by_sweep.position();
        ASSERT_EQ(got, want) << "the count";
        test::MemoryFile by_walk(bytes, sizes);
        EntryCount walked;
        Outcome walk = count_by_walk(by_walk, buffer, walked);
        walk.reads = by_walk.reads();
        walk.position = by_walk.position();
        ASSERT_EQ(walk, want) << "the count line by line";
        if (want.error == 0) {
          ASSERT_EQ(walked.lone_lfs, lfs.all) << "lone LFs";
          if (lfs.in_blocks >= 0) {
            ASSERT_EQ(walked.lone_lfs_in_blocks, lfs.in_blocks) << "lone LFs in blocks";
          }
        }
        for (int n : wanted) {
          Outcome block = block_by_bytes(bytes, n);
          test::MemoryFile block_lines(bytes, sizes);
          Outcome want_block = block_by_lines(block_lines, buffer, n);
          want_block.reads = block_lines.reads();
          want_block.position = block_lines.position();
          ASSERT_EQ(want_block.block, block.block) << "entry " << n;
          ASSERT_EQ(want_block.error, block.error) << "entry " << n;
          test::MemoryFile block_sweep(bytes, sizes);
          Outcome got_block = block_by_sweep(block_sweep, buffer, n);
          got_block.reads = block_sweep.reads();
          got_block.position = block_sweep.position();
          ASSERT_EQ(got_block, want_block) << "entry " << n;
        }
      }
    }
  }
  use_sweep(runnable_sweeps().back().kind);
}

// A line that the sweep must look at closely: dashes three apart near
// columns 26 and 29, bars near column 32, lengths around 29 to 32.
std::string tricky_line(std::mt19937& random) {
  std::size_t length = 24 + random() % 12;
  std::string line(length, 'x');
  const char fill[] = {'-', ' ', 'a', '|', '-', '\n'};
  for (char& c : line) c = fill[random() % sizeof fill];
  if (random() % 2 && length > 28) line[25] = line[28] = '-';
  if (random() % 3 == 0 && length > 31) line[31] = '|';
  return line;
}

std::string random_line(std::mt19937& random) {
  switch (random() % 12) {
    case 0:
    case 1:
    case 2:
      return "FILE" + std::to_string(random() % 1000) + ".ZIP      12345  01-02-93  Entry";
    case 3:
    case 4:
      return std::string(31, ' ') + "| a continuation line";
    case 5:
      return std::string(random() % 90, '-');  // a rule
    case 6:
      return random() % 2 ? " - - - -  - - - - - - - - - - - - -" : "-- --------- -- ---- -----";
    case 7:
    case 8:
      return tricky_line(random);
    case 9: {
      // Long: under and over the longest line, now and then with the
      // entry columns.
      std::string line(880 + random() % 130, random() % 2 ? 'y' : '-');
      line[25] = line[28] = '-';
      return line;
    }
    case 10:
      return "";
    default: {
      std::string line(random() % 70, 'q');
      for (char& c : line) {
        if (random() % 9 == 0) c = "-\n|"[random() % 3];
      }
      return line;
    }
  }
}

// A listing of random lines; in a dense one most lines are entry lines,
// which the readings count another way.
std::string random_listing(std::mt19937& random, std::size_t size, bool dense) {
  std::string bytes;
  while (bytes.size() < size) {
    if (dense && random() % 5 != 0) {
      bytes += 'F';
      bytes += std::to_string(10 + random() % 90);
      bytes.append(22, ' ');
      bytes += "-01-93  Entry";
    } else {
      bytes += random_line(random);
    }
    bytes += random() % 5 ? "\r\n" : "\r";
  }
  if (random() % 3 == 0) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)),
                 '\x1a');
  }
  if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
  return bytes;
}

TEST(ListingReadings, TheSweepCountsAndLoadsWhatTheLineLoopsDo) {
  std::mt19937 random(20);
  for (int round = 0; round < 40; ++round) {
    std::string bytes = random_listing(random, random() % 12000, round % 2 == 1);
    int entries = count_by_bytes(bytes).count;
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << bytes.size() << " bytes, "
                                      << entries << " entries");
    std::vector<int> wanted = {1, entries, entries + 1};
    if (entries > 2) wanted.push_back(1 + static_cast<int>(random() % entries));
    expect_same_readings(bytes, wanted);
  }
}

// The cases the random listings reach only now and then, each placed at
// every offset of a block of 64 by a prefix of 0 to 70 bytes.
TEST(ListingReadings, EdgesOfLinesAndBlocks) {
  const std::string entry = "FILE.ZIP      12345  01-02-93  Entry";
  // An entry line and sixteen lines with a lone LF each: the first 14 are
  // the rest of its block.
  std::string lone_lf_lines = "F10" + std::string(22, ' ') + "-01-93  Entry\r\n";
  for (int i = 0; i < 16; ++i) lone_lf_lines += std::string(31, ' ') + "| more\nof it\r\n";
  const std::string cases[] = {
      entry + "\r\n\x1a" + entry + "\r\n",                      // Ctrl-Z after an entry
      entry.substr(0, 30) + "\x1a" + "|\r\n" + entry + "\r\n",  // Ctrl-Z in column 31
      std::string(25, 'a') + "-aa-\r\n",                        // 29 characters
      std::string(25, 'a') + "-aa-a|\r\n",                      // 31 and a bar past the end
      std::string(25, 'a') + "-aa-aa|\r\n",                     // the bar in column 32
      std::string(25, 'a') + "-aa-aa|\n" + entry + "\r\n",      // a lone LF
      std::string(1, '\n').append(25, 'a').append("-aa-\r\n"),  // a line that starts with LF
      "\r\n\r" + entry + "\r\r\n" + entry,                      // CR alone; no end at the end
      std::string(29, '-').append("\r\n- -").append(40, '-').append("\r\n-").append(entry).append(
          "\r\n"),
      lone_lf_lines,                                     // a block's last line, and past it
      std::string(1006, '-') + "\r\n" + entry + "\r\n",  // the longest line
      std::string(1007, '-') + "\r\n" + entry + "\r\n",  // 15
      entry + "\r\n" + std::string(1007, 'x'),           // 15 at the end
      std::string(1100, 'x') + "\x1a",                   // 15 before a Ctrl-Z
  };
  for (const std::string& c : cases) {
    for (std::size_t prefix = 0; prefix <= 70; ++prefix) {
      std::string bytes = std::string(prefix, 'p') + "\r\n" + c;
      SCOPED_TRACE(::testing::Message() << "prefix " << prefix << ": " << c.substr(0, 60));
      expect_same_readings(bytes, {1, 2, 3}, {1008, 4096}, {{}, {7, 300}});
    }
  }
}

// Around the limit of 32767 entries, where 6 is raised at the entry line
// past it, unless a line too long (15) or the end of the text comes first.
TEST(ListingReadings, TheLimitOfEntries) {
  const std::string entry = std::string(23, 'F') + "01-02-93\r\n";
  const std::string more = std::string(31, ' ') + "| more\r\n";
  std::string first;
  for (int i = 0; i < Whole::kMax - 2; ++i) first += i % 3 ? entry : entry + more;
  const std::string tails[] = {
      entry + entry,                                                // 32767
      entry + entry + more + entry,                                 // 6
      entry + entry + std::string(1007, 'x') + "\r\n" + entry,      // 15 before 6
      entry + entry + entry + std::string(1007, 'x') + "\r\n",      // 6 before 15
      entry + entry + "\x1a" + entry,                               // Ctrl-Z before 6
      entry + entry + more + entry.substr(0, 30) + "\x1a" + entry,  // 6 at a cut line
  };
  for (const std::string& tail : tails) {
    SCOPED_TRACE(::testing::Message() << "tail of " << tail.size() << " bytes");
    expect_same_readings(first + tail, {Whole::kMax - 1, Whole::kMax}, {1008, 4096},
                         {{}, {1000, 64, 5}});
  }
}

}  // namespace
}  // namespace quarveld

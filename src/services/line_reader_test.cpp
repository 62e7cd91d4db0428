// The line reader under every sweep this processor runs, against the
// byte-by-byte reader: the same lines, the same at_end answers and the same
// errors, over files whose line ends, Ctrl-Z bytes and long lines fall on
// every kind of place in the buffer and in the reads that fill it.
#include "services/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "services/line_ends.h"
#include "support/doubles.h"
#include "support/reference_lines.h"

namespace quarveld {
namespace {

using test::ReferenceLines;

class LineReaderSweeps : public ::testing::TestWithParam<SweepKind> {
 protected:
  void SetUp() override {
    if (!use_sweep(GetParam())) {
      GTEST_SKIP() << "this processor cannot run the " << sweep_name(GetParam())
                   << " sweep (the SSE2 and AVX2 sweeps are built for x86-64 only)";
    }
  }
  void TearDown() override { use_sweep(runnable_sweeps().back().kind); }
};

// A file of lines of 0 to 80 characters, now and then one of 1,000 to
// 1,008, ended by CR LF, CR alone or the file's end, with LF alone inside
// lines and, in some files, a Ctrl-Z somewhere.
std::string random_file(std::mt19937& random, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    std::size_t length = random() % 16 == 0 ? 1000 + random() % 9 : random() % 81;
    for (std::size_t i = 0; i < length; ++i) {
      bytes.push_back(random() % 40 == 0 ? '\n' : static_cast<char>('a' + random() % 26));
    }
    bytes.push_back('\r');
    if (random() % 3 != 0) bytes.push_back('\n');
  }
  if (random() % 3 == 0) {
    auto at = static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1));
    bytes.insert(bytes.begin() + at, '\x1a');
  }
  if (random() % 2 == 0 && !bytes.empty()) bytes.pop_back();
  return bytes;
}

ReferenceLines::Read read_with(LineReader& reader) {
  try {
    return {0, std::string(reader.next_line())};
  } catch (const RunError& e) {
    return {e.number(), {}};
  }
}

TEST_P(LineReaderSweeps, GivesWhatTheByteByByteReaderGives) {
  std::mt19937 random(11);
  const std::size_t buffers[] = {1008, 1009, 1500, 4096, LineReader::kDefaultBufferSize};
  const std::vector<std::vector<std::size_t>> read_sizes = {{}, {1}, {7, 300}, {1000, 64, 5}};
  for (int round = 0; round < 60; ++round) {
    std::string bytes = random_file(random, random() % 20000);
    for (std::size_t buffer : buffers) {
      for (const auto& sizes : read_sizes) {
        SCOPED_TRACE(::testing::Message() << "round " << round << ", buffer " << buffer << ", "
                                          << sizes.size() << " read sizes");
        test::MemoryFile file(bytes, sizes);
        LineReader reader(file, buffer);
        ReferenceLines reference(bytes);
        for (int read = 0;; ++read) {
          if (read % 3 == 0) {
            ASSERT_EQ(reader.at_end(), reference.at_end()) << "read " << read;
          }
          ReferenceLines::Read want = reference.next();
          ReferenceLines::Read got = read_with(reader);
          ASSERT_EQ(got.error, want.error) << "read " << read;
          ASSERT_EQ(got.line, want.line) << "read " << read;
          if (want.error != 0) break;
        }
      }
    }
  }
}

// for_each_line hands over the lines next_line would give, stops where
// `take` says so, and the reading goes on from there.
TEST_P(LineReaderSweeps, ForEachLineStopsAndTheReadingGoesOn) {
  std::mt19937 random(12);
  for (int round = 0; round < 80; ++round) {
    std::string bytes = random_file(random, 3000 + random() % 9000);
    SCOPED_TRACE(::testing::Message() << "round " << round);
    test::MemoryFile file(bytes, {1500, 333});
    LineReader reader(file, 1100 + random() % 3000);
    ReferenceLines reference(bytes);
    int want_error = 0;
    for (int stretch = 0; want_error == 0; ++stretch) {
      // Take up to `stop` lines in one sweep, then one with next_line.
      std::size_t stop = random() % 40;
      std::vector<std::string> got;
      int error = 0;
      try {
        reader.for_each_line([&](std::string_view line) {
          got.emplace_back(line);
          return got.size() < stop;
        });
      } catch (const RunError& e) {
        error = e.number();
      }
      std::size_t expected_lines = 0;
      for (;;) {
        if (expected_lines == stop && stop != 0) break;
        ReferenceLines::Read want = reference.next();
        if (want.error == ReferenceLines::kInputPastEnd) break;
        if (want.error != 0) {
          want_error = want.error;
          break;
        }
        ASSERT_LT(expected_lines, got.size()) << "stretch " << stretch;
        ASSERT_EQ(got[expected_lines], want.line) << "stretch " << stretch;
        ++expected_lines;
        if (stop == 0) break;  // take gave false at the first line
      }
      ASSERT_EQ(got.size(), expected_lines) << "stretch " << stretch;
      ASSERT_EQ(error, want_error) << "stretch " << stretch;
      if (want_error == 0 && reference.at_end()) {
        EXPECT_TRUE(reader.at_end());
        break;
      }
    }
  }
}

// A file that another program appends to while it is read.
class GrowingFile : public File {
 public:
  std::string bytes;
  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes.size() - position_);
    bytes.copy(buffer, n, position_);
    position_ += n;
    return n;
  }
  std::size_t read_at(std::uint64_t, char*, std::size_t) override { return 0; }
  std::size_t append(const char*, std::size_t) override { return 0; }
  std::uint64_t size() override { return bytes.size(); }
  void truncate(std::uint64_t) override {}

 private:
  std::size_t position_ = 0;
};

// Lines appended after the reading reached the end of the file are read by
// the next at_end, next_line or for_each_line, as the BBS may append to a
// listing at any time.
TEST_P(LineReaderSweeps, ReadsWhatIsAppendedAfterTheEndWasReached) {
  GrowingFile file;
  file.bytes = "A\r\n";
  LineReader reader(file, 1008);
  EXPECT_EQ(reader.next_line(), "A");
  EXPECT_TRUE(reader.at_end());
  file.bytes += "B\r\n";
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.next_line(), "B");
  file.bytes += "C\r\nD";
  std::vector<std::string> lines;
  reader.for_each_line([&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"C", "D"}));
  file.bytes +=
      "E\r\n\x1a"
      "F\r\n";
  EXPECT_EQ(reader.next_line(), "E");
  EXPECT_TRUE(reader.at_end());
  file.bytes += "G\r\n";
  EXPECT_TRUE(reader.at_end()) << "nothing after a Ctrl-Z is ever read";
}

INSTANTIATE_TEST_SUITE_P(Sweeps, LineReaderSweeps,
                         ::testing::Values(SweepKind::kPortable, SweepKind::kSse2,
                                           SweepKind::kAvx2),
                         [](const auto& param_info) {
                           return std::string(sweep_name(param_info.param));
                         });

}  // namespace
}  // namespace quarveld

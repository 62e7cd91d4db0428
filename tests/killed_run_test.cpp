// A run killed outright (SIGKILL: the OOM killer, systemd after its stop
// timeout, kill -9), sent to the real program while it writes blocks of
// about 15 KB.  The system ends a write at a page boundary when the process
// is being killed, so a kill often leaves the target ending in part of a
// block.  The next run must cut that part away before anything else, and say
// so; it must leave the target alone whenever the target is not as the
// killed run left it: another file in its place, other bytes after where
// the block began, or a target shorter than that.  --check must say what
// the next run does, and change nothing.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/cases.h"
#include "support/process.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::config_lines;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::ProcessOptions;
using test::ProcessResult;
using test::run_bash_acting_when_grown;
using test::run_process;
using test::shell_quote;
using test::StandardOutput;
using test::TestBoard;

const std::string kBinary = QUARVELD_BINARY;
constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
constexpr const char* kJournal = "QUARVELD.JNL";

// Three entries of 15 lines of 960 characters, the same length each, so that
// the target is whole blocks exactly when its length is a multiple of it.
std::string big_block(char letter) {
  std::vector<std::string> lines = {entry_line(std::string("BIG") + letter + ".ZIP", 999999,
                                               "01-01-95", std::string(960, letter))};
  for (int i = 1; i < 15; ++i) {
    lines.push_back(continuation_line(std::string(960, static_cast<char>(letter + i))));
  }
  return dos_lines(lines);
}
const std::vector<std::string> kBlocks = {big_block('A'), big_block('J'), big_block('a')};

struct Board {
  Board() {
    board.write("DIRS/DIR001",
                dos_lines({"Heron Point BBS"}) + kBlocks[0] + kBlocks[1] + kBlocks[2]);
    board.make_folder("UPLOADS");
    passes(32767);
  }
  void passes(int n) const {
    board.write_config(config_lines({.target = kTarget, .always_append = 1, .passes = n}));
  }
  std::string target() const { return board.read(kTarget); }

  // How many whole blocks the target starts with, each one of the three.
  std::size_t whole_blocks() const {
    std::string t = target();
    std::size_t n = 0;
    for (; (n + 1) * kBlocks[0].size() <= t.size(); ++n) {
      bool one_of_them = false;
      for (const std::string& b : kBlocks) {
        one_of_them = one_of_them || t.compare(n * b.size(), b.size(), b) == 0;
      }
      if (!one_of_them) break;
    }
    return n;
  }
  // Whether the target holds exactly `bytes`, and if not, its length.
  ::testing::AssertionResult holds(const std::string& bytes) const {
    std::string t = target();
    if (t == bytes) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the target holds " << t.size() << " bytes, not the " << bytes.size() << " expected";
  }
  // Whether the target is whole blocks and nothing else.
  bool only_whole_blocks() const { return whole_blocks() * kBlocks[0].size() == target().size(); }

  TestBoard board;
};

// Starts a run of many passes and kills it with SIGKILL once the target has
// grown past `bytes`, `pause` later.  Gives how it ended.
ProcessResult killed_run(const Board& b, std::uintmax_t bytes, std::chrono::microseconds pause) {
  ProcessOptions options;
  options.working_directory = b.board.path();
  options.standard_output = StandardOutput::kToFile;
  options.output_file = b.board.at("transcript");
  options.time_limit = 20s;
  pid_t program = 0;
  ProcessResult result = run_bash_acting_when_grown(shell_quote(kBinary), options,
                                                    b.board.at(kTarget), bytes, [&](pid_t found) {
                                                      program = found;
                                                      std::this_thread::sleep_for(pause);
                                                      if (program > 0) ::kill(program, SIGKILL);
                                                    });
  EXPECT_GT(program, 0) << "no process id for the program";
  return result;
}

// `text` with every run of blanks and line ends as one blank: a report's
// lines as one text, wherever they were wrapped.
std::string joined(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank || (!out.empty() && out.back() != ' ')) out.push_back(blank ? ' ' : c);
  }
  return out;
}

// A run of the board with no passes: it takes back a cut block, if any, and
// copies nothing.  Standard output goes to a file, so that its line on
// standard error is written.
ProcessResult next_run(const Board& b, const std::vector<std::string>& arguments = {}) {
  b.passes(0);
  ProcessOptions options;
  options.working_directory = b.board.path();
  options.standard_output = StandardOutput::kToFile;
  options.output_file = b.board.at("transcript2");
  std::vector<std::string> argv = {kBinary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessResult r = run_process(argv, options);
  b.passes(32767);
  return r;
}

// Kills runs until one has left the target ending in part of a block; gives
// the target's length before that block, or 0 when no kill of `tries` cut one.
struct Kills {
  int tried = 0;
  int cut = 0;
};
std::uintmax_t kill_until_cut(Board& b, std::mt19937& draw, Kills& kills, int tries) {
  for (int i = 0; i < tries; ++i) {
    ++kills.tried;
    std::uintmax_t grown = std::uniform_int_distribution<std::uintmax_t>(20'000, 400'000)(draw);
    int pause_us = std::uniform_int_distribution<int>(0, 2000)(draw);
    ProcessResult run = killed_run(b, grown, std::chrono::microseconds(pause_us));
    EXPECT_EQ(run.signal, SIGKILL) << run.describe();
    if (!b.only_whole_blocks()) {
      ++kills.cut;
      return b.whole_blocks() * kBlocks[0].size();
    }
  }
  return 0;
}

// Under the sanitizers, or under an emulator (whose write is the host's, at
// its full speed), a pass's reading takes so long beside its write that a
// kill lands inside a block's write too rarely to be met in time: 0 of 600
// kills did under the sanitizers, 1 of 600 under qemu-user.  Empty where
// kills do land there.
std::string why_kills_miss_the_writes() {
  if (QUARVELD_SANITIZED) {
    return "under the sanitizers a kill lands in a block's write too rarely to be met in time";
  }
  if (!std::string_view(QUARVELD_EMULATOR).empty()) {
    return "under the emulator a kill lands in a block's write too rarely to be met in time";
  }
  return "";
}

TEST(KilledRun, EveryCutBlockIsTakenBackByTheNextRun) {
  if (std::string why = why_kills_miss_the_writes(); !why.empty()) GTEST_SKIP() << why;
  Board b;
  std::random_device seed;
  std::mt19937 draw(seed());
  Kills kills;
  int taken_back = 0;
  while (kills.cut < 5 && kills.tried < 600) {
    std::uintmax_t before = kill_until_cut(b, draw, kills, 600 - kills.tried);
    if (before == 0) break;
    std::string cut = b.target();
    SCOPED_TRACE("kill " + std::to_string(kills.tried) + " left " + std::to_string(cut.size()) +
                 " bytes, " + std::to_string(cut.size() - before) + " of them of a cut block");

    // The check says what the run will do, and changes nothing.
    ProcessResult check = next_run(b, {"--check"});
    EXPECT_EQ(check.status, 0) << check.describe() << check.output;
    EXPECT_NE(
        joined(check.output)
            .find("cuts " + std::string(kTarget) + " back to " + std::to_string(before) + " bytes"),
        std::string::npos)
        << check.output;
    EXPECT_TRUE(b.holds(cut)) << "the check changed the target";

    ProcessResult run = next_run(b);
    EXPECT_EQ(run.status, 0) << run.describe() << run.errors;
    EXPECT_TRUE(b.holds(cut.substr(0, before))) << "the cut block was not taken back";
    EXPECT_NE(run.errors.find("taken back"), std::string::npos) << run.errors;
    EXPECT_NE(run.output.find("taken back"), std::string::npos) << run.output;
    if (b.target() == cut.substr(0, before)) ++taken_back;

    // Once taken back, the next run has nothing to do.
    ProcessResult again = next_run(b);
    EXPECT_TRUE(b.holds(cut.substr(0, before))) << "a second run cut the target again";
    EXPECT_EQ(again.errors.find("taken back"), std::string::npos) << again.errors;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("[ measured ] %d kills tried, %d cut a block, %d taken back\n", kills.tried,
              kills.cut, taken_back);
  EXPECT_GE(kills.cut, 5) << "too few kills cut a block to tell";
  EXPECT_EQ(taken_back, kills.cut);
}

// What is done to the target after the kill, before the next run.
struct Change {
  const char* name;
  std::function<void(const Board&, std::uintmax_t before)> apply;
  bool taken_back;
};

void PrintTo(const Change& change, std::ostream* out) {
  *out << change.name;
}

void rewrite_target(const Board& b, const std::string& bytes) {
  b.board.write(kTarget, bytes);
}

class KilledRunChange : public ::testing::TestWithParam<Change> {};

// One cut made by a kill, then each case starts again from that very target
// (the same file, its bytes written back) and that journal.
TEST_P(KilledRunChange, TakesBackOnlyWhatTheKilledRunLeft) {
  const Change& change = GetParam();
  if (std::string why = why_kills_miss_the_writes(); !why.empty()) GTEST_SKIP() << why;
  Board b;
  std::mt19937 draw(std::random_device{}());
  Kills kills;
  std::uintmax_t before = kill_until_cut(b, draw, kills, 600);
  ASSERT_NE(before, 0u) << kills.tried << " kills left no cut block";
  std::string cut = b.target();
  change.apply(b, before);
  std::string changed = b.target();
  ProcessResult run = next_run(b);
  EXPECT_EQ(run.status, 0) << run.describe() << run.errors;
  if (change.taken_back) {
    EXPECT_TRUE(b.holds(cut.substr(0, before)));
  } else {
    EXPECT_TRUE(b.holds(changed)) << "the target was touched";
    EXPECT_EQ(run.errors.find("taken back"), std::string::npos) << run.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledRunChange,
    ::testing::Values(Change{"Unchanged", [](const Board&, std::uintmax_t) {}, true},
                      // Another file with the same bytes, renamed over the target.
                      Change{"ReplacedByAnotherFile",
                             [](const Board& b, std::uintmax_t) {
                               b.board.write("UPLOADS/NEW.TMP", b.target());
                               fs::rename(b.board.at("UPLOADS/NEW.TMP"), b.board.at(kTarget));
                             },
                             false},
                      Change{"BytesAfterTheBlockStartDiffer",
                             [](const Board& b, std::uintmax_t before) {
                               std::string bytes = b.target();
                               bytes[before + (bytes.size() - before) / 2] ^= 0x20;
                               rewrite_target(b, bytes);
                             },
                             false},
                      Change{"OtherLinesAppendedAfterIt",
                             [](const Board& b, std::uintmax_t) {
                               rewrite_target(b,
                                              b.target() + "\r\nTOWER.ZIP appended by the BBS\r\n");
                             },
                             false},
                      Change{"ShorterThanWhereTheBlockBegan",
                             [](const Board& b, std::uintmax_t before) {
                               rewrite_target(b, b.target().substr(0, before - 100));
                             },
                             false},
                      // The rest of the block written after all: a whole block stays.
                      Change{"BlockCompleted",
                             [](const Board& b, std::uintmax_t before) {
                               std::string bytes = b.target();
                               for (const std::string& block : kBlocks) {
                                 if (block.compare(0, bytes.size() - before, bytes, before) == 0) {
                                   rewrite_target(b, bytes.substr(0, before) + block);
                                 }
                               }
                             },
                             false}),
    test::case_name);

}  // namespace
}  // namespace quarveld

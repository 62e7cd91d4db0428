// The journal of block writes, through whole runs in-process.  A kill in the
// middle of a block's write is made by hand: after a run, its last record
// is set back to "being written" and the target cut inside that block, as
// a SIGKILL leaves them.  The next run must cut exactly that part away, and
// touch nothing whenever the record or the target does not match.
#include "output/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/fault_disk.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::InProcessRun;
using test::TestBoard;
using Kind = JournalFinding::Kind;

constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
const std::string kBlock = dos_lines({entry_line("HERON.ZIP", 48213, "03-14-94", "Heron Point"),
                                      continuation_line("Two players, ANSI graphics"),
                                      continuation_line("Uploaded by the sysop")});
const std::string kBefore = dos_lines({entry_line("GULL.ARJ", 1200, "05-01-94", "Older")});

struct Board {
  explicit Board(int passes = 1, std::string target = kTarget) {
    board.write("DIRS/DIR001", kBlock);
    board.make_folder("UPLOADS");
    board.write(kTarget, kBefore);
    board.write_config(
        test::config_lines({.target = target, .always_append = 1, .passes = passes}));
  }
  int run() {
    InProcessRun r(board);
    int status = r.run();
    reports = r.reports();
    return status;
  }
  JournalFinding finding() {
    test::CurrentDirectory here(board);
    auto disk = make_system_file_system();
    TextFiles files(*disk);
    RunConfig config;
    config.target_listing = Text(kTarget);
    return examine_journal(files, config);
  }
  std::string journal() const { return board.read(kJournalFileName); }
  // The target's bytes, or "(none)" when there is none.
  std::string target() const { return board.exists(kTarget) ? board.read(kTarget) : "(none)"; }
  // As a kill leaves them: the record not done, `reached` bytes of its
  // block in the target.
  void kill_inside_block(std::size_t reached) const {
    std::string j = journal();
    j.replace(12, 4, "WRIT");
    board.write(kJournalFileName, j);
    std::string t = board.read(kTarget);
    board.write(kTarget, t.substr(0, t.size() - kBlock.size() + reached));
  }
  TestBoard board;
  std::vector<std::string> reports;
};

TEST(Journal, ARunLeavesItsLastRecordDone) {
  Board b(3);
  EXPECT_EQ(b.finding().kind, Kind::kMissing);
  ASSERT_EQ(b.run(), 0);
  JournalFinding found = b.finding();
  EXPECT_EQ(found.kind, Kind::kDone);
  EXPECT_EQ(found.target, kTarget);
  EXPECT_EQ(found.length, kBefore.size() + 2 * kBlock.size()) << "the last pass's length";
  // At most a header, the path and a block: small.
  EXPECT_LE(b.journal().size(), 52 + std::string(kTarget).size() + kBlock.size());
}

TEST(Journal, ACutBlockIsTakenBackAndSaidOnce) {
  Board b(1);
  ASSERT_EQ(b.run(), 0);
  for (std::size_t reached : {std::size_t{1}, kBlock.size() / 2, kBlock.size() - 1}) {
    SCOPED_TRACE(std::to_string(reached) + " bytes of the block reached the target");
    std::string whole = b.board.read(kTarget);
    b.kill_inside_block(reached);
    JournalFinding found = b.finding();
    EXPECT_EQ(found.kind, Kind::kCut);
    EXPECT_EQ(found.reached, reached);
    ASSERT_EQ(b.run(), 0);
    // Cut back, then this run's own block.
    EXPECT_EQ(b.board.read(kTarget), whole);
    ASSERT_EQ(b.reports.size(), 1u);
    EXPECT_NE(b.reports[0].find("taken back"), std::string::npos) << b.reports[0];
    EXPECT_EQ(b.finding().kind, Kind::kDone);
  }
}

struct Mismatch {
  const char* name;
  std::function<void(Board&)> change;
  Kind kind;
};
void PrintTo(const Mismatch& m, std::ostream* out) {
  *out << m.name;
}

class JournalMismatch : public ::testing::TestWithParam<Mismatch> {};

TEST_P(JournalMismatch, TouchesNothing) {
  Board b(1);
  ASSERT_EQ(b.run(), 0);
  b.kill_inside_block(10);
  GetParam().change(b);
  std::string before = b.target();
  EXPECT_EQ(b.finding().kind, GetParam().kind);
  b.board.write_config(test::config_lines({.target = kTarget, .always_append = 1, .passes = 0}));
  ASSERT_EQ(b.run(), 0);
  EXPECT_EQ(b.target(), before);
  for (const std::string& line : b.reports) {
    EXPECT_EQ(line.find("taken back"), std::string::npos) << line;
  }
}

std::string flipped(std::string bytes, std::size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalMismatch,
    ::testing::Values(
        Mismatch{"RecordDone",
                 [](Board& b) {
                   std::string j = b.journal();
                   b.board.write(kJournalFileName, j.replace(12, 4, "DONE"));
                 },
                 Kind::kDone},
        Mismatch{"ByteOfTheRecordChanged",
                 [](Board& b) { b.board.write(kJournalFileName, flipped(b.journal(), 60)); },
                 Kind::kDamaged},
        Mismatch{"LengthInTheRecordChanged",
                 [](Board& b) { b.board.write(kJournalFileName, flipped(b.journal(), 32)); },
                 Kind::kDamaged},
        Mismatch{"OtherVersion",
                 [](Board& b) { b.board.write(kJournalFileName, flipped(b.journal(), 8)); },
                 Kind::kDamaged},
        Mismatch{"RecordCutShort",
                 [](Board& b) {
                   std::string j = b.journal();
                   b.board.write(kJournalFileName, j.substr(0, j.size() - 1));
                 },
                 Kind::kDamaged},
        Mismatch{"TargetRemoved", [](Board& b) { std::filesystem::remove(b.board.at(kTarget)); },
                 Kind::kOtherFile},
        // Rotated: the old file renamed away, a new one with the same
        // bytes made in its place.  (A file removed first may leave its
        // number to the new one, which is then taken for the same file.)
        Mismatch{"TargetMadeAnew",
                 [](Board& b) {
                   std::string bytes = b.board.read(kTarget);
                   std::filesystem::rename(b.board.at(kTarget), b.board.at("UPLOADS/NEWUPLDS.OLD"));
                   b.board.write(kTarget, bytes);
                 },
                 Kind::kOtherFile},
        Mismatch{"TargetShorter", [](Board& b) { b.board.write(kTarget, kBefore.substr(0, 5)); },
                 Kind::kShorter},
        Mismatch{"NothingOfTheBlockReached", [](Board& b) { b.board.write(kTarget, kBefore); },
                 Kind::kNothingWritten},
        Mismatch{"BlockWhole", [](Board& b) { b.board.write(kTarget, kBefore + kBlock); },
                 Kind::kWhole},
        Mismatch{"OtherBytesAfterIt",
                 [](Board& b) { b.board.write(kTarget, kBefore + "HERON.ZIX"); }, Kind::kDiffers},
        Mismatch{
            "AnotherProgramAppendedAfterIt",
            [](Board& b) { b.board.write(kTarget, b.board.read(kTarget) + "\r\nTERN.LZH\r\n"); },
            Kind::kDiffers}),
    test::case_name);

// A target that is the journal's own file is written as any target, and
// no record ever lands in it.
TEST(Journal, ATargetThatIsTheJournalsFileGetsNoRecord) {
  for (const char* target : {"QUARVELD.JNL", "quarveld.jnl"}) {
    SCOPED_TRACE(target);
    Board b(3, target);
    ASSERT_EQ(b.run(), 0);
    EXPECT_EQ(b.board.read(target), kBlock + kBlock + kBlock);
    ASSERT_EQ(b.run(), 0) << "a second run reads the listing as no record";
    EXPECT_EQ(b.board.read(target), kBlock + kBlock + kBlock + kBlock + kBlock + kBlock);
  }
}

// The record follows the target's file, not its name: a board whose line
// 6 now names another file leaves both alone.
TEST(Journal, ATargetRenamedInLineSixIsNotTheRecordedFile) {
  Board b(1);
  ASSERT_EQ(b.run(), 0);
  b.kill_inside_block(10);
  std::string cut = b.board.read(kTarget);
  b.board.write("UPLOADS/OTHER", cut);
  b.board.write_config(
      test::config_lines({.target = "UPLOADS/OTHER", .always_append = 1, .passes = 0}));
  ASSERT_EQ(b.run(), 0);
  EXPECT_EQ(b.board.read(kTarget), cut);
  EXPECT_EQ(b.board.read("UPLOADS/OTHER"), cut);
}

}  // namespace
}  // namespace quarveld

// The POSIX disk's own rules: "\" and "/" both end a folder name, paths are
// absolute from "/", devices stand in for full disks, and permission bits
// stand in for the read-only attribute even for the superuser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "services/text_files.h"
#include "support/append_only.h"
#include "support/cases.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::error_of;
using test::TestBoard;

TEST(PosixFileSystem, SlashAndBackslashEndAFolderName) {
  auto disk = make_system_file_system();
  EXPECT_EQ(disk->separator(), '/');
  EXPECT_TRUE(disk->is_separator('/'));
  EXPECT_TRUE(disk->is_separator('\\'));
  EXPECT_FALSE(disk->is_separator(':'));
}

TEST(PosixFileSystem, CurrentDirectoryIsAnAbsolutePath) {
  std::string here = make_system_file_system()->current_directory();
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.front(), '/');
  EXPECT_TRUE(here == "/" || here.back() != '/') << here;
}

// The last byte, as a block's line end is judged by: an end on a page
// boundary is looked at again before it is taken, but taken all the same
// when it stays (a file that really ends there without LF).
TEST(PosixFileSystem, LastByteOfAFile) {
  const long page = ::sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 1);
  const auto pages = static_cast<std::size_t>(page);
  const struct {
    const char* name;
    std::string bytes;
    int last;
  } cases[] = {
      {"empty", "", -1},
      {"ends with LF", "A\r\n", '\n'},
      {"ends with CR", "A\r", '\r'},
      {"ends mid-line", "A\r\nNO END", 'D'},
      {"high byte", "\xC4", 0xC4},
      {"mid-line on a page boundary", std::string(pages, 'x'), 'x'},
      {"LF on a page boundary", std::string(pages - 1, 'x') + "\n", '\n'},
  };
  TestBoard board;
  auto disk = make_system_file_system(board.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board.write("T", c.bytes);
    auto file = disk->open_for_writing("T", Sharing::kReadWrite);
    EXPECT_EQ(file->last_byte(file->size()), c.last);
  }
}

// The length given is where the first look goes; only an end that may be
// another program's append half done sends it to look again at the file as
// it now stands.
TEST(PosixFileSystem, LastByteLooksAgainOnlyAtAnEndThatMayBeHalfDone) {
  const long page = ::sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 1);
  const auto pages = static_cast<std::size_t>(page);
  const struct {
    const char* name;
    std::string bytes;
    std::uint64_t end;  // the length as looked up before
    int last;
  } cases[] = {
      {"the end given is believed", "AB\r\nNO END", 4, '\n'},
      {"mid-line, not on a page boundary", "AB\r\nCD\r\n", 5, 'C'},
      {"mid-line on a page boundary, grown since", std::string(pages, 'x') + "\r\n",
       static_cast<std::uint64_t>(pages), '\n'},
  };
  TestBoard board;
  auto disk = make_system_file_system(board.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board.write("T", c.bytes);
    auto file = disk->open_for_writing("T", Sharing::kReadWrite);
    EXPECT_EQ(file->last_byte(c.end), c.last);
  }
}

using Open = void (TextFiles::*)(const Text&, Whole);

struct Rig {
  TestBoard board;
  std::unique_ptr<FileSystem> disk = make_system_file_system(board.path());
  TextFiles files{*disk};
};

// /dev/full takes no byte: as a target it stands for a disk that is full.
void expect_full_device_raises_61(Open open) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Rig rig;
  ASSERT_EQ(error_of([&] { (rig.files.*open)("/dev/full", 1); }), 0);
  EXPECT_EQ(error_of([&] { rig.files.write_line(1, "X"); }), 61);
  EXPECT_EQ(error_of([&] { rig.files.write_line(1, ""); }), 61);
}

TEST(TextFiles, FullDeviceAsAppendTargetRaises61OnWriteLine) {
  expect_full_device_raises_61(&TextFiles::open_append_shared);
}

TEST(TextFiles, FullDeviceAsOutputTargetRaises61OnWriteLine) {
  expect_full_device_raises_61(&TextFiles::open_output_shared);
}

// Write bits stand for the read-only attribute: a file that grants nobody
// write access is refused, also to the superuser, who could write it.
TEST(PosixFileSystem, NoWriteBitsIs75EvenForTheSuperuser) {
  TestBoard board;
  board.write("RO", "KEEP");
  ASSERT_EQ(::chmod(board.at("RO").c_str(), 0444), 0);
  auto disk = make_system_file_system(board.path());
  EXPECT_EQ(error_of([&] { disk->open_for_writing("RO", Sharing::kReadWrite); }), 75);
  EXPECT_EQ(board.read("RO"), "KEEP");
}

// A name found without regard to case is remembered for the next opening,
// but never against the disk: an exact match made meanwhile wins, and a
// file renamed meanwhile is looked up again.
TEST(PosixFileSystem, ANameFoundWithoutRegardToCaseFollowsTheDisk) {
  TestBoard board;
  board.make_folder("dirs");
  board.write("dirs/dir001", "lower\r\n");
  auto disk = make_system_file_system(board.path());
  auto first_line = [&](std::string_view path) {
    auto file = disk->open_for_reading(path, Sharing::kReadWrite);
    char bytes[16] = {};
    std::size_t n = file->read(bytes, sizeof bytes);
    return std::string(bytes, n);
  };
  EXPECT_EQ(first_line("DIRS\\DIR001"), "lower\r\n");
  EXPECT_EQ(first_line("DIRS\\DIR001"), "lower\r\n");

  ASSERT_EQ(::rename(board.at("dirs/dir001").c_str(), board.at("dirs/Dir001").c_str()), 0);
  EXPECT_EQ(first_line("DIRS\\DIR001"), "lower\r\n") << "renamed meanwhile";

  board.make_folder("DIRS");
  board.write("DIRS/DIR001", "exact\r\n");
  EXPECT_EQ(first_line("DIRS\\DIR001"), "exact\r\n") << "an exact match made meanwhile";

  // Writing finds names the same way, and creates a missing one as written.
  auto target = disk->open_for_writing("dirs\\DIR001", Sharing::kReadWrite);
  target->append("more\r\n", 6);
  target.reset();
  EXPECT_EQ(board.read("dirs/Dir001"), "lower\r\nmore\r\n");
  disk->open_for_writing("dirs\\NEW", Sharing::kReadWrite);
  EXPECT_EQ(board.read("dirs/NEW"), "");
}

}  // namespace
}  // namespace quarveld

namespace quarveld {
namespace {

// What a writing open meets, as examine() finds it and the open then
// does: a file that may only grow is told, so that a cut it would refuse is
// known before the file is opened; a link whose file is missing names a
// file that the open creates where its folder is, and a missing folder
// there is 76.
TEST(PosixFileSystem, AppendOnlyFileIsToldByItsFacts) {
  TestBoard board;
  board.write("GROWS", "old\r\n");
  board.write("PLAIN", "old\r\n");
  if (!test::set_append_only(board.at("GROWS"), true)) {
    GTEST_SKIP() << "the append-only flag was refused: it needs root and a file system that has it";
  }
  auto disk = make_system_file_system(board.path());
  PathFacts grows = disk->examine("GROWS");
  PathFacts plain = disk->examine("PLAIN");
  test::set_append_only(board.at("GROWS"), false);
  EXPECT_TRUE(grows.may_only_grow);
  EXPECT_EQ(grows.write_error, 0);
  EXPECT_FALSE(plain.may_only_grow);
}

TEST(PosixFileSystem, LinkToAMissingFileIsCreatedWhereItsFolderIs) {
  TestBoard board;
  board.make_folder("ROTATED");
  std::filesystem::create_symlink("ROTATED/NEWUPLDS", board.at("TARGET"));
  std::filesystem::create_symlink("TARGET", board.at("CHAIN"));
  std::filesystem::create_symlink("GONE/NEWUPLDS", board.at("UNMOUNTED"));
  auto disk = make_system_file_system(board.path());
  for (const char* link : {"TARGET", "CHAIN"}) {
    SCOPED_TRACE(link);
    PathFacts facts = disk->examine(link);
    EXPECT_EQ(facts.kind, PathFacts::Kind::kMissing);
    EXPECT_TRUE(facts.dangling_link);
    EXPECT_EQ(facts.write_error, 0);
  }
  PathFacts unmounted = disk->examine("UNMOUNTED");
  EXPECT_TRUE(unmounted.dangling_link);
  EXPECT_EQ(unmounted.write_error, 76);
  EXPECT_EQ(error_of([&] { disk->open_for_writing("UNMOUNTED", Sharing::kReadWrite); }), 76);

  std::unique_ptr<File> file = disk->open_for_writing("CHAIN", Sharing::kReadWrite);
  ASSERT_EQ(file->append("X\r\n", 3), 3u);
  file.reset();
  EXPECT_EQ(board.read("ROTATED/NEWUPLDS"), "X\r\n");
  EXPECT_FALSE(disk->examine("TARGET").dangling_link);
}

// What the run's lock keeps, a check keeps too, without the lock: a run
// that starts meanwhile still gets the lock.
TEST(PosixFileSystem, KeepingOpenTakesADescriptorAndNoLock) {
  TestBoard board;
  board.write("QUARVELD.CFG", "0\r\n");
  auto disk = make_system_file_system(board.path());
  std::unique_ptr<File> checked = disk->open_for_reading("QUARVELD.CFG", Sharing::kPlatformDefault);
  int before = ::dup(0);
  ::close(before);
  std::unique_ptr<FileHold> kept = checked->keep_open();
  ASSERT_NE(kept, nullptr);
  int after = ::dup(0);
  ::close(after);
  EXPECT_GT(after, before) << "keep_open took no descriptor";
  checked.reset();
  std::unique_ptr<File> run = disk->open_for_reading("QUARVELD.CFG", Sharing::kPlatformDefault);
  EXPECT_EQ(error_of([&] { run->hold_exclusively(); }), 0);
}

}  // namespace
}  // namespace quarveld

namespace quarveld {
namespace {

// A writing open's plan for a file that may only grow: a cut it would make
// is refused with 75 before the file is opened, so the file keeps every
// byte; appending without a cut goes ahead.
TEST(TextFiles, PlanRefusesACutOfAFileThatMayOnlyGrow) {
  const struct {
    const char* name;
    std::string bytes;
    TextFiles::WriteStart start;
    int error;
  } cases[] = {
      {"emptied", "old\r\n", TextFiles::WriteStart::kRewrite, 75},
      {"cut at its Ctrl-Z", "old\r\n\x1a", TextFiles::WriteStart::kAppend, 75},
      {"appended to", "old\r\n", TextFiles::WriteStart::kAppend, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.write("GROWS", c.bytes);
    if (!test::set_append_only(board.at("GROWS"), true)) {
      GTEST_SKIP() << "the append-only flag was refused: it needs root and a file system that "
                      "has it";
    }
    auto disk = make_system_file_system(board.path());
    TextFiles files(*disk);
    TextFiles::WritePlan plan = files.plan_writing(Text("GROWS"), c.start);
    EXPECT_EQ(plan.error, c.error);
    EXPECT_EQ(plan.cut_refused, c.error != 0);
    EXPECT_EQ(error_of([&] { files.open_as_planned(Text("GROWS"), Whole(1), plan); }), c.error);
    files.close_all();
    test::set_append_only(board.at("GROWS"), false);
    EXPECT_EQ(board.read("GROWS"), c.bytes);
  }
}

}  // namespace
}  // namespace quarveld

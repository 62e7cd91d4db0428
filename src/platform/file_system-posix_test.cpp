// The POSIX disk's own rules: "\" and "/" both end a folder name, paths are
// absolute from "/", devices stand in for full disks, and permission bits
// stand in for the read-only attribute even for the superuser.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "services/text_files.h"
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

// ---------------------------------------------------------------------------
// Whole runs on this disk.

constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
const std::string kBlock =
    test::dos_lines({test::entry_line("HERON.ZIP", 48213, "03-14-94", "Heron Point door game"),
                     test::continuation_line("Two players")});
const std::string kListing = "Heron Point BBS\r\n\r\n" + kBlock;

// ---------------------------------------------------------------------------
// The target removed before every pass (the BBS rotating it) and made anew
// by the run under a umask that takes every write bit away: the run gives
// each new file its owner's write bit and keeps no descriptor of it, so a
// limit of a few descriptors more than the run starts with is enough for
// any number of passes.

// The descriptors this process has open.
int open_descriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count - 1;  // the folder reading them
}

TEST(Descriptors, TargetMadeAnewEveryPassUnderAUmaskWithoutWriteBits) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count";
  constexpr int kPasses = 60;
  TestBoard board;
  board.write("DIRS/DIR001", kListing);
  board.make_folder("UPLOADS");
  board.write_config(
      test::config_lines({.target = kTarget, .always_append = 1, .passes = kPasses}));
  test::InProcessRun run(board);
  run.use_fault_disk().before_open_for_writing(
      [&](std::string_view) { std::filesystem::remove(board.at(kTarget)); });

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const int open_at_start = open_descriptors();
  rlimit small = before;
  small.rlim_cur = static_cast<rlim_t>(open_at_start + 8);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
  mode_t old_umask = ::umask(0222);
  int status = run.run();
  ::umask(old_umask);
  ::setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(status, 0) << run.row(Screen::kRows - 2);
  EXPECT_EQ(board.read(kTarget), kBlock) << "the last pass's file holds its block";
  struct stat st {};
  ASSERT_EQ(::stat(board.at(kTarget).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(open_descriptors(), open_at_start) << "the run left descriptors open";
}

// ---------------------------------------------------------------------------
// A target that is a symbolic link to a missing file (rotated away): the
// file the link names is made, as a shell's ">" makes it, where its folder
// is there; where it is not, the folder is missing (76).  The check's look
// says the same.

TEST(PosixFileSystem, LinkToAMissingFileHasThatFileMade) {
  const struct {
    const char* name;
    const char* link_to;  // relative to the link's folder
    const char* made;     // the file made, relative to the board; nullptr: none
    int error;
  } cases[] = {
      {"file gone from a folder that is there", "../ROTATED/NEWUPLDS", "ROTATED/NEWUPLDS", 0},
      {"file in the link's own folder", "OLD", "UPLOADS/OLD", 0},
      {"folder gone", "../GONE/NEWUPLDS", nullptr, 76},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.make_folder("UPLOADS");
    board.make_folder("ROTATED");
    ASSERT_EQ(::symlink(c.link_to, board.at(kTarget).c_str()), 0);
    auto disk = make_system_file_system(board.path());
    EXPECT_EQ(disk->examine(kTarget).write_error, c.error);
    EXPECT_EQ(error_of([&] {
                auto file = disk->open_for_writing(kTarget, Sharing::kReadWrite);
                file->append("X\r\n", 3);
                file->close();
              }),
              c.error);
    if (c.made != nullptr) {
      EXPECT_EQ(board.read(c.made), "X\r\n");
    }
  }
}

// ---------------------------------------------------------------------------
// The locks: the board's folder, and a file whatever path names it.

TEST(PosixFileSystem, OneHolderOfTheCurrentDirectoryAtATime) {
  TestBoard board;
  auto first = make_system_file_system(board.path());
  auto second = make_system_file_system(board.path());
  std::unique_ptr<FileHold> held = first->hold_current_directory();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(error_of([&] { second->hold_current_directory(); }), 70);
  // Renaming a file of the folder over another changes nothing of it.
  board.write("QUARVELD.CFG", "old");
  board.write("QUARVELD.NEW", "new");
  ASSERT_EQ(::rename(board.at("QUARVELD.NEW").c_str(), board.at("QUARVELD.CFG").c_str()), 0);
  EXPECT_EQ(error_of([&] { second->hold_current_directory(); }), 70);
  held.reset();
  EXPECT_NE(second->hold_current_directory(), nullptr);
}

TEST(PosixFileSystem, AFileIsLockedWhateverPathNamesIt) {
  TestBoard board;
  board.write("UPLOADS/NEWUPLDS", "A\r\n");
  ASSERT_EQ(::symlink("UPLOADS/NEWUPLDS", board.at("LINK").c_str()), 0);
  auto disk = make_system_file_system(board.path());
  auto target = disk->open_for_writing("UPLOADS/NEWUPLDS", Sharing::kReadWrite);
  std::unique_ptr<FileHold> held = target->hold_exclusively();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->id(), target->id());
  for (const char* other : {"uploads\\newuplds", "LINK", "UPLOADS/../UPLOADS/NEWUPLDS"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(error_of([&] { make_system_file_system(board.path())->hold_file(other); }), 70);
  }
  EXPECT_EQ(disk->hold_file("MISSING"), nullptr);
  EXPECT_EQ(disk->hold_file("UPLOADS"), nullptr) << "a folder is no file to lock";
  target.reset();
  EXPECT_EQ(error_of([&] { disk->hold_file("LINK"); }), 70) << "the hold keeps the lock";
  held.reset();
  EXPECT_NE(disk->hold_file("LINK"), nullptr);
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), "A\r\n");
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

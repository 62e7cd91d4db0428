// The POSIX disk's own rules: "\" and "/" both end a folder name, paths are
// absolute from "/", devices stand in for full disks, and permission bits
// stand in for the read-only attribute even for the superuser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

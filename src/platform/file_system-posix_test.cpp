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

using testing::error_of;
using testing::TestBoard;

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

}  // namespace
}  // namespace quarveld

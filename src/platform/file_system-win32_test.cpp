// The Windows disk's own rules: "\" between folders, drive letters in
// capitals, names in the PC character set, share modes, devices, and the
// system's error codes as the program's error numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/win32.h"
#include "support/cases.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::error_of;
using test::TestBoard;

TEST(Win32FileSystem, BackslashAloneEndsAFolderName) {
  auto disk = make_system_file_system();
  EXPECT_EQ(disk->separator(), '\\');
  EXPECT_TRUE(disk->is_separator('\\'));
  EXPECT_FALSE(disk->is_separator('/'));
}

TEST(Win32FileSystem, ErrorCodesBecomeTheProgramsErrorNumbers) {
  const struct {
    DWORD code;
    int number;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 53},
      {ERROR_PATH_NOT_FOUND, 76},
      {ERROR_ACCESS_DENIED, 75},
      {ERROR_SHARING_VIOLATION, 70},
      {ERROR_LOCK_VIOLATION, 70},
      {ERROR_WRITE_PROTECT, 70},
      {ERROR_NOT_READY, 71},
      {ERROR_CRC, 72},
      {ERROR_SEEK, 72},
      {ERROR_SECTOR_NOT_FOUND, 72},
      {ERROR_READ_FAULT, 72},
      {ERROR_WRITE_FAULT, 72},
      {ERROR_GEN_FAILURE, 57},
      {ERROR_DISK_FULL, 61},
      {ERROR_HANDLE_DISK_FULL, 61},
      {ERROR_TOO_MANY_OPEN_FILES, 67},
      {ERROR_NOT_ENOUGH_MEMORY, 7},
      {ERROR_OUTOFMEMORY, 7},
      {ERROR_INVALID_DRIVE, 68},
      {ERROR_INVALID_NAME, 64},
      {ERROR_BAD_PATHNAME, 64},
      {ERROR_FILENAME_EXCED_RANGE, 64},
      {ERROR_INVALID_FUNCTION, 57},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::error_number(c.code), c.number) << "Windows error " << c.code;
  }
}

// The drive letter in capitals, then ":\" and the path; "X:\" at the root.
TEST(Win32FileSystem, CurrentDirectoryAsOnThePC) {
  TestBoard board;
  wchar_t saved[MAX_PATH];
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  std::wstring folder = std::filesystem::path(board.path()).wstring();
  ASSERT_GE(folder.size(), 3u);
  ASSERT_EQ(folder[1], L':') << "the test folder has no drive letter";
  folder[0] = static_cast<wchar_t>(std::towlower(folder[0]));
  auto disk = make_system_file_system();

  ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
  std::string here = disk->current_directory();
  std::string root = disk->current_directory().substr(0, 3);
  ASSERT_TRUE(::SetCurrentDirectoryW((folder.substr(0, 3)).c_str()));
  std::string at_root = disk->current_directory();
  ::SetCurrentDirectoryW(saved);

  std::string expected = board.path();
  expected[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[0])));
  EXPECT_EQ(here, expected);
  EXPECT_NE(here.back(), '\\');
  EXPECT_EQ(at_root, root);
  EXPECT_EQ(at_root.size(), 3u);
  EXPECT_EQ(at_root.substr(1), ":\\");
  EXPECT_TRUE(at_root[0] >= 'A' && at_root[0] <= 'Z') << at_root;
}

// Path bytes are the PC character set: byte 0x82 is the "é" of a name.
TEST(Win32FileSystem, HighBytesOfAPathNameThePcCharacters) {
  TestBoard board;
  std::filesystem::create_directory(std::filesystem::path(board.path()) / L"DIR\u00e9S");
  auto disk = make_system_file_system(board.path());
  {
    auto file = disk->open_for_writing("DIR\x82S\\DIR001", Sharing::kReadWrite);
    EXPECT_EQ(file->append("entry", 5), 5u);
  }
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(board.path()) / L"DIR\u00e9S" / L"DIR001"));
  auto file = disk->open_for_reading("DIR\x82S\\DIR001", Sharing::kReadWrite);
  char buffer[8];
  EXPECT_EQ(file->read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer, 5), "entry");
  EXPECT_EQ(win32::from_pc_bytes("\x82\x94\xe1"), L"\u00e9\u00f6\u00df");
}

TEST(Win32FileSystem, NamesNoFileCanHoldAre64) {
  TestBoard board;
  auto disk = make_system_file_system(board.path());
  for (std::string name : {std::string("A<B"), std::string("A>B"), std::string("A|B"),
                           std::string("A\"B"), std::string("OUT:STREAM"),
                           std::string("A\x01"
                                       "B"),
                           std::string("DIR001\0.NEW", 11)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_of([&] { disk->open_for_reading(name, Sharing::kReadWrite); }), 64);
    EXPECT_EQ(error_of([&] { disk->open_for_writing(name, Sharing::kReadWrite); }), 64);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board.path()),
                          std::filesystem::directory_iterator()),
            0);
}

// Another program holding a file open: the listings' and the target's opens
// let it read and write; the configuration's open lets it only read.
TEST(Win32FileSystem, SharingWithAnotherProgram) {
  TestBoard board;
  board.write("F", "shared");
  std::wstring path = std::filesystem::path(board.at("F")).wstring();
  auto disk = make_system_file_system(board.path());

  auto other = [&](DWORD access, DWORD share) {
    return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  };
  // The other program writes it, letting others read and write.
  HANDLE writer = other(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error_of([&] { disk->open_for_reading("F", Sharing::kPlatformDefault); }), 70);
  EXPECT_EQ(error_of([&] { disk->open_for_reading("F", Sharing::kReadWrite); }), 0);
  EXPECT_EQ(error_of([&] { disk->open_for_writing("F", Sharing::kReadWrite); }), 0);
  ::CloseHandle(writer);

  // The other program holds it for itself alone.
  HANDLE owner = other(GENERIC_READ, 0);
  ASSERT_NE(owner, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error_of([&] { disk->open_for_reading("F", Sharing::kReadWrite); }), 70);
  EXPECT_EQ(error_of([&] { disk->open_for_writing("F", Sharing::kReadWrite); }), 70);
  ::CloseHandle(owner);

  // While the run holds it, the other program may write it, or only read it.
  {
    auto listing = disk->open_for_reading("F", Sharing::kReadWrite);
    HANDLE h = other(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
  }
  {
    auto config = disk->open_for_reading("F", Sharing::kPlatformDefault);
    HANDLE reader = other(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    ::CloseHandle(reader);
    HANDLE writer2 = other(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer2, INVALID_HANDLE_VALUE);
    if (writer2 != INVALID_HANDLE_VALUE) ::CloseHandle(writer2);
  }
}

// NUL takes every byte and has no length; the console is never a target.
TEST(Win32FileSystem, DevicesAsTheTarget) {
  auto disk = make_system_file_system();
  auto null = disk->open_for_writing("NUL", Sharing::kReadWrite);
  EXPECT_EQ(null->append("bytes", 5), 5u);
  EXPECT_EQ(null->size(), 0u);
  null->truncate(0);
  EXPECT_EQ(error_of([&] { disk->open_for_reading("NUL", Sharing::kReadWrite); }), 75);
  auto open_console = [] {
    return ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  };
  HANDLE console = open_console();
  if (console == INVALID_HANDLE_VALUE && ::AllocConsole()) console = open_console();
  if (console == INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "this process has no console, and can make none, to refuse as a target";
  }
  ::CloseHandle(console);
  EXPECT_EQ(error_of([&] { disk->open_for_writing("CONOUT$", Sharing::kReadWrite); }), 75);
}

// The lock of one run on its configuration: a second one gets 70, and
// reading the file is left to everybody.
TEST(Win32FileSystem, OneHolderOfTheLockAtATime) {
  TestBoard board;
  board.write("QUARVELD.CFG", "settings");
  auto disk = make_system_file_system(board.path());
  std::unique_ptr<FileHold> hold;
  {
    auto first = disk->open_for_reading("QUARVELD.CFG", Sharing::kPlatformDefault);
    hold = first->hold_exclusively();
    ASSERT_NE(hold, nullptr);
  }
  auto second = disk->open_for_reading("QUARVELD.CFG", Sharing::kPlatformDefault);
  EXPECT_EQ(error_of([&] { second->hold_exclusively(); }), 70);
  char buffer[16];
  EXPECT_EQ(second->read(buffer, sizeof buffer), 8u);
  hold.reset();
  EXPECT_NE(second->hold_exclusively(), nullptr);
}

// The board's lock is on its folder: a save that renames a new
// QUARVELD.CFG over the old one changes nothing of it.
TEST(Win32FileSystem, OneHolderOfTheCurrentDirectoryAtATime) {
  TestBoard board;
  board.write("QUARVELD.CFG", "settings");
  board.write("QUARVELD.NEW", "edited");
  auto first = make_system_file_system(board.path());
  auto second = make_system_file_system(board.path());
  std::unique_ptr<FileHold> held = first->hold_current_directory();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(error_of([&] { second->hold_current_directory(); }), 70);
  std::wstring edited = std::filesystem::path(board.at("QUARVELD.NEW")).wstring();
  std::wstring config = std::filesystem::path(board.at("QUARVELD.CFG")).wstring();
  ASSERT_TRUE(::MoveFileExW(edited.c_str(), config.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(error_of([&] { second->hold_current_directory(); }), 70);
  held.reset();
  EXPECT_NE(second->hold_current_directory(), nullptr);
}

// A target locked by one run is locked to every path that names it, and
// the lock keeps nothing of it open: it may be removed and made anew.
TEST(Win32FileSystem, AFileIsLockedWhateverPathNamesIt) {
  TestBoard board;
  board.write("UPLOADS/NEWUPLDS", "A\r\n");
  auto disk = make_system_file_system(board.path());
  std::unique_ptr<FileHold> held = disk->hold_file("UPLOADS\\NEWUPLDS");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->id(), disk->open_for_reading("UPLOADS\\NEWUPLDS", Sharing::kReadWrite)->id());
  for (const char* other :
       {"uploads\\newuplds", "UPLOADS\\..\\UPLOADS\\NEWUPLDS", "UPLOADS/NEWUPLDS"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(error_of([&] { make_system_file_system(board.path())->hold_file(other); }), 70);
  }
  EXPECT_EQ(disk->hold_file("MISSING"), nullptr);
  EXPECT_EQ(disk->hold_file("UPLOADS"), nullptr) << "a folder is no file to lock";

  ASSERT_TRUE(std::filesystem::remove(board.at("UPLOADS/NEWUPLDS")));
  board.write("UPLOADS/NEWUPLDS", "B\r\n");
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), "B\r\n");
  held.reset();
  EXPECT_NE(disk->hold_file("uploads\\newuplds"), nullptr);
}

TEST(Win32FileSystem, ReadOnlyAttributeIs75) {
  TestBoard board;
  board.write("RO", "KEEP");
  std::wstring path = std::filesystem::path(board.at("RO")).wstring();
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  auto disk = make_system_file_system(board.path());
  EXPECT_EQ(error_of([&] { disk->open_for_writing("RO", Sharing::kReadWrite); }), 75);
  EXPECT_EQ(disk->examine("RO").write_error, 75);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(board.read("RO"), "KEEP");
}

}  // namespace
}  // namespace quarveld

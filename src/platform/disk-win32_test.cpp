// The Windows disk's own rules: "\" between folders, drive letters in
// capitals, names in the PC character set, share modes, devices, and the
// system's error codes as the program's error numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/system-win32.h"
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
      // What opening a device, a network path or a damaged disk can give.
      {ERROR_INVALID_HANDLE, 75},
      {ERROR_PIPE_BUSY, 75},
      {ERROR_NETWORK_ACCESS_DENIED, 75},
      {ERROR_CANT_RESOLVE_FILENAME, 76},
      {ERROR_BAD_NET_NAME, 76},
      {ERROR_SHARING_BUFFER_EXCEEDED, 67},
      {ERROR_BAD_UNIT, 68},
      {ERROR_DEV_NOT_EXIST, 68},
      {ERROR_WRONG_DISK, 71},
      {ERROR_NO_MEDIA_IN_DRIVE, 71},
      {ERROR_NOT_DOS_DISK, 72},
      {ERROR_DISK_CORRUPT, 72},
      {ERROR_FILE_TOO_LARGE, 61},
      {1295, 61},  // the disk quota is used up
      {ERROR_BUFFER_OVERFLOW, 64},
      {ERROR_IO_DEVICE, 57},
      {ERROR_OUT_OF_PAPER, 57},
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
  test::CurrentDirectory here{board};
  std::filesystem::create_directory(std::filesystem::path(board.path()) / L"DIR\u00e9S");
  auto disk = make_system_file_system();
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

// A name that is not there as written is found as DOS finds it: é (0x82)
// finds É, and a small letter without a capital of its own finds the plain
// capital (î, 0x8C, finds I), as on POSIX systems; the folder index agrees
// with the opens, and a file created gets the name as written below the
// folder found.
TEST(Win32FileSystem, NamesAreFoundAsDosFoldsThem) {
  TestBoard board;
  test::CurrentDirectory here{board};
  namespace fs = std::filesystem;
  const fs::path root(board.path());
  fs::create_directories(root / L"CAF\u00c9");
  fs::create_directories(root / L"DIRS");
  { std::ofstream(root / L"CAF\u00c9" / L"DIR001") << "one"; }
  { std::ofstream(root / L"DIRS" / L"DIR002") << "two"; }
  auto disk = make_system_file_system();
  for (const char* path :
       {"caf\x82\\dir001", "CAF\x90\\DIR001", "D\x8CRS\\D\x8CR002", "d\xA1rs\\dir002"}) {
    SCOPED_TRACE(path);
    auto file = disk->open_for_reading(path, Sharing::kReadWrite);
    char buffer[8];
    EXPECT_EQ(file->read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(disk->examine(path).kind, PathFacts::Kind::kFile);
  }
  auto index = disk->index_folder("DIRS");
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->may_hold("D\x8CR002"));
  EXPECT_TRUE(index->may_hold("dir002"));
  EXPECT_FALSE(index->may_hold("DIR003"));
  EXPECT_EQ(error_of([&] { disk->open_for_reading("D\x8CRS\\DIR003", Sharing::kReadWrite); }), 53);
  { auto made = disk->open_for_writing("D\x8CRS\\NEW\x83", Sharing::kReadWrite); }
  EXPECT_TRUE(fs::exists(root / L"DIRS" / L"NEW\u00e2"));
}

TEST(Win32FileSystem, NamesNoFileCanHoldAre64) {
  TestBoard board;
  test::CurrentDirectory here{board};
  auto disk = make_system_file_system();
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
  test::CurrentDirectory here{board};
  board.write("F", "shared");
  std::wstring path = std::filesystem::path(board.at("F")).wstring();
  auto disk = make_system_file_system();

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

// What examine says of a file another program holds is what the writing
// open then meets, and looking changes nothing in it.
TEST(Win32FileSystem, ExamineSeesAShareModeThatRefusesTheWritingOpen) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("F", "KEEP");
  std::wstring path = std::filesystem::path(board.at("F")).wstring();
  auto disk = make_system_file_system();
  struct Case {
    const char* holder;
    DWORD access;
    DWORD share;
    int error;  // of the writing open, and examine's write_error
  };
  const Case cases[] = {
      {"nobody", 0, 0, 0},
      {"a writer that shares reading and writing", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {"a reader that shares everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
      {"a reader that shares reading only", GENERIC_READ, FILE_SHARE_READ, 70},
      {"a reader that shares nothing", GENERIC_READ, 0, 70},
      {"a writer that shares nothing", GENERIC_WRITE, 0, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.access != 0) {
      held = ::CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    FILETIME before{};
    FILETIME after{};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    before = data.ftLastWriteTime;
    PathFacts facts = disk->examine("F");
    EXPECT_EQ(facts.kind, PathFacts::Kind::kFile);
    EXPECT_EQ(facts.write_error, c.error);
    EXPECT_EQ(facts.held_elsewhere, c.error != 0);
    ASSERT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    after = data.ftLastWriteTime;
    EXPECT_EQ(::CompareFileTime(&before, &after), 0);
    EXPECT_EQ(error_of([&] { disk->open_for_writing("F", Sharing::kReadWrite); }), c.error);
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    EXPECT_EQ(board.read("F"), "KEEP");
  }
  // The run's own writing open shares with the look that the next pass
  // takes.
  auto target = disk->open_for_writing("F", Sharing::kReadWrite);
  EXPECT_EQ(disk->examine("F").write_error, 0);
}

// NUL takes every byte and has no length; the console is never a target.
TEST(Win32FileSystem, DevicesAsTheTarget) {
  auto disk = make_system_file_system();
  auto null = disk->open_for_writing("NUL", Sharing::kReadWrite);
  EXPECT_EQ(null->append("bytes", 5), 5u);
  EXPECT_EQ(null->size(), 0u);
  null->truncate(0);
  EXPECT_EQ(error_of([&] { disk->open_for_reading("NUL", Sharing::kReadWrite); }), 75);
  // The console by its name, whether this process has one or not.
  EXPECT_EQ(error_of([&] { disk->open_for_writing("CONOUT$", Sharing::kReadWrite); }), 75);
}

// A name that Windows gives to a device is judged by itself, in any folder,
// case or extension, before anything is opened: the check hears what the
// run meets.  NUL takes what is written; no other device is a listing or a
// target, so nothing reaches the modem on COM1 or the printer.
TEST(Win32FileSystem, DeviceNamesAreJudgedBeforeAnythingIsOpened) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.make_folder("UPLOADS");
  auto disk = make_system_file_system();
  for (const char* name : {"CON", "CONOUT$", "conin$", "PRN", "AUX", "COM1", "COM9", "LPT1", "lpt9",
                           "UPLOADS\\CON.LST", "uploads\\aux.txt", "com1.log"}) {
    SCOPED_TRACE(name);
    PathFacts facts = disk->examine(name);
    EXPECT_EQ(facts.kind, PathFacts::Kind::kOther);
    EXPECT_EQ(facts.write_error, 75);
    EXPECT_FALSE(facts.id.has_value());
    EXPECT_EQ(error_of([&] { disk->open_for_writing(name, Sharing::kReadWrite); }), 75);
    EXPECT_EQ(error_of([&] { disk->open_for_reading(name, Sharing::kReadWrite); }), 75);
  }
  for (const char* name : {"NUL", "nul.txt", "UPLOADS\\Nul.Lst"}) {
    SCOPED_TRACE(name);
    PathFacts facts = disk->examine(name);
    EXPECT_EQ(facts.kind, PathFacts::Kind::kOther);
    EXPECT_EQ(facts.write_error, 0);
    auto null = disk->open_for_writing(name, Sharing::kReadWrite);
    EXPECT_EQ(null->append("block", 5), 5u);
    EXPECT_EQ(null->size(), 0u);
    EXPECT_EQ(error_of([&] { disk->open_for_reading(name, Sharing::kReadWrite); }), 75);
  }
  // No file of any of these names was made.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(board.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(std::filesystem::is_empty(board.at("UPLOADS")));
}

// Paths reach Windows made whole and in the "\\?\" form, in which its
// limit of 260 characters does not hold.
TEST(Win32FileSystem, PathsGoToTheSystemInTheirLongForm) {
  wchar_t here[MAX_PATH];
  DWORD n = ::GetCurrentDirectoryW(MAX_PATH, here);
  ASSERT_GT(n, 0u);
  std::wstring current(here, n);
  if (current.back() != L'\\') current.push_back(L'\\');
  const struct {
    std::wstring path;
    std::wstring system_path;
  } cases[] = {
      {L"C:\\BBS\\DIRS\\DIR001", L"\\\\?\\C:\\BBS\\DIRS\\DIR001"},
      {L"C:\\BBS\\DIRS/\\DIR001", L"\\\\?\\C:\\BBS\\DIRS\\DIR001"},
      {L"C:\\BBS\\.\\OLD\\..\\UPLOADS\\NEWUPLDS", L"\\\\?\\C:\\BBS\\UPLOADS\\NEWUPLDS"},
      {L"DIRS\\DIR001", L"\\\\?\\" + current + L"DIRS\\DIR001"},
      {L"\\\\SERVER\\BBS\\DIRS\\DIR001", L"\\\\?\\UNC\\SERVER\\BBS\\DIRS\\DIR001"},
      {L"\\\\?\\C:\\BBS\\DIR001", L"\\\\?\\C:\\BBS\\DIR001"},
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::long_form(c.path), c.system_path)
        << std::filesystem::path(c.path).string() << " went to Windows as "
        << std::filesystem::path(win32::long_form(c.path)).string();
  }
}

// A listing and a target some 700 characters down the folders, relative
// and absolute, are opened, read, written, looked at and indexed.
TEST(Win32FileSystem, PathsOfSevenHundredCharactersWork) {
  TestBoard board;
  test::CurrentDirectory here{board};
  std::string relative;
  for (char c = 'A'; c < 'A' + 11; ++c) relative += std::string(60, c) + "\\";
  relative += "DIRS";
  std::wstring folder = win32::long_form(std::filesystem::path(board.path()).wstring());
  std::vector<std::wstring> made;
  for (std::size_t at = 0; at != std::string::npos;) {
    std::size_t end = relative.find('\\', at);
    std::string part = relative.substr(at, end == std::string::npos ? end : end - at);
    folder += L"\\" + win32::from_pc_bytes(part);
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    made.push_back(folder);
    at = end == std::string::npos ? end : end + 1;
  }
  std::string listing = relative + "\\DIR001";
  std::string absolute = board.path() + "\\" + relative + "\\NEWUPLDS";
  ASSERT_GT(listing.size(), 670u);
  ASSERT_GT(absolute.size(), 700u);
  ASSERT_LE(absolute.size(), 1006u);

  auto disk = make_system_file_system();
  for (const std::string& path : {listing, absolute}) {
    SCOPED_TRACE(path.size());
    {
      auto file = disk->open_for_writing(path, Sharing::kReadWrite);
      EXPECT_EQ(file->append("entry\r\n", 7), 7u);
    }
    auto file = disk->open_for_reading(path, Sharing::kReadWrite);
    char buffer[16];
    EXPECT_EQ(file->read(buffer, sizeof buffer), 7u);
    PathFacts facts = disk->examine(path);
    EXPECT_EQ(facts.kind, PathFacts::Kind::kFile);
    EXPECT_EQ(facts.write_error, 0);
    EXPECT_TRUE(facts.id.has_value());
  }
  EXPECT_EQ(disk->examine(relative).kind, PathFacts::Kind::kFolder);
  auto index = disk->index_folder(relative);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->may_hold("DIR001"));
  EXPECT_TRUE(index->may_hold("NEWUPLDS"));
  EXPECT_FALSE(index->may_hold("DIR002"));

  // Taken away again in the long form, which the test folder's own
  // clean-up may not use.
  for (const wchar_t* name : {L"\\DIR001", L"\\NEWUPLDS"}) {
    EXPECT_TRUE(::DeleteFileW((made.back() + name).c_str()));
  }
  for (auto f = made.rbegin(); f != made.rend(); ++f) EXPECT_TRUE(::RemoveDirectoryW(f->c_str()));
}

// The lock of one run on its configuration: a second one gets 70, and
// reading the file is left to everybody.
TEST(Win32FileSystem, OneHolderOfTheLockAtATime) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("QUARVELD.CFG", "settings");
  auto disk = make_system_file_system();
  std::unique_ptr<FileLock> hold;
  {
    auto first = disk->open_for_reading("QUARVELD.CFG", Sharing::kPlatformDefault);
    hold = first->lock(LockMode::kExclusive);
    ASSERT_NE(hold, nullptr);
  }
  auto second = disk->open_for_reading("QUARVELD.CFG", Sharing::kPlatformDefault);
  EXPECT_EQ(error_of([&] { second->lock(LockMode::kExclusive); }), 70);
  char buffer[16];
  EXPECT_EQ(second->read(buffer, sizeof buffer), 8u);
  hold.reset();
  EXPECT_NE(second->lock(LockMode::kExclusive), nullptr);
}

// The board's lock is on its folder: a save that renames a new
// QUARVELD.CFG over the old one changes nothing of it.
TEST(Win32FileSystem, OneHolderOfTheCurrentDirectoryAtATime) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("QUARVELD.CFG", "settings");
  board.write("QUARVELD.NEW", "edited");
  auto first = make_system_file_system();
  auto second = make_system_file_system();
  std::unique_ptr<FileLock> held = first->lock_current_directory(LockMode::kExclusive);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(error_of([&] { second->lock_current_directory(LockMode::kExclusive); }), 70);
  std::wstring edited = std::filesystem::path(board.at("QUARVELD.NEW")).wstring();
  std::wstring config = std::filesystem::path(board.at("QUARVELD.CFG")).wstring();
  ASSERT_TRUE(::MoveFileExW(edited.c_str(), config.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(error_of([&] { second->lock_current_directory(LockMode::kExclusive); }), 70);
  held.reset();
  EXPECT_NE(second->lock_current_directory(LockMode::kExclusive), nullptr);
}

// A target locked by one run is locked to every path that names it, and
// the lock keeps nothing of it open: it may be removed and made anew.
TEST(Win32FileSystem, AFileIsLockedWhateverPathNamesIt) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("UPLOADS/NEWUPLDS", "A\r\n");
  auto disk = make_system_file_system();
  std::unique_ptr<FileLock> held = disk->lock_file("UPLOADS\\NEWUPLDS", LockMode::kExclusive);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->id(), disk->open_for_reading("UPLOADS\\NEWUPLDS", Sharing::kReadWrite)->id());
  for (const char* other :
       {"uploads\\newuplds", "UPLOADS\\..\\UPLOADS\\NEWUPLDS", "UPLOADS/NEWUPLDS"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(error_of([&] { make_system_file_system()->lock_file(other, LockMode::kExclusive); }),
              70);
  }
  EXPECT_EQ(disk->lock_file("MISSING", LockMode::kExclusive), nullptr);
  EXPECT_EQ(disk->lock_file("UPLOADS", LockMode::kExclusive), nullptr)
      << "a folder is no file to lock";

  ASSERT_TRUE(std::filesystem::remove(board.at("UPLOADS/NEWUPLDS")));
  board.write("UPLOADS/NEWUPLDS", "B\r\n");
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), "B\r\n");
  held.reset();
  EXPECT_NE(disk->lock_file("uploads\\newuplds", LockMode::kExclusive), nullptr);
}

// A file number that the volume gives again, after the target locked by a
// run was removed, to an unrelated file of another name names no lock that
// is held: the lock's name holds the target's path too.
TEST(Win32FileSystem, ANumberGivenAgainToAnotherFileIsNotLocked) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("UPLOADS/NEWUPLDS", "A\r\n");
  auto disk = make_system_file_system();
  std::unique_ptr<FileLock> held = disk->lock_file("UPLOADS\\NEWUPLDS", LockMode::kExclusive);
  ASSERT_NE(held, nullptr);
  std::optional<FileId> id = held->id();
  ASSERT_TRUE(id.has_value());
  ASSERT_TRUE(std::filesystem::remove(board.at("UPLOADS/NEWUPLDS")));
  // New files until one gets the removed file's number, as a volume that
  // gives numbers again soon does.
  std::string reused;
  for (int i = 0; i < 200 && reused.empty(); ++i) {
    std::string name = "UPLOADS\\F" + std::to_string(i);
    board.write("UPLOADS/F" + std::to_string(i), "B\r\n");
    if (disk->examine(name).id == id) reused = name;
  }
  if (reused.empty()) GTEST_SKIP() << "this volume gave the number to none of 200 new files";
  EXPECT_EQ(error_of([&] {
              EXPECT_NE(make_system_file_system()->lock_file(reused, LockMode::kExclusive),
                        nullptr);
            }),
            0);
}

TEST(Win32FileSystem, ReadOnlyAttributeIs75) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("RO", "KEEP");
  std::wstring path = std::filesystem::path(board.at("RO")).wstring();
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  auto disk = make_system_file_system();
  EXPECT_EQ(error_of([&] { disk->open_for_writing("RO", Sharing::kReadWrite); }), 75);
  EXPECT_EQ(disk->examine("RO").write_error, 75);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(board.read("RO"), "KEEP");
}

}  // namespace
}  // namespace quarveld

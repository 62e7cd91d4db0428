// The POSIX disk's own rules: "\" and "/" both end a folder name, paths are
// absolute from "/", devices stand in for full disks, and permission bits
// stand in for the read-only attribute even for the superuser.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "services/text_files.h"
#include "support/append_only.h"
#include "support/cases.h"
#include "support/test_board.h"
#include "support/text_writes.h"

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
// Paths from a PC configuration on a case-sensitive disk: "\" between
// folders, names matched without regard to case, exact names first, a
// missing name kept as written, "." and ".." followed.

TEST(PosixFileSystem, PathsFromAPcReachTheFileTheyName) {
  TestBoard board;
  board.write("quarveld.cfg", "cfg");
  board.write("dirs/dir001", "one");
  board.write("dirs/DIR002", "two");
  board.write("BOTH.TXT", "upper");
  board.write("both.txt", "lower");
  board.write("caf\x90/men\x9a.txt", "accented capitals");  // CAFÉ/MENÜ.TXT, PC bytes
  std::string backslashed = board.path();
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const struct {
    std::string from;  // the current directory, relative to the board
    std::string path;
    const char* bytes;
  } cases[] = {
      {".", "QUARVELD.CFG", "cfg"},
      {".", "Quarveld.Cfg", "cfg"},
      {".", "DIRS\\DIR001", "one"},
      {".", "dirs/dir001", "one"},
      {".", "DIRS\\dir002", "two"},
      {".", "BOTH.TXT", "upper"},
      {".", "both.txt", "lower"},
      {".", "Both.Txt", "upper"},
      {".", "CAF\x82\\MEN\x81.TXT", "accented capitals"},
      {".", "D\x8CRS\\D\x8CR001", "one"},
      {".", ".\\QUARVELD.CFG", "cfg"},
      {".", "DIRS\\..\\QUARVELD.CFG", "cfg"},
      {"dirs", "..\\QUARVELD.CFG", "cfg"},
      {"dirs", "..\\DIRS\\.\\DIR001", "one"},
      {"dirs", board.at("DIRS/DIR001"), "one"},
      {"dirs", backslashed + "\\DIRS\\DIR001", "one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " " + c.path);
    test::CurrentDirectory here{board.at(c.from)};
    auto disk = make_system_file_system();
    std::string bytes(64, '\0');
    bytes.resize(disk->open_for_reading(c.path, Sharing::kReadWrite)->read(bytes.data(), 64));
    EXPECT_EQ(bytes, c.bytes);
  }
  // A missing name is kept as written, and so is the rest after it; a
  // trailing separator names a folder.
  test::CurrentDirectory here{board};
  auto disk = make_system_file_system();
  disk->open_for_writing("DIRS\\NEWFILE", Sharing::kReadWrite)->close();
  EXPECT_TRUE(board.exists("dirs/NEWFILE"));
  EXPECT_EQ(error_of([&] { disk->open_for_writing("Missing\\Dirs\\DIR001", Sharing::kReadWrite); }),
            76);
  EXPECT_EQ(disk->examine("DIRS\\").kind, PathFacts::Kind::kFolder);
  EXPECT_EQ(disk->examine("\\").kind, PathFacts::Kind::kFolder);
}

// The path a command should name: each name as its folder holds it, with
// "/" between; the path as given when no file is there.
TEST(PosixFileSystem, FoundPathNamesTheFileAsItsFolderHoldsIt) {
  TestBoard board;
  board.write("quarveld.cfg", "cfg");
  board.write("dirs/dir001", "one");
  board.write("dirs/DIR002", "two");
  board.write("BOTH.TXT", "upper");
  board.write("both.txt", "lower");
  test::CurrentDirectory here{board};
  auto disk = make_system_file_system();
  const struct {
    std::string path;
    std::string found;
  } cases[] = {
      {"QUARVELD.CFG", "quarveld.cfg"},
      {"DIRS\\DIR001", "dirs/dir001"},
      {"DIRS/Dir002", "dirs/DIR002"},
      {"dirs/dir001", "dirs/dir001"},
      {"Both.Txt", "BOTH.TXT"},
      {"both.txt", "both.txt"},
      {".\\DIRS\\..\\Quarveld.Cfg", "./dirs/../quarveld.cfg"},
      {board.at("DIRS/DIR001"), board.at("dirs/dir001")},
      {"DIRS\\NEWFILE", "DIRS\\NEWFILE"},
      {"MISSING/DIR001", "MISSING/DIR001"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(disk->found_path(c.path), c.found);
  }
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
    test::CurrentDirectory here{board};
    board.make_folder("UPLOADS");
    board.make_folder("ROTATED");
    ASSERT_EQ(::symlink(c.link_to, board.at(kTarget).c_str()), 0);
    auto disk = make_system_file_system();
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
  test::CurrentDirectory here{board};
  auto first = make_system_file_system();
  auto second = make_system_file_system();
  std::unique_ptr<FileLock> held = first->lock_current_directory(LockMode::kExclusive);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(error_of([&] { second->lock_current_directory(LockMode::kExclusive); }), 70);
  // Renaming a file of the folder over another changes nothing of it.
  board.write("QUARVELD.CFG", "old");
  board.write("QUARVELD.NEW", "new");
  ASSERT_EQ(::rename(board.at("QUARVELD.NEW").c_str(), board.at("QUARVELD.CFG").c_str()), 0);
  EXPECT_EQ(error_of([&] { second->lock_current_directory(LockMode::kExclusive); }), 70);
  held.reset();
  EXPECT_NE(second->lock_current_directory(LockMode::kExclusive), nullptr);
}

TEST(PosixFileSystem, AFileIsLockedWhateverPathNamesIt) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("UPLOADS/NEWUPLDS", "A\r\n");
  ASSERT_EQ(::symlink("UPLOADS/NEWUPLDS", board.at("LINK").c_str()), 0);
  auto disk = make_system_file_system();
  auto target = disk->open_for_writing("UPLOADS/NEWUPLDS", Sharing::kReadWrite);
  std::unique_ptr<FileLock> held = target->lock(LockMode::kExclusive);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->id(), target->id());
  for (const char* other : {"uploads\\newuplds", "LINK", "UPLOADS/../UPLOADS/NEWUPLDS"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(error_of([&] { make_system_file_system()->lock_file(other, LockMode::kExclusive); }),
              70);
  }
  std::unique_ptr<FileLock> to_come = disk->lock_file("MISSING", LockMode::kExclusive);
  ASSERT_NE(to_come, nullptr) << "a missing file's lock has its descriptor set aside";
  EXPECT_FALSE(to_come->id().has_value());
  EXPECT_EQ(disk->lock_file("UPLOADS", LockMode::kExclusive), nullptr)
      << "a folder is no file to lock";
  target.reset();
  EXPECT_EQ(error_of([&] { disk->lock_file("LINK", LockMode::kExclusive); }), 70)
      << "the hold keeps the lock";
  held.reset();
  EXPECT_NE(disk->lock_file("LINK", LockMode::kExclusive), nullptr);
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), "A\r\n");
}

using Open = void (*)(TextFiles&, const Text&, Whole);

struct Rig {
  TestBoard board;
  test::CurrentDirectory here{board};
  std::unique_ptr<FileSystem> disk = make_system_file_system();
  TextFiles files{*disk};
};

// /dev/full takes no byte: as a target it stands for a disk that is full.
void expect_full_device_raises_61(Open open) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Rig rig;
  ASSERT_EQ(error_of([&] { open(rig.files, "/dev/full", 1); }), 0);
  EXPECT_EQ(error_of([&] { test::write_line(rig.files, 1, "X"); }), 61);
  EXPECT_EQ(error_of([&] { test::write_line(rig.files, 1, ""); }), 61);
}

TEST(TextFiles, FullDeviceAsAppendTargetRaises61OnWriteLine) {
  expect_full_device_raises_61(&test::open_append);
}

TEST(TextFiles, FullDeviceAsOutputTargetRaises61OnWriteLine) {
  expect_full_device_raises_61(&test::open_rewrite);
}

// Write bits stand for the read-only attribute: a file that grants nobody
// write access is refused, also to the superuser, who could write it.
TEST(PosixFileSystem, NoWriteBitsIs75EvenForTheSuperuser) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("RO", "KEEP");
  ASSERT_EQ(::chmod(board.at("RO").c_str(), 0444), 0);
  auto disk = make_system_file_system();
  EXPECT_EQ(error_of([&] { disk->open_for_writing("RO", Sharing::kReadWrite); }), 75);
  EXPECT_EQ(board.read("RO"), "KEEP");
}

// A name found without regard to case is remembered for the next opening,
// but never against the disk: an exact match made meanwhile wins, and a
// file renamed meanwhile is looked up again.
TEST(PosixFileSystem, ANameFoundWithoutRegardToCaseFollowsTheDisk) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.make_folder("dirs");
  board.write("dirs/dir001", "lower\r\n");
  auto disk = make_system_file_system();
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

// What a writing open meets, as examine() finds it and the open then
// does: a file that may only grow is told, so that a cut it would refuse is
// known before the file is opened; a link whose file is missing names a
// file that the open creates where its folder is, and a missing folder
// there is 76.
TEST(PosixFileSystem, AppendOnlyFileIsToldByItsFacts) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("GROWS", "old\r\n");
  board.write("PLAIN", "old\r\n");
  if (!test::set_append_only(board.at("GROWS"), true)) {
    GTEST_SKIP() << "the append-only flag was refused: it needs root and a file system that has it";
  }
  auto disk = make_system_file_system();
  PathFacts grows = disk->examine("GROWS");
  PathFacts plain = disk->examine("PLAIN");
  test::set_append_only(board.at("GROWS"), false);
  EXPECT_TRUE(grows.may_only_grow);
  EXPECT_EQ(grows.write_error, 0);
  EXPECT_FALSE(plain.may_only_grow);
}

// Whether a file is on one of the kernel's own file systems is remembered
// per file system: a kernel's file is refused by every call of a disk that
// has met ordinary files before it (and ordinary files still open after
// it), and what the examination tells of a file is the identity its open
// finds.
TEST(PosixFileSystem, KernelFilesAreRefusedWhateverTheDiskMetBefore) {
  if (!std::filesystem::exists("/proc/self/comm")) GTEST_SKIP() << "no /proc/self/comm here";
  TestBoard board;
  test::CurrentDirectory here{board};
  board.write("PLAIN", "old\r\n");
  auto disk = make_system_file_system();
  const struct {
    const char* name;
    std::function<void(const std::string&)> use;
  } uses[] = {
      {"read", [&](const std::string& p) { disk->open_for_reading(p, Sharing::kReadWrite); }},
      {"write", [&](const std::string& p) { disk->open_for_writing(p, Sharing::kReadWrite); }},
      {"examine",
       [&](const std::string& p) {
         if (int e = disk->examine(p).write_error) throw RunError(e);
       }},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& use : uses) {
      SCOPED_TRACE(use.name);
      EXPECT_EQ(error_of([&] { use.use("PLAIN"); }), 0);
      EXPECT_EQ(error_of([&] { use.use("/proc/self/comm"); }), err::kPathFileAccessError);
    }
  }
  PathFacts facts = disk->examine("PLAIN");
  ASSERT_TRUE(facts.id.has_value());
  EXPECT_EQ(facts.id, disk->open_for_writing("PLAIN", Sharing::kReadWrite)->id());
  std::unique_ptr<FileLock> lock = disk->lock_file("PLAIN", LockMode::kOpenOnly);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(facts.id, lock->id());
}

TEST(PosixFileSystem, LinkToAMissingFileIsCreatedWhereItsFolderIs) {
  TestBoard board;
  test::CurrentDirectory here{board};
  board.make_folder("ROTATED");
  std::filesystem::create_symlink("ROTATED/NEWUPLDS", board.at("TARGET"));
  std::filesystem::create_symlink("TARGET", board.at("CHAIN"));
  std::filesystem::create_symlink("GONE/NEWUPLDS", board.at("UNMOUNTED"));
  auto disk = make_system_file_system();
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

// What each of the run's locks keeps, a check keeps too, without the lock:
// one descriptor each, so that the check needs as many as a run; a run that
// starts meanwhile still gets the lock.
TEST(PosixFileSystem, KeepingOpenTakesWhatTheLockTakesAndNoLock) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count";
  using Take = std::function<std::unique_ptr<FileLock>(FileSystem&, File&)>;
  const struct {
    const char* name;
    Take lock;
    Take keep;
  } cases[] = {
      {"the board's folder",
       [](FileSystem& d, File&) { return d.lock_current_directory(LockMode::kExclusive); },
       [](FileSystem& d, File&) { return d.lock_current_directory(LockMode::kOpenOnly); }},
      {"the target",
       [](FileSystem& d, File&) { return d.lock_file("NEWUPLDS", LockMode::kExclusive); },
       [](FileSystem& d, File&) { return d.lock_file("NEWUPLDS", LockMode::kOpenOnly); }},
      {"a target a pass creates",
       [](FileSystem& d, File&) { return d.lock_file("MISSING", LockMode::kExclusive); },
       [](FileSystem& d, File&) { return d.lock_file("MISSING", LockMode::kOpenOnly); }},
      {"an open file", [](FileSystem&, File& f) { return f.lock(LockMode::kExclusive); },
       [](FileSystem&, File& f) { return f.lock(LockMode::kOpenOnly); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    test::CurrentDirectory here{board};
    board.write("NEWUPLDS", "old\r\n");
    auto open = [&](FileSystem& d) {
      return d.open_for_reading("NEWUPLDS", Sharing::kPlatformDefault);
    };
    {
      auto run_disk = make_system_file_system();
      std::unique_ptr<File> file = open(*run_disk);
      int before = open_descriptors();
      std::unique_ptr<FileLock> locked = c.lock(*run_disk, *file);
      ASSERT_NE(locked, nullptr);
      EXPECT_EQ(open_descriptors(), before + 1) << "the lock";
    }
    auto check_disk = make_system_file_system();
    std::unique_ptr<File> file = open(*check_disk);
    int before = open_descriptors();
    std::unique_ptr<FileLock> kept = c.keep(*check_disk, *file);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(open_descriptors(), before + 1) << "what a check keeps";
    auto run_disk = make_system_file_system();
    std::unique_ptr<File> run_file = open(*run_disk);
    EXPECT_EQ(error_of([&] { EXPECT_NE(c.lock(*run_disk, *run_file), nullptr); }), 0)
        << "what a check keeps holds a lock";
  }
}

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
    test::CurrentDirectory here{board};
    board.write("GROWS", c.bytes);
    if (!test::set_append_only(board.at("GROWS"), true)) {
      GTEST_SKIP() << "the append-only flag was refused: it needs root and a file system that "
                      "has it";
    }
    auto disk = make_system_file_system();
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

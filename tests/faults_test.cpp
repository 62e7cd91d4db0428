// The real program under faults, as a nightly batch job meets them: a disk
// that fills up, targets and listings that cannot be used, texts at their
// limits, standard output that goes away, and another program writing to
// the listing and the target while a run is under way.
//
// A run's standard output goes to a file, so that it leaves its plain
// transcript.  Each case checks the report at the transcript's end, the exit
// status, and the exact bytes of the target afterwards: the blocks of the
// passes that reported them written, whole, and nothing else.  The passes'
// own lines ("Selecting File # N of P.") tell which block each pass copied.
#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/boards.h"
#include "support/cases.h"
#include "support/faulty_medium.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"
#include "support/transcript.h"

namespace quarveld {
namespace {

namespace fs = std::filesystem;
using test::config_lines;
using test::continuation_line;
using test::count_of;
using test::describe;
using test::dos_lines;
using test::entry_line;
using test::every_byte;
using test::general_message;
using test::joined;
using test::lines_of_1006;
using test::Listing;
using test::listing_name;
using test::listing_with_entries;
using test::make_listing;
using test::not_found_message;
using test::PrintTo;  // table cases print as their names
using test::ProcessOptions;
using test::ProcessResult;
using test::run_bash;
using test::shell_quote;
using test::small_listing;
using test::StandardOutput;
using test::tail;
using test::TestBoard;

const std::string kBinary = QUARVELD_BINARY;
constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
constexpr const char* kOldTarget = "OLDFILE.ZIP  earlier upload, kept unless rewritten\r\n";

// ---------------------------------------------------------------------------
// Boards.

// The listings by the path the passes print, as "DIRS/DIR003".
using Listings = std::map<std::string, Listing>;

// ---------------------------------------------------------------------------
// Runs and transcripts.

ProcessResult run_in(const TestBoard& board, StandardOutput output = StandardOutput::kToFile,
                     std::chrono::seconds time_limit = std::chrono::seconds(20)) {
  ProcessOptions options;
  options.standard_output = output;
  options.time_limit = time_limit;
  return test::run_program(board, {}, options);
}

// What the passes of a transcript wrote: the block each pass chose, for the
// passes that reported "File Description Written!!".
struct Written {
  int passes = 0;
  std::vector<std::string> blocks;
  std::string bytes() const {
    std::string all;
    for (const std::string& b : blocks) all += b;
    return all;
  }
};

Written written_by(const std::vector<std::string>& lines, const Listings& listings) {
  Written written;
  std::string chosen;
  for (const std::string& line : lines) {
    const std::string selecting = "Selecting File # ";
    if (line.rfind(selecting, 0) == 0) {
      std::size_t of = line.rfind(" of ");
      int number = std::stoi(line.substr(selecting.size(), of - selecting.size()));
      std::string path = line.substr(of + 4, line.size() - of - 5);
      auto it = listings.find(path);
      if (it == listings.end() || number < 1 ||
          number > static_cast<int>(it->second.blocks.size())) {
        ADD_FAILURE() << "the transcript names an entry the board does not have: " << line;
        chosen.clear();
      } else {
        chosen = it->second.blocks[static_cast<std::size_t>(number - 1)];
      }
    } else if (line == "Did not locate desired file -- inserting blank description!") {
      chosen = "\r\n";
    } else if (line == "File Description Written!!") {
      ++written.passes;
      written.blocks.push_back(chosen);
    }
  }
  return written;
}

// ---------------------------------------------------------------------------
// A disk that fills up.

// A small file system of its own, mounted on a folder of the board and
// unmounted again when the test ends.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
    fs::create_directories(folder);
    std::string options = "size=" + size;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      refusal_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& refusal() const { return refusal_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string refusal_;
};

// A listing whose first entry is a block of 15 long lines, about 15 KB.
Listing big_block_listing(char fill) {
  std::vector<std::string> block = {
      entry_line(std::string("BIG") + fill + ".ZIP", 999999, "01-01-95", std::string(960, fill))};
  for (int i = 1; i < 15; ++i) block.push_back(continuation_line(std::string(960, fill)));
  return make_listing({"Big listing"}, {block,
                                        {entry_line("B.ZIP", 1, "01-01-95", "b")},
                                        {entry_line("C.ZIP", 1, "01-01-95", "c")}});
}

TEST(DiskFull, SmallFileSystemFillsAfterAFewPasses) {
  TestBoard board;
  SmallDisk disk(board.at("SMALL"), "64k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "mounting a 64 KB tmpfs for the target was refused (" << disk.refusal()
                 << "); this case needs a root that may mount";
  }
  Listings listings;
  for (int d = 1; d <= 3; ++d) {
    listings["DIRS/" + listing_name(d)] = big_block_listing(static_cast<char>('a' + d));
    board.write("DIRS/" + listing_name(d), listings["DIRS/" + listing_name(d)].bytes);
  }
  board.write_config(
      config_lines({.target = board.at("SMALL/NEWUPLDS"), .highest = 3, .passes = 20}));

  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  Written written = written_by(lines, listings);
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(lines, 4), joined({"Writing File Desc."}, general_message(61))) << describe(run);
  EXPECT_GE(written.passes, 2) << "the disk should take a few blocks first";
  EXPECT_LT(written.passes, 20);
  std::string target = board.read("SMALL/NEWUPLDS");
  EXPECT_TRUE(target == written.bytes()) << "the target holds " << target.size() << " bytes after "
                                         << written.passes << " written passes";
  std::printf("[ measured ] the 64 KB disk took %d blocks of %zu bytes\n", written.passes,
              listings.begin()->second.blocks[0].size());
}

// An ext4 file system in an image file of the board, mounted through a loop
// device on a folder of the board, with `free_bytes` left free for the
// target: an ext4 disk sets room aside for a file, and one whose files keep
// the old ext3 layout (no extents) cannot.  Unmounted when the test ends.
class LoopDisk {
 public:
  LoopDisk(const TestBoard& board, bool extents, std::uint64_t free_bytes)
      : folder_(board.at("LOOP")) {
    fs::create_directories(folder_);
    std::string image = board.at("loop.img");
    // mkfs.ext3 makes the old layout; the kernel's ext4 driver mounts it.
    ProcessResult made = run_bash("truncate -s 4M " + shell_quote(image) + " && mkfs." +
                                  (extents ? "ext4" : "ext3") + " -q -F -b 1024 -m 0 " +
                                  shell_quote(image) + " 2>&1");
    if (!made.exited || made.status != 0) {
      refusal_ = "making the file system failed: " + made.output;
      return;
    }
    ProcessResult mounted =
        run_bash("mount -o loop " + shell_quote(image) + " " + shell_quote(folder_));
    if (!mounted.exited || mounted.status != 0) {
      refusal_ = "mounting a loop device was refused: " + mounted.errors;
      return;
    }
    mounted_ = true;
    // Everything but `free_bytes` goes to a filler file.
    struct statvfs room {};
    if (::statvfs(folder_.c_str(), &room) != 0) return;
    std::uint64_t free_now = static_cast<std::uint64_t>(room.f_bavail) * room.f_bsize;
    if (free_now > free_bytes) {
      ProcessResult filled = run_bash("head -c " + std::to_string(free_now - free_bytes) +
                                      " /dev/zero > " + shell_quote(folder_ + "/FILLER"));
      if (!filled.exited || filled.status != 0) refusal_ = "filling failed: " + filled.errors;
    }
  }
  ~LoopDisk() {
    if (!mounted_) return;
    for (const auto& entry : fs::directory_iterator(folder_))
      test::set_append_only(entry.path(), false);
    if (::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  // "" when the disk is ready for the test, else why not.
  std::string refusal() const {
    return mounted_ ? refusal_ : refusal_.empty() ? "not mounted" : refusal_;
  }

  // Sets or clears the file's append-only flag (chattr +a).
 private:
  std::string folder_;
  bool mounted_ = false;
  std::string refusal_;
};

// A target that may only grow (chattr +a) on a disk that fills up: its old
// bytes can never be cut, so a block that stopped part of the way could
// never be taken back.  Where the disk sets the block's room aside first,
// nothing of the failing block reaches it; where it cannot, the cut back is
// refused and the part of the block stays, while the run still reports the
// full disk that caused it (61).  The last case, a plain target on the
// disk without room set aside, shows that the cut back still works there.
struct FullLoopDisk {
  const char* name;
  bool extents;      // the disk can set room aside
  bool append_only;  // the target may only grow
  int error;
  bool part_of_a_block_stays;
};

class FullLoopDiskTest : public ::testing::TestWithParam<FullLoopDisk> {};

TEST_P(FullLoopDiskTest, ReportsAndKeepsWhatItSays) {
  const FullLoopDisk& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop device needs root";
  if (!test::program_available("mkfs.ext4") || !test::program_available("mkfs.ext3")) {
    GTEST_SKIP() << "mkfs.ext4 and mkfs.ext3 (e2fsprogs) are not installed";
  }
  TestBoard board;
  LoopDisk disk(board, c.extents, 40 * 1024);
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  Listings listings{{"DIRS/DIR001", big_block_listing('q')}};
  board.write("DIRS/DIR001", listings["DIRS/DIR001"].bytes);
  board.write("LOOP/NEWUPLDS", kOldTarget);
  if (c.append_only) {
    ASSERT_TRUE(test::set_append_only(board.at("LOOP/NEWUPLDS"), true))
        << "chattr +a refused: " << std::strerror(errno);
  }
  board.write_config(
      config_lines({.target = board.at("LOOP/NEWUPLDS"), .always_append = 1, .passes = 20}));

  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  Written written = written_by(lines, listings);
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(lines, 4), joined({"Writing File Desc."}, general_message(c.error)))
      << describe(run);
  EXPECT_GE(written.passes, 1) << "the disk should take a block first";
  std::string target = board.read("LOOP/NEWUPLDS");
  std::string whole = kOldTarget + written.bytes();
  if (c.part_of_a_block_stays) {
    EXPECT_GT(target.size(), whole.size()) << "no part of the failing block reached the disk";
    EXPECT_EQ(target.substr(0, whole.size()), whole);
  } else {
    EXPECT_TRUE(target == whole) << "the target holds " << target.size() << " bytes, not the "
                                 << whole.size() << " of the old lines and " << written.passes
                                 << " whole blocks";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DiskFull, FullLoopDiskTest,
    ::testing::Values(FullLoopDisk{"AppendOnlyTargetRoomSetAside", true, true, 61, false},
                      FullLoopDisk{"AppendOnlyTargetNoRoomSetAside", false, true, 61, true},
                      FullLoopDisk{"PlainTargetNoRoomSetAside", false, false, 61, false}),
    test::case_name);

// /dev/full takes nothing: the first line of the first block fails.  The
// cut back that follows a failed write does nothing on a device.
TEST(DiskFull, DeviceThatIsAlwaysFullAsTheAppendedTarget) {
  TestBoard board;
  board.write("DIRS/DIR001", small_listing("1").bytes);
  board.write_config(config_lines({.target = "/dev/full", .always_append = 1, .passes = 3}));
  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(lines, 4), joined({"Writing File Desc."}, general_message(61))) << describe(run);
  EXPECT_EQ(count_of(lines, "Files to go: 2"), 1);
  EXPECT_EQ(count_of(lines, "Files to go: 1"), 0) << "no pass may follow the failure";
}

// A batch job's file-size limit (ulimit -f) reached in the middle of a
// block: the write fails as a full disk does, instead of the system ending
// the process with half a block in the target.
TEST(DiskFull, FileSizeLimitReachedInTheMiddleOfABlock) {
  TestBoard board;
  board.write("DIRS/DIR001", small_listing("1").bytes);
  const std::string old_target(1000, 'x');
  board.write(kTarget, old_target);
  board.write_config(config_lines({.target = kTarget, .always_append = 1, .passes = 3}));
  ProcessOptions options;
  options.working_directory = board.path();
  options.standard_output = StandardOutput::kToFile;
  ProcessResult run = run_bash("ulimit -f 1 && exec " + shell_quote(kBinary), options);
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 4), joined({"Writing File Desc."}, general_message(61)))
      << describe(run);
  EXPECT_EQ(board.read(kTarget), old_target) << "the failing block must be taken back whole";
}

// A device as the target of a run whose first pass rewrites it: a device
// cannot be cut to length 0, and that must not be what fails the run.
struct DeviceTarget {
  const char* name;
  const char* device;
  int status;
  std::vector<std::string> ending;
};

class DeviceTargetTest : public ::testing::TestWithParam<DeviceTarget> {};

TEST_P(DeviceTargetTest, FirstPassRewritesADeviceThatCannotBeCut) {
  const DeviceTarget& c = GetParam();
  TestBoard board;
  board.write("DIRS/DIR001", small_listing("1").bytes);
  board.write_config(config_lines({.target = c.device, .passes = 3}));
  ProcessResult run = run_in(board);
  EXPECT_EQ(run.status, c.status) << describe(run);
  EXPECT_EQ(tail(run.lines(), c.ending.size()), c.ending) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(Device, DeviceTargetTest,
                         ::testing::Values(DeviceTarget{"AlwaysFull", "/dev/full", 1,
                                                        joined({"Writing File Desc."},
                                                               general_message(61))},
                                           DeviceTarget{"Null",
                                                        "/dev/null",
                                                        0,
                                                        {"File Description Written!!", "", "",
                                                         "QUARVELD.EXE Completed Successfully!"}}),
                         test::case_name);

// ---------------------------------------------------------------------------
// Targets that cannot be opened.  The target's path and its mode are fixed
// for the whole run, so each of these fails in pass 1, when the target is
// first opened; the old target must then be as it was.

// Every file and folder under the board, as relative paths.
std::vector<std::string> contents_of(const TestBoard& board) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(board.path())) {
    paths.push_back(fs::relative(entry.path(), board.path()).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct RefusedTarget {
  const char* name;
  std::string target;  // the configuration's target line
  int always_append;
  bool read_only;  // the old target loses its write permission first
  std::vector<std::string> message;
};

class RefusedTargetTest : public ::testing::TestWithParam<RefusedTarget> {};

TEST_P(RefusedTargetTest, ReportsItInPassOneAndLeavesTheOldTarget) {
  const RefusedTarget& c = GetParam();
  TestBoard board;
  Listings listings{{"DIRS/DIR001", small_listing("1")}};
  board.write("DIRS/DIR001", listings["DIRS/DIR001"].bytes);
  board.write(kTarget, kOldTarget);
  if (c.read_only) {
    ASSERT_EQ(::chmod(board.at(kTarget).c_str(), 0444), 0);
  }
  board.write_config(
      config_lines({.target = c.target, .always_append = c.always_append, .passes = 3}));
  std::vector<std::string> before = contents_of(board);

  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(lines, 4), joined({"File description loaded -- 2 lines."}, c.message))
      << describe(run);
  EXPECT_EQ(count_of(lines, "Files to go: 2"), 1);
  EXPECT_EQ(written_by(lines, listings).passes, 0);
  EXPECT_EQ(board.read(kTarget), kOldTarget);
  EXPECT_EQ(contents_of(board), before) << "nothing may be created or removed";
}

INSTANTIATE_TEST_SUITE_P(
    Target, RefusedTargetTest,
    ::testing::Values(RefusedTarget{"ReadOnlyAppended", kTarget, 1, true, general_message(75)},
                      RefusedTarget{"ReadOnlyRewritten", kTarget, 0, true, general_message(75)},
                      RefusedTarget{"Folder", "UPLOADS", 0, false, general_message(75)},
                      RefusedTarget{"InAMissingFolder", "GONE/NEWUPLDS", 0, false,
                                    not_found_message("GONE/NEWUPLDS")},
                      RefusedTarget{"EmptyLine", "", 0, false, general_message(64)},
                      RefusedTarget{"WithAStar", "UPLOADS/NEW*", 1, false, general_message(64)},
                      RefusedTarget{"WithAQuestionMark", "UPLOADS/NEWUPLD?", 0, false,
                                    general_message(64)}),
    test::case_name);

// ---------------------------------------------------------------------------
// A listing that cannot be read, among good ones.  Which listing a pass
// takes is drawn at random from the time of day, so a run meets the bad
// listing in some pass of its own; a run that meets it in pass 1 is checked
// as well, and the board is set up again until a run has had earlier passes.

constexpr int kBadListing = 7;
constexpr int kGoodAndBad = 10;

struct RefusedListing {
  const char* name;
  std::function<void(const TestBoard&, const std::string& relative)> make;
  bool counted;  // the failure comes while counting, after "Counting Files!"
  std::vector<std::string> message;
};

class RefusedListingTest : public ::testing::TestWithParam<RefusedListing> {};

TEST_P(RefusedListingTest, ReportsItAndKeepsTheBlocksOfTheEarlierPasses) {
  const RefusedListing& c = GetParam();
  const std::string bad = "DIRS/" + listing_name(kBadListing);
  bool earlier_passes_ran = false;
  for (int attempt = 1; attempt <= 8 && !earlier_passes_ran; ++attempt) {
    TestBoard board;
    Listings listings;
    for (int d = 1; d <= kGoodAndBad; ++d) {
      if (d == kBadListing) continue;
      std::string path = "DIRS/" + listing_name(d);
      listings[path] = small_listing(std::to_string(d));
      board.write(path, listings[path].bytes);
    }
    c.make(board, bad);
    board.write(kTarget, kOldTarget);
    board.write_config(config_lines({.target = kTarget, .highest = kGoodAndBad, .passes = 300}));

    ProcessResult run = run_in(board);
    std::vector<std::string> lines = run.lines();
    Written written = written_by(lines, listings);
    std::vector<std::string> ending = {"Directory " + bad + " selected!"};
    if (c.counted) ending.push_back("Counting Files!");
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_EQ(tail(lines, ending.size() + c.message.size()), joined(ending, c.message))
        << describe(run);
    int passes = static_cast<int>(std::count_if(
        lines.begin(), lines.end(), [](const auto& l) { return l.rfind("Files to go:", 0) == 0; }));
    EXPECT_EQ(passes, written.passes + 1) << "the failing pass must be the last";
    EXPECT_EQ(board.read(kTarget), written.passes == 0 ? kOldTarget : written.bytes());
    earlier_passes_ran = written.passes > 0;
    std::printf("[ measured ] run %d met the bad listing in pass %d\n", attempt, passes);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_TRUE(earlier_passes_ran) << "eight runs all met the bad listing in pass 1";
}

INSTANTIATE_TEST_SUITE_P(
    Listing, RefusedListingTest,
    ::testing::Values(
        RefusedListing{"Folder",
                       [](const TestBoard& b, const std::string& path) { b.make_folder(path); },
                       false, general_message(75)},
        RefusedListing{"Missing", [](const TestBoard&, const std::string&) {}, false,
                       not_found_message("DIRS/" + listing_name(kBadListing))},
        RefusedListing{
            "LineOf1007Characters",
            [](const TestBoard& b, const std::string& path) {
              std::string line = continuation_line(std::string(1007 - 33, 'x'));
              b.write(path, dos_lines({entry_line("LONG.ZIP", 1, "01-01-95", "long"), line}));
            },
            true, general_message(15)},
        RefusedListing{"MoreThan32767Entries",
                       [](const TestBoard& b, const std::string& path) {
                         b.write(path, listing_with_entries(32768).bytes);
                       },
                       true, general_message(6)}),
    test::case_name);

// A listing whose inode on the disk fails its checksum, as a damaged medium
// leaves it: the system says "bad message", which is a media error (72), not
// a general failure of the device.  The disk is an ext4 image made from a
// folder, its listing's inode checksum spoiled with debugfs, and mounted
// through a loop device.
TEST(Listing, DamagedOnTheDiskIsAMediaError) {
  TestBoard board;
  board.write(kTarget, kOldTarget);
  test::DamagedDisk disk(board, "LOOP", "DIR001", small_listing("1").bytes);
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  board.write_config(config_lines({.target = kTarget, .passes = 3, .folder = "LOOP"}));

  ProcessResult run = run_in(board);
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 4), joined({"Directory LOOP/DIR001 selected!"}, general_message(72)))
      << describe(run);
  EXPECT_EQ(board.read(kTarget), kOldTarget);
}

// A listing or the target on a drive whose medium fails, as the system
// reports it: no medium in the drive is "disk not ready" (71), a sector
// that cannot be read a media error (72), and any other failure of the
// device a device I/O error (57).  The drive is a FUSE file system that
// the test serves itself.
struct MediumFault {
  const char* name;
  bool target;  // the failing file is the target, else the listing
  int lookup_error;
  int read_error;
  const char* last_good_line;
  int number;
};

class MediumFaultTest : public ::testing::TestWithParam<MediumFault> {};

TEST_P(MediumFaultTest, ReportsTheDrivesOwnError) {
  const MediumFault& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system needs root";
  TestBoard board;
  board.make_folder("MEDIUM");
  std::string listing = small_listing("1").bytes;
  if (c.target) board.write("DIRS/DIR001", listing);
  board.write(kTarget, kOldTarget);
  test::FaultyMedium medium(board.at("MEDIUM"), {{.name = c.target ? "NEWUPLDS" : "DIR001",
                                                  .bytes = c.target ? std::string() : listing,
                                                  .lookup_error = c.lookup_error,
                                                  .read_error = c.read_error}});
  if (!medium.refusal().empty()) GTEST_SKIP() << medium.refusal();
  board.write_config(config_lines({.target = c.target ? "MEDIUM/NEWUPLDS" : kTarget,
                                   .always_append = 1,
                                   .passes = 3,
                                   .folder = c.target ? "DIRS" : "MEDIUM"}));

  ProcessResult run = run_in(board, StandardOutput::kToFile, std::chrono::seconds(20));
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 4), joined({c.last_good_line}, general_message(c.number)))
      << describe(run);
  EXPECT_EQ(board.read(kTarget), kOldTarget);
}

// The same drive without faults, so that the cases above can only fail for
// the faults they set: a run reads its listing there and completes.
TEST(Listing, HealthyMediumIsReadAsAnyDisk) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system needs root";
  TestBoard board;
  board.make_folder("MEDIUM");
  Listing listing = small_listing("1");
  board.make_folder("UPLOADS");
  test::FaultyMedium medium(board.at("MEDIUM"), {{.name = "DIR001", .bytes = listing.bytes}});
  if (!medium.refusal().empty()) GTEST_SKIP() << medium.refusal();
  board.write_config(config_lines({.target = kTarget, .passes = 3, .folder = "MEDIUM"}));
  ProcessResult run = run_in(board);
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(board.read(kTarget), listing.blocks[0] + listing.blocks[0] + listing.blocks[0]);
}

INSTANTIATE_TEST_SUITE_P(Listing, MediumFaultTest,
                         ::testing::Values(MediumFault{"NoMediumForTheListing", false, ENOMEDIUM, 0,
                                                       "Directory MEDIUM/DIR001 selected!", 71},
                                           MediumFault{"UnreadableSectorOfTheListing", false, 0,
                                                       ENODATA, "Counting Files!", 72},
                                           MediumFault{"DeviceFailureReadingTheListing", false, 0,
                                                       EIO, "Counting Files!", 57},
                                           MediumFault{"NoMediumForTheTarget", true, ENOMEDIUM, 0,
                                                       "File description loaded -- 2 lines.", 71}),
                         test::case_name);

// A target on a disk that writes late and reports only when the target is
// closed that the block could not be kept (a full network disk, a quota):
// the close's answer is the run's error, before "File Description
// Written!!" (61 for no room, 57 for any other failure).  Without a fault
// the same medium takes the blocks, so the cases can fail only for theirs.
struct LateFailure {
  const char* name;
  int close_error;
  int status;
  int number;
};

class LateFailureTest : public ::testing::TestWithParam<LateFailure> {};

TEST_P(LateFailureTest, TheTargetsCloseIsLookedAt) {
  const LateFailure& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system needs root";
  TestBoard board;
  board.make_folder("MEDIUM");
  Listing listing = small_listing("1");
  board.write("DIRS/DIR001", listing.bytes);
  test::FaultyMedium medium(board.at("MEDIUM"),
                            {{.name = "NEWUPLDS", .bytes = "", .close_error = c.close_error}});
  if (!medium.refusal().empty()) GTEST_SKIP() << medium.refusal();
  board.write_config(config_lines({.target = "MEDIUM/NEWUPLDS", .always_append = 1, .passes = 2}));

  ProcessResult run = run_in(board, StandardOutput::kToFile, std::chrono::seconds(20));
  std::vector<std::string> lines = run.lines();
  EXPECT_EQ(run.status, c.status) << describe(run);
  EXPECT_GE(medium.writes(), 1) << "the block never reached the medium";
  if (c.number != 0) {
    EXPECT_EQ(tail(lines, 4), joined({"Writing File Desc."}, general_message(c.number)))
        << describe(run);
    EXPECT_EQ(count_of(lines, "File Description Written!!"), 0) << describe(run);
  } else {
    EXPECT_EQ(count_of(lines, "File Description Written!!"), 2) << describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(Target, LateFailureTest,
                         ::testing::Values(LateFailure{"NoFault", 0, 0, 0},
                                           LateFailure{"NoRoom", ENOSPC, 1, 61},
                                           LateFailure{"QuotaReached", EDQUOT, 1, 61},
                                           LateFailure{"DeviceFailure", EIO, 1, 57},
                                           LateFailure{"FileTooLarge", EFBIG, 1, 61}),
                         test::case_name);

// A target whose medium fails while a block is written: the error is the
// one the failure stands for whether or not part of the block reached the
// medium before it (an I/O error 57; no room, or a file grown past its
// limit, 61), and the part is taken back.  The first pass's block fits.
struct WriteFailure {
  const char* name;
  int error;
  std::size_t part;  // bytes of the second block the medium takes first
  int number;
};

class WriteFailureTest : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(WriteFailureTest, TheFailureGivesItsNumberAndThePartIsTakenBack) {
  const WriteFailure& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a FUSE file system needs root";
  TestBoard board;
  board.make_folder("MEDIUM");
  Listing listing = small_listing("1");
  board.write("DIRS/DIR001", listing.bytes);
  const std::string& block = listing.blocks[0];
  test::FaultyMedium medium(board.at("MEDIUM"), {{.name = "NEWUPLDS",
                                                  .bytes = "",
                                                  .write_error = c.error,
                                                  .write_room = block.size() + c.part}});
  if (!medium.refusal().empty()) GTEST_SKIP() << medium.refusal();
  board.write_config(config_lines({.target = "MEDIUM/NEWUPLDS", .always_append = 1, .passes = 2}));

  ProcessResult run = run_in(board, StandardOutput::kToFile, std::chrono::seconds(20));
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 4), joined({"Writing File Desc."}, general_message(c.number)))
      << describe(run);
  EXPECT_EQ(board.read("MEDIUM/NEWUPLDS"), block) << "the part was not taken back";
}

INSTANTIATE_TEST_SUITE_P(
    Target, WriteFailureTest,
    ::testing::Values(WriteFailure{"DeviceFailureBeforeTheBlock", EIO, 0, 57},
                      WriteFailure{"DeviceFailureAfterPartOfTheBlock", EIO, 10, 57},
                      WriteFailure{"FileTooLargeBeforeTheBlock", EFBIG, 0, 61},
                      WriteFailure{"FileTooLargeAfterPartOfTheBlock", EFBIG, 10, 61},
                      WriteFailure{"NoRoomAfterPartOfTheBlock", ENOSPC, 10, 61}),
    test::case_name);

// The folder of the listings is missing: every listing of the run is in it,
// so this fails in pass 1.
TEST(Listing, FolderMissing) {
  TestBoard board;
  board.write(kTarget, kOldTarget);
  board.write_config(
      config_lines({.target = kTarget, .highest = kGoodAndBad, .passes = 3, .folder = "NOSUCH"}));
  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  ASSERT_GE(lines.size(), 4u) << describe(run);
  const std::string& picked = lines[lines.size() - 4];
  ASSERT_EQ(picked.rfind("Directory NOSUCH/DIR0", 0), 0u) << describe(run);
  std::string path = picked.substr(10, picked.size() - 10 - 10);
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(lines, 3), not_found_message(path)) << describe(run);
  EXPECT_EQ(count_of(lines, "Files to go: 2"), 1);
  EXPECT_EQ(board.read(kTarget), kOldTarget);
}

// ---------------------------------------------------------------------------
// Texts at their limit of 1006 characters.

// A folder path of names of the given lengths; made on the disk so that only
// the length can be what fails.
struct LongFolder {
  const char* name;
  std::vector<int> names;
  bool separator_at_end;
  const char* last_good_line;  // the line before the report; nullptr: the run completes
};

class LongFolderTest : public ::testing::TestWithParam<LongFolder> {};

TEST_P(LongFolderTest, ListingPathUpTo1006CharactersAndNoLonger) {
  const LongFolder& c = GetParam();
  std::string folder;
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    if (i > 0) folder += "/";
    folder += std::string(static_cast<std::size_t>(c.names[i]), static_cast<char>('K' + i));
  }
  if (c.separator_at_end) folder += "/";
  TestBoard board;
  Listings listings{{(c.separator_at_end ? folder : folder + "/") + "DIR001", small_listing("1")}};
  board.write(listings.begin()->first, listings.begin()->second.bytes);
  board.write(kTarget, kOldTarget);
  board.write_config(config_lines({.target = kTarget, .passes = 2, .folder = folder}));

  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  if (c.last_good_line == nullptr) {
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(count_of(lines, "Directory " + listings.begin()->first + " selected!"), 2);
    EXPECT_EQ(board.read(kTarget), written_by(lines, listings).bytes());
    EXPECT_EQ(written_by(lines, listings).passes, 2);
  } else {
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_EQ(tail(lines, 4), joined({c.last_good_line}, general_message(15))) << describe(run);
    EXPECT_EQ(board.read(kTarget), kOldTarget);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LongFolderTest,
    ::testing::Values(
        // 5 names of 199 and their separators: 1000, and DIR001 makes 1006.
        LongFolder{"ListingPathOf1006", {199, 199, 199, 199, 199}, true, nullptr},
        LongFolder{
            "ListingPathOf1007", {200, 199, 199, 199, 199}, true, "Picking a DIR directory."},
        // 1006 characters without a separator: adding one makes 1007.
        LongFolder{"FolderOf1006WithoutSeparator",
                   {200, 200, 200, 201, 201},
                   false,
                   "CFG file records loaded!"}),
    test::case_name);

// Listings at their limits, whose blocks must arrive in the target byte for byte.
struct CopiedWhole {
  const char* name;
  std::function<Listing()> listing;
};

class CopiedWholeTest : public ::testing::TestWithParam<CopiedWhole> {};

TEST_P(CopiedWholeTest, BlocksArriveByteForByte) {
  TestBoard board;
  Listings listings{{"DIRS/DIR001", GetParam().listing()}};
  board.write("DIRS/DIR001", listings["DIRS/DIR001"].bytes);
  board.make_folder("UPLOADS");
  board.write_config(config_lines({.target = kTarget, .passes = 2}));
  ProcessResult run = run_in(board);
  std::vector<std::string> lines = run.lines();
  Written written = written_by(lines, listings);
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(written.passes, 2) << describe(run);
  EXPECT_EQ(board.read(kTarget), written.bytes());
}

INSTANTIATE_TEST_SUITE_P(Limits, CopiedWholeTest,
                         ::testing::Values(CopiedWhole{"LinesOf1006Characters", lines_of_1006},
                                           CopiedWhole{"EveryByteButCrAndCtrlZ", every_byte},
                                           CopiedWhole{"ListingOf32767Entries",
                                                       [] { return listing_with_entries(32767); }}),
                         test::case_name);

// The most passes a run can have.  Standard output goes to /dev/null; the
// target shows that every pass wrote its block.
TEST(Limits, RunOf32767Passes) {
  TestBoard board;
  Listing listing = small_listing("1");
  board.write("DIRS/DIR001", listing.bytes);
  board.write(kTarget, kOldTarget);
  board.write_config(config_lines({.target = kTarget, .passes = 32767}));
  ProcessResult run = run_in(board, StandardOutput::kNull, std::chrono::seconds(45));
  EXPECT_EQ(run.status, 0) << describe(run);
  std::string target = board.read(kTarget);
  std::string expected;
  for (int i = 0; i < 32767; ++i) expected += listing.blocks[0];
  EXPECT_TRUE(target == expected) << "the target is not 32767 copies of the block";
  std::printf("[ measured ] 32767 passes took %.2f s\n", run.seconds);
}

// ---------------------------------------------------------------------------
// Standard output that goes away.

// `quarveld | head -n 1`: the reader leaves after the first line.  500
// passes print far more than a pipe holds, so the program is still writing
// when the reader has gone; it must finish its job all the same.
TEST(StandardOutput, ReaderThatLeavesAfterTheFirstLine) {
  TestBoard board;
  Listing listing = small_listing("1");
  board.write("DIRS/DIR001", listing.bytes);
  board.make_folder("UPLOADS");
  board.write_config(config_lines({.target = kTarget, .passes = 500}));
  ProcessOptions options;
  options.working_directory = board.path();
  options.time_limit = std::chrono::seconds(20);
  ProcessResult shell =
      run_bash(shell_quote(kBinary) + " | head -n 1; echo \"status ${PIPESTATUS[0]}\"", options);
  EXPECT_EQ(shell.output, "\nstatus 0\n") << describe(shell);
  std::string expected;
  for (int i = 0; i < 500; ++i) expected += listing.blocks[0];
  EXPECT_EQ(board.read(kTarget), expected);
}

// `quarveld >&-`: no standard output at all.  The program must not take the
// free descriptor 1 for a file and then print its console lines into it.
TEST(StandardOutput, Closed) {
  TestBoard board;
  Listing listing = small_listing("1");
  board.write("DIRS/DIR001", listing.bytes);
  board.make_folder("UPLOADS");
  board.write_config(config_lines({.target = kTarget, .passes = 3}));
  ProcessResult run = run_in(board, StandardOutput::kClosed);
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(board.read(kTarget), listing.blocks[0] + listing.blocks[0] + listing.blocks[0]);
}

// ---------------------------------------------------------------------------
// Another program appending to the listing and to the target during a run,
// as the BBS does when a caller uploads.

// Appends whole, recognisable CR LF lines with O_APPEND, one write each, to
// the target and (every eighth line) to the listing, until stopped.
class ForeignAppender {
 public:
  ForeignAppender(const std::string& listing, const std::string& target) {
    int stop[2];
    if (::pipe(stop) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(stop[1]);
      ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
      int to_listing = ::open(listing.c_str(), O_WRONLY | O_APPEND);
      int to_target = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (to_listing < 0 || to_target < 0) ::_exit(1);
      char line[64];
      char ignored;
      for (long i = 0; ::read(stop[0], &ignored, 1) < 0; ++i) {
        int n = std::snprintf(line, sizeof line, "FOREIGN target line %08ld\r\n", i);
        if (::write(to_target, line, static_cast<std::size_t>(n)) != n) ::_exit(2);
        if (i % 8 == 0) {
          n = std::snprintf(line, sizeof line, "FOREIGN listing line %08ld\r\n", i);
          if (::write(to_listing, line, static_cast<std::size_t>(n)) != n) ::_exit(2);
        }
        timespec pause{0, 20'000};
        ::nanosleep(&pause, nullptr);
      }
      ::_exit(0);
    }
    ::close(stop[0]);
    stop_ = stop[1];
  }
  ~ForeignAppender() { stop(); }
  ForeignAppender(const ForeignAppender&) = delete;
  ForeignAppender& operator=(const ForeignAppender&) = delete;

  // Stops it after its current line; gives its exit status.
  int stop() {
    if (pid_ <= 0) return status_;
    ::close(stop_);
    int wait_status = 0;
    ::waitpid(pid_, &wait_status, 0);
    pid_ = 0;
    status_ = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int stop_ = -1;
  int status_ = -1;
};

// Where the foreign lines landed among the bytes the program wrote.
struct Landings {
  std::string program_bytes;  // the target without the foreign lines
  int foreign = 0;
  int between_blocks = 0;  // after the first block began and before the last ended
  int between_lines = 0;   // between two lines of one block
  int inside_lines = 0;    // between a line's text and its CR LF
  int blocks_split = 0;    // blocks with foreign lines between or inside their lines
};

constexpr std::string_view kForeignStart = "FOREIGN target line ";
constexpr std::size_t kForeignSize = 30;  // the start, eight digits and CR LF

Landings landings_of(const std::string& target, const std::vector<std::string>& blocks) {
  std::vector<std::size_t> ends;  // where each block ends among the program's bytes
  std::size_t offset = 0;
  for (const std::string& b : blocks) ends.push_back(offset += b.size());
  std::vector<bool> split(blocks.size(), false);

  Landings l;
  std::size_t pos = 0;
  while (pos < target.size()) {
    std::size_t next = target.find(kForeignStart, pos);
    if (next == std::string::npos || next + kForeignSize > target.size() ||
        target.compare(next + kForeignSize - 2, 2, "\r\n") != 0) {
      l.program_bytes.append(target, pos, std::string::npos);
      break;
    }
    l.program_bytes.append(target, pos, next - pos);
    ++l.foreign;
    std::size_t at = l.program_bytes.size();
    auto block = std::upper_bound(ends.begin(), ends.end(), at);
    bool at_block_edge = at == 0 || std::binary_search(ends.begin(), ends.end(), at);
    if (at_block_edge) {
      if (at > 0 && block != ends.end()) ++l.between_blocks;
    } else {
      if (l.program_bytes.back() == '\n') {
        ++l.between_lines;
      } else {
        ++l.inside_lines;
      }
      if (block != ends.end()) split[static_cast<std::size_t>(block - ends.begin())] = true;
    }
    pos = next + kForeignSize;
  }
  l.blocks_split = static_cast<int>(std::count(split.begin(), split.end(), true));
  return l;
}

// The program writes each block while the other process keeps appending.
// A block goes to the target in one write, so the other process's lines can
// only land before or after it: every block is whole and in pass order, no
// foreign line comes between two lines of a block or between a line's text
// and its CR LF; and the run completes all its passes although the listing
// grows under it.
TEST(ConcurrentWriters, ForeignAppendsDuringARunLeaveEveryBlockWhole) {
  TestBoard board;
  std::vector<std::vector<std::string>> entries;
  for (int i = 1; i <= 3000; ++i) {
    char name_bytes[16];
    std::snprintf(name_bytes, sizeof name_bytes, "U%d.ZIP", i);
    std::string name = name_bytes;
    std::vector<std::string> block = {
        entry_line(name, i, "02-01-95", "upload number " + std::to_string(i))};
    for (int k = 1; k <= i % 4; ++k) {
      block.push_back(continuation_line(name + " line " + std::to_string(k)));
    }
    entries.push_back(block);
  }
  Listings listings{{"DIRS/DIR001", make_listing({"Busy board"}, entries)}};
  board.write("DIRS/DIR001", listings["DIRS/DIR001"].bytes);
  board.write_config(config_lines({.target = kTarget, .always_append = 1, .passes = 200}));
  board.make_folder("UPLOADS");

  ProcessResult run;
  {
    ForeignAppender appender(board.at("DIRS/DIR001"), board.at(kTarget));
    run = run_in(board);
    ASSERT_EQ(appender.stop(), 0) << "the appending process failed";
  }
  std::vector<std::string> transcript = run.lines();
  Written written = written_by(transcript, listings);
  ASSERT_EQ(run.status, 0) << describe(run);
  ASSERT_EQ(written.passes, 200);
  EXPECT_GT(board.read("DIRS/DIR001").size(), listings["DIRS/DIR001"].bytes.size())
      << "the listing did not grow during the run";

  Landings l = landings_of(board.read(kTarget), written.blocks);
  std::size_t block_lines = 0;
  for (const std::string& b : written.blocks) {
    block_lines += static_cast<std::size_t>(std::count(b.begin(), b.end(), '\n'));
  }
  std::string counts =
      std::to_string(written.passes) + " blocks of " + std::to_string(block_lines) + " lines, " +
      std::to_string(l.foreign) + " foreign lines: " + std::to_string(l.between_blocks) +
      " between blocks, " + std::to_string(l.between_lines) + " between the lines of a block, " +
      std::to_string(l.inside_lines) +
      " between a line's text and its CR LF; blocks split: " + std::to_string(l.blocks_split);
  std::printf("[ measured ] %s\n", counts.c_str());
  EXPECT_GT(l.between_blocks, 0) << "the other process did not write during the run: " << counts;
  EXPECT_TRUE(l.program_bytes == written.bytes())
      << "without the foreign lines the target is not the run's blocks in order: " << counts;
  EXPECT_EQ(l.inside_lines, 0) << counts;
  EXPECT_EQ(l.between_lines, 0) << counts;
}

}  // namespace
}  // namespace quarveld

// What Linux does beyond POSIX, for the POSIX disk (disk-posix.cpp); a port
// to another POSIX system writes this file anew for that system.
//
// Its divisions, in this order:
//   1. Error codes only Linux has: ENOMEDIUM, EUCLEAN.
//   2. Append-only files: the attribute as statx tells it, with stat's answer.
//   3. Room set aside: fallocate, keeping the file's length.
//   4. Terminals among the character devices: /proc/devices.
//   5. The kernel's own file systems: statfs's file system type.

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "platform/system-posix.h"

namespace quarveld::posix {

// ===========================================================================
// 1. Error codes only Linux has.

int own_error_number(int system_error) {
  switch (system_error) {
    case ENOMEDIUM:  // a drive with its disk taken out
      return err::kDiskNotReady;
    case EUCLEAN:  // a file system found damaged
      return err::kDiskMediaError;
    default:
      return 0;
  }
}

// ===========================================================================
// 2. Append-only files, told by statx without opening them, in the same
// look as the rest of stat's answer.

int status_at(const std::string& real, struct stat& st, bool& may_only_grow) {
  may_only_grow = false;
  struct statx sx {};
  if (::statx(AT_FDCWD, real.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &sx) != 0) {
    // A kernel before statx, or a sandbox that refuses it: stat alone.
    if (errno == ENOSYS || errno == EPERM) return ::stat(real.c_str(), &st);
    return -1;
  }
  st = {};
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
  st.st_size = static_cast<off_t>(sx.stx_size);
  may_only_grow = S_ISREG(sx.stx_mode) && (sx.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
                  (sx.stx_attributes & STATX_ATTR_APPEND) != 0;
  return 0;
}

// ===========================================================================
// 3. Room set aside with fallocate, keeping the file's length.

void reserve_room(int fd, std::uint64_t from, std::size_t size) {
  if (size == 0) return;
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(size)) !=
         0) {
    if (errno == EINTR) continue;
    // No room, or past the file-size limit: the write would stop part of
    // the way.  Any other answer leaves the write to find out for itself.
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) throw RunError(err::kDiskFull);
    return;
  }
}

// ===========================================================================
// 4. Terminals, told by the name of their driver in /proc/devices (tty,
// ttyS, ttyUSB, pts, console, ...) under the device's major number.

namespace {

// The text of /proc/devices; empty when it cannot be read.
std::string device_list() {
  Descriptor devices(::open("/proc/devices", O_RDONLY | O_CLOEXEC));
  if (!devices) return {};
  std::string all;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(devices.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  return all;
}

bool is_terminal_driver(std::string_view driver) {
  return driver.starts_with("tty") || driver.starts_with("/dev/tty") || driver == "pts" ||
         driver == "/dev/console" || driver == "console" || driver == "/dev/ptmx" ||
         driver == "/dev/vc/0" || driver.starts_with("hvc");
}

}  // namespace

bool is_terminal_device(dev_t device) {
  std::string all = device_list();
  bool characters = false;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    std::string_view text(line);
    if (text.starts_with("Character devices:")) {
      characters = true;
      continue;
    }
    if (text.starts_with("Block devices:")) break;
    unsigned number = 0;
    char name[96] = {};
    if (!characters || std::sscanf(line.c_str(), "%u %95s", &number, name) != 2) continue;
    if (number == major(device) && is_terminal_driver(name)) return true;
  }
  return false;
}

// ===========================================================================
// 5. The kernel's own file systems, told by statfs's file system type.

namespace {

bool is_kernel_type(const struct statfs& st) {
  static constexpr unsigned long kKernelTypes[] = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC,       TRACEFS_MAGIC,
      SECURITYFS_MAGIC, SELINUX_MAGIC,  CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
      EFIVARFS_MAGIC,   PSTOREFS_MAGIC, BINFMTFS_MAGIC,
  };
  unsigned long type = static_cast<unsigned long>(st.f_type);
  return std::find(std::begin(kKernelTypes), std::end(kKernelTypes), type) !=
         std::end(kKernelTypes);
}

}  // namespace

FileSystemKind file_system_kind(int fd) {
  struct statfs st {};
  if (::fstatfs(fd, &st) != 0) return FileSystemKind::kUnknown;
  return is_kernel_type(st) ? FileSystemKind::kKernel : FileSystemKind::kOrdinary;
}

FileSystemKind file_system_kind(const std::string& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) return FileSystemKind::kUnknown;
  return is_kernel_type(st) ? FileSystemKind::kKernel : FileSystemKind::kOrdinary;
}

}  // namespace quarveld::posix

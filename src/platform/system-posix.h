// What the POSIX disk (disk-posix.cpp) shares with the file of its own
// system (system-linux.cpp): the owned file descriptor, and the calls that
// a port to another POSIX system writes anew because POSIX leaves them out
// (statx, fallocate, the list of device drivers, the error codes beyond
// POSIX's).
//
// Only the -posix files, their system's file and their tests include this
// header.
#pragma once

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace quarveld {

// Descriptor: one open file descriptor, owned.
//
// It closes its descriptor once: when it is destroyed, or earlier by
// close(), which hands the system's answer to the caller (a file system
// that writes late, NFS, FUSE, a quota, may report a lost write only
// there).  It can be moved but not copied, so that every descriptor the
// program opens has exactly one owner, whatever path (an exception, a
// failed allocation) leaves the code that opened it.
class Descriptor {
 public:
  Descriptor() = default;
  // Takes `fd` over; a negative number owns nothing.
  explicit Descriptor(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      discard();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { discard(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Closes the descriptor now: 0, or the errno of the failed close.  The
  // descriptor is gone either way (the system frees it even when the close
  // fails), so it is never closed twice.  An interrupted close has closed
  // it too; the interruption is no failure of the file.
  int close() noexcept {
    int fd = std::exchange(fd_, -1);
    if (fd < 0 || ::close(fd) == 0 || errno == EINTR) return 0;
    return errno;
  }

  // Gives the descriptor up to a new owner (fdopendir, say); owns nothing after.
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  void discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

namespace posix {

// The error number of an errno that only this system has (a drive without
// a medium, a file system found damaged), 0 for any other.
int own_error_number(int system_error);

// stat of `real` (links followed) that also tells whether the file there
// may only grow (an append-only file, chattr +a: the system refuses to cut
// it, even to the superuser), in one look, without opening the file;
// `may_only_grow` is false where the system cannot tell.  0, or -1 with
// errno set as stat sets it.
int status_at(const std::string& real, struct stat& st, bool& may_only_grow);

// Has the file system set room aside for `size` bytes of the file open as
// `fd` from offset `from` on, without changing its length: raises 61 when
// it has no such room; does nothing where it cannot set room aside (a
// device, a file system without the means).
void reserve_room(int fd, std::uint64_t from, std::size_t size);

// Whether the character device `device` is a terminal, told without
// opening it: opening a serial line raises its modem lines.
bool is_terminal_device(dev_t device);

// Whether the file open as `fd`, or the file or folder at `path` (links
// followed), is on one of the kernel's own file systems (/proc, /sys,
// devpts, ...), whose files are the kernel's settings and state, never a
// listing or a target: writing one as the superuser changes the system.
// kUnknown where the system cannot tell (statfs failed), taken for an
// ordinary file system but not remembered as one.
enum class FileSystemKind { kOrdinary, kKernel, kUnknown };
FileSystemKind file_system_kind(int fd);
FileSystemKind file_system_kind(const std::string& path);

}  // namespace posix

}  // namespace quarveld

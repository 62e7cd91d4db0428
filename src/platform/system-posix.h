// Descriptor: one open descriptor of a POSIX system, owned.
//
// It closes its descriptor once: when it is destroyed, or earlier by
// close(), which hands the system's answer to the caller (a file system
// that writes late, NFS, FUSE, a quota, may report a lost write only
// there).  It can be moved but not copied, so that every descriptor the
// program opens has exactly one owner, whatever path (an exception, a
// failed allocation) leaves the code that opened it.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <utility>

namespace quarveld {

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

}  // namespace quarveld

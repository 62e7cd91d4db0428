#include "platform/standard_output-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/end_signals-posix.h"
#include "platform/job_control-posix.h"
#include "platform/terminal_modes-posix.h"

namespace quarveld::posix {

namespace {

// Hands every byte to the descriptor, with as few writes as the system
// allows (one, unless a write is cut short or the descriptor is full);
// gives false when the reader has gone away, the descriptor fails, or it
// has no room before the run is asked to end.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_until_writable(fd)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;  // a signal's handler ran; a request is looked at by the wait
    } else {
      return false;
    }
  }
  return true;
}

// Whether two descriptors reach the same file: one terminal, one pipe, one log.
bool same_file(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Standard output's terminal opened once more, for writes that do not
// block; -1 when it cannot be (the writes then go to standard output
// itself, after waiting for room).  Opened anew rather than made
// non-blocking, as that would change the descriptor that the shell and the
// run's standard input and error share.
int open_terminal_again() {
  char name[PATH_MAX];
  if (::ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return -1;
  int fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!same_file(fd, STDOUT_FILENO)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

StandardOutput::StandardOutput(bool terminal) : terminal_(terminal) {
  // The check's report on a terminal writes through a descriptor of its
  // own too, so that a stopped terminal cannot hold its end either.
  if (::isatty(STDOUT_FILENO) == 1) terminal_fd_ = open_terminal_again();
  if (!terminal_) return;
  looking_after_ = true;
  watch_job_control();
  look_after_echo();
}

StandardOutput::~StandardOutput() {
  give_back();
  if (terminal_fd_ >= 0) ::close(terminal_fd_);
}

void StandardOutput::write(std::string_view bytes) {
  bool written = false;
  if (terminal_fd_ >= 0) {
    written = write_all(terminal_fd_, bytes);
  } else if (::isatty(STDOUT_FILENO) == 1) {
    // A write that blocks may still wait while the terminal is stopped, but
    // never starts without room.
    written = wait_until_writable(STDOUT_FILENO) && write_all(STDOUT_FILENO, bytes);
  } else {
    written = write_all(STDOUT_FILENO, bytes);
  }
  if (!written) failed_ = true;
}

void StandardOutput::report_end(std::string_view line) {
  if (!failed_ && same_file(STDOUT_FILENO, STDERR_FILENO)) return;
  write_all(STDERR_FILENO, line);
}

WindowSize StandardOutput::window_size() {
  if (take_window_change() || !size_known_) {
    size_ = read_window_size();
    size_known_ = true;
  }
  return size_;
}

bool StandardOutput::take_repaint_request() {
  return posix::take_repaint_request();
}

void StandardOutput::give_back() {
  if (!looking_after_) return;
  looking_after_ = false;
  stop_watching_job_control();
  stop_looking_after_echo();
}

}  // namespace quarveld::posix

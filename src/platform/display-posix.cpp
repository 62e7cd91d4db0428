// Standard output on a POSIX system, as the displays' sink.

#include <errno.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/display.h"
#include "platform/report_display.h"
#include "platform/terminal_display.h"
#include "platform/transcript_display.h"

namespace quarveld {

namespace {

// Hands every byte to the descriptor, with as few writes as the system
// allows (one, unless a write is cut short); gives false when the reader has
// gone away or the descriptor fails.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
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

// Standard output.  A failed write ends nothing, but it is remembered: the
// console may then have shown nothing at all.
class StandardOutput : public TerminalSink {
 public:
  void write(std::string_view bytes) override {
    if (!write_all(STDOUT_FILENO, bytes)) failed_ = true;
  }

  void report_end(std::string_view line) override {
    if (!failed_ && same_file(STDOUT_FILENO, STDERR_FILENO)) return;
    write_all(STDERR_FILENO, line);
  }

  WindowSize window_size() override {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_row, ws.ws_col};
  }

  bool take_repaint_request() override { return false; }

 private:
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Display> make_standard_output_display() {
  if (::isatty(STDOUT_FILENO)) {
    return std::make_unique<TerminalDisplay>(std::make_unique<StandardOutput>());
  }
  return std::make_unique<TranscriptDisplay>(std::make_unique<StandardOutput>());
}

std::unique_ptr<Display> make_report_display() {
  return std::make_unique<ReportDisplay>(std::make_unique<StandardOutput>(),
                                         ::isatty(STDOUT_FILENO) != 0);
}

}  // namespace quarveld

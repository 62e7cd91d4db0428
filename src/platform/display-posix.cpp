// Standard output on a POSIX system, as the displays' sink.

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

#include "platform/display.h"
#include "platform/report_display.h"
#include "platform/terminal_display.h"
#include "platform/transcript_display.h"

namespace quarveld {

namespace {

// Standard output: every byte handed to the descriptor, with as few writes
// as the system allows (one, unless a write is cut short).  Gives up
// silently when the reader has gone away or the descriptor fails.
class StandardOutput : public TerminalSink {
 public:
  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  WindowSize window_size() override {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_row, ws.ws_col};
  }

  bool take_repaint_request() override { return false; }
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

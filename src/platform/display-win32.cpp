// Standard output on Windows, as the displays' sink.
//
// In a console the screen is painted with the console's virtual-terminal
// sequences: each paint is one WriteConsoleW call, so no sequence reaches
// the console in pieces, and the glyphs arrive as UTF-16.  The console's
// modes are given back at the end.  Redirected to a file or a pipe, the
// transcript's bytes go out with WriteFile.

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/terminal_display.h"
#include "platform/transcript_display.h"
#include "platform/win32.h"

namespace quarveld {

namespace {

class ConsoleOutput : public TerminalSink {
 public:
  ConsoleOutput(HANDLE console, DWORD mode) : console_(console), saved_mode_(mode) {
    ::SetConsoleMode(console_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  ~ConsoleOutput() override { ::SetConsoleMode(console_, saved_mode_); }
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    int size = static_cast<int>(bytes.size());
    wide_.resize(bytes.size());
    int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide_.data(), size);
    const wchar_t* next = wide_.data();
    while (n > 0) {
      DWORD wrote = 0;
      if (!::WriteConsoleW(console_, next, static_cast<DWORD>(n), &wrote, nullptr) || wrote == 0) {
        return;
      }
      next += wrote;
      n -= static_cast<int>(wrote);
    }
  }

  WindowSize window_size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console_, &info)) return {};
    return {info.srWindow.Bottom - info.srWindow.Top + 1,
            info.srWindow.Right - info.srWindow.Left + 1};
  }

  bool take_repaint_request() override { return false; }

 private:
  HANDLE console_;
  DWORD saved_mode_;
  std::wstring wide_;
};

// A file or a pipe: every byte, or as many as it takes before it fails.
class FileOutput : public OutputSink {
 public:
  explicit FileOutput(HANDLE file) : file_(file) {}

  void write(std::string_view bytes) override {
    while (!bytes.empty() && file_ != nullptr && file_ != INVALID_HANDLE_VALUE) {
      DWORD wrote = 0;
      if (!::WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) ||
          wrote == 0) {
        return;
      }
      bytes.remove_prefix(wrote);
    }
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<Display> make_standard_output_display() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetConsoleMode(out, &mode)) {
    return std::make_unique<TerminalDisplay>(std::make_unique<ConsoleOutput>(out, mode));
  }
  return std::make_unique<TranscriptDisplay>(std::make_unique<FileOutput>(out));
}

}  // namespace quarveld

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
#include "platform/report_display.h"
#include "platform/terminal_display.h"
#include "platform/transcript_display.h"
#include "platform/win32.h"

namespace quarveld {

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Every byte to a file or a pipe, or false when it fails.
bool write_all(HANDLE file, std::string_view bytes) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD wrote = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) ||
        wrote == 0) {
      return false;
    }
    bytes.remove_prefix(wrote);
  }
  return true;
}

// UTF-8 text to a console, each piece in one call; false when it fails.
bool write_console(HANDLE console, std::string_view bytes, std::wstring& wide) {
  if (bytes.empty()) return true;
  int size = static_cast<int>(bytes.size());
  wide.resize(bytes.size());
  int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, wide.data(), size);
  const wchar_t* next = wide.data();
  while (n > 0) {
    DWORD wrote = 0;
    if (!::WriteConsoleW(console, next, static_cast<DWORD>(n), &wrote, nullptr) || wrote == 0) {
      return false;
    }
    next += wrote;
    n -= static_cast<int>(wrote);
  }
  return true;
}

// Whether standard error reaches what standard output reaches: the same
// console, or the same file.
bool error_output_is_standard_output() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (is_console(out) || is_console(err)) return is_console(out) && is_console(err);
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return ::GetFileInformationByHandle(out, &a) && ::GetFileInformationByHandle(err, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The end-of-run report on standard error, unless the sysop sees it on the
// console already.
void report_to_standard_error(std::string_view line, bool console_failed, std::wstring& wide) {
  if (!console_failed && error_output_is_standard_output()) return;
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (is_console(err)) {
    write_console(err, line, wide);
  } else {
    write_all(err, line);
  }
}

class ConsoleOutput : public TerminalSink {
 public:
  ConsoleOutput(HANDLE console, DWORD mode) : console_(console), saved_mode_(mode) {
    ::SetConsoleMode(console_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  ~ConsoleOutput() override { ::SetConsoleMode(console_, saved_mode_); }
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  void write(std::string_view bytes) override {
    if (!write_console(console_, bytes, wide_)) failed_ = true;
  }

  void report_end(std::string_view line) override {
    report_to_standard_error(line, failed_, wide_);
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
  bool failed_ = false;
  std::wstring wide_;
};

// A file or a pipe: every byte, or as many as it takes before it fails.
class FileOutput : public OutputSink {
 public:
  explicit FileOutput(HANDLE file) : file_(file) {}

  void write(std::string_view bytes) override {
    if (!write_all(file_, bytes)) failed_ = true;
  }

  void report_end(std::string_view line) override {
    report_to_standard_error(line, failed_, wide_);
  }

 private:
  HANDLE file_;
  bool failed_ = false;
  std::wstring wide_;
};

}  // namespace

std::unique_ptr<Display> make_standard_output_display() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (is_console(out) && ::GetConsoleMode(out, &mode)) {
    return std::make_unique<TerminalDisplay>(std::make_unique<ConsoleOutput>(out, mode));
  }
  return std::make_unique<TranscriptDisplay>(std::make_unique<FileOutput>(out));
}

std::unique_ptr<Display> make_report_display() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (is_console(out) && ::GetConsoleMode(out, &mode)) {
    return std::make_unique<ReportDisplay>(std::make_unique<ConsoleOutput>(out, mode), true);
  }
  return std::make_unique<ReportDisplay>(std::make_unique<FileOutput>(out), false);
}

}  // namespace quarveld

// The console and the process on Windows: everything of the run's console,
// clock and process that is not the file system.
//
// The code is in these divisions, each opening with a comment of its own:
//
//   WRITING                WriteFile to a file or a pipe, WriteConsoleW to
//                          a console
//   THE CONSOLE'S CELLS    the painted screen as the console's own cells
//   THE DISPLAYS           which display standard output gets
//   BREAK KEY              Ctrl+C and Ctrl+Break (SetConsoleCtrlHandler)
//   CLOCK                  the local time of day and today's date
//   STANDARD STREAMS       the text of --help, --version and early errors
//   PROCESS SET-UP         no error boxes (SetErrorMode)
//   USAGE WORDS AND SHELL  the words of --help that are Windows' own

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "platform/platform.h"
#include "platform/system-win32.h"
#include "screen/cp437.h"
#include "screen/display.h"
#include "screen/display_choice.h"
#include "screen/report_display.h"
#include "screen/transcript_display.h"

namespace quarveld {

// ===========================================================================
// WRITING
//
// Redirected to a file or a pipe, standard output and standard error take
// bytes with WriteFile; a console takes UTF-16 text with WriteConsoleW.
// The end-of-run report goes to standard error unless the sysop sees the
// console's lines there already.
// ===========================================================================

namespace {

using win32::is_console;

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

// The end-of-run report on standard error, unless that is the console that
// shows the console's lines: a log file or a pipe gets it even when
// standard output goes there too, so that every shared log holds it once.
void report_to_standard_error(std::string_view line, bool console_failed, std::wstring& wide) {
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!console_failed && is_console(err) && is_console(::GetStdHandle(STD_OUTPUT_HANDLE))) return;
  if (is_console(err)) {
    write_console(err, line, wide);
  } else {
    write_all(err, line);
  }
}

}  // namespace

// ===========================================================================
// THE CONSOLE'S CELLS
//
// In a console the screen model is the console's own: a cell's PC colour is
// its console attribute (both have blue, green, red and bright as bits 0 to
// 3, on black), its byte the code page 437 glyph, and the cursor goes where
// the screen has it.  Each refresh writes the rows that changed with one
// WriteConsoleOutputW call; the console's colours are given back at the
// end.  The console has no blink: colours 16 to 31 show steady.  The
// check's report goes to the console as UTF-16 text, each line in one
// WriteConsoleW call, coloured by the console's text attributes: never an
// escape sequence, which a console before Windows 10 shows as text.
// ===========================================================================

namespace {

// The console as a sink of UTF-8 text, coloured by its text attributes
// (SetConsoleTextAttribute), never by escape sequences: a console before
// Windows 10 refuses virtual-terminal mode, and Wine's console counts a
// sequence's bytes as cells.
class ConsoleOutput : public TerminalSink {
 public:
  ConsoleOutput(HANDLE console, DWORD mode) : console_(console), saved_mode_(mode) {
    ::SetConsoleMode(console_, mode | ENABLE_PROCESSED_OUTPUT);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(console_, &info)) saved_attributes_ = info.wAttributes;
  }
  ~ConsoleOutput() override {
    ::SetConsoleTextAttribute(console_, saved_attributes_);
    ::SetConsoleMode(console_, saved_mode_);
  }

  // The PC colour as the console's attribute (blue, green, red and bright
  // are bits 0 to 3 of both), on the console's own background.
  void set_text_colour(int colour) override {
    WORD attributes = colour < 0 ? saved_attributes_
                                 : static_cast<WORD>((saved_attributes_ & 0xF0) | (colour & 15));
    ::SetConsoleTextAttribute(console_, attributes);
  }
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
  WORD saved_attributes_ = FOREGROUND_BLUE | FOREGROUND_GREEN | FOREGROUND_RED;
  bool failed_ = false;
  std::wstring wide_;
};

// The glyph of each PC byte as one UTF-16 unit: all of them lie in the
// Basic Multilingual Plane.
std::array<wchar_t, 256> pc_glyphs() {
  std::array<wchar_t, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    std::string_view utf8 = cp437_glyph(static_cast<unsigned char>(b));
    wchar_t unit = L'?';
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &unit, 1);
    glyphs[static_cast<std::size_t>(b)] = unit;
  }
  return glyphs;
}

// The screen model painted on the console's own cells.
class ConsoleDisplay : public Display {
 public:
  ConsoleDisplay(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info)
      : console_(console), saved_attributes_(info.wAttributes), glyphs_(pc_glyphs()) {}

  void line_written(std::string_view, LineKind) override {}

  void refresh(const Screen& screen) override {
    if (!painted_ || screen.clear_count() != clears_seen_) wipe(screen);
    int first = 0;
    int last = -1;
    for (int r = 1; r <= Screen::kRows; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        CHAR_INFO cell = cell_of(screen.at(r, c));
        CHAR_INFO& shown = shown_[index(r, c)];
        if (cell.Char.UnicodeChar != shown.Char.UnicodeChar ||
            cell.Attributes != shown.Attributes) {
          shown = cell;
          if (last < 0) first = r;
          last = r;
        }
      }
    }
    if (last >= first) {
      // The changed rows, whole, in one call.
      SMALL_RECT region{0, static_cast<SHORT>(first - 1), Screen::kColumns - 1,
                        static_cast<SHORT>(last - 1)};
      if (!::WriteConsoleOutputW(console_, &shown_[index(first, 1)],
                                 COORD{Screen::kColumns, static_cast<SHORT>(last - first + 1)},
                                 COORD{0, 0}, &region)) {
        failed_ = true;
      }
    }
    ::SetConsoleCursorPosition(console_, COORD{static_cast<SHORT>(screen.column() - 1),
                                               static_cast<SHORT>(screen.row() - 1)});
  }

  // The last screen in full, and the console's colours back for the shell.
  void finish(const Screen& screen) override {
    painted_ = false;
    refresh(screen);
    ::SetConsoleTextAttribute(console_, saved_attributes_);
  }

  // The line as the transcript has it: PC bytes as their glyphs, with the
  // line end.
  void report_end(std::string_view line) override {
    std::string text;
    append_transcript_line(line, LineKind::kMessage, text_line_end(), text);
    report_to_standard_error(text, failed_, wide_);
  }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * Screen::kColumns + (column - 1));
  }

  CHAR_INFO cell_of(const Screen::Cell& cell) const {
    CHAR_INFO info{};
    info.Char.UnicodeChar = glyphs_[cell.byte];
    info.Attributes = static_cast<WORD>(cell.colour & 15);
    return info;
  }

  // The whole console buffer black and empty, as after clearing the screen;
  // every cell of the screen is painted anew.
  void wipe(const Screen& screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(console_, &info)) {
      DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
      DWORD done = 0;
      ::FillConsoleOutputCharacterW(console_, L' ', cells, COORD{0, 0}, &done);
      ::FillConsoleOutputAttribute(console_, 0, cells, COORD{0, 0}, &done);
      // The window to the buffer's top, where the screen is written, as
      // clearing the screen does.
      SMALL_RECT window = info.srWindow;
      SHORT height = static_cast<SHORT>(window.Bottom - window.Top);
      SHORT width = static_cast<SHORT>(window.Right - window.Left);
      window = SMALL_RECT{0, 0, width, height};
      ::SetConsoleWindowInfo(console_, TRUE, &window);
    }
    for (CHAR_INFO& cell : shown_) {
      cell.Char.UnicodeChar = L' ';
      cell.Attributes = 0xffff;  // matches no colour: every cell is written
    }
    clears_seen_ = screen.clear_count();
    painted_ = true;
  }

  HANDLE console_;
  WORD saved_attributes_;
  std::array<wchar_t, 256> glyphs_;
  std::vector<CHAR_INFO> shown_ = std::vector<CHAR_INFO>(Screen::kRows * Screen::kColumns);
  bool painted_ = false;
  unsigned clears_seen_ = 0;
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

// ===========================================================================
// THE DISPLAYS
//
// A console gets its cells painted; a file or a pipe the transcript; the
// check's report is lines either way.
// ===========================================================================

std::unique_ptr<Display> make_standard_output_display() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (is_console(out) && ::GetConsoleScreenBufferInfo(out, &info)) {
    return std::make_unique<ConsoleDisplay>(out, info);
  }
  return std::make_unique<TranscriptDisplay>(std::make_unique<FileOutput>(out), text_line_end());
}

std::unique_ptr<Display> make_report_display() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (is_console(out) && ::GetConsoleMode(out, &mode)) {
    OutputFacts facts;
    facts.terminal = true;
    facts.term = std::getenv("TERM");
    facts.no_color = std::getenv("NO_COLOR");
    ReportColours colours = report_in_colour(facts) ? ReportColours::kBySink : ReportColours::kNone;
    return std::make_unique<ReportDisplay>(std::make_unique<ConsoleOutput>(out, mode), colours,
                                           text_line_end());
  }
  return std::make_unique<ReportDisplay>(std::make_unique<FileOutput>(out), ReportColours::kNone,
                                         text_line_end());
}

// ===========================================================================
// BREAK KEY
//
// Ctrl+C and Ctrl+Break in a console.  The system calls the handler on a
// thread of its own, so the request is an atomic flag.
// ===========================================================================

namespace {

std::atomic<bool> g_break_requested{false};

BOOL WINAPI on_control(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_break_requested.store(true);
  return TRUE;  // handled: the run ends at its next console item
}

class ConsoleBreakKey : public BreakKey {
 public:
  ConsoleBreakKey() { ::SetConsoleCtrlHandler(on_control, TRUE); }
  ~ConsoleBreakKey() override { ::SetConsoleCtrlHandler(on_control, FALSE); }

  int take_request() override {
    return g_break_requested.exchange(false) ? exit_status::kBreak : 0;
  }

  void discard_typeahead() override {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode)) {
      ::FlushConsoleInputBuffer(input);
    }
  }
};

}  // namespace

std::unique_ptr<BreakKey> make_interrupt_break_key() {
  return std::make_unique<ConsoleBreakKey>();
}

// ===========================================================================
// CLOCK
// ===========================================================================

namespace {

class SystemClock : public Clock {
 public:
  double seconds_since_midnight() override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
  }

  CalendarDate today() override {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return CalendarDate{now.wYear, now.wMonth, now.wDay};
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

// ===========================================================================
// STANDARD STREAMS
//
// Text on Windows: lines end with CR LF.  The bytes go out with WriteFile
// as they are formed here, so that no C run-time library adds a CR of its
// own.
// ===========================================================================

std::string_view text_line_end() {
  return "\r\n";
}

namespace {

bool write_text(DWORD which, std::string_view text) {
  std::string bytes = with_text_line_ends(text);
  return write_all(::GetStdHandle(which), bytes);
}

}  // namespace

bool write_standard_output(std::string_view text) {
  return write_text(STD_OUTPUT_HANDLE, text);
}

void write_standard_error(std::string_view text) {
  write_text(STD_ERROR_HANDLE, text);
}

// ===========================================================================
// PROCESS SET-UP
// ===========================================================================

void prepare_process() {
  // A drive that is not ready, or a medium that fails, is reported to the
  // program as an error code instead of a message box that waits for the
  // user.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// ===========================================================================
// USAGE WORDS AND SHELL
//
// Ctrl+C and Ctrl+Break are the keys that end a run from outside (Windows
// has no SIGHUP, SIGQUIT or SIGTERM); the manual is a text file in the zip,
// beside the program; the sysop's shell is the command prompt.
// ===========================================================================

std::string_view usage_outside_end_statuses() {
  return "130 ended by Ctrl+C or Ctrl+Break";
}

std::string_view usage_manual_pointer() {
  return "The manual is quarveld.txt, beside quarveld.exe in its zip.\n";
}

CommandShell system_command_shell() {
  return CommandShell::kCommandPrompt;
}

// A name that Windows gives to a device (CON, PRN, COM1, ...) is what stands
// where a file should be; a ":" anywhere but after the drive letter would
// name a stream of a file.
std::string_view special_file_kinds() {
  return "a device";
}

bool paths_have_drive_letters() {
  return true;
}

std::string_view unusable_name_characters() {
  return "\"*\", \"?\", \"<\", \">\", \"|\", a double quote, a control character or a NUL "
         "byte, or a \":\" but after the drive letter";
}

}  // namespace quarveld

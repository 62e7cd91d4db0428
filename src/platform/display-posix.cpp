// Standard output on a POSIX system, as the displays' sink, and the
// terminal looked after while the run uses it.
//
// While the run owns the terminal, typed keys are not echoed: they would
// land in the status area.  The terminal's echo comes back when the run
// ends, however it ends through the console (completion, abort, the break
// key, a kill signal that ends the run like it), and while the run is
// stopped (Ctrl+Z).  The window's size is kept until SIGWINCH says that it
// changed; after SIGWINCH and SIGCONT what the window shows is painted
// again in full.

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/display.h"
#include "platform/display_choice.h"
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

// The shortest time between two repaints: a screen a sixtieth of a second
// old is never seen, and the run does not wait for the terminal.
constexpr std::chrono::milliseconds kFrame{16};

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers set atomic flags");

// Shared with the signal handlers.
volatile sig_atomic_t g_looking_after = 0;  // the run looks after the terminal
volatile sig_atomic_t g_echo_taken = 0;     // echo is off by the run's doing
tcflag_t g_found_echo = 0;                  // the echo flags as the run found them
std::atomic<bool> g_resized{false};
std::atomic<bool> g_repaint{false};

bool owns_terminal() {
  pid_t group = ::tcgetpgrp(STDOUT_FILENO);
  return group != -1 && group == ::getpgrp();
}

// Turns echo off, when the run owns the terminal and echo is not off by its
// doing already.  Async-signal-safe.
void take_echo() {
  if (!g_looking_after || g_echo_taken || !owns_terminal()) return;
  termios settings;
  if (::tcgetattr(STDOUT_FILENO, &settings) != 0) return;
  g_found_echo = settings.c_lflag & (ECHO | ECHONL);
  settings.c_lflag &= ~(ECHO | ECHONL);
  if (::tcsetattr(STDOUT_FILENO, TCSANOW, &settings) == 0) g_echo_taken = 1;
}

// Gives the echo back as it was found; also from the background, where the
// terminal would otherwise stop the process for changing its settings.
// Async-signal-safe.
void give_echo_back() {
  if (!g_echo_taken) return;
  g_echo_taken = 0;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  termios settings;
  if (::tcgetattr(STDOUT_FILENO, &settings) == 0) {
    settings.c_lflag = (settings.c_lflag & ~(ECHO | ECHONL)) | g_found_echo;
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &settings);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

extern "C" void on_window_change(int) {
  g_resized = true;
  g_repaint = true;
}

extern "C" void on_continue(int) {
  int saved_errno = errno;
  g_repaint = true;
  take_echo();
  errno = saved_errno;
}

struct sigaction g_stop_action;

// Ctrl+Z: echo back for the shell, then stop as the key asks; the run goes
// on here when it is continued, and on_continue takes the echo again.
extern "C" void on_stop(int) {
  int saved_errno = errno;
  give_echo_back();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  ::raise(SIGTSTP);
  // Continued, or never stopped (the system drops the stop of a job that
  // no shell could continue): the run looks after the terminal again.
  ::sigaction(SIGTSTP, &g_stop_action, nullptr);
  take_echo();
  g_repaint = true;
  errno = saved_errno;
}

// The handler for `number`, unless the signal was ignored when the run
// started (a job started so stays so); `previous` keeps what was there.
void install(int number, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  ::sigaction(number, &action, nullptr);
}

WindowSize read_window_size() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

// Standard output.  A failed write ends nothing, but it is remembered: the
// console may then have shown nothing at all.  On a terminal (`terminal`
// true) it looks after the terminal as said at the top.
class StandardOutput : public TerminalSink {
 public:
  explicit StandardOutput(bool terminal) : terminal_(terminal) {
    if (!terminal_) return;
    g_looking_after = 1;
    install(SIGWINCH, on_window_change, previous_winch_);
    install(SIGCONT, on_continue, previous_cont_);
    g_stop_action.sa_handler = on_stop;
    sigemptyset(&g_stop_action.sa_mask);
    g_stop_action.sa_flags = SA_RESTART;
    install(SIGTSTP, on_stop, previous_tstp_);
    take_echo();
  }
  ~StandardOutput() override { give_back(); }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  void write(std::string_view bytes) override {
    if (!write_all(STDOUT_FILENO, bytes)) failed_ = true;
  }

  void report_end(std::string_view line) override {
    if (!failed_ && same_file(STDOUT_FILENO, STDERR_FILENO)) return;
    write_all(STDERR_FILENO, line);
  }

  WindowSize window_size() override {
    if (g_resized.exchange(false) || !size_known_) {
      size_ = read_window_size();
      size_known_ = true;
    }
    return size_;
  }

  bool take_repaint_request() override { return g_repaint.exchange(false); }

  void give_back() override {
    if (!terminal_ || !g_looking_after) return;
    g_looking_after = 0;
    ::sigaction(SIGTSTP, &previous_tstp_, nullptr);
    ::sigaction(SIGCONT, &previous_cont_, nullptr);
    ::sigaction(SIGWINCH, &previous_winch_, nullptr);
    give_echo_back();
  }

 private:
  bool terminal_;
  bool failed_ = false;
  bool size_known_ = false;
  WindowSize size_;
  struct sigaction previous_winch_ {};
  struct sigaction previous_cont_ {};
  struct sigaction previous_tstp_ {};
};

// Blocks every signal in the calling thread while it lives, so that a
// thread started meanwhile takes none of them: they stay with the run's
// own thread, whose handlers act on them.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// What a display is chosen by, but the window's size.
OutputFacts standard_output_facts() {
  OutputFacts facts;
  facts.terminal = ::isatty(STDOUT_FILENO) == 1;
  facts.term = ::getenv("TERM");
  facts.no_color = ::getenv("NO_COLOR");
  return facts;
}

}  // namespace

std::unique_ptr<Display> make_standard_output_display() {
  OutputFacts facts = standard_output_facts();
  if (facts.terminal) facts.window = read_window_size();
  auto output = std::make_unique<StandardOutput>(facts.terminal);
  DisplayForm form = choose_display_form(facts);
  if (form == DisplayForm::kTranscript)
    return std::make_unique<TranscriptDisplay>(std::move(output));
  SignalsHeld held;
  TerminalDisplay::Options options;
  options.colour = form == DisplayForm::kPainted;
  options.frame = kFrame;
  return std::make_unique<TerminalDisplay>(std::move(output), options);
}

std::unique_ptr<Display> make_report_display() {
  return std::make_unique<ReportDisplay>(std::make_unique<StandardOutput>(false),
                                         report_in_colour(standard_output_facts()));
}

}  // namespace quarveld

// The terminal and the process on a POSIX system: everything of the run's
// console, clock and process that is not the file system.
//
// The code is in these divisions, each opening with a comment of its own:
//
//   SIGNALS THAT END A RUN   every signal whose default action would end
//                            the process is caught and recorded; the break
//                            key is that record
//   ECHO AND WINDOW SIZE     the terminal's settings (termios) and its
//                            window (TIOCGWINSZ)
//   JOB CONTROL              SIGTSTP, SIGCONT and SIGWINCH while the run
//                            paints on a terminal
//   THE STANDARD-OUTPUT SINK the displays' bytes to file descriptor 1, the
//                            report of the run's end to descriptor 2; no
//                            write holds off a signal that ends the run
//   THE DISPLAYS             which display standard output gets
//   CLOCK                    the local time of day and today's date
//   STANDARD STREAMS         the text of --help, --version and early errors
//   PROCESS SET-UP           descriptors 0 to 2, SIGPIPE and SIGXFSZ
//   USAGE WORDS AND SHELL    the words of --help that are this system's own

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "screen/display.h"
#include "screen/display_choice.h"
#include "screen/output_sink.h"
#include "screen/report_display.h"
#include "screen/terminal_display.h"
#include "screen/transcript_display.h"

namespace quarveld {

// ===========================================================================
// SIGNALS THAT END A RUN
//
// Every signal that would end the process by its default action and can be
// caught (but SIGPIPE and SIGXFSZ, which prepare_process ignores) is caught
// instead and recorded; the run then ends at its next console item, with
// status 128 + the signal's number, so a block being written is always
// written whole.  A signal the process was started with ignored (nohup, a
// background job of a script) stays ignored.  A fault of the program's own
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS that no other process
// sent) is handed back to whatever handled it before: it cannot be carried
// on from.
//
// The one wait that a write to standard output may make,
// wait_until_writable, lets these signals through and gives way to them.
// ===========================================================================

namespace {

// How long the run's last writes may wait for standard output once the run
// has been asked to end: with the rest of the pass, the run ends within
// half a second of the signal.
constexpr long kGraceNanoseconds = 400'000'000;

// The signals whose default action ends the process, apart from SIGKILL
// (which cannot be caught) and SIGPIPE and SIGXFSZ (ignored: a closed pipe
// and a file-size limit fail a write instead).
constexpr std::initializer_list<int> kEndingSignals = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// Faults of the program's own come with these, from the processor.
bool is_fault_signal(int number) {
  return number == SIGSEGV || number == SIGBUS || number == SIGILL || number == SIGFPE ||
         number == SIGTRAP || number == SIGSYS;
}

constexpr int kMostSignals = 129;  // above every signal number of the systems we run on

// Shared with the handler.
volatile sig_atomic_t g_requested_by = 0;  // the first request not taken yet
volatile sig_atomic_t g_ever_requested = 0;
struct sigaction g_before[kMostSignals];  // what handled each signal before
sigset_t g_caught;                        // the signals the handler records

extern "C" void on_end_signal(int number, siginfo_t* info, void*) {
  // si_code 0 or below: sent by a process (kill, sigqueue, raise, a timer
  // of its own); above: by the kernel, which for a fault signal means the
  // program itself faulted.
  if (is_fault_signal(number) && info != nullptr && info->si_code > 0) {
    ::sigaction(number, &g_before[number], nullptr);
    return;  // the faulting instruction runs again, and faults for good
  }
  if (g_requested_by == 0) g_requested_by = number;
  g_ever_requested = 1;
}

// One sigaction installs the handler and gives what handled the signal
// before; a signal that was ignored gets that back (the signals are blocked
// meanwhile, and setting SIG_IGN discards one that came).
void catch_end_signal(int number) {
  if (number <= 0 || number >= kMostSignals) return;
  struct sigaction& before = g_before[number];
  struct sigaction action {};
  action.sa_sigaction = on_end_signal;
  sigemptyset(&action.sa_mask);
  // Reads and writes carry on: the run ends at its next console item.
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  if (::sigaction(number, &action, &before) != 0) return;
  // Whoever started the run wants it to live through a signal it ignored.
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) {
    ::sigaction(number, &before, nullptr);
    return;
  }
  sigaddset(&g_caught, number);
}

// Installs the handlers; once, before the run's first console item.
void catch_end_signals() {
  sigemptyset(&g_caught);
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  for (int number : kEndingSignals) catch_end_signal(number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) catch_end_signal(number);
#endif
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The number of the signal that asked for the end first and was not taken
// yet, and clears it; 0 when none did.
int take_end_request() {
  int number = g_requested_by;
  if (number != 0) g_requested_by = 0;
  return number;
}

long long monotonic_nanoseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// When the grace ends; 0 until a wait has seen a request.
long long g_grace_ends = 0;

// Waits until `fd` can take bytes without blocking, or a signal that ends
// the run comes.  Once a run has been asked to end, each wait lasts only as
// long as what is left of a short grace (0.4 s from the first such wait), so that the last screen
// still reaches a terminal that is merely slow, and a stopped one (Ctrl+S) never holds the end up.
// Gives false when `fd` cannot take bytes within that.
bool wait_until_writable(int fd) {
  if (fd < 0 || fd >= FD_SETSIZE) return false;
  // The ending signals are blocked between the look at the request and the
  // wait, and unblocked only during the wait itself (pselect's mask), so
  // that one that comes in between ends the wait instead of being missed.
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &g_caught, &before);
  sigset_t during = before;
  for (int number = 1; number < kMostSignals; ++number) {
    if (sigismember(&g_caught, number) == 1) sigdelset(&during, number);
  }
  bool writable = false;
  for (;;) {
    timespec limit{};
    timespec* timeout = nullptr;
    if (g_ever_requested) {
      long long at = monotonic_nanoseconds();
      if (g_grace_ends == 0) g_grace_ends = at + kGraceNanoseconds;
      long long left = g_grace_ends - at;
      if (left <= 0) break;
      limit.tv_sec = static_cast<time_t>(left / 1'000'000'000);
      limit.tv_nsec = static_cast<long>(left % 1'000'000'000);
      timeout = &limit;
    }
    fd_set out;
    FD_ZERO(&out);
    FD_SET(fd, &out);
    int ready = ::pselect(fd + 1, nullptr, &out, nullptr, timeout, &during);
    if (ready > 0) {
      writable = true;
      break;
    }
    // Each round but the last is a signal's doing: a request (the next
    // round has a limit) or a window change, Ctrl+Z and fg, a child.
    if (ready == 0 || errno != EINTR) break;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return writable;
}

// The break key: the terminal's interrupt key, and every other signal that
// would end the process.
class InterruptBreakKey : public BreakKey {
 public:
  InterruptBreakKey() { catch_end_signals(); }

  int take_request() override {
    int signal_number = take_end_request();
    return signal_number == 0 ? 0 : 128 + signal_number;
  }

  void discard_typeahead() override {
    // Only the terminal's foreground process group may flush its input; a
    // background job that tried would be stopped by SIGTTOU for good.
    // SIGTTOU is blocked meanwhile, so that a job sent to the background
    // between the look and the flush is not stopped either.
    sigset_t stop_signal;
    sigset_t before;
    sigemptyset(&stop_signal);
    sigaddset(&stop_signal, SIGTTOU);
    ::pthread_sigmask(SIG_BLOCK, &stop_signal, &before);
    if (::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()) {
      ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
};

}  // namespace

std::unique_ptr<BreakKey> make_interrupt_break_key() {
  return std::make_unique<InterruptBreakKey>();
}

// ===========================================================================
// ECHO AND WINDOW SIZE
//
// While the run looks after the terminal, typed keys are not echoed: they
// would land in the status area.  The echo (ECHO, ECHONL) comes back when
// the run lets go of the terminal, and while the run is stopped (JOB
// CONTROL).  take_echo and give_echo_back are async-signal-safe, for the
// job-control handlers.
// ===========================================================================

namespace {

// Shared with the signal handlers.
volatile sig_atomic_t g_looking_after = 0;  // the run looks after the terminal
volatile sig_atomic_t g_echo_taken = 0;     // echo is off by the run's doing
tcflag_t g_found_echo = 0;                  // the echo flags as the run found them

bool owns_terminal() {
  pid_t group = ::tcgetpgrp(STDOUT_FILENO);
  return group != -1 && group == ::getpgrp();
}

// Turns the echo off, when the run looks after the terminal, is in its
// foreground process group and has not turned it off already.
void take_echo() {
  if (!g_looking_after || g_echo_taken || !owns_terminal()) return;
  termios settings;
  if (::tcgetattr(STDOUT_FILENO, &settings) != 0) return;
  g_found_echo = settings.c_lflag & (ECHO | ECHONL);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (::tcsetattr(STDOUT_FILENO, TCSANOW, &settings) == 0) g_echo_taken = 1;
}

// Gives the echo back as the run found it; also from the background, where
// the terminal would otherwise stop the process (SIGTTOU) for changing its
// settings.
void give_echo_back() {
  if (!g_echo_taken) return;
  g_echo_taken = 0;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  termios settings;
  if (::tcgetattr(STDOUT_FILENO, &settings) == 0) {
    settings.c_lflag = (settings.c_lflag & ~static_cast<tcflag_t>(ECHO | ECHONL)) | g_found_echo;
    ::tcsetattr(STDOUT_FILENO, TCSANOW, &settings);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// From here on the run looks after standard output's terminal: the echo is
// taken now, and again by take_echo.
void look_after_echo() {
  g_looking_after = 1;
  take_echo();
}

// The run no longer looks after the terminal: the echo is given back, and
// take_echo does nothing any more.
void stop_looking_after_echo() {
  g_looking_after = 0;
  give_echo_back();
}

// Standard output's window as the terminal tells it; 0x0 when it does not.
WindowSize read_window_size() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

}  // namespace

// ===========================================================================
// JOB CONTROL
//
// Ctrl+Z (SIGTSTP) gives the terminal's echo back for the shell and stops
// the run as the key asks; when the run goes on (SIGCONT) it takes the echo
// again.  The window's size is read again after SIGWINCH, and after SIGWINCH
// and SIGCONT what the window shows can no longer be trusted: the display
// paints it again in full, at once.  A signal the run was started with
// ignored stays ignored.
// ===========================================================================

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers set atomic flags");

// Shared with the signal handlers.
std::atomic<bool> g_resized{false};
std::atomic<bool> g_repaint{false};
struct sigaction g_stop_action;
struct sigaction g_previous_winch;
struct sigaction g_previous_cont;
struct sigaction g_previous_tstp;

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
  // Continued, or never stopped (the kernel drops the stop of an orphaned
  // process group, which no shell could continue): the run looks after the
  // terminal again.
  ::sigaction(SIGTSTP, &g_stop_action, nullptr);
  take_echo();
  g_repaint = true;
  errno = saved_errno;
}

// The handler for `number`, unless the signal was ignored when the run
// started (a job started so stays so); `previous` keeps what was there.
void watch_signal(int number, void (*handler)(int), struct sigaction& previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  ::sigaction(number, &action, nullptr);
}

// Installs the handlers for SIGTSTP, SIGCONT and SIGWINCH.
void watch_job_control() {
  watch_signal(SIGWINCH, on_window_change, g_previous_winch);
  watch_signal(SIGCONT, on_continue, g_previous_cont);
  g_stop_action = {};
  g_stop_action.sa_handler = on_stop;
  sigemptyset(&g_stop_action.sa_mask);
  g_stop_action.sa_flags = SA_RESTART;
  watch_signal(SIGTSTP, on_stop, g_previous_tstp);
}

// Puts back what handled those signals before.
void stop_watching_job_control() {
  ::sigaction(SIGTSTP, &g_previous_tstp, nullptr);
  ::sigaction(SIGCONT, &g_previous_cont, nullptr);
  ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
}

// True, once, after the window's size changed.
bool take_window_change() {
  return g_resized.exchange(false);
}

}  // namespace

// ===========================================================================
// THE STANDARD-OUTPUT SINK
//
// Standard output as the displays' sink, and standard error for the report
// of the run's end.  A failed write ends nothing, but it is remembered: the
// console may then have shown nothing at all, and the report of the run's
// end goes to standard error as well.  On a terminal the sink looks after
// the terminal while the run uses it (ECHO AND WINDOW SIZE, JOB CONTROL).
//
// No write to either stream waits for ever: one that cannot take bytes now
// waits for room only until a signal asks the run to end, and then for the
// rest of a short grace (wait_until_writable), so that a terminal stopped
// with Ctrl+S, or a pipe, FIFO or socket that nobody reads (`| tee log` on
// a stopped terminal, a stalled logger), cannot hold the run's end.  A
// terminal is written through a file descriptor of the sink's own, opened
// with O_NONBLOCK.  A pipe or a socket is not opened again: O_NONBLOCK would
// belong to the open file description that other programs share (the shell,
// the others in `{ ...; } | tee`), so the sink waits until poll says it may
// write and then writes at most PIPE_BUF bytes, which a pipe with room
// takes without blocking.  A regular file or another device is written as
// it is: its writes do not wait for a reader.
// ===========================================================================

namespace {

// How a standard stream's descriptor takes writes.
enum class Stream {
  kTerminal,      // a terminal
  kPipeOrSocket,  // a pipe, a FIFO or a socket: waits while its reader does not read
  kFile,          // a regular file, or a device that is not a terminal
};

Stream stream_kind(int fd) {
  if (::isatty(fd) == 1) return Stream::kTerminal;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    return Stream::kPipeOrSocket;
  }
  return Stream::kFile;
}

// Hands every byte to the descriptor, with as few writes as the system
// allows (one, unless a write is cut short or the descriptor is full);
// gives false when the reader has gone away, the descriptor fails, or it
// has no room before the run is asked to end.  A descriptor with
// O_NONBLOCK waits for room in wait_until_writable.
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

// The same for a pipe, a FIFO or a socket without O_NONBLOCK: each write
// of at most PIPE_BUF bytes waits first until the descriptor has room for
// it, or the run is asked to end.  A transcript's piece is PIPE_BUF bytes
// at most, so it still goes out in one write, whole among other programs'.
bool write_when_writable(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!wait_until_writable(fd)) return false;
    std::size_t piece = bytes.size() < PIPE_BUF ? bytes.size() : PIPE_BUF;
    ssize_t n = ::write(fd, bytes.data(), piece);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// Writes to standard output or standard error (`fd`) as its kind asks.
bool write_stream(int fd, Stream kind, std::string_view bytes) {
  switch (kind) {
    case Stream::kTerminal:
      // A write that blocks may still wait while the terminal is stopped,
      // but never starts without room.
      return wait_until_writable(fd) && write_all(fd, bytes);
    case Stream::kPipeOrSocket:
      return write_when_writable(fd, bytes);
    case Stream::kFile:
      break;
  }
  return write_all(fd, bytes);
}

bool write_stream(int fd, std::string_view bytes) {
  return write_stream(fd, stream_kind(fd), bytes);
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
// itself, after waiting for room).  Opened anew rather than given
// O_NONBLOCK, as that flag belongs to the open file description that the
// shell and the run's standard input and error share.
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

class StandardOutput : public TerminalSink {
 public:
  // `terminal`: standard output is a terminal, which the sink looks after
  // (the echo, job control); its writes to a terminal never wait for ever
  // either way.
  explicit StandardOutput(bool terminal) : kind_(stream_kind(STDOUT_FILENO)) {
    // The check's report on a terminal writes through a descriptor of its
    // own too, so that a stopped terminal cannot hold its end either.
    if (kind_ == Stream::kTerminal) terminal_fd_ = open_terminal_again();
    if (!terminal) return;
    looking_after_ = true;
    watch_job_control();
    look_after_echo();
  }
  ~StandardOutput() override {
    give_back();
    if (terminal_fd_ >= 0) ::close(terminal_fd_);
  }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  void write(std::string_view bytes) override {
    bool written = terminal_fd_ >= 0 ? write_all(terminal_fd_, bytes)
                                     : write_stream(STDOUT_FILENO, kind_, bytes);
    if (!written) failed_ = true;
  }

  // Said on standard error unless that is the terminal that shows the
  // console's lines: a log file, a pipe, a socket (the journal) gets the
  // line even when standard output goes there too, so that every shared
  // log holds it once.
  void report_end(std::string_view line) override {
    Stream errors = stream_kind(STDERR_FILENO);
    if (!failed_ && errors == Stream::kTerminal && kind_ == Stream::kTerminal &&
        same_file(STDOUT_FILENO, STDERR_FILENO)) {
      return;
    }
    write_stream(STDERR_FILENO, errors, line);
  }

  WindowSize window_size() override {
    if (take_window_change() || !size_known_) {
      size_ = read_window_size();
      size_known_ = true;
    }
    return size_;
  }

  bool take_repaint_request() override { return g_repaint.exchange(false); }

  void give_back() override {
    if (!looking_after_) return;
    looking_after_ = false;
    stop_watching_job_control();
    stop_looking_after_echo();
  }

 private:
  Stream kind_;  // what standard output is
  bool looking_after_ = false;
  int terminal_fd_ = -1;  // the terminal opened again, not blocking; -1: standard output itself
  bool failed_ = false;
  bool size_known_ = false;
  WindowSize size_;
};

}  // namespace

// ===========================================================================
// THE DISPLAYS
//
// The painted screen on a terminal (in colour, or in the terminal's own
// colours), the transcript for a file, a pipe or a socket, and the check's
// report; all portable (src/screen), over the sink above.
// ===========================================================================

namespace {

// The shortest time between two repaints: a screen a sixtieth of a second
// old is never seen, and the run waits for the terminal no more than that.
constexpr std::chrono::milliseconds kFrame{16};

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
  if (form == DisplayForm::kTranscript) {
    return std::make_unique<TranscriptDisplay>(std::move(output), text_line_end());
  }
  TerminalDisplay::Options options;
  options.colour = form == DisplayForm::kPainted;
  options.frame = kFrame;
  return std::make_unique<TerminalDisplay>(std::move(output), text_line_end(), options);
}

std::unique_ptr<Display> make_report_display() {
  ReportColours colours = report_in_colour(standard_output_facts())
                              ? ReportColours::kEscapeSequences
                              : ReportColours::kNone;
  return std::make_unique<ReportDisplay>(std::make_unique<StandardOutput>(false), colours,
                                         text_line_end());
}

// ===========================================================================
// CLOCK
// ===========================================================================

namespace {

class SystemClock : public Clock {
 public:
  double seconds_since_midnight() override {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
           static_cast<double>(now.tv_nsec) / 1e9;
  }

  CalendarDate today() override {
    time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
  return std::make_unique<SystemClock>();
}

// ===========================================================================
// STANDARD STREAMS
//
// Text on POSIX systems: lines end with LF alone, as written.
// ===========================================================================

std::string_view text_line_end() {
  return "\n";
}

bool write_standard_output(std::string_view text) {
  return write_stream(STDOUT_FILENO, text);
}

void write_standard_error(std::string_view text) {
  write_stream(STDERR_FILENO, text);
}

// ===========================================================================
// PROCESS SET-UP
// ===========================================================================

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open gives the lowest free descriptor, which is this one.
      int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // A target that reaches the file-size limit (RLIMIT_FSIZE) of a batch job
  // must fail its write (EFBIG, a full disk), not end the process with half
  // a block in the file.
  ::signal(SIGXFSZ, SIG_IGN);
}

// ===========================================================================
// USAGE WORDS AND SHELL
//
// The signals that end a job, the manual page, and sed at hand.
// ===========================================================================

std::string_view usage_outside_end_statuses() {
  return "ended by a signal, 128 + its number (130 Ctrl+C, 129 SIGHUP, 131 SIGQUIT,\n"
         "143 SIGTERM)";
}

std::string_view usage_manual_pointer() {
  return "See quarveld(1).\n";
}

CommandShell system_command_shell() {
  return CommandShell::kPosixShell;
}

std::string_view special_file_kinds() {
  return "a pipe, a socket, a terminal or a device";
}

bool paths_have_drive_letters() {
  return false;
}

// Every byte but NUL may be in a name; the program itself refuses the
// wildcards.
std::string_view unusable_name_characters() {
  return "\"*\", \"?\" or a NUL byte";
}

}  // namespace quarveld

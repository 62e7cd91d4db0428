#include "platform/end_signals-posix.h"

#include <errno.h>
#include <signal.h>
#include <sys/select.h>
#include <time.h>

#include <initializer_list>

namespace quarveld::posix {

namespace {

// How long the run's last writes may wait for a terminal once it has been
// asked to end.
constexpr long kGraceNanoseconds = 500'000'000;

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
  // of its own); above: by the system, which for a fault signal means the
  // program itself faulted.
  if (is_fault_signal(number) && info != nullptr && info->si_code > 0) {
    ::sigaction(number, &g_before[number], nullptr);
    return;  // the faulting instruction runs again, and faults for good
  }
  if (g_requested_by == 0) g_requested_by = number;
  g_ever_requested = 1;
}

void install(int number) {
  if (number <= 0 || number >= kMostSignals) return;
  struct sigaction& before = g_before[number];
  if (::sigaction(number, nullptr, &before) != 0) return;
  // Whoever started the run wants it to live through a signal it ignored.
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_sigaction = on_end_signal;
  sigemptyset(&action.sa_mask);
  // Reads and writes carry on: the run ends at its next console item.
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  if (::sigaction(number, &action, nullptr) == 0) sigaddset(&g_caught, number);
}

timespec now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

long long nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// When the grace ends; 0 until a wait has seen a request.
long long g_grace_ends = 0;

}  // namespace

void catch_end_signals() {
  sigemptyset(&g_caught);
  for (int number : kEndingSignals) install(number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) install(number);
#endif
}

int take_end_request() {
  int number = g_requested_by;
  if (number != 0) g_requested_by = 0;
  return number;
}

bool wait_until_writable(int fd) {
  if (fd < 0 || fd >= FD_SETSIZE) return false;
  // The ending signals are held back between the look at the request and
  // the wait, and let through only during the wait itself, so that one
  // that comes in between ends the wait instead of being missed.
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
      long long at = nanoseconds(now());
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

}  // namespace quarveld::posix

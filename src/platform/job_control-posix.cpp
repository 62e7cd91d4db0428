#include "platform/job_control-posix.h"

#include <errno.h>
#include <signal.h>

#include <atomic>

#include "platform/terminal_modes-posix.h"

namespace quarveld::posix {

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

}  // namespace

void watch_job_control() {
  install(SIGWINCH, on_window_change, g_previous_winch);
  install(SIGCONT, on_continue, g_previous_cont);
  g_stop_action = {};
  g_stop_action.sa_handler = on_stop;
  sigemptyset(&g_stop_action.sa_mask);
  g_stop_action.sa_flags = SA_RESTART;
  install(SIGTSTP, on_stop, g_previous_tstp);
}

void stop_watching_job_control() {
  ::sigaction(SIGTSTP, &g_previous_tstp, nullptr);
  ::sigaction(SIGCONT, &g_previous_cont, nullptr);
  ::sigaction(SIGWINCH, &g_previous_winch, nullptr);
}

bool take_window_change() {
  return g_resized.exchange(false);
}

bool take_repaint_request() {
  return g_repaint.exchange(false);
}

}  // namespace quarveld::posix

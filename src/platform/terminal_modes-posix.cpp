#include "platform/terminal_modes-posix.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quarveld::posix {

namespace {

// Shared with the signal handlers.
volatile sig_atomic_t g_looking_after = 0;  // the run looks after the terminal
volatile sig_atomic_t g_echo_taken = 0;     // echo is off by the run's doing
tcflag_t g_found_echo = 0;                  // the echo flags as the run found them

bool owns_terminal() {
  pid_t group = ::tcgetpgrp(STDOUT_FILENO);
  return group != -1 && group == ::getpgrp();
}

}  // namespace

void look_after_echo() {
  g_looking_after = 1;
  take_echo();
}

void stop_looking_after_echo() {
  g_looking_after = 0;
  give_echo_back();
}

void take_echo() {
  if (!g_looking_after || g_echo_taken || !owns_terminal()) return;
  termios settings;
  if (::tcgetattr(STDOUT_FILENO, &settings) != 0) return;
  g_found_echo = settings.c_lflag & (ECHO | ECHONL);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  if (::tcsetattr(STDOUT_FILENO, TCSANOW, &settings) == 0) g_echo_taken = 1;
}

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

WindowSize read_window_size() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

}  // namespace quarveld::posix

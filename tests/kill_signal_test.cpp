// The signals that end a job, sent to the real program while it writes
// large blocks: SIGTERM (kill, timeout), SIGHUP (a closed terminal, a
// dropped SSH session), SIGQUIT and SIGINT, and the others whose default
// action would end the process (a scheduler's timer, SIGALRM; SIGUSR1,
// SIGUSR2; SIGVTALRM; and once each SIGXCPU, SIGPROF, the faults that
// another process sends, SIGPWR, the real-time signals, ...).  Each must
// end the run as the break key does, at its next console item, with status
// 128 + the signal's number, and the target must hold whole blocks only: a
// block is about 15 KB, so a signal that ended the process at once would
// often cut one (the system ends a write at a page boundary when the
// process is being killed).  A signal that the run was started with
// ignored must stay ignored.
//
// Standard output goes to a file, or to a pipe, a FIFO or a socket that
// nobody reads; the terminal's side of a signal is checked in
// tests/break_key_test.cpp.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/cases.h"
#include "support/process.h"
#include "support/test_board.h"
#include "support/transcript.h"

namespace quarveld {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::config_lines;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::PrintTo;  // table cases print as their names
using test::ProcessOptions;
using test::ProcessResult;
using test::run_bash_acting_when_grown;
using test::shell_quote;
using test::StandardOutput;
using test::TestBoard;

const std::string kBinary = QUARVELD_BINARY;
constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
constexpr int kPasses = 2000;

// An entry of 15 lines of about 1,000 characters, the most a block holds.
std::vector<std::string> big_block_lines() {
  std::vector<std::string> lines = {
      entry_line("BIGDOOR.ZIP", 999999, "01-01-95", std::string(960, 'e'))};
  for (int i = 1; i < 15; ++i) {
    lines.push_back(continuation_line(std::string(960, static_cast<char>('a' + i))));
  }
  return lines;
}

struct Board {
  explicit Board(int passes = kPasses) {
    board.write("DIRS/DIR001", dos_lines({"Heron Point BBS"}) + dos_lines(big_block_lines()) +
                                   dos_lines({entry_line("GULL.ARJ", 1200, "05-01-94", "Second"),
                                              entry_line("TERN.LZH", 900, "06-01-94", "Third")}));
    board.make_folder("UPLOADS");
    board.write_config(config_lines({.target = kTarget, .passes = passes}));
  }

  // Whether the target is whole blocks only; says how many in `blocks`.
  bool whole_blocks(std::size_t& blocks) const {
    std::string target = board.read(kTarget);
    std::string block = dos_lines(big_block_lines());
    blocks = target.size() / block.size();
    if (target.size() % block.size() != 0) return false;
    for (std::size_t i = 0; i < blocks; ++i) {
      if (target.compare(i * block.size(), block.size(), block) != 0) return false;
    }
    return true;
  }

  TestBoard board;
};

// Starts the program with `dispositions` (env's options for the signals)
// and sends it each of `signals` in turn once the target has grown past
// `bytes`, `pause` apart.  Gives how the program itself ended: an exit
// status, or death by a signal.
ProcessResult stopped_run(const Board& b, const std::string& dispositions,
                          const std::vector<int>& signals, std::uintmax_t bytes,
                          std::chrono::microseconds pause) {
  ProcessOptions options;
  options.working_directory = b.board.path();
  options.standard_output = StandardOutput::kToFile;
  options.output_file = b.board.at("transcript");
  options.time_limit = 20s;
  // bash gives way to the program itself, so the process id it writes is
  // the program's and its end is the program's own.
  pid_t program = 0;
  ProcessResult result =
      run_bash_acting_when_grown("env " + dispositions + " " + shell_quote(kBinary), options,
                                 b.board.at(kTarget), bytes, [&](pid_t found) {
                                   program = found;
                                   for (int signal : signals) {
                                     std::this_thread::sleep_for(pause);
                                     if (program > 0) ::kill(program, signal);
                                   }
                                 });
  EXPECT_GT(program, 0) << "no process id for the program";
  return result;
}

struct Stop {
  const char* name;
  int number;
  int tries = 5;  // runs, each stopped a little later into a block
};

class KillSignalTest : public ::testing::TestWithParam<Stop> {};

// Whether this process can send the real-time signal `signal`: qemu-user
// maps a guest's real-time signals onto the host's, of which the host's C
// library keeps some for itself, so the guest's highest ones have none and
// kill() refuses them with EINVAL.  The signal is sent to this process,
// blocked, and taken off again (a fault's signal sent so would be taken by
// qemu as a fault of its own).
bool can_send_real_time(int signal) {
  sigset_t one, before;
  sigemptyset(&one);
  sigaddset(&one, signal);
  if (::sigprocmask(SIG_BLOCK, &one, &before) != 0) return false;
  bool sent = ::kill(::getpid(), signal) == 0;
  if (sent) {
    timespec now{};
    ::sigtimedwait(&one, nullptr, &now);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return sent;
}

// Several runs per signal, each stopped a little later into a block, at a
// moment drawn at random within a millisecond of its own.
TEST_P(KillSignalTest, EndsLikeTheBreakKeyAndLeavesWholeBlocks) {
  const Stop& stop = GetParam();
  if (!std::string_view(QUARVELD_EMULATOR).empty() && stop.number >= SIGRTMIN &&
      !can_send_real_time(stop.number)) {
    GTEST_SKIP() << "the emulator has no host signal for signal " << stop.number
                 << " (qemu-user maps real-time signals onto fewer host ones)";
  }
  std::random_device seed;
  std::mt19937 draw(seed());
  const int steps_us[] = {0, 1000, 2000, 3000, 5000};
  for (int i = 0; i < stop.tries && i < 5; ++i) {
    int step_us = steps_us[i];
    int pause_us = step_us + std::uniform_int_distribution<int>(0, 999)(draw);
    SCOPED_TRACE("signal sent " + std::to_string(pause_us) + " us after the target grew");
    Board b;
    ProcessResult run = stopped_run(b, "--default-signal", {stop.number}, 40'000,
                                    std::chrono::microseconds(pause_us));
    EXPECT_TRUE(run.exited) << "the program did not end by itself: " << run.describe();
    EXPECT_EQ(run.status, 128 + stop.number) << run.describe();
    std::size_t blocks = 0;
    EXPECT_TRUE(b.whole_blocks(blocks))
        << "the target ends in part of a block after " << blocks << " whole ones";
    EXPECT_GE(blocks, 2u);
    EXPECT_LT(blocks, static_cast<std::size_t>(kPasses)) << "the signal came after the run";
    for (const char* message : {"Completed Successfully", "Runtime error", "Program Aborted"}) {
      EXPECT_EQ(run.output.find(message), std::string::npos) << test::describe(run);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KillSignalTest,
                         ::testing::Values(Stop{"TERM", SIGTERM}, Stop{"HUP", SIGHUP},
                                           Stop{"QUIT", SIGQUIT}, Stop{"INT", SIGINT},
                                           Stop{"ALRM", SIGALRM}, Stop{"USR1", SIGUSR1},
                                           Stop{"USR2", SIGUSR2}, Stop{"VTALRM", SIGVTALRM}),
                         test::case_name);

// Every other signal whose default action ends the process, once each: one
// left out of the run's table would end the process at once, with no
// status of the run's own and often a cut block.  Faults (SIGSEGV, SIGBUS,
// ...) that another process sends are requests like any other.
std::vector<Stop> other_ending_signals() {
  std::vector<Stop> stops = {
      {"XCPU", SIGXCPU, 1}, {"PROF", SIGPROF, 1}, {"SYS", SIGSYS, 1}, {"TRAP", SIGTRAP, 1},
      {"ABRT", SIGABRT, 1}, {"BUS", SIGBUS, 1},   {"FPE", SIGFPE, 1}, {"ILL", SIGILL, 1},
      {"SEGV", SIGSEGV, 1}, {"IO", SIGIO, 1},     {"PWR", SIGPWR, 1}, {"STKFLT", SIGSTKFLT, 1},
  };
  stops.push_back({"RTMIN", SIGRTMIN, 1});
  stops.push_back({"RTMAX", SIGRTMAX, 1});
  return stops;
}

INSTANTIATE_TEST_SUITE_P(OtherSignals, KillSignalTest, ::testing::ValuesIn(other_ending_signals()),
                         test::case_name);

// Started with SIGINT, SIGQUIT and SIGHUP ignored, as under nohup or as a
// background job of a script: those three change nothing, and the run goes
// on until SIGTERM ends it.
TEST(KillSignal, SignalsIgnoredAtTheStartStayIgnored) {
  Board b(32767);
  ProcessResult run = stopped_run(b, "--default-signal --ignore-signal=INT,QUIT,HUP",
                                  {SIGINT, SIGQUIT, SIGHUP, SIGTERM}, 40'000, 10ms);
  EXPECT_TRUE(run.exited) << run.describe();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.describe();
  std::size_t blocks = 0;
  EXPECT_TRUE(b.whole_blocks(blocks)) << blocks << " whole blocks, then part of one";
  std::printf("[ measured ] %zu blocks written before SIGTERM\n", blocks);
}

// ---------------------------------------------------------------------------
// Output that nobody reads holds off no signal.  Standard output (and
// standard error with it, as `2>&1` gives) is a pipe, a FIFO or a socket
// whose reader reads nothing, as `quarveld | tee log` on a terminal stopped
// with Ctrl+S or a stalled logger leaves it: the run fills it and waits.  A
// signal that ends a job must still end the run within half a second, with
// whole blocks in the target.

enum class Stalled { kPipe, kFifo, kSocket };

struct StalledCase {
  const char* name;
  Stalled stalled;
  int signal;
};

// The program started in `folder` with descriptors 1 and 2 on `out`;
// standard input is /dev/null.
pid_t start_with_output(const std::string& folder, int out) {
  pid_t child = ::fork();
  if (child == 0) {
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execl(kBinary.c_str(), kBinary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

// Waits for `child` to end, at most `limit`; its wait status, or -1.
int wait_for(pid_t child, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return status;
    if (ended < 0 || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(5ms);
  }
}

class StalledOutputTest : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledOutputTest, EndSignalEndsTheRunWithinHalfASecond) {
  const StalledCase& c = GetParam();
  Board b(32767);
  int reader = -1;
  int writer = -1;
  switch (c.stalled) {
    case Stalled::kPipe: {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      reader = ends[0];
      writer = ends[1];
      break;
    }
    case Stalled::kFifo: {
      std::string fifo = b.board.at("log.fifo");
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      writer = ::open(fifo.c_str(), O_WRONLY);
      break;
    }
    case Stalled::kSocket: {
      int ends[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      reader = ends[0];
      writer = ends[1];
      break;
    }
  }
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  ::fcntl(reader, F_SETFD, FD_CLOEXEC);
  pid_t program = start_with_output(b.board.path(), writer);
  ::close(writer);
  ASSERT_GT(program, 0);

  // The run has filled its output and waits once the target stops growing.
  std::error_code missing;
  std::uintmax_t size = 0;
  auto unchanged_since = std::chrono::steady_clock::now();
  auto deadline = unchanged_since + 20s;
  while (std::chrono::steady_clock::now() < deadline &&
         std::chrono::steady_clock::now() - unchanged_since < 300ms) {
    std::this_thread::sleep_for(20ms);
    std::uintmax_t now = fs::file_size(b.board.at(kTarget), missing);
    if (missing) now = 0;
    if (now != size) {
      size = now;
      unchanged_since = std::chrono::steady_clock::now();
    }
  }
  ASSERT_GT(size, 0u) << "the run wrote no block";
  ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run never waited for its output";

  ::kill(program, c.signal);
  auto sent = std::chrono::steady_clock::now();
  int status = wait_for(program, 10s);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  if (status == -1) {
    ::kill(program, SIGKILL);
    ::waitpid(program, &status, 0);
    ::close(reader);
    FAIL() << "the run had not ended 10 s after the signal";
  }
  ::close(reader);
  std::printf("[ measured ] ended %.3f s after the signal\n", seconds);
  // Under an emulator or the sanitizers the program's own end (its exit, a
  // leak check) takes longer than the rest of a pass does natively.
  bool slowed = QUARVELD_SANITIZED || !std::string_view(QUARVELD_EMULATOR).empty();
  EXPECT_LT(seconds, slowed ? 1.5 : 0.5);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
  std::size_t blocks = 0;
  EXPECT_TRUE(b.whole_blocks(blocks))
      << "the target ends in part of a block after " << blocks << " whole ones";
}

INSTANTIATE_TEST_SUITE_P(NobodyReads, StalledOutputTest,
                         ::testing::Values(StalledCase{"PipeTerm", Stalled::kPipe, SIGTERM},
                                           StalledCase{"PipeInt", Stalled::kPipe, SIGINT},
                                           StalledCase{"PipeHup", Stalled::kPipe, SIGHUP},
                                           StalledCase{"PipeAlrm", Stalled::kPipe, SIGALRM},
                                           StalledCase{"FifoTerm", Stalled::kFifo, SIGTERM},
                                           StalledCase{"SocketTerm", Stalled::kSocket, SIGTERM},
                                           StalledCase{"SocketHup", Stalled::kSocket, SIGHUP}),
                         test::case_name);

}  // namespace
}  // namespace quarveld

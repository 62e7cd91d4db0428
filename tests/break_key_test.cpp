// The break key in a real terminal: the program runs under tmux in an 80x25
// pane on a board of 32767 passes, far more than any test waits for, and the
// interrupt key comes once the target holds a given number of blocks.  The
// run must end with status 130, the target must hold only whole blocks, the
// terminal must be left usable (same settings, the cursor that was hidden
// before the run shown again, no keys typed ahead left for the shell), and
// nothing may be printed after the break.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/cases.h"
#include "support/process.h"
#include "support/test_board.h"
#include "support/tmux.h"

namespace quarveld {
namespace {

using namespace std::chrono_literals;
using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::ProcessOptions;
using test::run_bash;
using test::shell_quote;
using test::TestBoard;
using test::tmux_available;
using test::TmuxPane;

constexpr int kPasses = 32767;
// How long a test waits for any one step of the run.
constexpr auto kStepLimit = 10s;
// What the pane's shell puts in the pane's title once the program has ended
// and its status and the terminal's settings are recorded.  tmux handles the
// pane's output in order, so once the title shows it every byte the program
// wrote is on the pane.
constexpr const char* kDoneTitle = "quarveld-done";

// The board: one listing of three entries, so every pass copies its first,
// and the shell script the pane runs `program` from.
struct Board {
  explicit Board(const std::string& program = QUARVELD_BINARY) {
    board.write("DIRS/DIR001", dos_lines({"Heron Point BBS",
                                          entry_line("HERON.ZIP", 4821, "03-14-94", "Door game"),
                                          continuation_line("ANSI graphics"),
                                          entry_line("GULL.ARJ", 1200, "05-01-94", "Second"),
                                          entry_line("TERN.LZH", 900, "06-01-94", "Third")}));
    board.make_folder("UPLOADS");
    board.write_config(test::config_lines({.target = "UPLOADS/NEWUPLDS", .passes = kPasses}));
    // The pane's shell: the terminal's settings before and after, the
    // program's process id (written whole, so a reader never sees it half
    // written), its exit status, and whatever keys are still waiting
    // afterwards.  The cursor is hidden before the run, so that a cursor
    // shown afterwards is the program's doing; the title tells the end.
    // The shell stays long enough for the test's last looks at the pane, and
    // then goes, so a server left by a killed test does not linger.
    std::string script =
        "trap : INT\n"
        "stty -g > stty.before\n"
        "printf '\\033[?25l'\n"
        "bash -c 'echo $$ > started.tmp && mv started.tmp started; exec PROGRAM'\n"
        "echo $? > status\n"
        "stty -g > stty.after\n"
        "IFS= read -r -t 0.3 -n 20 left; printf '%s' \"$left\" > left\n"
        "printf '\\033]2;DONE\\033\\\\'\n"
        "exec sleep 60\n";
    script.replace(script.find("DONE"), 4, kDoneTitle);
    board.write("session.sh", script.replace(script.find("PROGRAM"), 7, program));
  }

  std::string command() const {
    return "bash --norc --noprofile -c " +
           shell_quote("cd " + shell_quote(board.path()) + " && . ./session.sh");
  }
  static std::string block() {
    return dos_lines({entry_line("HERON.ZIP", 4821, "03-14-94", "Door game"),
                      continuation_line("ANSI graphics")});
  }
  std::string read(const std::string& name) const {
    return board.exists(name) ? board.read(name) : std::string();
  }

  // Waits until the target holds at least `blocks` blocks.
  bool wait_for_blocks(std::size_t blocks) const {
    auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code missing;
      std::uintmax_t size = std::filesystem::file_size(board.at("UPLOADS/NEWUPLDS"), missing);
      if (!missing && size >= blocks * block().size()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // The process id of the program, once the pane's shell has written it;
  // 0 when it did not within the time limit.
  pid_t program_id() const {
    auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (board.exists("started")) return static_cast<pid_t>(std::atol(read("started").c_str()));
      std::this_thread::sleep_for(5ms);
    }
    return 0;
  }

  TestBoard board;
};

// Starts the board's session in an 80x25 pane.
void start_session(TmuxPane& pane, const Board& b) {
  ASSERT_TRUE(pane.start(b.board.path(), "exec " + b.command()));
  ASSERT_EQ(pane.size(), "80x25");
}

// Types "xyz" and Enter while the program runs, and waits until the
// terminal holds those four keys for whoever reads next.
void type_ahead(TmuxPane& pane) {
  pane.type("xyz");
  pane.press("Enter");
  ASSERT_TRUE(pane.wait_for_typed_input(4, kStepLimit))
      << "the typed keys did not reach the terminal";
}

// Waits until the pane's shell has shown that the program ended.
bool wait_until_done(TmuxPane& pane) {
  return !pane.wait_for_title(kDoneTitle, kStepLimit).empty();
}

// Expects the target to be whole blocks only; gives how many.
std::size_t expect_whole_blocks(const Board& b) {
  std::string target = b.read("UPLOADS/NEWUPLDS");
  std::size_t blocks = target.size() / Board::block().size();
  std::string whole;
  for (std::size_t i = 0; i < blocks; ++i) whole += Board::block();
  EXPECT_TRUE(target == whole) << "the target is not whole blocks: " << target.size() << " bytes";
  return blocks;
}

// Waits until the board holds the file `name`, which its writer moves into
// place whole.
bool wait_for_file(const Board& b, const std::string& name) {
  auto deadline = std::chrono::steady_clock::now() + kStepLimit;
  while (!b.board.exists(name)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The checks that hold for every break, whenever it came; the target held
// `blocks_before` blocks when the break was asked for.
void expect_broken_off(const Board& b, TmuxPane& pane, std::size_t blocks_before,
                       int status = 130) {
  ASSERT_TRUE(wait_until_done(pane)) << "the run did not end after the break; the pane shows:\n"
                                     << pane.capture_text();
  EXPECT_EQ(b.read("status"), std::to_string(status) + "\n");
  EXPECT_EQ(b.read("stty.after"), b.read("stty.before")) << "terminal settings changed";
  EXPECT_EQ(pane.cursor_flag(), "1") << "the cursor hidden before the run is left hidden";
  EXPECT_EQ(b.read("left"), "") << "typed-ahead keys were left for the shell";

  std::size_t blocks = expect_whole_blocks(b);
  EXPECT_GE(blocks, blocks_before) << "blocks written before the break are gone";
  EXPECT_LT(blocks, static_cast<std::size_t>(kPasses)) << "the break came after the run";

  std::string screen = pane.capture_text();
  for (const char* message : {"Completed Successfully", "Runtime error", "Program Aborted",
                              "Program Halted", "not found!"}) {
    EXPECT_EQ(screen.find(message), std::string::npos) << message << " printed:\n" << screen;
  }
  // The pass on the screen is the one the break ended: the target holds the
  // blocks of the passes before it, or its own as well if it got that far.
  // The interrupt key makes the terminal drop output not yet shown, so the
  // last screen must be painted again after the break for this to hold.
  std::size_t to_go = screen.find("Files to go: ");
  if (to_go != std::string::npos) {
    int pass = kPasses - std::atoi(screen.c_str() + to_go + 13);
    EXPECT_TRUE(blocks == static_cast<std::size_t>(pass) ||
                blocks + 1 == static_cast<std::size_t>(pass))
        << "the screen shows pass " << pass << ", the target holds " << blocks << " blocks:\n"
        << screen;
  }
  std::printf("[ measured ] broken off with %zu blocks written\n", blocks);
}

class BreakKeyTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BreakKeyTest, InterruptKeyDuringARun) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the break key needs a terminal";
  Board b;
  TmuxPane pane;
  start_session(pane, b);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(b.wait_for_blocks(GetParam()))
      << "the target did not reach " << GetParam() << " blocks; the pane shows:\n"
      << pane.capture_text();
  pane.press("C-c");
  expect_broken_off(b, pane, GetParam());
}

INSTANTIATE_TEST_SUITE_P(AfterBlocks, BreakKeyTest, ::testing::Values(1u, 50u, 500u));

// Keys typed ahead while the run goes on must not reach the shell after the
// break.  The interrupt key itself makes the terminal drop waiting input, so
// the request is sent to the program as a signal here, with keys waiting.
TEST(BreakKey, KeysTypedAheadAreDiscarded) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the break key needs a terminal";
  Board b;
  TmuxPane pane;
  start_session(pane, b);
  if (HasFatalFailure()) return;
  pid_t program = b.program_id();
  ASSERT_GT(program, 1) << "no process id for the program";
  ASSERT_TRUE(b.wait_for_blocks(1)) << "the run did not start its passes";
  type_ahead(pane);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(program, SIGINT), 0);
  expect_broken_off(b, pane, 1);
}

// The same pane with a program that discards nothing: the keys are found
// afterwards, so the check above can tell.
TEST(BreakKey, KeysTypedAheadReachTheShellWhenNothingDiscardsThem) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the break key needs a terminal";
  Board b("sleep 30");
  TmuxPane pane;
  start_session(pane, b);
  if (HasFatalFailure()) return;
  pid_t program = b.program_id();
  ASSERT_GT(program, 1) << "no process id for the program";
  type_ahead(pane);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(program, SIGINT), 0);
  ASSERT_TRUE(wait_until_done(pane));
  EXPECT_EQ(b.read("left"), "xyz");
}

// The signals that end a job leave the terminal as the interrupt key does:
// the run ends at its next console item, the screen's last state painted,
// the cursor shown, the terminal's settings as before, with status 128 +
// the signal's number.
struct EndOfJob {
  const char* name;
  int signal;
};

class EndOfJobSignalTest : public ::testing::TestWithParam<EndOfJob> {};

TEST_P(EndOfJobSignalTest, LeavesTheTerminalAsTheInterruptKeyDoes) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; this case needs a terminal";
  Board b;
  TmuxPane pane;
  start_session(pane, b);
  if (HasFatalFailure()) return;
  pid_t program = b.program_id();
  ASSERT_GT(program, 1) << "no process id for the program";
  ASSERT_TRUE(b.wait_for_blocks(20)) << "the run did not start its passes";
  ASSERT_EQ(::kill(program, GetParam().signal), 0);
  expect_broken_off(b, pane, 20, 128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndOfJobSignalTest,
                         ::testing::Values(EndOfJob{"Terminate", SIGTERM},
                                           EndOfJob{"HangUp", SIGHUP}, EndOfJob{"Quit", SIGQUIT}),
                         test::case_name);

// Ctrl+S stops the terminal's output, so the run's next write waits for
// room; a signal that ends a job must still end the run, while the terminal
// stays stopped, with that signal's status and whole blocks (and the
// terminal's settings as they were: its cursor and colours must wait for
// Ctrl+Q, which the run cannot wait for).
class StoppedTerminalTest : public ::testing::TestWithParam<EndOfJob> {};

TEST_P(StoppedTerminalTest, EndOfJobSignalEndsTheRunWhileTheTerminalIsStopped) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; this case needs a terminal";
  Board b;
  TmuxPane pane;
  start_session(pane, b);
  if (HasFatalFailure()) return;
  pid_t program = b.program_id();
  ASSERT_GT(program, 1) << "no process id for the program";
  ASSERT_TRUE(b.wait_for_blocks(20)) << "the run did not start its passes";
  pane.press("C-s");
  // The run is held: the target stops growing.
  std::uintmax_t size = 0;
  bool held = false;
  for (auto deadline = std::chrono::steady_clock::now() + kStepLimit;
       !held && std::chrono::steady_clock::now() < deadline;) {
    size = std::filesystem::file_size(b.board.at("UPLOADS/NEWUPLDS"));
    std::this_thread::sleep_for(300ms);
    held = std::filesystem::file_size(b.board.at("UPLOADS/NEWUPLDS")) == size;
  }
  ASSERT_TRUE(held) << "the run went on with its terminal stopped";
  auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(program, GetParam().signal), 0);
  bool ended = wait_for_file(b, "status");
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  pane.press("C-q");
  ASSERT_TRUE(ended) << "the run did not end while its terminal was stopped";
  std::printf("[ measured ] ended %lld ms after the signal\n",
              static_cast<long long>(took.count()));
  EXPECT_EQ(b.read("status"), std::to_string(128 + GetParam().signal) + "\n");
  ASSERT_TRUE(wait_until_done(pane)) << pane.capture_text();
  EXPECT_EQ(b.read("stty.after"), b.read("stty.before")) << "terminal settings changed";
  EXPECT_GE(expect_whole_blocks(b), 20u);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedTerminalTest,
                         ::testing::Values(EndOfJob{"Terminate", SIGTERM},
                                           EndOfJob{"HangUp", SIGHUP}, EndOfJob{"Quit", SIGQUIT}),
                         test::case_name);

// The terminal window is closed, or the SSH session drops, during a run:
// the pane's shell goes, the system sends SIGHUP to the program, and the run
// must end by itself with 129, the target holding whole blocks.  A small
// perl wrapper that outlives the shell records how the program ended: by
// itself, or killed by the signal.
TEST(BreakKey, ClosedTerminalEndsTheRunAfterAWholeBlock) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; this case needs a terminal";
  if (!test::program_available("perl")) {
    GTEST_SKIP() << "perl is not installed; it tells how the program ended";
  }
  for (std::size_t blocks_before : {5u, 200u}) {
    Board b("perl ended.pl " + std::string(QUARVELD_BINARY));
    b.board.write("ended.pl",
                  "my $pid = fork;\n"
                  "if ($pid == 0) { exec @ARGV; exit 127; }\n"
                  "$SIG{$_} = 'IGNORE' for qw(HUP INT QUIT TERM);\n"
                  "waitpid($pid, 0);\n"
                  "my $s = $?;\n"
                  "open(my $f, '>', 'ended.tmp');\n"
                  "print $f ($s & 127) ? 'signal ' . ($s & 127) : 'exit ' . ($s >> 8);\n"
                  "close($f);\n"
                  "rename('ended.tmp', 'ended');\n"
                  "exit(($s & 127) ? 128 + ($s & 127) : $s >> 8);\n");
    TmuxPane pane;
    start_session(pane, b);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(b.wait_for_blocks(blocks_before)) << "the run did not start its passes";
    pane.close_pane();
    ASSERT_TRUE(wait_for_file(b, "ended")) << "the program did not end";
    EXPECT_EQ(b.read("ended"), "exit 129");
    EXPECT_GE(expect_whole_blocks(b), blocks_before);
  }
}

// A run started as a background job of an interactive shell, its output in
// a log, gets the interrupt from `kill -INT %1`: it must end with 130.  The
// run does not own the terminal, so it must not throw away the terminal's
// typed-ahead keys either: a background job that tries is stopped by the
// terminal for good.
TEST(BreakKey, BackgroundJobEndsWith130) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; this case needs a terminal";
  Board b;
  TmuxPane pane;
  ASSERT_TRUE(pane.start(b.board.path(), "exec bash --norc --noprofile -i"));
  pane.type(shell_quote(QUARVELD_BINARY) + " > transcript &");
  pane.press("Enter");
  ASSERT_TRUE(b.wait_for_blocks(20)) << "the run did not start its passes; the pane shows:\n"
                                     << pane.capture_text();
  pane.type("kill -INT %1; wait %1; echo $? > status.tmp; mv status.tmp status");
  pane.press("Enter");
  EXPECT_TRUE(wait_for_file(b, "status")) << "the pane shows:\n" << pane.capture_text();
  EXPECT_EQ(b.read("status"), "130\n") << "the pane shows:\n" << pane.capture_text();
  expect_whole_blocks(b);
  pane.type("jobs > jobs.tmp; mv jobs.tmp jobs");
  pane.press("Enter");
  ASSERT_TRUE(wait_for_file(b, "jobs"));
  EXPECT_EQ(b.read("jobs"), "") << "a job is left behind";
}

// The same background job, with keys typed at the shell waiting in the
// terminal's input when the interrupt ends it: they belong to the shell,
// and are still there for it afterwards.  All of it is one command line, so
// that the shell reads none of the keys before the run has ended.
TEST(BreakKey, BackgroundJobLeavesTheKeysTypedAtTheShell) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; this case needs a terminal";
  Board b;
  TmuxPane pane;
  ASSERT_TRUE(pane.start(b.board.path(), "exec bash --norc --noprofile -i"));
  pane.type(shell_quote(QUARVELD_BINARY) +
            " > transcript & until [ -e go ]; do sleep 0.02; done; kill -INT %1; wait %1;"
            " echo $? > status.tmp; mv status.tmp status; IFS= read -r -t 2 left;"
            " printf %s \"$left\" > left.tmp; mv left.tmp left");
  pane.press("Enter");
  ASSERT_TRUE(b.wait_for_blocks(20)) << "the run did not start its passes; the pane shows:\n"
                                     << pane.capture_text();
  type_ahead(pane);
  if (HasFatalFailure()) return;
  b.board.write("go", "");
  ASSERT_TRUE(wait_for_file(b, "status")) << "the pane shows:\n" << pane.capture_text();
  EXPECT_EQ(b.read("status"), "130\n");
  ASSERT_TRUE(wait_for_file(b, "left")) << "the pane shows:\n" << pane.capture_text();
  EXPECT_EQ(b.read("left"), "xyz") << "the keys typed at the shell are gone";
  expect_whole_blocks(b);
}

}  // namespace
}  // namespace quarveld

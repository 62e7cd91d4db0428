// The break key in a real terminal: the program runs under tmux in an 80x25
// pane on a board of 3000 passes, and the interrupt key comes at a moment
// of the run.  The run must end with status 130, the target must hold only
// whole blocks, the terminal must be left as it was found (same settings,
// cursor shown, no keys typed ahead left for the shell), and nothing may be
// printed after the break.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using namespace std::chrono_literals;
using testing::continuation_line;
using testing::dos_lines;
using testing::entry_line;
using testing::ProcessOptions;
using testing::run_bash;
using testing::shell_quote;
using testing::TestBoard;

constexpr int kPasses = 3000;

bool tmux_available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A tmux server of the test's own, on a socket no other test uses, with one
// 80x25 pane that runs `command`.  The server goes when the test ends.
class Pane {
 public:
  explicit Pane(const std::string& command) {
    static int sessions = 0;
    socket_ = "quarveld-break-" + std::to_string(::getpid()) + "-" + std::to_string(++sessions);
    tmux("new-session -d -x 80 -y 25 -s main " + shell_quote("exec " + command) +
         " \\; set -g status off");
    socket_path_ = first_line(tmux("display -p '#{socket_path}'"));
  }
  ~Pane() {
    tmux("kill-server");
    if (!socket_path_.empty()) ::unlink(socket_path_.c_str());
  }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  void press_interrupt_key() { tmux("send-keys -t main C-c"); }
  void type(const std::string& letters) { tmux("send-keys -t main -l " + shell_quote(letters)); }
  std::string cursor_flag() { return first_line(tmux("display -p -t main '#{cursor_flag}'")); }
  std::string size() {
    return first_line(tmux("display -p -t main '#{pane_width}x#{pane_height}'"));
  }
  std::string screen() { return tmux("capture-pane -p -t main"); }

 private:
  std::string tmux(const std::string& arguments) {
    ProcessOptions options;
    options.time_limit = 30s;
    return run_bash("unset TMUX; tmux -L " + socket_ + " -f /dev/null " + arguments, options)
        .output;
  }
  static std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

  std::string socket_;
  std::string socket_path_;
};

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
    board.write_config({"0", "0", "0", "0", "0", "UPLOADS/NEWUPLDS", "0", "1",
                        std::to_string(kPasses), "0", "DIRS"});
    // The pane's shell: the terminal's settings before and after, the
    // program's exit status, and whatever keys are still waiting afterwards.
    std::string script =
        "trap : INT\n"
        "stty -g > stty.before\n"
        "bash -c 'echo $$ > started; exec PROGRAM'\n"
        "echo $? > status\n"
        "stty -g > stty.after\n"
        "IFS= read -r -t 0.3 -n 20 left; printf '%s' \"$left\" > left\n"
        "touch done\n"
        "exec sleep 600\n";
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

  // Waits until `name` exists (and, for the target, holds a block).
  bool wait_for(const std::string& name, std::chrono::milliseconds limit = 60s) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (board.exists(name) &&
          (name != "UPLOADS/NEWUPLDS" || read(name).size() >= block().size())) {
        return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  TestBoard board;
};

// The checks that hold for every break, whenever it came.
void expect_broken_off(const Board& b, Pane& pane) {
  ASSERT_TRUE(b.wait_for("done")) << "the run did not end after the break";
  EXPECT_EQ(b.read("status"), "130\n");
  EXPECT_EQ(b.read("stty.after"), b.read("stty.before")) << "terminal settings changed";
  EXPECT_EQ(pane.cursor_flag(), "1") << "the cursor is left hidden";
  EXPECT_EQ(b.read("left"), "") << "typed-ahead keys were left for the shell";

  std::string target = b.read("UPLOADS/NEWUPLDS");
  std::size_t blocks = target.size() / Board::block().size();
  std::string whole;
  for (std::size_t i = 0; i < blocks; ++i) whole += Board::block();
  EXPECT_TRUE(target == whole) << "the target is not whole blocks: " << target.size() << " bytes";
  EXPECT_LT(blocks, static_cast<std::size_t>(kPasses)) << "the break came after the run";

  std::string screen = pane.screen();
  for (const char* message : {"Completed Successfully", "Runtime error", "Program Aborted",
                              "Program Halted", "not found!"}) {
    EXPECT_EQ(screen.find(message), std::string::npos) << message << " printed:\n" << screen;
  }
  // The pass on the screen is the one the break ended: the target holds the
  // blocks of the passes before it, or its own as well if it got that far.
  std::size_t to_go = screen.find("Files to go: ");
  if (to_go != std::string::npos) {
    int pass = kPasses - std::atoi(screen.c_str() + to_go + 13);
    EXPECT_TRUE(blocks == static_cast<std::size_t>(pass) ||
                blocks + 1 == static_cast<std::size_t>(pass))
        << "the screen shows pass " << pass << ", the target holds " << blocks << " blocks";
  }
  std::printf("[ measured ] broken off with %zu blocks written\n", blocks);
}

class BreakKeyTest : public ::testing::TestWithParam<int> {};

TEST_P(BreakKeyTest, InterruptKeyDuringARun) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the break key needs a terminal";
  Board b;
  Pane pane(b.command());
  ASSERT_EQ(pane.size(), "80x25");
  ASSERT_TRUE(b.wait_for("UPLOADS/NEWUPLDS")) << "the run did not start its passes";
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  pane.press_interrupt_key();
  expect_broken_off(b, pane);
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, BreakKeyTest, ::testing::Values(50, 150, 400));

// Keys typed ahead while the run goes on must not reach the shell after the
// break.  The interrupt key itself makes the terminal drop waiting input, so
// the request is sent to the program as a signal here, with keys waiting.
TEST(BreakKey, KeysTypedAheadAreDiscarded) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the break key needs a terminal";
  Board b;
  Pane pane(b.command());
  ASSERT_TRUE(b.wait_for("UPLOADS/NEWUPLDS")) << "the run did not start its passes";
  pane.type("xyz");
  std::this_thread::sleep_for(100ms);
  pid_t program = static_cast<pid_t>(std::atol(b.read("started").c_str()));
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGINT), 0);
  expect_broken_off(b, pane);
}

// The same pane with a program that discards nothing: the keys are found
// afterwards, so the check above can tell.
TEST(BreakKey, KeysTypedAheadReachTheShellWhenNothingDiscardsThem) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed; the break key needs a terminal";
  Board b("sleep 30");
  Pane pane(b.command());
  ASSERT_TRUE(b.wait_for("started"));
  pane.type("xyz");
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(::kill(static_cast<pid_t>(std::atol(b.read("started").c_str())), SIGINT), 0);
  ASSERT_TRUE(b.wait_for("done"));
  EXPECT_EQ(b.read("left"), "xyz");
}

}  // namespace
}  // namespace quarveld

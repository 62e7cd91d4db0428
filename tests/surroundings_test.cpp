// The real program on a board whose surroundings are hostile, as a nightly
// job meets them: a typo that puts a pipe, a socket or a terminal where a
// listing should be, a byte in a path that no file name can hold, links that
// loop, a current directory that goes away or whose folder above it is
// locked, a umask that takes every write bit away, and a second run started
// on the same board.
//
// Each case checks the report at the transcript's end, the exit status, and
// that the board holds what it must: nothing touched where the run was
// refused, every block where it completed.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "screen/cp437.h"
#include "support/boards.h"
#include "support/cases.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/test_board.h"
#include "support/tmux.h"
#include "support/transcript.h"

namespace quarveld {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::as_nobody;
using test::config_lines;
using test::continuation_line;
using test::count_of;
using test::describe;
using test::dos_lines;
using test::entry_line;
using test::general_message;
using test::joined;
using test::make_fifo;
using test::make_link;
using test::make_loop;
using test::make_socket;
using test::not_found_message;
using test::PrintTo;  // table cases print as their names
using test::ProcessOptions;
using test::ProcessResult;
using test::program_available;
using test::run_bash;
using test::run_process;
using test::shell_quote;
using test::snapshot_differences;
using test::StandardOutput;
using test::tail;
using test::take_snapshot;
using test::TestBoard;

const std::string kBinary = QUARVELD_BINARY;
constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
constexpr const char* kOldTarget = "OLDFILE.ZIP  earlier upload, kept unless rewritten\r\n";
constexpr const char* kAttribution =
    "Written by the QUARVELD developers; free to use on any PCBoard system.";
constexpr const char* kLoaded = "File description loaded -- 2 lines.";

// The listing of every board here: three entries, so every pass copies the
// first, whose block is this.
std::string block() {
  return dos_lines(
      {entry_line("HERON.ZIP", 4821, "03-14-94", "Door game"), continuation_line("ANSI graphics")});
}
std::string listing() {
  return dos_lines({"Heron Point BBS"}) + block() +
         dos_lines({entry_line("GULL.ARJ", 1200, "05-01-94", "Second"),
                    entry_line("TERN.LZH", 900, "06-01-94", "Third")});
}
std::string blocks(int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += block();
  return all;
}

// A board in `folder` of `board` (its root when empty): DIRS/DIR001, and
// UPLOADS holding the old target.
void lay_out(const TestBoard& board, const std::string& folder = {}) {
  std::string at = folder.empty() ? "" : folder + "/";
  board.write(at + "DIRS/DIR001", listing());
  board.write(at + kTarget, kOldTarget);
}

ProcessOptions in_folder(const std::string& folder,
                         std::chrono::milliseconds time_limit = std::chrono::seconds(60)) {
  ProcessOptions options;
  options.working_directory = folder;
  options.standard_output = StandardOutput::kToFile;
  options.time_limit = time_limit;
  return options;
}

// A line of shell that waits until the target holds more than `bytes`.
std::string until_the_target_holds_more_than(int bytes) {
  return "until [ \"$(wc -c < " + std::string(kTarget) + ")\" -gt " + std::to_string(bytes) +
         " ]; do sleep 0.002; done\n";
}

// Why a run cannot be given a few file descriptors here, or null: the
// sanitizers' runtime and an emulator (qemu) need file handles of their own.
const char* why_no_descriptor_limit() {
  if (QUARVELD_SANITIZED) return "the sanitizers' runtime needs file handles of its own";
  if (!std::string_view(QUARVELD_EMULATOR).empty())
    return "the emulator needs file handles of its own";
  return nullptr;
}

// A line of shell that limits the job to `files` file descriptors, the
// standard streams and what the program opens: whatever else the test's
// own process left open (CTest's pipes) is closed first.
std::string limit_descriptors(int files) {
  return "for fd in /proc/$BASHPID/fd/*; do fd=${fd##*/}; [ \"$fd\" -gt 2 ] && "
         "eval \"exec $fd>&-\"; done; ulimit -n " +
         std::to_string(files) + " && ";
}

// The program as a command line for a shell.  Under an emulator it names
// the emulator itself rather than the script that starts it, which /bin/sh
// could not read with few descriptors.
const std::string kCommand = QUARVELD_COMMAND;

// Lines of shell that run `commands` while the run whose process id is in
// $`pid` is stopped (SIGSTOP leaves its locks held), so that it cannot end
// before them however loaded the machine, and then let it go on.
std::string while_stopped(const std::string& pid, const std::string& commands) {
  return "kill -STOP $" + pid + "\n" + commands + "\nkill -CONT $" + pid + "\n";
}

// Runs `script` with bash in the board's folder.
ProcessResult run_script(const TestBoard& board, const std::string& script) {
  ProcessOptions options;
  options.working_directory = board.path();
  options.time_limit = 60s;
  return run_bash(script, options);
}

// Why the machine cannot run a case as another user, or "" when it can:
// nobody must reach the program and the board.
std::string cannot_run_as_nobody(const TestBoard& board) {
  return test::cannot_run_as_nobody({kBinary, fs::path(board.path()).parent_path().string()});
}

// ---------------------------------------------------------------------------
// Paths and files the run must refuse.  Each case lays out the board, names
// the target and the listing folder, and gives the line the transcript shows
// before the report.  The refusal must come before anything on the board is
// touched.

struct Refused {
  const char* name;
  std::function<void(const TestBoard&)> make = {};
  std::string target = kTarget;
  std::string folder = "DIRS";
  int always_append = 0;
  std::string last_good_line = kLoaded;  // the line before the report
  std::vector<std::string> report = general_message(75);
};

class RefusedTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedTest, ReportedBeforeAnythingIsTouched) {
  const Refused& c = GetParam();
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines(
      {.target = c.target, .always_append = c.always_append, .passes = 3, .folder = c.folder}));
  if (c.make) c.make(board);
  test::FolderSnapshot before = take_snapshot(board.path());

  // A pipe opened as a file would make the run wait for ever; a short
  // limit tells that apart from a refusal.
  ProcessResult run = test::run_program(board, {}, in_folder(board.path(), 10s));
  std::vector<std::string> lines = run.lines();
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(lines, 4), joined({c.last_good_line}, c.report)) << describe(run);
  EXPECT_EQ(count_of(lines, "Writing File Desc."), 0) << describe(run);
  EXPECT_EQ(snapshot_differences(before, take_snapshot(board.path())), "");
}

const char kNulTarget[] = "DIRS\\DIR001\0.NEW";
// A console line as the transcript shows it: each byte as its PC glyph.
std::string shown(std::string_view line) {
  std::string out;
  append_cp437(out, line);
  return out;
}
const char kNulFolder[] = "DIRS\0OLD";

INSTANTIATE_TEST_SUITE_P(
    Surroundings, RefusedTest,
    ::testing::Values(
        // A NUL byte would cut the path short: here it would rewrite a listing.
        Refused{.name = "NulInTheTarget",
                .target = std::string(kNulTarget, sizeof kNulTarget - 1),
                .report = general_message(64)},
        Refused{.name = "NulInTheAppendedTarget",
                .target = std::string(kNulTarget, sizeof kNulTarget - 1),
                .always_append = 1,
                .report = general_message(64)},
        Refused{
            .name = "NulInTheListingFolder",
            .folder = std::string(kNulFolder, sizeof kNulFolder - 1),
            .last_good_line = shown("Directory " + std::string(kNulFolder, sizeof kNulFolder - 1) +
                                    "/DIR001 selected!"),
            .report = general_message(64)},
        // Special files where files should be.
        Refused{.name = "PipeAsTheConfiguration",
                .make = [](const TestBoard& b) { make_fifo(b, "QUARVELD.CFG"); },
                .last_good_line = kAttribution},
        Refused{.name = "PipeAsAListing",
                .make = [](const TestBoard& b) { make_fifo(b, "DIRS/DIR001"); },
                .last_good_line = "Directory DIRS/DIR001 selected!"},
        Refused{.name = "NullDeviceAsAListing",
                .make = [](const TestBoard& b) { make_link(b, "DIRS/DIR001", "/dev/null"); },
                .last_good_line = "Directory DIRS/DIR001 selected!"},
        Refused{.name = "PipeAsTheTarget",
                .make = [](const TestBoard& b) { make_fifo(b, kTarget); }},
        // Files of the kernel's own file systems (/proc, /sys, devpts): its
        // settings and state, which the superuser could write.
        Refused{
            .name = "KernelFileAsAListing",
            .make = [](const TestBoard& b) { make_link(b, "DIRS/DIR001", "/proc/self/status"); },
            .last_good_line = "Directory DIRS/DIR001 selected!"},
        Refused{.name = "KernelFileAsTheTarget", .target = "/proc/self/comm", .always_append = 1},
        Refused{.name = "KernelFileAsTheRewrittenTarget", .target = "/proc/self/comm"},
        Refused{.name = "SocketAsTheTarget",
                .make = [](const TestBoard& b) { make_socket(b, "UPLOADS/DOORS"); },
                .target = "UPLOADS/DOORS",
                .always_append = 1},
        // Paths that lead nowhere: a missing folder, whatever the system
        // calls it.
        Refused{.name = "LoopAsTheTarget",
                .make = [](const TestBoard& b) { make_loop(b, "UPLOADS/LOOP"); },
                .target = "UPLOADS/LOOP",
                .report = not_found_message("UPLOADS/LOOP")},
        Refused{.name = "LoopAsAListing",
                .make = [](const TestBoard& b) { make_loop(b, "DIRS/DIR001"); },
                .last_good_line = "Directory DIRS/DIR001 selected!",
                .report = not_found_message("DIRS/DIR001")},
        Refused{.name = "LoopAsTheListingFolder",
                .make = [](const TestBoard& b) { make_loop(b, "LOOPS"); },
                .folder = "LOOPS",
                .last_good_line = "Directory LOOPS/DIR001 selected!",
                .report = not_found_message("LOOPS/DIR001")},
        // QUARVELD.CFG itself, by any name or link that reaches its file:
        // writing it would leave the next run without its configuration.
        Refused{.name = "ConfigurationAsTheTarget", .target = "QUARVELD.CFG"},
        Refused{.name = "ConfigurationInOtherLettersAsTheTarget",
                .target = "quarveld.cfg",
                .always_append = 1},
        Refused{.name = "LinkToTheConfigurationAsTheTarget",
                .make = [](const TestBoard& b) { make_link(b, "UPLOADS/CFG", "../QUARVELD.CFG"); },
                .target = "UPLOADS/CFG",
                .always_append = 1},
        Refused{.name = "HardLinkToTheConfigurationAsTheTarget",
                .make =
                    [](const TestBoard& b) {
                      fs::create_hard_link(b.at("QUARVELD.CFG"), b.at("UPLOADS/CFG"));
                    },
                .target = "UPLOADS/CFG"},
        Refused{.name = "FileAsTheTargetsFolder",
                .target = "DIRS\\DIR001\\NEWUPLDS",
                .report = not_found_message("DIRS\\DIR001\\NEWUPLDS")}),
    test::case_name);

// A terminal as the target would receive the listings' raw bytes, escape
// sequences included.  The terminal here is a pseudo-terminal of the test's
// own, so that what reaches it can be read back: nothing may.
TEST(Surroundings, TerminalAsTheTargetIsRefusedAndGetsNoByte) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::string terminal = ::ptsname(master);
  // Held open, so that the terminal stays up while the run looks at it.
  int held = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(held, 0) << std::strerror(errno);
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines({.target = terminal, .always_append = 1, .passes = 3}));

  ProcessResult run = test::run_program(board, {}, in_folder(board.path()));
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 4), joined({kLoaded}, general_message(75))) << describe(run);
  pollfd waiting{master, POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 200), 0) << "bytes reached the terminal";
  ::close(held);
  ::close(master);
}

// The terminal the run was started from, named as /dev/tty: as the target
// it would receive the listing's raw bytes (here an escape sequence that
// sets the window's title), as a listing the run would wait for the
// keyboard.  Both are refused with 75 at once, and the title stays.
struct ControllingTerminal {
  const char* name;
  bool as_target;
};

class ControllingTerminalTest : public ::testing::TestWithParam<ControllingTerminal> {};

TEST_P(ControllingTerminalTest, IsRefusedAndGetsNoListingByte) {
  if (!test::tmux_available()) GTEST_SKIP() << "tmux is not installed; this case needs one";
  const bool as_target = GetParam().as_target;
  TestBoard board;
  board.write("DIRS/DIR001",
              dos_lines({"Heron Point BBS",
                         entry_line("HERON.ZIP", 4821, "03-14-94", "\x1b]2;LISTING-OWNS-IT\x07"),
                         entry_line("GULL.ARJ", 1200, "05-01-94", "Second"),
                         entry_line("TERN.LZH", 900, "06-01-94", "Third")}));
  if (!as_target) {
    fs::remove(board.at("DIRS/DIR001"));
    fs::create_symlink("/dev/tty", board.at("DIRS/DIR001"));
  }
  board.write_config(
      config_lines({.target = as_target ? "/dev/tty" : "OUT", .always_append = 1, .passes = 3}));
  test::TmuxPane pane;
  ASSERT_TRUE(
      pane.start(board.path(), shell_quote(kBinary) +
                                   "; echo $? > status.tmp; mv status.tmp status; "
                                   "printf '\\033]2;quarveld-done\\033\\\\'; exec sleep 30"));
  std::string title = pane.wait_for_title("quarveld-done", 10s);
  EXPECT_EQ(title, "quarveld-done") << "the run did not end; the pane shows:\n"
                                    << pane.capture_text();
  EXPECT_EQ(board.exists("status") ? board.read("status") : "", "1\n");
  EXPECT_NE(pane.capture_text().find("Zorvatex Runtime error # 75"), std::string::npos)
      << pane.capture_text();
  EXPECT_FALSE(board.exists("OUT")) << "a block was written";
}

INSTANTIATE_TEST_SUITE_P(Surroundings, ControllingTerminalTest,
                         ::testing::Values(ControllingTerminal{"AsTheTarget", true},
                                           ControllingTerminal{"AsAListing", false}),
                         test::case_name);

// ---------------------------------------------------------------------------
// The current directory.  Relative paths are taken from it, whatever its
// name and whatever happens to the folders above it; absolute paths never
// need it.

// A folder whose own name holds a "\": only the configuration's "\" are
// separators, so the run finds its QUARVELD.CFG and its listings.  When the
// file is missing, the report names it with the folder's name as it is.
TEST(CurrentDirectory, NameHoldingABackslash) {
  TestBoard board;
  const std::string folder = "RUN\\HERE";
  lay_out(board, folder);
  board.write(folder + "/QUARVELD.CFG",
              dos_lines(config_lines({.target = "UPLOADS\\NEWUPLDS", .passes = 2})));
  ProcessResult run = run_process({kBinary}, in_folder(board.at(folder)));
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(board.read(folder + "/" + kTarget), blocks(2));

  fs::remove(board.at(folder + "/QUARVELD.CFG"));
  run = run_process({kBinary}, in_folder(board.at(folder)));
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 3), not_found_message(board.at(folder) + "/QUARVELD.CFG"))
      << describe(run);
}

// A current directory so deep that QUARVELD.CFG's path in it, formed as
// the messages show it, would be over 1006 characters: the run ends before
// its start screen, with 15 and a line that says so on standard error.  One
// byte less, and the run completes.
TEST(CurrentDirectory, SoDeepThatTheConfigurationPathIsTooLong) {
  TestBoard board;
  const std::size_t longest = 1006 - std::string("/QUARVELD.CFG").size();
  for (std::size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    std::string folder = test::deep_folder(board, length);
    ASSERT_EQ(board.at(folder).size(), length);
    lay_out(board, folder);
    board.write(folder + "/QUARVELD.CFG",
                dos_lines(config_lines({.target = kTarget, .passes = 2})));
    test::FolderSnapshot before = take_snapshot(board.path());
    ProcessResult run = run_process({kBinary}, in_folder(board.at(folder)));
    if (length == longest) {
      EXPECT_EQ(run.status, 0) << describe(run);
      EXPECT_EQ(board.read(folder + "/" + kTarget), blocks(2));
    } else {
      EXPECT_EQ(run.status, 1) << describe(run);
      EXPECT_EQ(run.errors,
                "quarveld: the current directory's path is too long: QUARVELD.CFG's path in it "
                "would be over 1006 characters (error 15)\n");
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(snapshot_differences(before, take_snapshot(board.path())), "");
    }
  }
}

// The folder the run was started in is removed while it runs; every path
// of its configuration is absolute, so the run goes on to its end.
TEST(CurrentDirectory, RemovedDuringARunWithAbsolutePaths) {
  constexpr int kPasses = 5000;
  TestBoard board;
  lay_out(board);
  board.write("RUN/QUARVELD.CFG",
              dos_lines(config_lines(
                  {.target = board.at(kTarget), .passes = kPasses, .folder = board.at("DIRS")})));
  ProcessResult shell =
      run_script(board, "(cd RUN && exec " + shell_quote(kBinary) + " > ../transcript) &\n" +
                            until_the_target_holds_more_than(1000) +
                            "rm -r RUN\n"
                            "wait $!; echo \"status $?\"");
  EXPECT_EQ(shell.output, "status 0\n") << shell.errors;
  EXPECT_FALSE(board.exists("RUN")) << "the folder was not removed during the run";
  EXPECT_TRUE(board.read(kTarget) == blocks(kPasses))
      << "the target holds " << board.read(kTarget).size() << " bytes";
}

// A folder above the current directory that the run's user may not search:
// the run can still reach everything below its current directory.
TEST(CurrentDirectory, FolderAboveItNotSearchable) {
  TestBoard board;
  std::string why = cannot_run_as_nobody(board);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string folder = "LOCKED/RUN";
  lay_out(board, folder);
  board.write(folder + "/QUARVELD.CFG", dos_lines(config_lines({.target = kTarget, .passes = 2})));
  for (const char* writable : {"LOCKED/RUN", "LOCKED/RUN/UPLOADS"}) {
    fs::permissions(board.at(writable), fs::perms::all);
  }
  fs::permissions(board.at(folder + "/" + kTarget), fs::perms::all);
  fs::permissions(board.path(), static_cast<fs::perms>(0755));
  fs::permissions(board.at("LOCKED"), static_cast<fs::perms>(0700));

  ProcessResult run = run_bash(as_nobody(shell_quote(kBinary)), in_folder(board.at(folder)));
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(board.read(folder + "/" + kTarget), blocks(2));
}

// ---------------------------------------------------------------------------
// A target that the run itself creates under a umask that takes every write
// bit away: this run made it, so it gives the file its owner's write bit,
// and the run, and the next one, write it.

struct CreatedUnderUmask {
  const char* name;
  bool as_nobody;
  int always_append;
};

class CreatedUnderUmaskTest : public ::testing::TestWithParam<CreatedUnderUmask> {};

TEST_P(CreatedUnderUmaskTest, TheRunGivesItsNewTargetTheOwnersWriteBit) {
  const CreatedUnderUmask& c = GetParam();
  TestBoard board;
  std::string why = c.as_nobody ? cannot_run_as_nobody(board) : "";
  if (!why.empty()) GTEST_SKIP() << why;
  board.write("DIRS/DIR001", listing());
  board.make_folder("UPLOADS");
  board.write_config(
      config_lines({.target = kTarget, .always_append = c.always_append, .passes = 3}));
  fs::permissions(board.path(), static_cast<fs::perms>(0755));
  fs::permissions(board.at("UPLOADS"), fs::perms::all);

  std::string program = shell_quote(kBinary);
  ProcessResult run = run_bash("umask 0222 && " + (c.as_nobody ? as_nobody(program) : program),
                               in_folder(board.path()));
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(board.read(kTarget), blocks(3));
  struct stat st {};
  ASSERT_EQ(::stat(board.at(kTarget).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // The next run finds a file its owner may write.
  run = run_bash("umask 0222 && " + (c.as_nobody ? as_nobody(program) : program),
                 in_folder(board.path()));
  EXPECT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(board.read(kTarget), blocks(c.always_append == 1 ? 6 : 3));
}

INSTANTIATE_TEST_SUITE_P(Surroundings, CreatedUnderUmaskTest,
                         ::testing::Values(CreatedUnderUmask{"RewrittenByTheSuperuser", false, 0},
                                           CreatedUnderUmask{"AppendedByTheSuperuser", false, 1},
                                           CreatedUnderUmask{"RewrittenByAnOrdinaryUser", true, 0},
                                           CreatedUnderUmask{"AppendedByAnOrdinaryUser", true, 1}),
                         test::case_name);

// ---------------------------------------------------------------------------
// Two runs at once on one board, as when two schedulers start the job.  The
// second ends at once with 70, a file locked by another program, before it
// touches the target; the first goes on to its end and the target holds
// exactly its blocks.

TEST(SecondRun, EndsAtOnceWithSeventyAndTheFirstCompletes) {
  // Long enough that the first run outlasts the second's wait for the lock.
  constexpr int kPasses = 30000;
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines({.target = kTarget, .passes = kPasses}));
  // More than the old target's bytes: the first run has rewritten it.
  ProcessResult shell =
      run_script(board, shell_quote(kBinary) + " > first.transcript & first=$!\n" +
                            until_the_target_holds_more_than(1000) +
                            while_stopped("first", shell_quote(kBinary) +
                                                       " > second.transcript; echo \"second $?\"") +
                            "wait $first; echo \"first $?\"");
  EXPECT_EQ(shell.output, "second 1\nfirst 0\n") << shell.errors;

  ProcessResult second;
  second.output = board.read("second.transcript");
  std::vector<std::string> lines = second.lines();
  EXPECT_EQ(tail(lines, 4), joined({kAttribution}, general_message(70))) << describe(second);
  EXPECT_EQ(count_of(lines, "Loading CFG file records."), 0);
  EXPECT_TRUE(board.read(kTarget) == blocks(kPasses))
      << "the target holds " << board.read(kTarget).size() << " bytes, not the first run's "
      << kPasses << " blocks";
}

// A check of the board while a run goes on keeps no lock: it says that a
// run holds the board, and ends as a run started then would (status 1,
// error 70), and the run is not disturbed by its look at the lock.
TEST(SecondRun, CheckBesideARunSaysSoAndKeepsNoLock) {
  // Long enough that the check, started as the target grows, meets it.
  constexpr int kPasses = 30000;
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines({.target = kTarget, .always_append = 1, .passes = kPasses}));
  ProcessResult shell = run_script(
      board, shell_quote(kBinary) + " > run.transcript & run=$!\n" +
                 until_the_target_holds_more_than(1000) +
                 while_stopped("run", shell_quote(kBinary) +
                                          " --check > check.transcript; echo \"check $?\"") +
                 "wait $run; echo \"run $?\"");
  EXPECT_EQ(shell.output, "check 1\nrun 0\n") << shell.errors << board.read("check.transcript");
  ProcessResult check;
  check.output = board.read("check.transcript");
  EXPECT_EQ(count_of(check.lines(),
                     "A run on this board is going on: a run started meanwhile "
                     "aborts (error 70)"),
            1)
      << check.output;
  EXPECT_TRUE(board.read(kTarget) == kOldTarget + blocks(kPasses));
}

// Runs started while checks look at the locks, one check after another:
// a run that meets a check's look waits it out, and every run completes.
TEST(SecondRun, RunsBesideChecksAllComplete) {
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines({.target = kTarget, .always_append = 1, .passes = 1}));
  ProcessResult shell = run_script(board, "(while [ ! -e stop ]; do " + shell_quote(kBinary) +
                                              " --check > /dev/null; done) & checks=$!\n"
                                              "failed=0\nfor i in $(seq 1000); do " +
                                              shell_quote(kBinary) +
                                              " > /dev/null || failed=$((failed + 1)); done\n"
                                              "touch stop; wait $checks; echo \"failed $failed\"");
  EXPECT_EQ(shell.output, "failed 0\n") << shell.errors;
}

// A lock that cannot be taken for want of a file descriptor ends the run
// with the error that stands for (67) before anything is written: a run
// never goes on without its lock, where another board's run on the same
// target would not be refused.  The target's lock takes its descriptor at
// the start, so it is the first listing's open that finds none left.
TEST(SecondRun, ALockWithoutADescriptorLeftEndsTheRunWith67) {
  if (const char* why = why_no_descriptor_limit()) GTEST_SKIP() << why;
  TestBoard board;
  board.write("DIRS/DIR001", listing());
  board.make_folder("UPLOADS");
  board.write_config(config_lines({.target = kTarget, .passes = 3}));
  ProcessResult run = run_bash(limit_descriptors(5) + "exec " + kCommand, in_folder(board.path()));
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_EQ(tail(run.lines(), 3), general_message(67)) << describe(run);
  EXPECT_FALSE(board.exists(kTarget)) << "the run wrote its target without its lock";
}

// A board folder that its user may enter but not list (mode 0711, as shared
// hosting sets it) cannot be opened to be locked: the run locks its
// QUARVELD.CFG instead, as on a file system without folder locks, and a
// second run meanwhile is still refused.
TEST(SecondRun, BoardFolderThatCannotBeListedIsLockedByItsConfiguration) {
  // Long enough that the first run outlasts the second's wait for the lock.
  constexpr int kPasses = 30000;
  TestBoard board;
  std::string why = cannot_run_as_nobody(board);
  if (!why.empty()) GTEST_SKIP() << why;
  lay_out(board);
  board.write_config(config_lines({.target = kTarget, .passes = kPasses}));
  fs::permissions(board.at("UPLOADS"), fs::perms::all);
  fs::permissions(board.at(kTarget), static_cast<fs::perms>(0666));
  fs::permissions(board.path(), static_cast<fs::perms>(0711));
  const std::string program = as_nobody(shell_quote(kBinary));
  ProcessResult check =
      run_bash(as_nobody(shell_quote(kBinary) + " --check"), in_folder(board.path()));
  EXPECT_EQ(check.status, 0) << describe(check);
  ProcessResult shell = run_script(
      board, "(" + program + " > /dev/null) & first=$!\n" +
                 // Not for ever where the first run ends at once.
                 "until [ \"$(wc -c < " + kTarget +
                 " 2>/dev/null)\" -gt 1000 ] || ! kill -0 $first; do sleep 0.002; done\n" +
                 while_stopped("first", "(" + program + " > /dev/null); echo \"second $?\"") +
                 "wait $first; echo \"first $?\"");
  EXPECT_EQ(shell.output, "second 1\nfirst 0\n") << shell.errors;
  EXPECT_TRUE(board.read(kTarget) == blocks(kPasses))
      << "the target holds " << board.read(kTarget).size() << " bytes, not the first run's "
      << kPasses << " blocks";
}

// A target its user may write but not read (mode 0200): emptying it and
// writing needs only write access, so a run that rewrites it in its first
// pass completes, its later passes appending after its own blocks; one that
// would append to the old text, whose end it cannot see, is refused with 75
// and leaves it alone.  The check says the same.
struct WriteOnlyTarget {
  const char* name;
  int always_append;
  int status;
};

class WriteOnlyTargetTest : public ::testing::TestWithParam<WriteOnlyTarget> {};

TEST_P(WriteOnlyTargetTest, NeedsReadingOnlyToAppendToWhatItDidNotWrite) {
  const WriteOnlyTarget& c = GetParam();
  TestBoard board;
  std::string why = cannot_run_as_nobody(board);
  if (!why.empty()) GTEST_SKIP() << why;
  lay_out(board);
  board.write_config(
      config_lines({.target = kTarget, .always_append = c.always_append, .passes = 3}));
  fs::permissions(board.at("UPLOADS"), fs::perms::all);
  ASSERT_EQ(::chown(board.at(kTarget).c_str(), 65534, 65534), 0);
  fs::permissions(board.at(kTarget), static_cast<fs::perms>(0200));
  ProcessResult check =
      run_bash(as_nobody(shell_quote(kBinary) + " --check"), in_folder(board.path()));
  ProcessResult run = run_bash(as_nobody(shell_quote(kBinary)), in_folder(board.path()));
  EXPECT_EQ(run.status, c.status) << describe(run);
  EXPECT_EQ(check.status, c.status) << describe(check);
  if (c.status == 0) {
    EXPECT_EQ(board.read(kTarget), blocks(3));
  } else {
    EXPECT_EQ(tail(run.lines(), 4), joined({kLoaded}, general_message(75))) << describe(run);
    EXPECT_EQ(board.read(kTarget), kOldTarget);
  }
}

INSTANTIATE_TEST_SUITE_P(Surroundings, WriteOnlyTargetTest,
                         ::testing::Values(WriteOnlyTarget{"RewrittenInTheFirstPass", 0, 0},
                                           WriteOnlyTarget{"AppendedTo", 1, 1}),
                         test::case_name);

// Runs one after the other are not kept apart: the lock goes with the run.
TEST(SecondRun, RunsOneAfterTheOtherBothComplete) {
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines({.target = kTarget, .always_append = 1, .passes = 2}));
  for (int i = 0; i < 2; ++i) {
    ProcessResult run = test::run_program(board, {}, in_folder(board.path()));
    EXPECT_EQ(run.status, 0) << describe(run);
  }
  EXPECT_EQ(board.read(kTarget), kOldTarget + blocks(4));
}

// An editor that saves QUARVELD.CFG by writing a new file and renaming it
// over the old one (sed -i, vim) leaves the board locked: the lock is on the
// board's folder, not on the file.
TEST(SecondRun, RefusedAfterTheConfigurationIsSavedByRenaming) {
  // Long enough that the first run outlasts the second's wait for the lock.
  constexpr int kPasses = 30000;
  TestBoard board;
  lay_out(board);
  board.write_config(config_lines({.target = kTarget, .passes = kPasses}));
  const std::string config = board.read("QUARVELD.CFG");
  struct stat before {};
  ASSERT_EQ(::stat(board.at("QUARVELD.CFG").c_str(), &before), 0);
  ProcessResult shell = run_script(
      board, shell_quote(kBinary) + " > first.transcript & first=$!\n" +
                 until_the_target_holds_more_than(1000) +
                 while_stopped("first", "sed -i -e 's/^//' QUARVELD.CFG\n" + shell_quote(kBinary) +
                                            " > second.transcript; echo \"second $?\"") +
                 "wait $first; echo \"first $?\"");
  EXPECT_EQ(shell.output, "second 1\nfirst 0\n") << shell.errors;
  struct stat after {};
  ASSERT_EQ(::stat(board.at("QUARVELD.CFG").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "sed -i did not replace the file";
  EXPECT_EQ(board.read("QUARVELD.CFG"), config);

  ProcessResult second;
  second.output = board.read("second.transcript");
  EXPECT_EQ(tail(second.lines(), 4), joined({kAttribution}, general_message(70)))
      << describe(second);
  EXPECT_TRUE(board.read(kTarget) == blocks(kPasses))
      << "the target holds " << board.read(kTarget).size() << " bytes, not the first run's "
      << kPasses << " blocks";
}

// Two boards, each with its QUARVELD.CFG, whose targets are one file: by
// its name, by another spelling, or through a link.  The second run ends
// with 70 once it has read its configuration, before it touches the target.
struct SharedTarget {
  const char* name;
  std::string second_target;  // as the second board's QUARVELD.CFG names it
  // The first run starts with the target missing, and creates it.
  bool target_missing = false;
  // The first run's limit of file descriptors; 0: the shell's.
  int descriptors = 0;
};

class SharedTargetTest : public ::testing::TestWithParam<SharedTarget> {};

TEST_P(SharedTargetTest, TheSecondRunGets70) {
  // Long enough that the first run outlasts the second's wait for the lock.
  constexpr int kPasses = 30000;
  if (const char* why = why_no_descriptor_limit(); why != nullptr && GetParam().descriptors != 0) {
    GTEST_SKIP() << why;
  }
  TestBoard board;
  board.write("DIRS/DIR001", listing());
  if (GetParam().target_missing) {
    board.make_folder("UPLOADS");
  } else {
    board.write(kTarget, kOldTarget);
  }
  ASSERT_EQ(::symlink(kTarget, board.at("LINKED").c_str()), 0);
  const std::string limit =
      GetParam().descriptors == 0 ? "" : limit_descriptors(GetParam().descriptors);
  board.write("ONE/QUARVELD.CFG", dos_lines(config_lines({.target = "../" + std::string(kTarget),
                                                          .passes = kPasses,
                                                          .folder = "../DIRS"})));
  board.write("TWO/QUARVELD.CFG", dos_lines(config_lines({.target = GetParam().second_target,
                                                          .always_append = 1,
                                                          .passes = 3,
                                                          .folder = "../DIRS"})));
  ProcessResult shell = run_script(
      board, "(cd ONE && " + limit + "exec " + kCommand + " > ../first.transcript) & first=$!\n" +
                 until_the_target_holds_more_than(1000) +
                 while_stopped("first", "(cd TWO && exec " + shell_quote(kBinary) +
                                            " > ../second.transcript); echo "
                                            "\"second $?\"") +
                 "wait $first; echo \"first $?\"");
  EXPECT_EQ(shell.output, "second 1\nfirst 0\n") << shell.errors;
  // Standard error names what is held: the target, not the board's file.
  EXPECT_NE(shell.errors.find("error # 70 on " + GetParam().second_target + " -- "),
            std::string::npos)
      << shell.errors;

  ProcessResult second;
  second.output = board.read("second.transcript");
  EXPECT_EQ(tail(second.lines(), 4), joined({"Loading CFG file records."}, general_message(70)))
      << describe(second);
  EXPECT_TRUE(board.read(kTarget) == blocks(kPasses))
      << "the target holds " << board.read(kTarget).size() << " bytes, not the first run's "
      << kPasses << " blocks";
}

INSTANTIATE_TEST_SUITE_P(
    TwoBoards, SharedTargetTest,
    ::testing::Values(SharedTarget{"SameName", "../UPLOADS/NEWUPLDS"},
                      SharedTarget{"OtherSpelling", "..\\uploads\\.\\newuplds"},
                      SharedTarget{"ThroughALink", "../LINKED"},
                      // The first run's lock of the target it
                      // creates takes the descriptor kept for it.
                      SharedTarget{"CreatedWithSixDescriptors", "../UPLOADS/NEWUPLDS", true, 6}),
    test::case_name);

// A target that is a symbolic link to a missing file (rotated away, or on a
// disk that is not mounted): the run makes the file the link names, as a
// shell's ">" would, where its folder is there, and ends with 76 where it
// is not.  Either way it ends, at once.
struct DanglingTarget {
  const char* name;
  const char* link_to;  // from UPLOADS
  int status;
  const char* made;  // the file that ends up holding the blocks; nullptr: none
};

class DanglingTargetTest : public ::testing::TestWithParam<DanglingTarget> {};

TEST_P(DanglingTargetTest, EndsWithTheFileMadeOr76) {
  const DanglingTarget& c = GetParam();
  TestBoard board;
  board.write("DIRS/DIR001", listing());
  board.make_folder("UPLOADS");
  board.make_folder("ROTATED");
  ASSERT_EQ(::symlink(c.link_to, board.at(kTarget).c_str()), 0);
  board.write_config(config_lines({.target = kTarget, .passes = 2}));

  ProcessResult run = test::run_program(board, {}, in_folder(board.path(), 10s));
  EXPECT_FALSE(run.timed_out) << "the run did not end";
  EXPECT_EQ(run.status, c.status) << describe(run);
  if (c.made != nullptr) {
    EXPECT_EQ(board.read(c.made), blocks(2));
  } else {
    EXPECT_EQ(tail(run.lines(), 3), not_found_message(kTarget)) << describe(run);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TargetLink, DanglingTargetTest,
    ::testing::Values(DanglingTarget{"ToAFileGoneFromItsFolder", "../ROTATED/NEWUPLDS", 0,
                                     "ROTATED/NEWUPLDS"},
                      DanglingTarget{"ToAFileWhoseFolderIsGone", "../GONE/NEWUPLDS", 1, nullptr}),
    test::case_name);

}  // namespace
}  // namespace quarveld

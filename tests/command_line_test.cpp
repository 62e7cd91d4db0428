// The real binary's command line: --help and --version answer on standard
// output and end with 0; an option it does not know (an argument that
// begins with "-") is refused with one line on standard error and status
// 64, before any file is read or written; any other argument, as an old
// batch file may pass, is ignored with one line on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cases.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::config_lines;
using test::dos_lines;
using test::entry_line;
using test::PrintTo;  // table cases print as their names
using test::ProcessResult;
using test::run_program;
using test::snapshot_differences;
using test::take_snapshot;
using test::TestBoard;

// A board that a run would change: the first pass rewrites NEWUPLDS.
void write_board(const TestBoard& board) {
  board.write_config(config_lines({.target = "NEWUPLDS", .passes = 2, .stamp = 1}));
  board.write("DIRS/DIR001", dos_lines({entry_line("ONE.ZIP", 10, "01-02-94", "One"),
                                        entry_line("TWO.ZIP", 20, "01-02-94", "Two")}));
  board.write("NEWUPLDS", dos_lines({"old text"}));
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* first_line;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, GoToStandardOutputWithStatusZeroAndTouchNothing) {
  TestBoard board;
  write_board(board);
  auto before = take_snapshot(board.path());
  ProcessResult r = run_program(board, GetParam().arguments);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  ASSERT_FALSE(r.lines().empty());
  EXPECT_EQ(r.lines().front(), GetParam().first_line);
  EXPECT_EQ(snapshot_differences(before, take_snapshot(board.path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, Answers,
    ::testing::Values(
        AnswerCase{"help", {"--help"}, "Usage: quarveld [--check | --help | --version]"},
        AnswerCase{"short_help", {"-h"}, "Usage: quarveld [--check | --help | --version]"},
        AnswerCase{"pc_help", {"/?"}, "Usage: quarveld [--check | --help | --version]"},
        AnswerCase{"version", {"--version"}, "quarveld " QUARVELD_VERSION},
        // Of the known options, help wins over the version, and both over the check.
        AnswerCase{"help_before_version",
                   {"--version", "--help"},
                   "Usage: quarveld [--check | --help | --version]"},
        AnswerCase{"help_before_check",
                   {"--check", "-h"},
                   "Usage: quarveld [--check | --help | --version]"},
        AnswerCase{
            "version_before_check", {"--check", "--version"}, "quarveld " QUARVELD_VERSION}));

TEST(Version, IsTheProjectsVersionOnOneLine) {
  TestBoard board;
  ProcessResult r = run_program(board, {"--version"});
  EXPECT_EQ(r.output, "quarveld " QUARVELD_VERSION "\n");
}

// On Linux the usage text names the signals that end a job and the manual
// page, and its lines end with LF alone.
TEST(Help, NamesTheSignalsAndTheManualPageInLinesEndedWithLf) {
  TestBoard board;
  ProcessResult r = run_program(board, {"--help"});
  ASSERT_TRUE(r.exited) << r.describe();
  for (const char* words : {"130 Ctrl+C", "129 SIGHUP", "131 SIGQUIT", "143 SIGTERM"}) {
    EXPECT_NE(r.output.find(words), std::string::npos) << words;
  }
  EXPECT_EQ(r.output.substr(r.output.size() - std::string("\nSee quarveld(1).\n").size()),
            "\nSee quarveld(1).\n");
  EXPECT_EQ(r.output.find('\r'), std::string::npos);
}

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* named;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, OneLineOnStandardErrorStatus64AndNoFileTouched) {
  TestBoard board;
  write_board(board);
  auto before = take_snapshot(board.path());
  ProcessResult r = run_program(board, GetParam().arguments);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(r.output, "") << "nothing on standard output, not even the start screen";
  EXPECT_EQ(r.errors, std::string("quarveld: unknown argument '") + GetParam().named +
                          "'; see quarveld --help\n");
  EXPECT_EQ(snapshot_differences(before, take_snapshot(board.path())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, Refused,
    ::testing::Values(RefusedCase{"dry_run", {"--dry-run"}, "--dry-run"},
                      RefusedCase{"a_mistyped_check", {"--chekc"}, "--chekc"},
                      RefusedCase{"a_lone_dash", {"-"}, "-"},
                      RefusedCase{"a_short_one", {"-n"}, "-n"},
                      RefusedCase{"after_help", {"--help", "--bogus"}, "--bogus"},
                      // An option refused ends it, whatever else is ignored.
                      RefusedCase{"after_an_ignored_one", {"NODE1", "--chekc"}, "--chekc"}));

struct IgnoredCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> ignored;  // named on standard error, in this order
  bool check;                        // the arguments ask for the check, else a run
};

class Ignored : public ::testing::TestWithParam<IgnoredCase> {};

// The run (or check) is the one made without the ignored arguments: its
// status, standard output and files, with one line on standard error for
// each ignored argument before anything else it says there.
TEST_P(Ignored, OneLineOnStandardErrorEachAndTheRunAsWithoutThem) {
  const IgnoredCase& c = GetParam();
  TestBoard board;
  write_board(board);
  auto before = take_snapshot(board.path());
  ProcessResult with = run_program(board, c.arguments);
  ASSERT_TRUE(with.exited) << with.describe();
  std::string target = board.read("NEWUPLDS");
  std::string changes = snapshot_differences(before, take_snapshot(board.path()));

  write_board(board);
  ProcessResult without = run_program(
      board, c.check ? std::vector<std::string>{"--check"} : std::vector<std::string>{});
  ASSERT_TRUE(without.exited) << without.describe();

  std::string lines;
  for (const std::string& name : c.ignored) {
    lines += "quarveld: argument '" + name +
             "' ignored (the program takes only options; see quarveld --help)\n";
  }
  EXPECT_EQ(with.errors, lines + without.errors);
  EXPECT_EQ(with.status, without.status);
  EXPECT_EQ(with.output, without.output);
  EXPECT_EQ(target, board.read("NEWUPLDS"));
  if (c.check) {
    EXPECT_EQ(changes, "") << "the check changed the board";
  } else {
    EXPECT_NE(changes, "") << "no run was made";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, Ignored,
    ::testing::Values(IgnoredCase{"a_file_name", {"QUARVELD.CFG"}, {"QUARVELD.CFG"}, false},
                      IgnoredCase{"empty", {""}, {""}, false},
                      IgnoredCase{"a_dos_switch", {"/N"}, {"/N"}, false},
                      IgnoredCase{"a_node_and_a_port", {"NODE1", "COM2"}, {"NODE1", "COM2"}, false},
                      IgnoredCase{"beside_the_check", {"1", "--check"}, {"1"}, true}));

}  // namespace
}  // namespace quarveld

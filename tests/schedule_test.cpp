// The scheduling examples: the systemd service and timer pass systemd's own
// checks, and the crontab line, run as cron runs it, writes the run's
// transcript to the log and says something only when a run did not
// complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::ProcessResult;
using test::program_available;
using test::run_process;
using test::TestBoard;

constexpr const char* kInstalledBinary = "/usr/bin/quarveld";
constexpr const char* kBoardFolder = "/srv/bbs/pcb";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(SystemdUnits, PassSystemdAnalyzeVerify) {
  if (!program_available("systemd-analyze")) {
    GTEST_SKIP() << "systemd-analyze is not installed, so the unit files cannot be verified here";
  }
  // The units as shipped, with the program where this build has it: verify
  // insists that the command exists.
  TestBoard scratch;
  for (const char* name : {"quarveld.service", "quarveld.timer"}) {
    std::string unit = read_file(std::string(QUARVELD_EXAMPLES) + "/systemd/" + name);
    ASSERT_FALSE(unit.empty()) << name;
    scratch.write(name, replaced(unit, kInstalledBinary, QUARVELD_BINARY));
  }
  ProcessResult r = run_process({"systemd-analyze", "verify", "--man=no",
                                 scratch.at("quarveld.service"), scratch.at("quarveld.timer")});
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "") << "systemd's complaints";
}

// The command of the crontab line, for a board in `board` and the binary of
// this build.
std::string crontab_command(const TestBoard& board) {
  std::istringstream lines(read_file(std::string(QUARVELD_EXAMPLES) + "/crontab"));
  std::string line;
  std::string entry;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != '#') entry = line;
  }
  // Five time fields, then the command.
  std::istringstream fields(entry);
  std::string field;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::string command;
  std::getline(fields, command);
  EXPECT_EQ(command.find('%'), std::string::npos) << "cron turns % into a line end";
  command = replaced(command, kInstalledBinary, QUARVELD_BINARY);
  return replaced(command, kBoardFolder, board.path());
}

TEST(Crontab, QuietWhenTheRunCompletesAndOneLineWhenItDoesNot) {
  TestBoard board;
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  std::string command = crontab_command(board);
  ASSERT_NE(command.find(QUARVELD_BINARY), std::string::npos) << command;

  ProcessResult completed = run_process({"/bin/sh", "-c", command});
  ASSERT_TRUE(completed.exited) << completed.describe();
  EXPECT_EQ(completed.status, 0);
  EXPECT_EQ(completed.output + completed.errors, "") << "cron mails whatever is printed";
  std::string log = board.read("quarveld.log");
  EXPECT_NE(log.find("QUARVELD.EXE Completed Successfully!"), std::string::npos) << log;

  // A missing listing: the run aborts, and the one line tells the status.
  for (int n = 1; n <= 6; ++n) std::filesystem::remove(board.at("DIRS/DIR00" + std::to_string(n)));
  ProcessResult aborted = run_process({"/bin/sh", "-c", command});
  ASSERT_TRUE(aborted.exited) << aborted.describe();
  EXPECT_EQ(aborted.output,
            "quarveld ended with status 1 in " + board.path() + "; see quarveld.log\n");
  EXPECT_NE(board.read("quarveld.log").find("Program Aborted!"), std::string::npos);
}

}  // namespace
}  // namespace quarveld

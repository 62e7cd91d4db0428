// The scheduling examples: the systemd service and timer pass systemd's own
// checks, and the crontab line, run as cron runs it, writes the run's
// transcript to the log and says something only when a run did not
// complete: its status and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/process.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::ProcessOptions;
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

// The crontab line's entry (its last line that is not a comment).
std::string crontab_entry(const std::string& crontab) {
  std::istringstream lines(crontab);
  std::string entry;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != '#') entry = line;
  }
  return entry;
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

// The command of the crontab line, for a board in `folder` and the binary of
// this build.
std::string crontab_command(const std::string& folder) {
  std::string entry = crontab_entry(read_file(std::string(QUARVELD_EXAMPLES) + "/crontab"));
  // Five time fields, then the command.
  std::istringstream fields(entry);
  std::string field;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::string command;
  std::getline(fields, command);
  EXPECT_EQ(command.find('%'), std::string::npos) << "cron turns % into a line end";
  command = replaced(command, kInstalledBinary, QUARVELD_BINARY);
  return replaced(command, kBoardFolder, folder);
}

TEST(Crontab, QuietWhenTheRunCompletesAndSaysWhyWhenItDoesNot) {
  TestBoard board;
  std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", board.path(),
                        std::filesystem::copy_options::recursive);
  std::string command = crontab_command(board.path());
  ASSERT_NE(command.find(QUARVELD_BINARY), std::string::npos) << command;

  ProcessResult completed = run_process({"/bin/sh", "-c", command});
  ASSERT_TRUE(completed.exited) << completed.describe();
  EXPECT_EQ(completed.status, 0);
  EXPECT_EQ(completed.output + completed.errors, "") << "cron mails whatever is printed";
  std::string log = board.read("quarveld.log");
  EXPECT_NE(log.find("QUARVELD.EXE Completed Successfully!"), std::string::npos) << log;
  // Each run's transcript follows a line with the date of the run.
  EXPECT_TRUE(std::regex_search(
      log, std::regex("^----- quarveld run of [A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] 20[0-9][0-9] "
                      "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] [-+][0-9]{4}\n\nQUARVELD\\.EXE v")))
      << log;

  // A run that does not complete: the mail holds a line with its status and
  // the log's last line, the program's line on standard error saying why.
  const struct {
    const char* name;
    bool emptied;  // each listing emptied; otherwise removed
    int status;
    const char* reason;  // in the line on standard error
  } failures[] = {
      {"a missing listing aborts the run", false, 1, " not found! -- error 53, "},
      {"an empty listing halts the run", true, 2, "Program Halted! -- DIRS/DIR00"},
  };
  int runs = 1;
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    for (int n = 1; n <= 6; ++n) {
      std::string listing = "DIRS/DIR00" + std::to_string(n);
      std::filesystem::remove(board.at(listing));
      if (f.emptied) board.write(listing, "");
    }
    ProcessResult failed = run_process({"/bin/sh", "-c", command});
    ++runs;
    ASSERT_TRUE(failed.exited) << failed.describe();
    EXPECT_EQ(failed.errors, "");
    std::string status_line = "quarveld ended with status " + std::to_string(f.status) + " in " +
                              board.path() + "; see quarveld.log\n";
    ASSERT_EQ(failed.output.substr(0, status_line.size()), status_line) << failed.output;
    std::string reason = failed.output.substr(status_line.size());
    EXPECT_EQ(reason.rfind("quarveld: ", 0), 0u) << reason;
    EXPECT_NE(reason.find(f.reason), std::string::npos) << reason;
    EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << reason;
    std::string logged = board.read("quarveld.log");
    EXPECT_EQ(logged.substr(logged.size() - std::min(logged.size(), reason.size())), reason)
        << logged;
    std::size_t dated = 0;
    for (std::size_t at = logged.find("----- quarveld run of "); at != std::string::npos;
         at = logged.find("----- quarveld run of ", at + 1)) {
      ++dated;
    }
    EXPECT_EQ(dated, static_cast<std::size_t>(runs)) << logged;
  }
}

// When the board's folder cannot be entered or its log cannot be written,
// quarveld is never started: cron's mail holds the shell's own message,
// and no line of a status, which would read as a run's (2 is a halt).
TEST(Crontab, AFolderOrLogThatFailsIsReportedAsItselfNotAsARunsStatus) {
  const struct {
    const char* name;
    const char* folder;      // below the test's folder
    const char* log_folder;  // made where the log should be; null: none
    const char* said;        // in the shell's message
  } cases[] = {
      {"the board's folder is missing", "gone", nullptr, "gone"},
      {"the log cannot be written", "board", "board/quarveld.log", "quarveld.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard scratch;
    if (c.log_folder != nullptr) {
      std::filesystem::create_directories(scratch.at(c.log_folder));
      std::filesystem::copy(std::string(QUARVELD_EXAMPLES) + "/board", scratch.at(c.folder),
                            std::filesystem::copy_options::recursive);
    }
    ProcessResult r = run_process({"/bin/sh", "-c", crontab_command(scratch.at(c.folder))});
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_NE(r.status, 0);
    std::string mail = r.output + r.errors;
    EXPECT_EQ(mail.find("quarveld ended with status"), std::string::npos) << mail;
    EXPECT_NE(r.errors.find(c.said), std::string::npos) << mail;
    EXPECT_EQ(r.output, "") << "one message, the shell's";
    EXPECT_EQ(std::count(mail.begin(), mail.end(), '\n'), 1) << mail;
  }
}

// `cmake --install --prefix P`: the manual page and the examples that name
// the program's or the documents' folder name P's, and the installed units
// pass systemd's checks as they stand, their documentation among them,
// wherever P is.
TEST(Install, ExamplesAndManualPageNameTheInstallPrefix) {
  TestBoard prefix;
  ProcessOptions options;
  options.time_limit = std::chrono::milliseconds(20000);
  ProcessResult installed = run_process(
      {QUARVELD_CMAKE, "--install", QUARVELD_BUILD_DIR, "--prefix", prefix.path()}, options);
  ASSERT_TRUE(installed.exited && installed.status == 0)
      << installed.describe() << installed.output << installed.errors;
  const std::string program = prefix.at("bin/quarveld");
  const std::string docs = prefix.at("share/doc/quarveld");
  ASSERT_TRUE(std::filesystem::exists(program));

  std::string service = prefix.read("share/doc/quarveld/examples/systemd/quarveld.service");
  EXPECT_NE(service.find("\nExecStart=" + program + "\n"), std::string::npos) << service;
  EXPECT_NE(service.find("\nExecStartPre=" + program + " --check\n"), std::string::npos);
  EXPECT_EQ(service.find("/usr/"), std::string::npos) << service;
  std::string crontab = prefix.read("share/doc/quarveld/examples/crontab");
  EXPECT_NE(crontab.find(" " + program + " || { echo "), std::string::npos) << crontab;

  if (program_available("gzip")) {
    ProcessResult page = run_process({"gzip", "-dc", prefix.at("share/man/man1/quarveld.1.gz")});
    ASSERT_EQ(page.status, 0) << page.errors;
    EXPECT_NE(page.output.find("\n.I " + docs + "/\n"), std::string::npos) << "FILES";
    // EXAMPLES shows the crontab line as installed, on a line of its own
    // (roff writes a minus as \-).
    std::string entry = crontab_entry(crontab);
    entry.insert(entry.begin(), '\n');
    entry.push_back('\n');
    EXPECT_NE(replaced(page.output, "\\-", "-").find(entry), std::string::npos)
        << "EXAMPLES lacks" << entry;
    EXPECT_EQ(page.output.find("/usr/share/doc"), std::string::npos);
  }

  if (!program_available("systemd-analyze")) {
    GTEST_SKIP() << "systemd-analyze is not installed, so the installed units cannot be verified";
  }
  if (!program_available("man")) {
    GTEST_SKIP() << "man is not installed, so systemd-analyze cannot check the units' "
                    "Documentation=";
  }
  // No manual page on MANPATH: the units must name theirs by its path.
  TestBoard no_manuals;
  ProcessResult r = test::run_bash(
      "MANPATH=" + test::shell_quote(no_manuals.path()) + " systemd-analyze verify " +
      test::shell_quote(docs + "/examples/systemd/quarveld.service") + " " +
      test::shell_quote(docs + "/examples/systemd/quarveld.timer"));
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.errors, "") << "systemd's complaints";
}

}  // namespace
}  // namespace quarveld

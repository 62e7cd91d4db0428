// The real binary with its output redirected, as a batch job runs it: the
// console lines become a plain UTF-8 transcript, and a log reader that goes
// away, or no standard output at all, must not keep the run from doing its
// whole job.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"
#include "support/cases.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::fixed_board_transcript;
using test::kBanner;
using test::PrintTo;  // table cases print as their names
using test::ProcessOptions;
using test::ProcessResult;
using test::run_process;
using test::run_program;
using test::stamp_today;
using test::StandardOutput;
using test::TestBoard;
using test::visible;

// The listing of the fixed board: two entries, so entry 1 is the only pick.
// Its continuation line has CP437 bytes, which are copied as they are and
// never reach the console.
const std::string kEntry = entry_line("CREME.TXT", 1204, "03-14-94", "Recipes of the month");
const std::string kContinuation = continuation_line(
    "cr\x8Ame br\x96l\x82"
    "e and more");

// The listing folder's name has the CP437 byte 0x82, which the transcript
// shows as the "é" of the PC screen.
constexpr const char* kFolder = "DIR\x82S";

void write_fixed_board(const TestBoard& board, int passes, int stamp) {
  board.write_config(test::config_lines(
      {.target = "UPLOADS\\NEWUPLDS", .passes = passes, .stamp = stamp, .folder = kFolder}));
  board.make_folder("UPLOADS");
  board.write(std::string(kFolder) + "/DIR001",
              dos_lines({"Heron Point BBS   File Area #6", kEntry, kContinuation,
                         entry_line("NEWSL944.ZIP", 21170, "04-29-94", "Club newsletter")}));
}

// The block that each pass of the fixed board copies.
std::string copied_block(const std::string& date) {
  std::string entry = kEntry;
  if (!date.empty()) entry.replace(23, 8, date);
  return dos_lines({entry, kContinuation});
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

ProcessResult run_to_file(const TestBoard& board, const std::string& file) {
  ProcessOptions options;
  options.standard_output = StandardOutput::kToFile;
  options.output_file = file;
  return run_program(board, {}, options);
}

TEST(Transcript, FixedBoardGivesOneLinePerConsoleLine) {
  TestBoard board;
  TestBoard scratch;
  write_fixed_board(board, 1, 1);
  std::string date_before = stamp_today();
  ProcessResult result = run_to_file(board, scratch.at("transcript"));
  std::string date = stamp_today();
  ASSERT_TRUE(result.exited) << result.describe();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");

  std::string transcript = scratch.read("transcript");
  // A run across midnight may have stamped the earlier date.
  if (transcript == joined(fixed_board_transcript(date_before))) date = date_before;
  EXPECT_EQ(transcript, joined(fixed_board_transcript(date)));
  EXPECT_EQ(board.read("UPLOADS/NEWUPLDS"), copied_block(date));
}

TEST(Transcript, MissingConfigurationGivesNotFoundAndStatusOne) {
  TestBoard board;
  TestBoard scratch;
  ProcessResult result = run_to_file(board, scratch.at("transcript"));
  ASSERT_TRUE(result.exited) << result.describe();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(scratch.read("transcript"),
            joined({"", kBanner, kAttributionLine, "",
                    "File " + board.path() + "/QUARVELD.CFG not found!", "Program Aborted!"}));
}

// A run whose standard output nobody sees (`>/dev/null` in a crontab, a
// full disk, a descriptor that takes no writes) still tells standard error
// why it ended early, in one line; so does a run whose standard output and
// error share a log file or a pipe (the README's crontab line), where the
// line follows the console's lines once.  Only a terminal that shows the
// console's lines is spared it (tests/terminal_test.cpp).
enum class BoardFault {
  kNone,
  kReadOnlyTarget,
  kEmptyListing,
  kMissingListing,
  kLongFolder,
  kMissingConfiguration
};

// A listing folder whose name leaves no room for a listing's: 1,001
// characters and the "/" the run adds, so that "DIR001" makes 1,008.
const std::string kLongFolder(1001, 'D');

struct ErrorLineCase {
  const char* name;
  BoardFault fault;
  // The shell's redirections of the program; $LOG names a scratch file.
  const char* redirections;
  int status;
  std::string errors;  // what the shell's standard error received; {board}: the board's folder
  // What $LOG holds afterwards ("*": the console's transcript, then what
  // follows the "*" once; {board} too).
  std::string log;
};

std::vector<ErrorLineCase> error_line_cases() {
  const std::string read_only =
      "quarveld: Zorvatex Runtime error # 75 on UPLOADS\\NEWUPLDS -- read-only, refused, or a "
      "folder, a pipe or a device where a file should be; see quarveld --check\n";
  return {
      {"OutputToNull", BoardFault::kReadOnlyTarget, ">/dev/null", 1, read_only, ""},
      {"OutputToFullDevice", BoardFault::kReadOnlyTarget, ">/dev/full", 1, read_only, ""},
      {"OutputClosed", BoardFault::kReadOnlyTarget, ">&-", 1, read_only, ""},
      {"OutputToALog", BoardFault::kReadOnlyTarget, ">\"$LOG\"", 1, read_only, "*"},
      {"OutputAndErrorsToOneLog", BoardFault::kReadOnlyTarget, ">\"$LOG\" 2>&1", 1, "",
       "*" + read_only},
      {"OutputAndErrorsAppendedToOneLog", BoardFault::kReadOnlyTarget, ">>\"$LOG\" 2>&1", 1, "",
       "*" + read_only},
      {"OutputAndErrorsThroughOnePipe", BoardFault::kReadOnlyTarget, "2>&1 | cat >\"$LOG\"", 1, "",
       "*" + read_only},
      {"ConsoleUnwritableOnTheSameFile", BoardFault::kReadOnlyTarget, "1<\"$LOG\" 2>>\"$LOG\"", 1,
       "", read_only},
      {"HaltOnAnEmptyListing", BoardFault::kEmptyListing, ">/dev/null", 2,
       "quarveld: File directory selected was empty--Program Halted! -- DIR\u00e9S/DIR001 has no "
       "entry line; see quarveld --check\n",
       ""},
      {"MissingListingNamedInUtf8", BoardFault::kMissingListing, ">/dev/null", 1,
       "quarveld: File DIR\u00e9S/DIR001 not found! -- error 53, the file is missing; see "
       "quarveld --check\n",
       ""},
      // Forming the listing's path fails before anything is opened: the
      // line names the folder, not the file opened last.
      {"ListingPathTooLongNamesTheFolder", BoardFault::kLongFolder, ">/dev/null", 1,
       "quarveld: Zorvatex Runtime error # 15 on " + kLongFolder +
           "/ -- a line over 1006 characters, a path that long, or LF-only line ends; see "
           "quarveld --check\n",
       ""},
      // Every console line of the run is refused, and all of them come
      // before the report: it must still learn that none was seen.
      {"NoConfigurationOnAnUnwritableConsole", BoardFault::kMissingConfiguration,
       "1<\"$LOG\" 2>>\"$LOG\"", 1, "",
       "quarveld: File {board}/QUARVELD.CFG not found! -- error 53, the file is missing; see "
       "quarveld --check\n"},
      {"CompletedRunSaysNothing", BoardFault::kNone, ">/dev/null", 0, "", ""},
  };
}

class ErrorLine : public ::testing::TestWithParam<ErrorLineCase> {};

TEST_P(ErrorLine, GoesToStandardErrorOnlyWhereTheConsoleIsNotSeen) {
  const ErrorLineCase& c = GetParam();
  TestBoard board;
  TestBoard scratch;
  write_fixed_board(board, 1, 0);
  switch (c.fault) {
    case BoardFault::kNone:
      break;
    case BoardFault::kReadOnlyTarget:
      board.write("UPLOADS/NEWUPLDS", "");
      std::filesystem::permissions(board.at("UPLOADS/NEWUPLDS"), std::filesystem::perms::owner_read,
                                   std::filesystem::perm_options::replace);
      break;
    case BoardFault::kEmptyListing:
      board.write(std::string(kFolder) + "/DIR001", dos_lines({"Heron Point BBS", "No files yet"}));
      break;
    case BoardFault::kMissingListing:
      std::filesystem::remove(board.at(std::string(kFolder) + "/DIR001"));
      break;
    case BoardFault::kMissingConfiguration:
      std::filesystem::remove(board.at("QUARVELD.CFG"));
      break;
    case BoardFault::kLongFolder:
      board.write_config(
          test::config_lines({.target = "UPLOADS\\NEWUPLDS", .folder = kLongFolder}));
      break;
  }
  const std::string log = scratch.at("log");
  scratch.write("log", "");
  ProcessOptions options;
  options.working_directory = board.path();
  ProcessResult r = test::run_bash("set -o pipefail; LOG=" + test::shell_quote(log) + "; " +
                                       test::shell_quote(QUARVELD_BINARY) + " " + c.redirections,
                                   options);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, c.status);
  auto on_board = [&](std::string text) {
    if (std::size_t at = text.find("{board}"); at != std::string::npos) {
      text.replace(at, 7, board.path());
    }
    return text;
  };
  EXPECT_EQ(r.errors, on_board(c.errors));
  std::string logged = scratch.read("log");
  if (c.log.rfind('*', 0) == 0) {
    // The console's lines exactly, then the line once.
    std::string after = on_board(c.log.substr(1));
    EXPECT_NE(logged.find("Program Aborted! -->QUARVELD.EXE.\n"), std::string::npos) << logged;
    ASSERT_GE(logged.size(), after.size()) << logged;
    EXPECT_EQ(logged.substr(logged.size() - after.size()), after) << logged;
    EXPECT_EQ(logged.find("quarveld:"),
              after.empty() ? std::string::npos : logged.size() - after.size())
        << logged;
  } else {
    EXPECT_EQ(logged, on_board(c.log));
  }
}

INSTANTIATE_TEST_SUITE_P(Redirections, ErrorLine, ::testing::ValuesIn(error_line_cases()),
                         test::case_name);

// Output that nobody reads to the end: the run still copies every pass's
// block, nothing else lands in the target, and the run ends with status 0.
// Enough passes that the transcript overflows a pipe's buffer, so the
// program goes on writing after the reader has gone.
constexpr int kManyPasses = 500;

enum class Reader { kHeadReadsOneLine, kNoReader, kStandardOutputClosed };

struct ReaderCase {
  const char* name;
  Reader reader;
};

class OutputWithoutReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(OutputWithoutReader, RunCompletesAndTargetHoldsEveryBlock) {
  TestBoard board;
  write_fixed_board(board, kManyPasses, 0);
  ProcessOptions options;
  options.working_directory = board.path();
  int status = -1;
  switch (GetParam().reader) {
    case Reader::kHeadReadsOneLine: {
      // The shell reports the program's own status on standard error.
      ProcessResult r =
          run_process({"/bin/sh", "-c", "{ \"$0\"; echo \"quarveld-exit:$?\" >&2; } | head -n 1",
                       QUARVELD_BINARY},
                      options);
      ASSERT_TRUE(r.exited) << r.describe();
      EXPECT_EQ(r.output, "\n") << "head shows the first console line, the empty one";
      std::size_t at = r.errors.rfind("quarveld-exit:");
      ASSERT_NE(at, std::string::npos) << r.errors;
      status = std::stoi(r.errors.substr(at + 14));
      break;
    }
    case Reader::kNoReader:
    case Reader::kStandardOutputClosed: {
      options.standard_output = GetParam().reader == Reader::kNoReader ? StandardOutput::kNoReader
                                                                       : StandardOutput::kClosed;
      ProcessResult r = run_process({QUARVELD_BINARY}, options);
      ASSERT_TRUE(r.exited) << r.describe();
      status = r.status;
      break;
    }
  }
  EXPECT_EQ(status, 0);

  std::string target = board.read("UPLOADS/NEWUPLDS");
  std::string block = copied_block("");
  std::string expected;
  for (int i = 0; i < kManyPasses; ++i) expected += block;
  EXPECT_EQ(target.size(), expected.size());
  if (target != expected) {
    std::size_t differs = 0;
    while (differs < target.size() && differs < expected.size() &&
           target[differs] == expected[differs]) {
      ++differs;
    }
    ADD_FAILURE() << "the target differs from " << kManyPasses << " copies of the block at byte "
                  << differs << "; from there it holds:\n"
                  << visible(target.substr(differs, 200));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, OutputWithoutReader,
    ::testing::Values(ReaderCase{"HeadReadsOneLine", Reader::kHeadReadsOneLine},
                      ReaderCase{"NoReaderAtAll", Reader::kNoReader},
                      ReaderCase{"StandardOutputClosed", Reader::kStandardOutputClosed}),
    test::case_name);

}  // namespace
}  // namespace quarveld

// The real program on boards set up as sysops set them up: listings whose
// header has a column title over a full-width rule of dashes, an upload
// listing whose last line was left without its line end, and a
// QUARVELD.CFG saved by an editor that puts a byte-order mark in front; and
// the mistakes sysops make, as a batch job's log and mail tell them: the
// console's lines stay as they are, and the one line on standard error
// names the file, says what went wrong and how to mend it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cases.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"

namespace quarveld {
namespace {

using test::continuation_line;
using test::dos_lines;
using test::entry_line;
using test::ProcessResult;
using test::run_program;
using test::TestBoard;

// How often `text` occurs in `bytes`.
int count_of(const std::string& bytes, const std::string& text) {
  int n = 0;
  for (std::size_t at = bytes.find(text); at != std::string::npos;
       at = bytes.find(text, at + text.size())) {
    ++n;
  }
  return n;
}

// A PCBoard listing with the usual header: the title over a 78-dash rule,
// and the underline of dashed column titles, then five entries.
std::string listing_with_rules() {
  std::vector<std::string> lines = {
      "Heron Point BBS   File Area #2",
      std::string(78, '-'),
      "Filename          Size Date      Description",
      "------------ --------- -------- " + std::string(46, '-'),
  };
  for (int i = 1; i <= 5; ++i) {
    std::string n = std::to_string(i);
    lines.push_back(entry_line("FILE" + n + ".ZIP", 1000L * i, "03-14-94", "Entry " + n));
    lines.push_back(continuation_line("more about entry " + n));
  }
  return dos_lines(lines);
}

// Many passes over a listing whose header has a rule and an underline:
// neither is ever counted or copied, dated or not.
TEST(SysopBoard, HeaderRulesAreNeverCopied) {
  constexpr int kPasses = 200;
  TestBoard board;
  board.write("DIRS/DIR001", listing_with_rules());
  board.make_folder("UPLOADS");
  board.write_config(
      test::config_lines({.target = "UPLOADS\\NEWUPLDS", .passes = kPasses, .stamp = 1}));
  ProcessResult r = run_program(board);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_of(r.output, "Directory contains 5 files!"), kPasses);
  std::string target = board.read("UPLOADS/NEWUPLDS");
  EXPECT_EQ(count_of(target, "------"), 0) << "a header rule was copied";
  // Entries 1 to 3 can be drawn (never the last two): every block is one.
  EXPECT_EQ(count_of(target, ".ZIP"), kPasses);
  EXPECT_EQ(count_of(target, "\r\n"), 2 * kPasses);
}

// A listing of sections, each under its title between two rules, as
// large 1994 indexes are: a rule ends the block of the entry above it, and
// the section title after it belongs to no block, so no pass copies either.
TEST(SysopBoard, RulesBetweenSectionsEndTheBlockAboveThem) {
  constexpr int kPasses = 200;
  const std::string rule(78, '-');
  std::vector<std::string> lines = {"Section one: games", rule};
  for (int i = 1; i <= 6; ++i) {
    if (i == 3) {
      lines.push_back(rule);
      lines.push_back("Section two: tools");
      lines.push_back("  (uploaded in March)");
      lines.push_back(rule);
    }
    std::string n = std::to_string(i);
    lines.push_back(entry_line("FILE" + n + ".ZIP", 1000L * i, "03-14-94", "Entry " + n));
    lines.push_back(continuation_line("more about entry " + n));
  }
  TestBoard board;
  board.write("DIRS/DIR001", dos_lines(lines));
  board.make_folder("UPLOADS");
  board.write_config(test::config_lines({.target = "UPLOADS\\NEWUPLDS", .passes = kPasses}));
  ProcessResult r = run_program(board);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_of(r.output, "Directory contains 6 files!"), kPasses);
  std::string target = board.read("UPLOADS/NEWUPLDS");
  EXPECT_EQ(count_of(target, "------"), 0) << "a rule was copied";
  EXPECT_EQ(count_of(target, "Section"), 0) << "a section's title was copied";
  EXPECT_EQ(count_of(target, "(uploaded"), 0) << "a section's title was copied";
  // Entries 1 to 4 can be drawn, entry 2 the last of its section: every
  // block is its entry and its one continuation line.
  EXPECT_EQ(count_of(target, ".ZIP"), kPasses);
  EXPECT_EQ(count_of(target, "\r\n"), 2 * kPasses);
  EXPECT_GT(count_of(target, "FILE2.ZIP"), 0) << "the last entry of section one was never drawn";
}

// An upload listing whose last line has no CR LF (another program wrote it
// so): the first block starts on a line of its own, and that last line
// stays whole.
TEST(SysopBoard, BlockAfterAnUnendedLastLineStartsOnItsOwnLine) {
  const std::string entry = entry_line("ONLY.ZIP", 4711, "03-14-94", "The only entry");
  const std::string upload = dos_lines({entry_line("CALLER.ZIP", 99, "12-01-94", "An upload")});
  // The last line as another program left it: without a line end, or
  // ended by a bare LF (echo >> on Linux), which no DOS text file takes
  // for a line end.
  for (const std::string last : {"                               | left without a line end",
                                 "                               | ended by echo\n"}) {
    SCOPED_TRACE(last);
    TestBoard board;
    board.write("DIRS/DIR001", dos_lines({entry, continuation_line("second line")}));
    const std::string kept = upload + last;
    board.write("NEWUPLDS", kept);
    board.write_config(test::config_lines({.target = "NEWUPLDS", .always_append = 1, .passes = 2}));
    ProcessResult r = run_program(board);
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, 0) << r.errors;
    std::string block = dos_lines({entry, continuation_line("second line")});
    EXPECT_EQ(board.read("NEWUPLDS"), kept + "\r\n" + block + block);
  }
}

// QUARVELD.CFG with a UTF-8 byte-order mark before its first line, which
// excludes DIR001: over many passes only DIR002 is ever picked.
TEST(SysopBoard, ByteOrderMarkedConfigurationKeepsItsFirstExclusion) {
  constexpr int kPasses = 40;
  TestBoard board;
  board.write("DIRS/DIR001", dos_lines({entry_line("SYSOP.ZIP", 1, "01-01-94", "Sysop only")}));
  board.write("DIRS/DIR002", dos_lines({entry_line("PUBLIC.ZIP", 2, "01-01-94", "For all")}));
  std::vector<std::string> lines =
      test::config_lines({.target = "NEWUPLDS", .highest = 2, .passes = kPasses});
  lines[0] =
      "\xEF\xBB\xBF"
      "1";
  board.write_config(lines);
  ProcessResult r = run_program(board);
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(count_of(r.output, "Directory DIRS/DIR001 selected!"), 0);
  EXPECT_EQ(count_of(r.output, "Directory DIRS/DIR002 selected!"), kPasses);
  std::string target = board.read("NEWUPLDS");
  EXPECT_EQ(count_of(target, "SYSOP.ZIP"), 0);
  EXPECT_EQ(count_of(target, "PUBLIC.ZIP"), kPasses);
}

// The lines of `output` (the console's transcript).
bool has_line(const ProcessResult& r, const std::string& line) {
  std::vector<std::string> lines = r.lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A listing saved by a Linux editor, with LF-only line ends: a run reads it
// as one line.  The standard-error line says so, with the remedy, which
// mends the listing; the console's lines are a run's as ever.
TEST(SysopBoard, ListingWithLfLineEndsIsNamedWithItsRemedy) {
  const std::string remedy =
      "LF-only line ends, which a run reads as one line (see quarveld --check); make them CR "
      "LF with sed -i 's/\\r*$/\\r/' DIRS/DIR001\n";
  const struct {
    const char* name;
    int entries;
    int status;
    const char* console_line;
    std::string errors;
  } cases[] = {
      {"short: no entry", 3, 2, "File directory selected was empty--Program Halted!",
       "quarveld: File directory selected was empty--Program Halted! -- DIRS/DIR001 has " + remedy},
      {"long: a line over 1006 characters", 40, 1, "Zorvatex Runtime error # 15 ",
       "quarveld: Zorvatex Runtime error # 15 on DIRS/DIR001 -- " + remedy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    // Its header's first line is no entry: the listing's one line is none.
    std::string bytes = "Heron Point BBS   File Area #1\n";
    for (int i = 1; i <= c.entries; ++i) {
      // The name built up in place: g++ 12 warns falsely (-Wrestrict) of
      // "F" + a temporary string here.
      std::string name = "F";
      name += std::to_string(i);
      name += ".ZIP";
      bytes += entry_line(name, i, "01-02-94", "An entry") + "\n";
    }
    board.write("DIRS/DIR001", bytes);
    board.write_config(test::config_lines({.target = "NEWUPLDS", .passes = 2}));
    ProcessResult r = run_program(board);
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_TRUE(has_line(r, c.console_line)) << r.output;

    if (!test::program_available("sed")) GTEST_SKIP() << "sed is not installed";
    test::ProcessOptions in_board;
    in_board.working_directory = board.path();
    ProcessResult mend = test::run_bash("sed -i 's/\\r*$/\\r/' DIRS/DIR001", in_board);
    ASSERT_EQ(mend.status, 0) << mend.errors;
    ProcessResult mended = run_program(board);
    EXPECT_EQ(mended.status, 0) << mended.errors;
    EXPECT_EQ(mended.errors, "");
    EXPECT_EQ(count_of(board.read("NEWUPLDS"), ".ZIP"), 2);
  }
}

// The remedy that standard error names, run as it is printed on a listing
// whose lines end every way at once (LF alone, CR LF, CR CR LF): every line
// then ends in one CR LF and nothing else changes; run again, it changes
// nothing; and the run completes.
TEST(SysopBoard, TheNamedRemedyMendsAnyMixOfLineEndsOnceAndForAll) {
  if (!test::program_available("sed")) GTEST_SKIP() << "sed is not installed";
  TestBoard board;
  std::string lf_only = "Heron Point BBS   File Area #1\n";
  for (int i = 1; i <= 3; ++i) {
    lf_only += entry_line("F" + std::to_string(i) + ".ZIP", i, "01-02-94", "An entry") + "\n";
  }
  board.write("DIRS/DIR001", lf_only);
  board.write_config(test::config_lines({.target = "NEWUPLDS", .passes = 2}));
  ProcessResult r = run_program(board);
  const std::string said = "make them CR LF with ";
  std::size_t at = r.errors.find(said);
  ASSERT_NE(at, std::string::npos) << r.errors;
  std::string command = r.errors.substr(at + said.size());
  command.erase(command.find('\n'));
  ASSERT_NE(command.find("DIRS/DIR001"), std::string::npos) << command;

  const std::vector<std::string> lines = {"Heron Point BBS   File Area #1",
                                          entry_line("F1.ZIP", 1, "01-02-94", "LF alone"),
                                          entry_line("F2.ZIP", 2, "01-02-94", "CR LF"),
                                          continuation_line("its continuation, CR CR LF"),
                                          entry_line("F3.ZIP", 3, "01-02-94", "LF alone again"),
                                          entry_line("F4.ZIP", 4, "01-02-94", "CR LF at the end")};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r\n", "\r\r\n", "\n", "\r\n"};
  std::string mixed;
  for (std::size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + ends[i];
  board.write("DIRS/DIR001", mixed);

  test::ProcessOptions in_board;
  in_board.working_directory = board.path();
  ProcessResult mend = test::run_bash(command, in_board);
  ASSERT_EQ(mend.status, 0) << command << ": " << mend.errors;
  EXPECT_EQ(board.read("DIRS/DIR001"), dos_lines(lines)) << command;
  ProcessResult again = test::run_bash(command, in_board);
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(board.read("DIRS/DIR001"), dos_lines(lines)) << command << ", run again";

  ProcessResult mended = run_program(board);
  EXPECT_EQ(mended.status, 0) << mended.errors;
  EXPECT_EQ(count_of(board.read("NEWUPLDS"), ".ZIP"), 2);
}

// Each way a run ends early tells standard error the path, what the error
// number means for this program and where to look next; the console's
// lines stay as they are.
TEST(SysopBoard, EndOfARunIsToldInWordsOnStandardError) {
  const struct {
    const char* name;
    void (*spoil)(const TestBoard&);
    int status;
    std::vector<std::string> console_end;
    std::string errors;  // "@": the board's folder
  } cases[] = {
      {"62: a configuration of ten lines",
       [](const TestBoard& b) {
         auto lines = test::config_lines({.target = "NEWUPLDS", .highest = 2});
         lines.pop_back();
         b.write_config(lines);
       },
       1,
       {"Zorvatex Runtime error # 62 ", "Program Aborted! -->QUARVELD.EXE."},
       "quarveld: Zorvatex Runtime error # 62 on @/QUARVELD.CFG -- fewer than 11 lines, or "
       "LF-only line ends; see quarveld --check\n"},
      {"76: the listing folder is missing",
       [](const TestBoard& b) {
         b.write_config(test::config_lines({.target = "NEWUPLDS", .folder = "LISTINGS"}));
       },
       1,
       {"File LISTINGS/DIR001 not found!", "Program Aborted!"},
       "quarveld: File LISTINGS/DIR001 not found! -- error 76, a folder on the path is missing; "
       "see quarveld --check\n"},
      {"75: the target is a folder",
       [](const TestBoard& b) {
         b.make_folder("NEWUPLDS");
         b.write_config(test::config_lines({.target = "NEWUPLDS"}));
       },
       1,
       {"Zorvatex Runtime error # 75 ", "Program Aborted! -->QUARVELD.EXE."},
       "quarveld: Zorvatex Runtime error # 75 on NEWUPLDS -- read-only, refused, or a folder, a "
       "pipe or a device where a file should be; see quarveld --check\n"},
      {"a halt: the picked listing is empty",
       [](const TestBoard& b) {
         b.write("DIRS/DIR002", dos_lines({"Heron Point BBS   File Area #2"}));
         b.write_config(test::config_lines({.excluded = {1}, .target = "NEWUPLDS", .highest = 2}));
       },
       2,
       {"Directory contains 0 files!", "File directory selected was empty--Program Halted!"},
       "quarveld: File directory selected was empty--Program Halted! -- DIRS/DIR002 has no "
       "entry line; see quarveld --check\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.write("DIRS/DIR001", listing_with_rules());
    c.spoil(board);
    ProcessResult r = run_program(board);
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, c.status);
    std::string errors = c.errors;
    if (std::size_t at = errors.find('@'); at != std::string::npos) {
      errors.replace(at, 1, board.path());
    }
    EXPECT_EQ(r.errors, errors);
    std::vector<std::string> lines = r.lines();
    ASSERT_GE(lines.size(), c.console_end.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.console_end.size()),
                                       lines.end()),
              c.console_end)
        << r.output;
  }
}

// entries_per_run of 0, below 0 or a word: the run completes with status 0
// and copies nothing, as asked, and standard error says so.
TEST(SysopBoard, RunWithoutPassesSaysSoOnStandardError) {
  const struct {
    const char* line9;
    const char* shown;
  } cases[] = {{"0", "0"}, {"-3", "-3"}, {"ten", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line9);
    TestBoard board;
    board.write("DIRS/DIR001", listing_with_rules());
    board.write("NEWUPLDS", dos_lines({"kept as it was"}));
    auto lines = test::config_lines({.target = "NEWUPLDS", .always_append = 1});
    lines[8] = c.line9;
    board.write_config(lines);
    ProcessResult r = run_program(board);
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "quarveld: entries_per_run (line 9 of " + board.path() +
                            "/QUARVELD.CFG) is " + c.shown +
                            ": the run copied nothing; see quarveld --check\n");
    ASSERT_FALSE(r.lines().empty());
    EXPECT_EQ(r.lines().back(), "QUARVELD.EXE Completed Successfully!");
    EXPECT_EQ(board.read("NEWUPLDS"), dos_lines({"kept as it was"}));
  }
}

}  // namespace
}  // namespace quarveld

namespace quarveld {
namespace {

// The first command of the README, examples/run_sample_board.sh, says that
// it builds, lets CMake's progress through, and on a failed build shows the
// build's errors and runs nothing.  CMake is stood in for by a script that
// reports as CMake does, so that the repository's own build is left alone.
TEST(SampleBoardScript, SaysItBuildsAndShowsTheBuildsErrors) {
  const struct {
    const char* name;
    const char* fake_cmake;  // the stand-in's body
    std::vector<std::string> shown;
  } cases[] = {
      {"the build fails",
       "if [ \"$1\" = --build ]; then\n"
       "  echo '[ 50%] Building CXX object CMakeFiles/quarveld.dir/src/driver/main.cpp.o'\n"
       "  echo 'main.cpp:1:1: error: expected declaration' >&2\n"
       "  exit 2\n"
       "fi\n"
       "echo '-- Configuring done'\n",
       {"Building quarveld in ", "[ 50%] Building CXX object",
        "main.cpp:1:1: error: expected declaration", "The build failed (its errors are above)"}},
      {"the configuring fails",
       "echo 'CMake Error: Could not find CMAKE_CXX_COMPILER' >&2\n"
       "exit 1\n",
       {"Building quarveld in ", "CMake Error: Could not find CMAKE_CXX_COMPILER",
        "Configuring the build failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard tools;
    tools.write("cmake", std::string("#!/bin/sh\n") + c.fake_cmake);
    ProcessResult chmod = test::run_process({"chmod", "+x", tools.at("cmake")});
    ASSERT_EQ(chmod.status, 0);
    ProcessResult r = test::run_bash(
        "PATH=" + tools.path() + ":$PATH bash " +
        test::shell_quote(std::string(QUARVELD_EXAMPLES) + "/run_sample_board.sh") + " 2>&1");
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, 1) << r.output;
    std::size_t at = 0;
    for (const std::string& text : c.shown) {
      std::size_t found = r.output.find(text, at);
      EXPECT_NE(found, std::string::npos) << "\"" << text << "\", in order, in:\n" << r.output;
      if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(r.output.find("ended with exit status"), std::string::npos) << "nothing was run";
    EXPECT_EQ(r.output.find("-- Configuring done"), std::string::npos)
        << "CMake's report of a configuring that worked is not shown";
  }
}

// After the run the script says where its scratch board is and that it is
// kept, and leaves nothing else in the temporary folder.  The script runs
// from a copy of the repository's examples beside this build's program, so
// that the repository's own build is left alone.
TEST(SampleBoardScript, SaysWhereItKeepsTheScratchBoardAndLeavesNothingElse) {
  TestBoard repo;
  TestBoard temporary;
  repo.write("tools/cmake", "#!/bin/sh\necho '-- Configuring done'\n");
  const std::string examples = test::shell_quote(QUARVELD_EXAMPLES);
  ProcessResult r = test::run_bash(
      "set -e; cd " + test::shell_quote(repo.path()) + "; chmod +x tools/cmake; mkdir -p " +
      "examples build/release; cp -r " + examples + "/board " + examples +
      "/run_sample_board.sh examples/; ln -s " + test::shell_quote(QUARVELD_BINARY) +
      " build/release/quarveld; PATH=$PWD/tools:$PATH TMPDIR=" +
      test::shell_quote(temporary.path()) + " bash examples/run_sample_board.sh");
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  const std::string kept = "The scratch board is kept in " + temporary.path() + "/";
  std::size_t at = r.output.find(kept);
  ASSERT_NE(at, std::string::npos) << r.output;
  at += kept.size();
  const std::string name = r.output.substr(at, r.output.find(':', at) - at);
  EXPECT_NE(r.output.find("rm -r " + temporary.at(name) + " removes it"), std::string::npos)
      << r.output;
  EXPECT_TRUE(temporary.exists(name + "/QUARVELD.CFG")) << name;
  EXPECT_NE(temporary.read(name + "/UPLOADS/NEWUPLDS"),
            repo.read("examples/board/UPLOADS/NEWUPLDS"))
      << "the run wrote the scratch board's target";
  ProcessResult left = test::run_process({"ls", "-A", temporary.path()});
  EXPECT_EQ(left.output, name + "\n") << "only the scratch board is left";
}

}  // namespace
}  // namespace quarveld

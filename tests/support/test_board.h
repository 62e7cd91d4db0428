// Test support: a board in a temporary folder, and whole runs in-process.
//
// A TestBoard is a fresh folder that is removed afterwards; files are
// written and read as exact bytes.  An InProcessRun runs the whole program
// against that folder with a fixed clock, a seeded generator, a scripted
// break key and a screen that tests read row by row.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "services/services.h"
#include "support/doubles.h"
#include "support/fault_disk.h"

namespace quarveld::test {

class TestBoard {
 public:
  TestBoard();
  ~TestBoard();
  TestBoard(const TestBoard&) = delete;
  TestBoard& operator=(const TestBoard&) = delete;

  const std::string& path() const { return path_; }
  std::string at(std::string_view relative) const { return path_ + "/" + std::string(relative); }

  // Writes `bytes` to the relative path, making the folders on the way.
  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  void make_folder(std::string_view relative) const;

  // A QUARVELD.CFG of eleven lines joined with CR LF, the last with one too.
  void write_config(const std::vector<std::string>& lines) const;

 private:
  std::string path_;
};

// Makes a folder the process's current directory for as long as it lives,
// and the one before it current again when it goes, however the test
// leaves its scope (a failed ASSERT returns from the test).  The system's
// disk takes relative paths from the current directory, so a test that
// opens files of a board by relative paths enters the board's folder.
// Each test runs in a process of its own, so no other test's current
// directory changes with it.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& folder);
  explicit CurrentDirectory(const TestBoard& board) : CurrentDirectory(board.path()) {}
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path before_;
};

// The settings of a QUARVELD.CFG by name.  What a test leaves out is the
// plain case: nothing excluded, target OUT, rewritten on the first pass, the
// one listing DIR001 in DIRS, one pass, no date stamp.
struct ConfigFile {
  std::array<int, 5> excluded{};
  std::string target = "OUT";
  int always_append = 0;
  int highest = 1;
  int passes = 1;
  int stamp = 0;
  std::string folder = "DIRS";
};

// The eleven lines of the file, in their order.
std::vector<std::string> config_lines(const ConfigFile& config);

// Joins lines with CR LF after each.
std::string dos_lines(const std::vector<std::string>& lines);

// An entry line in PCBoard layout: name in 1..12, size ending at 22, the
// date in 24..31, the description from column 34.
std::string entry_line(std::string_view name, long size, std::string_view date,
                       std::string_view description);
// A continuation line: 31 blanks, "|", a blank and the text.
std::string continuation_line(std::string_view text);

// `text` with each "/" as the separator that this system's disk puts between
// folders: a path as the program forms it.  The folder DIRS and the listing
// DIR001 make "DIRS/DIR001" on a POSIX system, "DIRS\DIR001" on Windows.
std::string shown(std::string_view text);

// `text` filled with blanks to a whole screen row of 80 columns, as
// Screen::row_text gives a row.
std::string full_row(std::string_view text);

// A display that shows nothing and keeps the run's report of its end.
class ReportKeepingDisplay : public NullDisplay {
 public:
  void report_end(std::string_view line) override { reports.emplace_back(line); }
  std::vector<std::string> reports;
};

// A run of the whole program in-process.
class InProcessRun {
 public:
  // Runs with the folder of `board` as the current directory (entered for
  // run() and left after it).  `disk` may wrap the real disk to inject
  // faults; by default it is the real disk.
  explicit InProcessRun(const TestBoard& board, CalendarDate today = {1995, 2, 1},
                        double seconds = 3600.0);

  void use_disk(std::unique_ptr<FileSystem> disk) { disk_ = std::move(disk); }
  // Puts a FaultDisk in front of the run's disk and gives it; call before run().
  FaultDisk& use_fault_disk();
  void press_break_before_item(long item) { break_key_ = ScriptedBreakKey(item); }
  FixedClock& clock() { return clock_; }

  // Runs the program; gives its exit status.
  int run();

  const Screen& screen() const { return services_->console.screen(); }
  // Row `row` without trailing blanks.
  std::string row(int row) const { return screen().row_trimmed(row); }
  // The colour of the first cell of the row (the colour the line was written in).
  int colour(int row) const { return screen().at(row, 1).colour; }
  const std::string& early_error() const { return early_error_; }
  // What the run told standard error of its end (an abort or a halt).
  const std::vector<std::string>& reports() const { return display_.reports; }
  std::unique_ptr<FileSystem>& disk() { return disk_; }

 private:
  std::string folder_;
  std::unique_ptr<FileSystem> disk_;
  FixedClock clock_;
  ReportKeepingDisplay display_;
  ScriptedBreakKey break_key_;
  std::unique_ptr<Services> services_;
  std::string early_error_;
};

}  // namespace quarveld::test

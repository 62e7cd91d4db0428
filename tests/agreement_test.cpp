// The check and the run agree.  On each board below, `quarveld --check` is
// made first and a real run after it, started the same way: the check's
// status must be the run's (0 exactly when the run completes), and where the
// check names an error number a run aborts with, the run must abort with it.
// A run that completes but copies LFs without a CR before them into the
// target is failed by the check (status 1), and must have copied one.
//
// The boards are those of the fault, surroundings and check tests whose
// outcome does not hang on the draw (a board with one trouble among fine
// listings is checked with the fine ones excluded, so that every pass meets
// it), and the boards on which the check once said a run would complete
// while the run aborted.  Left out are the boards whose outcome hangs on
// what the disk does when it is written to (a disk that fills up, a device
// that is always full, a file-size limit), which the check cannot know
// without writing, and those that hang on timing (a second run, signals).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/boards.h"
#include "support/cases.h"
#include "support/check_boards.h"
#include "support/faulty_medium.h"
#include "support/process.h"
#include "support/program_run.h"
#include "support/test_board.h"
#include "support/transcript.h"

namespace quarveld {
namespace {

namespace fs = std::filesystem;
using test::config_lines;
using test::ConfigFile;
using test::describe;
using test::dos_lines;
using test::ProcessOptions;
using test::ProcessResult;
using test::shell_quote;
using test::TestBoard;

const std::string kBinary = QUARVELD_BINARY;
constexpr const char* kTarget = "UPLOADS/NEWUPLDS";
constexpr const char* kOldTarget = "OLDFILE.ZIP  earlier upload, kept unless rewritten\r\n";

// What a board needs kept while the check and the run look at it (a
// mounted medium, a terminal held open).
using Keep = std::vector<std::shared_ptr<void>>;

// A board: how it is laid out (giving "" when it was, else why this
// machine cannot), the words of bash that start the program (a limit, a
// umask, another user), and the folder it is started in.
struct Board {
  std::string name;
  std::function<std::string(const TestBoard&, Keep&)> make;
  std::string launch = "exec";
  std::string folder = "";
};

void PrintTo(const Board& b, std::ostream* os) {
  *os << b.name;
}

// How a check or a run ended, as its lines and standard error tell it.
struct Ending {
  ProcessResult result;
  std::set<int> numbers;   // error numbers named: "(error N)", "error # N "
  bool not_found = false;  // "File PATH not found!": 53 or 76
};

// The lines of `r` as they were meant: the check wraps a long line at a
// blank and goes on under its text, indented by 5 blanks or more, where no
// line of its own starts.
std::vector<std::string> joined_lines(const ProcessResult& r) {
  std::vector<std::string> joined;
  for (const std::string& line : r.lines()) {
    std::size_t text = line.find_first_not_of(' ');
    if (!joined.empty() && text != std::string::npos && text >= 5) {
      joined.back().append(1, ' ').append(line, text, std::string::npos);
    } else {
      joined.push_back(line);
    }
  }
  return joined;
}

Ending ending_of(ProcessResult result) {
  Ending e{std::move(result), {}, false};
  // The blank in "(error N)" may be where the check wrapped its line.
  static const std::regex named(R"(\(error\s+(\d+)\)|Runtime error # (\d+) )");
  for (const std::string* text : {&e.result.output, &e.result.errors}) {
    for (std::sregex_iterator it(text->begin(), text->end(), named), end; it != end; ++it) {
      e.numbers.insert(std::stoi((*it)[1].matched ? (*it)[1].str() : (*it)[2].str()));
    }
  }
  for (const std::string& line : joined_lines(e.result)) {
    if (line.rfind("File ", 0) == 0 && line.size() > 16 &&
        line.compare(line.size() - 11, 11, " not found!") == 0) {
      e.not_found = true;
    }
  }
  return e;
}

Ending start(const TestBoard& board, const Board& b, bool check) {
  ProcessOptions options;
  options.working_directory = b.folder.empty() ? board.path() : board.at(b.folder);
  options.standard_output = test::StandardOutput::kToFile;
  options.time_limit = std::chrono::seconds(10);
  return ending_of(
      test::run_bash(b.launch + " " + shell_quote(kBinary) + (check ? " --check" : ""), options));
}

class CheckAndRun : public ::testing::TestWithParam<Board> {};

TEST_P(CheckAndRun, Agree) {
  const Board& b = GetParam();
  TestBoard board;
  Keep keep;
  std::string cannot = b.make(board, keep);
  if (!cannot.empty()) GTEST_SKIP() << cannot;

  Ending check = start(board, b, true);
  Ending run = start(board, b, false);
  ASSERT_TRUE(check.result.exited) << "check: " << describe(check.result);
  ASSERT_TRUE(run.result.exited) << "run: " << describe(run.result);
  std::string both = "check: " + describe(check.result) + "\nrun: " + describe(run.result);

  bool completed =
      run.result.status == 0 &&
      run.result.output.find("QUARVELD.EXE Completed Successfully!") != std::string::npos;
  // A run that copies LFs without a CR before them into the target
  // completes, and spoils the target: the check fails it with status 1.
  const std::vector<std::string> checked = joined_lines(check.result);
  if (!checked.empty() &&
      checked.back().ends_with("a run could copy lines that end in LF alone into the target.")) {
    EXPECT_EQ(check.result.status, 1) << both;
    EXPECT_TRUE(completed) << both;
    std::string target = board.read(kTarget);
    bool lone_lf = false;
    for (std::size_t i = 0; i < target.size(); ++i) {
      lone_lf |= target[i] == '\n' && (i == 0 || target[i - 1] != '\r');
    }
    EXPECT_TRUE(lone_lf) << "the run copied no LF without a CR before it\n" << both;
    return;
  }
  EXPECT_EQ(check.result.status, run.result.status) << both;
  EXPECT_EQ(check.result.status == 0, completed) << both;
  if (run.result.status != 1) return;
  EXPECT_FALSE(check.numbers.empty() && !check.not_found) << "the check names no error\n" << both;
  for (int number : run.numbers) {
    EXPECT_TRUE(check.numbers.count(number) == 1) << "the run aborts with " << number << "\n"
                                                  << both;
  }
  if (run.not_found) {
    EXPECT_TRUE(check.not_found || check.numbers.count(53) == 1 || check.numbers.count(76) == 1)
        << "the run reports a missing file or folder\n"
        << both;
  }
}

// ---------------------------------------------------------------------------
// Boards.

// One listing, DIR001 of the fault tests, in DIRS, and the old target, with
// `config` (three passes unless it says otherwise); then `then`.
Board plain(std::string name, ConfigFile config, std::function<void(const TestBoard&)> then = {}) {
  return {std::move(name), [config, then](const TestBoard& board, Keep&) -> std::string {
            board.write("DIRS/DIR001", test::small_listing("1").bytes);
            board.write(kTarget, kOldTarget);
            board.write_config(config_lines(config));
            if (then) then(board);
            return std::string();
          }};
}

ConfigFile on_target(std::string target, int always_append = 0) {
  return {.target = std::move(target), .always_append = always_append, .passes = 3};
}

ConfigFile in_folder(std::string folder) {
  return {.target = kTarget, .passes = 3, .folder = std::move(folder)};
}

std::string no_root() {
  return ::geteuid() == 0 ? "" : "the tests do not run as root";
}

// The check tests' boards, and those it warns of.  One whose trouble is in
// one listing only is made with the other two excluded, so that every pass
// draws that one.
std::vector<Board> check_test_boards() {
  std::vector<Board> boards;
  for (const test::BoardCase& c : test::check_boards()) {
    if (c.only_in_listing < 0) continue;  // troubles in two listings: the draw decides
    boards.push_back(
        {std::string("check_") + c.name, [c](const TestBoard& board, Keep&) -> std::string {
           if (::geteuid() == 0 && std::string(c.name) == "listing_unreadable") {
             return std::string("running as root, who may read any file");
           }
           test::write_fine_board(board);
           c.spoil(board);
           if (c.only_in_listing > 0) {
             std::array<int, 5> others{};
             for (int d = 1, i = 0; d <= 3; ++d) {
               if (d != c.only_in_listing) others[i++] = d;
             }
             board.write_config(config_lines({.excluded = others,
                                              .target = "NEWUPLDS",
                                              .highest = 3,
                                              .passes = 2,
                                              .stamp = 1}));
           }
           return std::string();
         }});
  }
  for (const test::WarningCase& c : test::warning_cases()) {
    boards.push_back(
        {std::string("warning_") + c.name, [c](const TestBoard& board, Keep&) -> std::string {
           test::write_fine_board(board);
           c.spoil(board);
           return std::string();
         }});
  }
  return boards;
}

// A folder of names of the given lengths, as the fault tests' long folders.
std::string long_folder(const std::vector<int>& names, bool separator_at_end) {
  std::string folder;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) folder += "/";
    folder += std::string(static_cast<std::size_t>(names[i]), static_cast<char>('K' + i));
  }
  return separator_at_end ? folder + "/" : folder;
}

Board long_listing_folder(std::string name, const std::vector<int>& names, bool at_end) {
  std::string folder = long_folder(names, at_end);
  return {std::move(name), [folder, at_end](const TestBoard& board, Keep&) -> std::string {
            board.write((at_end ? folder : folder + "/") + "DIR001",
                        test::small_listing("1").bytes);
            board.write(kTarget, kOldTarget);
            board.write_config(config_lines({.target = kTarget, .passes = 2, .folder = folder}));
            return std::string();
          }};
}

// A listing copied whole, as the fault tests' listings at their limits.
Board copied_whole(std::string name, std::function<test::Listing()> listing) {
  return {std::move(name), [listing](const TestBoard& board, Keep&) -> std::string {
            board.write("DIRS/DIR001", listing().bytes);
            board.make_folder("UPLOADS");
            board.write_config(config_lines({.target = kTarget, .passes = 2}));
            return std::string();
          }};
}

// A listing or the target on the fault tests' failing medium.
Board on_medium(std::string name, bool target, int lookup_error, int read_error) {
  return {std::move(name), [=](const TestBoard& board, Keep& keep) -> std::string {
            if (!no_root().empty()) return "mounting a FUSE file system needs root";
            board.make_folder("MEDIUM");
            std::string listing = test::small_listing("1").bytes;
            if (target) board.write("DIRS/DIR001", listing);
            board.write(kTarget, kOldTarget);
            auto medium = std::make_shared<test::FaultyMedium>(
                board.at("MEDIUM"),
                std::vector<test::FaultyMedium::File>{{.name = target ? "NEWUPLDS" : "DIR001",
                                                       .bytes = target ? std::string() : listing,
                                                       .lookup_error = lookup_error,
                                                       .read_error = read_error}});
            if (!medium->refusal().empty()) return medium->refusal();
            keep.push_back(medium);
            board.write_config(config_lines({.target = target ? "MEDIUM/NEWUPLDS" : kTarget,
                                             .always_append = 1,
                                             .passes = 3,
                                             .folder = target ? "DIRS" : "MEDIUM"}));
            return std::string();
          }};
}

// The target made append-only (chattr +a) after `then`.
Board append_only(std::string name, int always_append, std::string tail) {
  return {std::move(name), [=](const TestBoard& board, Keep& keep) -> std::string {
            board.write("DIRS/DIR001", test::small_listing("1").bytes);
            board.write(kTarget, kOldTarget + tail);
            board.write_config(config_lines(on_target(kTarget, always_append)));
            if (!test::set_append_only(board.at(kTarget), true)) {
              return "the append-only flag was refused (" + std::string(std::strerror(errno)) +
                     "); it needs root and a file system that has it";
            }
            // Cleared again before the board is removed.
            keep.push_back(std::shared_ptr<void>(nullptr, [path = board.at(kTarget)](void*) {
              test::set_append_only(path, false);
            }));
            return std::string();
          }};
}

// A board in a current directory whose path is `length` bytes long.  Its
// path, relative to the test's folder, is written to DEEP.PATH there, for
// the shell to change to.
Board in_deep_folder(std::string name, std::size_t length) {
  return {std::move(name),
          [length](const TestBoard& board, Keep&) -> std::string {
            std::string relative = test::deep_folder(board, length);
            board.write("DEEP.PATH", relative);
            board.write(relative + "/DIRS/DIR001", test::small_listing("1").bytes);
            board.write(relative + "/QUARVELD.CFG", dos_lines(config_lines(on_target(kTarget))));
            board.make_folder(relative + "/UPLOADS");
            return std::string();
          },
          "cd \"$(cat DEEP.PATH)\" && exec"};
}

std::vector<Board> all_boards() {
  std::vector<Board> boards = check_test_boards();
  auto add = [&](Board b) { boards.push_back(std::move(b)); };

  // The check tests' boards with a bad QUARVELD.CFG.
  add(plain("config_missing", on_target(kTarget),
            [](const TestBoard& b) { fs::remove(b.at("QUARVELD.CFG")); }));
  add(plain("config_of_ten_lines", on_target(kTarget), [](const TestBoard& b) {
    auto lines = config_lines(on_target(kTarget));
    lines.pop_back();
    b.write_config(lines);
  }));
  add(plain("config_number_out_of_range", {.target = kTarget, .highest = 40000, .passes = 2}));
  add(plain("config_with_lf_line_ends", on_target(kTarget), [](const TestBoard& b) {
    std::string bytes;
    for (const std::string& line : config_lines(on_target(kTarget))) bytes += line + "\n";
    b.write("QUARVELD.CFG", bytes);
  }));

  // The fault tests' targets that cannot be opened, and devices.
  auto read_only = [](const TestBoard& b) { ::chmod(b.at(kTarget).c_str(), 0444); };
  add(plain("target_read_only_appended", on_target(kTarget, 1), read_only));
  add(plain("target_read_only_rewritten", on_target(kTarget), read_only));
  add(plain("target_a_folder", on_target("UPLOADS")));
  add(plain("target_in_a_missing_folder", on_target("GONE/NEWUPLDS")));
  add(plain("target_empty", on_target("")));
  add(plain("target_with_a_star", on_target("UPLOADS/NEW*", 1)));
  add(plain("target_with_a_question_mark", on_target("UPLOADS/NEWUPLD?")));
  add(plain("target_the_null_device", on_target("/dev/null")));

  // The fault tests' listings that cannot be read.
  add(plain("listing_a_folder", on_target(kTarget), [](const TestBoard& b) {
    fs::remove(b.at("DIRS/DIR001"));
    b.make_folder("DIRS/DIR001");
  }));
  add(plain("listing_missing", on_target(kTarget),
            [](const TestBoard& b) { fs::remove(b.at("DIRS/DIR001")); }));
  add(plain("listing_line_of_1007", on_target(kTarget), [](const TestBoard& b) {
    b.write("DIRS/DIR001", dos_lines({test::entry_line("LONG.ZIP", 1, "01-01-95", "long"),
                                      test::continuation_line(std::string(1007 - 33, 'x'))}));
  }));
  add(plain("listing_of_32768_entries", on_target(kTarget), [](const TestBoard& b) {
    b.write("DIRS/DIR001", test::listing_with_entries(32768).bytes);
  }));
  add(plain("listing_folder_missing", in_folder("NOSUCH")));
  add(on_medium("medium_without_a_disk_for_the_listing", false, ENOMEDIUM, 0));
  add(on_medium("medium_unreadable_sector_of_the_listing", false, 0, ENODATA));
  add(on_medium("medium_failing_reading_the_listing", false, 0, EIO));
  add(on_medium("medium_without_a_disk_for_the_target", true, ENOMEDIUM, 0));
  add(on_medium("medium_healthy", false, 0, 0));
  add({"listing_damaged_on_the_disk", [](const TestBoard& board, Keep& keep) -> std::string {
         board.write(kTarget, kOldTarget);
         auto disk = std::make_shared<test::DamagedDisk>(board, "LOOP", "DIR001",
                                                         test::small_listing("1").bytes);
         if (!disk->refusal().empty()) return disk->refusal();
         keep.push_back(disk);
         board.write_config(config_lines(in_folder("LOOP")));
         return std::string();
       }});
  add({"listing_folder_on_a_drive_without_a_disk",
       [](const TestBoard& board, Keep& keep) -> std::string {
         if (!no_root().empty()) return "mounting a FUSE file system needs root";
         board.make_folder("MEDIUM");
         board.write(kTarget, kOldTarget);
         auto medium = std::make_shared<test::FaultyMedium>(
             board.at("MEDIUM"), std::vector<test::FaultyMedium::File>{
                                     {.name = "DIRS", .bytes = {}, .lookup_error = ENOMEDIUM}});
         if (!medium->refusal().empty()) return medium->refusal();
         keep.push_back(medium);
         board.write_config(config_lines(in_folder("MEDIUM/DIRS")));
         return std::string();
       }});
  add({"listing_folder_behind_a_folder_that_may_not_be_searched",
       [](const TestBoard& board, Keep&) -> std::string {
         if (!no_root().empty() || !test::program_available("setpriv")) {
           return "becoming another user needs root and setpriv";
         }
         board.write("LOCKED/DIRS/DIR001", test::small_listing("1").bytes);
         board.write(kTarget, kOldTarget);
         board.write_config(config_lines(in_folder("LOCKED/DIRS")));
         fs::permissions(board.path(), static_cast<fs::perms>(0755));
         fs::permissions(board.at("LOCKED"), static_cast<fs::perms>(0700));
         fs::permissions(board.at("UPLOADS"), fs::perms::all);
         fs::permissions(board.at(kTarget), static_cast<fs::perms>(0666));
         return std::string();
       },
       "exec setpriv --reuid=65534 --regid=65534 --clear-groups"});
  add({"folder_above_it_not_searchable",
       [](const TestBoard& board, Keep&) -> std::string {
         if (!no_root().empty() || !test::program_available("setpriv")) {
           return "becoming another user needs root and setpriv";
         }
         board.write("LOCKED/RUN/DIRS/DIR001", test::small_listing("1").bytes);
         board.write("LOCKED/RUN/" + std::string(kTarget), kOldTarget);
         board.write("LOCKED/RUN/QUARVELD.CFG",
                     dos_lines(config_lines({.target = kTarget, .passes = 2})));
         for (const char* writable : {"LOCKED/RUN", "LOCKED/RUN/UPLOADS"}) {
           fs::permissions(board.at(writable), fs::perms::all);
         }
         fs::permissions(board.at("LOCKED/RUN/" + std::string(kTarget)), fs::perms::all);
         fs::permissions(board.path(), static_cast<fs::perms>(0755));
         fs::permissions(board.at("LOCKED"), static_cast<fs::perms>(0700));
         return std::string();
       },
       "exec setpriv --reuid=65534 --regid=65534 --clear-groups", "LOCKED/RUN"});

  // The fault tests' texts at their limits.
  add(long_listing_folder("listing_path_of_1006", {199, 199, 199, 199, 199}, true));
  add(long_listing_folder("listing_path_of_1007", {200, 199, 199, 199, 199}, true));
  add(long_listing_folder("folder_of_1006_without_separator", {200, 200, 200, 201, 201}, false));
  add(copied_whole("lines_of_1006", test::lines_of_1006));
  add(copied_whole("every_byte", test::every_byte));
  add(copied_whole("listing_of_32767_entries", [] { return test::listing_with_entries(32767); }));

  // The surroundings tests' paths and files a run refuses.
  const char nul_target[] = "DIRS\\DIR001\0.NEW";
  const char nul_folder[] = "DIRS\0OLD";
  add(plain("target_with_a_nul", on_target(std::string(nul_target, sizeof nul_target - 1))));
  add(plain("appended_target_with_a_nul",
            on_target(std::string(nul_target, sizeof nul_target - 1), 1)));
  add(plain("listing_folder_with_a_nul",
            in_folder(std::string(nul_folder, sizeof nul_folder - 1))));
  add(plain("config_a_pipe", on_target(kTarget),
            [](const TestBoard& b) { test::make_fifo(b, "QUARVELD.CFG"); }));
  add(plain("listing_a_pipe", on_target(kTarget),
            [](const TestBoard& b) { test::make_fifo(b, "DIRS/DIR001"); }));
  add(plain("listing_the_null_device", on_target(kTarget),
            [](const TestBoard& b) { test::make_link(b, "DIRS/DIR001", "/dev/null"); }));
  // The kernel's own file systems hold its settings, never a listing.
  add(plain("listing_a_kernel_file", on_target(kTarget),
            [](const TestBoard& b) { test::make_link(b, "DIRS/DIR001", "/proc/self/status"); }));
  add(plain("target_a_kernel_file", on_target("/proc/self/comm", 1)));
  add(plain("target_new_in_a_kernel_folder", on_target("/proc/NEWUPLDS", 1)));
  add(plain("target_a_pipe", on_target(kTarget),
            [](const TestBoard& b) { test::make_fifo(b, kTarget); }));
  add(plain("target_a_socket", on_target("UPLOADS/DOORS", 1),
            [](const TestBoard& b) { test::make_socket(b, "UPLOADS/DOORS"); }));
  add(plain("target_a_loop", on_target("UPLOADS/LOOP"),
            [](const TestBoard& b) { test::make_loop(b, "UPLOADS/LOOP"); }));
  add(plain("listing_a_loop", on_target(kTarget),
            [](const TestBoard& b) { test::make_loop(b, "DIRS/DIR001"); }));
  add(plain("listing_folder_a_loop", in_folder("LOOPS"),
            [](const TestBoard& b) { test::make_loop(b, "LOOPS"); }));
  add(plain("target_folder_a_file", on_target("DIRS\\DIR001\\NEWUPLDS")));
  add({"target_the_terminal_of_nobody",
       [](const TestBoard& board, Keep&) -> std::string {
         board.write("DIRS/DIR001", test::small_listing("1").bytes);
         board.write_config(config_lines(on_target("/dev/tty", 1)));
         if (!test::program_available("setsid")) return std::string("setsid is not installed");
         return std::string();
       },
       "exec setsid -w"});
  add({"target_a_terminal", [](const TestBoard& board, Keep& keep) -> std::string {
         int master = ::posix_openpt(O_RDWR | O_NOCTTY);
         if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
           return "no pseudo-terminal: " + std::string(std::strerror(errno));
         }
         keep.push_back(std::shared_ptr<void>(nullptr, [master](void*) { ::close(master); }));
         board.write("DIRS/DIR001", test::small_listing("1").bytes);
         board.write_config(config_lines(on_target(::ptsname(master), 1)));
         return std::string();
       }});

  // The surroundings tests' current directories and umasks.
  add({"folder_name_holding_a_backslash",
       [](const TestBoard& board, Keep&) -> std::string {
         board.write("RUN\\HERE/DIRS/DIR001", test::small_listing("1").bytes);
         board.write("RUN\\HERE/" + std::string(kTarget), kOldTarget);
         board.write("RUN\\HERE/QUARVELD.CFG",
                     dos_lines(config_lines({.target = "UPLOADS\\NEWUPLDS", .passes = 2})));
         return std::string();
       },
       "exec", "RUN\\HERE"});
  for (bool as_nobody : {false, true}) {
    for (int always_append : {0, 1}) {
      std::string who = as_nobody ? "an_ordinary_user" : "the_superuser";
      std::string launch = "umask 0222 && exec";
      if (as_nobody) launch += " setpriv --reuid=65534 --regid=65534 --clear-groups";
      add({"target_created_under_umask_0222_by_" + who +
               (always_append == 1 ? "_appended" : "_rewritten"),
           [as_nobody, always_append](const TestBoard& board, Keep&) -> std::string {
             if (as_nobody) {
               // The program where the build is; the board is its current
               // directory, entered before the user changes.
               std::string why = test::cannot_run_as_nobody({kBinary});
               if (!why.empty()) return why;
             }
             board.write("DIRS/DIR001", test::small_listing("1").bytes);
             board.make_folder("UPLOADS");
             board.write_config(config_lines(on_target(kTarget, always_append)));
             fs::permissions(board.path(), static_cast<fs::perms>(0755));
             fs::permissions(board.at("UPLOADS"), fs::perms::all);
             return std::string();
           },
           launch});
    }
  }
  add({"target_that_an_earlier_run_created_under_umask_0222",
       [](const TestBoard& board, Keep&) -> std::string {
         board.write("DIRS/DIR001", test::small_listing("1").bytes);
         board.make_folder("UPLOADS");
         board.write_config(config_lines(on_target(kTarget)));
         ProcessOptions options;
         options.working_directory = board.path();
         ProcessResult earlier =
             test::run_bash("umask 0222 && exec " + shell_quote(kBinary), options);
         if (!earlier.exited || earlier.status != 0)
           return "the earlier run failed: " + describe(earlier);
         return std::string();
       },
       "umask 0222 && exec"});

  // The boards on which the check once said that a run would complete, or
  // named another error than the run's.
  add(plain("target_quarveld_cfg", on_target("QUARVELD.CFG")));
  add(plain("target_quarveld_cfg_in_lower_case", on_target("quarveld.cfg", 1)));
  add(plain("target_a_link_to_quarveld_cfg", on_target("UPLOADS/CFG", 1),
            [](const TestBoard& b) { test::make_link(b, "UPLOADS/CFG", "../QUARVELD.CFG"); }));
  add(plain("target_a_hard_link_to_quarveld_cfg", on_target("UPLOADS/CFG"), [](const TestBoard& b) {
    fs::create_hard_link(b.at("QUARVELD.CFG"), b.at("UPLOADS/CFG"));
  }));
  add(append_only("target_append_only_rewritten", 0, ""));
  add(append_only("target_append_only_ending_in_a_ctrl_z", 1, "\x1a"));
  add(append_only("target_append_only_appended", 1, ""));
  add(plain("target_a_link_to_a_missing_file", on_target("UPLOADS/LINK"),
            [](const TestBoard& b) { test::make_link(b, "UPLOADS/LINK", "ROTATED"); }));
  add(plain("target_a_link_into_a_missing_folder", on_target("UPLOADS/LINK", 1),
            [](const TestBoard& b) { test::make_link(b, "UPLOADS/LINK", "UNMOUNTED/ROTATED"); }));
  add(plain("target_a_folder_name_whose_folder_is_missing", on_target("UPLOADS\\NEW\\")));
  add(plain("target_a_folder_name_in_a_missing_folder", on_target("OUT\\NEW\\")));
  // The run's locks keep a descriptor each, of the board's folder and of the
  // target, from the start even where a pass creates the target.  The
  // limits run from too few for the configuration to more than a run
  // needs, whatever descriptors the test's shell leaves open.
  for (int files = 3; files <= 10; ++files) {
    for (bool target_there : {true, false}) {
      Board b = plain("descriptors_limited_to_" + std::to_string(files) +
                          (target_there ? "" : "_target_missing"),
                      on_target(kTarget), [target_there](const TestBoard& board) {
                        if (!target_there) fs::remove(board.at(kTarget));
                      });
      b.launch = "ulimit -n " + std::to_string(files) + " && exec";
      auto make = b.make;
      b.make = [make](const TestBoard& board, Keep& keep) -> std::string {
        if (QUARVELD_SANITIZED) return "the sanitizers' runtime needs file handles of its own";
        return make(board, keep);
      };
      add(b);
    }
  }
  add(in_deep_folder("current_directory_of_993_bytes", 993));
  add(in_deep_folder("current_directory_of_994_bytes", 994));
  return boards;
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckAndRun, ::testing::ValuesIn(all_boards()), test::case_name);

// ---------------------------------------------------------------------------
// One listing's count, as the check reports it and as a run reports it
// before it draws: both made by the one count of the listing reading, so
// they agree on every shape of line that count meets.

// The count a check's line for DIR001 tells, or the error it names: a
// number of entries, "with no entry" (0), "copies whole into the target as
// one entry" (1),
// "(error N)".
std::string checked_count(const ProcessResult& r) {
  for (const std::string& line : joined_lines(r)) {
    if (line.find("DIR001") == std::string::npos) continue;
    static const std::regex entries(R"(DIR001\s+(\d+) entries )");
    static const std::regex error(R"(error (\d+)\))");
    std::smatch m;
    if (std::regex_search(line, m, entries)) return m[1].str();
    if (line.find("with no entry") != std::string::npos) return "0";
    if (line.find("copies whole into the target as one entry") != std::string::npos) return "1";
    if (std::regex_search(line, m, error)) return "error " + m[1].str();
    return "no count in: " + line;
  }
  return "no line for DIR001 in:\n" + r.output;
}

// The count a run's "Directory contains N files!" tells, or the error it
// ends with.
std::string run_count(const ProcessResult& r) {
  static const std::regex contains(R"(Directory contains\s+(\d+) files!)");
  static const std::regex error(R"(Runtime error # (\d+) )");
  std::smatch m;
  if (std::regex_search(r.output, m, contains)) return m[1].str();
  if (std::regex_search(r.errors, m, error)) return "error " + m[1].str();
  return "no count in:\n" + r.output + r.errors;
}

TEST(OneListing, CheckAndRunCountItAlike) {
  const std::string entry = test::entry_line("FILE.ZIP", 12345, "01-02-93", "An upload");
  const std::string more = test::continuation_line("more of it");
  const std::string rule(79, '-');
  std::string blanked_rule(60, '-');
  blanked_rule[10] = blanked_rule[40] = ' ';
  const std::string underline = "------------ --------- -------- " + std::string(40, '-');
  auto lines = [](const std::vector<std::string>& l, const char* end) {
    std::string bytes;
    for (const std::string& line : l) bytes += line + end;
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string count;  // what both tell
  };
  const Case cases[] = {
      {"a header rule", lines({"Uploads", rule, entry, more, entry, entry}, "\r\n"), "3"},
      {"a rule between sections",
       lines({entry, more, rule, "Section two", rule, entry, entry, entry}, "\r\n"), "4"},
      {"a rule with blanks", lines({entry, blanked_rule, entry, entry}, "\r\n"), "3"},
      {"an underline of column titles",
       lines({"Name         Size      Date     Description", underline, entry, entry}, "\r\n"),
       "2"},
      {"a rule with a letter at its end", lines({rule + "x", entry, entry}, "\r\n"), "3"},
      {"a rule of 28 dashes", lines({std::string(28, '-'), entry, entry}, "\r\n"), "2"},
      {"a rule ended by a Ctrl-Z", lines({entry, entry, entry}, "\r\n") + rule + "\x1a", "3"},
      {"entries after a Ctrl-Z",
       lines({entry, entry}, "\r\n") + "\x1a" + lines({entry, entry, entry}, "\r\n"), "2"},
      {"a Ctrl-Z in an entry line",
       lines({entry, entry}, "\r\n") + entry.substr(0, 30) + "\x1a" + lines({entry}, "\r\n"), "3"},
      {"a Ctrl-Z before the entry columns",
       lines({entry, entry}, "\r\n") + entry.substr(0, 20) + "\x1a" + lines({entry}, "\r\n"), "2"},
      {"a Ctrl-Z as the last byte", lines({entry, entry, entry}, "\r\n") + "\x1a", "3"},
      {"a Ctrl-Z as the first byte", "\x1a" + lines({entry, entry}, "\r\n"), "0"},
      {"LF-only lines whose one line is an entry", lines({entry, more, entry}, "\n"), "1"},
      {"LF-only lines without an entry", lines({"Uploads", "none yet"}, "\n"), "0"},
      {"LF-only lines longer than a line may be", lines(std::vector(30, entry), "\n"), "error 15"},
      {"CR LF lines and then LF-only ones",
       lines({entry, entry}, "\r\n") + lines({entry, more, entry}, "\n"), "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBoard board;
    board.write("DIRS/DIR001", c.bytes);
    board.make_folder("UPLOADS");
    board.write_config(config_lines({.target = kTarget, .passes = 1}));
    ProcessResult check = test::run_program(board, {"--check"});
    ProcessResult run = test::run_program(board);
    EXPECT_EQ(checked_count(check), c.count) << check.output;
    EXPECT_EQ(run_count(run), c.count) << run.output << run.errors;
  }
}

}  // namespace
}  // namespace quarveld

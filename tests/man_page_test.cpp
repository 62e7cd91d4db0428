// The manual page quarveld(1): it renders without a single warning, and it
// keeps up with the program: every option the usage text names, every
// configuration line, and exactly the program's error numbers and exit
// statuses are in it, and every line a run prints is among its console
// messages.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "driver/options.h"
#include "failure/error_words.h"
#include "failure/remedies.h"
#include "support/process.h"

namespace quarveld {
namespace {

using test::program_available;
using test::run_process;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The text of the section that starts with `heading` (".SH ..."), up to the
// next section; empty when the page has no such section.
std::string section(const std::string& page, const std::string& heading) {
  std::size_t start = page.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  std::size_t end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The numbers that are the tags of a section's list: ".TP" then ".B N".
std::set<int> numbered_tags(const std::string& text) {
  std::set<int> numbers;
  static const std::regex tag(R"(\n\.TP\n\.B (\d+)\n)");
  for (std::sregex_iterator i(text.begin(), text.end(), tag), end; i != end; ++i) {
    numbers.insert(std::stoi((*i)[1]));
  }
  return numbers;
}

std::set<int> numbers_in(const std::string& text) {
  std::set<int> numbers;
  static const std::regex number(R"(\d+)");
  for (std::sregex_iterator i(text.begin(), text.end(), number), end; i != end; ++i) {
    numbers.insert(std::stoi(i->str()));
  }
  return numbers;
}

// The string literals of C++ source text, their escapes left as written.
std::vector<std::string> string_literals(const std::string& code) {
  std::vector<std::string> literals;
  static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (std::sregex_iterator i(code.begin(), code.end(), literal), end; i != end; ++i) {
    literals.push_back((*i)[1]);
  }
  return literals;
}

// How a text is written in the page's source: roff's \- for every minus.
std::string in_roff(std::string_view text) {
  std::string roff;
  for (char c : text) {
    if (c == '-') roff += '\\';
    roff += c;
  }
  return roff;
}

TEST(ManPage, RendersWithoutWarnings) {
  if (!program_available("groff")) {
    GTEST_SKIP() << "groff is not installed (Debian: groff-base; CI installs it)";
  }
  // As man shows it on Linux, and as the Windows zip's quarveld.txt is
  // rendered, with the register that selects the page's Windows text (a
  // misspelt register is a warning).
  for (std::vector<std::string> command : {std::vector<std::string>{"groff", "-man", "-ww", "-z"},
                                           {"groff", "-man", "-ww", "-z", "-rwindows=1"}}) {
    SCOPED_TRACE(command.back());
    command.push_back(QUARVELD_MAN_PAGE);
    auto r = run_process(command);
    ASSERT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "") << "groff's warnings";
  }
}

TEST(ManPage, CarriesTheVersionOfThisBuild) {
  std::string page = read_file(QUARVELD_MAN_PAGE);
  std::string quoted = version_text();
  quoted.insert(quoted.begin(), '"');
  quoted.push_back('"');
  EXPECT_NE(page.find(".TH QUARVELD 1 \"\" " + quoted), std::string::npos)
      << "the .TH line names " << version_text();
}

TEST(ManPage, NamesEveryOptionSettingErrorNumberAndStatus) {
  std::string page = read_file(QUARVELD_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << QUARVELD_MAN_PAGE;
  // Options are written with roff's \- for a minus sign.
  for (const char* option : {"\\-\\-check", "\\-\\-help", "\\-h", "/?", "\\-\\-version"}) {
    EXPECT_NE(page.find(option), std::string::npos) << option;
  }
  for (const char* setting :
       {"excluded_dir_1", "excluded_dir_5", "target_listing", "always_append", "highest_dir_number",
        "entries_per_run", "stamp_today", "dir_folder"}) {
    EXPECT_NE(page.find(setting), std::string::npos) << setting;
  }
  std::set<int> errors = numbered_tags(section(page, ".SH ERROR NUMBERS"));
  for (int number : {6, 7, 15, 53, 57, 61, 62, 64, 67, 68, 70, 71, 72, 75, 76}) {
    EXPECT_TRUE(errors.count(number)) << "error number " << number;
  }
  std::set<int> statuses = numbered_tags(section(page, ".SH EXIT STATUS"));
  for (int status : {0, 1, 2, 64, 129, 130, 131, 143}) {
    EXPECT_TRUE(statuses.count(status)) << "exit status " << status;
  }
}

// Every option the usage text names is one the program takes, and the page's
// OPTIONS tell of it.
TEST(ManPage, OptionsAreThoseOfTheUsageText) {
  std::string options = section(read_file(QUARVELD_MAN_PAGE), ".SH OPTIONS");
  ASSERT_FALSE(options.empty());
  std::string usage = usage_text();
  std::set<std::string> named;
  static const std::regex option(R"((?:^|[\s\[|,])(--?[a-z]+|/\?)(?=[\s\]|,]))");
  for (std::sregex_iterator i(usage.begin(), usage.end(), option), end; i != end; ++i) {
    named.insert((*i)[1]);
  }
  EXPECT_EQ(named, (std::set<std::string>{"--check", "--help", "--version", "-h", "/?"})) << usage;
  for (const std::string& o : named) {
    std::string_view argument = o;
    EXPECT_NE(parse_options({&argument, 1}).command, Command::kRefused) << o;
    EXPECT_NE(options.find(in_roff(o)), std::string::npos) << o << " in OPTIONS";
  }
  // The line that names an ignored argument is the program's own.
  EXPECT_NE(options.find(in_roff(ignored_text("NODE1"))), std::string::npos)
      << in_roff(ignored_text("NODE1")) << " in OPTIONS";
}

// ERROR NUMBERS lists exactly the numbers the program can raise: a number
// added to base/run_error.h fails here until the page tells what it means.
TEST(ManPage, ErrorNumbersAreExactlyThoseOfTheProgram) {
  std::string header = read_file(QUARVELD_SOURCE_DIR "/src/base/run_error.h");
  std::size_t begin = header.find("namespace err {");
  std::size_t end = header.find("}  // namespace err", begin);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string table = header.substr(begin, end - begin);
  std::set<int> raised;
  static const std::regex constant(R"(constexpr int k\w+ = (\d+);)");
  for (std::sregex_iterator i(table.begin(), table.end(), constant), last; i != last; ++i) {
    raised.insert(std::stoi((*i)[1]));
  }
  ASSERT_GE(raised.size(), 15U) << "the error numbers of base/run_error.h";
  EXPECT_TRUE(raised.count(err::kDiskFull) && raised.count(err::kPathNotFound));

  std::set<int> documented =
      numbered_tags(section(read_file(QUARVELD_MAN_PAGE), ".SH ERROR NUMBERS"));
  EXPECT_EQ(documented, raised);
  std::set<int> worded;
  for (const ErrorWords& w : error_words()) worded.insert(w.number);
  EXPECT_EQ(worded, raised) << "the numbers of the table of words";
}

// ERROR NUMBERS names each number as the program's table of words does, and
// lists those that only a fault in the program raises apart, after the
// others.
TEST(ManPage, ErrorNumbersAreNamedAsInTheTableOfWords) {
  std::string errors = section(read_file(QUARVELD_MAN_PAGE), ".SH ERROR NUMBERS");
  ASSERT_FALSE(errors.empty());
  std::size_t faults = errors.find("\n.PP\nThese come only from a fault in the program itself");
  ASSERT_NE(faults, std::string::npos) << "the list of the program's own faults";
  struct Named {
    std::string name;
    bool program_fault;
    bool operator==(const Named&) const = default;
  };
  std::map<int, Named> documented;
  // Each paragraph starts with the name, ended by ":", " (" or ".".
  static const std::regex tag(R"(\n\.TP\n\.B (\d+)\n(?:\.ie [^\n]*\n)?([^\n:.(]*[^\n:.( ]))");
  for (std::sregex_iterator i(errors.begin(), errors.end(), tag), end; i != end; ++i) {
    documented[std::stoi((*i)[1])] = {(*i)[2], static_cast<std::size_t>(i->position()) > faults};
  }
  std::map<int, Named> table;
  for (const ErrorWords& w : error_words()) {
    table[w.number] = {std::string(w.name), w.program_fault};
  }
  ASSERT_EQ(documented.size(), table.size());
  for (const auto& [number, named] : table) {
    SCOPED_TRACE(::testing::Message() << "error " << number);
    ASSERT_TRUE(documented.count(number));
    EXPECT_EQ(documented[number].name, named.name);
    EXPECT_EQ(documented[number].program_fault, named.program_fault);
  }
  // The page's examples of the standard-error line say what the table says.
  std::string page = read_file(QUARVELD_MAN_PAGE);
  static const std::regex example(R"(Runtime error # (\d+) on \S+ \\-\\- ([^;\n]*); see)");
  int examples = 0;
  for (std::sregex_iterator i(page.begin(), page.end(), example), end; i != end; ++i) {
    ++examples;
    EXPECT_EQ((*i)[2].str(), in_roff(run_words(std::stoi((*i)[1])))) << i->str();
  }
  EXPECT_GE(examples, 1) << "no example of the standard-error line";
}

// The quoted part of a remedy's command: the sed expression.
std::string quoted(const std::string& command) {
  std::size_t open = command.find('\'');
  std::size_t close = command.find('\'', open + 1);
  return command.substr(open + 1, close - open - 1);
}

// The sed expressions of `text`, as `sed -i '...'` writes them (`minus` and
// `backslash`: how the text writes those: roff's \- and \e, or themselves).
std::set<std::string> sed_expressions(const std::string& text, const std::string& minus) {
  std::set<std::string> found;
  std::string sed = "sed " + minus + "i '";
  for (std::size_t at = text.find(sed); at != std::string::npos; at = text.find(sed, at + 1)) {
    std::size_t start = at + sed.size();
    std::size_t end = text.find('\'', start);
    if (end != std::string::npos) found.insert(text.substr(start, end - start));
  }
  return found;
}

std::string in_roff_escaped(std::string_view text) {
  std::string roff;
  for (char c : text) {
    if (c == '\\') {
      roff += "\\e";
    } else {
      roff += in_roff(std::string(1, c));
    }
  }
  return roff;
}

// The remedies the page and the README name are the program's own, written
// once in its code: the one sed expression for line ends of any mix (safe
// to run again), the one for a byte-order mark, the one for a Ctrl-Z, and
// the Windows command.
// The page names one more sed command, as the way LF-only files come about.
TEST(ManPage, RemediesAreThoseTheProgramNames) {
  std::string line_ends =
      quoted(remedy_for(TextFault::kLfLineEnds, "F", CommandShell::kPosixShell).command);
  std::string mark =
      quoted(remedy_for(TextFault::kUtf8Mark, "F", CommandShell::kPosixShell).command);
  std::string ctrl_z =
      quoted(remedy_for(TextFault::kEarlyCtrlZ, "F", CommandShell::kPosixShell).command);
  EXPECT_EQ(quoted(remedy_for(TextFault::kDoubledCr, "F", CommandShell::kPosixShell).command),
            line_ends);
  std::string page = read_file(QUARVELD_MAN_PAGE);
  EXPECT_EQ(sed_expressions(page, "\\-"),
            (std::set<std::string>{in_roff_escaped(line_ends), in_roff_escaped(mark),
                                   in_roff_escaped(ctrl_z), in_roff_escaped("s/\\r$//")}));
  EXPECT_EQ(sed_expressions(read_file(QUARVELD_SOURCE_DIR "/README.md"), "-"),
            (std::set<std::string>{line_ends}));
  std::string windows =
      remedy_for(TextFault::kLfLineEnds, "FILE", CommandShell::kCommandPrompt).command;
  EXPECT_NE(page.find(in_roff(windows)), std::string::npos) << in_roff(windows);
}

// EXIT STATUS lists exactly the statuses the program ends with, and the
// usage text names the same ones.
TEST(ManPage, ExitStatusesAreExactlyThoseOfTheProgramAndItsUsageText) {
  const std::set<int> ended_with = {exit_status::kCompleted, exit_status::kAborted,
                                    exit_status::kHalted,    exit_status::kUnknownArgument,
                                    exit_status::kBreak,     128 + SIGHUP,
                                    128 + SIGQUIT,           128 + SIGTERM};
  EXPECT_EQ(numbered_tags(section(read_file(QUARVELD_MAN_PAGE), ".SH EXIT STATUS")), ended_with);

  std::string usage = usage_text();
  std::size_t begin = usage.find("Exit statuses:");
  ASSERT_NE(begin, std::string::npos) << usage;
  std::string statuses = usage.substr(begin, usage.find("\n\n", begin) - begin);
  std::set<int> named = numbers_in(statuses);
  named.erase(128);  // "128 + its number"
  EXPECT_EQ(named, ended_with) << statuses;
}

// Every text a run prints on its console is among the page's console
// messages: the literals of each print_line and halt_run in the code of a run
// (the check's own lines are described under THE CHECK).
TEST(ManPage, EveryConsoleLineOfARunIsAmongItsMessages) {
  std::string messages = section(read_file(QUARVELD_MAN_PAGE), ".SH CONSOLE MESSAGES");
  ASSERT_FALSE(messages.empty());
  namespace fs = std::filesystem;
  int found = 0;
  for (const char* layer : {"config", "listing", "output", "failure", "driver"}) {
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(QUARVELD_SOURCE_DIR) / "src" / layer)) {
      std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".cpp" || name.ends_with("_test.cpp") ||
          name == "preflight.cpp") {
        continue;
      }
      std::string code = read_file(entry.path().string());
      for (const char* call : {"print_line(", "halt_run(run, "}) {
        for (std::size_t at = code.find(call); at != std::string::npos;
             at = code.find(call, at + 1)) {
          std::size_t end = code.find(");", at);
          for (std::string literal : string_literals(code.substr(at, end - at))) {
            std::size_t first = literal.find_first_not_of(' ');
            std::size_t last = literal.find_last_not_of(' ');
            if (first == std::string::npos || last - first + 1 < 4) continue;  // " of ", "."
            literal = literal.substr(first, last - first + 1);
            ++found;
            EXPECT_NE(messages.find(in_roff(literal)), std::string::npos)
                << name << " prints \"" << literal << "\"";
          }
        }
      }
    }
  }
  EXPECT_GE(found, 20) << "the console lines found in the code of a run";
}

}  // namespace
}  // namespace quarveld

#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "support/cases.h"

namespace quarveld {
namespace {

using test::PrintTo;  // table cases print as their names

struct ParseCase {
  const char* name;
  std::vector<std::string_view> arguments;
  Command command;
  std::string refused;
  std::vector<std::string> ignored = {};
};

class ParseOptions : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseOptions, GivesTheCommand) {
  const ParseCase& c = GetParam();
  Options o = parse_options(c.arguments);
  EXPECT_EQ(o.command, c.command);
  EXPECT_EQ(o.refused, c.refused);
  EXPECT_EQ(o.ignored, c.ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseOptions,
    ::testing::Values(
        ParseCase{"none_makes_a_run", {}, Command::kRun, ""},
        ParseCase{"help", {"--help"}, Command::kHelp, ""},
        ParseCase{"short_help", {"-h"}, Command::kHelp, ""},
        ParseCase{"pc_help", {"/?"}, Command::kHelp, ""},
        ParseCase{"version", {"--version"}, Command::kVersion, ""},
        ParseCase{"check", {"--check"}, Command::kCheck, ""},
        ParseCase{"version_wins_over_check", {"--check", "--version"}, Command::kVersion, ""},
        ParseCase{"check_with_an_unknown_one", {"--check", "-n"}, Command::kRefused, "-n"},
        ParseCase{"help_wins_over_version", {"--version", "-h"}, Command::kHelp, ""},
        ParseCase{"twice_is_once", {"--version", "--version"}, Command::kVersion, ""},
        ParseCase{"unknown", {"--dry-run"}, Command::kRefused, "--dry-run"},
        ParseCase{"unknown_after_a_known_one", {"--help", "-x"}, Command::kRefused, "-x"},
        ParseCase{"first_unknown_is_named", {"-a", "-b"}, Command::kRefused, "-a"},
        ParseCase{"a_lone_dash", {"-"}, Command::kRefused, "-"},
        ParseCase{"case_matters", {"--HELP"}, Command::kRefused, "--HELP"},
        ParseCase{"no_abbreviations", {"--vers"}, Command::kRefused, "--vers"},
        ParseCase{"a_mistyped_check", {"--chekc"}, Command::kRefused, "--chekc"},
        ParseCase{"refused_beside_ignored", {"a", "--chekc", "b"}, Command::kRefused, "--chekc"},
        // What is no option is ignored, and named.
        ParseCase{"a_word", {"x"}, Command::kRun, "", {"x"}},
        ParseCase{"empty_argument", {""}, Command::kRun, "", {""}},
        ParseCase{"dos_switch_other_than_help", {"/x"}, Command::kRun, "", {"/x"}},
        ParseCase{"ignored_in_order", {"b", "a", "b"}, Command::kRun, "", {"b", "a", "b"}},
        ParseCase{"ignored_beside_the_check", {"1", "--check"}, Command::kCheck, "", {"1"}},
        ParseCase{"ignored_beside_help", {"--help", "x"}, Command::kHelp, "", {"x"}},
        ParseCase{"a_dash_inside_a_word", {"a-b"}, Command::kRun, "", {"a-b"}}));

TEST(IgnoredText, NamesTheArgumentAndPointsToHelpOnOneLine) {
  EXPECT_EQ(ignored_text("NODE1"),
            "quarveld: argument 'NODE1' ignored (the program takes only options; see quarveld "
            "--help)");
  EXPECT_EQ(ignored_text(std::string_view("a\x1b[2J\nb", 7)),
            "quarveld: argument 'a\\x1b[2J\\x0ab' ignored (the program takes only options; see "
            "quarveld --help)");
}

TEST(RefusalText, NamesTheArgumentAndPointsToHelpOnOneLine) {
  EXPECT_EQ(refusal_text("--dry-run"),
            "quarveld: unknown argument '--dry-run'; see quarveld --help");
  // Control bytes of the argument never reach the terminal as they are.
  std::string shown = refusal_text(std::string_view("a\x1b[2J\nb", 7));
  EXPECT_EQ(shown, "quarveld: unknown argument 'a\\x1b[2J\\x0ab'; see quarveld --help");
}

TEST(UsageText, NamesEveryOptionAndEndsWithALineEnd) {
  std::string usage = usage_text();
  for (const char* option : {"--check", "--help", "-h", "/?", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // Every status a run can end with, as the manual page lists them: the
  // system's own ways of ending a job, and where its manual is, in this
  // system's words.
  for (const char* status : {" 0 ", " 1 ", " 2 ", " 64 ", "130 "}) {
    EXPECT_NE(usage.find(status), std::string::npos) << status;
  }
  EXPECT_NE(usage.find(std::string(usage_outside_end_statuses()) + "; for --check"),
            std::string::npos);
  ASSERT_FALSE(usage.empty());
  EXPECT_EQ(usage.back(), '\n');
  std::string_view manual = usage_manual_pointer();
  EXPECT_EQ(usage.substr(usage.size() - manual.size()), manual);
  EXPECT_EQ(version_text().rfind("quarveld ", 0), 0u);
}

}  // namespace
}  // namespace quarveld

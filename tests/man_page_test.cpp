// The manual page quarveld(1): it renders without a single warning, and it
// keeps up with the program: every option the usage text names, every
// configuration line and every error number and exit status are in it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver/options.h"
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

TEST(ManPage, RendersWithoutWarnings) {
  if (!program_available("groff")) {
    GTEST_SKIP() << "groff is not installed (Debian: groff-base; CI installs it)";
  }
  auto r = run_process({"groff", "-man", "-ww", "-z", QUARVELD_MAN_PAGE});
  ASSERT_TRUE(r.exited) << r.describe();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "") << "groff's warnings";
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
  for (int number : {6, 7, 15, 53, 57, 61, 62, 64, 67, 68, 70, 71, 72, 75, 76}) {
    EXPECT_NE(page.find(".B " + std::to_string(number) + "\n"), std::string::npos)
        << "error number " << number;
  }
  std::size_t statuses = page.find(".SH EXIT STATUS");
  ASSERT_NE(statuses, std::string::npos);
  for (int status : {0, 1, 2, 64, 129, 130, 131, 143}) {
    EXPECT_NE(page.find(".B " + std::to_string(status) + "\n", statuses), std::string::npos)
        << "exit status " << status;
  }
}

}  // namespace
}  // namespace quarveld

// The check's lines fitted to the screen: wrapped at a blank, carried on
// under the first line's text, a command kept whole, a long word alone.
#include "services/report_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarveld {
namespace {

TEST(ReportLines, WrapsAtABlankUnderTheFirstLinesText) {
  const std::string command = std::string(1, kCommandFollows) + "sed -i 's/$/\\r/' DIRS/DIR001";
  struct Case {
    const char* name;
    std::string line;
    std::size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"fits", "Target OUT: found", 80, {"Target OUT: found"}},
      {"exactly the width",
       std::string(20, 'x') + " " + std::string(59, 'y'),
       80,
       {std::string(20, 'x') + " " + std::string(59, 'y')}},
      {"under the label",
       "Warning: one two three four",
       20,
       {"Warning: one two", "         three four"}},
      {"under a listing's number",
       "    1  DIRS/DIR001  a run aborts",
       20,
       {"    1  DIRS/DIR001", "       a run aborts"}},
      {"many blanks inside are kept",
       "    2  D      8 entries  fine",
       80,
       {"    2  D      8 entries  fine"}},
      {"a command that fits stays",
       "Warning: mend it with" + command,
       80,
       {"Warning: mend it with sed -i 's/$/\\r/' DIRS/DIR001"}},
      {"a command that does not fit goes whole",
       "Warning: mend it with" + command,
       40,
       {"Warning: mend it with", "         sed -i 's/$/\\r/' DIRS/DIR001"}},
      {"a word too long for the room stands alone at the margin",
       "    2  " + std::string(76, 'P') + " not found",
       80,
       {"    2", std::string(76, 'P'), "       not found"}},
      {"a word wider than the screen", std::string(90, 'P'), 80, {std::string(90, 'P')}},
      {"a label too long to indent under",
       std::string(50, 'L') + " a b c d e f g h",
       60,
       {std::string(50, 'L') + " a b c d e", "    f g h"}},
      {"empty", "", 80, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines = wrap_report_line(c.line, c.width);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& l : lines) {
      if (l.find(' ', l.find_first_not_of(' ')) != std::string::npos) {
        EXPECT_LE(l.size(), c.width) << l;
      }
    }
  }
}

}  // namespace
}  // namespace quarveld

// The report display of the preflight check: console lines in, one line of
// output each; coloured by the colour in force when the line was written,
// or plain text.
#include "screen/report_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/console.h"
#include "support/doubles.h"

namespace quarveld {
namespace {

using test::RecordingSink;
using test::ScriptedBreakKey;

// Lines written with "\n", which stands for the system's line end.
std::vector<std::string> with_line_ends(const std::vector<std::string>& lines) {
  std::vector<std::string> ended;
  for (const std::string& line : lines) ended.push_back(with_text_line_ends(line));
  return ended;
}

// Three lines through the console, as the check prints them: the colour is
// set before each, and a path holds a PC byte.
std::vector<std::string> report(ReportColours colours) {
  std::vector<std::string> writes;
  ReportDisplay display(std::make_unique<RecordingSink>(writes), colours, text_line_end());
  ScriptedBreakKey no_break;
  Console console(display, no_break);
  console.set_colour(15);
  console.print_line({"Listing folder DIR\x82S/: found"});
  console.set_colour(10);
  console.print_line({"    1  DIR\x82S/DIR001", "      2 entries  fine"});
  console.set_colour(12);
  console.print_line({"    2  DIR\x82S/DIR002  not found"});
  return writes;
}

TEST(ReportDisplay, PlainLinesAreTheTranscriptWithoutEscapes) {
  const std::vector<std::string> expected = {
      "Listing folder DIR\u00e9S/: found\n",
      "    1  DIR\u00e9S/DIR001      2 entries  fine\n",
      "    2  DIR\u00e9S/DIR002  not found\n",
  };
  EXPECT_EQ(report(ReportColours::kNone), with_line_ends(expected));
}

TEST(ReportDisplay, ColouredLinesTakeTheColourInForceOnTheTerminalsBackground) {
  // White 15 is bright white (97), light green 10 is 92, light red 12 is 91;
  // no background is set, and every line ends with the terminal's own look.
  const std::vector<std::string> expected = {
      "\x1b[0;97mListing folder DIR\u00e9S/: found\x1b[0m\n",
      "\x1b[0;92m    1  DIR\u00e9S/DIR001      2 entries  fine\x1b[0m\n",
      "\x1b[0;91m    2  DIR\u00e9S/DIR002  not found\x1b[0m\n",
  };
  EXPECT_EQ(report(ReportColours::kEscapeSequences), with_line_ends(expected));
}

// A console that takes no escape sequences is told each line's colour
// before it and its own colours after it; the bytes are the plain lines,
// without an escape byte.  A blinking colour shows steady.
TEST(ReportDisplay, ColouredBySinkLinesHaveNoEscapeAndTellTheSinkTheirColour) {
  const std::vector<std::string> expected = {
      "colour 15",
      "Listing folder DIR\u00e9S/: found\n",
      "colour -1",
      "colour 10",
      "    1  DIR\u00e9S/DIR001      2 entries  fine\n",
      "colour -1",
      "colour 12",
      "    2  DIR\u00e9S/DIR002  not found\n",
      "colour -1",
  };
  std::vector<std::string> said = report(ReportColours::kBySink);
  for (const std::string& s : said) EXPECT_EQ(s.find('\x1b'), std::string::npos) << s;
  std::vector<std::string> ended;
  for (const std::string& e : expected) {
    ended.push_back(e.rfind("colour", 0) == 0 ? e : with_text_line_ends(e));
  }
  EXPECT_EQ(said, ended);

  std::vector<std::string> writes;
  ReportDisplay display(std::make_unique<RecordingSink>(writes), ReportColours::kBySink,
                        text_line_end());
  display.colour_changed(28);  // blinking light red
  display.line_written("Warning", LineKind::kMessage);
  EXPECT_EQ(writes.front(), "colour 12");
}

TEST(ReportDisplay, LeavesOutBlankingLinesAndSendsTheEndReportApart) {
  std::vector<std::string> writes;
  ReportDisplay display(std::make_unique<RecordingSink>(writes), ReportColours::kEscapeSequences,
                        text_line_end());
  display.line_written("      ", LineKind::kBlanking);
  display.report_end("quarveld: a run could abort");
  const std::vector<std::string> expected = {"report: quarveld: a run could abort\n"};
  EXPECT_EQ(writes, with_line_ends(expected));
}

}  // namespace
}  // namespace quarveld

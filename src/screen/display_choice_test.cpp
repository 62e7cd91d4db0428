// Which display standard output gets, from what the platform found.
#include "screen/display_choice.h"

#include <gtest/gtest.h>

namespace quarveld {
namespace {

// One row of the table: the facts go in and the form must come out. The name only labels a
// failure.
struct Case {
  const char* name;
  OutputFacts facts;
  DisplayForm form;
};

// Where two facts compete, the rows pin the order of the tests: a dumb or a small terminal with
// NO_COLOR set still gets the transcript, so NO_COLOR may only be looked at last.
TEST(DisplayChoice, FromTheFactsOfStandardOutput) {
  // The facts are filled in by position: terminal, window as rows then columns, TERM, NO_COLOR.
  // Reordering the fields of OutputFacts would change what these rows mean.
  const Case cases[] = {
      {"file or pipe", {false, {}, "xterm", nullptr}, DisplayForm::kTranscript},
      {"file, NO_COLOR", {false, {}, "xterm", "1"}, DisplayForm::kTranscript},
      {"terminal 80x25", {true, {25, 80}, "xterm", nullptr}, DisplayForm::kPainted},
      {"larger terminal", {true, {50, 132}, "xterm-256color", nullptr}, DisplayForm::kPainted},
      {"size unknown", {true, {0, 0}, "xterm", nullptr}, DisplayForm::kPainted},
      {"TERM not set", {true, {25, 80}, nullptr, nullptr}, DisplayForm::kPainted},
      {"80x24", {true, {24, 80}, "xterm", nullptr}, DisplayForm::kTranscript},
      {"79x25", {true, {25, 79}, "xterm", nullptr}, DisplayForm::kTranscript},
      {"TERM=dumb", {true, {25, 80}, "dumb", nullptr}, DisplayForm::kTranscript},
      {"TERM=dumb, NO_COLOR", {true, {25, 80}, "dumb", "1"}, DisplayForm::kTranscript},
      {"NO_COLOR=1", {true, {25, 80}, "xterm", "1"}, DisplayForm::kPaintedWithoutColour},
      {"NO_COLOR=0 (any text)", {true, {25, 80}, "xterm", "0"}, DisplayForm::kPaintedWithoutColour},
      {"NO_COLOR empty", {true, {25, 80}, "xterm", ""}, DisplayForm::kPainted},
      {"small, NO_COLOR", {true, {20, 60}, "xterm", "1"}, DisplayForm::kTranscript},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_display_form(c.facts), c.form);
  }
}

// The 10x40 row is the one that differs from the display's choice: that size alone would give a
// transcript, yet a report there keeps its colour.
TEST(DisplayChoice, ReportInColourOnAnyTerminalUnlessDumbOrNoColor) {
  const struct {
    const char* name;
    OutputFacts facts;
    bool colour;
  } cases[] = {
      {"file or pipe", {false, {}, "xterm", nullptr}, false},
      {"terminal 80x25", {true, {25, 80}, "xterm", nullptr}, true},
      {"small terminal", {true, {10, 40}, "xterm", nullptr}, true},
      {"TERM not set", {true, {25, 80}, nullptr, nullptr}, true},
      {"TERM=dumb", {true, {25, 80}, "dumb", nullptr}, false},
      {"NO_COLOR=1", {true, {25, 80}, "xterm", "1"}, false},
      {"NO_COLOR empty", {true, {25, 80}, "xterm", ""}, true},
  };
  // The row type has no name, hence auto.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(report_in_colour(c.facts), c.colour);
  }
}

}  // namespace
}  // namespace quarveld

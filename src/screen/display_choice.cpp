/*
 * Sorts the facts about standard output into a display form by tests in a fixed order, where the
 * first that holds decides.
 */
#include "screen/display_choice.h"

#include <string_view>

#include "screen/screen.h"

namespace quarveld {

DisplayForm choose_display_form(const OutputFacts& facts) {
  if (!facts.terminal) return DisplayForm::kTranscript;
  if (facts.term != nullptr && std::string_view(facts.term) == "dumb") {
    return DisplayForm::kTranscript;
  }
  // A window of unknown size is taken to be large enough.
  bool known = facts.window.rows > 0 && facts.window.columns > 0;
  // One short dimension is enough: 24 rows by 80 columns fails.
  if (known && (facts.window.rows < Screen::kRows || facts.window.columns < Screen::kColumns)) {
    return DisplayForm::kTranscript;
  }
  if (facts.no_color != nullptr && facts.no_color[0] != '\0') {
    return DisplayForm::kPaintedWithoutColour;
  }
  return DisplayForm::kPainted;
}

bool report_in_colour(const OutputFacts& facts) {
  OutputFacts any_size = facts;
  // Zeros count as an unknown size, so a 10x40 terminal passes the size test.
  any_size.window = {};
  return choose_display_form(any_size) == DisplayForm::kPainted;
}

}  // namespace quarveld

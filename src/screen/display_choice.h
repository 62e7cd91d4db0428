// Which display standard output gets.
//
// Portable: each platform gathers the facts, this decides.  A file or a
// pipe gets the plain transcript.  So does a terminal that cannot show the
// whole 80x25 screen (the completion and abort messages would be out of
// sight, and the shell's prompt drawn over the status area) and one that
// says it understands no escape sequences (TERM=dumb).  Any other terminal
// gets the painted screen, without colours when NO_COLOR is set and not
// empty.
#pragma once

#include "screen/output_sink.h"

namespace quarveld {

enum class DisplayForm { kTranscript, kPainted, kPaintedWithoutColour };

struct OutputFacts {
  bool terminal = false;           // standard output is a terminal
  WindowSize window;               // its window; 0 when not known
  const char* term = nullptr;      // TERM, null when not set
  const char* no_color = nullptr;  // NO_COLOR, null when not set
};

DisplayForm choose_display_form(const OutputFacts& facts);

// Whether a report (the preflight check), which scrolls instead of being
// painted, is shown in colour: on a terminal of any size, unless TERM is
// dumb or NO_COLOR is set and not empty.
bool report_in_colour(const OutputFacts& facts);

}  // namespace quarveld

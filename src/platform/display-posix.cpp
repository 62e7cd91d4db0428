// The displays of standard output on a POSIX system: the painted screen on
// a terminal (in colour, or in the terminal's own colours), the transcript
// for a file or a pipe, and the check's report.  The sink they write to is
// in standard_output-posix.h.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/standard_output-posix.h"
#include "platform/standard_streams.h"
#include "platform/terminal_modes-posix.h"
#include "screen/display.h"
#include "screen/display_choice.h"
#include "screen/report_display.h"
#include "screen/terminal_display.h"
#include "screen/transcript_display.h"

namespace quarveld {

namespace {

// The shortest time between two repaints: a screen a sixtieth of a second
// old is never seen, and the run waits for the terminal no more than that.
constexpr std::chrono::milliseconds kFrame{16};

// What a display is chosen by, but the window's size.
OutputFacts standard_output_facts() {
  OutputFacts facts;
  facts.terminal = ::isatty(STDOUT_FILENO) == 1;
  facts.term = ::getenv("TERM");
  facts.no_color = ::getenv("NO_COLOR");
  return facts;
}

}  // namespace

std::unique_ptr<Display> make_standard_output_display() {
  OutputFacts facts = standard_output_facts();
  if (facts.terminal) facts.window = posix::read_window_size();
  auto output = std::make_unique<posix::StandardOutput>(facts.terminal);
  DisplayForm form = choose_display_form(facts);
  if (form == DisplayForm::kTranscript)
    return std::make_unique<TranscriptDisplay>(std::move(output), text_line_end());
  TerminalDisplay::Options options;
  options.colour = form == DisplayForm::kPainted;
  options.frame = kFrame;
  return std::make_unique<TerminalDisplay>(std::move(output), text_line_end(), options);
}

std::unique_ptr<Display> make_report_display() {
  return std::make_unique<ReportDisplay>(std::make_unique<posix::StandardOutput>(false),
                                         report_in_colour(standard_output_facts()),
                                         text_line_end());
}

}  // namespace quarveld

/*
 * Builds each console line in one reused buffer and passes it to the sink in a single write.
 */
#include "screen/report_display.h"

#include "screen/cp437.h"
#include "screen/screen_painter.h"
#include "screen/transcript_display.h"

namespace quarveld {

void ReportDisplay::line_written(std::string_view line, LineKind kind) {
  out_.clear();
  switch (colours_) {
    case ReportColours::kNone:
      append_transcript_line(line, kind, line_end_, out_);
      break;
    case ReportColours::kEscapeSequences:
      // The buffer stays empty here, so the check after the switch writes nothing.
      if (kind == LineKind::kBlanking) break;
      append_colour_sequence(colour_, false, out_);
      append_cp437(out_, line);
      out_.append("\x1b[0m");
      out_.append(line_end_);
      break;
    case ReportColours::kBySink:
      if (kind == LineKind::kBlanking) break;
      append_transcript_line(line, kind, line_end_, out_);
      // The mask keeps the low four bits: 28 becomes 12.
      sink_->set_text_colour(colour_ & 15);  // no blink on such a console
      sink_->write(out_);
      sink_->set_text_colour(-1);
      // The line is already written; a break would send it a second time.
      return;
  }
  if (!out_.empty()) sink_->write(out_);
}

void ReportDisplay::report_end(std::string_view line) {
  out_.clear();
  append_transcript_line(line, LineKind::kMessage, line_end_, out_);
  sink_->report_end(out_);
}

}  // namespace quarveld

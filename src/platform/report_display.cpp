#include "platform/report_display.h"

#include "platform/cp437.h"
#include "platform/transcript_display.h"

namespace quarveld {

namespace {

// The ANSI foreground for a PC colour (blinking for 16 to 31); the PC has
// blue at 1 and red at 4, ANSI the other way round.
void append_foreground(int colour, std::string& out) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = colour & 15;
  out.append(colour & 16 ? "\x1b[0;5;" : "\x1b[0;");
  out.append(std::to_string(fg < 8 ? 30 + kAnsi[fg] : 90 + kAnsi[fg - 8]));
  out.push_back('m');
}

}  // namespace

void ReportDisplay::line_written(std::string_view line, LineKind kind) {
  out_.clear();
  if (!coloured_) {
    append_transcript_line(line, kind, out_);
  } else if (kind != LineKind::kBlanking) {
    append_foreground(colour_, out_);
    append_cp437(out_, line);
    out_.append("\x1b[0m\n");
  }
  if (!out_.empty()) sink_->write(out_);
}

void ReportDisplay::report_end(std::string_view line) {
  out_.clear();
  append_transcript_line(line, LineKind::kMessage, out_);
  sink_->report_end(out_);
}

}  // namespace quarveld

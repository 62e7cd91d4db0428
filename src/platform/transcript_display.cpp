#include "platform/transcript_display.h"

#include "platform/cp437.h"

namespace quarveld {

void append_transcript_line(std::string_view line, LineKind kind, std::string& out) {
  if (kind == LineKind::kBlanking) return;
  append_cp437(out, line);
  out.push_back('\n');
}

void TranscriptDisplay::line_written(std::string_view line, LineKind kind) {
  out_.clear();
  append_transcript_line(line, kind, out_);
  if (!out_.empty()) sink_->write(out_);
}

void TranscriptDisplay::report_end(std::string_view line) {
  out_.clear();
  append_transcript_line(line, LineKind::kMessage, out_);
  sink_->report_end(out_);
}

}  // namespace quarveld

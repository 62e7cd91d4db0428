#include "screen/transcript_display.h"

#include "screen/cp437.h"

namespace quarveld {

void append_transcript_line(std::string_view line, LineKind kind, std::string_view line_end,
                            std::string& out) {
  if (kind == LineKind::kBlanking) return;
  append_cp437(out, line);
  out.append(line_end);
}

void TranscriptDisplay::line_written(std::string_view line, LineKind kind) {
  // Blanking starts a pass's messages: the last pass's end goes out.
  if (kind == LineKind::kBlanking) {
    hand_over();
    return;
  }
  line_.clear();
  append_transcript_line(line, kind, line_end_, line_);
  if (held_.size() + line_.size() > kPieceLimit) hand_over();
  held_ += line_;
}

void TranscriptDisplay::finish(const Screen&) {
  hand_over();
  sink_->give_back();
}

// The console's lines go first, so that the sink knows whether writing
// them failed when it decides where the report goes.
void TranscriptDisplay::report_end(std::string_view line) {
  hand_over();
  line_.clear();
  append_transcript_line(line, LineKind::kMessage, line_end_, line_);
  sink_->report_end(line_);
}

void TranscriptDisplay::hand_over() {
  if (held_.empty()) return;
  sink_->write(held_);
  held_.clear();
}

}  // namespace quarveld

#include "platform/terminal_display.h"

#include "platform/transcript_display.h"

namespace quarveld {

void TerminalDisplay::refresh(const Screen& screen) {
  out_.clear();
  if (terminal_->take_repaint_request()) painter_.forget();
  painter_.paint(screen, terminal_->window_size(), out_);
  terminal_->write(out_);
}

void TerminalDisplay::finish(const Screen& screen) {
  // The interrupt key makes a terminal throw away output it has not shown
  // yet, so what it shows may be older than what was painted.  The last
  // screen is painted again in full, after a CAN that ends any sequence the
  // terminal was left in the middle of.
  out_.clear();
  out_.push_back(ScreenPainter::kCancel);
  terminal_->take_repaint_request();
  painter_.forget();
  painter_.paint(screen, terminal_->window_size(), out_);
  out_.append(ScreenPainter::kRestore);
  terminal_->write(out_);
}

void TerminalDisplay::report_end(std::string_view line) {
  out_.clear();
  append_transcript_line(line, LineKind::kMessage, out_);
  terminal_->report_end(out_);
}

}  // namespace quarveld

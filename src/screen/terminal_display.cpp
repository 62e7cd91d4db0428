#include "screen/terminal_display.h"

#include "screen/transcript_display.h"

namespace quarveld {

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSink> terminal, std::string_view line_end,
                                 Options options)
    : terminal_(std::move(terminal)),
      line_end_(line_end),
      options_(options),
      painter_(options.colour) {
  // Room for the longest paint, so that painting never asks for memory: a
  // run that runs out of it still shows its end.
  out_.reserve(ScreenPainter::kLongestPaint + 1 + ScreenPainter::kRestore.size());
}

TerminalDisplay::~TerminalDisplay() {
  if (!finished_) terminal_->give_back();
}

void TerminalDisplay::paint(const Screen& screen) {
  out_.clear();
  if (terminal_->take_repaint_request()) painter_.forget();
  painter_.paint(screen, terminal_->window_size(), out_);
  terminal_->write(out_);
  unpainted_ = nullptr;
  if (options_.frame.count() > 0) {
    last_paint_ = now();
    painted_ = true;
  }
}

void TerminalDisplay::refresh(const Screen& screen) {
  if (options_.frame.count() > 0 && painted_ && now() - last_paint_ < options_.frame) {
    // A window that changed, or a run that went on after a stop, is
    // painted again at once.
    if (!terminal_->take_repaint_request()) {
      unpainted_ = &screen;
      return;
    }
    painter_.forget();
  }
  paint(screen);
}

void TerminalDisplay::show_now(const Screen& screen) {
  if (unpainted_ != nullptr) paint(screen);
}

void TerminalDisplay::finish(const Screen& screen) {
  unpainted_ = nullptr;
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
  terminal_->give_back();
  finished_ = true;
}

void TerminalDisplay::report_end(std::string_view line) {
  // Every console line must have reached the terminal (or failed to) before
  // the sink can tell whether the report must go to standard error too.
  if (unpainted_ != nullptr) paint(*unpainted_);
  out_.clear();
  append_transcript_line(line, LineKind::kMessage, line_end_, out_);
  terminal_->report_end(out_);
}

}  // namespace quarveld

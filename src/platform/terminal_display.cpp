#include "platform/terminal_display.h"

#include "platform/transcript_display.h"

namespace quarveld {

TerminalDisplay::TerminalDisplay(std::unique_ptr<TerminalSink> terminal, Options options)
    : terminal_(std::move(terminal)), options_(options), painter_(options.colour) {
  if (options_.frame.count() > 0) painter_thread_ = std::thread([this] { paint_frames(); });
}

TerminalDisplay::~TerminalDisplay() {
  if (finished_) return;
  stop_painting();
  if (pending_) paint(latest_);
  terminal_->give_back();
}

void TerminalDisplay::paint(const Screen& screen) {
  out_.clear();
  if (terminal_->take_repaint_request()) painter_.forget();
  painter_.paint(screen, terminal_->window_size(), out_);
  terminal_->write(out_);
}

void TerminalDisplay::refresh(const Screen& screen) {
  if (!painter_thread_.joinable()) {
    paint(screen);
    return;
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    latest_.update_from(screen);
    pending_ = true;
    wake = idle_;
  }
  // Only a thread that waits for work is woken; one that waits out its
  // frame finds the screen when the frame is over.
  if (wake) wake_.notify_one();
}

void TerminalDisplay::paint_frames() {
  Screen painting;
  std::unique_lock lock(mutex_);
  for (;;) {
    idle_ = true;
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    idle_ = false;
    if (stopping_) return;
    painting.update_from(latest_);
    pending_ = false;
    lock.unlock();
    paint(painting);
    lock.lock();
    wake_.wait_for(lock, options_.frame, [this] { return stopping_; });
  }
}

void TerminalDisplay::stop_painting() {
  if (!painter_thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  painter_thread_.join();
}

void TerminalDisplay::finish(const Screen& screen) {
  stop_painting();
  pending_ = false;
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
  // the sink can tell whether the report must go to standard error too; the
  // rest of the run is painted in this thread.
  stop_painting();
  if (pending_) {
    pending_ = false;
    paint(latest_);
  }
  out_.clear();
  append_transcript_line(line, LineKind::kMessage, out_);
  terminal_->report_end(out_);
}

}  // namespace quarveld

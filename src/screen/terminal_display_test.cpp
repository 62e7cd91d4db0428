// The terminal display: each repaint reaches the terminal in one write, a
// terminal that cannot be trusted any more is painted in full, and the end
// of the run leaves the terminal usable.
#include "screen/terminal_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::visible;

// What the display did to the terminal, seen from the test.
struct TerminalRecord {
  std::vector<std::string> writes;
  std::vector<std::string> reports;
  WindowSize size{25, 80};
  bool repaint_requested = false;
  int size_looks = 0;
};

class RecordingTerminal : public TerminalSink {
 public:
  explicit RecordingTerminal(TerminalRecord& record) : record_(record) {}
  void write(std::string_view bytes) override { record_.writes.emplace_back(bytes); }
  void report_end(std::string_view line) override { record_.reports.emplace_back(line); }
  WindowSize window_size() override {
    ++record_.size_looks;
    return record_.size;
  }
  bool take_repaint_request() override {
    bool requested = record_.repaint_requested;
    record_.repaint_requested = false;
    return requested;
  }

 private:
  TerminalRecord& record_;
};

// What a fresh painter writes for `screen`: the bytes of a repaint in full.
std::string full_paint(const Screen& screen, WindowSize size) {
  ScreenPainter painter;
  std::string out;
  painter.paint(screen, size, out);
  return out;
}

struct Rig {
  TerminalRecord record;
  TerminalDisplay display{std::make_unique<RecordingTerminal>(record), text_line_end()};
  Screen screen;

  void print(std::string_view text) {
    for (char c : text) screen.put(static_cast<unsigned char>(c));
    screen.next_row();
    display.line_written(text, LineKind::kMessage);
    display.refresh(screen);
  }
};

TEST(TerminalDisplay, EachRefreshIsOneWriteOfWhatChanged) {
  Rig rig;
  rig.display.refresh(rig.screen);
  rig.print("Counting Files!");
  // The blank between the words was painted already and is not written again.
  ASSERT_EQ(rig.record.writes.size(), 2u);
  EXPECT_EQ(visible(rig.record.writes[0]), visible(full_paint(Screen(), {25, 80})));
  EXPECT_EQ(visible(rig.record.writes[1]), visible("\x1b[1;1HCounting\x1b[1;10HFiles!\x1b[2;1H"));
}

TEST(TerminalDisplay, RepaintRequestPaintsEveryCellInTheWindowAsItIsNow) {
  Rig rig;
  rig.print("Files to go: 3");
  rig.record.size = {10, 40};
  rig.record.repaint_requested = true;
  rig.display.refresh(rig.screen);
  ASSERT_EQ(rig.record.writes.size(), 2u);
  EXPECT_EQ(visible(rig.record.writes[1]), visible(full_paint(rig.screen, {10, 40})));
  rig.display.refresh(rig.screen);
  EXPECT_EQ(visible(rig.record.writes[2]), visible("\x1b[2;1H"));
}

TEST(TerminalDisplay, FinishPaintsInFullAndLeavesTheTerminalUsableInOneWrite) {
  Rig rig;
  rig.print("Writing File Desc.");
  rig.print("File Description Written!!");
  rig.display.finish(rig.screen);
  ASSERT_EQ(rig.record.writes.size(), 3u);
  // CAN ends any sequence the terminal was left in (the interrupt key may
  // have thrown away the end of one), then the whole screen, then the
  // attributes reset and the cursor shown.
  std::string expected(1, '\x18');
  expected += full_paint(rig.screen, {25, 80});
  expected += "\x1b[0m\x1b[?25h";
  EXPECT_EQ(visible(rig.record.writes[2]), visible(expected));
}

// The report of the run's end goes to the sink apart from the painting, as
// a line of glyphs: never a paint of the screen, never raw listing bytes.
TEST(TerminalDisplay, ReportOfTheEndIsALineOfGlyphsApartFromThePainting) {
  Rig rig;
  rig.print("Program Aborted!");
  std::size_t writes = rig.record.writes.size();
  rig.display.report_end("quarveld: File DIR\x82S/\x1b[2J not found!");
  EXPECT_EQ(rig.record.writes.size(), writes);
  EXPECT_EQ(rig.record.reports, std::vector<std::string>{with_text_line_ends(
                                    "quarveld: File DIR\u00e9S/\u2190[2J not found!\n")});
}

// The clock of the frame tests: it moves only when the test moves it.
TerminalDisplay::Clock::time_point g_now{};
TerminalDisplay::Clock::time_point test_now() {
  return g_now;
}

constexpr std::chrono::milliseconds kFrame{16};

// A display with a frame of 16 ms on the test's clock, and the screen a
// burst of passes leaves.
struct FrameRig {
  TerminalRecord record;
  TerminalDisplay display{std::make_unique<RecordingTerminal>(record), text_line_end(),
                          TerminalDisplay::Options{true, kFrame, test_now}};
  Screen screen;

  void pass(int to_go) {
    screen.move_cursor(8, 1);
    std::string line = "Files to go: " + std::to_string(to_go);
    for (char c : line) screen.put(static_cast<unsigned char>(c));
    screen.next_row();
    display.refresh(screen);
  }
  std::string last_write() const { return record.writes.empty() ? "" : record.writes.back(); }
};

// Within a frame a burst of refreshes costs one write (the first); the
// screen it left is painted at each moment a reader needs it, whichever
// that is, and nothing is lost.
TEST(TerminalDisplay, FrameLimitTakesABurstInOneWriteAndPaintsItWhenAReaderNeedsIt) {
  struct Moment {
    const char* name;
    void (*reached)(FrameRig&);
  };
  const Moment moments[] = {
      {"a block is about to be written", [](FrameRig& r) { r.display.show_now(r.screen); }},
      {"the report of the end", [](FrameRig& r) { r.display.report_end("halted"); }},
      {"the end", [](FrameRig& r) { r.display.finish(r.screen); }},
      {"a refresh a frame later",
       [](FrameRig& r) {
         g_now += kFrame;
         r.display.refresh(r.screen);
       }},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    FrameRig rig;
    for (int to_go = 200; to_go > 0; --to_go) rig.pass(to_go);
    ASSERT_EQ(rig.record.writes.size(), 1u) << "a burst within one frame is painted once";
    Screen first;
    first.move_cursor(8, 1);
    for (char c : std::string("Files to go: 200")) first.put(static_cast<unsigned char>(c));
    first.next_row();
    EXPECT_EQ(visible(rig.record.writes[0]), visible(full_paint(first, {25, 80})));

    moment.reached(rig);
    ASSERT_EQ(rig.record.writes.size(), 2u);
    // The cells that changed since the first paint, the last screen's.
    ScreenPainter check;
    std::string expected;
    check.paint(first, {25, 80}, expected);
    expected.clear();
    check.paint(rig.screen, {25, 80}, expected);
    if (std::string_view(moment.name) == "the end") {
      EXPECT_NE(rig.last_write().find(full_paint(rig.screen, {25, 80})), std::string::npos);
    } else {
      EXPECT_EQ(visible(rig.last_write()), visible(expected));
    }
  }
}

// Nothing left unpainted: a moment a reader needs the screen writes nothing.
TEST(TerminalDisplay, FrameLimitPaintsNothingTwice) {
  FrameRig rig;
  rig.pass(3);
  rig.display.show_now(rig.screen);
  rig.display.report_end("halted");
  EXPECT_EQ(rig.record.writes.size(), 1u);
}

// A window that changed (or a run that went on after Ctrl+Z) is painted
// again in full at the next refresh, even within a frame.
TEST(TerminalDisplay, RepaintRequestIsPaintedAtOnceWithinAFrame) {
  FrameRig rig;
  rig.pass(3);
  rig.pass(2);
  ASSERT_EQ(rig.record.writes.size(), 1u);
  rig.record.size = {10, 40};
  rig.record.repaint_requested = true;
  rig.pass(1);
  ASSERT_EQ(rig.record.writes.size(), 2u);
  EXPECT_EQ(visible(rig.last_write()), visible(full_paint(rig.screen, {10, 40})));
}

}  // namespace
}  // namespace quarveld

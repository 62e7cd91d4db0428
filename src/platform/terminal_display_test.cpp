// The terminal display: each repaint reaches the terminal in one write, a
// terminal that cannot be trusted any more is painted in full, and the end
// of the run leaves the terminal usable.
#include "platform/terminal_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/standard_streams.h"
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
  TerminalDisplay display{std::make_unique<RecordingTerminal>(record)};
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

// With a frame time a thread of the display's own paints: many refreshes
// in a burst become few writes, and none of them is lost, whichever way the
// painting ends.
TEST(TerminalDisplay, PaintingThreadTakesABurstInFewWritesAndLosesNothing) {
  struct Ending {
    const char* name;
    void (*end)(TerminalDisplay&, const Screen&);
  };
  const Ending endings[] = {
      {"report of the end", [](TerminalDisplay& d, const Screen&) { d.report_end("halted"); }},
      {"finish", [](TerminalDisplay& d, const Screen& s) { d.finish(s); }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    TerminalRecord record;
    TerminalDisplay display(std::make_unique<RecordingTerminal>(record),
                            TerminalDisplay::Options{true, std::chrono::milliseconds(200)});
    Screen screen;
    for (int pass = 0; pass < 200; ++pass) {
      screen.move_cursor(8, 1);
      std::string line = "Files to go: " + std::to_string(200 - pass);
      for (char c : line) screen.put(static_cast<unsigned char>(c));
      screen.next_row();
      display.refresh(screen);
    }
    ending.end(display, screen);
    // The burst took a fraction of a frame: the first refresh is painted at
    // once, the rest when the painting ends.
    EXPECT_LE(record.writes.size(), 3u);
    // Everything reached the terminal: the last screen, whole.
    ScreenPainter check;
    std::string full;
    check.paint(screen, {25, 80}, full);
    if (std::string_view(ending.name) == "finish") {
      EXPECT_NE(record.writes.back().find(full), std::string::npos);
    } else {
      // After the report the display paints in the caller's thread, and a
      // screen that did not change costs only the cursor's place.
      std::size_t writes = record.writes.size();
      display.refresh(screen);
      ASSERT_EQ(record.writes.size(), writes + 1);
      EXPECT_EQ(visible(record.writes.back()), visible("\x1b[9;1H"));
    }
  }
}

}  // namespace
}  // namespace quarveld

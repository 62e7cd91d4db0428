// The transcript: console lines in, the log's bytes out, and how many writes
// carry them.
#include "screen/transcript_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/doubles.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using test::RecordingSink;
using test::visible;

const std::string kBlanks(64, ' ');

std::string all_of(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

// `expected` is written with "\n", which stands for the system's line end.
void expect_writes(const std::vector<std::string>& writes,
                   const std::vector<std::string>& expected) {
  ASSERT_EQ(writes.size(), expected.size()) << visible(all_of(writes));
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(visible(writes[i]), visible(with_text_line_ends(expected[i]))) << "write " << i;
  }
}

// The report of the run's end reaches the sink as a line of glyphs, apart
// from the console's lines, which go first.
TEST(TranscriptDisplay, ReportOfTheEndIsOneLineOfGlyphsAfterTheConsolesLines) {
  std::vector<std::string> writes;
  TranscriptDisplay display(std::make_unique<RecordingSink>(writes), text_line_end());
  display.line_written("", LineKind::kMessage);
  display.line_written("File DIR\x82S/DIR001 not found!", LineKind::kMessage);
  display.report_end("quarveld: File DIR\x82S/DIR001 not found!");
  expect_writes(writes, {"\nFile DIR\u00e9S/DIR001 not found!\n",
                         "report: quarveld: File DIR\u00e9S/DIR001 not found!\n"});
}

TEST(TranscriptDisplay, LinesAreGlyphsAndBlankingLinesAreLeftOut) {
  std::vector<std::string> writes;
  TranscriptDisplay display(std::make_unique<RecordingSink>(writes), text_line_end());
  Screen screen;
  display.line_written("Directory DIR\x82S/DIR001 selected!", LineKind::kMessage);
  display.line_written(kBlanks, LineKind::kBlanking);
  display.line_written("", LineKind::kMessage);
  display.line_written("   ", LineKind::kMessage);
  // A listing's escape sequence is shown, never acted on.
  display.line_written("\x1b]2;title\x07", LineKind::kMessage);
  display.refresh(screen);
  display.finish(screen);
  EXPECT_EQ(visible(all_of(writes)),
            visible(with_text_line_ends(
                "Directory DIR\u00e9S/DIR001 selected!\n\n   \n\u2190]2;title\u2022\n")));
}

// Each line ends as the system that made the display said: CR LF or LF
// alone, whatever system the test runs on.
TEST(TranscriptDisplay, LinesEndAsTheSystemHandedIn) {
  for (std::string_view line_end : {std::string_view("\r\n"), std::string_view("\n")}) {
    SCOPED_TRACE(visible(std::string(line_end)));
    std::vector<std::string> writes;
    TranscriptDisplay display(std::make_unique<RecordingSink>(writes), line_end);
    display.line_written("Directory DIR001 selected!", LineKind::kMessage);
    display.line_written("", LineKind::kMessage);
    display.report_end("quarveld: halted");
    std::string e(line_end);
    EXPECT_EQ(visible(all_of(writes)),
              visible("Directory DIR001 selected!" + e + e + "report: quarveld: halted" + e));
  }
}

// Two passes and the end of the run, as the console tells them: the lines
// go out together when the status area is blanked for a pass, when the
// block is about to be written, and at the end; nothing in between.
TEST(TranscriptDisplay, LinesGoOutTogetherAtTheMomentsALogsReaderNeedsThem) {
  std::vector<std::string> writes;
  TranscriptDisplay display(std::make_unique<RecordingSink>(writes), text_line_end());
  Screen screen;
  auto say = [&](const char* line) {
    display.line_written(line, LineKind::kMessage);
    display.refresh(screen);
  };
  auto blank_status_area = [&] {
    for (int i = 0; i < 12; ++i) display.line_written(kBlanks, LineKind::kBlanking);
  };
  auto pass = [&](const char* to_go) {
    blank_status_area();
    say("");
    say(to_go);
    say("Directory DIRS/DIR001 selected!");
    say("Selecting File # 1 of DIRS/DIR001.");
    say("Writing File Desc.");
    display.show_now(Screen());
    say("File Description Written!!");
    say("");
  };
  say("");
  say("QUARVELD.EXE v1.1");
  say("CFG file records loaded!");
  pass("Files to go: 1");
  pass("Files to go: 0");
  say("");
  say("QUARVELD.EXE Completed Successfully!");
  // The last pass's end and the closing lines are held until the run is over.
  EXPECT_EQ(writes.size(), 4u);
  display.finish(screen);

  const std::string pass_start =
      "\nDirectory DIRS/DIR001 selected!\n"
      "Selecting File # 1 of DIRS/DIR001.\nWriting File Desc.\n";
  expect_writes(writes,
                {"\nQUARVELD.EXE v1.1\nCFG file records loaded!\n", "\nFiles to go: 1" + pass_start,
                 "File Description Written!!\n\n", "\nFiles to go: 0" + pass_start,
                 "File Description Written!!\n\n\nQUARVELD.EXE Completed Successfully!\n"});
}

// However the run ends, nothing it said stays behind: finish (completion,
// the break key, a kill signal), the report of an abort or a halt, or the
// display going away without either.
TEST(TranscriptDisplay, EveryEndOfTheRunHandsOverTheHeldLines) {
  enum class End { kFinish, kReport, kGone };
  const struct {
    const char* name;
    End end;
    std::vector<std::string> writes;
  } cases[] = {
      {"finish", End::kFinish, {"Files to go: 3\nCounting Files!\n"}},
      {"report of the end",
       End::kReport,
       {"Files to go: 3\nCounting Files!\n", "report: quarveld: halted\n"}},
      {"display gone", End::kGone, {"Files to go: 3\nCounting Files!\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes;
    {
      auto display = std::make_unique<TranscriptDisplay>(std::make_unique<RecordingSink>(writes),
                                                         text_line_end());
      display->line_written("Files to go: 3", LineKind::kMessage);
      display->line_written("Counting Files!", LineKind::kMessage);
      EXPECT_TRUE(writes.empty());
      if (c.end == End::kFinish) display->finish(Screen());
      if (c.end == End::kReport) display->report_end("quarveld: halted");
    }
    expect_writes(writes, c.writes);
  }
}

// A console that takes no write (a full disk, a closed descriptor): the
// report of the run's end learns of it even when every line was held until
// then, so that it goes to standard error.
class RefusingSink : public OutputSink {
 public:
  explicit RefusingSink(std::vector<std::string>& seen) : seen_(seen) {}
  void write(std::string_view bytes) override {
    seen_.emplace_back(bytes);
    failed_ = true;
  }
  void report_end(std::string_view line) override {
    seen_.push_back((failed_ ? "to standard error: " : "nowhere: ") + std::string(line));
  }

 private:
  std::vector<std::string>& seen_;
  bool failed_ = false;
};

TEST(TranscriptDisplay, AReportAfterRefusedLinesKnowsTheyWereRefused) {
  std::vector<std::string> seen;
  TranscriptDisplay display(std::make_unique<RefusingSink>(seen), text_line_end());
  display.line_written("", LineKind::kMessage);
  display.line_written("Loading CFG file records.", LineKind::kMessage);
  display.report_end("quarveld: File /bbs/QUARVELD.CFG not found!");
  expect_writes(seen, {"\nLoading CFG file records.\n",
                       "to standard error: quarveld: File /bbs/QUARVELD.CFG not found!\n"});
}

// Many lines without a pause: each write holds whole lines and at most the
// bytes a pipe takes in one piece, unless one line alone is longer; the
// bytes are those of the lines, in order.
TEST(TranscriptDisplay, AWriteOfSeveralLinesStaysWithinWhatAPipeTakesWhole) {
  std::vector<std::string> writes;
  TranscriptDisplay display(std::make_unique<RecordingSink>(writes), text_line_end());
  std::string expected;
  // The fourth line fills the second write to the byte, whichever line end
  // the system has.
  std::size_t filling = 4000 - 2 * (text_line_end().size() - 1);
  for (std::size_t length : {std::size_t{1000}, std::size_t{3000}, std::size_t{90}, filling,
                             std::size_t{5000}, std::size_t{0}, std::size_t{20}}) {
    std::string line(length, 'x');
    // A PC line-drawing byte takes three bytes of UTF-8.
    if (length > 0) line[0] = '\xC4';
    display.line_written(line, LineKind::kMessage);
    expected += (length > 0 ? "\u2500" + line.substr(1) : "") + std::string(text_line_end());
  }
  display.finish(Screen());
  EXPECT_EQ(all_of(writes), expected);
  ASSERT_GT(writes.size(), 1u);
  for (const std::string& w : writes) {
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back(), '\n');
    bool one_line = w.find('\n') == w.size() - 1;
    if (!one_line) {
      EXPECT_LE(w.size(), TranscriptDisplay::kPieceLimit);
    }
  }
  // 1,000 and 3,000 characters together; 90 and 4,000, exactly the limit;
  // 5,000 alone; the empty line and 20 at the end.
  EXPECT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[1].size(), TranscriptDisplay::kPieceLimit);
}

}  // namespace
}  // namespace quarveld

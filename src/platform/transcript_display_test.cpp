// The transcript: console lines in, the log's bytes out.
#include "platform/transcript_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/doubles.h"
#include "support/visible_bytes.h"

namespace quarveld {
namespace {

using testing::RecordingSink;
using testing::visible;

// The report of the run's end reaches the sink as a line of glyphs, apart
// from the console's lines.
TEST(TranscriptDisplay, ReportOfTheEndIsOneLineOfGlyphs) {
  std::vector<std::string> writes;
  TranscriptDisplay display(std::make_unique<RecordingSink>(writes));
  display.line_written("File DIR\x82S/DIR001 not found!", LineKind::kMessage);
  display.report_end("quarveld: File DIR\x82S/DIR001 not found!");
  const std::vector<std::string> expected = {
      "File DIR\u00e9S/DIR001 not found!\n",
      "report: quarveld: File DIR\u00e9S/DIR001 not found!\n"};
  EXPECT_EQ(writes, expected);
}

TEST(TranscriptDisplay, EachLineIsOneWriteOfGlyphsAndBlankingLinesAreLeftOut) {
  std::vector<std::string> writes;
  TranscriptDisplay display(std::make_unique<RecordingSink>(writes));
  Screen screen;
  display.line_written("Directory DIR\x82S/DIR001 selected!", LineKind::kMessage);
  display.line_written(std::string(64, ' '), LineKind::kBlanking);
  display.line_written("", LineKind::kMessage);
  display.line_written("   ", LineKind::kMessage);
  // A listing's escape sequence is shown, never acted on.
  display.line_written("\x1b]2;title\x07", LineKind::kMessage);
  display.refresh(screen);
  display.finish(screen);

  const std::vector<std::string> expected = {"Directory DIR\u00e9S/DIR001 selected!\n", "\n",
                                             "   \n", "\u2190]2;title\u2022\n"};
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(visible(writes[i]), visible(expected[i])) << "write " << i;
  }
}

}  // namespace
}  // namespace quarveld

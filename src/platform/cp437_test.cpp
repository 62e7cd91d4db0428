// The PC character set as UTF-8: a few known glyphs, and no byte whose
// glyph could act on the terminal.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace quarveld {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    unsigned char byte;
    const char* glyph;
  };
  const Case cases[] = {
      {0x01, "\xe2\x98\xba"},  // white smiling face
      {0x1B, "\xe2\x86\x90"},  // leftwards arrow
      {0x7F, "\xe2\x8c\x82"},  // house
      {0x82, "\xc3\xa9"},      // e acute
      {0xB3, "\xe2\x94\x82"},  // box drawing light vertical
      {0x20, " "},
      {'A', "A"},
      {'~', "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(cp437_glyph(c.byte), c.glyph);
  }
  std::string out = "<";
  append_cp437(out,
               "\x01"
               "A\x82");
  EXPECT_EQ(out,
            "<\xe2\x98\xba"
            "A\xc3\xa9");
}

// The length of the UTF-8 sequence that starts with `lead`, or 0 if it
// cannot start one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

TEST(Cp437, EveryGlyphIsOneCharacterWithoutControlBytes) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string_view glyph = cp437_glyph(static_cast<unsigned char>(b));
    ASSERT_FALSE(glyph.empty());
    EXPECT_EQ(glyph.size(), sequence_length(static_cast<unsigned char>(glyph[0])));
    for (std::size_t i = 1; i < glyph.size(); ++i) {
      EXPECT_EQ(static_cast<unsigned char>(glyph[i]) & 0xC0, 0x80) << "byte " << i;
    }
    for (char c : glyph) {
      unsigned char u = static_cast<unsigned char>(c);
      EXPECT_FALSE(u < 0x20 || u == 0x7F) << "control byte " << static_cast<int>(u);
    }
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(b)));
    }
  }
}

}  // namespace
}  // namespace quarveld

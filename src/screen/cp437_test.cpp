// The PC character set as UTF-8: a few known glyphs, and no byte whose
// glyph could act on the terminal.
#include "screen/cp437.h"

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

// Names are compared as DOS compares them: each byte upper-cased by the
// country-437 table.
TEST(Cp437, DosUpperCaseTable) {
  struct Case {
    unsigned char byte;
    unsigned char upper;
  };
  const Case cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {'_', '_'}, {0x82, 0x90},  // é -> É
      {0x90, 0x90},                                                                      // É stays
      {0x81, 0x9A},                                                                      // ü -> Ü
      {0x84, 0x8E},                                                                      // ä -> Ä
      {0x86, 0x8F},                                                                      // å -> Å
      {0x87, 0x80},                                                                      // ç -> Ç
      {0x91, 0x92},                                                                      // æ -> Æ
      {0x94, 0x99},                                                                      // ö -> Ö
      {0xA4, 0xA5},                                                                      // ñ -> Ñ
      {0x83, 'A'},                                             // â: no capital of its own
      {0x85, 'A'},  {0xA0, 'A'},                               // à á
      {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},                 // ê ë è
      {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},  {0xA1, 'I'},   // ï î ì í
      {0x93, 'O'},  {0x95, 'O'},  {0xA2, 'O'},                 // ô ò ó
      {0x96, 'U'},  {0x97, 'U'},  {0xA3, 'U'},                 // û ù ú
      {0x98, 'Y'},                                             // ÿ
      {0x9B, 0x9B}, {0xA6, 0xA6}, {0xE1, 0xE1}, {0xFF, 0xFF},  // no case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(dos_upper(c.byte), c.upper);
  }
  EXPECT_EQ(dos_upper(std::string_view("dir\x82s/Dir001")), "DIR\x90S/DIR001");
  // A byte that is no letter of any case is left as it is, even 0x00.
  EXPECT_EQ(dos_upper(std::string_view("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
}  // namespace quarveld

// Numbers as the console writes them and as configuration lines give them.
#include "services/numbers.h"

#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"

namespace quarveld {
namespace {

using test::error_of;

TEST(NumberText, OneSignPositionInFront) {
  struct Case {
    int n;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0"}, {42, " 42"}, {-7, "-7"}, {32767, " 32767"}, {-32768, "-32768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(number_text(Whole(c.n)).str(), c.text);
  }
}

TEST(TrimLeft, RemovesLeadingBlanksOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\tA", "\tA"},                          // a TAB ends the trimming at once
      {"  \tA", "\tA"},                        // and after blanks too
      {"   ", ""},                             // blanks only
      {"", ""},         {"  A B  ", "A B  "},  // trailing blanks stay
      {"A", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim_left(c.in).str(), c.out);
  }
}

TEST(ParseNumber, GivesTheNumberAtTheStart) {
  struct Case {
    std::string in;
    int out;
  };
  const Case cases[] = {
      // Decimal numbers and where reading stops.
      {"  42", 42},
      {"+7", 7},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"1,000", 1},
      {"12", 12},
      {"  12", 12},
      {"-3", -3},
      {"none", 0},
      {"12 34", 12},
      {"1.2.3", 1},
      {"32767", 32767},
      {"-32768", -32768},
      {"00000000000000000000042", 42},
      {"+", 0},
      {"-", 0},
      {".", 0},
      {"- 5", 0},
      {"-&H10", 0},
      {"0x10", 0},
      // Rounding half to even.
      {"0.5", 0},
      {"1.5", 2},
      {"2.5", 2},
      {"3.5", 4},
      {".5", 0},
      {".51", 1},
      {"-2.5", -2},
      {"-.5", 0},
      {"32767.4", 32767},
      {"-32768.5", -32768},
      // Exponents: E, e, D or d, with an optional sign.
      {"1e3", 1000},
      {"1E3", 1000},
      {"1d2", 100},
      {"1D2", 100},
      {"4.5e1", 45},
      {"15e-1", 2},
      {"1e+2", 100},
      {"1e3.5", 1000},
      {"1e3x", 1000},
      {"1e", 1},
      {"1e+", 1},
      {"1.5e", 2},
      {"1e-400", 0},
      {"e5", 0},
      // Leading blanks, TABs and line feeds are skipped; a CR is not.
      {"\t42", 42},
      {"\n42", 42},
      {" \t\n 42", 42},
      {"\r42", 0},
      // Other bases.
      {"&H10", 16},
      {"&h1f", 31},
      {"&H1F", 31},
      {"&HfF", 255},
      {"&H7FFF", 32767},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H0000FFFF", -1},
      {"&H10000", 0},
      {"&H1G", 1},
      {"&H 10", 0},
      {"&H", 0},
      {"&HG", 0},
      {"&O17", 15},
      {"&o17", 15},
      {"&Q17", 15},
      {"&q17", 15},
      {"&O177777", -1},
      {"&O200000", 0},
      {"&O8", 0},
      {"&17", 15},  // an octal digit after "&" is the first digit
      {"&0", 0},
      {"&8", 0},  // not an octal digit: no digit at all
      {"&", 0},
      {"&B101", 5},
      {"&b101", 5},
      {"&B102", 2},
      {"&B1111111111111111", -1},
      {"&B11111111111111111", 0},
      {"  &H10", 16},
      {"\t&H10", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.in + "\"");
    int value = -12345;
    EXPECT_EQ(error_of([&] { value = parse_number(c.in).value(); }), 0);
    EXPECT_EQ(value, c.out);
  }
}

// Which texts start with a number, as a number line of QUARVELD.CFG is
// read: "yes", "true" and "none" read as 0 without being one.
TEST(StartsWithNumber, AsParseNumberReadsOne) {
  const struct {
    const char* in;
    bool number;
  } cases[] = {
      {"0", true},
      {"  12", true},
      {"\t3", true},
      {"-0", true},
      {"+7", true},
      {".5", true},
      {"-.5", true},
      {"12abc", true},
      {"1,000", true},
      {"&H1F", true},
      {"&h0", true},
      {"&17", true},
      {"&O7", true},
      {"&B1", true},
      {"", false},
      {"   ", false},
      {"yes", false},
      {"true", false},
      {"none", false},
      {"on", false},
      {"+", false},
      {"-", false},
      {".", false},
      {"+.", false},
      {"-.e5", false},
      {"e5", false},
      {"&", false},
      {"&H", false},
      {"&HG", false},
      {"&O8", false},
      {"&B2", false},
      {"\xEF\xBB\xBF"
       "1",
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(starts_with_number(c.in), c.number) << "\"" << c.in << "\"";
    // A text that reads as anything but 0 always starts with a number.
    if (parse_number(c.in).value() != 0) {
      EXPECT_TRUE(starts_with_number(c.in)) << c.in;
    }
  }
}

// Where the number ends: what parse_number reads is exactly the text before
// that point, and nothing after it changes the value.
TEST(NumberEnd, IsWhereParseNumberStopsReading) {
  const struct {
    const char* in;
    std::size_t end;
  } cases[] = {
      {"", 0},     {"yes", 0},   {"  ", 0},       {"+", 0},     {"1", 1},
      {"  12", 4}, {"12  ", 2},  {"1O", 1},       {"1,000", 1}, {"5.5", 3},
      {"1x", 1},   {"-3", 2},    {".5", 2},       {"1.2.3", 3}, {"1E3", 3},
      {"1e", 1},   {"1E+", 1},   {"2D-1x", 4},    {"&H1F", 4},  {"&H1FG", 4},
      {"&17", 3},  {"&B102", 4}, {"\t7 days", 2}, {"32767", 5}, {"-32768 ", 6},
  };
  for (const auto& c : cases) {
    std::string_view in = c.in;
    EXPECT_EQ(number_end(in), c.end) << "\"" << c.in << "\"";
    if (c.end > 0) {
      EXPECT_EQ(parse_number(in.substr(0, c.end)).value(), parse_number(in).value()) << c.in;
    }
  }
}

TEST(ParseNumber, RaisesOverflowWhenTheRoundedValueIsOutOfRange) {
  const char* cases[] = {
      "40000", "32768", "-32769", "32767.5", "-32768.6", "1e5", "1D5", "-1e5", "1e400", "1e99999",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(error_of([&] { parse_number(c); }), err::kOverflow);
  }
}

}  // namespace
}  // namespace quarveld

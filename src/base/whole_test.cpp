// Whole numbers: overflow at both ends of the 16-bit range, and rounding of
// floating values half to even.
#include "base/whole.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quarveld {
namespace {

using test::error_of;

TEST(Whole, ArithmeticRaisesOverflowAtBothEnds) {
  struct Case {
    const char* name;
    std::function<int()> op;  // gives the result's value
    int expected;             // the value, when no error is expected
    int error;
  };
  const Case cases[] = {
      {"32766 + 1", [] { return (Whole(32766) + Whole(1)).value(); }, 32767, 0},
      {"32767 + 1", [] { return (Whole(32767) + Whole(1)).value(); }, 0, 6},
      {"-32768 + -1", [] { return (Whole(-32768) + Whole(-1)).value(); }, 0, 6},
      {"-32768 + 32767", [] { return (Whole(-32768) + Whole(32767)).value(); }, -1, 0},
      {"-32767 - 1", [] { return (Whole(-32767) - Whole(1)).value(); }, -32768, 0},
      {"-32768 - 1", [] { return (Whole(-32768) - Whole(1)).value(); }, 0, 6},
      {"32767 - -1", [] { return (Whole(32767) - Whole(-1)).value(); }, 0, 6},
      {"0 - -32768", [] { return (Whole(0) - Whole(-32768)).value(); }, 0, 6},
      {"++32766",
       [] {
         Whole w(32766);
         return (++w).value();
       },
       32767, 0},
      {"++32767",
       [] {
         Whole w(32767);
         return (++w).value();
       },
       0, 6},
      {"++-32768",
       [] {
         Whole w(-32768);
         return (++w).value();
       },
       -32767, 0},
      {"++-1",
       [] {
         Whole w(-1);
         return (++w).value();
       },
       0, 0},
      {"32000 += 767",
       [] {
         Whole w(32000);
         return (w += Whole(767)).value();
       },
       32767, 0},
      {"32000 += 768",
       [] {
         Whole w(32000);
         return (w += Whole(768)).value();
       },
       0, 6},
      {"Whole(32768)", [] { return Whole(32768).value(); }, 0, 6},
      {"Whole(-32769)", [] { return Whole(-32769).value(); }, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int value = 0;
    EXPECT_EQ(error_of([&] { value = c.op(); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value, c.expected);
    }
  }
}

TEST(Whole, FailedIncrementLeavesTheNumberAlone) {
  Whole w(32767);
  EXPECT_EQ(error_of([&] { ++w; }), 6);
  EXPECT_EQ(w.value(), 32767);
}

TEST(Whole, FromFloatingRoundsHalfToEven) {
  struct Case {
    double in;
    int out;
  };
  const Case cases[] = {
      {0.0, 0},           {0.4, 0},           {0.5, 0},         {0.6, 1},
      {1.5, 2},           {2.5, 2},           {3.5, 4},         {-0.5, 0},
      {-1.5, -2},         {-2.5, -2},         {-3.5, -4},       {2.4999, 2},
      {2.5001, 3},        {32766.5, 32766},   {32767.4, 32767}, {-32767.5, -32768},
      {-32768.5, -32768}, {-32768.4, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    int value = 0;
    EXPECT_EQ(error_of([&] { value = Whole::from_floating(c.in).value(); }), 0);
    EXPECT_EQ(value, c.out);
  }
}

TEST(Whole, FromFloatingRaisesOverflowOutsideTheRange) {
  const double cases[] = {
      32767.5,  // rounds to 32768
      32768.0,
      -32768.6,  // rounds to -32769
      -32769.0,
      1e10,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (double v : cases) {
    SCOPED_TRACE(v);
    EXPECT_EQ(error_of([&] { Whole::from_floating(v); }), 6);
  }
}

}  // namespace
}  // namespace quarveld

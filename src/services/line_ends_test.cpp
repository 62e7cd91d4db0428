// Every line-end sweep this processor runs against the obvious byte loop: the same
// CR offsets and the same Ctrl-Z, wherever they fall in a block of 64, from
// and to at any offset, and nothing of the bytes past `to`.  The SSE2 and
// AVX2 sweeps are built for x86-64 only; elsewhere (ARM) the portable sweep
// is the one that runs, and their tests skip saying so.
#include "services/line_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quarveld {
namespace {

constexpr bool kX86Sweeps = QUARVELD_SWEEP_X86 != 0;

struct Swept {
  std::vector<std::uint32_t> ends;
  std::uint32_t ctrl_z;
  bool operator==(const Swept&) const = default;
};

Swept by_bytes(const std::string& text, std::uint32_t from, std::uint32_t to) {
  Swept s{{}, to};
  for (std::uint32_t i = from; i < to; ++i) {
    if (text[i] == '\x1a') {
      s.ctrl_z = i;
      break;
    }
    if (text[i] == '\r') s.ends.push_back(i);
  }
  return s;
}

// `text` with the sweep's overrun behind it, filled with the bytes the
// sweep looks for, which it must ignore.
Swept by_sweep(const Sweep& sweep, std::string text, std::uint32_t from, std::uint32_t to) {
  text.resize(to);
  for (std::size_t i = 0; i < kSweepOverrun; ++i) text.push_back(i % 2 ? '\r' : '\x1a');
  std::vector<std::uint32_t> ends(to - from + kSweepSlack, 0xdeadbeef);
  std::uint32_t ctrl_z = 0xdeadbeef;
  std::size_t n = sweep.run(text.data(), from, to, ends.data(), ctrl_z);
  ends.resize(n);
  return {ends, ctrl_z};
}

class EverySweep : public ::testing::TestWithParam<SweepKind> {
 protected:
  void SetUp() override {
    for (const Sweep& s : runnable_sweeps()) {
      if (s.kind == GetParam()) sweep_ = &s;
    }
    if (sweep_ == nullptr && !kX86Sweeps) {
      GTEST_SKIP() << "the " << sweep_name(GetParam())
                   << " sweep is built for x86-64 only; this processor runs the portable sweep";
    }
    if (sweep_ == nullptr) {
      GTEST_SKIP() << "this processor cannot run the " << sweep_name(GetParam()) << " sweep";
    }
  }
  const Sweep* sweep_ = nullptr;
};

TEST_P(EverySweep, FindsWhatTheByteLoopFinds) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::string crs_after_text(70, 'x');
  for (std::size_t i = 0; i < crs_after_text.size(); i += 3) crs_after_text[i] = '\r';
  const Case cases[] = {
      {"no CR at all", std::string(200, 'a')},
      {"every byte a CR", std::string(200, '\r')},
      {"CR LF lines of 1 to 9 bytes",
       [] {
         std::string t;
         for (int i = 0; t.size() < 300; ++i) t += std::string(i % 10, 'a') + "\r\n";
         return t;
       }()},
      {"a CR every third byte", crs_after_text},
      {"Ctrl-Z as the first byte", "\x1a\r\r\r" + std::string(100, '\r')},
      {"Ctrl-Z as byte 63", std::string(63, '\r') + "\x1a" + std::string(64, '\r')},
      {"Ctrl-Z as byte 64", std::string(64, '\r') + "\x1a" + std::string(64, '\r')},
      {"two Ctrl-Z", std::string(10, '\r') + "\x1a\r\x1a" + std::string(90, '\r')},
      {"bytes that differ from CR in one bit", std::string(100, '\x0c') + "\x8d\x0f\x1b\x9a\r"},
  };
  for (const Case& c : cases) {
    const auto size = static_cast<std::uint32_t>(c.text.size());
    for (std::uint32_t from : {0u, 1u, 31u, 63u, 64u, 65u}) {
      for (std::uint32_t to = from; to <= size; to += to < from + 130 ? 1 : 17) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << from << " to " << to);
        ASSERT_EQ(by_sweep(*sweep_, c.text, from, to), by_bytes(c.text, from, to));
      }
    }
  }
}

// A CR followed at once by bytes that differ from it in one or two bits
// (0x0C, 0x0F), at every offset of a 64-byte block: a sweep that finds CRs
// a word at a time must not let one byte's match carry into the next.
TEST_P(EverySweep, CrBesideBytesThatDifferFromItInABitAtEveryOffset) {
  for (std::uint32_t at = 0; at < 64; ++at) {
    for (const char* after : {"\x0c", "\x0f", "\x0c\x0f", "\x0f\x0c\x0c"}) {
      std::string text(128, 'a');
      text[at] = '\r';
      text.replace(at + 1, std::strlen(after), after);
      const auto size = static_cast<std::uint32_t>(text.size());
      for (std::uint32_t from : {0u, at}) {
        SCOPED_TRACE(::testing::Message() << "CR at " << at << ", from " << from);
        ASSERT_EQ(by_sweep(*sweep_, text, from, size), by_bytes(text, from, size));
      }
    }
  }
}

TEST_P(EverySweep, FindsWhatTheByteLoopFindsInRandomBytes) {
  std::mt19937 random(7);
  // Mostly plain text, with line ends, Ctrl-Z and every other byte value.
  const std::string alphabet = std::string(40, 'a') + std::string(6, '\r') + "\n\n\n-|\x1a\x0d\x8d";
  for (int round = 0; round < 400; ++round) {
    std::string text;
    auto length = 1 + random() % 700;
    bool any_byte = round % 4 == 0;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(any_byte ? static_cast<char>(random() % 256)
                              : alphabet[random() % alphabet.size()]);
    }
    // Ctrl-Z is rare in listings: leave it out of half the texts.
    if (round % 2 == 1) {
      for (char& c : text) {
        if (c == '\x1a') c = 'z';
      }
    }
    auto from = static_cast<std::uint32_t>(random() % (length + 1));
    auto to = static_cast<std::uint32_t>(from + random() % (length - from + 1));
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << from << " to " << to);
    ASSERT_EQ(by_sweep(*sweep_, text, from, to), by_bytes(text, from, to));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, EverySweep, ::testing::Values(SweepKind::kPortable, SweepKind::kSse2, SweepKind::kAvx2),
    [](const auto& param_info) { return std::string(sweep_name(param_info.param)); });

TEST(Sweeps, TheWidestRunnableIsCurrentAndANarrowerOneCanBeChosen) {
  auto runnable = runnable_sweeps();
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front().kind, SweepKind::kPortable);
  EXPECT_EQ(current_sweep().kind, runnable.back().kind);
  for (std::size_t i = 1; i < runnable.size(); ++i) {
    EXPECT_LT(static_cast<int>(runnable[i - 1].kind), static_cast<int>(runnable[i].kind));
  }
  ASSERT_TRUE(use_sweep(SweepKind::kPortable));
  EXPECT_EQ(current_sweep().kind, SweepKind::kPortable);
  ASSERT_TRUE(use_sweep(runnable.back().kind));
  if (kX86Sweeps) {
    // Every x86-64 has SSE2.
    EXPECT_GE(runnable.size(), 2u);
  } else {
    // Elsewhere the portable sweep is the only one built, and it runs.
    EXPECT_EQ(runnable.size(), 1u);
    EXPECT_EQ(current_sweep().kind, SweepKind::kPortable);
  }
}

TEST(LineEndMix, TellsCrLfLfOnlyAndMixedApartUpToACtrlZ) {
  const struct {
    const char* text;
    LineEndMix mix;
  } cases[] = {
      {"", LineEndMix::kCr},
      {"no line end", LineEndMix::kCr},
      {"a\r\nb\r\n", LineEndMix::kCr},
      {"a\rb\r", LineEndMix::kCr},
      {"a\r\r\nb\r\r\n", LineEndMix::kCr},
      {"a\nb\n", LineEndMix::kLfOnly},
      {"\n", LineEndMix::kLfOnly},
      {"a\r\nb\nc\r\n", LineEndMix::kMixed},
      {"a\nb\r\n", LineEndMix::kMixed},
      {"a\rb\n", LineEndMix::kMixed},
      {"a\r\nb\r\n\x1a\nc\n", LineEndMix::kCr},
      {"a\nb\n\x1a\r\n", LineEndMix::kLfOnly},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_end_mix(c.text), c.mix) << "\"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace quarveld

// Every dash sweep this processor runs against the obvious byte loop over
// the same pieces: the same pairs with the same line-end bits, and the same
// halt.  The SSE2 and AVX2 sweeps are built for x86-64 only; elsewhere (ARM)
// the portable sweep is the one that runs, and their tests skip saying so.
#include "listing/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quarveld {
namespace {

constexpr bool kX86Sweeps = QUARVELD_SWEEP_X86 != 0;

class EveryDashSweep : public ::testing::TestWithParam<SweepKind> {
 protected:
  void SetUp() override {
    bool runs = false;
    for (const Sweep& s : runnable_sweeps()) runs |= s.kind == GetParam();
    if (!runs && !kX86Sweeps) {
      GTEST_SKIP() << "the " << sweep_name(GetParam())
                   << " sweep is built for x86-64 only; this processor runs the portable sweep";
    }
    if (!runs) {
      GTEST_SKIP() << "this processor cannot run the " << sweep_name(GetParam()) << " sweep";
    }
    dashes_ = dash_sweep(GetParam());
  }
  DashSweepFunction dashes_ = nullptr;
};

struct Dashes {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  std::uint32_t next;
  std::uint32_t after_cr;
  bool halted;
  bool operator==(const Dashes&) const = default;
};

Dashes dashes_by_bytes(const std::string& text, std::uint32_t from, std::uint32_t to) {
  Dashes d{{}, to, from, false};
  std::uint32_t cr_block = from;
  for (std::uint32_t base = from; base < to; base += kDashPiece) {
    std::uint32_t end = std::min(to, base + kDashPiece);
    bool cr = false, ctrl_z = false;
    for (std::uint32_t i = base; i < end; ++i) {
      cr |= text[i] == '\r';
      ctrl_z |= text[i] == '\x1a';
    }
    if (ctrl_z || base - cr_block >= kDashHaltDistance) {
      d.next = base;
      d.halted = true;
      return d;
    }
    for (std::uint32_t p = std::max(base, from + 28); p < end; ++p) {
      if (text[p] != '-' || text[p - 3] != '-') continue;
      std::uint32_t stops = 0;
      for (std::uint32_t j = 0; j < 32; ++j) {
        char c = text[p - 28 + j];
        if (c == '\r' || c == '\x1a') stops |= std::uint32_t{1} << j;
      }
      d.pairs.emplace_back(p - 28, stops);
    }
    for (std::uint32_t i = base; i < end; ++i) {
      if (text[i] == '\r') d.after_cr = i + 1;
    }
    if (cr) cr_block = base;
  }
  return d;
}

Dashes dashes_by_sweep(DashSweepFunction dashes, const std::string& text, std::uint32_t from,
                       std::uint32_t to) {
  Dashes d{{}, 0, 0, false};
  DashScan scan = DashScan::at(from);
  std::vector<DashPair> out(kDashPairRoom);
  // Exactly the bytes the sweep may read, so that a sanitizer sees any read
  // past them.
  std::vector<char> bytes(text.begin(), text.begin() + to + kSweepOverrun);
  while (scan.next < to && !scan.halted) {
    std::size_t n = dashes(bytes.data(), from, to, scan, out.data());
    for (std::size_t i = 0; i < n; ++i) d.pairs.emplace_back(out[i].start, out[i].stops);
  }
  d.next = scan.next;
  d.after_cr = after_last_cr(bytes.data(), from, scan);
  d.halted = scan.halted;
  return d;
}

TEST_P(EveryDashSweep, FindsWhatTheByteLoopFinds) {
  std::mt19937 random(21);
  const std::string alphabet = std::string(30, 'a') + std::string(20, '-') + "\r\r\n |";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    auto length = 1 + random() % 6000;
    bool long_lines = round % 5 == 0;  // runs without a CR that halt the sweep
    for (std::size_t i = 0; i < length; ++i) {
      char c = alphabet[random() % alphabet.size()];
      if (long_lines && c == '\r' && random() % 30 != 0) c = 'b';
      text.push_back(c);
    }
    if (round % 3 == 0) text[random() % text.size()] = '\x1a';
    auto from = static_cast<std::uint32_t>(random() % (length / 2 + 1));
    auto to = static_cast<std::uint32_t>(from + random() % (length - from + 1));
    // What lies past `to` is read, never taken for the stretch's own.
    text.resize(to);
    for (std::size_t i = 0; i < kSweepOverrun; ++i) text.push_back("-\r\x1a"[i % 3]);
    SCOPED_TRACE(::testing::Message() << "round " << round << ", " << from << " to " << to);
    ASSERT_EQ(dashes_by_sweep(dashes_, text, from, to), dashes_by_bytes(text, from, to));
  }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, EveryDashSweep,
                         ::testing::Values(SweepKind::kPortable, SweepKind::kSse2,
                                           SweepKind::kAvx2),
                         [](const auto& param_info) {
                           return std::string(sweep_name(param_info.param));
                         });

}  // namespace
}  // namespace quarveld

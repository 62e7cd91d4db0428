#include "listing/scan.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUARVELD_SWEEP_X86 1
#else
#define QUARVELD_SWEEP_X86 0
#endif

namespace quarveld {
namespace {

using sweep_bits::bytes_equal;
using sweep_bits::gather_top_bits;
using sweep_bits::load_word;
using sweep_bits::lowest_bit;

constexpr unsigned char kCr = '\r';

// The "-", CR and Ctrl-Z bytes of one block of 64, for the dash sweep; the
// Ctrl-Z bits are gathered only for a block that has one.
struct DashMasks {
  std::uint64_t dash;
  std::uint64_t cr;
  std::uint64_t ctrl_z;
};

constexpr unsigned char kDash = '-';
// The pair's second "-" stands in a line's column 29, the first in column 26.
constexpr std::uint32_t kPairLead = 28;
constexpr std::uint32_t kPairGap = 3;

// The dash sweep for any way of making a block's masks (`masks`) and the
// line-end bits of the 32 bytes at a pair's start (`stops`).  A macro for
// the reason given above.
#define QUARVELD_DASH_BLOCKS(masks, stops)                                          \
  std::size_t n = 0;                                                                \
  std::uint32_t base = scan.next;                                                   \
  const std::uint32_t stop = to - base > kDashStretch ? base + kDashStretch : to;   \
  std::uint64_t carry = scan.carry;                                                 \
  std::uint32_t cr_block = scan.cr_block;                                           \
  std::uint64_t cr_bits = scan.cr_bits;                                             \
  bool halted = false;                                                              \
  for (; base < stop; base += 64) {                                                 \
    DashMasks m = masks(text + base);                                               \
    if (stop - base < 64) {                                                         \
      std::uint64_t keep = (std::uint64_t{1} << (stop - base)) - 1;                 \
      m.dash &= keep;                                                               \
      m.cr &= keep;                                                                 \
      m.ctrl_z &= keep;                                                             \
    }                                                                               \
    if ((m.ctrl_z != 0) | (base - cr_block >= kDashHaltDistance)) [[unlikely]] {    \
      halted = true;                                                                \
      break;                                                                        \
    }                                                                               \
    std::uint64_t pairs = m.dash & (m.dash << kPairGap | carry >> (64 - kPairGap)); \
    if (base == from) pairs &= ~((std::uint64_t{1} << kPairLead) - 1);              \
    carry = m.dash;                                                                 \
    cr_block = m.cr != 0 ? base : cr_block;                                         \
    cr_bits = m.cr != 0 ? m.cr : cr_bits;                                           \
    /* One pair a block is written without a branch on whether there is             \
       one (an entry line gives one, most other lines none); only a block           \
       with several loops. */                                                       \
    /* (Without a pair the slot is filled from 35 bytes into the block,             \
       whose 32 bytes lie within the overrun.) */                                   \
    std::uint32_t start = base + lowest_bit(pairs) - kPairLead;                     \
    out[n] = {start, stops(text + start)};                                          \
    n += pairs != 0 ? 1 : 0;                                                        \
    pairs &= pairs - 1;                                                             \
    while (pairs != 0) [[unlikely]] {                                               \
        start = base + lowest_bit(pairs) - kPairLead;                               \
        out[n++] = {start, stops(text + start)};                                    \
        pairs &= pairs - 1;                                                         \
      }                                                                             \
  }                                                                                 \
  scan.next = base < to ? base : to;                                                \
  scan.carry = carry;                                                               \
  scan.cr_block = cr_block;                                                         \
  scan.cr_bits = cr_bits;                                                           \
  scan.halted = halted;                                                             \
  return n

// --- plain 64-bit words ------------------------------------------------------

DashMasks portable_dash_masks(const char* p) {
  DashMasks m{0, 0, 0};
  std::uint64_t words[8];
  std::uint64_t any_z = 0;
  for (int i = 0; i < 8; ++i) {
    words[i] = load_word(p + 8 * i);
    m.dash |= gather_top_bits(bytes_equal(words[i], kDash)) << (8 * i);
    m.cr |= gather_top_bits(bytes_equal(words[i], kCr)) << (8 * i);
    any_z |= bytes_equal(words[i], kCtrlZ);
  }
  if (any_z != 0) [[unlikely]] {
    for (int i = 0; i < 8; ++i) {
      m.ctrl_z |= gather_top_bits(bytes_equal(words[i], kCtrlZ)) << (8 * i);
    }
  }
  return m;
}

std::uint32_t portable_stops(const char* p) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint64_t w = load_word(p + 8 * i);
    bits |=
        static_cast<std::uint32_t>(gather_top_bits(bytes_equal(w, kCr) | bytes_equal(w, kCtrlZ)))
        << (8 * i);
  }
  return bits;
}

std::size_t dashes_portable(const char* text, std::uint32_t from, std::uint32_t to, DashScan& scan,
                            DashPair* out) {
  QUARVELD_DASH_BLOCKS(portable_dash_masks, portable_stops);
}

#if QUARVELD_SWEEP_X86

// --- SSE2, on every x86-64 -----------------------------------------------------

[[gnu::always_inline]] inline DashMasks sse2_dash_masks(const char* p) {
  const __m128i dash = _mm_set1_epi8(static_cast<char>(kDash));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i z = _mm_set1_epi8(kCtrlZ);
  DashMasks m{0, 0, 0};
  __m128i any_z = _mm_setzero_si128();
  __m128i bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    auto d = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], dash)));
    auto c = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], cr)));
    m.dash |= static_cast<std::uint64_t>(d) << (16 * i);
    m.cr |= static_cast<std::uint64_t>(c) << (16 * i);
    any_z = _mm_or_si128(any_z, _mm_cmpeq_epi8(bytes[i], z));
  }
  if (_mm_movemask_epi8(any_z) != 0) [[unlikely]] {
    for (int i = 0; i < 4; ++i) {
      auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], z)));
      m.ctrl_z |= static_cast<std::uint64_t>(bits) << (16 * i);
    }
  }
  return m;
}

[[gnu::always_inline]] inline std::uint32_t sse2_stops(const char* p) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i z = _mm_set1_epi8(kCtrlZ);
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  auto l = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, cr), _mm_cmpeq_epi8(low, z))));
  auto h = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, cr), _mm_cmpeq_epi8(high, z))));
  return l | h << 16;
}

std::size_t dashes_sse2(const char* text, std::uint32_t from, std::uint32_t to, DashScan& scan,
                        DashPair* out) {
  QUARVELD_DASH_BLOCKS(sse2_dash_masks, sse2_stops);
}

// --- AVX2, where the processor has it --------------------------------------------

#define QUARVELD_AVX2_TARGET [[gnu::target("avx2,bmi,popcnt")]]

QUARVELD_AVX2_TARGET [[gnu::always_inline]] inline DashMasks avx2_dash_masks(const char* p) {
  const __m256i dash = _mm256_set1_epi8(static_cast<char>(kDash));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i z = _mm256_set1_epi8(kCtrlZ);
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  auto d_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, dash)));
  auto d_high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, dash)));
  auto cr_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)));
  auto cr_high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)));
  __m256i z_low = _mm256_cmpeq_epi8(low, z);
  __m256i z_high = _mm256_cmpeq_epi8(high, z);
  DashMasks m{d_low | static_cast<std::uint64_t>(d_high) << 32,
              cr_low | static_cast<std::uint64_t>(cr_high) << 32, 0};
  if (!_mm256_testz_si256(_mm256_or_si256(z_low, z_high), _mm256_or_si256(z_low, z_high)))
      [[unlikely]] {
    m.ctrl_z = static_cast<std::uint32_t>(_mm256_movemask_epi8(z_low)) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(z_high)))
                   << 32;
  }
  return m;
}

QUARVELD_AVX2_TARGET [[gnu::always_inline]] inline std::uint32_t avx2_stops(const char* p) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i z = _mm256_set1_epi8(kCtrlZ);
  __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes, cr), _mm256_cmpeq_epi8(bytes, z))));
}

QUARVELD_AVX2_TARGET std::size_t dashes_avx2(const char* text, std::uint32_t from, std::uint32_t to,
                                             DashScan& scan, DashPair* out) {
  QUARVELD_DASH_BLOCKS(avx2_dash_masks, avx2_stops);
}

#endif  // QUARVELD_SWEEP_X86

}  // namespace

DashSweepFunction dash_sweep(SweepKind kind) {
  switch (kind) {
#if QUARVELD_SWEEP_X86
    case SweepKind::kSse2:
      return dashes_sse2;
    case SweepKind::kAvx2:
      return dashes_avx2;
#endif
    default:
      return dashes_portable;
  }
}

namespace {

// Whether a line starts at `s` of a stretch that starts at `from`: right
// after a CR that no LF follows, or after a CR LF.
[[gnu::always_inline]] inline bool line_starts_at(const char* t, std::size_t from, std::size_t s) {
  if (s == from) return true;
  char before = t[s - 1];
  if (before == '\r') return t[s] != '\n';
  return (before == '\n') & (s >= from + 2) && t[s - 2] == '\r';
}

// The entry-line test for the line at a pair's start (see entry_line_kind):
// it reaches column 29, and holds no "|" in column 32 where it reaches it; 1
// for an entry line, 2 for a rule line, else 0.
[[gnu::always_inline]] inline unsigned kind_at(const char* t, DashPair pair) {
  constexpr std::uint32_t kBeforeColumn30 = (std::uint32_t{1} << 29) - 1;
  if ((pair.stops & kBeforeColumn30) != 0) return 0;
  const char* line = t + pair.start;
  // A line of 29 to 31 characters has the "-" of column 29 where column 32
  // is looked at.
  if ((pair.stops >> 29 == 0) & (line[31] == '|')) return 0;
  if (listing_detail::kRuleStart[static_cast<unsigned char>(line[0])] != 0) [[unlikely]] {
    // A rule holds nothing but "-" and blanks up to its end.
    std::size_t i = 1;
    while (line[i] == '-' || line[i] == ' ') ++i;
    return line[i] != '\r' && line[i] != kCtrlZ ? 1 : 2;
  }
  return 1;
}

// Where the rule lines a stretch count took stand: how many, and where the
// last one starts, while any was taken.
struct RuleMarks {
  long long count = 0;
  bool any = false;
  std::uint32_t last = 0;
  void take(DashPair pair) {
    ++count;
    any = true;
    last = pair.start;
  }
};

// The same tests without a branch on the line's bytes, for a pair that
// starts two bytes or more into the stretch; 1 for an entry line.  A line
// that starts with "-" or a blank may be a rule: kind_at decides those, and
// a rule is marked in `rules`.
[[gnu::always_inline]] inline unsigned quick_entry(const char* t, DashPair pair, RuleMarks& rules) {
  constexpr std::uint32_t kBeforeColumn30 = (std::uint32_t{1} << 29) - 1;
  const char* line = t + pair.start;
  unsigned starts = static_cast<unsigned>(((line[-1] == '\r') & (line[0] != '\n')) |
                                          ((line[-1] == '\n') & (line[-2] == '\r')));
  unsigned columns = static_cast<unsigned>(((pair.stops & kBeforeColumn30) == 0) &
                                           ((pair.stops >> 29 != 0) | (line[31] != '|')));
  unsigned entry = starts & columns;
  if ((entry & listing_detail::kRuleStart[static_cast<unsigned char>(line[0])]) != 0) [[unlikely]] {
    unsigned kind = kind_at(t, pair);
    if (kind == 2) rules.take(pair);
    return kind & 1;
  }
  return entry;
}

// count_entries_in for the rest of a stretch from `begin`, a line start, the
// other way: its line ends found by the line-end sweep and every line
// tested, which costs less where nearly every line is an entry line.  Gives
// the start of the entry line that would take `count` past `most`, or of a
// line too long or cut by a Ctrl-Z (left to the line loop), else
// stretch.to.
std::size_t count_lines_in(const LineReader::Stretch& stretch, std::size_t begin, EntryTally& tally,
                           int most) {
  constexpr std::size_t kPiece = 2048;  // swept at a time
  const char* t = stretch.text;
  std::uint32_t ends[kPiece + kSweepSlack];
  int n = tally.entries;
  long long rules = tally.rules;
  while (begin < stretch.to) {
    auto from = static_cast<std::uint32_t>(begin);
    auto to = static_cast<std::uint32_t>(std::min(stretch.to, begin + kPiece));
    std::uint32_t ctrl_z = to;
    std::size_t found = stretch.lines(t, from, to, ends, ctrl_z);
    for (std::size_t i = 0; i < found; ++i) {
      std::string_view line(t + begin, ends[i] - begin);
      unsigned kind = entry_line_kind(line);
      int entry = static_cast<int>(kind & 1);
      if ((line.size() > Text::kMaxLength) | ((entry != 0) & (n == most))) [[unlikely]] {
        tally = {n, rules};
        return begin;
      }
      n += entry;
      rules += kind >> 1;
      begin = ends[i] + 1 + (t[ends[i] + 1] == '\n' ? 1 : 0);
    }
    // A line cut by a Ctrl-Z, or one without an end in a whole piece (too
    // long), is left to the line loop.
    if (ctrl_z < to || found == 0) break;
  }
  tally = {n, rules};
  return begin;
}

}  // namespace

std::size_t count_entries_in(const LineReader::Stretch& stretch, EntryTally& tally, int most) {
  const char* t = stretch.text;
  const auto from = static_cast<std::uint32_t>(stretch.from);
  const auto to = static_cast<std::uint32_t>(stretch.to);
  DashScan scan = DashScan::at(from);
  DashPair pairs[kDashPairRoom];
  const DashSweepFunction dashes = dash_sweep(stretch.kind);
  int n = tally.entries;
  RuleMarks rules;
  // Where the last entry line counted starts, while any was.
  bool counted = false;
  std::uint32_t last_entry = 0;
  bool first = true;
  while (scan.next < to) {
    std::size_t found = dashes(t, from, to, scan, pairs);
    std::size_t i = 0;
    // Where the count cannot reach `most` and no pair starts right at the
    // stretch's start, the pairs are counted without a branch on each.
    if (found > 0 && pairs[0].start >= from + 2 && n + static_cast<int>(found) <= most) {
      for (; i < found; ++i) {
        DashPair pair = pairs[i];
        unsigned entry = quick_entry(t, pair, rules);
        n += static_cast<int>(entry);
        last_entry = entry != 0 ? pair.start : last_entry;
        counted |= entry != 0;
      }
    }
    for (; i < found; ++i) {
      DashPair pair = pairs[i];
      if (!line_starts_at(t, from, pair.start)) continue;
      unsigned kind = kind_at(t, pair);
      if (kind == 2) rules.take(pair);
      if (kind != 1) continue;
      if (n == most) {
        tally = {n, tally.rules + rules.count};
        return pair.start;
      }
      ++n;
      counted = true;
      last_entry = pair.start;
    }
    // Where pairs stand in more than half the blocks, nearly every line is
    // an entry line, and testing every line costs less: the first piece of
    // a stretch decides.
    bool dense = first && found * 128 > scan.next - from;
    first = false;
    if (scan.halted || dense) {
      // The line that runs into the block where the sweep stopped, which
      // starts after the last CR before it, is left to the line loop (or the
      // other way), and uncounted if it was counted (by this call or an
      // earlier one).
      std::uint32_t restart = scan.after_cr();
      if (restart > from && t[restart] == '\n') ++restart;
      if (counted && last_entry >= restart) --n;
      if (rules.any && rules.last >= restart) --rules.count;
      tally = {n, tally.rules + rules.count};
      return scan.halted ? restart : count_lines_in(stretch, restart, tally, most);
    }
  }
  tally = {n, tally.rules + rules.count};
  return to;
}

}  // namespace quarveld

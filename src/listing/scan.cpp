#include "listing/scan.h"

#include <algorithm>

#include "base/description_block.h"

#if QUARVELD_SWEEP_X86
#include <immintrin.h>
#endif

namespace quarveld {
namespace {

constexpr unsigned char kCr = '\r';

constexpr unsigned char kDash = '-';
// The pair's second "-" stands in a line's column 29, the first in column 26.
constexpr std::uint32_t kPairLead = 28;
constexpr std::uint32_t kPairGap = 3;

// What the sweep takes from one piece of 128 bytes: bit i of pairs[0] (of
// pairs[1]) is set when byte i (byte 64 + i) is a "-" with another "-"
// three bytes before it; and whether the piece holds a CR, and a Ctrl-Z.
struct Piece {
  std::uint64_t pairs[2];
  bool cr;
  bool ctrl_z;
};

// The "-", CR and Ctrl-Z bits of the two blocks of 64 of a piece.
struct PieceBits {
  std::uint64_t dash[2];
  std::uint64_t cr[2];
  std::uint64_t ctrl_z[2];
};

// A piece at a stretch's start or end, from its bits (the three "-" bits
// before the piece in the top bits of `before`): its pairs, those before
// `keep_from` and from `keep_to` on dropped, and whether the bytes before
// `keep_to` hold a CR or a Ctrl-Z.
[[gnu::always_inline]] inline Piece edge_piece(PieceBits b, std::uint64_t before,
                                               std::uint32_t keep_from, std::uint32_t keep_to) {
  Piece piece{};
  std::uint64_t any_cr = 0, any_z = 0;
  for (int h = 0; h < 2; ++h) {
    const std::uint32_t low = static_cast<std::uint32_t>(64 * h);
    auto bits_from = [&](std::uint32_t at) {  // bits at and past `at` within this half
      return at <= low ? ~std::uint64_t{0} : at >= low + 64 ? 0 : ~std::uint64_t{0} << (at - low);
    };
    std::uint64_t kept = ~bits_from(keep_to);
    std::uint64_t carry = h == 0 ? before : b.dash[0];
    piece.pairs[h] = b.dash[h] & (b.dash[h] << kPairGap | carry >> (64 - kPairGap)) &
                     bits_from(keep_from) & kept;
    any_cr |= b.cr[h] & kept;
    any_z |= b.ctrl_z[h] & kept;
  }
  piece.cr = any_cr != 0;
  piece.ctrl_z = any_z != 0;
  return piece;
}

// Appends the starts of the pairs of a piece at `base` to out[n...], in
// order.  One slot is written for each half of the piece without a branch on
// whether it has a pair (an unused one is overwritten next); only a piece
// with a half of two pairs or more, which lines of 35 characters or more
// hardly ever give outside a rule, writes them again one by one.
[[gnu::always_inline]] inline void append_pairs(const Piece& p, std::uint32_t base, DashPair* out,
                                                std::size_t& n) {
  using sweep_bits::lowest_bit;
  const std::uint64_t lo = p.pairs[0];
  const std::uint64_t hi = p.pairs[1];
  const std::size_t first = n;
  out[n].start = base + lowest_bit(lo) - kPairLead;
  n += static_cast<std::size_t>(lo != 0);
  out[n].start = base + 64 + lowest_bit(hi) - kPairLead;
  n += static_cast<std::size_t>(hi != 0);
  if (((lo & (lo - 1)) | (hi & (hi - 1))) != 0) [[unlikely]] {
    n = first;
    for (int h = 0; h < 2; ++h) {
      for (std::uint64_t bits = p.pairs[h]; bits != 0; bits &= bits - 1) {
        out[n++].start = base + 64 * static_cast<std::uint32_t>(h) + lowest_bit(bits) - kPairLead;
      }
    }
  }
}

// The dash sweep for any way of taking a whole piece (`piece_of`, which
// reads the three bytes before it too), the bits of a piece at the
// stretch's start or end (`bits_of`), and the line-end bits of the 32 bytes
// at a pair's start (`stops_of`).  Macros rather than a template: each
// sweep's loop has to be compiled for the processor of the function it
// stands in (the AVX2 one's target attribute), and a shared template is
// compiled for none but the default one.  The pieces go from the stretch's
// start; the first one (the three bytes before it may lie before the
// buffer) and the last, partial one are taken from their bits, every other
// one whole.  The line-end bits are found for the pairs only, after the
// pieces.
#define QUARVELD_DASH_TAKE(piece)                                        \
  {                                                                      \
    const Piece p = (piece);                                             \
    if (p.ctrl_z || base - cr_piece >= kDashHaltDistance) [[unlikely]] { \
      halted = true;                                                     \
      goto swept;                                                        \
    }                                                                    \
    cr_piece = p.cr ? base : cr_piece;                                   \
    append_pairs(p, base, out, n);                                       \
  }

#define QUARVELD_DASH_EDGE(bits_of)                                                          \
  {                                                                                          \
    std::uint64_t before = 0;                                                                \
    if (base != from) {                                                                      \
      for (std::uint32_t i = 1; i <= kPairGap; ++i) {                                        \
        before |= static_cast<std::uint64_t>(text[base - i] == kDash) << (64 - i);           \
      }                                                                                      \
    }                                                                                        \
    QUARVELD_DASH_TAKE(                                                                      \
        edge_piece(bits_of(text + base), before, base == from ? kPairLead : 0, stop - base)) \
    base += kDashPiece;                                                                      \
  }

#define QUARVELD_DASH_PIECES(piece_of, bits_of, stops_of)                           \
  std::size_t n = 0;                                                                \
  std::uint32_t base = scan.next;                                                   \
  const std::uint32_t stop = to - base > kDashStretch ? base + kDashStretch : to;   \
  std::uint32_t cr_piece = scan.cr_piece;                                           \
  bool halted = false;                                                              \
  if (base == from && base < stop) QUARVELD_DASH_EDGE(bits_of)                      \
  for (; std::uint64_t{base} + kDashPiece <= stop; base += kDashPiece) {            \
    QUARVELD_DASH_TAKE(piece_of(text + base))                                       \
  }                                                                                 \
  if (base < stop) QUARVELD_DASH_EDGE(bits_of)                                      \
  swept:                                                                            \
  for (std::size_t i = 0; i < n; ++i) out[i].stops = stops_of(text + out[i].start); \
  scan.next = base < to ? base : to;                                                \
  scan.cr_piece = cr_piece;                                                         \
  scan.halted = halted;                                                             \
  return n

// --- plain 64-bit words ------------------------------------------------------

using sweep_bits::bytes_equal;
using sweep_bits::gather_top_bits;
using sweep_bits::load_word;

// Nonzero when a byte of `w` is zero (a borrow may mark the bytes above a
// zero byte too, so it tells whether there is one, not where).
[[gnu::always_inline]] inline std::uint64_t has_zero_byte(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  return (w - kOnes) & ~w & (kOnes << 7);
}

// A whole piece: each word of eight bytes beside the word three bytes
// before it; a byte of both is a "-" where neither differs from one.
Piece portable_piece(const char* p) {
  constexpr std::uint64_t kDashes = 0x0101010101010101ULL * kDash;
  constexpr std::uint64_t kCrs = 0x0101010101010101ULL * kCr;
  constexpr std::uint64_t kCtrlZs = 0x0101010101010101ULL * static_cast<unsigned char>(kCtrlZ);
  Piece piece{};
  std::uint64_t any_cr = 0, any_z = 0;
  for (int h = 0; h < 2; ++h) {
    std::uint64_t pairs = 0;
    for (int i = 0; i < 8; ++i) {
      const char* at = p + 64 * h + 8 * i;
      std::uint64_t w = load_word(at);
      std::uint64_t apart = (w ^ kDashes) | (load_word(at - kPairGap) ^ kDashes);
      pairs |= gather_top_bits(bytes_equal(apart, 0)) << (8 * i);
      any_cr |= has_zero_byte(w ^ kCrs);
      any_z |= has_zero_byte(w ^ kCtrlZs);
    }
    piece.pairs[h] = pairs;
  }
  piece.cr = any_cr != 0;
  piece.ctrl_z = any_z != 0;
  return piece;
}

PieceBits portable_bits(const char* p) {
  PieceBits b{};
  for (int h = 0; h < 2; ++h) {
    for (int i = 0; i < 8; ++i) {
      std::uint64_t w = load_word(p + 64 * h + 8 * i);
      b.dash[h] |= gather_top_bits(bytes_equal(w, kDash)) << (8 * i);
      b.cr[h] |= gather_top_bits(bytes_equal(w, kCr)) << (8 * i);
      b.ctrl_z[h] |= gather_top_bits(bytes_equal(w, kCtrlZ)) << (8 * i);
    }
  }
  return b;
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
  QUARVELD_DASH_PIECES(portable_piece, portable_bits, portable_stops);
}

#if QUARVELD_SWEEP_X86

// --- SSE2, on every x86-64 -----------------------------------------------------

[[gnu::always_inline]] inline Piece sse2_piece(const char* p) {
  const __m128i dash = _mm_set1_epi8(static_cast<char>(kDash));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i z = _mm_set1_epi8(kCtrlZ);
  Piece piece{};
  __m128i any_cr = _mm_setzero_si128();
  __m128i any_z = _mm_setzero_si128();
  for (int h = 0; h < 2; ++h) {
    std::uint64_t pairs = 0;
    for (int i = 0; i < 4; ++i) {
      const char* at = p + 64 * h + 16 * i;
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - kPairGap));
      __m128i both = _mm_and_si128(_mm_cmpeq_epi8(bytes, dash), _mm_cmpeq_epi8(back, dash));
      pairs |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(both)))
               << (16 * i);
      any_cr = _mm_or_si128(any_cr, _mm_cmpeq_epi8(bytes, cr));
      any_z = _mm_or_si128(any_z, _mm_cmpeq_epi8(bytes, z));
    }
    piece.pairs[h] = pairs;
  }
  piece.cr = _mm_movemask_epi8(any_cr) != 0;
  piece.ctrl_z = _mm_movemask_epi8(any_z) != 0;
  return piece;
}

[[gnu::always_inline]] inline PieceBits sse2_bits(const char* p) {
  const __m128i dash = _mm_set1_epi8(static_cast<char>(kDash));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i z = _mm_set1_epi8(kCtrlZ);
  PieceBits b{};
  for (int h = 0; h < 2; ++h) {
    for (int i = 0; i < 4; ++i) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64 * h + 16 * i));
      auto bits = [&](__m128i c) {
        return static_cast<std::uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, c))))
               << (16 * i);
      };
      b.dash[h] |= bits(dash);
      b.cr[h] |= bits(cr);
      b.ctrl_z[h] |= bits(z);
    }
  }
  return b;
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
  QUARVELD_DASH_PIECES(sse2_piece, sse2_bits, sse2_stops);
}

// --- AVX2, where the processor has it --------------------------------------------

// A whole piece: four loads, four more three bytes back, and one test of the
// whole piece for CR and Ctrl-Z (vptest: its zero flag says whether a CR is
// there, its carry flag whether a Ctrl-Z is).
QUARVELD_AVX2_TARGET [[gnu::always_inline]] inline Piece avx2_piece(const char* p) {
  const __m256i dash = _mm256_set1_epi8(static_cast<char>(kDash));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i z = _mm256_set1_epi8(kCtrlZ);
  __m256i bytes[4], both[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i - kPairGap));
    both[i] = _mm256_and_si256(_mm256_cmpeq_epi8(bytes[i], dash), _mm256_cmpeq_epi8(back, dash));
  }
  __m256i crs = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes[0], cr), _mm256_cmpeq_epi8(bytes[1], cr)),
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes[2], cr), _mm256_cmpeq_epi8(bytes[3], cr)));
  __m256i zs = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes[0], z), _mm256_cmpeq_epi8(bytes[1], z)),
      _mm256_or_si256(_mm256_cmpeq_epi8(bytes[2], z), _mm256_cmpeq_epi8(bytes[3], z)));
  // The four compares are folded into one vector, where a CR and a Ctrl-Z
  // may share a byte: the CRs keep the low bit alone, the Ctrl-Zs the top.
  __m256i cr_bit = _mm256_and_si256(crs, _mm256_set1_epi8(1));
  __m256i stops = _mm256_or_si256(cr_bit, zs);
  std::uint64_t bits[4];
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<std::uint32_t>(_mm256_movemask_epi8(both[i]));
  }
  Piece piece{};
  piece.pairs[0] = bits[0] | bits[1] << 32;
  piece.pairs[1] = bits[2] | bits[3] << 32;
  piece.cr = !_mm256_testz_si256(cr_bit, stops);
  piece.ctrl_z = !_mm256_testc_si256(cr_bit, stops);
  return piece;
}

QUARVELD_AVX2_TARGET [[gnu::always_inline]] inline PieceBits avx2_bits(const char* p) {
  const __m256i dash = _mm256_set1_epi8(static_cast<char>(kDash));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i z = _mm256_set1_epi8(kCtrlZ);
  PieceBits b{};
  for (int h = 0; h < 2; ++h) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * h));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * h + 32));
    __m256i masks[3][2] = {{_mm256_cmpeq_epi8(low, dash), _mm256_cmpeq_epi8(high, dash)},
                           {_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)},
                           {_mm256_cmpeq_epi8(low, z), _mm256_cmpeq_epi8(high, z)}};
    std::uint64_t found[3];
    for (int k = 0; k < 3; ++k) {
      found[k] =
          static_cast<std::uint32_t>(_mm256_movemask_epi8(masks[k][0])) |
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(masks[k][1])))
              << 32;
    }
    b.dash[h] = found[0];
    b.cr[h] = found[1];
    b.ctrl_z[h] = found[2];
  }
  return b;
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
  QUARVELD_DASH_PIECES(avx2_piece, avx2_bits, avx2_stops);
}

#endif  // QUARVELD_SWEEP_X86

}  // namespace

std::uint32_t after_last_cr(const char* text, std::uint32_t from, const DashScan& scan) {
  for (std::uint32_t at = scan.next; at > from; --at) {
    if (text[at - 1] == '\r') return at;
  }
  return from;
}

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
    // Where more than one line in 128 bytes is an entry line, nearly every
    // line is one, and there the portable sweep's line loop costs less than
    // its dash sweep (the vector sweeps' dash sweeps cost less than their
    // line loops everywhere): the first call of a stretch decides.
    bool dense = first && stretch.kind == SweepKind::kPortable &&
                 static_cast<std::uint32_t>(n - tally.entries) * 128 > scan.next - from;
    first = false;
    if (scan.halted || dense) {
      // The line that runs into the block where the sweep stopped, which
      // starts after the last CR before it, is left to the line loop (or the
      // other way), and uncounted if it was counted (by this call or an
      // earlier one).
      std::uint32_t restart = after_last_cr(t, from, scan);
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

EntryCount count_entries_with_lone_lfs(LineReader& lines) {
  EntryCount count;
  int entries = 0;
  // The lines the block of the last entry line may still take: an entry
  // line opens a block of at most DescriptionBlock::kMaxLines lines, the
  // next entry line or a rule line ends it, and the lines after a rule up to
  // the next entry line belong to no block.
  int block_left = 0;
  lines.for_each_line([&](std::string_view line) {
    unsigned kind = entry_line_kind(line);
    if (kind == 1) {
      if (++entries > Whole::kMax) throw RunError(err::kOverflow);
      block_left = DescriptionBlock::kMaxLines;
    } else if (kind == 2) {
      ++count.rules;
      block_left = 0;
    }
    auto lfs = static_cast<long long>(std::count(line.begin(), line.end(), '\n'));
    count.lone_lfs += lfs;
    if (block_left > 0) {
      count.lone_lfs_in_blocks += lfs;
      --block_left;
    }
    ++count.lines;
    return true;
  });
  count.entries = Whole(entries);
  count.ctrl_z = lines.met_ctrl_z();
  return count;
}

}  // namespace quarveld

#include "services/line_ends.h"

#if QUARVELD_SWEEP_X86
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace quarveld {
namespace {

using sweep_bits::bytes_equal;
using sweep_bits::gather_top_bits;
using sweep_bits::load_word;
using sweep_bits::lowest_bit;

constexpr unsigned char kCr = '\r';

// The CR and the Ctrl-Z bytes of one block of 64: bit i stands for byte i.
struct BlockMasks {
  std::uint64_t cr;
  std::uint64_t ctrl_z;
};

// Appends the offsets of the CRs in `cr`, a block's mask, to ends[n...].
// They are written without a branch on how many there are: two slots are
// always written (an unused one is overwritten by the next block), and only
// a block with more than two line ends, which lines of listings hardly ever
// give, loops.
[[gnu::always_inline]] inline void append_ends(std::uint64_t cr, std::uint32_t base,
                                               std::uint32_t* ends, std::size_t& n) {
  std::uint32_t* out = ends + n;
  auto count = static_cast<std::size_t>(std::popcount(cr));
  out[0] = base + lowest_bit(cr);
  cr &= cr - 1;
  out[1] = base + lowest_bit(cr);
  if (count > 2) [[unlikely]] {
    for (std::size_t i = 2; i < count; ++i) {
      cr &= cr - 1;
      out[i] = base + lowest_bit(cr);
    }
  }
  n += count;
}

// Takes the masks of the block at `base` into the sweep: keeps the bits in
// `keep` and before the first Ctrl-Z, and appends the CR offsets to
// ends[n...].  Gives false when a Ctrl-Z ended the text.
[[gnu::always_inline]] inline bool take_block(BlockMasks m, std::uint64_t keep, std::uint32_t base,
                                              std::uint32_t* ends, std::size_t& n,
                                              std::uint32_t& ctrl_z) {
  if (std::uint64_t z = m.ctrl_z & keep; z != 0) [[unlikely]] {
    int first = std::countr_zero(z);
    append_ends(m.cr & keep & ((std::uint64_t{1} << first) - 1), base, ends, n);
    ctrl_z = base + static_cast<std::uint32_t>(first);
    return false;
  }
  append_ends(m.cr & keep, base, ends, n);
  return true;
}

// The sweep over whole blocks and then the last, partial one, for any way
// of making a block's masks.  A macro rather than a template: each sweep's
// loop has to be compiled for the processor of the function it stands in
// (the AVX2 one's target attribute), and a shared template is compiled for
// none but the default one.
#define QUARVELD_SWEEP_BLOCKS(masks)                                                         \
  std::size_t n = 0;                                                                         \
  ctrl_z = to;                                                                               \
  std::uint32_t base = from;                                                                 \
  for (; to - base >= 64; base += 64) {                                                      \
    if (!take_block(masks(text + base), ~std::uint64_t{0}, base, ends, n, ctrl_z)) return n; \
  }                                                                                          \
  if (base < to) {                                                                           \
    std::uint64_t keep = (std::uint64_t{1} << (to - base)) - 1;                              \
    take_block(masks(text + base), keep, base, ends, n, ctrl_z);                             \
  }                                                                                          \
  return n

// --- plain 64-bit words ------------------------------------------------------

BlockMasks portable_masks(const char* p) {
  BlockMasks m{0, 0};
  std::uint64_t words[8];
  std::uint64_t any_z = 0;
  for (int i = 0; i < 8; ++i) {
    words[i] = load_word(p + 8 * i);
    m.cr |= gather_top_bits(bytes_equal(words[i], kCr)) << (8 * i);
    any_z |= bytes_equal(words[i], kCtrlZ);
  }
  // A Ctrl-Z is rare: its bits are gathered only for a block that has one.
  if (any_z != 0) [[unlikely]] {
    for (int i = 0; i < 8; ++i) {
      m.ctrl_z |= gather_top_bits(bytes_equal(words[i], kCtrlZ)) << (8 * i);
    }
  }
  return m;
}

std::size_t sweep_portable(const char* text, std::uint32_t from, std::uint32_t to,
                           std::uint32_t* ends, std::uint32_t& ctrl_z) {
  QUARVELD_SWEEP_BLOCKS(portable_masks);
}

#if QUARVELD_SWEEP_X86

// --- SSE2, on every x86-64 -----------------------------------------------------

[[gnu::always_inline]] inline BlockMasks sse2_masks(const char* p) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i z = _mm_set1_epi8(kCtrlZ);
  BlockMasks m{0, 0};
  __m128i any_z = _mm_setzero_si128();
  __m128i bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], cr)));
    m.cr |= static_cast<std::uint64_t>(bits) << (16 * i);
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

std::size_t sweep_sse2(const char* text, std::uint32_t from, std::uint32_t to, std::uint32_t* ends,
                       std::uint32_t& ctrl_z) {
  QUARVELD_SWEEP_BLOCKS(sse2_masks);
}

// --- AVX2, where the processor has it --------------------------------------------

QUARVELD_AVX2_TARGET [[gnu::always_inline]] inline BlockMasks avx2_masks(const char* p) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i z = _mm256_set1_epi8(kCtrlZ);
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  auto cr_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)));
  auto cr_high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)));
  __m256i z_low = _mm256_cmpeq_epi8(low, z);
  __m256i z_high = _mm256_cmpeq_epi8(high, z);
  BlockMasks m{cr_low | static_cast<std::uint64_t>(cr_high) << 32, 0};
  if (!_mm256_testz_si256(_mm256_or_si256(z_low, z_high), _mm256_or_si256(z_low, z_high)))
      [[unlikely]] {
    m.ctrl_z = static_cast<std::uint32_t>(_mm256_movemask_epi8(z_low)) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(z_high)))
                   << 32;
  }
  return m;
}

QUARVELD_AVX2_TARGET std::size_t sweep_avx2(const char* text, std::uint32_t from, std::uint32_t to,
                                            std::uint32_t* ends, std::uint32_t& ctrl_z) {
  QUARVELD_SWEEP_BLOCKS(avx2_masks);
}

// Whether the processor and the system run the AVX2 sweep: AVX2, BMI1 and
// POPCNT, and the system saving the YMM registers.  Asked with three
// instructions rather than the compiler's run-time library, whose start-up
// code asks the processor for everything it might have at every start
// (each question is slow under a hypervisor) even when nothing reads a
// listing.
bool avx2_runs() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kPopcnt = 1u << 23, kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((c & (kPopcnt | kOsxsave | kAvx)) != (kPopcnt | kOsxsave | kAvx)) return false;
  unsigned xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6u) != 6u) return false;  // the XMM and YMM state
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kBmi1 = 1u << 3, kAvx2 = 1u << 5;
  return (b & (kBmi1 | kAvx2)) == (kBmi1 | kAvx2);
}

#endif  // QUARVELD_SWEEP_X86

// Every sweep this build has, narrowest first; each processor runs a first
// part of the list (every x86-64 SSE2, some AVX2 as well).
constexpr Sweep kSweeps[] = {
    {SweepKind::kPortable, sweep_portable},
#if QUARVELD_SWEEP_X86
    {SweepKind::kSse2, sweep_sse2},
    {SweepKind::kAvx2, sweep_avx2},
#endif
};

// How many of kSweeps this processor runs; the processor is asked once a
// process (each question traps to the hypervisor under one).
std::size_t runnable_count() {
#if QUARVELD_SWEEP_X86
  static const std::size_t count = avx2_runs() ? 3 : 2;
  return count;
#else
  return 1;
#endif
}

// The sweep readings use; chosen once, by choose_sweep, unless use_sweep
// picks another.  The only state the sweeps keep.
const Sweep* g_chosen = nullptr;

// The choice for this processor: the widest sweep it runs.
const Sweep* choose_sweep() {
  return &kSweeps[runnable_count() - 1];
}

}  // namespace

LineEndMix line_end_mix(std::string_view text) {
  text = text.substr(0, text.find(kCtrlZ));
  bool lone_lf = false;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos && !lone_lf;
       at = text.find('\n', at + 1)) {
    lone_lf = at == 0 || text[at - 1] != '\r';
  }
  if (!lone_lf) return LineEndMix::kCr;
  return text.find('\r') == std::string_view::npos ? LineEndMix::kLfOnly : LineEndMix::kMixed;
}

const char* sweep_name(SweepKind kind) {
  switch (kind) {
    case SweepKind::kPortable:
      return "portable";
    case SweepKind::kSse2:
      return "sse2";
    case SweepKind::kAvx2:
      return "avx2";
  }
  return "unknown";
}

std::span<const Sweep> runnable_sweeps() {
  return {kSweeps, runnable_count()};
}

const Sweep& current_sweep() {
  if (g_chosen == nullptr) g_chosen = choose_sweep();
  return *g_chosen;
}

bool use_sweep(SweepKind kind) {
  for (const Sweep& s : runnable_sweeps()) {
    if (s.kind == kind) {
      g_chosen = &s;
      return true;
    }
  }
  return false;
}

}  // namespace quarveld

// The line-end sweep of a reading's buffer, 64 bytes at a time: the offsets
// of the CR bytes of a stretch, and its first Ctrl-Z, in one pass over the
// bytes.
//
// There is one sweep for every processor (plain 64-bit words), one for every
// x86-64 (SSE2) and one for x86-64 processors with AVX2.  Readings use the
// widest one the processor runs, chosen when the program starts; tests and
// benchmarks can pick a narrower one.  Every sweep gives the same result.
// The bit operations over a block that every sweep of a buffer shares (the
// dash sweep of listing/scan.h too) are in sweep_bits below.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Whether this build has the x86-64 sweeps (SSE2 and AVX2); the buffer
// sweeps of every layer test this one macro.
#if defined(__x86_64__)
#define QUARVELD_SWEEP_X86 1
// What a function that runs AVX2 instructions is compiled for: the sweeps
// check at run time that the processor has them (runnable_sweeps).
#define QUARVELD_AVX2_TARGET [[gnu::target("avx2,bmi,popcnt")]]
#else
#define QUARVELD_SWEEP_X86 0
#endif

namespace quarveld {

// The byte that ends the text of an MS-DOS text file.
inline constexpr char kCtrlZ = 0x1A;

// The ways of sweeping, narrowest first.
enum class SweepKind { kPortable, kSse2, kAvx2 };

// Writes the offset of every CR in text[from, to) that comes before the
// first Ctrl-Z there to `ends`, in order, and gives how many it wrote.
// `ctrl_z` becomes the offset of that Ctrl-Z, or `to` when there is none.
// The sweep reads whole blocks of 64 bytes, so `text` must be readable up to
// kSweepOverrun bytes past `to` (those bytes are ignored); `ends` must have
// room for to - from + kSweepSlack offsets.
using SweepFunction = std::size_t (*)(const char* text, std::uint32_t from, std::uint32_t to,
                                      std::uint32_t* ends, std::uint32_t& ctrl_z);

// (The dash sweep of listing/scan.h reads up to 127 bytes past `to`.)
inline constexpr std::size_t kSweepOverrun = 128;
inline constexpr std::size_t kSweepSlack = 8;

struct Sweep {
  SweepKind kind;
  SweepFunction run;
};

// "portable", "sse2" or "avx2".
const char* sweep_name(SweepKind kind);

// The sweeps this processor can run, narrowest first; never empty.
std::span<const Sweep> runnable_sweeps();

// The sweep that new readings use: the one chosen for this processor when
// it is first asked for (the widest that pays), unless use_sweep picked
// another.
const Sweep& current_sweep();

// Makes readings opened from now on use `kind`; gives false (and changes
// nothing) when this processor cannot run it.
bool use_sweep(SweepKind kind);

// How the lines of a text end, as far as a run tells them apart: no LF
// stands alone (each follows a CR, or there is none), LFs alone and no CR
// at all (a Linux editor's file), or LFs alone beside CRs (a file edited
// with both kinds of tools).  A run takes only a CR for a line's end.
enum class LineEndMix { kCr, kLfOnly, kMixed };

// The mix of `text` up to its first Ctrl-Z.
LineEndMix line_end_mix(std::string_view text);

namespace sweep_bits {

// The number of the lowest set bit of `bits`; 63 when none is set.  The
// top bit is set for the count, so that it never meets 0 and no branch is
// made for that case.
[[gnu::always_inline]] inline std::uint32_t lowest_bit(std::uint64_t bits) {
  return static_cast<std::uint32_t>(__builtin_ctzll(bits | std::uint64_t{1} << 63));
}

// Eight bytes from `p`, the first in the low byte whatever the byte order.
inline std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The top bit of every byte of `w` that equals `byte`, and no other bit.
inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char byte) {
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  std::uint64_t x = w ^ (0x0101010101010101ULL * byte);
  std::uint64_t t = ((x & kLow7) + kLow7) | x;  // top bit set in every non-zero byte
  return ~t & ~kLow7;
}

// The top bits of the eight bytes, gathered into the low 8 bits.
inline std::uint64_t gather_top_bits(std::uint64_t m) {
  return ((m >> 7) * 0x0102040810204080ULL) >> 56;
}

}  // namespace sweep_bits

}  // namespace quarveld

// The sweeps of a reading's buffer, 64 bytes at a time, in one pass over the
// bytes: the line-end sweep finds the CR and Ctrl-Z bytes of a stretch; the
// dash sweep finds the places where a "-" has another "-" three bytes before
// it, the only places where a line can hold "-" in both its columns 26 and
// 29, so that a reading that looks for such lines never walks the others.
//
// There is one sweep for every processor (plain 64-bit words), one for every
// x86-64 (SSE2) and one for x86-64 processors with AVX2.  Readings use the
// widest one the processor runs, chosen when the program starts; tests and
// benchmarks can pick a narrower one.  Every sweep gives the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

// (The dash sweep reads up to 67 bytes past `to`.)
inline constexpr std::size_t kSweepOverrun = 128;
inline constexpr std::size_t kSweepSlack = 8;

// A place the dash sweep found: the "-" at offset start + 28 has another
// one at start + 25.  `stops` has bit j set when text[start + j] is a CR or
// a Ctrl-Z, j < 32: where a line that starts at `start` ends, if it ends
// before its column 33.
struct DashPair {
  std::uint32_t start;
  std::uint32_t stops;
};

// Where a dash sweep stands between calls.
struct DashScan {
  std::uint32_t next;      // the next block to sweep starts here
  std::uint32_t cr_block;  // the start of the last block before `next` with a CR
  std::uint64_t cr_bits;   // its CR bits; 0 while no block had one
  std::uint64_t carry;     // the "-" bits of the block before `next`
  // The block at `next` holds a Ctrl-Z, or lies so far past the last CR that
  // a line through it might be longer than a line may be: the sweep stops
  // before it, and the reading's exact line loop goes on.
  bool halted;

  // A dash scan of a stretch that starts at `from`.
  static DashScan at(std::uint32_t from) { return {from, from, 0, 0, false}; }
  // One past the last CR before `next`, or the stretch's start while none.
  std::uint32_t after_cr() const {
    return cr_bits == 0 ? cr_block
                        : cr_block + 64 - static_cast<std::uint32_t>(__builtin_clzll(cr_bits));
  }
};

// The longest stretch one call sweeps, and the room its pairs need.
inline constexpr std::uint32_t kDashStretch = 2048;
inline constexpr std::size_t kDashPairRoom = kDashStretch + 64;

// The dash sweep halts at the 15th block in a row without a CR: a line of
// more than 1006 characters always makes such a run, so every line it
// sweeps past is short enough.
inline constexpr std::uint32_t kDashHaltDistance = 14 * 64;

// Sweeps text[scan.next, to), at most kDashStretch bytes of it, and writes
// the pairs found there in order to `pairs`; gives how many.  `from` is
// where the stretch starts: the first call takes DashScan::at(from), and no
// pair starts before `from`.  The stretch
// must hold only whole lines, and `text` be readable up to kSweepOverrun
// bytes past `to`.  Stops early, with scan.halted set, before a block that
// halts it.
using DashSweepFunction = std::size_t (*)(const char* text, std::uint32_t from, std::uint32_t to,
                                          DashScan& scan, DashPair* pairs);

struct Sweep {
  SweepKind kind;
  SweepFunction run;
  DashSweepFunction dashes;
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

}  // namespace quarveld

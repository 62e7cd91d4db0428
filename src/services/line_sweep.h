// The line-end sweep: finds the CR and Ctrl-Z bytes of a stretch of a
// reading's buffer, 64 bytes at a time, in one pass over the bytes.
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

inline constexpr std::size_t kSweepOverrun = 64;
inline constexpr std::size_t kSweepSlack = 8;

struct Sweep {
  SweepKind kind;
  SweepFunction run;
};

// "portable", "sse2" or "avx2".
const char* sweep_name(SweepKind kind);

// The sweeps this processor can run, narrowest first; never empty.
std::span<const Sweep> runnable_sweeps();

// The sweep that new readings use: the widest runnable one unless
// use_sweep picked another.
const Sweep& current_sweep();

// Makes readings opened from now on use `kind`; gives false (and changes
// nothing) when this processor cannot run it.
bool use_sweep(SweepKind kind);

}  // namespace quarveld

// The journal of block writes: what lets the next run take back a block
// that a killed run left cut.
//
// A process killed outright (SIGKILL: the OOM killer, a service manager
// after its stop timeout, kill -9) can die inside the write of a block; the
// system then ends the write at a page boundary, and the target ends in
// part of an entry.  So before each block's write the run records, in the
// file QUARVELD.JNL beside QUARVELD.CFG, which file the target is (its
// volume and file number), its length and the block's bytes, in one write
// over the file's start.  A new record means the block before it reached
// the target; the end of the run, however it ends, marks the last record
// done (one more write of four bytes).
//
// The next run reads the journal once, before it does anything else.  A
// record not marked done is of a block whose write may have been cut: the
// target is cut back to the recorded length only when it is still the same
// file and what follows that length is a proper beginning of the recorded
// block, and nothing else: the part of the block that reached it.  A whole
// block stays (the run was killed after its write); so does everything when
// the target is another file now, is shorter than the recorded length, or
// holds other bytes after it (another program wrote to it since).  The
// file is told by its volume and file number only: a target removed and
// made anew that gets the old number back, with the killed run's bytes in
// it, is taken for the same file.
//
// The journal never ends a run: where it cannot be written (a folder the
// run may not write to, a read-only disk, no descriptor left), the run goes
// on without it, and --check says so.  It is not synced to the disk: it
// covers a killed process, not a power cut (see bench/README.md).
//
// Its format, little-endian, one record (version 1):
//   0  8  "QVJOURNL"
//   8  4  version, 1
//  12  4  "WRIT" while the block may be being written, "DONE" once it is
//  16  8  the target's volume
//  24  8  the target's file number on it
//  32  8  the target's length before the block
//  40  4  p, the length of the target's path as configured
//  44  4  b, the length of the block's bytes (at most 15,122)
//  48  4  CRC-32 (IEEE) of bytes 0 to 11, 16 to 47, the path and the block
//  52  p  the path, then b bytes of the block
// A file that is not such a record is left alone and written anew.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_config.h"
#include "base/whole.h"
#include "services/text_files.h"

namespace quarveld {

struct RunState;

// The journal's name, in the current directory beside QUARVELD.CFG.
inline constexpr const char* kJournalFileName = "QUARVELD.JNL";

// What the journal tells the next run to do, found without changing
// anything.
struct JournalFinding {
  enum class Kind {
    kMissing,         // no journal yet
    kUnreadable,      // there, but it cannot be opened or read (error)
    kDamaged,         // not a record this version reads
    kDone,            // the last record's block reached the target
    kNothingWritten,  // killed before its block reached the target
    kWhole,           // killed after its block reached the target whole
    kCut,             // a proper beginning of the block follows: cut back
    kOtherFile,       // the target is another file now, or missing
    kShorter,         // the target is shorter than the recorded length
    kDiffers,         // other bytes follow the recorded length
  };
  Kind kind = Kind::kMissing;
  int error = 0;              // kUnreadable: why
  std::string target;         // the target's path, as the record names it
  std::uint64_t length = 0;   // the recorded length
  std::uint64_t reached = 0;  // kCut: bytes of the block the target holds
  // Why a run cannot write the journal (0 when it can): it then goes on
  // without one.
  int write_error = 0;
};

// Reads the journal and compares its record with the target that `config`
// names, opening nothing for writing.
JournalFinding examine_journal(TextFiles& files, const RunConfig& config);

// At the start of a run, before anything else touches the target: acts on
// the journal (a cut block is cut away, and said on the console and on
// standard error), and arranges for the end of the run to mark the last
// record done.
void take_back_cut_block(RunState& run);

// Before the write of `bytes` to the target, open as file f with `length`
// bytes: records them in the journal.  Raises nothing.
void record_block(RunState& run, Whole f, std::uint64_t length, std::string_view bytes);

// The check's line about the journal: empty when a run has nothing to do
// about it (none yet, or its last record's block reached the target whole
// or not at all), else a warning.
struct JournalReport {
  std::string line;
};
JournalReport report_journal(TextFiles& files, const RunConfig& config);

}  // namespace quarveld

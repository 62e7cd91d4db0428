#include "output/journal.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/run_error.h"
#include "services/run_state.h"

namespace quarveld {

namespace {

constexpr std::string_view kMagic = "QVJOURNL";
constexpr std::uint32_t kVersion = 1;
constexpr std::string_view kWriting = "WRIT";
constexpr std::string_view kDone = "DONE";
constexpr std::size_t kStateAt = 12;
constexpr std::size_t kCrcAt = 48;
constexpr std::size_t kHeaderSize = 52;
constexpr std::size_t kMaxPath = 1006;
// Fifteen lines of 1,006 characters with their CR LF, and the line end a
// target's unended last line gets first.
constexpr std::size_t kMaxBlock = 15 * 1008 + 2;
constexpr std::size_t kMaxRecord = kHeaderSize + kMaxPath + kMaxBlock;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}();

// CRC-32 (IEEE 802.3), continued from `crc` (0 to start).
std::uint32_t crc32(std::uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  for (char byte : bytes) {
    crc = kCrcTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFFu] ^ (crc >> 8);
  }
  return ~crc;
}

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The CRC of a record's bytes: all but its state and its CRC.
std::uint32_t record_crc(std::string_view record) {
  std::uint32_t crc = crc32(0, record.substr(0, kStateAt));
  crc = crc32(crc, record.substr(kStateAt + 4, kCrcAt - kStateAt - 4));
  return crc32(crc, record.substr(kHeaderSize));
}

std::string make_record(FileId id, std::uint64_t length, std::string_view path,
                        std::string_view block) {
  std::string record;
  record.reserve(kHeaderSize + path.size() + block.size());
  record.append(kMagic);
  put(record, kVersion, 4);
  record.append(kWriting);
  put(record, id.volume, 8);
  put(record, id.file, 8);
  put(record, length, 8);
  put(record, path.size(), 4);
  put(record, block.size(), 4);
  put(record, 0, 4);
  record.append(path).append(block);
  std::uint32_t crc = record_crc(record);
  for (int i = 0; i < 4; ++i)
    record[kCrcAt + static_cast<std::size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
  return record;
}

struct Record {
  FileId id;
  std::uint64_t length = 0;
  std::string_view path;
  std::string_view block;
  bool done = false;
};

// The record that `bytes` hold; nothing when they are not one.
std::optional<Record> parse(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic ||
      get(bytes, 8, 4) != kVersion) {
    return std::nullopt;
  }
  std::string_view state = bytes.substr(kStateAt, 4);
  std::uint64_t path_size = get(bytes, 40, 4);
  std::uint64_t block_size = get(bytes, 44, 4);
  if ((state != kWriting && state != kDone) || path_size > kMaxPath || block_size > kMaxBlock ||
      bytes.size() < kHeaderSize + path_size + block_size) {
    return std::nullopt;
  }
  bytes = bytes.substr(0, kHeaderSize + path_size + block_size);
  if (record_crc(bytes) != get(bytes, kCrcAt, 4)) return std::nullopt;
  Record r;
  r.id = FileId{get(bytes, 16, 8), get(bytes, 24, 8)};
  r.length = get(bytes, 32, 8);
  r.path = bytes.substr(kHeaderSize, path_size);
  r.block = bytes.substr(kHeaderSize + path_size, block_size);
  r.done = state == kDone;
  return r;
}

// Closes f without looking at what the close answers, when another failure
// is the one that counts.
void close_quietly(TextFiles& files, Whole f) {
  try {
    files.close_file(f);
  } catch (const RunError&) {
  }
}

// Whether `bytes` are what file f holds from `offset` on.
bool holds_at(TextFiles& files, Whole f, std::uint64_t offset, std::string_view bytes) {
  std::string there(bytes.size(), '\0');
  return files.read_bytes(f, offset, there.data(), there.size()) == bytes.size() && there == bytes;
}

// How the target that file f is open on stands against `record`.
void compare(TextFiles& files, Whole f, const Record& record, JournalFinding& found) {
  using Kind = JournalFinding::Kind;
  std::optional<FileId> id = files.file_id(f);
  if (!id || !(*id == record.id)) {
    found.kind = Kind::kOtherFile;
    return;
  }
  std::uint64_t size = files.length(f);
  if (size < record.length) {
    found.kind = Kind::kShorter;
  } else if (size == record.length) {
    found.kind = Kind::kNothingWritten;
  } else if (size - record.length >= record.block.size()) {
    found.kind = holds_at(files, f, record.length, record.block) ? Kind::kWhole : Kind::kDiffers;
  } else {
    found.reached = size - record.length;
    std::string_view part = record.block.substr(0, static_cast<std::size_t>(found.reached));
    found.kind = holds_at(files, f, record.length, part) ? Kind::kCut : Kind::kDiffers;
  }
}

// Reads the journal once into `bytes` and finds what its record says of
// the target, looked at through a reading open.  A run opens the journal as
// it will write it; a check only reads it.
JournalFinding find(TextFiles& files, const RunConfig& config, bool for_run, std::string& bytes,
                    std::optional<Record>& record) {
  using Kind = JournalFinding::Kind;
  JournalFinding found;
  Whole j = files.free_file_number();
  try {
    if (for_run) {
      files.open_update(Text(kJournalFileName), j, false);
    } else {
      files.open_input_shared(Text(kJournalFileName), j);
    }
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(files.length(j), kMaxRecord)));
    bytes.resize(files.read_bytes(j, 0, bytes.data(), bytes.size()));
    files.close_file(j);
  } catch (const RunError& e) {
    close_quietly(files, j);
    found.kind = e.number() == err::kFileNotFound ? Kind::kMissing : Kind::kUnreadable;
    found.error = e.number();
    return found;
  }
  record = parse(bytes);
  if (!record) {
    found.kind = Kind::kDamaged;
    return found;
  }
  found.target = std::string(record->path);
  found.length = record->length;
  if (record->done) {
    found.kind = Kind::kDone;
    return found;
  }
  Whole t = files.free_file_number();
  try {
    files.open_input_shared(config.target_listing, t);
    compare(files, t, *record, found);
    files.close_file(t);
  } catch (const RunError&) {
    // A target that is missing, or that cannot be opened at all, is not
    // the file the killed run wrote.
    close_quietly(files, t);
    found.kind = Kind::kOtherFile;
  }
  return found;
}

bool in_flight(JournalFinding::Kind kind) {
  using Kind = JournalFinding::Kind;
  return kind != Kind::kMissing && kind != Kind::kUnreadable && kind != Kind::kDamaged &&
         kind != Kind::kDone;
}

// How the target differs from what the killed run left, for the messages.
const char* change_of(JournalFinding::Kind kind) {
  switch (kind) {
    case JournalFinding::Kind::kOtherFile:
      return "is another file now, or is not there";
    case JournalFinding::Kind::kShorter:
      return "is shorter now than where that block began";
    default:
      return "holds other bytes after where that block began";
  }
}

// Cuts the target back to where the recorded block began, once it is seen
// to be unchanged since it was looked at; gives 0, or the error number
// that refused it.
int cut_back(TextFiles& files, const RunConfig& config, const Record& record,
             const JournalFinding& found) {
  Whole t = files.free_file_number();
  try {
    files.open_update(config.target_listing, t, false);
    JournalFinding again;
    compare(files, t, record, again);
    if (again.kind != JournalFinding::Kind::kCut || again.reached != found.reached) {
      close_quietly(files, t);
      return err::kPermissionDenied;  // another program wrote to it meanwhile
    }
    files.cut(t, record.length);
    files.close_file(t);
    return 0;
  } catch (const RunError& e) {
    close_quietly(files, t);
    return e.number();
  }
}

// What the run says on the console and on standard error.
void say(Services& s, std::string_view console_line, const std::string& error_line) {
  s.console.set_colour(14);
  s.console.print_line({console_line});
  s.console.set_colour(15);
  s.console.report_end(error_line);
}

// Marks the run's last record done, at the run's end.
void mark_done(RunState& run) {
  if (!run.journal.pending) return;
  TextFiles& files = run.services.files;
  Whole j = files.free_file_number();
  try {
    files.open_update(Text(kJournalFileName), j, false);
    files.write_at(j, kStateAt, kDone);
    files.close_file(j);
    run.journal.pending = false;
  } catch (const RunError&) {
    close_quietly(files, j);
  }
}

}  // namespace

JournalFinding examine_journal(TextFiles& files, const RunConfig& config) {
  std::string bytes;
  std::optional<Record> record;
  return find(files, config, false, bytes, record);
}

void take_back_cut_block(RunState& run) {
  using Kind = JournalFinding::Kind;
  Services& s = run.services;
  std::string bytes;
  std::optional<Record> record;
  JournalFinding found = find(s.files, run.config, true, bytes, record);
  run.journal.kept = found.kind != Kind::kUnreadable;
  run.journal.pending = in_flight(found.kind);
  s.at_run_end([&run] { mark_done(run); });
  if (found.kind == Kind::kCut) {
    std::string head =
        "quarveld: the last run was killed while it wrote a block to " + found.target + ": ";
    int refused = cut_back(s.files, run.config, *record, found);
    if (refused == 0) {
      say(s,
          "The block the last run left cut was taken back: " + std::to_string(found.reached) +
              " bytes.",
          head + "the " + std::to_string(found.reached) +
              " bytes of it that reached the file were taken back, cutting it to " +
              std::to_string(found.length) + " bytes");
    } else {
      say(s, "The last run left a block cut; it could not be cut away.",
          head + "cutting it back to " + std::to_string(found.length) +
              " bytes was refused (error " + std::to_string(refused) +
              "); cut it back to the last whole entry by hand");
    }
  } else if (found.kind == Kind::kOtherFile || found.kind == Kind::kShorter ||
             found.kind == Kind::kDiffers) {
    say(s, "The last run was killed in a block's write; the target has changed since.",
        "quarveld: the last run was killed while it wrote a block to " + found.target +
            ", but it " + change_of(found.kind) + ": left as it is; look at its end");
  }
}

void record_block(RunState& run, Whole f, std::uint64_t length, std::string_view bytes) {
  const Text& path = run.config.target_listing;
  if (!run.journal.kept || bytes.size() > kMaxBlock || path.view().size() > kMaxPath) return;
  TextFiles& files = run.services.files;
  Whole j;
  try {
    std::optional<FileId> id = files.file_id(f);
    if (!id) return;  // a device: nothing to take back
    std::string record = make_record(*id, length, path.view(), bytes);
    j = files.free_file_number();
    // Made by the run's first record only: a journal removed during the
    // run (its folder with it) is not made anew.
    files.open_update(Text(kJournalFileName), j, !run.journal.written);
    // A target that is the journal's own file (line 6 naming QUARVELD.JNL,
    // by any spelling or link) gets no journal: a record would overwrite
    // the listing's first bytes.
    if (files.file_id(j) == id) {
      files.close_file(j);
      run.journal.kept = false;
      return;
    }
    files.write_at(j, 0, record);
    files.close_file(j);
    run.journal.written = true;
    run.journal.pending = true;
  } catch (const RunError&) {
    close_quietly(files, j);
    run.journal.kept = false;
    run.journal.pending = false;
  }
}

JournalReport report_journal(TextFiles& files, const RunConfig& config) {
  using Kind = JournalFinding::Kind;
  JournalFinding found = examine_journal(files, config);
  int write_error = files.examine(Text(kJournalFileName)).write_error;
  std::string without = "a run goes on without one, and a block that a kill -9 cuts stays cut";
  std::string line = std::string("Journal ") + kJournalFileName + ": ";
  std::string killed = "the last run was killed while it wrote a block to " + found.target;
  // A run opens the journal as it writes it, or not at all.
  if (found.kind != Kind::kMissing && write_error != 0) {
    return {line + "cannot be written (error " + std::to_string(write_error) +
            "): a run leaves it and the target as they are; " + without};
  }
  switch (found.kind) {
    case Kind::kMissing:
      if (write_error == 0) return {};  // a run makes it
      return {line + "cannot be made here (error " + std::to_string(write_error) + "): " + without};
    case Kind::kUnreadable:
      return {line + "cannot be read (error " + std::to_string(found.error) + "): " + without};
    case Kind::kDamaged:
      return {line +
              "not a journal this version reads (damaged, or of another version): a run "
              "leaves the target alone and writes the journal anew"};
    case Kind::kDone:
    case Kind::kNothingWritten:
    case Kind::kWhole:
      return {};  // a run has nothing to do about it
    case Kind::kCut: {
      int cut_error = files.examine(config.target_listing).write_error;
      line += killed + ", and " + std::to_string(found.reached) + " bytes of it reached the file: ";
      if (cut_error == 0) {
        return {line + "a run cuts " + found.target + " back to " + std::to_string(found.length) +
                " bytes first"};
      }
      return {line + "a run cannot cut it back (error " + std::to_string(cut_error) +
              "); cut it back to " + std::to_string(found.length) + " bytes by hand"};
    }
    case Kind::kOtherFile:
    case Kind::kShorter:
    case Kind::kDiffers:
      break;
  }
  return {line + killed + ", but it " + change_of(found.kind) + ": a run leaves it alone"};
}

}  // namespace quarveld

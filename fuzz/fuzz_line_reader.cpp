// The buffered line reader against a byte-by-byte reader of the same file.
//
// The input's first bytes choose the reader's buffer size (1008 up to 4096)
// and how many bytes each read of the file gives at most, so that lines meet
// the buffer's edge and short reads in every way; at_end is asked now and
// then between reads.  The rest of the input is the file.  Every line, every
// at_end answer and the error number that ends the reading must agree.
//
// Each input is read with every sweep the processor runs, line by line and
// then in one for_each_line to the end; then a listing's two readings as the
// program makes them (the dash sweep's count, and the walk to an entry and
// its block) against the same readings line by line: the same count of
// entries and of rule lines, the same Ctrl-Z, block and error, and the same
// reads of the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/description_block.h"
#include "base/run_error.h"
#include "base/whole.h"
#include "fuzz_support.h"
#include "listing/listing_format.h"
#include "listing/load_description.h"
#include "platform/file_system.h"
#include "services/line_ends.h"
#include "services/line_reader.h"
#include "support/doubles.h"

namespace {

using quarveld::fuzz::ByteSource;
using quarveld::fuzz::ReferenceLines;

// A read size from one byte: mostly small, now and then up to a few thousand.
std::size_t chunk_size(std::uint8_t b) {
  return b < 128 ? std::size_t{b} + 1 : std::size_t{b - 128u} * 40 + 1;
}

ReferenceLines::Read read_with(quarveld::LineReader& reader) {
  try {
    return {0, std::string(reader.next_line())};
  } catch (const quarveld::RunError& e) {
    return {e.number(), {}};
  }
}

// The count and the block of entry `wanted` read line by line, as the
// readings did before the dash sweep; error 0 for none.
struct Listing {
  int count = 0;
  long long rules = 0;  // rule lines with the entry columns
  bool ctrl_z = false;  // a Ctrl-Z ended the text
  std::vector<std::string> block;
  int error = 0;
  std::size_t reads = 0;
  std::size_t position = 0;
  bool operator==(const Listing&) const = default;
};

Listing count_by_lines(quarveld::test::MemoryFile& file, std::size_t buffer) {
  quarveld::LineReader reader(file, buffer);
  Listing l;
  try {
    reader.for_each_line([&](std::string_view line) {
      l.count += quarveld::is_entry_line(line) ? 1 : 0;
      l.rules += quarveld::has_entry_columns(line) && quarveld::is_rule_line(line) ? 1 : 0;
      if (l.count > quarveld::Whole::kMax) throw quarveld::RunError(quarveld::err::kOverflow);
      return true;
    });
    l.ctrl_z = reader.met_ctrl_z();
  } catch (const quarveld::RunError& e) {
    l = Listing{};
    l.error = e.number();
  }
  return l;
}

Listing block_by_lines(quarveld::test::MemoryFile& file, std::size_t buffer, int wanted) {
  quarveld::LineReader reader(file, buffer);
  Listing l;
  int seen = 0;
  try {
    reader.for_each_line([&](std::string_view line) {
      bool entry = quarveld::is_entry_line(line);
      bool rule = quarveld::has_entry_columns(line) && quarveld::is_rule_line(line);
      if (l.block.empty()) {
        seen += entry ? 1 : 0;
        if (!entry || seen != wanted) return true;
      } else if (entry || rule) {
        return false;
      }
      l.block.emplace_back(line);
      return static_cast<int>(l.block.size()) < quarveld::DescriptionBlock::kMaxLines;
    });
  } catch (const quarveld::RunError& e) {
    l = Listing{};
    l.error = e.number();
  }
  return l;
}

Listing count_by_sweep(quarveld::test::MemoryFile& file, std::size_t buffer) {
  quarveld::LineReader reader(file, buffer);
  Listing l;
  try {
    quarveld::EntryCount count = quarveld::count_entries(reader);
    l.count = count.entries.value();
    l.rules = count.rules;
    l.ctrl_z = count.ctrl_z;
  } catch (const quarveld::RunError& e) {
    l.error = e.number();
  }
  return l;
}

Listing block_by_sweep(quarveld::test::MemoryFile& file, std::size_t buffer, int wanted) {
  quarveld::LineReader reader(file, buffer);
  Listing l;
  quarveld::DescriptionBlock block;
  try {
    int lines = quarveld::load_block(reader, wanted, block);
    for (int i = 0; i < lines; ++i) l.block.emplace_back(block.slots[i].view());
  } catch (const quarveld::RunError& e) {
    l.error = e.number();
  }
  return l;
}

template <class Read>
Listing read_listing(std::string_view bytes, const std::vector<std::size_t>& chunks, Read read) {
  quarveld::test::MemoryFile file(bytes, chunks);
  Listing l = read(file);
  l.reads = file.reads();
  l.position = file.position();
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ByteSource in(data, size);
  std::size_t buffer_size = quarveld::LineReader::kMinimumBufferSize + in.u16() % 3089;
  std::size_t chunk_count = in.byte() % 9;  // 0: every read gives all it was asked for
  std::vector<std::size_t> chunks;
  for (std::size_t i = 0; i < chunk_count; ++i) chunks.push_back(chunk_size(in.byte()));
  std::uint8_t probes = in.byte();  // bit i: ask at_end before read i, i counted modulo 8
  std::string_view bytes = in.rest();

  for (const quarveld::Sweep& sweep : quarveld::runnable_sweeps()) {
    quarveld::use_sweep(sweep.kind);
    {
      quarveld::test::MemoryFile file(bytes, chunks);
      quarveld::LineReader reader(file, buffer_size);
      ReferenceLines reference(bytes);
      int last_error = 0;
      for (unsigned read = 0; last_error == 0; ++read) {
        if ((probes >> (read % 8)) & 1) FUZZ_CHECK(reader.at_end() == reference.at_end());
        ReferenceLines::Read want = reference.next();
        ReferenceLines::Read got = read_with(reader);
        FUZZ_CHECK(got.error == want.error);
        FUZZ_CHECK(got.line == want.line);
        last_error = want.error;
      }
      // Reading at the end stays at the end (after a line too long the run
      // is over).
      if (last_error == ReferenceLines::kInputPastEnd) {
        FUZZ_CHECK(reader.at_end());
        FUZZ_CHECK(read_with(reader).error == ReferenceLines::kInputPastEnd);
      }
    }
    {
      quarveld::test::MemoryFile file(bytes, chunks);
      quarveld::LineReader reader(file, buffer_size);
      ReferenceLines reference(bytes);
      int error = 0;
      try {
        reader.for_each_line([&](std::string_view line) {
          ReferenceLines::Read want = reference.next();
          FUZZ_CHECK(want.error == 0);
          FUZZ_CHECK(line == want.line);
          return true;
        });
      } catch (const quarveld::RunError& e) {
        error = e.number();
      }
      ReferenceLines::Read rest = reference.next();
      FUZZ_CHECK(rest.error == (error == 0 ? ReferenceLines::kInputPastEnd : error));
    }
    {
      auto by = [&](auto read) { return read_listing(bytes, chunks, read); };
      Listing want = by([&](auto& f) { return count_by_lines(f, buffer_size); });
      Listing got = by([&](auto& f) { return count_by_sweep(f, buffer_size); });
      FUZZ_CHECK(got == want);
      // The first entry, the last, one past it, and one the input picks.
      int picked = 1 + static_cast<int>(probes) % (want.count + 2);
      for (int wanted : {1, want.count, want.count + 1, picked}) {
        Listing want_block = by([&](auto& f) { return block_by_lines(f, buffer_size, wanted); });
        Listing got_block = by([&](auto& f) { return block_by_sweep(f, buffer_size, wanted); });
        FUZZ_CHECK(got_block == want_block);
      }
    }
  }
  return 0;
}

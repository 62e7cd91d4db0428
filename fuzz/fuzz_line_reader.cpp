// The buffered line reader against a byte-by-byte reader of the same file.
//
// The input's first bytes choose the reader's buffer size (1008 up to 4096)
// and how many bytes each read of the file gives at most, so that lines meet
// the buffer's edge and short reads in every way; at_end is asked now and
// then between reads.  The rest of the input is the file.  Every line, every
// at_end answer and the error number that ends the reading must agree.
//
// Each input is read with every sweep the processor runs, line by line and
// then in one for_each_line to the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_error.h"
#include "fuzz_support.h"
#include "platform/file_system.h"
#include "services/line_reader.h"
#include "services/line_sweep.h"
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
  }
  return 0;
}

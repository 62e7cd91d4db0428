// The buffered line reader against a byte-by-byte reader of the same file.
//
// The input's first bytes choose the reader's buffer size (1008 up to 4096)
// and how many bytes each read of the file gives at most, so that lines meet
// the buffer's edge and short reads in every way; at_end is asked now and
// then between reads.  The rest of the input is the file.  Every line, every
// at_end answer and the error number that ends the reading must agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "failure/run_error.h"
#include "fuzz_support.h"
#include "platform/file_system.h"
#include "services/line_reader.h"

namespace {

using quarveld::fuzz::ByteSource;
using quarveld::fuzz::ReferenceLines;

// A file held in memory whose reads give at most the next of a cycle of
// sizes, as a disk or a pipe may give fewer bytes than were asked for.
class ChunkedFile : public quarveld::File {
 public:
  ChunkedFile(std::string_view bytes, std::vector<std::size_t> chunks)
      : bytes_(bytes), chunks_(std::move(chunks)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - position_);
    if (!chunks_.empty()) n = std::min(n, chunks_[next_chunk_++ % chunks_.size()]);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t n = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  // A file being read is never written.
  std::size_t append(const char*, std::size_t) override { std::abort(); }
  void truncate(std::uint64_t) override { std::abort(); }
  std::uint64_t size() override { return bytes_.size(); }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t position_ = 0;
  std::size_t next_chunk_ = 0;
};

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

  ChunkedFile file(bytes, chunks);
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

  // Reading at the end stays at the end (after a line too long the run is over).
  if (last_error == ReferenceLines::kInputPastEnd) {
    FUZZ_CHECK(reader.at_end());
    FUZZ_CHECK(read_with(reader).error == ReferenceLines::kInputPastEnd);
  }
  return 0;
}

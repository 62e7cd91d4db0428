// MemoryFile: bytes held in memory, seen as a file being read.
//
// For timing and fuzzing the line reader without the system under it.  Reads
// may be cut to a cycle of sizes, as a disk or a pipe may hand over fewer
// bytes than were asked for.  The bytes are not copied: they must outlive the
// file.  A MemoryFile is only read; it takes no writes, as a full disk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace quarveld {

class MemoryFile : public File {
 public:
  // `read_sizes`, when given, caps each read at the next size of the cycle.
  explicit MemoryFile(std::string_view bytes, std::vector<std::size_t> read_sizes = {})
      : bytes_(bytes), read_sizes_(std::move(read_sizes)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - position_);
    if (!read_sizes_.empty()) n = std::min(n, read_sizes_[next_size_++ % read_sizes_.size()]);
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
  std::size_t append(const char*, std::size_t) override { return 0; }
  std::uint64_t size() override { return bytes_.size(); }
  void truncate(std::uint64_t) override {}

 private:
  std::string_view bytes_;
  std::vector<std::size_t> read_sizes_;
  std::size_t position_ = 0;
  std::size_t next_size_ = 0;
};

}  // namespace quarveld

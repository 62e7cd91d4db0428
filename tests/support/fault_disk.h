// FaultDisk: the real disk with faults that tests inject on purpose.
//
// Wraps a FileSystem.  Before each open a hook may run (to change a listing
// between the two readings of a pass, or to raise an error number), and the
// bytes each write hands over may be cut short, as a disk that fills up
// mid-block does.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quarveld::testing {

class FaultDisk : public FileSystem {
 public:
  // Called with the path as the program gave it; may throw RunError.
  using OpenHook = std::function<void(std::string_view path)>;
  // Given the write's number (from 1, over the whole run) and its size,
  // gives how many bytes the disk takes.
  using WriteLimit = std::function<std::size_t(int write_number, std::size_t size)>;

  explicit FaultDisk(std::unique_ptr<FileSystem> real) : real_(std::move(real)) {}

  void before_open_for_reading(OpenHook hook) { before_reading_ = std::move(hook); }
  void before_open_for_writing(OpenHook hook) { before_writing_ = std::move(hook); }
  void limit_writes(WriteLimit limit) { limit_ = std::move(limit); }

  int reading_opens() const { return reading_opens_; }
  int writes() const { return writes_; }

  std::string current_directory() override { return real_->current_directory(); }
  std::unique_ptr<File> open_for_reading(std::string_view path) override;
  std::unique_ptr<File> open_for_writing(std::string_view path) override;

 private:
  class LimitedFile;

  std::unique_ptr<FileSystem> real_;
  OpenHook before_reading_;
  OpenHook before_writing_;
  WriteLimit limit_;
  int reading_opens_ = 0;
  int writes_ = 0;
};

}  // namespace quarveld::testing

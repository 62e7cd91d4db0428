#include "support/fault_disk.h"

#include "base/run_error.h"

#include <algorithm>

namespace quarveld::test {

class FaultDisk::LimitedFile : public File {
 public:
  LimitedFile(std::unique_ptr<File> real, FaultDisk& disk) : real_(std::move(real)), disk_(disk) {}

  std::size_t read(char* buffer, std::size_t size) override { return real_->read(buffer, size); }
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    return real_->read_at(offset, buffer, size);
  }
  std::size_t append(const char* buffer, std::size_t size) override {
    int number = ++disk_.writes_;
    std::size_t allowed = size;
    if (disk_.room_) {
      allowed = static_cast<std::size_t>(std::min<std::uint64_t>(size, *disk_.room_));
    }
    limited_ = allowed < size;
    std::size_t taken = allowed == 0 ? 0 : real_->append(buffer, allowed);
    if (disk_.room_) *disk_.room_ -= taken;
    if (taken < size && disk_.first_short_write_ == 0) disk_.first_short_write_ = number;
    return taken;
  }
  // A write this disk cut short is one it had no room for.
  int short_write_error() const override {
    return limited_ ? err::kDiskFull : real_->short_write_error();
  }
  std::uint64_t size() override {
    if (writing_ && !disk_.foreign_.empty()) {
      real_->append(disk_.foreign_.data(), disk_.foreign_.size());
      ++disk_.foreign_appends_;
    }
    return real_->size();
  }
  int last_byte(std::uint64_t end) override { return real_->last_byte(end); }
  void truncate(std::uint64_t length) override {
    if (disk_.cut_refusal_ != 0) throw RunError(disk_.cut_refusal_);
    real_->truncate(length);
  }
  std::unique_ptr<FileLock> lock(LockMode mode) override { return real_->lock(mode); }
  std::optional<FileId> id() override { return real_->id(); }
  void close() override {
    real_->close();
    if (disk_.close_failure_ != 0) throw RunError(disk_.close_failure_);
  }
  void reserve(std::uint64_t from, std::size_t size) override {
    if (disk_.sets_room_aside_ && disk_.room_ && size > *disk_.room_) {
      throw RunError(err::kDiskFull);
    }
    real_->reserve(from, size);
  }
  bool writing_ = false;

 private:
  std::unique_ptr<File> real_;
  FaultDisk& disk_;
  bool limited_ = false;  // the last append was cut short by the room left
};

std::unique_ptr<File> FaultDisk::open_for_reading(std::string_view path, Sharing sharing) {
  last_sharing_ = sharing;
  ++reading_opens_;
  if (before_reading_) before_reading_(path);
  return real_->open_for_reading(path, sharing);
}

std::unique_ptr<File> FaultDisk::open_for_writing(std::string_view path, Sharing sharing) {
  last_sharing_ = sharing;
  if (before_writing_) before_writing_(path);
  auto file = std::make_unique<LimitedFile>(real_->open_for_writing(path, sharing), *this);
  file->writing_ = true;
  return file;
}

}  // namespace quarveld::test

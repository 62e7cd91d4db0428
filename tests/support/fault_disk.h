// FaultDisk: the real disk with faults that tests inject on purpose.
//
// Wraps a FileSystem.  Before each open a hook may run (to change a listing
// between the two readings of a pass, or to raise an error number), and the
// disk may be given a limited room, so that it fills up after a chosen number
// of bytes whatever the number of writes the program hands them over in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quarveld::test {

class FaultDisk : public FileSystem {
 public:
  // Called with the path as the program gave it; may throw RunError.
  using OpenHook = std::function<void(std::string_view path)>;

  explicit FaultDisk(std::unique_ptr<FileSystem> real) : real_(std::move(real)) {}

  void before_open_for_reading(OpenHook hook) { before_reading_ = std::move(hook); }
  void before_open_for_writing(OpenHook hook) { before_writing_ = std::move(hook); }

  // From now on the disk takes at most `bytes_left` more bytes, counted over
  // every write to every file, as a disk that fills up: the write that meets
  // the end of the room takes only what still fits, and later writes take
  // nothing.  Cutting a file shorter gives no room back.
  void limit_space(std::uint64_t bytes_left) { room_ = bytes_left; }
  // From now on, each time the run asks a file opened for writing how long
  // it is, another program appends `bytes` to it first: the file grows
  // between any two looks.
  void append_at_each_size_look(std::string bytes) { foreign_ = std::move(bytes); }
  int foreign_appends() const { return foreign_appends_; }
  // From now on the disk sets room aside when asked, as a file system that
  // can: a write asked for beforehand that does not fit in the room left
  // fails (61) before the disk takes any of its bytes.
  void set_room_aside() { sets_room_aside_ = true; }
  // From now on cutting a file fails with `error`, as for a file that may
  // only grow (75).
  void refuse_cutting(int error) { cut_refusal_ = error; }
  // From now on closing a file opened for writing fails with `error` after
  // it has closed, as a disk that writes late reports lost bytes (61, 57).
  void fail_closing(int error) { close_failure_ = error; }

  // Opens for reading so far, this one included while its hook runs.
  int reading_opens() const { return reading_opens_; }
  // The moments of a run by their reading open: the configuration is the
  // first; then each pass opens its listing twice, first to count the
  // entries, then to load the one drawn.
  static constexpr int kConfigurationOpen = 1;
  static constexpr int counting_open(int pass) { return 2 * pass; }
  static constexpr int loading_open(int pass) { return 2 * pass + 1; }
  // Writes handed to the disk so far, whatever they took.
  int writes() const { return writes_; }
  // The number (from 1) of the first write the disk took only in part or not
  // at all; 0 while every write was taken whole.
  int first_short_write() const { return first_short_write_; }

  // The sharing that the latest open asked for.
  Sharing last_sharing() const { return last_sharing_; }

  char separator() const override { return real_->separator(); }
  bool is_separator(char c) const override { return real_->is_separator(c); }
  std::string current_directory() override { return real_->current_directory(); }
  std::unique_ptr<File> open_for_reading(std::string_view path, Sharing sharing) override;
  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing sharing) override;
  // The program's own record, not a listing or the target: no faults.
  std::unique_ptr<File> open_for_update(std::string_view path, bool create) override {
    return real_->open_for_update(path, create);
  }
  PathFacts examine(std::string_view path) override { return real_->examine(path); }
  std::string found_path(std::string_view path) override { return real_->found_path(path); }
  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    return real_->index_folder(path);
  }
  std::unique_ptr<FileLock> lock_current_directory(LockMode mode) override {
    return real_->lock_current_directory(mode);
  }
  std::unique_ptr<FileLock> lock_file(std::string_view path, LockMode mode) override {
    return real_->lock_file(path, mode);
  }

 private:
  class LimitedFile;

  std::unique_ptr<FileSystem> real_;
  OpenHook before_reading_;
  OpenHook before_writing_;
  std::optional<std::uint64_t> room_;  // nothing: no limit
  std::string foreign_;
  int foreign_appends_ = 0;
  bool sets_room_aside_ = false;
  int cut_refusal_ = 0;
  int close_failure_ = 0;
  int reading_opens_ = 0;
  int writes_ = 0;
  int first_short_write_ = 0;
  Sharing last_sharing_ = Sharing::kPlatformDefault;
};

}  // namespace quarveld::test

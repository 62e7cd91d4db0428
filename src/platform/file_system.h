// FileSystem: the disk as the text-file services see it.
//
// An abstract interface so that it can be swapped for tests: a wrapper can
// make a write go only part of the way, or change a listing between the two
// readings of a pass.  Failures are raised as RunError with the error number
// that the system's failure stands for (missing file 53, missing folder 76,
// refused access 75, disk full 61, ...).
//
// Paths are handed over as the configuration gives them: "\" or "/" between
// folders; a name that does not exist as written is looked up without regard
// to case, folder by folder.  There are no share modes on this system, so
// every file is open to other programs while the run holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarveld {

// One open file.  Reading goes forward from the start; writing always goes to
// the file's end, so other programs' appends are never overwritten.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `size` bytes at the read position and moves it; 0 at the end.
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  // Reads up to `size` bytes at `offset`, leaving the read position alone.
  virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // Writes at the end of the file; gives how many bytes the system took,
  // which may be fewer than `size`.
  virtual std::size_t append(const char* buffer, std::size_t size) = 0;
  virtual std::uint64_t size() = 0;
  virtual void truncate(std::uint64_t length) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The absolute path of the current directory: "/" at the root, no trailing
  // separator otherwise.
  virtual std::string current_directory() = 0;
  // Opens an existing file for reading: 53 when it is missing, 76 when a
  // folder on the path is missing, 75 for a folder.
  virtual std::unique_ptr<File> open_for_reading(std::string_view path) = 0;
  // Opens a file for writing, creating it empty (with the name as written)
  // when it is missing: 76 when its folder is missing, 75 when it is a folder
  // or read-only (no write permission for anybody), 70 on a read-only disk.
  virtual std::unique_ptr<File> open_for_writing(std::string_view path) = 0;
};

// The real disk.  Relative paths are taken from `root` when it is given (an
// absolute folder, for runs in a test folder), else from the process's
// current directory.
std::unique_ptr<FileSystem> make_system_file_system(std::string root = {});

}  // namespace quarveld

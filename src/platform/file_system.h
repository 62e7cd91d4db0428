// FileSystem: the disk as the text-file services see it.
//
// An abstract interface so that it can be swapped for tests: a wrapper can
// make a write go only part of the way, or change a listing between the two
// readings of a pass.  Failures are raised as RunError with the error number
// that the system's failure stands for (missing file 53, missing folder 76,
// refused access 75, disk full 61, ...).
//
// Paths are handed over as the program forms them and as the configuration
// gives them; each system says which separator it puts between folders and
// how it reads the paths it is given (see its -posix or -win32 file).  Each
// open says what other programs may do with the file meanwhile; a system
// without share modes leaves every file open to them.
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

// What a path names, as found without opening, creating or changing
// anything: for checks made before a run.
struct PathFacts {
  enum class Kind { kMissing, kFile, kFolder, kOther };
  Kind kind = Kind::kMissing;
  // The error number that open_for_writing would raise for the path, 0 when
  // it would succeed (creating a missing file in a folder that exists).
  int write_error = 0;
};

// The names one reading of a folder found, for a check that looks up many
// names there: a name it does not hold cannot be opened in that folder.
class FolderIndex {
 public:
  virtual ~FolderIndex() = default;
  // False when no entry of the folder answers to `name`, exactly or without
  // regard to case, as the opens look names up.
  virtual bool may_hold(std::string_view name) const = 0;
};

// What other programs may do with a file while the run holds it open.
enum class Sharing {
  kPlatformDefault,  // whatever the system grants when nothing is asked for
  kReadWrite,        // they may read and write it (the BBS holds its listings open)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The separator that the program puts between folders in this system's
  // paths, and whether a character of a path ends a folder name (the
  // separator, and any other this system reads as one).
  virtual char separator() const = 0;
  virtual bool is_separator(char c) const = 0;
  // The absolute path of the current directory, in this system's form: its
  // root ends with the separator, any other folder does not.
  virtual std::string current_directory() = 0;
  // Opens an existing file for reading: 53 when it is missing, 76 when a
  // folder on the path is missing, 75 for a folder.
  virtual std::unique_ptr<File> open_for_reading(std::string_view path, Sharing sharing) = 0;
  // Opens a file for writing, creating it empty (with the name as written)
  // when it is missing: 76 when its folder is missing, 75 when it is a folder
  // or read-only, 70 on a write-protected disk.
  virtual std::unique_ptr<File> open_for_writing(std::string_view path, Sharing sharing) = 0;
  // Looks the path up as the opens do, and touches nothing: no file is
  // opened, created, cut or locked, and no time stamp changes.
  virtual PathFacts examine(std::string_view path) = 0;
  // Reads the entries of the folder `path` once (looked up as the opens
  // do); null when it is not a folder that can be read.
  virtual std::unique_ptr<FolderIndex> index_folder(std::string_view path) = 0;
};

// The real disk.  Relative paths are taken from `root` when it is given (an
// absolute folder, for runs in a test folder), else from the process's
// current directory.
std::unique_ptr<FileSystem> make_system_file_system(std::string root = {});

}  // namespace quarveld

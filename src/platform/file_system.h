// FileSystem: the file system as the text-file services see it.
//
// An abstract interface so that it can be swapped for tests: a wrapper can
// make a write go only part of the way, or change a listing between the two
// readings of a pass.  Failures are raised as RunError with the error number
// that the system's failure stands for (missing file 53, missing folder 76,
// refused access 75, disk full 61, ...).
//
// Paths are handed over as the program forms them and as the configuration
// gives them; each system says which separator it puts between folders and
// how it reads the paths it is given (see its -posix or -win32 file).  A
// relative path is taken from the current directory itself, never rebuilt
// from its name.  Each open says what other programs may do with the file
// meanwhile; a system without share modes leaves every file open to them.
// No open waits: what an open finds is checked before it is used, so a pipe
// or a terminal where a listing should be is refused instead of read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_error.h"

namespace quarveld {

// Which file a path or an open file is, the same for every path that opens
// the same file (another spelling, a link): its volume and its number there.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileId&) const = default;
};

// How a lock call takes its lock.
enum class LockMode {
  // A lock that only one holder at a time can have: 70 when another holds
  // it (another open of the same file, in this process too).
  kExclusive,
  // The file descriptor or handle an exclusive lock keeps open, without the
  // lock: for a check, which must need as many files as a run does and must
  // never keep a run out.
  kOpenOnly,
};

// A lock on a file or folder, held for as long as it lives (with the file
// descriptor, handle or named object it keeps).
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Which file it locks; nothing where the system cannot tell.
  virtual std::optional<FileId> id() const { return std::nullopt; }
};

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
  // The error number of what stopped the last append that took fewer bytes
  // than it was given: the system's failure after the part it took (57 for
  // an I/O error, 61 for no room or a file past its size limit), 61 where
  // the system took fewer without a failure.  The same failure has the
  // same number whether or not part of the bytes reached the disk.
  virtual int short_write_error() const { return err::kDiskFull; }
  // Writes over the file from `offset` on, for a file opened with
  // open_for_update; gives how many bytes the system took.  A file opened
  // otherwise takes none.
  virtual std::size_t write_at(std::uint64_t /*offset*/, const char* /*buffer*/,
                               std::size_t /*size*/) {
    return 0;
  }
  virtual std::uint64_t size() = 0;
  virtual void truncate(std::uint64_t length) = 0;
  // The file's last byte (0 to 255), kBareLf when it is an LF without a CR
  // before it (a line ended as on Linux, which a DOS text file does not take
  // for a line end), or -1 when the file is empty; `end` is its length as
  // looked up before.  An end in the middle of a line may be another
  // program's line that is being appended: it is looked at once more, at
  // the length as it now stands.
  static constexpr int kBareLf = 0x100 | '\n';
  virtual int last_byte(std::uint64_t end) {
    int last = byte_before(end);
    if (last < 0 || last == '\n' || last == kBareLf) return last;
    std::uint64_t now = size();
    return now > end ? byte_before(now) : last;
  }
  // Has the file system set room aside for `size` bytes from offset `from` on,
  // without changing the file's length, so that writing them there cannot
  // stop part of the way for want of room: raises 61 when it has no such
  // room.  Does nothing where the file system cannot set room aside.
  virtual void reserve(std::uint64_t /*from*/, std::size_t /*size*/) {}
  // Locks the file as `mode` says, and gives the lock: it lasts while that
  // lives, even after this File is closed.  An exclusive lock raises 70
  // when another holder has it.  Null where the file system has no locks,
  // or the lock keeps nothing open (kOpenOnly).
  virtual std::unique_ptr<FileLock> lock(LockMode /*mode*/) { return nullptr; }
  // Which file on a disk this is; nothing for a device, or where the
  // system cannot tell.
  virtual std::optional<FileId> id() { return std::nullopt; }
  // Closes the file now and raises what the system answers: a disk that
  // writes late (a network or user-space file system, a quota) may report
  // only here that bytes taken before were lost: 61 when it had no room,
  // 57 for any other failure.  The file is closed either way; reading or
  // writing it afterwards is not allowed, and destroying it closes nothing
  // more.  A File that is destroyed without close() is closed unlooked at.
  virtual void close() {}

 private:
  // The last two bytes before `end` are read at once: an LF is judged by
  // the byte before it.
  int byte_before(std::uint64_t end) {
    if (end == 0) return -1;
    char bytes[2] = {0, 0};
    std::size_t want = end >= 2 ? 2 : 1;
    if (read_at(end - want, bytes, want) != want) return -1;
    int last = static_cast<unsigned char>(bytes[want - 1]);
    if (last == '\n' && (want == 1 || bytes[0] != '\r')) return kBareLf;
    return last;
  }
};

// What a path names, as found without opening, creating or changing
// anything: what a writing open looks at before it opens, and what a check
// reports.
struct PathFacts {
  enum class Kind { kMissing, kFile, kFolder, kOther };
  Kind kind = Kind::kMissing;
  // The error number that open_for_writing would raise for the path, 0 when
  // it would succeed (creating a missing file in a folder that exists, or
  // the missing file a link names in a folder that exists).  The run raises
  // it before it opens the target, so a check that reports it says what the
  // run does.
  int write_error = 0;
  // A file that may only grow (an append-only file): cutting it is refused.
  bool may_only_grow = false;
  // The write_error is another program's: it holds the file open and
  // shares it with no writer (a system where a file's share mode refuses
  // other opens).
  bool held_elsewhere = false;
  // Whether this process may read the file.  One it may write but not read
  // is opened for writing only: emptying it and writing needs nothing more,
  // appending to it needs to see how it ends.
  bool readable = true;
  // A link whose file is missing: the open creates the file that it names,
  // where that file's folder is there.
  bool dangling_link = false;
  // Which file the path names.  Empty when nothing is there, or when the
  // system cannot tell.
  using FileId = quarveld::FileId;
  std::optional<FileId> id;
};

// The names one reading of a folder found, for a check that looks up many
// names there: a name it does not hold cannot be opened in that folder.
class FolderIndex {
 public:
  virtual ~FolderIndex() = default;
  // False when no entry of the folder answers to `name`, exactly or without
  // regard to case, as the opens look names up, and the name as written
  // names nothing there either (a file system may list less than it holds).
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
  // Opens an existing regular file for reading: 53 when it is missing, 76
  // when a folder on the path is missing (or the path loops or runs through
  // a file), 75 for anything but a regular file (a folder, a pipe, a
  // terminal, a device), 64 for a name no file can have.
  virtual std::unique_ptr<File> open_for_reading(std::string_view path, Sharing sharing) = 0;
  // Opens a file for writing, creating it empty (with the name as written)
  // when it is missing, and the file a symbolic link names when that is
  // missing: 76 and 64 as above, 75 when it is a folder, a pipe, a socket
  // or a terminal, or read-only, 70 on a write-protected disk.  A file its
  // user may write but not read is opened for writing only.  A file this
  // open creates is writable to its owner, whatever the umask.  A device
  // that is not a terminal (the null device) may be written.
  virtual std::unique_ptr<File> open_for_writing(std::string_view path, Sharing sharing) = 0;
  // Opens a regular file for reading and for writing anywhere in it
  // (File::write_at, truncate), not at its end: a record the program keeps
  // of its own, or a file it cuts back.  With `create` a missing file is
  // created empty, writable to its owner; without, that is 53.  Otherwise
  // as open_for_writing, but anything that is not a regular file, a device
  // too, is 75.  Null where the system cannot write a file in place.
  virtual std::unique_ptr<File> open_for_update(std::string_view /*path*/, bool /*create*/) {
    return nullptr;
  }
  // Looks the path up as the opens do, and touches nothing: no file is
  // created, cut or locked, and no time stamp changes.  A file is opened
  // only where the system tells another program's share mode in no other
  // way, as the writing open opens it, and closed at once, unwritten.
  virtual PathFacts examine(std::string_view path) = 0;
  // The path of the file that `path` opens, as the file system holds it,
  // for a command the user is told to type: looked up as the opens do, each
  // name as its folder holds it, between the separators the opens take
  // (on a system whose names differ only in case there, the path as
  // given).  `path` itself when nothing is there.  Touches nothing, as
  // examine.
  virtual std::string found_path(std::string_view path) = 0;
  // Reads the entries of the folder `path` once (looked up as the opens
  // do); null when it is not a folder that can be read.
  virtual std::unique_ptr<FolderIndex> index_folder(std::string_view path) = 0;
  // Locks the current directory itself (the folder, whatever happens to the
  // files in it) as `mode` says: 70 when another holder has the exclusive
  // lock.  Null where the system cannot lock a folder (the caller then
  // locks a file instead), or the lock keeps nothing open (kOpenOnly).
  virtual std::unique_ptr<FileLock> lock_current_directory(LockMode /*mode*/) { return nullptr; }
  // Locks the file at `path` (looked up as the opens do) as File::lock
  // does, without writing, cutting or creating anything: 70 when another
  // holder has the exclusive lock.  For a missing file, where a lock takes
  // a file descriptor, gives one set aside for the lock of the file a pass
  // creates (it locks nothing and has no id), so that locking it then
  // needs no descriptor more.  A shortage of descriptors or memory raises
  // its error number (67, 7).  Null when there is no file on a disk there
  // (a folder, a device), or it cannot be opened or locked otherwise
  // (whoever opens it later meets that), or the lock keeps nothing open
  // (kOpenOnly).
  virtual std::unique_ptr<FileLock> lock_file(std::string_view /*path*/, LockMode /*mode*/) {
    return nullptr;
  }
};

// The system's own file system.  Relative paths are taken from the
// process's current directory.
std::unique_ptr<FileSystem> make_system_file_system();

}  // namespace quarveld

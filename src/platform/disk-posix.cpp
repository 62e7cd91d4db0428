// The file system of a POSIX system: files, folders and their locks, behind
// FileSystem (file_system.h).  What POSIX leaves to each system (statx,
// fallocate, the list of device drivers, error codes beyond POSIX's) is in
// that system's own file, system-linux.cpp, declared in system-posix.h.
//
// Its divisions, in this order:
//   1. Error numbers: an errno as the program's error number.
//   2. Names: a configured path as this system names it ("\" as "/"), and
//      the lookup without regard to case (name_lookup.h) over its folders.
//   3. Opens and creates: opening without waiting, the permission bits as
//      the PC's read-only attribute, the target created.
//   4. Open files: reading, appending at the end, cutting, room set aside.
//   5. Locks: flock on a file's or the current directory's descriptor.
//   6. What --check examines: what a path names and whether a writing open
//      would be refused, and the names a folder holds, found without
//      opening anything for writing.
//   7. The file system: FileSystem's calls, made of the divisions above.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/file_system.h"
#include "platform/name_lookup.h"
#include "platform/system-posix.h"

namespace quarveld {

namespace {

// ===========================================================================
// 1. Error numbers.
//
// The codes every POSIX system has are read here; those only some systems
// have in the system's own file (posix::own_error_number).

// The error number for a failure (an errno) while reading or writing: 57
// for a code that names nothing closer.
int error_number(int system_error) {
  switch (system_error) {
    case EACCES:
    case EPERM:
    case EISDIR:
      return err::kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
      return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOMEM:
      return err::kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return err::kDeviceUnavailable;
    // A path that loops, or runs through a file as if it were a folder,
    // leads nowhere: the folder it names is missing.
    case ENOTDIR:
    case ELOOP:
      return err::kPathNotFound;
    case ENAMETOOLONG:
      return err::kBadFileName;
    // The medium itself failed: a sector the drive cannot read, data whose
    // check sum is wrong.
    case ENODATA:
    case EBADMSG:
      return err::kDiskMediaError;
    default: {
      int own = posix::own_error_number(system_error);
      return own != 0 ? own : err::kDeviceIoError;
    }
  }
}

// The error number for a failed close: a file system that writes late
// reports there what it could not write: 61 when it had no room or the
// file grew past its limit, 57 otherwise.
int close_error_number(int system_error) {
  return error_number(system_error) == err::kDiskFull ? err::kDiskFull : err::kDeviceIoError;
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder `path` is in: "." for a name alone, "/" for a name in the root.
std::string parent_folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The error number for a failed open of `path`: a missing file (53) and a
// missing folder (76) are told apart by looking at the folder.  A socket
// cannot be opened at all; it is refused (75) as anything that is not a
// file.
int open_error_number(int system_error, const std::string& path) {
  if (system_error == ENOENT) {
    return is_folder(parent_folder(path)) ? err::kFileNotFound : err::kPathNotFound;
  }
  struct stat st {};
  if (system_error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    return err::kPathFileAccessError;
  }
  return error_number(system_error);
}

struct stat status_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw RunError(error_number(errno));
  return st;
}

// ===========================================================================
// 2. Names.
//
// A configured path may come from a PC: "\" between folders, and names in
// another case than the file system's.  It is opened as written when it exists
// so, else as the lookup without regard to case finds it.

// No file name here can hold a NUL byte; the system would read the path
// only up to it and open another file.
bool nameable(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

bool is_separator_here(char c) {
  return c == '/' || c == '\\';
}

// `path` as this system names it, every name as written: "/" between
// folders, no empty names, a trailing separator kept (it names a folder),
// "." for an empty path.  A relative path stays relative to the current
// directory.
std::string written_path(std::string_view path) {
  std::string result;
  if (!path.empty() && is_separator_here(path.front())) result.push_back('/');
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator_here(path[end])) ++end;
    if (end > start) {
      result.append(path.substr(start, end - start));
      result.push_back('/');
    }
    start = end + 1;
  }
  bool folder = !path.empty() && is_separator_here(path.back());
  if (!folder && result.size() > 1) result.pop_back();
  if (result.empty()) result.push_back('.');
  return result;
}

struct CloseFolder {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
// A folder open for reading its entries; closed however its reading ends.
using OpenFolder = std::unique_ptr<DIR, CloseFolder>;

// Opens `folder` (empty: the current directory) for reading its entries,
// closed on exec; null when it is not a folder that can be read.
OpenFolder open_folder(const std::string& folder) {
  const char* name = folder.empty() ? "." : folder.c_str();
  Descriptor fd;
  do {
    fd = Descriptor(::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  } while (!fd && errno == EINTR);
  if (!fd) return nullptr;
  DIR* dir = ::fdopendir(fd.get());
  if (dir == nullptr) return nullptr;  // the descriptor closes with fd
  fd.release();                        // the folder stream has it now
  return OpenFolder(dir);
}

// The names of the entries of `folder` (empty: the current directory);
// false when it is not a folder that can be read.  Names are bytes here,
// the PC's as they came.
bool folder_entries(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  OpenFolder dir = open_folder(folder);
  if (dir == nullptr) return false;
  while (dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
  return true;
}

// The two calls the lookup makes, on this system.
class PosixFolders : public FolderLister {
 public:
  bool is_separator(char c) const override { return c == '/'; }
  bool exists(const std::string& path) const override {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  }
  bool list(const std::string& folder, std::vector<std::string>& names) const override {
    return folder_entries(folder, names);
  }
};

// `path` as this system names it, each name that does not exist as written
// matched without regard to case (name_lookup.h).
std::string resolve_path(std::string_view path) {
  std::string written = written_path(path);
  return dos_lookup(written, written.front() == '/' ? 1 : 0, PosixFolders());
}

// Asks `status_at` (0, or -1 with errno set) about `path` as written, and
// when that fails about the path the lookup finds, if it is another one: a
// path that is there as written is what the lookup gives, as the lookup
// looks up only the names that are not there.  Leaves `real` the path last
// asked about and errno its failure.
template <typename StatusAt>
int status_found(std::string_view path, std::string& real, StatusAt status_at) {
  real = written_path(path);
  if (status_at(real) == 0) return 0;
  int written_error = errno;
  std::string looked_up = resolve_path(path);
  if (looked_up == real) {
    errno = written_error;  // the same path, asked again: the same answer
    return -1;
  }
  real = std::move(looked_up);
  return status_at(real);
}

// ===========================================================================
// 3. Opens and creates.
//
// Permission bits stand for the read-only attribute of a PC.  A target that
// is missing is created, with the name as written; one that is a symbolic
// link to a missing file has that file created, as a shell's ">" does.  A
// file the run creates is its own to write: when the umask gave its owner
// no write bit, the owner gets it.

// Opens `real` without waiting, closed on exec and never the process's
// controlling terminal: a pipe with no writer or a line with no carrier
// would otherwise hold the run for ever.  Whoever calls checks what was
// opened and then lets the file wait again, as files normally do.  Creates
// with mode 0666 (less the umask) when `flags` say so.  Gives the
// descriptor, or none with errno set.
Descriptor open_now(const std::string& real, int flags) {
  for (;;) {
    int fd = ::open(real.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return Descriptor(fd);
  }
}

// Opens configured paths, keeping the lookup's last answer so that a
// pass's second opening of a listing looks nothing up.
class NameCache {
 public:
  // Opens `path` as written when it exists so; else as the lookup finds
  // it.  The lookup's answer is kept for the path it was made for and tried
  // first the next time; a kept answer that no longer opens is looked up
  // again.  Raises 64 for a path no name can hold.  Gives the descriptor,
  // or none with errno set and `real` the path that failed.
  Descriptor open(std::string_view path, int flags, std::string& real) {
    if (!nameable(path)) throw RunError(err::kBadFileName);
    real = written_path(path);
    Descriptor fd = open_now(real, flags);
    if (fd || errno != ENOENT) return fd;
    if (found_.written == real) {
      fd = open_now(found_.real, flags);
      if (fd || errno != ENOENT) {
        real = found_.real;
        return fd;
      }
    }
    std::string looked_up = resolve_path(path);
    if (looked_up == real) {
      errno = ENOENT;
      return Descriptor();
    }
    found_ = {real, looked_up};
    real = looked_up;
    return open_now(real, flags);
  }

 private:
  // The last path that needed the lookup, as written and as found.
  struct Found {
    std::string written;
    std::string real;
  } found_;
};

// A file that grants nobody write access is read-only, as the read-only
// attribute is on a PC: refused for writing even to the superuser.
bool read_only(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The file a symbolic link at `path` names, when the link is there and
// that file is not: through a chain of links, the name the last one names,
// which is where a create makes the file.  Nothing otherwise.
std::optional<std::string> dangling_link(const std::string& path) {
  std::string at = path;
  // As many links as the system follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // Nothing where the last link points: the name a create makes.
      if (hop == 0 || errno != ENOENT) return std::nullopt;
      return at;
    }
    if (!S_ISLNK(st.st_mode)) return std::nullopt;
    std::string named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(at.c_str(), named.data(), named.size());
    if (n < 0 || static_cast<std::size_t>(n) >= named.size()) return std::nullopt;
    named.resize(static_cast<std::size_t>(n));
    // A relative link is read from the folder that holds it.
    if (!named.empty() && named.front() != '/') {
      std::size_t slash = at.find_last_of('/');
      if (slash != std::string::npos) named.insert(0, at.substr(0, slash + 1));
    }
    at = std::move(named);
  }
  return std::nullopt;
}

// Opens `real` with `flags`, creating it when it is missing (`created`
// then says so); when another program creates it first, that file is
// opened.  A link to a missing file has that file created; where the
// link's folder is missing, that is 76.  A file that another program keeps
// removing and making anew gets a few tries, never an endless loop.
// `missing`: an open of `real` with `flags` has just found nothing there, so
// the first try creates it at once.  Raises the open's error number.
Descriptor open_or_create(const std::string& real, int flags, bool& created, bool missing = false) {
  constexpr int kTries = 8;
  for (int attempt = 1;; ++attempt) {
    Descriptor fd;
    if (attempt == 1 && missing) {
      errno = ENOENT;
    } else {
      fd = open_now(real, flags);
    }
    if (fd) return fd;
    if (errno == ENOENT && attempt <= kTries) {
      fd = open_now(real, flags | O_CREAT | O_EXCL);
      if (fd) {
        created = true;
        return fd;
      }
      // An exclusive create refuses any link, also one whose file is
      // missing; a plain create makes the file the link names.  Anything
      // else that is there now was made meanwhile: it is opened next time.
      if (errno == EEXIST) {
        if (!dangling_link(real)) continue;
        fd = open_now(real, flags | O_CREAT);
        if (fd) {
          created = true;
          return fd;
        }
        if (errno == ENOENT) throw RunError(err::kPathNotFound);
      }
    }
    throw RunError(open_error_number(errno, real));
  }
}

// Gives the file open as `fd`, which this run created, its owner's write
// bit when the umask left it out, so that the run's later passes and later
// runs may open it again.  A file system without permission bits leaves
// the file as it is.
void give_owner_write(const Descriptor& fd, const struct stat& st) {
  if ((st.st_mode & S_IWUSR) != 0) return;
  if (::fchmod(fd.get(), (st.st_mode & 07777) | S_IWUSR) != 0) {
    // No permission bits to give: the file stays as it is.
  }
}

void stop_not_waiting(int fd, int flags) {
  if (::fcntl(fd, F_SETFL, flags) != 0) throw RunError(error_number(errno));
}

// ===========================================================================
// 4. Open files.

// Which file on a disk `st` describes; nothing for anything but a file.
std::optional<FileId> file_id(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A second descriptor of the same open file, closed on exec.
Descriptor duplicate(int fd) {
  Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) throw RunError(error_number(errno));
  return copy;
}

bool take_flock(const Descriptor& fd);
std::unique_ptr<FileLock> lock_descriptor(Descriptor fd, LockMode mode);

class PosixFile : public File {
 public:
  // `id`: the file's identity when the open looked it up already (an open
  // descriptor's never changes).
  explicit PosixFile(Descriptor fd, std::optional<FileId> id = std::nullopt)
      : descriptor_(std::move(fd)), fd_(descriptor_.get()), id_(id) {}
  // `st`: the fstat the open made of `fd`.  An open descriptor's identity
  // and file type never change; its length is handed to the first size()
  // asked before anything else is done with the file (an fstat again, with
  // no call of this file's in between, asks the same question of the same
  // moment).
  PosixFile(Descriptor fd, const struct stat& st)
      : descriptor_(std::move(fd)),
        fd_(descriptor_.get()),
        id_(file_id(st)),
        regular_(S_ISREG(st.st_mode)),
        opened_size_(static_cast<std::uint64_t>(st.st_size)) {}

  std::size_t read(char* buffer, std::size_t size) override {
    opened_size_.reset();
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    opened_size_.reset();
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

  std::size_t append(const char* buffer, std::size_t size) override {
    opened_size_.reset();
    std::size_t taken = 0;
    short_write_error_ = err::kDiskFull;
    while (taken < size) {
      ssize_t n = ::write(fd_, buffer + taken, size - taken);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        short_write_error_ = error_number(errno);
        if (taken > 0) return taken;  // the short write itself is the failure
        throw RunError(short_write_error_);
      }
      if (n == 0) break;
      taken += static_cast<std::size_t>(n);
    }
    return taken;
  }

  int short_write_error() const override { return short_write_error_; }

  std::size_t write_at(std::uint64_t offset, const char* buffer, std::size_t size) override {
    opened_size_.reset();
    std::size_t taken = 0;
    while (taken < size) {
      ssize_t n = ::pwrite(fd_, buffer + taken, size - taken, static_cast<off_t>(offset + taken));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (taken > 0) return taken;
        throw RunError(error_number(errno));
      }
      if (n == 0) break;
      taken += static_cast<std::size_t>(n);
    }
    return taken;
  }

  std::uint64_t size() override {
    if (std::optional<std::uint64_t> opened = std::exchange(opened_size_, std::nullopt)) {
      return *opened;
    }
    return static_cast<std::uint64_t>(status_of(fd_).st_size);
  }

  // The kernel shows another program's append page by page: a file that
  // ends in the middle of a line right on a page boundary may be one whose
  // append is half done.  Such an end is looked at again, 1 ms apart and 20
  // times at most, at the length as it then stands.
  int last_byte(std::uint64_t end) override {
    opened_size_.reset();
    static const std::uint64_t page = [] {
      long p = ::sysconf(_SC_PAGESIZE);
      return p > 0 ? static_cast<std::uint64_t>(p) : std::uint64_t{4096};
    }();
    constexpr int kLooks = 20;
    for (int look = 1;; ++look) {
      if (look > 1) end = size();
      int last = File::last_byte(end);
      if (last < 0 || last == '\n' || last == kBareLf || end % page != 0 || look == kLooks) {
        return last;
      }
      timespec pause{0, 1'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }

  void truncate(std::uint64_t length) override {
    opened_size_.reset();
    // A device such as /dev/full has no length to cut.
    if (!(regular_ ? *regular_ : S_ISREG(status_of(fd_).st_mode))) return;
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

  void reserve(std::uint64_t from, std::size_t size) override {
    opened_size_.reset();
    posix::reserve_room(fd_, from, size);
  }

  // The lock goes with a second descriptor of the file, which outlives
  // this File.  flock's lock belongs to the open file description, which
  // both descriptors share, so it is taken here and kept by the copy.
  std::unique_ptr<FileLock> lock(LockMode mode) override {
    opened_size_.reset();
    if (mode == LockMode::kExclusive && !take_flock(descriptor_)) return nullptr;
    return lock_descriptor(duplicate(fd_), LockMode::kOpenOnly);
  }

  std::optional<FileId> id() override { return id_ ? id_ : file_id(status_of(fd_)); }

  void close() override {
    opened_size_.reset();
    if (int failure = descriptor_.close()) throw RunError(close_error_number(failure));
  }

 private:
  Descriptor descriptor_;
  int fd_;  // the descriptor's number, for the calls
  std::optional<FileId> id_;
  std::optional<bool> regular_;  // whether it is a regular file, when known
  std::optional<std::uint64_t> opened_size_;
  int short_write_error_ = err::kDiskFull;
};

// The kernel's own file systems are refused (system-posix.h).  Whether a
// file is on one is a property of its file system, which the file's st_dev
// names: the st_dev values found to be ordinary file systems are kept, so
// that a file on one of them, whose st_dev its stat or fstat gave already,
// needs no statfs of its own.
class FileSystemKinds {
 public:
  // Whether the file open as `fd`, or at `path`, whose st_dev is `device`,
  // is on one of the kernel's own file systems.
  bool kernel(int fd, dev_t device) {
    return !ordinary(device) && remember(device, posix::file_system_kind(fd));
  }
  bool kernel(const std::string& path, dev_t device) {
    return !ordinary(device) && remember(device, posix::file_system_kind(path));
  }

 private:
  bool ordinary(dev_t device) const {
    return std::find(ordinary_.begin(), ordinary_.end(), device) != ordinary_.end();
  }
  // Keeps `device` when statfs found it ordinary; true for a kernel's own.
  bool remember(dev_t device, posix::FileSystemKind kind) {
    if (kind == posix::FileSystemKind::kOrdinary && ordinary_.size() < kKept) {
      ordinary_.push_back(device);
    }
    return kind == posix::FileSystemKind::kKernel;
  }

  // A run's files are on a few file systems; a few more are never kept.
  static constexpr std::size_t kKept = 16;
  std::vector<dev_t> ordinary_;
};

// ===========================================================================
// 5. Locks.
//
// A lock is flock's exclusive lock, taken without waiting, on a descriptor
// that the FileLock keeps open: the lock belongs to the open file
// description, so it lasts while that descriptor is open.  A check takes
// the same descriptor without the lock (LockMode::kOpenOnly), so that it
// needs as many descriptors as a run and keeps no run out; it looks whether
// a run holds a lock by taking it and giving it back at once.

// Takes flock's exclusive lock on `fd`: true, 70 when another open file
// has it, false on a file system without locks.  The holder may be a check
// that takes the lock for a moment to see whether a run holds it: the lock
// is asked for again, 2 ms apart, for 100 ms before it is given up.
bool take_flock(const Descriptor& fd) {
  constexpr int kTries = 50;
  for (int tries = 1;;) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks: the run goes on without.
    if (errno != EWOULDBLOCK) return false;
    if (tries++ == kTries) throw RunError(err::kPermissionDenied);
    timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// A descriptor kept open for the lock it carries.
class DescriptorLock : public FileLock {
 public:
  DescriptorLock(Descriptor fd, std::optional<FileId> id) : fd_(std::move(fd)), id_(id) {}
  std::optional<FileId> id() const override { return id_; }

 private:
  Descriptor fd_;
  std::optional<FileId> id_;
};

// Locks `fd`, opened for its lock alone, as `mode` says, and keeps it: no
// second descriptor is needed, so each lock costs one descriptor.  Null on
// a file system without locks.
std::unique_ptr<FileLock> lock_descriptor(Descriptor fd, LockMode mode) {
  if (mode == LockMode::kExclusive && !take_flock(fd)) return nullptr;
  std::optional<FileId> id = file_id(status_of(fd.get()));
  return std::make_unique<DescriptorLock>(std::move(fd), id);
}

// The same for a descriptor whose fstat `st` was made after its open: an
// open descriptor's identity never changes, so it is not asked again.
std::unique_ptr<FileLock> lock_descriptor(Descriptor fd, LockMode mode, const struct stat& st) {
  if (mode == LockMode::kExclusive && !take_flock(fd)) return nullptr;
  return std::make_unique<DescriptorLock>(std::move(fd), file_id(st));
}

// The current directory opened for its lock: a folder is locked through a
// descriptor of its own, opened for reading, so that the lock stays with the
// folder when its files are renamed, replaced or removed.  None where the
// folder may be entered but not read (mode 0711): the caller then locks a
// file instead, as on a file system without folder locks.
Descriptor open_current_directory() {
  Descriptor folder;
  do {
    folder = Descriptor(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  } while (!folder && errno == EINTR);
  if (!folder && errno != EACCES) throw RunError(error_number(errno));
  return folder;
}

// A descriptor that stands in for the lock of a file that is not there yet
// (a target that a pass creates): the lock takes its place when the file is
// made, so a run never needs a descriptor more for its lock once the target
// is open, and a check that takes it needs what a run needs.  It is the root
// folder opened for reading, or else a copy of a standard stream.
std::unique_ptr<FileLock> lock_to_come() {
  Descriptor fd = open_now("/", O_RDONLY | O_DIRECTORY);
  for (int stream = 0; !fd && errno != EMFILE && errno != ENFILE && stream <= 2; ++stream) {
    fd = Descriptor(::fcntl(stream, F_DUPFD_CLOEXEC, 0));
  }
  if (!fd) throw RunError(error_number(errno));
  return std::make_unique<DescriptorLock>(std::move(fd), std::nullopt);
}

// Whether an open's errno says the process is short of descriptors or
// memory, not that the file refused it.
bool short_of_resources(int system_error) {
  return system_error == EMFILE || system_error == ENFILE || system_error == ENOMEM;
}

// Locks the file at `path` as `mode` says: a missing file by a descriptor
// that stands in for its lock (lock_to_come); nothing for anything but a
// regular file, as opening a device may do something (a serial line raises
// its modem lines).  A file its user may write but not read is opened for
// writing, which changes nothing of it.  A shortage of descriptors or memory
// ends the run with its error number: the lock is never skipped for it.
std::unique_ptr<FileLock> lock_file_at(std::string_view path, LockMode mode) {
  if (!nameable(path)) return nullptr;
  std::string real;
  struct stat st {};
  if (status_found(path, real, [&](const std::string& p) { return ::stat(p.c_str(), &st); }) != 0) {
    if (errno == ENOENT) return lock_to_come();
    if (short_of_resources(errno)) throw RunError(error_number(errno));
    return nullptr;  // whoever opens it meets the failure
  }
  if (!S_ISREG(st.st_mode)) return nullptr;
  Descriptor fd = open_now(real, O_RDONLY);
  if (!fd && errno == EACCES) fd = open_now(real, O_WRONLY);
  if (!fd) {
    if (errno == ENOENT) return lock_to_come();
    if (short_of_resources(errno)) throw RunError(error_number(errno));
    return nullptr;
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return lock_descriptor(std::move(fd), mode, st);
}

// ===========================================================================
// 6. What --check examines, found without opening, creating, cutting or
// locking anything and without changing a time stamp.

// Whether this process may use `path` as `mode` asks (R_OK, W_OK, X_OK):
// 0, or the error number of the refusal.  A file is opened for reading and
// writing; a file is created in a folder that may be written and searched.
int access_error(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return 0;
  return error_number(errno);
}

// Whether this process may both read and write `path`: one call where
// both are granted, the common answer, and the two refusals told apart
// otherwise.
void access_read_write(const std::string& path, bool& readable, int& write_error) {
  if (access_error(path, R_OK | W_OK) == 0) {
    readable = true;
    write_error = 0;
    return;
  }
  readable = access_error(path, R_OK) == 0;
  write_error = access_error(path, W_OK);
}

PathFacts examine_path(std::string_view path, FileSystemKinds& kinds) {
  PathFacts facts;
  if (!nameable(path)) {
    facts.write_error = err::kBadFileName;
    return facts;
  }
  std::string real;
  struct stat st {};
  bool may_only_grow = false;
  int found = status_found(
      path, real, [&](const std::string& p) { return posix::status_at(p, st, may_only_grow); });
  if (found != 0) {
    int saved = errno;
    facts.write_error = open_error_number(saved, real);
    // A missing file in a folder that exists is created by the open; so is
    // the file a link names (at the end of a chain of links), where that
    // file's folder exists.
    if (facts.write_error == err::kFileNotFound) {
      std::string folder = parent_folder(real);
      if (posix::file_system_kind(folder) == posix::FileSystemKind::kKernel) {
        facts.write_error = err::kPathFileAccessError;
        return facts;
      }
      if (std::optional<std::string> named = dangling_link(real)) {
        facts.dangling_link = true;
        folder = parent_folder(*named);
        if (!is_folder(folder)) {
          facts.write_error = err::kPathNotFound;
          return facts;
        }
      }
      facts.write_error = access_error(folder, W_OK | X_OK);
    }
    return facts;
  }
  facts.id = PathFacts::FileId{static_cast<std::uint64_t>(st.st_dev),
                               static_cast<std::uint64_t>(st.st_ino)};
  if (S_ISDIR(st.st_mode)) {
    facts.kind = PathFacts::Kind::kFolder;
    facts.write_error = err::kPathFileAccessError;
  } else if (kinds.kernel(real, st.st_dev)) {
    facts.kind = PathFacts::Kind::kOther;
    facts.write_error = err::kPathFileAccessError;
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
             (S_ISCHR(st.st_mode) && posix::is_terminal_device(st.st_rdev))) {
    facts.kind = PathFacts::Kind::kOther;
    facts.write_error = err::kPathFileAccessError;
  } else {
    facts.kind = S_ISREG(st.st_mode) ? PathFacts::Kind::kFile : PathFacts::Kind::kOther;
    // A file is written through a descriptor for writing only where it may
    // not be read; anything else is opened for reading and writing.
    if (read_only(st)) {
      facts.readable = access_error(real, R_OK) == 0;
      facts.write_error = err::kPathFileAccessError;
    } else if (S_ISREG(st.st_mode)) {
      access_read_write(real, facts.readable, facts.write_error);
    } else {
      facts.readable = access_error(real, R_OK) == 0;
      facts.write_error = access_error(real, R_OK | W_OK);
    }
    facts.may_only_grow = S_ISREG(st.st_mode) && may_only_grow;
  }
  return facts;
}

class PosixFolderIndex : public FolderIndex {
 public:
  PosixFolderIndex(std::string folder, const std::vector<std::string>& names)
      : folder_(std::move(folder)), names_(names) {}
  // A name the reading did not find may still open as written, as the open
  // tries it first: on a file system that lists less than it holds (an
  // automounter's folder, a medium that names its files only when asked).
  bool may_hold(std::string_view name) const override {
    if (names_.holds(name)) return true;
    std::string path = folder_ + "/" + std::string(name);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
  }

 private:
  std::string folder_;
  DosNames names_;
};

std::unique_ptr<FolderIndex> index_folder_at(std::string_view path) {
  if (!nameable(path)) return nullptr;
  std::string real = resolve_path(path);
  std::vector<std::string> names;
  // Reading refuses anything that is not a folder: no look before it.
  if (!folder_entries(real, names)) return nullptr;
  return std::make_unique<PosixFolderIndex>(real, names);
}

// ===========================================================================
// 7. The file system.

class PosixFileSystem : public FileSystem {
 public:
  std::string current_directory() override {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) throw RunError(error_number(errno));
      buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
  }

  // Configured paths may come from a PC, with "\\" between folders.
  char separator() const override { return '/'; }
  bool is_separator(char c) const override { return is_separator_here(c); }

  // There are no share modes here: every file stays open to other programs,
  // whatever sharing is asked for.
  std::unique_ptr<File> open_for_reading(std::string_view path, Sharing) override {
    std::string real;
    Descriptor fd = names_.open(path, O_RDONLY, real);
    if (!fd) throw RunError(open_error_number(errno, real));
    // Only a regular file is read: a pipe, a terminal or a device would
    // make the run wait for input, or read the keyboard.  A regular file
    // never waits, so it keeps the flag it was opened with.
    struct stat st = status_of(fd.get());
    if (!S_ISREG(st.st_mode) || kinds_.kernel(fd.get(), st.st_dev)) {
      throw RunError(err::kPathFileAccessError);
    }
    return std::make_unique<PosixFile>(std::move(fd), st);
  }

  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing) override {
    // O_APPEND: every line goes to the end as the file stands at that moment.
    constexpr int kFlags = O_RDWR | O_APPEND;
    std::string real;
    bool created = false;
    Descriptor fd = names_.open(path, kFlags, real);
    // A file its user may write but not read is opened for writing only.
    if (!fd && errno == EACCES) fd = names_.open(path, O_WRONLY | O_APPEND, real);
    bool missing = !fd && errno == ENOENT;
    // Nothing on the kernel's own file systems is written, nor created.
    if (missing && posix::file_system_kind(parent_folder(real)) == posix::FileSystemKind::kKernel) {
      throw RunError(err::kPathFileAccessError);
    }
    if (!fd) fd = open_or_create(real, kFlags, created, missing);
    struct stat st = status_of(fd.get());
    if (kinds_.kernel(fd.get(), st.st_dev)) throw RunError(err::kPathFileAccessError);
    if (S_ISREG(st.st_mode)) {
      if (created) {
        give_owner_write(fd, st);
      } else if (read_only(st)) {
        throw RunError(err::kPathFileAccessError);
      }
    } else if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
               ::isatty(fd.get())) {
      // A pipe fails the next pass's open and a terminal would receive the
      // listings' raw bytes; neither is a listing.
      throw RunError(err::kPathFileAccessError);
    } else {
      // A device: let it wait again, as files normally do.
      stop_not_waiting(fd.get(), kFlags);
    }
    return std::make_unique<PosixFile>(std::move(fd), st);
  }

  // Without O_APPEND, so that write_at writes where it is told.
  std::unique_ptr<File> open_for_update(std::string_view path, bool create) override {
    constexpr int kFlags = O_RDWR;
    std::string real;
    bool created = false;
    Descriptor fd = names_.open(path, kFlags, real);
    if (!fd && !create) throw RunError(open_error_number(errno, real));
    if (!fd) fd = open_or_create(real, kFlags, created, errno == ENOENT);
    struct stat st = status_of(fd.get());
    if (!S_ISREG(st.st_mode)) throw RunError(err::kPathFileAccessError);
    if (created) {
      give_owner_write(fd, st);
    } else if (read_only(st)) {
      throw RunError(err::kPathFileAccessError);
    }
    return std::make_unique<PosixFile>(std::move(fd), st);
  }

  PathFacts examine(std::string_view path) override { return examine_path(path, kinds_); }

  std::string found_path(std::string_view path) override {
    if (path.empty() || !nameable(path)) return std::string(path);
    std::string real = resolve_path(path);
    struct stat st {};
    return ::lstat(real.c_str(), &st) == 0 ? real : std::string(path);
  }

  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    return index_folder_at(path);
  }

  std::unique_ptr<FileLock> lock_current_directory(LockMode mode) override {
    Descriptor folder = open_current_directory();
    return folder ? lock_descriptor(std::move(folder), mode) : nullptr;
  }

  std::unique_ptr<FileLock> lock_file(std::string_view path, LockMode mode) override {
    return lock_file_at(path, mode);
  }

 private:
  NameCache names_;
  FileSystemKinds kinds_;
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<PosixFileSystem>();
}

}  // namespace quarveld

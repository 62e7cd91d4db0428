// The disk on a POSIX system, with the system's failures turned into the
// program's error numbers.

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/file_system.h"
#include "platform/path_lookup-posix.h"
#include "platform/write_facts-posix.h"

namespace quarveld {

namespace {

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_socket(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string parent_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The error number for a failure of the system while reading or writing.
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
    case ENOMEDIUM:
      return err::kDiskNotReady;
    // The medium itself failed: a sector the drive cannot read, data whose
    // check sum is wrong, a file system found damaged.
    case ENODATA:
    case EBADMSG:
    case EUCLEAN:
      return err::kDiskMediaError;
    default:
      return err::kDeviceIoError;
  }
}

// The error number for a failed open: a missing file and a missing folder
// are told apart by looking at the folder.  A socket cannot be opened at all;
// it is refused as any other thing that is not a file.
int open_error_number(int system_error, const std::string& path) {
  if (system_error == ENOENT) {
    return is_folder(parent_of(path)) ? err::kFileNotFound : err::kPathNotFound;
  }
  if (system_error == ENXIO && is_socket(path)) return err::kPathFileAccessError;
  return error_number(system_error);
}

// Whether the character device `device` is a terminal, told by the name of
// its driver in /proc/devices (tty, ttyS, ttyUSB, pts, console, ...), so that
// it can be said without opening the device: opening a serial line raises
// its modem lines.
bool is_terminal_device(dev_t device) {
  std::FILE* devices = std::fopen("/proc/devices", "r");
  if (devices == nullptr) return false;
  bool characters = false;
  bool terminal = false;
  char line[128];
  while (!terminal && std::fgets(line, sizeof line, devices) != nullptr) {
    std::string_view text(line);
    if (text.starts_with("Character devices:")) {
      characters = true;
      continue;
    }
    if (text.starts_with("Block devices:")) break;
    unsigned number = 0;
    char name[96] = {};
    if (!characters || std::sscanf(line, "%u %95s", &number, name) != 2) continue;
    if (number != major(device)) continue;
    std::string_view driver(name);
    terminal = driver.starts_with("tty") || driver.starts_with("/dev/tty") || driver == "pts" ||
               driver == "/dev/console" || driver == "console" || driver == "/dev/ptmx" ||
               driver == "/dev/vc/0" || driver.starts_with("hvc");
  }
  std::fclose(devices);
  return terminal;
}

struct stat status_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw RunError(error_number(errno));
  return st;
}

// A second descriptor of the same open file, closed on exec.
int duplicate(int fd) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throw RunError(error_number(errno));
  return copy;
}

// A descriptor kept open for the lock it carries: a lock taken with flock
// belongs to the open file, so it lasts while any descriptor of it is open.
class DescriptorHold : public FileHold {
 public:
  explicit DescriptorHold(int fd) : fd_(fd) {}
  ~DescriptorHold() override { ::close(fd_); }
  DescriptorHold(const DescriptorHold&) = delete;
  DescriptorHold& operator=(const DescriptorHold&) = delete;

 private:
  int fd_;
};

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  int descriptor() const { return fd_; }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

  std::size_t append(const char* buffer, std::size_t size) override {
    std::size_t taken = 0;
    while (taken < size) {
      ssize_t n = ::write(fd_, buffer + taken, size - taken);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        if (taken > 0) return taken;  // the short write itself is the failure
        throw RunError(error_number(errno));
      }
      if (n == 0) break;
      taken += static_cast<std::size_t>(n);
    }
    return taken;
  }

  std::uint64_t size() override { return static_cast<std::uint64_t>(status_of(fd_).st_size); }

  // Another program's append is copied into the file a page at a time, its
  // length growing with each page, so half done it ends on a page boundary.
  // An end anywhere else, or an LF, is the file's own; a byte other than LF
  // on a boundary is looked at again, for up to about 20 ms, until the end
  // moves on.
  int last_byte(std::uint64_t end) override {
    static const std::uint64_t page = [] {
      long p = ::sysconf(_SC_PAGESIZE);
      return p > 0 ? static_cast<std::uint64_t>(p) : std::uint64_t{4096};
    }();
    constexpr int kLooks = 20;
    for (int look = 1;; ++look) {
      if (look > 1) end = size();
      char byte = 0;
      if (end == 0 || read_at(end - 1, &byte, 1) != 1) return -1;
      if (byte == '\n' || end % page != 0 || look == kLooks) {
        return static_cast<unsigned char>(byte);
      }
      timespec pause{0, 1'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }

  void truncate(std::uint64_t length) override {
    // A device such as /dev/full has no length to cut.
    if (!S_ISREG(status_of(fd_).st_mode)) return;
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

  void reserve(std::uint64_t from, std::size_t size) override {
    if (size == 0) return;
    while (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                       static_cast<off_t>(size)) != 0) {
      if (errno == EINTR) continue;
      // No room: the write would stop part of the way.  Any other answer
      // (a device, a file system that cannot set room aside) leaves the
      // write to find out for itself.
      if (errno == ENOSPC || errno == EDQUOT) throw RunError(err::kDiskFull);
      return;
    }
  }

  std::unique_ptr<FileHold> hold_exclusively() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) throw RunError(err::kPermissionDenied);
      return nullptr;  // a file system without locks: the run goes on without
    }
    return std::make_unique<DescriptorHold>(duplicate(fd_));
  }

  std::unique_ptr<FileHold> keep_open() override {
    return std::make_unique<DescriptorHold>(duplicate(fd_));
  }

 private:
  int fd_;
};

// Opens without waiting: a pipe with no writer or a line with no carrier
// would otherwise hold the run for ever.  Whoever calls checks what was
// opened and then lets the file wait again, as files normally do.  Gives the
// descriptor, or -1 with errno set.
int open_now(const std::string& real, int flags) {
  for (;;) {
    int fd = ::open(real.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void stop_not_waiting(int fd, int flags) {
  if (::fcntl(fd, F_SETFL, flags) != 0) throw RunError(error_number(errno));
}

// A file that grants nobody write access is read-only, as the read-only
// attribute is on a PC: refused for writing even to the superuser.
bool read_only(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Whether this process may use `path` as `mode` asks (R_OK, W_OK, X_OK):
// 0, or the error number of the refusal.  A file is opened for reading and
// writing; a file is created in a folder that may be written and searched.
int access_error(const std::string& path, int mode) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return 0;
  return error_number(errno);
}

class PosixFolderIndex : public FolderIndex {
 public:
  PosixFolderIndex(std::string folder, std::vector<std::string> names)
      : folder_(std::move(folder)), names_(std::move(names)) {}
  // A name the reading did not find may still open as written, as the open
  // tries it first: on a file system that lists less than it holds (an
  // automounter's folder, a medium that names its files only when asked).
  bool may_hold(std::string_view name) const override {
    if (std::binary_search(names_.begin(), names_.end(), folded_name(name))) return true;
    std::string path = (folder_.empty() ? std::string(".") : folder_) + "/" + std::string(name);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
  }

 private:
  std::string folder_;
  std::vector<std::string> names_;  // folded and sorted
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root) : root_(std::move(root)) {}
  ~PosixFileSystem() override {
    for (const Created& c : created_) ::close(c.fd);
  }
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::string current_directory() override {
    if (!root_.empty()) return root_;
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
  bool is_separator(char c) const override { return c == '/' || c == '\\'; }

  // There are no share modes here: every file stays open to other programs,
  // whatever sharing is asked for.
  std::unique_ptr<File> open_for_reading(std::string_view path, Sharing) override {
    std::string real;
    int fd = open_found(path, O_RDONLY, real);
    if (fd < 0) throw RunError(open_error_number(errno, real));
    auto file = std::make_unique<PosixFile>(fd);
    // Only a regular file is read: a pipe, a terminal or a device would
    // make the run wait for input, or read the keyboard.  A regular file
    // never waits, so it keeps the flag it was opened with.
    if (!S_ISREG(status_of(fd).st_mode)) throw RunError(err::kPathFileAccessError);
    return file;
  }

  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing) override {
    // O_APPEND: every line goes to the end as the file stands at that moment.
    constexpr int kFlags = O_RDWR | O_APPEND;
    std::string real;
    bool created = false;
    int fd = open_found(path, kFlags, real);
    try {
      if (fd < 0) fd = open_or_create(real, kFlags, created);
    } catch (const RunError& e) {
      // Refused: it may be the target this run created without write
      // permission, which it still writes.
      if (e.number() == err::kPathFileAccessError) fd = reopen_created(real);
      if (fd < 0) throw;
    }
    auto file = std::make_unique<PosixFile>(fd);
    struct stat st = status_of(fd);
    if (S_ISREG(st.st_mode)) {
      // Read-only, but not to this run when the run created it: a umask
      // may have given the new file no write bit at all.
      if (read_only(st)) {
        if (created) {
          keep_created(fd, st);
        } else if (!created_here(st)) {
          throw RunError(err::kPathFileAccessError);
        }
      }
    } else if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
               ::isatty(fd)) {
      // A pipe fails the next pass's open and a terminal would receive the
      // listings' raw bytes; neither is a listing.
      throw RunError(err::kPathFileAccessError);
    } else {
      // A device: let it wait again, as files normally do.
      stop_not_waiting(fd, kFlags);
    }
    return file;
  }

  PathFacts examine(std::string_view path) override {
    PathFacts facts;
    if (!nameable(path)) {
      facts.write_error = err::kBadFileName;
      return facts;
    }
    std::string real = resolve_path(path, root_);
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
      int saved = errno;
      // A link whose file is missing: the open creates the file it names
      // where that file's folder is there, as a shell's ">" does.
      if (saved == ENOENT) {
        if (std::optional<std::string> end = dangling_link_end(real)) {
          facts.dangling_link = true;
          facts.write_error = is_folder(parent_of(*end))
                                  ? access_error(parent_of(*end), W_OK | X_OK)
                                  : err::kPathNotFound;
          return facts;
        }
      }
      facts.write_error = open_error_number(saved, real);
      // A missing file in a folder that exists is created by the open.
      if (facts.write_error == err::kFileNotFound) {
        facts.write_error = access_error(parent_of(real), W_OK | X_OK);
      }
      return facts;
    }
    facts.id = PathFacts::FileId{static_cast<std::uint64_t>(st.st_dev),
                                 static_cast<std::uint64_t>(st.st_ino)};
    if (S_ISDIR(st.st_mode)) {
      facts.kind = PathFacts::Kind::kFolder;
      facts.write_error = err::kPathFileAccessError;
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
               (S_ISCHR(st.st_mode) && is_terminal_device(st.st_rdev))) {
      facts.kind = PathFacts::Kind::kOther;
      facts.write_error = err::kPathFileAccessError;
    } else {
      facts.kind = S_ISREG(st.st_mode) ? PathFacts::Kind::kFile : PathFacts::Kind::kOther;
      // The target this run created is written to the end, whatever its mode.
      if (!created_here(st)) {
        facts.write_error =
            read_only(st) ? err::kPathFileAccessError : access_error(real, R_OK | W_OK);
      }
      facts.may_only_grow = S_ISREG(st.st_mode) && may_only_grow(real);
    }
    return facts;
  }

  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    if (!nameable(path)) return nullptr;
    std::string real = resolve_path(path, root_);
    std::vector<std::string> names;
    // Reading refuses anything that is not a folder: no look before it.
    if (!folded_entries(real, names)) return nullptr;
    return std::make_unique<PosixFolderIndex>(real, std::move(names));
  }

 private:
  // A file this disk created without any write permission (under a umask
  // that takes every write bit away), and a descriptor that still writes it.
  struct Created {
    dev_t device;
    ino_t inode;
    int fd;
  };

  // No file name here can hold a NUL byte; the system would read the path
  // only up to it and open another file.
  static bool nameable(std::string_view path) { return path.find('\0') == std::string_view::npos; }

  // Opens `path` as written when it exists so; else as the lookup without
  // regard to case finds it.  The lookup's answer is kept for the path it
  // was made for and tried first the next time, so that a pass's second
  // opening of a listing looks nothing up; a kept answer that no longer
  // opens is looked up again.  Gives the descriptor, or -1 with errno set
  // and `real` the path that failed.
  int open_found(std::string_view path, int flags, std::string& real) {
    if (!nameable(path)) throw RunError(err::kBadFileName);
    real = written_path(path, root_);
    int fd = open_now(real, flags);
    if (fd >= 0 || errno != ENOENT) return fd;
    if (found_.written == real) {
      fd = open_now(found_.real, flags);
      if (fd >= 0 || errno != ENOENT) {
        real = found_.real;
        return fd;
      }
    }
    std::string looked_up = resolve_path(path, root_);
    if (looked_up == real) {
      errno = ENOENT;
      return -1;
    }
    found_ = {real, looked_up};
    real = looked_up;
    return open_now(real, flags);
  }

  // Opens the file, creating it when it is missing: the one case where this
  // open is the one that made it.  When another program creates it first,
  // that file is opened.
  static int open_or_create(const std::string& real, int flags, bool& created) {
    for (;;) {
      int fd = open_now(real, flags);
      if (fd >= 0) return fd;
      if (errno == ENOENT) {
        fd = open_now(real, flags | O_CREAT | O_EXCL);
        if (fd >= 0) {
          created = true;
          return fd;
        }
        // A link whose file is missing is there, but opens as missing:
        // the file it names is created, as a shell's ">" creates it.
        if (errno == EEXIST && dangling_link_end(real)) {
          fd = open_now(real, flags | O_CREAT);
          if (fd >= 0) {
            created = true;
            return fd;
          }
          if (errno == ENOENT) throw RunError(err::kPathNotFound);
        } else if (errno == EEXIST) {
          continue;
        }
      }
      throw RunError(open_error_number(errno, real));
    }
  }

  // The file this disk created that `st` describes, or null.
  const Created* created_as(const struct stat& st) const {
    for (const Created& c : created_) {
      if (c.device == st.st_dev && c.inode == st.st_ino) return &c;
    }
    return nullptr;
  }
  bool created_here(const struct stat& st) const { return created_as(st) != nullptr; }

  void keep_created(int fd, const struct stat& st) {
    created_.push_back(Created{st.st_dev, st.st_ino, duplicate(fd)});
  }

  // A new descriptor of the file at `real` when it is one this disk created
  // and may no longer open by name; -1 otherwise.
  int reopen_created(const std::string& real) const {
    struct stat st {};
    if (created_.empty() || ::stat(real.c_str(), &st) != 0) return -1;
    const Created* c = created_as(st);
    return c != nullptr ? duplicate(c->fd) : -1;
  }

  std::string root_;
  std::vector<Created> created_;
  // The last path that needed the lookup, as written and as found.
  struct Found {
    std::string written;
    std::string real;
  } found_;
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system(std::string root) {
  return std::make_unique<PosixFileSystem>(std::move(root));
}

}  // namespace quarveld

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
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/descriptor-posix.h"
#include "platform/file_system.h"
#include "platform/path_lookup-posix.h"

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

// The error number for a failed close: a disk that writes late reports
// there what it could not write.
int close_error_number(int system_error) {
  return system_error == ENOSPC || system_error == EDQUOT ? err::kDiskFull : err::kDeviceIoError;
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
  Descriptor devices(::open("/proc/devices", O_RDONLY | O_CLOEXEC));
  if (!devices) return false;
  std::string all;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(devices.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  devices.close();
  bool characters = false;
  bool terminal = false;
  std::size_t start = 0;
  while (!terminal && start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    std::string_view text(line);
    if (text.starts_with("Character devices:")) {
      characters = true;
      continue;
    }
    if (text.starts_with("Block devices:")) break;
    unsigned number = 0;
    char name[96] = {};
    if (!characters || std::sscanf(line.c_str(), "%u %95s", &number, name) != 2) continue;
    if (number != major(device)) continue;
    std::string_view driver(name);
    terminal = driver.starts_with("tty") || driver.starts_with("/dev/tty") || driver == "pts" ||
               driver == "/dev/console" || driver == "console" || driver == "/dev/ptmx" ||
               driver == "/dev/vc/0" || driver.starts_with("hvc");
  }
  return terminal;
}

struct stat status_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw RunError(error_number(errno));
  return st;
}

// A second descriptor of the same open file, closed on exec.
Descriptor duplicate(int fd) {
  Descriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy) throw RunError(error_number(errno));
  return copy;
}

// A descriptor kept open for the lock it carries: a lock taken with flock
// belongs to the open file, so it lasts while any descriptor of it is open.
class DescriptorHold : public FileHold {
 public:
  DescriptorHold(Descriptor fd, std::optional<FileId> id) : fd_(std::move(fd)), id_(id) {}
  std::optional<FileId> id() const override { return id_; }

 private:
  Descriptor fd_;
  std::optional<FileId> id_;
};

// Which file on a disk `st` describes; nothing for anything but a file.
std::optional<FileId> file_id(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Takes the lock of `fd` that only one open file at a time can have: 70
// when another has it; null on a file system without locks.
std::unique_ptr<FileHold> hold(const Descriptor& fd) {
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) throw RunError(err::kPermissionDenied);
    return nullptr;  // a file system without locks: the run goes on without
  }
  return std::make_unique<DescriptorHold>(duplicate(fd.get()), file_id(status_of(fd.get())));
}

class PosixFile : public File {
 public:
  explicit PosixFile(Descriptor fd) : descriptor_(std::move(fd)), fd_(descriptor_.get()) {}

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

  std::unique_ptr<FileHold> hold_exclusively() override { return hold(descriptor_); }

  std::optional<FileId> id() override { return file_id(status_of(fd_)); }

  void close() override {
    if (int failure = descriptor_.close()) throw RunError(close_error_number(failure));
  }

 private:
  Descriptor descriptor_;
  int fd_;  // the descriptor's number, for the calls
};

// Opens without waiting: a pipe with no writer or a line with no carrier
// would otherwise hold the run for ever.  Whoever calls checks what was
// opened and then lets the file wait again, as files normally do.  Gives the
// descriptor, or none with errno set.
Descriptor open_now(const std::string& real, int flags) {
  for (;;) {
    int fd = ::open(real.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return Descriptor(fd);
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

// Whether this process may write to `path` (a file, or a folder to create a
// file in): 0, or the error number of the refusal.
int write_access_error(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return error_number(errno);
}

class PosixFolderIndex : public FolderIndex {
 public:
  explicit PosixFolderIndex(std::vector<std::string> names) : names_(std::move(names)) {}
  bool may_hold(std::string_view name) const override {
    return std::binary_search(names_.begin(), names_.end(), folded_name(name));
  }

 private:
  std::vector<std::string> names_;  // folded and sorted
};

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root) : root_(std::move(root)) {}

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
    Descriptor fd = open_found(path, O_RDONLY, real);
    if (!fd) throw RunError(open_error_number(errno, real));
    // Only a regular file is read: a pipe, a terminal or a device would
    // make the run wait for input, or read the keyboard.  A regular file
    // never waits, so it keeps the flag it was opened with.
    if (!S_ISREG(status_of(fd.get()).st_mode)) throw RunError(err::kPathFileAccessError);
    return std::make_unique<PosixFile>(std::move(fd));
  }

  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing) override {
    // O_APPEND: every line goes to the end as the file stands at that moment.
    constexpr int kFlags = O_RDWR | O_APPEND;
    std::string real;
    bool created = false;
    Descriptor fd = open_found(path, kFlags, real);
    if (!fd) fd = open_or_create(real, kFlags, created);
    struct stat st = status_of(fd.get());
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
    return std::make_unique<PosixFile>(std::move(fd));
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
      facts.write_error = open_error_number(saved, real);
      // A missing file in a folder that exists is created by the open; so
      // is the file a link names, where the link's folder exists.
      if (facts.write_error == err::kFileNotFound) {
        std::string folder = parent_of(real);
        if (std::optional<std::string> named = dangling_link(real)) {
          folder = parent_of(*named);
          if (!is_folder(folder)) {
            facts.write_error = err::kPathNotFound;
            return facts;
          }
        }
        facts.write_error = write_access_error(folder);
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
      facts.write_error = read_only(st) ? err::kPathFileAccessError : write_access_error(real);
    }
    return facts;
  }

  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    if (!nameable(path)) return nullptr;
    std::string real = resolve_path(path, root_);
    std::vector<std::string> names;
    // Reading refuses anything that is not a folder: no look before it.
    if (!folded_entries(real, names)) return nullptr;
    return std::make_unique<PosixFolderIndex>(std::move(names));
  }

  // A folder is locked through a descriptor of its own, opened for
  // reading; the lock stays with the folder when its files are renamed,
  // replaced or removed.
  std::unique_ptr<FileHold> hold_current_directory() override {
    std::string here = root_.empty() ? "." : root_;
    Descriptor folder;
    for (;;) {
      folder = Descriptor(::open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder || errno != EINTR) break;
    }
    if (!folder) throw RunError(error_number(errno));
    return hold(folder);
  }

  // Only a regular file is opened for its lock: opening a device may do
  // something (a serial line raises its modem lines).
  std::unique_ptr<FileHold> hold_file(std::string_view path) override {
    if (!nameable(path)) return nullptr;
    std::string real = resolve_path(path, root_);
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    Descriptor fd = open_now(real, O_RDONLY);
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return hold(fd);
  }

 private:
  // No file name here can hold a NUL byte; the system would read the path
  // only up to it and open another file.
  static bool nameable(std::string_view path) { return path.find('\0') == std::string_view::npos; }

  // Opens `path` as written when it exists so; else as the lookup without
  // regard to case finds it.  The lookup's answer is kept for the path it
  // was made for and tried first the next time, so that a pass's second
  // opening of a listing looks nothing up; a kept answer that no longer
  // opens is looked up again.  Gives the descriptor, or none with errno set
  // and `real` the path that failed.
  Descriptor open_found(std::string_view path, int flags, std::string& real) {
    if (!nameable(path)) throw RunError(err::kBadFileName);
    real = written_path(path, root_);
    Descriptor fd = open_now(real, flags);
    if (fd || errno != ENOENT) return fd;
    if (found_.written == real) {
      fd = open_now(found_.real, flags);
      if (fd || errno != ENOENT) {
        real = found_.real;
        return fd;
      }
    }
    std::string looked_up = resolve_path(path, root_);
    if (looked_up == real) {
      errno = ENOENT;
      return Descriptor();
    }
    found_ = {real, looked_up};
    real = looked_up;
    return open_now(real, flags);
  }

  // The file a symbolic link at `path` names, when the link is there and
  // that file is not; nothing otherwise.
  static std::optional<std::string> dangling_link(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    std::string named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), named.data(), named.size());
    if (n < 0 || static_cast<std::size_t>(n) >= named.size()) return std::nullopt;
    named.resize(static_cast<std::size_t>(n));
    if (!named.empty() && named.front() != '/') {
      std::size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) named.insert(0, path.substr(0, slash + 1));
    }
    return named;
  }

  // Opens the file, creating it when it is missing: the one case where this
  // open is the one that made it.  When another program creates it first,
  // that file is opened.  A symbolic link whose file is missing has that
  // file created, as a shell's ">" does; where the link's folder is
  // missing, that is 76.  Another program that creates and removes the file
  // again and again gets a few tries, never an endless loop.
  static Descriptor open_or_create(const std::string& real, int flags, bool& created) {
    constexpr int kTries = 8;
    for (int attempt = 1;; ++attempt) {
      Descriptor fd = open_now(real, flags);
      if (fd) return fd;
      if (errno == ENOENT && attempt <= kTries) {
        fd = open_now(real, flags | O_CREAT | O_EXCL);
        if (fd) {
          created = true;
          return fd;
        }
        if (errno == EEXIST && dangling_link(real)) {
          fd = open_now(real, flags | O_CREAT);
          if (fd) {
            created = true;
            return fd;
          }
          if (errno == ENOENT) throw RunError(err::kPathNotFound);
        }
        if (errno == EEXIST) continue;
      }
      throw RunError(open_error_number(errno, real));
    }
  }

  // A file this run created is its own to write: when the umask gave it no
  // write permission for its owner, the owner gets it, so that the run's
  // later passes (and later runs) can open it again.  Where the file system
  // keeps no such bits the file stays as it is.
  static void give_owner_write(const Descriptor& fd, const struct stat& st) {
    if ((st.st_mode & S_IWUSR) != 0) return;
    if (::fchmod(fd.get(), (st.st_mode & 07777) | S_IWUSR) != 0) {
      // A file system without permission bits: nothing to give.
    }
  }

  std::string root_;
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

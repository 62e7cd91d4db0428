// The disk on a POSIX system: its open files, its locks, and the opens that
// tie together the parts beside it (the error table, the name lookup and
// its cache, the write rules, the check's looks, the terminal test and the
// room set aside).

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include "base/run_error.h"
#include "platform/check_probes-posix.h"
#include "platform/disk_errors-posix.h"
#include "platform/file_system.h"
#include "platform/name_cache-posix.h"
#include "platform/name_lookup.h"
#include "platform/reserve_room-posix.h"
#include "platform/system-posix.h"
#include "platform/write_rules-posix.h"

namespace quarveld {

namespace {

using posix::error_number;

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

// Which file on a disk `st` describes; nothing for anything but a file.
std::optional<FileId> file_id(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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

// Keeps `fd` open, with whatever lock its open file carries.  A check
// keeps what a run's lock keeps, without the lock, so that it needs the
// descriptors a run needs.
std::unique_ptr<FileHold> keep(Descriptor fd) {
  std::optional<FileId> id = file_id(status_of(fd.get()));
  return std::make_unique<DescriptorHold>(std::move(fd), id);
}

// Takes the lock of `fd` that only one open file at a time can have: true,
// 70 when another has it, false on a file system without locks.
bool lock(const Descriptor& fd) {
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) throw RunError(err::kPermissionDenied);
    return false;  // a file system without locks: the run goes on without
  }
  return true;
}

// Locks `fd`, opened for its lock alone, and keeps it: no second descriptor
// is needed, so a run's locks cost one descriptor each.  Null on a file
// system without locks.
std::unique_ptr<FileHold> hold(Descriptor fd) {
  if (!lock(fd)) return nullptr;
  return keep(std::move(fd));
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

  std::size_t write_at(std::uint64_t offset, const char* buffer, std::size_t size) override {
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

  std::uint64_t size() override { return static_cast<std::uint64_t>(status_of(fd_).st_size); }

  // The kernel shows another program's append page by page: a file that
  // ends in the middle of a line right on a page boundary may be one whose
  // append is half done.  Such an end is looked at again, 1 ms apart and 20
  // times at most, at the length as it then stands.
  int last_byte(std::uint64_t end) override {
    static const std::uint64_t page = [] {
      long p = ::sysconf(_SC_PAGESIZE);
      return p > 0 ? static_cast<std::uint64_t>(p) : std::uint64_t{4096};
    }();
    constexpr int kLooks = 20;
    for (int look = 1;; ++look) {
      if (look > 1) end = size();
      int last = File::last_byte(end);
      if (last < 0 || last == '\n' || end % page != 0 || look == kLooks) return last;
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
    posix::reserve_room(fd_, from, size);
  }

  // The lock lives with a second descriptor of the file, which outlives
  // this File.
  std::unique_ptr<FileHold> hold_exclusively() override {
    if (!lock(descriptor_)) return nullptr;
    return keep(duplicate(fd_));
  }
  std::unique_ptr<FileHold> keep_open() override { return keep(duplicate(fd_)); }

  std::optional<FileId> id() override { return file_id(status_of(fd_)); }

  void close() override {
    if (int failure = descriptor_.close()) throw RunError(posix::close_error_number(failure));
  }

 private:
  Descriptor descriptor_;
  int fd_;  // the descriptor's number, for the calls
};

void stop_not_waiting(int fd, int flags) {
  if (::fcntl(fd, F_SETFL, flags) != 0) throw RunError(error_number(errno));
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root) : names_(std::move(root)) {}

  std::string current_directory() override {
    if (!root().empty()) return root();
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
    Descriptor fd = names_.open(path, O_RDONLY, real);
    if (!fd) throw RunError(posix::open_error_number(errno, real));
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
    Descriptor fd = names_.open(path, kFlags, real);
    if (!fd) fd = posix::open_or_create(real, kFlags, created);
    struct stat st = status_of(fd.get());
    if (S_ISREG(st.st_mode)) {
      if (created) {
        posix::give_owner_write(fd, st);
      } else if (posix::read_only(st)) {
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

  // Without O_APPEND, so that write_at writes where it is told.
  std::unique_ptr<File> open_for_update(std::string_view path, bool create) override {
    constexpr int kFlags = O_RDWR;
    std::string real;
    bool created = false;
    Descriptor fd = names_.open(path, kFlags, real);
    if (!fd && !create) throw RunError(posix::open_error_number(errno, real));
    if (!fd) fd = posix::open_or_create(real, kFlags, created);
    struct stat st = status_of(fd.get());
    if (!S_ISREG(st.st_mode)) throw RunError(err::kPathFileAccessError);
    if (created) {
      posix::give_owner_write(fd, st);
    } else if (posix::read_only(st)) {
      throw RunError(err::kPathFileAccessError);
    }
    return std::make_unique<PosixFile>(std::move(fd));
  }

  PathFacts examine(std::string_view path) override { return posix::examine_path(path, root()); }

  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    return posix::index_folder_at(path, root());
  }

  std::unique_ptr<FileHold> hold_current_directory() override {
    return hold(open_current_directory());
  }
  std::unique_ptr<FileHold> keep_current_directory() override {
    return keep(open_current_directory());
  }

  std::unique_ptr<FileHold> hold_file(std::string_view path) override {
    Descriptor fd = open_to_lock(path);
    return fd ? hold(std::move(fd)) : nullptr;
  }
  std::unique_ptr<FileHold> keep_file(std::string_view path) override {
    Descriptor fd = open_to_lock(path);
    return fd ? keep(std::move(fd)) : nullptr;
  }

 private:
  const std::string& root() const { return names_.root(); }

  // A folder is locked through a descriptor of its own, opened for
  // reading; the lock stays with the folder when its files are renamed,
  // replaced or removed.
  Descriptor open_current_directory() {
    std::string here = root().empty() ? "." : root();
    Descriptor folder;
    do {
      folder = Descriptor(::open(here.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } while (!folder && errno == EINTR);
    if (!folder) throw RunError(error_number(errno));
    return folder;
  }

  // The file at `path` opened for its lock, or none.  Only a regular file
  // is opened: opening a device may do something (a serial line raises its
  // modem lines).
  Descriptor open_to_lock(std::string_view path) {
    if (!posix::nameable(path)) return Descriptor();
    std::string real = resolve_path(path, root());
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Descriptor();
    Descriptor fd = posix::open_now(real, O_RDONLY);
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Descriptor();
    return fd;
  }

  posix::NameCache names_;
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system(std::string root) {
  return std::make_unique<PosixFileSystem>(std::move(root));
}

}  // namespace quarveld

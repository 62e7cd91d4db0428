// The disk on a POSIX system, with the system's failures turned into the
// program's error numbers.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "failure/run_error.h"
#include "platform/file_system.h"
#include "platform/path_lookup.h"

namespace quarveld {

namespace {

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    case ENOTDIR:
      return err::kPathNotFound;
    case ENAMETOOLONG:
      return err::kBadFileName;
    default:
      return err::kDeviceIoError;
  }
}

// The error number for a failed open: a missing file and a missing folder
// are told apart by looking at the folder.
int open_error_number(int system_error, const std::string& path) {
  if (system_error == ENOENT) {
    return is_folder(parent_of(path)) ? err::kFileNotFound : err::kPathNotFound;
  }
  return error_number(system_error);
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

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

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

  std::uint64_t size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw RunError(error_number(errno));
    return static_cast<std::uint64_t>(st.st_size);
  }

  void truncate(std::uint64_t length) override {
    // A device such as /dev/full has no length to cut.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw RunError(error_number(errno));
    if (!S_ISREG(st.st_mode)) return;
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno != EINTR) throw RunError(error_number(errno));
    }
  }

 private:
  int fd_;
};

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

  // Configured paths may come from a PC, with "\" between folders.
  char separator() const override { return '/'; }
  bool is_separator(char c) const override { return c == '/' || c == '\\'; }

  // There are no share modes here: every file stays open to other programs,
  // whatever sharing is asked for.
  std::unique_ptr<File> open_for_reading(std::string_view path, Sharing) override {
    std::string real = resolve_path(path, current_directory());
    int fd = open_checked(real, O_RDONLY);
    auto file = std::make_unique<PosixFile>(fd);
    refuse_folder(fd);
    return file;
  }

  std::unique_ptr<File> open_for_writing(std::string_view path, Sharing) override {
    std::string real = resolve_path(path, current_directory());
    // O_APPEND: every line goes to the end as the file stands at that moment.
    int fd = open_checked(real, O_RDWR | O_APPEND | O_CREAT);
    auto file = std::make_unique<PosixFile>(fd);
    refuse_folder(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw RunError(error_number(errno));
    if (read_only(st)) throw RunError(err::kPathFileAccessError);
    return file;
  }

  PathFacts examine(std::string_view path) override {
    std::string real = resolve_path(path, current_directory());
    PathFacts facts;
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) {
      int saved = errno;
      facts.write_error = open_error_number(saved, real);
      // A missing file in a folder that exists is created by the open.
      if (facts.write_error == err::kFileNotFound) {
        facts.write_error = write_access_error(parent_of(real));
      }
      return facts;
    }
    if (S_ISDIR(st.st_mode)) {
      facts.kind = PathFacts::Kind::kFolder;
      facts.write_error = err::kPathFileAccessError;
    } else {
      facts.kind = S_ISREG(st.st_mode) ? PathFacts::Kind::kFile : PathFacts::Kind::kOther;
      facts.write_error = read_only(st) ? err::kPathFileAccessError : write_access_error(real);
    }
    return facts;
  }

  std::unique_ptr<FolderIndex> index_folder(std::string_view path) override {
    std::string real = resolve_path(path, current_directory());
    std::vector<std::string> names;
    if (!is_folder(real) || !folded_entries(real, names)) return nullptr;
    return std::make_unique<PosixFolderIndex>(std::move(names));
  }

 private:
  static int open_checked(const std::string& real, int flags) {
    for (;;) {
      int fd = ::open(real.c_str(), flags | O_CLOEXEC, 0666);
      if (fd >= 0) return fd;
      if (errno == EINTR) continue;
      int saved = errno;
      // A folder opened for writing answers EISDIR: 75, as on the PC.
      throw RunError(open_error_number(saved, real));
    }
  }

  static void refuse_folder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw RunError(error_number(errno));
    if (S_ISDIR(st.st_mode)) throw RunError(err::kPathFileAccessError);
  }

  std::string root_;
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system(std::string root) {
  return std::make_unique<PosixFileSystem>(std::move(root));
}

}  // namespace quarveld

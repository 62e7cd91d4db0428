#include "platform/check_probes-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/append_only-posix.h"
#include "platform/disk_errors-posix.h"
#include "platform/name_cache-posix.h"
#include "platform/name_lookup.h"
#include "platform/terminal_device-posix.h"
#include "platform/write_rules-posix.h"

namespace quarveld::posix {

namespace {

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

}  // namespace

PathFacts examine_path(std::string_view path, const std::string& root) {
  PathFacts facts;
  if (!nameable(path)) {
    facts.write_error = err::kBadFileName;
    return facts;
  }
  std::string real = resolve_path(path, root);
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) {
    int saved = errno;
    facts.write_error = open_error_number(saved, real);
    // A missing file in a folder that exists is created by the open; so is
    // the file a link names (at the end of a chain of links), where that
    // file's folder exists.
    if (facts.write_error == err::kFileNotFound) {
      std::string folder = parent_folder(real);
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
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
             (S_ISCHR(st.st_mode) && is_terminal_device(st.st_rdev))) {
    facts.kind = PathFacts::Kind::kOther;
    facts.write_error = err::kPathFileAccessError;
  } else {
    facts.kind = S_ISREG(st.st_mode) ? PathFacts::Kind::kFile : PathFacts::Kind::kOther;
    facts.write_error = read_only(st) ? err::kPathFileAccessError : access_error(real, R_OK | W_OK);
    facts.may_only_grow = S_ISREG(st.st_mode) && may_only_grow(real);
  }
  return facts;
}

std::unique_ptr<FolderIndex> index_folder_at(std::string_view path, const std::string& root) {
  if (!nameable(path)) return nullptr;
  std::string real = resolve_path(path, root);
  std::vector<std::string> names;
  // Reading refuses anything that is not a folder: no look before it.
  if (!folded_entries(real, names)) return nullptr;
  return std::make_unique<PosixFolderIndex>(real, std::move(names));
}

}  // namespace quarveld::posix

#include "platform/check_probes-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/run_error.h"
#include "platform/disk_errors-posix.h"
#include "platform/name_cache-posix.h"
#include "platform/path_lookup-posix.h"
#include "platform/terminal_device-posix.h"
#include "platform/write_rules-posix.h"

namespace quarveld::posix {

namespace {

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
    // the file a link names, where the link's folder exists.
    if (facts.write_error == err::kFileNotFound) {
      std::string folder = parent_folder(real);
      if (std::optional<std::string> named = dangling_link(real)) {
        folder = parent_folder(*named);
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

std::unique_ptr<FolderIndex> index_folder_at(std::string_view path, const std::string& root) {
  if (!nameable(path)) return nullptr;
  std::string real = resolve_path(path, root);
  std::vector<std::string> names;
  // Reading refuses anything that is not a folder: no look before it.
  if (!folded_entries(real, names)) return nullptr;
  return std::make_unique<PosixFolderIndex>(std::move(names));
}

}  // namespace quarveld::posix

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "platform/system-posix.h"
#include "platform/name_lookup.h"

namespace quarveld {

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Names are matched as DOS matches them (see dos_upper).
char fold(char c) {
  return static_cast<char>(dos_upper(static_cast<unsigned char>(c)));
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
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

// The entry of `folder` (empty: the current directory) that matches `name` without regard to case;
// the first in byte order when several do; empty when none does.
std::string find_ignoring_case(const std::string& folder, std::string_view name) {
  OpenFolder dir = open_folder(folder);
  if (dir == nullptr) return {};
  std::string best;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view candidate = entry->d_name;
    if (same_ignoring_case(candidate, name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  return best;
}

}  // namespace

std::string parent_folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folded_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = fold(c);
  return out;
}

bool folded_entries(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  OpenFolder dir = open_folder(folder);
  if (dir == nullptr) return false;
  while (dirent* entry = ::readdir(dir.get())) names.push_back(folded_name(entry->d_name));
  dir.reset();
  std::sort(names.begin(), names.end());
  return true;
}

namespace {

// The path from `base` and the configured `path`; with `look`, each name
// that does not exist as written is matched without regard to case.
std::string form_path(std::string_view path, const std::string& base, bool look) {
  std::string unified(path);
  std::replace(unified.begin(), unified.end(), '\\', '/');
  bool absolute = !unified.empty() && unified.front() == '/';

  // What is resolved so far, ending in "/"; empty: the current directory.
  std::string result;
  if (absolute) {
    result.push_back('/');
  } else if (!base.empty()) {
    result = base;
    if (result.back() != '/') result.push_back('/');
  }
  bool looking = look;  // once a name has no match, the rest is kept as written
  std::size_t start = 0;
  while (start <= unified.size()) {
    std::size_t end = unified.find('/', start);
    if (end == std::string::npos) end = unified.size();
    std::string_view name = std::string_view(unified).substr(start, end - start);
    if (!name.empty()) {
      std::size_t folder_end = result.size();
      result.append(name);
      if (looking && name != "." && name != ".." && !exists(result)) {
        std::string match = find_ignoring_case(result.substr(0, folder_end), name);
        if (match.empty()) {
          looking = false;
        } else {
          result.resize(folder_end);
          result.append(match);
        }
      }
      result.push_back('/');
    }
    start = end + 1;
  }
  // A trailing separator means a folder; keep it so the system says so.
  bool folder = !unified.empty() && unified.back() == '/';
  if (!folder && result.size() > 1) result.pop_back();
  if (result.empty()) result.push_back('.');
  return result;
}

}  // namespace

std::string resolve_path(std::string_view path, const std::string& base) {
  return form_path(path, base, true);
}

std::string written_path(std::string_view path, const std::string& base) {
  return form_path(path, base, false);
}

}  // namespace quarveld

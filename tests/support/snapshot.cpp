#include "support/snapshot.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarveld::test {

namespace fs = std::filesystem;

namespace {

FileState state_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + p.string());
  FileState s;
  s.folder = S_ISDIR(st.st_mode);
  s.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  s.mode = static_cast<unsigned>(st.st_mode);
  if (S_ISREG(st.st_mode)) {
    // Read as root would; a file without read permission is read all the same.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    s.bytes = bytes.str();
  }
  return s;
}

}  // namespace

FolderSnapshot take_snapshot(const std::string& root) {
  FolderSnapshot snapshot;
  snapshot["."] = state_of(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Lexically: a link is recorded as itself, even one that leads nowhere.
    snapshot[entry.path().lexically_relative(root).string()] = state_of(entry.path());
  }
  return snapshot;
}

std::string snapshot_differences(const FolderSnapshot& before, const FolderSnapshot& after) {
  std::string out;
  for (const auto& [path, state] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      out += "removed: " + path + "\n";
    } else if (it->second.bytes != state.bytes) {
      out += "bytes changed: " + path + "\n";
    } else if (!(it->second == state)) {
      out += "time or mode changed: " + path + "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (before.find(path) == before.end()) out += "created: " + path + "\n";
  }
  return out;
}

}  // namespace quarveld::test

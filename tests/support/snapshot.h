// Test support: what a folder holds, to prove that a command changed nothing.
//
// A snapshot records every file and folder below a root with its bytes, its
// modification time to the nanosecond and its permission bits, so that two
// snapshots compare equal only when nothing was written, created, removed,
// truncated or touched.
#pragma once

#include <map>
#include <string>

namespace quarveld::test {

struct FileState {
  bool folder = false;
  std::string bytes;
  long long modified_ns = 0;
  unsigned mode = 0;
  bool operator==(const FileState&) const = default;
};

// Relative path -> state, for everything below `root` (the root's own state
// under "."), so a file created anywhere in the tree shows as a difference.
using FolderSnapshot = std::map<std::string, FileState>;

FolderSnapshot take_snapshot(const std::string& root);

// The paths whose state differs between two snapshots, one a line, for
// failure messages; empty when they are equal.
std::string snapshot_differences(const FolderSnapshot& before, const FolderSnapshot& after);

}  // namespace quarveld::test

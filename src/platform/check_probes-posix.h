// The looks a check takes on a POSIX system, for the -posix disk files
// only: what a path names and whether opening it for writing would be
// refused, and which names a folder holds, found without opening,
// creating, cutting or locking anything and without changing a time stamp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quarveld::posix {

// FileSystem::examine for `path`, relative paths taken from `root` (the
// current directory when empty).
PathFacts examine_path(std::string_view path, const std::string& root);

// FileSystem::index_folder for `path`, looked up in the same way.
std::unique_ptr<FolderIndex> index_folder_at(std::string_view path, const std::string& root);

}  // namespace quarveld::posix

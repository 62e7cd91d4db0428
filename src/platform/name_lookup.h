// Turning a path from the configuration into a path of a POSIX system, for
// file_system-posix.cpp only (Windows names ignore case already).
//
// Sysops move boards from PCs, so a path may use "\" between folders and
// names whose case differs from the disk's.  Each name that does not exist as
// written is matched without regard to case against its folder's entries;
// an exact match always wins, and a name with no match is kept as written, so
// a file that is created gets the name the configuration gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarveld {

// `path` as this system names it.  A relative path stays relative to the
// current directory when `base` is empty, and is taken from `base` (an
// absolute folder) otherwise; an absolute path ignores both.  Only the
// configured path's "\" become "/": the base is used as it is.
std::string resolve_path(std::string_view path, const std::string& base = {});

// `path` formed as resolve_path forms it, but with every name kept as
// written and nothing looked at on the disk: the path to try first, as an
// exact match wins.
std::string written_path(std::string_view path, const std::string& base = {});

// The folder `path` (a path of this system) is in: "." for a name alone,
// "/" for a name in the root.
std::string parent_folder(const std::string& path);

// Whether `path` names a folder (following links).
bool is_folder(const std::string& path);

// `name` with its letters folded as the lookup compares them.
std::string folded_name(std::string_view name);

// The names of the entries of `folder` (a path of this system; empty: the
// current directory), folded and sorted, so that one reading of the folder
// tells which names the lookup can find there; false when it is not a folder
// that can be read.
bool folded_entries(const std::string& folder, std::vector<std::string>& names);

}  // namespace quarveld

// Looking up a configured path without regard to case, as DOS does.
//
// Sysops move boards from PCs, so a path may name files in another case
// than the file system's.  Each name of the path that is not there as written is
// matched, as DOS compares names (see dos_upper), against the entries of
// its folder: an exact match always wins, several inexact ones give the
// first in byte order, and once a name has no match the rest of the path is
// kept as written, so that a file that is created gets the name the
// configuration gives.
//
// The lookup is the same on every system; each system supplies the two
// calls it makes of the file system (FolderLister).  Nothing here includes
// a system header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarveld {

// The two calls the lookup makes of a system's file system.
class FolderLister {
 public:
  virtual ~FolderLister() = default;
  // Whether a character of a path ends a folder name.
  virtual bool is_separator(char c) const = 0;
  // Whether `path` names something as written (a link counts, whatever it
  // names).
  virtual bool exists(const std::string& path) const = 0;
  // The names of the entries of `folder`, a path that ends in a separator
  // or a drive's ":", or empty for the current directory, in the PC
  // character set (a name with no form there is left out); false when it is
  // not a folder that can be read.
  virtual bool list(const std::string& folder, std::vector<std::string>& names) const = 0;
};

// The entry among `entries` that DOS takes for `name`: the first in byte
// order of those that dos_upper folds to what it folds `name` to; empty when
// none is.
std::string dos_match(const std::vector<std::string>& entries, std::string_view name);

// `path` with each name after its first `start` bytes (a root, a drive)
// that is not there as written replaced by the entry of its folder that DOS
// takes for it.  The separators stay as written; "." and ".." are never
// looked up.  A path that is there as written is given back unchanged.
std::string dos_lookup(const std::string& path, std::size_t start, const FolderLister& disk);

// The names of one folder as DOS compares them, for a check that looks up
// many names there with one reading of the folder.
class DosNames {
 public:
  explicit DosNames(const std::vector<std::string>& names);
  // Whether an entry answers to `name` as DOS compares names.
  bool holds(std::string_view name) const;

 private:
  std::vector<std::string> keys_;  // sorted
};

}  // namespace quarveld

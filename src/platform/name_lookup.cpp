#include "platform/name_lookup.h"

#include <algorithm>
#include <utility>

#include "screen/cp437.h"

namespace quarveld {

std::string dos_match(const std::vector<std::string>& entries, std::string_view name) {
  std::string key = dos_upper(name);
  std::string best;
  for (const std::string& entry : entries) {
    if (entry.size() == key.size() && dos_upper(entry) == key && (best.empty() || entry < best)) {
      best = entry;
    }
  }
  return best;
}

std::string dos_lookup(const std::string& path, std::size_t start, const FolderLister& disk) {
  if (path.empty() || disk.exists(path)) return path;
  start = std::min(start, path.size());
  std::string result = path.substr(0, start);
  std::vector<std::string> entries;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !disk.is_separator(path[end])) ++end;
    std::string name = path.substr(start, end - start);
    std::string candidate = result + name;
    if (!name.empty() && name != "." && name != ".." &&
        // The whole path as written was found missing above: not asked again.
        (candidate == path || !disk.exists(candidate))) {
      std::string match;
      if (disk.list(result, entries)) match = dos_match(entries, name);
      if (match.empty()) return result + path.substr(start);
      name = std::move(match);
    }
    result += name;
    while (end < path.size() && disk.is_separator(path[end])) result += path[end++];
    start = end;
  }
  return result;
}

DosNames::DosNames(const std::vector<std::string>& names) {
  keys_.reserve(names.size());
  for (const std::string& name : names) keys_.push_back(dos_upper(name));
  std::sort(keys_.begin(), keys_.end());
}

bool DosNames::holds(std::string_view name) const {
  return std::binary_search(keys_.begin(), keys_.end(), dos_upper(name));
}

}  // namespace quarveld

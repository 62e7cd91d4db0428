#include "platform/write_facts-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace quarveld {

bool may_only_grow(const std::string& real) {
  struct statx st {};
  if (::statx(AT_FDCWD, real.c_str(), 0, STATX_BASIC_STATS, &st) != 0) return false;
  return (st.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
         (st.stx_attributes & STATX_ATTR_APPEND) != 0;
}

std::optional<std::string> dangling_link_end(const std::string& real) {
  std::string at = real;
  // As many links as the system follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (hop == 0 || errno != ENOENT) return std::nullopt;
      return at;
    }
    if (!S_ISLNK(st.st_mode)) return std::nullopt;
    std::string named(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(at.c_str(), named.data(), named.size());
    if (n < 0 || static_cast<std::size_t>(n) >= named.size()) return std::nullopt;
    named.resize(static_cast<std::size_t>(n));
    // A relative link is read from the folder that holds it.
    if (!named.empty() && named.front() != '/') {
      std::size_t slash = at.find_last_of('/');
      if (slash != std::string::npos) named = at.substr(0, slash + 1) + named;
    }
    at = named;
  }
  return std::nullopt;
}

}  // namespace quarveld

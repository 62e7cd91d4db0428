#include "platform/write_rules-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "base/run_error.h"
#include "platform/disk_errors-posix.h"
#include "platform/name_cache-posix.h"

namespace quarveld::posix {

bool read_only(const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> dangling_link(const std::string& path) {
  std::string at = path;
  // As many links as the system follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      // Nothing where the last link points: the name a create makes.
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
      if (slash != std::string::npos) named.insert(0, at.substr(0, slash + 1));
    }
    at = std::move(named);
  }
  return std::nullopt;
}

Descriptor open_or_create(const std::string& real, int flags, bool& created) {
  constexpr int kTries = 8;
  for (int attempt = 1;; ++attempt) {
    Descriptor fd = open_now(real, flags);
    if (fd) return fd;
    if (errno == ENOENT && attempt <= kTries) {
      fd = open_now(real, flags | O_CREAT | O_EXCL);
      if (fd) {
        created = true;
        return fd;
      }
      // An exclusive create refuses any link, also one whose file is
      // missing; a plain create makes the file the link names.  Anything
      // else that is there now was made meanwhile: it is opened next time.
      if (errno == EEXIST) {
        if (!dangling_link(real)) continue;
        fd = open_now(real, flags | O_CREAT);
        if (fd) {
          created = true;
          return fd;
        }
        if (errno == ENOENT) throw RunError(err::kPathNotFound);
      }
    }
    throw RunError(open_error_number(errno, real));
  }
}

void give_owner_write(const Descriptor& fd, const struct stat& st) {
  if ((st.st_mode & S_IWUSR) != 0) return;
  if (::fchmod(fd.get(), (st.st_mode & 07777) | S_IWUSR) != 0) {
    // No permission bits to give: the file stays as it is.
  }
}

}  // namespace quarveld::posix

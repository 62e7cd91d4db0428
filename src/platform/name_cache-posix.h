// Opening a configured path on a POSIX system, for the -posix disk files
// only: as written when it exists so, else as the lookup without regard to
// case finds it (path_lookup-posix.h), with the lookup's last answer kept
// so that a pass's second opening of a listing looks nothing up.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/system-posix.h"

namespace quarveld::posix {

// No file name here can hold a NUL byte; the system would read the path
// only up to it and open another file.
inline bool nameable(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

// Opens `real` without waiting, closed on exec and never the process's
// terminal: a pipe with no writer or a line with no carrier would otherwise
// hold the run for ever.  Whoever calls checks what was opened and then
// lets the file wait again, as files normally do.  Creates with mode 0666
// (less the umask) when `flags` say so.  Gives the descriptor, or none with
// errno set.
Descriptor open_now(const std::string& real, int flags);

class NameCache {
 public:
  // Relative paths are taken from `root` when it is given, else from the
  // current directory.
  explicit NameCache(std::string root) : root_(std::move(root)) {}

  const std::string& root() const { return root_; }

  // Opens `path` as written when it exists so; else as the lookup finds
  // it.  The lookup's answer is kept for the path it was made for and tried
  // first the next time; a kept answer that no longer opens is looked up
  // again.  Raises 64 for a path no name can hold.  Gives the descriptor,
  // or none with errno set and `real` the path that failed.
  Descriptor open(std::string_view path, int flags, std::string& real);

 private:
  std::string root_;
  // The last path that needed the lookup, as written and as found.
  struct Found {
    std::string written;
    std::string real;
  } found_;
};

}  // namespace quarveld::posix

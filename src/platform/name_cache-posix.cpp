#include "platform/name_cache-posix.h"

#include <errno.h>
#include <fcntl.h>

#include "base/run_error.h"
#include "platform/name_lookup.h"

namespace quarveld::posix {

Descriptor open_now(const std::string& real, int flags) {
  for (;;) {
    int fd = ::open(real.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return Descriptor(fd);
  }
}

Descriptor NameCache::open(std::string_view path, int flags, std::string& real) {
  if (!nameable(path)) throw RunError(err::kBadFileName);
  real = written_path(path, root_);
  Descriptor fd = open_now(real, flags);
  if (fd || errno != ENOENT) return fd;
  if (found_.written == real) {
    fd = open_now(found_.real, flags);
    if (fd || errno != ENOENT) {
      real = found_.real;
      return fd;
    }
  }
  std::string looked_up = resolve_path(path, root_);
  if (looked_up == real) {
    errno = ENOENT;
    return Descriptor();
  }
  found_ = {real, looked_up};
  real = looked_up;
  return open_now(real, flags);
}

}  // namespace quarveld::posix

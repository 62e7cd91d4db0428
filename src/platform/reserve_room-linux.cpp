// Room set aside on Linux with fallocate, keeping the file's length.

#include <errno.h>
#include <fcntl.h>

#include "base/run_error.h"
#include "platform/reserve_room-posix.h"

namespace quarveld::posix {

void reserve_room(int fd, std::uint64_t from, std::size_t size) {
  if (size == 0) return;
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(size)) !=
         0) {
    if (errno == EINTR) continue;
    // No room: the write would stop part of the way.  Any other answer
    // leaves the write to find out for itself.
    if (errno == ENOSPC || errno == EDQUOT) throw RunError(err::kDiskFull);
    return;
  }
}

}  // namespace quarveld::posix

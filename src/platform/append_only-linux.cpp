// An append-only file on Linux, told by statx without opening it.

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/append_only-posix.h"

namespace quarveld::posix {

bool may_only_grow(const std::string& real) {
  struct statx st {};
  if (::statx(AT_FDCWD, real.c_str(), 0, STATX_BASIC_STATS, &st) != 0) return false;
  return (st.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
         (st.stx_attributes & STATX_ATTR_APPEND) != 0;
}

}  // namespace quarveld::posix

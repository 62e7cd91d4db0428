// The failures only Linux names among the POSIX systems.

#include <errno.h>

#include "base/run_error.h"
#include "platform/disk_errors-posix.h"

namespace quarveld::posix {

int own_error_number(int system_error) {
  switch (system_error) {
    case ENOMEDIUM:  // a drive with its disk taken out
      return err::kDiskNotReady;
    case EUCLEAN:  // a file system found damaged
      return err::kDiskMediaError;
    default:
      return 0;
  }
}

}  // namespace quarveld::posix

#include "platform/process_setup.h"
#include "platform/system-win32.h"

namespace quarveld {

void prepare_process() {
  // A drive that is not ready, or a medium that fails, is reported to the
  // program as an error code instead of a box that waits for the user.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace quarveld

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/process_setup.h"

namespace quarveld {

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open gives the lowest free descriptor, which is this one.
      int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // A target that reaches the file-size limit of a batch job must fail its
  // write (disk full), not end the process with half a block in the file.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quarveld

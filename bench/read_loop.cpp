// read_loop: the bare floor of any reading through read(): reads each file
// named on the command line in 64 KiB pieces, the size QUARVELD reads in,
// does nothing with the bytes, and prints how many it read.
//
//   read_loop FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  static char buffer[64 * 1024];
  unsigned long long total = 0;
  for (int i = 1; i < argc; ++i) {
    int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(argv[i]);
      return 1;
    }
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        std::perror(argv[i]);
        return 1;
      }
      if (n == 0) break;
      total += static_cast<unsigned long long>(n);
    }
    ::close(fd);
  }
  std::printf("%llu\n", total);
  return 0;
}

// A terminal on Linux is told by the name of its driver in /proc/devices
// (tty, ttyS, ttyUSB, pts, console, ...) under the device's major number.

#include <errno.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/system-posix.h"
#include "platform/terminal_device-posix.h"

namespace quarveld::posix {

namespace {

// The text of /proc/devices; empty when it cannot be read.
std::string device_list() {
  Descriptor devices(::open("/proc/devices", O_RDONLY | O_CLOEXEC));
  if (!devices) return {};
  std::string all;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(devices.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  return all;
}

bool is_terminal_driver(std::string_view driver) {
  return driver.starts_with("tty") || driver.starts_with("/dev/tty") || driver == "pts" ||
         driver == "/dev/console" || driver == "console" || driver == "/dev/ptmx" ||
         driver == "/dev/vc/0" || driver.starts_with("hvc");
}

}  // namespace

bool is_terminal_device(dev_t device) {
  std::string all = device_list();
  bool characters = false;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    std::string_view text(line);
    if (text.starts_with("Character devices:")) {
      characters = true;
      continue;
    }
    if (text.starts_with("Block devices:")) break;
    unsigned number = 0;
    char name[96] = {};
    if (!characters || std::sscanf(line.c_str(), "%u %95s", &number, name) != 2) continue;
    if (number == major(device) && is_terminal_driver(name)) return true;
  }
  return false;
}

}  // namespace quarveld::posix

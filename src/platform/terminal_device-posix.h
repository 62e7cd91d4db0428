// Telling a terminal among the character devices without opening it, for
// the -posix disk files only: opening a serial line raises its modem lines.
// Each system gives it in a file of its own (terminal_device-linux.cpp).
#pragma once

#include <sys/types.h>

namespace quarveld::posix {

// Whether the character device `device` is a terminal.
bool is_terminal_device(dev_t device);

}  // namespace quarveld::posix

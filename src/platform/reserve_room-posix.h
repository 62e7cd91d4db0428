// Setting room aside on the disk before a write, for the -posix disk files
// only.  Each system gives it in a file of its own (reserve_room-linux.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarveld::posix {

// Has the disk set room aside for `size` bytes of the file open as `fd`
// from offset `from` on, without changing its length: raises 61 when the
// disk has no such room; does nothing where it cannot set room aside (a
// device, a file system without the means).
void reserve_room(int fd, std::uint64_t from, std::size_t size);

}  // namespace quarveld::posix

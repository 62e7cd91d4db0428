// Whether a file may only grow, for the -posix disk files only.  Each
// system tells it in a file of its own (append_only-linux.cpp).
#pragma once

#include <string>

namespace quarveld::posix {

// Whether the regular file at `real` may only grow (an append-only file,
// chattr +a): the system refuses to cut it, even to the superuser.  Found
// without opening the file; false where the system cannot tell.
bool may_only_grow(const std::string& real);

}  // namespace quarveld::posix

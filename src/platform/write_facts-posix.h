// What a writing open on a POSIX system meets that a plain look at the file
// does not tell, for file_system-posix.cpp only: a file that may only grow,
// and a link whose file is missing.
#pragma once

#include <optional>
#include <string>

namespace quarveld {

// Whether the regular file at `real` may only grow (chattr +a): the system
// refuses to cut it, even to the superuser.  Found without opening it.
bool may_only_grow(const std::string& real);

// When `real` is a symbolic link, or a chain of them, that ends at a name
// where nothing is: that name, as a path of this system.  Nothing otherwise.
std::optional<std::string> dangling_link_end(const std::string& real);

}  // namespace quarveld

// What a run may write on a POSIX system, and how the target is made, for
// the -posix disk files only.
//
// Permission bits stand for the read-only attribute of a PC.  A target that
// is missing is created, with the name as written; one that is a symbolic
// link to a missing file has that file created, as a shell's ">" does.  A
// file the run creates is its own to write: when the umask gave its owner
// no write bit, the owner gets it.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/system-posix.h"

namespace quarveld::posix {

// A file that grants nobody write access is read-only, as the read-only
// attribute is on a PC: refused for writing even to the superuser.
bool read_only(const struct stat& st);

// The file a symbolic link at `path` names, when the link is there and
// that file is not: through a chain of links, the name the last one names,
// which is where a create makes the file.  Nothing otherwise.
std::optional<std::string> dangling_link(const std::string& path);

// Opens `real` with `flags`, creating it when it is missing (`created`
// then says so); when another program creates it first, that file is
// opened.  A link to a missing file has that file created; where the
// link's folder is missing, that is 76.  A file that another program keeps
// removing and making anew gets a few tries, never an endless loop.
// Raises the open's error number.
Descriptor open_or_create(const std::string& real, int flags, bool& created);

// Gives the file open as `fd`, which this run created, its owner's write
// bit when the umask left it out, so that the run's later passes and later
// runs may open it again.  A file system without permission bits leaves
// the file as it is.
void give_owner_write(const Descriptor& fd, const struct stat& st);

}  // namespace quarveld::posix

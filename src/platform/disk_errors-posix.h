// The failures of a POSIX system as the program's error numbers, for the
// -posix disk files only.  The codes every POSIX system has are read in
// disk_errors-posix.cpp; those only some systems have (a drive without a
// medium, a file system found damaged) in each system's own file
// (disk_errors-linux.cpp).
#pragma once

#include <string>

namespace quarveld::posix {

// The error number for a failure (an errno) while reading or writing: 57
// for a code that names nothing closer.
int error_number(int system_error);

// The error number of a code that only this system has, 0 for any other:
// given by the system's own file.
int own_error_number(int system_error);

// The error number for a failed close: a disk that writes late reports
// there what it could not write: 61 when it had no room, 57 otherwise.
int close_error_number(int system_error);

// The error number for a failed open of `path`: a missing file (53) and a
// missing folder (76) are told apart by looking at the folder.  A socket
// cannot be opened at all; it is refused (75) as anything that is not a
// file.
int open_error_number(int system_error, const std::string& path);

}  // namespace quarveld::posix

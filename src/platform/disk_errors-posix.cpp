#include "platform/disk_errors-posix.h"

#include <errno.h>
#include <sys/stat.h>

#include "base/run_error.h"
#include "platform/name_lookup.h"

namespace quarveld::posix {

int error_number(int system_error) {
  switch (system_error) {
    case EACCES:
    case EPERM:
    case EISDIR:
      return err::kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
      return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::kDiskFull;
    case EMFILE:
    case ENFILE:
      return err::kTooManyFiles;
    case ENOMEM:
      return err::kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return err::kDeviceUnavailable;
    // A path that loops, or runs through a file as if it were a folder,
    // leads nowhere: the folder it names is missing.
    case ENOTDIR:
    case ELOOP:
      return err::kPathNotFound;
    case ENAMETOOLONG:
      return err::kBadFileName;
    // The medium itself failed: a sector the drive cannot read, data whose
    // check sum is wrong.
    case ENODATA:
    case EBADMSG:
      return err::kDiskMediaError;
    default: {
      int own = own_error_number(system_error);
      return own != 0 ? own : err::kDeviceIoError;
    }
  }
}

int close_error_number(int system_error) {
  return system_error == ENOSPC || system_error == EDQUOT ? err::kDiskFull : err::kDeviceIoError;
}

int open_error_number(int system_error, const std::string& path) {
  if (system_error == ENOENT) {
    return is_folder(parent_folder(path)) ? err::kFileNotFound : err::kPathNotFound;
  }
  struct stat st {};
  if (system_error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    return err::kPathFileAccessError;
  }
  return error_number(system_error);
}

}  // namespace quarveld::posix

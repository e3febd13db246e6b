/*
 * Turns an errno value into a standard error number with its standard text; an unlisted value
 * gives the general path/file access error.
 */
#include "configbuilder/workspace/fs_error.h"

#include <cerrno>

namespace fserror {

namespace {
// Disk full takes its text from here instead of the standard-text lookup.
constexpr long DiskFull = 61;
}  // namespace

platform::Error FromErrno(int errnoValue, bool forFile) {
  namespace err = platform::err;
  long number = err::PathFileAccess;
  switch (errnoValue) {
    case ENOENT:
    // forFile picks file-not-found for a missing file and path-not-found for a missing folder.
    case ENOTDIR: number = forFile ? err::FileNotFound : err::PathNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: number = err::PermissionDenied; break;
    case EEXIST: number = err::FileAlreadyExists; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return platform::Error(DiskFull, QStringLiteral("Disk full"));
    case ENAMETOOLONG:
    case EINVAL: number = err::BadFileName; break;
    default: break;
  }
  return platform::Error(number, platform::StandardText(number));
}

}  // namespace fserror

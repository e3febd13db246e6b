#pragma once
// File-system failures as the error objects the technician sees in messages.
#include "platform/error.h"

namespace fserror {

// The error of a failed system call (errno), as a standard error number with
// its standard text: a missing file 53 (forFile) or path 76, no permission 70,
// an existing name 58, a bad name 52, a full disk 61 (also a quota or the
// file-size limit reached), anything else 75.
platform::Error FromErrno(int errnoValue, bool forFile);

}  // namespace fserror

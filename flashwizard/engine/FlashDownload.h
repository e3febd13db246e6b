#pragma once
// The flash download wizard's public download interface, for programs that
// drive or read a download: the download interface and its creatable class,
// the download log (CFDLogMgr, whose device logs only it makes), the two
// member-less creatable classes and the published enumerations. A client
// includes this header and links the engine library (palix_fdw_engine).
//
// What the members take and return: the download records of the flash
// services (flashsvc::DeviceCollection, DownloadDeviceInfo, ImageFilesInfo,
// ImgFileInfo), the program state (FDProgramState, -1 to 33) and the
// download step (flashsvc::DownloadStep, 1 SaveConfig to 7 RestoreConfig).
#include "flashwizard/engine/CFDDeviceImageInfo.h"
#include "flashwizard/engine/CFDDeviceLog.h"
#include "flashwizard/engine/CFDLogMgr.h"
#include "flashwizard/engine/DfltPublicCreatable.h"
#include "flashwizard/engine/IFDFlashDownload.h"

#include <cstdint>

namespace fdw::library {

// The interface's description: the FlashDownload library, 1.0.
inline constexpr const char* kName = "FlashDownload";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kLocale = 0x0409;
inline constexpr const char* kHelpString = "Palix Flash Download Application";
inline constexpr const char* kHelpFile = "PalixPlexa5.chm";

}  // namespace fdw::library

// Published for clients; no member of the interface takes or returns them.
enum class FlashReturnValue : std::int32_t {
  iSuccessWithSameProgID = 0,
  iSuccessWithDifferentProgID = 1,
  iCancelBeforeDownload = 2,
  iCancelDuringDownload = 3,
  iFailedWithCRCError = 4,
  iFailedWithCommError = 5,
};

enum class FlashStatus : std::int32_t {
  iNotStart = 0,
  iStarted = 1,
  iFlashDone = 2,
};

enum class FlashHostStatus : std::int32_t {
  eFHS_SuccessWithSameProgID = 0,
  eFHS_SuccessWithDifferentProgID = 1,
  eFHS_CancelBeforeDownload = 2,
  eFHS_CancelDuringDownload = 3,
  eFHS_FailedWithCRCError = 4,
  eFHS_FailedWithCommError = 5,
};

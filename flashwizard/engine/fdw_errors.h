#pragma once
// PalixFDW's own error numbers. The standard numbers (5, 9, 91, 424, ...) are
// platform::err; each of these carries a description that names the failing
// operation ("CFDStateMgr.TermLink - failed"), so only those with one fixed
// description give it here.
#include "platform/error.h"

#include <QString>

namespace fdw::err {

// The flash-support services object is missing (InitFNServices).
constexpr long NoFlashServices = 1050;
inline const QString NoFlashServicesText = QStringLiteral("invalid object FSServices");

// Discovery did not start or failed (DiscoverLink, FDDiscover).
constexpr long DiscoveryFailed = 1102;
inline const QString DiscoveryNotStartedText = QStringLiteral("discovery did not start");
inline const QString DiscoverLinkFailedText = QStringLiteral("CFDStateMgr.DiscoverLink - failed");

// Shutting the link down failed (TermLink).
constexpr long LinkShutDownFailed = 1103;
inline const QString TermLinkFailedText = QStringLiteral("CFDStateMgr.TermLink - failed");

// The Neuron download could not reconnect to the network server.
constexpr long ReconnectFailed = 1104;

}  // namespace fdw::err

namespace fdw {

// Inside a catch block: the error being handled, where an exception that is
// no error object of ours counts as an invalid procedure call (error 5).
inline platform::Error CurrentEngineError() {
  platform::Error e = platform::CurrentError();
  if (e.number() == 0) return platform::Error(platform::err::InvalidProcedureCall, e.description());
  return e;
}

}  // namespace fdw

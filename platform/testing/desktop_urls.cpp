/*
 * Registers itself as the handler of file URLs while it lives, so each file opened is appended to
 * urls_ instead.
 */
#include "platform/testing/desktop_urls.h"

#include <QDesktopServices>

namespace platform::testing {

CaughtDesktopUrls::CaughtDesktopUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }

CaughtDesktopUrls::~CaughtDesktopUrls() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

void CaughtDesktopUrls::open(const QUrl& url) { urls_.append(url); }

}  // namespace platform::testing

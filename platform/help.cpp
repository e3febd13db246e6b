/*
 * Records every help request under a lock, then opens the help file with the desktop's handler
 * when it is a regular file, or hands the request to the installed missing-help report when it is
 * not. The request list and the report live in function-local statics shared by every caller. Both
 * are registered by name with a check of whether they hold anything and a way to empty them, so
 * they can be seen and cleared between runs. A window's context id is kept as a dynamic property
 * on the window object itself.
 */
#include "platform/help.h"

#include "platform/app.h"
#include "platform/process_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>
#include <QObject>
#include <QVariant>

namespace platform {

namespace {

// The one property name under which HelpContextID and SetHelpContextID read and write a window's
// context.
constexpr const char* kContextProperty = "HelpContextID";

QMutex& RequestsLock() {
  static QMutex lock;
  return lock;
}

QList<HelpRequest>& Requests() {
  static QList<HelpRequest> requests;
  return requests;
}

MissingHelpReport& Report() {
  static MissingHelpReport report;
  return report;
}

const state::Registration kMissingHelpReportState(
    "missing help report", state::Kind::Reset, [] { return static_cast<bool>(Report()); }, [] { Report() = nullptr; });

const state::Registration kHelpRequestsState(
    "recorded help requests", state::Kind::Reset,
    [] {
      QMutexLocker locker(&RequestsLock());
      return !Requests().isEmpty();
    },
    [] {
      QMutexLocker locker(&RequestsLock());
      Requests().clear();
    });

}  // namespace

QString HelpFolder() { return ProgramFolder() + QStringLiteral("/help"); }

QString HelpFilePath(const QString& fileName) { return HelpFolder() + '/' + fileName; }

void ShowHelp(const QString& helpFile, int context) {
  {
    // Recorded before the file is looked at, so a request for an empty path or a missing file
    // still appears in HelpRequests.
    QMutexLocker locker(&RequestsLock());
    Requests().append(HelpRequest{helpFile, context});
  }
  // The help viewer is the desktop's: the file is opened whole, as there is
  // no viewer here that knows the help file's context ids.
  const QFileInfo file(helpFile);
  // An empty name, a folder or a missing file all go to the report; it is given the absolute path
  // that was looked for, or the empty name as it came.
  if (!helpFile.isEmpty() && file.isFile()) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile));
    return;
  }
  // A copy: the report may replace itself while it shows its box.
  if (const MissingHelpReport report = Report())
    report(HelpRequest{helpFile.isEmpty() ? helpFile : file.absoluteFilePath(), context});
}

void SetMissingHelpReport(MissingHelpReport report) { Report() = std::move(report); }

QList<HelpRequest> HelpRequests() {
  QMutexLocker locker(&RequestsLock());
  return Requests();
}

void ClearHelpRequests() {
  QMutexLocker locker(&RequestsLock());
  Requests().clear();
}

// A window where no context was set has no such property, and its value reads as 0.
int HelpContextID(const QObject* window) { return window ? window->property(kContextProperty).toInt() : 0; }

void SetHelpContextID(QObject* window, int context) {
  if (window) window->setProperty(kContextProperty, context);
}

}  // namespace platform

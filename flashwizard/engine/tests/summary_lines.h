#pragma once
// The summary lines a download run ends with, as the download page shows them.
#include <QString>
#include <QStringList>

namespace fdwtest {

// Every device downloaded.
inline const QStringList kSuccessSummary = {
    "", "Download completed successfully.", "",
    "Important: If any target devices had bindings, you may need to re-create the", "bindings with Palix LonTalk."};

// The per-device summary: the devices that succeeded, those that failed, the bindings note.
inline QStringList DeviceSummary(const QStringList& ok, const QStringList& failed) {
  QStringList lines;
  if (!ok.isEmpty()) {
    lines << ""
          << "Download completed successfully for device(s):";
    for (const QString& n : ok) lines << "   " + n;
  }
  if (!failed.isEmpty()) {
    lines << ""
          << "The following device(s) had errors during the download:";
    for (const QString& n : failed) lines << "   " + n;
    lines << ""
          << "Important: Devices with errors may require another flash download and/or"
          << "service with Palix LonTalk. See Help for details.";
  }
  return lines << kSuccessSummary.mid(2);
}

}  // namespace fdwtest

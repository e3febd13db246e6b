/*
 * Keeps a pending-restore mark for each device as an empty file beside its saved snapshot, and
 * reads or rewrites those snapshots. A device counts as pending only while both the mark and the
 * snapshot exist. PendingConfigurations captures snapshot bytes so that KeepPendingConfigurations
 * can write them back after a later save.
 */
#include "flashwizard/engine/saved_configuration.h"

#include "outside/flash/config_store.h"
#include "outside/flash/flash_paths.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fdw {

namespace {

// The Neuron ID is upper-cased, so "05c1a2000101" and "05C1A2000101" share one mark.
QString MarkPath(const QString& neuronId) {
  return flashsvc::ConfigurationFolder() + "/" + neuronId.toUpper() + ".pending";
}

}  // namespace

bool RestorePending(const QString& sNeuronID) {
  if (sNeuronID.isEmpty()) return false;
  return QFileInfo::exists(MarkPath(sNeuronID)) && QFileInfo::exists(flashsvc::SnapshotPath(sNeuronID));
}

void SetRestorePending(const QString& sNeuronID, bool bPending) {
  if (sNeuronID.isEmpty()) return;
  const QString path = MarkPath(sNeuronID);
  if (!bPending) {
    QFile::remove(path);
    return;
  }
  // The folder is made first; opening the QFile for writing then creates the empty mark, and a
  // failure is left silent.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile mark(path);
  (void)mark.open(QIODevice::WriteOnly);
}

QMap<QString, QByteArray> PendingConfigurations(const QStringList& neuronIds) {
  QMap<QString, QByteArray> kept;
  for (const QString& nid : neuronIds) {
    if (!RestorePending(nid)) continue;
    QFile file(flashsvc::SnapshotPath(nid));
    // A snapshot that cannot be opened is left out of the map.
    if (file.open(QIODevice::ReadOnly)) kept.insert(nid, file.readAll());
  }
  return kept;
}

void KeepPendingConfigurations(const QMap<QString, QByteArray>& kept) {
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    (void)platform::TryWriteWholeFile(flashsvc::SnapshotPath(it.key()), it.value());
  }
}

}  // namespace fdw

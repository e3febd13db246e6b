#pragma once
// The configurations a download saved and has not yet written back to their
// devices. A save marks its device; a restore that succeeds clears the mark.
// A device whose download was broken off keeps its mark, so that the next
// download that brings it back to health restores the configuration it had,
// and no later save overwrites that configuration with the image's defaults.
//
// The mark is an empty file "<NEURON ID>.pending" beside the saved
// configuration in flashsvc::ConfigurationFolder().
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace fdw {

// Whether the device has a saved configuration that no restore has written back yet.
bool RestorePending(const QString& sNeuronID);
// Marks or clears; failures are ignored (the mark only guards the next run).
void SetRestorePending(const QString& sNeuronID, bool bPending);

// The saved configurations still pending for these devices, as their files
// hold them; put back with KeepPendingConfigurations after a save that may
// have overwritten them.
QMap<QString, QByteArray> PendingConfigurations(const QStringList& neuronIds);
void KeepPendingConfigurations(const QMap<QString, QByteArray>& kept);

}  // namespace fdw

#include "flashwizard/engine/CFDLogFile.h"

// Switched off for good: there is no setting that turns the writer on, so
// none of these writes anything.
void CFDLogFile::InitFDLogFile() {
  if (!recordLog_ && !recordHeader_) return;
}

void CFDLogFile::TermFDLogFile() {
  if (!recordLog_) return;
}

void CFDLogFile::WriteFDLogFile(const QString& /*sNeuronID*/, const QString& /*sMessage*/) {
  if (!recordLog_) return;
}

void CFDLogFile::SaveFDLogFile(bool /*bNewFile*/) {
  if (!recordLog_) return;
}

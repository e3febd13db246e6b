#pragma once
// The download log's text-log writer. It is switched off: its two switches
// (record the log, ask for a header) start False and nothing sets them, so
// every operation does nothing and FDLogFileInUse answers False.
#include <QString>

class CFDLogFile {
 public:
  // Starts a log (nothing while switched off).
  void InitFDLogFile();
  // Stops it (nothing while switched off).
  void TermFDLogFile();
  void WriteFDLogFile(const QString& sNeuronID, const QString& sMessage);
  void SaveFDLogFile(bool bNewFile);
  bool FDLogFileInUse() const { return recordLog_; }

 private:
  const bool recordLog_ = false;
  const bool recordHeader_ = false;
};

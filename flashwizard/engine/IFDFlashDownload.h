#pragma once
// The download object's steps as the program state machine runs them.
#include "flashwizard/engine/fdw_types.h"

class IFDFlashDownload {
 public:
  virtual ~IFDFlashDownload() = default;
  virtual void TerminateDownload(FDProgramState ePreviousState) = 0;
  virtual void SaveConfig() = 0;
  virtual void RemoveDevice() = 0;
  virtual void NeuronDownload() = 0;
  virtual void AddDevice() = 0;
  virtual void HostDownload() = 0;
  virtual void RestoreConfig() = 0;
};

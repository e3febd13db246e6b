#pragma once
// The download page's progress bar as the download sequence drives it: a
// size (Max) and a value from 0 to it, in single precision, with the unit
// of one device and what the Neuron transfer's loader messages have moved.
//
// Every size is computed in full and kept within kLimit, so that no size
// can fail; a value beyond the size (or below 0) leaves the bar as it was.
#include <QString>

namespace fdw {

class DownloadProgress {
 public:
  static constexpr float kLimit = 32767.0f;

  float Max() const { return max_; }
  float Value() const { return value_; }
  float Unit() const { return unit_; }
  short DeviceCount() const { return deviceCount_; }

  // n devices over 10000, plus one device's share that only the end fills.
  void SetProgressRange(short n);
  // 100 units a device; iWriteRatio write messages make one step.
  void InitNxeProgress(short n, int iWriteRatio);
  // The IMG transfer: fShare is the file's transfer size over ten transfer
  // steps. i = -1 adds one device's share for a retried transfer.
  void InitHostProgress(short i, double fShare, int iImageKind);
  // The host's configuration save or restore: (k + 5) units a device.
  void InitConfigProgress(short n, int k);
  // i = 0: nothing; -1: full; else i units.
  void SetProgressValue(int i);
  // i = 0: nothing; -1: full; else v more.
  void AddProgress(int i, float v);
  // The Neuron transfer's value from the device index and the loader's text.
  void NxeStatusProgress(int i, const QString& sText);

  // How many loader write messages make one step of an NXE file's transfer
  // (the file's size over 2500, rounded half to even); 20 when the path is
  // empty or the file cannot be read.
  static int NxeWriteRatio(const QString& sPath);

 private:
  void range(float max);
  void setValue(float value);

  float max_ = 0.0f;
  float value_ = 0.0f;
  float unit_ = 0.0f;
  short deviceCount_ = 0;
  short nxeDevice_ = 0;
  int writeRatio_ = 20;
  int writeCount_ = 0;
};

}  // namespace fdw

/*
 * Keeps the download page's progress bar as a float size and value. Each Init call sets a size and
 * a per-device unit for one phase and resets the value to 0 through range. SetProgressValue,
 * AddProgress and NxeStatusProgress then move the value. setValue ignores anything outside 0 to
 * the size, so a stray call leaves the bar unchanged. NxeStatusProgress steps forward when the
 * loader's text contains one of several resource strings, and counts write messages against the
 * ratio set by InitNxeProgress.
 */
#include "flashwizard/engine/download_progress.h"

#include "flashwizard/engine/string_table.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace fdw {

namespace {

// 40000 becomes 32767 and -5 becomes 0.
float clampSize(double size) { return static_cast<float>(std::clamp(size, 0.0, double(DownloadProgress::kLimit))); }

// The bar's value as a whole number, rounded as the bar reads it.
int wholeValue(float value) {
  // nearbyint uses the current rounding mode; by default 2.5 gives 2.
  return static_cast<int>(std::nearbyint(std::clamp(value, -DownloadProgress::kLimit, DownloadProgress::kLimit)));
}

}  // namespace

void DownloadProgress::range(float max) {
  max_ = max;
  value_ = 0.0f;
}

void DownloadProgress::setValue(float value) {
  // With a size of 100, setValue(120) or setValue(-1) leaves the value as it was.
  if (value >= 0.0f && value <= max_) value_ = value;
}

void DownloadProgress::SetProgressRange(short n) {
  const float base = 10000.0f;
  // n = 4 gives a unit of 2500 and a size of 12500; n <= 0 divides by 1, giving a unit of 10000,
  // while deviceCount_ keeps n as given.
  unit_ = base / static_cast<float>(std::max<short>(n, 1));
  deviceCount_ = n;
  range(base + unit_);
}

void DownloadProgress::InitNxeProgress(short n, int iWriteRatio) {
  writeRatio_ = iWriteRatio;
  nxeDevice_ = 0;
  deviceCount_ = n;
  // n = 400 gives 40000, which is clamped to 32767 and makes the unit about 81.9; n <= 0 gives a
  // size of 0 and a unit of 100.
  const float max = clampSize(100.0 * n);
  unit_ = n > 0 ? max / static_cast<float>(n) : 100.0f;
  range(max);
}

void DownloadProgress::InitHostProgress(short i, double fShare, int iImageKind) {
  if (i == -1) {
    // A retry grows the size by fShare + 20 and keeps the current value.
    max_ = clampSize(double(max_) + fShare + 20.0);
    return;
  }
  nxeDevice_ = 0;
  deviceCount_ = i;
  unit_ = 0.0f;
  // Kind 2 sizes one share of fShare + 75; other kinds use (fShare + 25) per device, so fShare 30
  // with i = 3 gives 165.
  range(clampSize(iImageKind == 2 ? fShare + 75.0 : (fShare + 25.0) * i));
}

void DownloadProgress::InitConfigProgress(short n, int k) {
  nxeDevice_ = 0;
  deviceCount_ = n;
  unit_ = 0.0f;
  // k = 10 with n = 4 gives (10 + 5) * 4 = 60.
  range(clampSize((static_cast<double>(k) + 5.0) * n));
}

void DownloadProgress::SetProgressValue(int i) {
  if (i == 0) return;
  // i = 3 with a unit of 2500 gives 7500.
  setValue(i == -1 ? max_ : static_cast<float>(i) * unit_);
}

void DownloadProgress::AddProgress(int i, float v) {
  if (i == 0) return;
  setValue(i == -1 ? max_ : value_ + v);
}

void DownloadProgress::NxeStatusProgress(int i, const QString& sText) {
  if (i == 0) return;
  if (i == -1) {
    setValue(max_);
    return;
  }
  // A new device index jumps to the start of that device's share and restarts the write count:
  // device 1 goes to 4, and device 3 with a unit of 100 goes to 200.
  if (i != nxeDevice_) {
    nxeDevice_ = static_cast<short>(i);
    writeCount_ = 0;
    setValue(i < 2 ? 4.0f : static_cast<float>(i - 1) * unit_);
    return;
  }
  // Steps are taken from the rounded value, and end is where this device's share finishes.
  const int current = wholeValue(value_);
  const float end = static_cast<float>(i) * unit_;
  auto has = [&sText](int id) { return sText.contains(Res(id), Qt::CaseInsensitive); };
  if (has(4605) || has(4606) || has(4608)) {
    setValue(static_cast<float>(current + 4));
  } else if (has(4607)) {
    // This text moves the bar only while the value is more than 2 below the device's end.
    if (end - 2.0f > static_cast<float>(current)) setValue(static_cast<float>(current + 4));
  } else if (has(4602)) {
    ++writeCount_;
    // A 2-unit step is taken when the write count reaches the ratio and the value is still more
    // than 4 below the device's end.
    if (end - 4.0f > static_cast<float>(current) && writeCount_ == writeRatio_) {
      setValue(static_cast<float>(current + 2));
      writeCount_ = 0;
    }
  }
}

int DownloadProgress::NxeWriteRatio(const QString& sPath) {
  if (sPath.isEmpty()) return 20;
  const QFileInfo file(sPath);
  if (!file.isFile() || !file.isReadable()) return 20;
  // 51250 bytes gives 20.5, which rounds to 20; 56250 bytes gives 22.5, which rounds to 22.
  return static_cast<int>(std::nearbyint(std::fabs(static_cast<double>(file.size()) / 2500.0)));
}

}  // namespace fdw

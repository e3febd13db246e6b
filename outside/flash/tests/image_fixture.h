#pragma once
// Image files made in code for the flash tests (and the demo site's sets).
#include "outside/flash/image_file.h"

#include <QString>

namespace flashtest {

inline flashsvc::ImageFile Xif(const QString& programId, const QString& model, const QString& deviceType,
                               const QString& revision) {
  flashsvc::ImageFile f;
  f.kind = flashsvc::ImageFileKind::Xif;
  f.programId = programId;
  f.model = model;
  f.deviceType = deviceType;
  f.revision = revision;
  f.nvCount = 24;
  f.cpCount = 12;
  return f;
}

inline flashsvc::ImageFile Nxe(const QString& programId, const QString& model, const QString& deviceType,
                               const QString& revision, int size, quint32 seed = 7) {
  flashsvc::ImageFile f = Xif(programId, model, deviceType, revision);
  f.kind = flashsvc::ImageFileKind::Nxe;
  f.image = flashsvc::MakeImageBytes(size, seed);
  return f;
}

inline flashsvc::ImageFile Img(const QString& programId, const QString& model, const QString& deviceType,
                               const QString& revision, int size, const QString& hardwareModel = "12",
                               int processorCode = 18, const QString& processor = "Application",
                               QList<int> templates = {3}, int transferStep = 128) {
  flashsvc::ImageFile f = Xif(programId, model, deviceType, revision);
  f.kind = flashsvc::ImageFileKind::Img;
  f.image = flashsvc::MakeImageBytes(size, 11);
  f.hardwareModel = hardwareModel;
  f.processorCode = processorCode;
  f.processor = processor;
  f.templates = templates;
  f.transferStep = transferStep;
  return f;
}

inline void Write(const QString& folder, const QString& fileName, const flashsvc::ImageFile& f) {
  flashsvc::WriteImageFile(folder + "/" + fileName, f);
}

// The demo site's image sets (demo/images).
inline void WriteDemoSets(const QString& folder) {
  const QString pvc100 = "99F3A75202030410", pvc200 = "99F3A75205030420", other = "8000010A12030401";
  // Neuron image only, for the PVC-100 boxes.
  Write(folder, "PVC100-210.xif", Xif(pvc100, "PVC-100", "PVC-100 VAV Controller", "2.10"));
  Write(folder, "PVC100-210.nxe", Nxe(pvc100, "PVC-100", "PVC-100 VAV Controller", "2.10", 48 * 1024, 100));
  // Neuron and host images, for the PVC-200H boxes.
  Write(folder, "PVC200H-320.xif", Xif(pvc200, "PVC-200H", "PVC-200H VAV Controller", "3.20"));
  Write(folder, "PVC200H-320.nxe", Nxe(pvc200, "PVC-200H", "PVC-200H VAV Controller", "3.20", 56 * 1024, 200));
  Write(folder, "PVC200H-320.img", Img(pvc200, "PVC-200H", "PVC-200H VAV Controller", "1.20", 64 * 1024));
  // Host image only, for the PVC-200H boxes.
  Write(folder, "PVC200H-Host-121.img", Img(pvc200, "PVC-200H", "PVC-200H VAV Controller", "1.21", 64 * 1024));
  // A bootloader for the PVC-200H host processors.
  Write(folder, "PVC200H-Boot-100.img",
        Img(pvc200, "PVC-200H", "PVC-200H VAV Controller", "1.00", 64 * 1024, "12", 18, "Bootloader Program"));
  // An incomplete set: its interface file is missing.
  Write(folder, "PVC100-220-Beta.nxe", Nxe(pvc100, "PVC-100", "PVC-100 VAV Controller", "2.20", 48 * 1024, 300));
  // Another maker's room sensor.
  Write(folder, "RS20-15.xif", Xif(other, "RS-20", "RS-20 Room Sensor", "1.5"));
  Write(folder, "RS20-15.nxe", Nxe(other, "RS-20", "RS-20 Room Sensor", "1.5", 24 * 1024, 400));
}

}  // namespace flashtest

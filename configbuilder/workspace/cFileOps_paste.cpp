#include "configbuilder/workspace/cFileOps.h"

// Pasting is not built yet: a paste leaves the folder as it is.
void cFileOps::PasteFile(const QString& /*sFilename*/, bool /*bCutMode*/) {}

void cFileOps::PasteFileN(const QString& /*sFilename*/, bool /*bCutMode*/) {}

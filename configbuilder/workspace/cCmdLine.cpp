#include "configbuilder/workspace/cCmdLine.h"

#include "common/start_switch.h"

void cCmdLine::Parse(const QString& sCmdLine) {
  if (sCmdLine.isEmpty()) return;
  if (common::switches::WholeLineIsSwitch(sCmdLine)) {
    m_bIsFromPalix = true;
    return;
  }
  if (!common::switches::NamesExistingPcfFile(sCmdLine)) return;
  m_sFilename = sCmdLine;
  // The parent folder as the name gives it: everything before the last
  // separator ("/" for a file in the root), empty for a bare name.
  const qsizetype slash = sCmdLine.lastIndexOf(QLatin1Char('/'));
  m_sFolderName = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : sCmdLine.left(slash);
}

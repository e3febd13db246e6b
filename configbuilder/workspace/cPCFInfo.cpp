#include "configbuilder/workspace/cPCFInfo.h"

#include "outside/plugins/pcf_header.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>

QString cPCFInfo::GetPCFProgID(const QString& sFilename) {
  setPCFFilename(sFilename);
  return m_sProgID;
}

void cPCFInfo::setPCFFilename(const QString& sFilename) {
  if (sFilename != m_sFilename) ReadPCFHeader(sFilename);
}

cPCFInfo::Header cPCFInfo::ParseHeader(const QByteArray& headerText, qint64 fileSize) {
  const plugins::pcf::Header h = plugins::pcf::ParseHeader(headerText, fileSize);
  return Header{h.version, h.progID};
}

void cPCFInfo::ReadPCFHeader(const QString& sFilename) {
  m_sFilename = sFilename;
  m_sProgID.clear();
  m_iVersion = 0;
  const QFileInfo info(sFilename);
  if (sFilename.isEmpty() || !info.exists() || info.isDir()) return;
  const qint64 size = info.size();
  if (size <= HeaderSize) return;
  QFile file(sFilename);
  if (!file.open(QIODevice::ReadOnly))
    platform::Raise(platform::err::PermissionDenied,
                    platform::StandardText(platform::err::PermissionDenied) + QStringLiteral(": '%1'").arg(sFilename));
  const QByteArray text = file.read(size > LongHeaderSize ? LongHeaderSize : HeaderSize);
  if (text.size() < HeaderSize)
    platform::Raise(platform::err::PathFileAccess,
                    platform::StandardText(platform::err::PathFileAccess) + QStringLiteral(": '%1'").arg(sFilename));
  const Header h = ParseHeader(text, size);
  m_iVersion = h.version;
  m_sProgID = h.progID;
}

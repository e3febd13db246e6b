#include "configbuilder/workspace/new_pcf_data.h"

#include "configbuilder/workspace/cPCFInfo.h"
#include "configbuilder/workspace/cPIManagerCB.h"
#include "configbuilder/workspace/fs_error.h"
#include "configbuilder/workspace/modMain.h"
#include "outside/plugins/pcf_header.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <limits>

namespace newpcf {

namespace {

// The name of a node without its namespace prefix.
QString BaseName(const QDomNode& node) {
  const QString local = node.localName();
  return local.isEmpty() ? node.nodeName() : local;
}

// The first element named name below parent, at any depth, in document order.
QDomElement FirstDescendant(const QDomNode& parent, const QString& name) {
  for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling()) {
    if (!n.isElement()) continue;
    if (BaseName(n) == name) return n.toElement();
    const QDomElement below = FirstDescendant(n, name);
    if (!below.isNull()) return below;
  }
  return QDomElement();
}

// The text of an element's first child node; nothing when the element is
// empty or starts with a node that holds no text of its own.
std::optional<QString> FirstChildText(const QDomElement& e) {
  const QDomNode first = e.firstChild();
  if (first.isText() || first.isCDATASection() || first.isComment() || first.isProcessingInstruction())
    return first.nodeValue();
  return std::nullopt;
}

// The number a text starts with (blanks before it skipped), rounded; 0 when
// it starts with none, nothing when it does not fit a 32-bit number.
std::optional<long> LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0L;
  const double value = std::round(text.mid(start, i - start).toDouble());
  if (!std::isfinite(value) || value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
    return std::nullopt;
  return static_cast<long>(value);
}

ColumnFile Unusable(const QString& why) { return ColumnFile{false, {}, why}; }

// The deepest nesting of elements a column file is taken with: its own
// three levels (root, DataItem, its children) and ample room for wrappers.
// A document nested deeper costs the document builder time that grows
// faster than its size, so it is measured first with a streaming reader,
// which stops at the first element too deep.
constexpr int kMaxDepth = 256;

// Where the first element deeper than kMaxDepth starts; nothing when none
// is, or when the text is no XML (the document builder then says why).
std::optional<std::pair<qint64, qint64>> TooDeep(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  int depth = 0;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth)
      return std::make_pair(reader.lineNumber(), reader.columnNumber());
    if (token == QXmlStreamReader::EndElement) --depth;
  }
  return std::nullopt;
}

}  // namespace

QList<ColumnDef> DefaultColumnDefs() {
  return {
      {QStringLiteral("1602:Device Type"), QStringLiteral("DeviceTypeEx"), false, QStringLiteral("L"), 2700},
      {QStringLiteral("1609:Rev"), QStringLiteral("FirmRev"), false, QStringLiteral("L"), 960},
      {QStringLiteral("1603:Program ID"), QStringLiteral("ProgramID"), true, QStringLiteral("L"), 2700},
  };
}

ColumnFile ReadColumnDefs(const QByteArray& xml) {
  if (const auto at = TooDeep(xml))
    return Unusable(QStringLiteral("line %1, column %2: the elements are nested deeper than %3 levels")
                        .arg(at->first)
                        .arg(at->second)
                        .arg(kMaxDepth));
  QDomDocument doc;
  QString message;
  int line = 0;
  int column = 0;
  if (!doc.setContent(xml, true, &message, &line, &column))
    return Unusable(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message));
  const QDomElement root = doc.documentElement();
  if (BaseName(root) != QLatin1String("NewPCFData"))
    return Unusable(QStringLiteral("the root element is not NewPCFData"));

  ColumnFile file;
  int item = 0;
  for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
    if (!n.isElement() || BaseName(n) != QLatin1String("DataItem")) continue;
    ++item;
    const QDomElement e = n.toElement();
    for (const char* attribute : {"PID", "Alignment", "Width"})
      if (!e.hasAttribute(QLatin1String(attribute)))
        return Unusable(QStringLiteral("DataItem %1 has no %2").arg(item).arg(QLatin1String(attribute)));
    ColumnDef def;
    def.PID = e.attribute(QStringLiteral("PID")) == QLatin1String("Yes");
    def.Alignment = e.attribute(QStringLiteral("Alignment"));
    const std::optional<long> width = LeadingNumber(e.attribute(QStringLiteral("Width")));
    if (!width) return Unusable(QStringLiteral("the Width of DataItem %1 is too large").arg(item));
    def.Width = *width;
    for (const char* child : {"ColumnHeader", "ItemName"}) {
      const QDomElement c = FirstDescendant(e, QLatin1String(child));
      const std::optional<QString> text = c.isNull() ? std::nullopt : FirstChildText(c);
      if (!text) return Unusable(QStringLiteral("DataItem %1 has no %2 text").arg(item).arg(QLatin1String(child)));
      (QLatin1String(child) == QLatin1String("ColumnHeader") ? def.ColumnHeader : def.ItemName) = *text;
    }
    file.columns.append(def);
  }
  const auto marked =
      std::count_if(file.columns.cbegin(), file.columns.cend(), [](const ColumnDef& d) { return d.PID; });
  if (marked != 1)
    return Unusable(QStringLiteral("%1 DataItem elements are marked PID=\"Yes\"; one must be").arg(marked));
  file.usable = true;
  return file;
}

ColumnFile LoadColumnDefs(const QString& path) {
  if (path.isEmpty()) return Unusable(QStringLiteral("no column file"));
  QFile f;
  switch (plugins::pcf::OpenPlainFile(path, f)) {
    case plugins::pcf::PlainFile::Opened: break;
    case plugins::pcf::PlainFile::NotPlain: return Unusable(QStringLiteral("not a plain file"));
    case plugins::pcf::PlainFile::CannotOpen: return Unusable(qt_error_string(errno));
  }
  return ReadColumnDefs(f.readAll());
}

int PIDColumn(const QList<ColumnDef>& columns) {
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].PID) return i;
  return 0;
}

QList<TemplateRow> ListTemplates(const QString& folder, const QList<ColumnDef>& columns, cPIManagerCB& oPIManager) {
  QList<TemplateRow> rows;
  const QDir dir(folder);
  cPCFInfo header;
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
    try {
      if (file.suffix().toUpper() != QLatin1String("PCFT")) continue;
      const QString progID = header.GetPCFProgID(file.absoluteFilePath());
      if (progID.isEmpty() || file.fileName().section('.', 0, 0) != progID) continue;
      const auto info = oPIManager.GetPIDInfo(progID);
      if (!info || !info->HasPlugIn()) continue;
      TemplateRow row{file.absoluteFilePath(), progID, {}};
      for (const ColumnDef& def : columns) {
        const QString value = info->Item(def.ItemName).Value();
        row.cells << (def.PID ? modMain::FormatProgramID(value) : value);
      }
      rows.append(row);
    } catch (...) {
      // A template that cannot be read is left out.
    }
  }
  return rows;
}

int CompareRows(const QStringList& row1, const QStringList& row2, int sortColumn, int pidColumn, int sortOrder) {
  const auto cell = [](const QStringList& row, int col) { return col >= 0 && col < row.size() ? row[col] : QString(); };
  int cmp = QString::compare(cell(row1, sortColumn), cell(row2, sortColumn), Qt::CaseInsensitive);
  if (cmp == 0) cmp = QString::compare(cell(row1, pidColumn), cell(row2, pidColumn), Qt::CaseInsensitive);
  cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
  return sortOrder == 2 ? -cmp : cmp;
}

QString ProposedFilename(const QString& sCell) {
  QString name = QStringLiteral("New") + sCell + QStringLiteral("Config.pcf");
  name.removeIf(modMain::IsRefusedNameChar);
  return name;
}

QString WithPCFExtension(const QString& sPath) {
  const QString last = sPath.section('/', -1);
  const qsizetype dot = last.lastIndexOf('.');
  const QString extension = dot < 0 ? QString() : last.mid(dot + 1);
  return extension.toUpper() == QLatin1String("PCF") ? sPath : sPath + QStringLiteral(".pcf");
}

bool IsProgramID(const QString& sProgID) {
  if (sProgID.size() != 16) return false;
  return std::all_of(sProgID.cbegin(), sProgID.cend(), [](QChar c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

std::optional<QString> TemplateFile(const QString& folder, const QString& sProgID, QString* whyNot) {
  // Whatever the catalogue calls the program, only a template of the folder
  // itself is taken: the ID is sixteen hexadecimal digits, and the file
  // found (links followed) lies in the folder.
  if (whyNot) whyNot->clear();
  if (folder.isEmpty()) return std::nullopt;
  if (!IsProgramID(sProgID)) {
    if (whyNot)
      *whyNot = QStringLiteral(
                    "\"%1\" is not a program ID of 16 hexadecimal digits, so it names no template of the "
                    "templates folder.")
                    .arg(sProgID);
    return std::nullopt;
  }
  const QString name = sProgID + QStringLiteral(".pcft");
  const QDir dir(folder);
  const QString realFolder = QFileInfo(folder).canonicalFilePath();
  const auto inFolder = [&](const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || realFolder.isEmpty()) return false;
    if (QFileInfo(file.canonicalFilePath()).absolutePath() == realFolder) return true;
    if (whyNot)
      *whyNot = QStringLiteral(
                    "It leads to \"%1\", outside the templates folder \"%2\"; only a template kept in "
                    "that folder is used.")
                    .arg(file.canonicalFilePath(), realFolder);
    return false;
  };
  if (inFolder(dir.filePath(name))) return dir.filePath(name);
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    if (file.fileName().compare(name, Qt::CaseInsensitive) == 0 && inFolder(file.absoluteFilePath()))
      return file.absoluteFilePath();
  return std::nullopt;
}

bool NameInUse(const QString& sPath) {
  struct stat st {};
  if (::lstat(QFile::encodeName(sPath).constData(), &st) != 0) return false;
  return !QFileInfo(sPath).isDir();
}

void CopyTemplate(const QString& sTemplate, const QString& sTarget) {
  QFile source(sTemplate);
  errno = 0;
  if (!source.open(QIODevice::ReadOnly)) throw fserror::FromErrno(errno ? errno : EIO, true);
  const QByteArray content = source.readAll();
  if (source.error() != QFileDevice::NoError) throw fserror::FromErrno(EIO, true);

  // The copy is written under a temporary name beside the target and then
  // takes its place in one step: a file there stays whole until the copy is,
  // and a link there is replaced, never written through.
  const QString folder = QFileInfo(sTarget).absolutePath() + '/';
  QByteArray temporary;
  int out = -1;
  for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
    temporary = QFile::encodeName(folder + QStringLiteral(".palix-new-") +
                                  QString::number(QRandomGenerator::global()->generate64(), 36));
    out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0 && errno != EEXIST) break;
  }
  if (out < 0) throw fserror::FromErrno(errno, true);
  int error = 0;
  for (qsizetype done = 0; done < content.size() && error == 0;) {
    const ssize_t w = ::write(out, content.constData() + done, static_cast<size_t>(content.size() - done));
    if (w < 0 && errno != EINTR) error = errno;
    if (w > 0) done += w;
  }
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(sTarget).constData()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.constData());
    throw fserror::FromErrno(error, true);
  }
}

}  // namespace newpcf

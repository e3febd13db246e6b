#include "platform/kept_copy.h"

#include "platform/whole_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <optional>
#include <unistd.h>

namespace platform {

namespace {

// "-yyyyMMdd-hhmmss" and room for a "-<n>" of up to five digits.
constexpr qsizetype kStampAndNumber = 16 + 6;
constexpr qsizetype kMark = 9;  // "~" and eight hex digits

// The name (in the system's encoding) of the file named name in folder as
// it stands before an ending of ending bytes: the name itself, or cut and
// marked where the whole would not fit.
QByteArray NativeStem(const QByteArray& folder, const QByteArray& name, qsizetype ending) {
  const long longest = ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
  const qsizetype limit = longest > 0 ? longest : NAME_MAX;
  if (name.size() + ending <= limit) return name;
  // The name's extensions (".awb.journal") stay, so that the copy still says what it is a copy of.
  constexpr qsizetype kExtensions = 16;
  const qsizetype dot = name.indexOf('.', std::max<qsizetype>(1, name.size() - kExtensions));
  const QByteArray tail = dot < 0 ? QByteArray() : name.mid(dot);
  qsizetype cut = std::max<qsizetype>(0, std::min(dot < 0 ? name.size() : dot, limit - ending - kMark - tail.size()));
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) --cut;  // not inside a character
  const QByteArray mark = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8);
  return name.left(cut) + '~' + mark + tail;
}

QString KeptStem(const QString& folder, const QString& name, qsizetype ending) {
  return QFile::decodeName(NativeStem(QFile::encodeName(folder), QFile::encodeName(name), ending));
}

QString StemOf(const QString& path, const QString& what) {
  const QFileInfo file(path);
  const qsizetype ending = 1 + QFile::encodeName(what).size() + kStampAndNumber;
  return KeptStem(file.absolutePath(), file.fileName(), ending) + QLatin1Char('.') + what;
}

std::optional<QByteArray> ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

}  // namespace

QByteArray NativeNameBeside(const QByteArray& path, const QByteArray& ending) {
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
  return folder + NativeStem(folder, path.mid(slash + 1), ending.size()) + ending;
}

QString NameBeside(const QString& path, const QString& ending) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  const QString stem = KeptStem(file.absolutePath(), name, QFile::encodeName(ending).size());
  if (stem == name) return path + ending;
  return path.left(path.size() - name.size()) + stem + ending;
}

QString FreeKeptName(const QString& path, const QString& what) {
  const QString stem = QFileInfo(path).absoluteDir().filePath(StemOf(path, what)) + QLatin1Char('-') +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString aside = stem;
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
    aside = stem + QLatin1Char('-') + QString::number(n);
  return aside;
}

QStringList KeptCopies(const QString& path, const QStringList& whats) {
  const QDir folder = QFileInfo(path).absoluteDir();
  QStringList forms;
  for (const QString& what : whats) forms << QRegularExpression::escape(StemOf(path, what));
  const QRegularExpression kept(QStringLiteral("^(%1)-\\d{8}-\\d{6}(-\\d+)?$").arg(forms.join(QLatin1Char('|'))));
  QStringList out;
  // Matched by the expression alone: a name may hold a wildcard's characters.
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    if (kept.match(name).hasMatch()) out << folder.filePath(name);
  return out;
}

QString KeepBeside(const QString& path, const QString& what, const QByteArray& bytes, QString* whyNot) {
  for (const QString& kept : KeptCopies(path, {what}))
    if (QFileInfo(kept).size() == bytes.size() && ReadBytes(kept) == bytes) return QFileInfo(kept).fileName();
  const QString aside = FreeKeptName(path, what);
  // Written as a temporary of the file's own: one a write cut off left goes
  // with the file's next write under its lock.
  if (const QString why = TryWriteWholeFile(aside, bytes, {.temporaryOf = path}); !why.isEmpty()) {
    if (whyNot) *whyNot = why;
    return QString();
  }
  return QFileInfo(aside).fileName();
}

}  // namespace platform

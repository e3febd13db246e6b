#include "configbuilder/workspace/pcf_desktop_association.h"

#include "platform/error.h"
#include "platform/process.h"
#include "platform/process_state.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringDecoder>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>
#include <vector>
#include <cerrno>
#include <sys/stat.h>

namespace pcfdesktop {

namespace {

constexpr const char* DefaultSection = "[Default Applications]";
constexpr const char* UpdateMimeDatabase = "/usr/bin/update-mime-database";

Notifier g_notifier;
const platform::state::Registration kNotifierState(
    "desktop association notifier", platform::state::Kind::Reset, [] { return static_cast<bool>(g_notifier); },
    [] { g_notifier = nullptr; });

// The folder a variable names, else the fallback below the home folder;
// empty when neither is known (HOME unset, empty, relative or the root).
QString XdgFolder(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
  if (home.isEmpty() || !QDir::isAbsolutePath(home) || home == QLatin1String("/")) return QString();
  return home + fallback;
}

// A path below folder; empty when the folder is not known.
QString Below(const QString& folder, const QString& rest) { return folder.isEmpty() ? QString() : folder + rest; }

QString ReadText(const QString& path) {
  if (path.isEmpty()) return QString();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// The text of a file that others edit too: empty when there is none; raises
// when one is there but cannot be read whole, as UTF-8 text.
QString ReadOthersText(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT) return QString();
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    const int error = errno;
    platform::Raise(error == EACCES || error == EPERM ? platform::err::PermissionDenied
                                                      : platform::err::PathFileAccess);
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) platform::Raise(platform::err::PathFileAccess);
  QStringDecoder decode(QStringDecoder::Utf8);
  const QString text = decode(bytes);
  if (decode.hasError()) platform::Raise(platform::err::BadFileFormat);
  return text;
}

// Writes a file whole; empty when it holds the bytes, else why it does not.
QString SaveBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());  // a folder that cannot be made fails the write below
  return platform::TryWriteWholeFile(path, bytes);
}

// A file of ours as it was before it was written, to be put back when a
// later step fails.
struct Before {
  QString path;
  bool existed = false;
  QByteArray bytes;
};

Before Keep(const QString& path) {
  Before before{path, false, {}};
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    before.existed = true;
    before.bytes = file.readAll();
  }
  return before;
}

void PutBack(const Before& before) {
  if (before.existed) (void)SaveBytes(before.path, before.bytes);
  else QFile::remove(before.path);
}

bool IsSectionHeader(const QString& line) { return line.trimmed().startsWith('['); }

// The key of a "key=value" line (empty for any other line).
QString KeyOf(const QString& line) {
  const qsizetype eq = line.indexOf('=');
  return eq < 0 ? QString() : line.left(eq).trimmed();
}

bool IsOurType(const QString& key) { return key.compare(QLatin1String(MimeType), Qt::CaseInsensitive) == 0; }

// The default desktop file mimeapps.list gives the type: empty when it names none.
QString ChosenDefault() {
  const QStringList lines = ReadText(MimeAppsListPath()).split('\n');
  bool inDefaults = false;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (IsSectionHeader(line)) {
      inDefaults = line == QLatin1String(DefaultSection);
      continue;
    }
    if (!inDefaults || !IsOurType(KeyOf(line))) continue;
    const QString value = line.mid(line.indexOf('=') + 1).trimmed();
    return value.split(';', Qt::SkipEmptyParts).value(0).trimmed();
  }
  return QString();
}

// The other types whose "*.pcf" glob a globs2 file lists ("weight:type:pattern"
// lines), each with its highest weight, added to types. Only the lines that
// hold ":*.pcf" in any case are read as entries: the database lists hundreds
// of types.
void OtherTypes(const QString& globs2Path, QMap<QString, int>& types) {
  QFile file(globs2Path);
  if (globs2Path.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  const QByteArray lower = bytes.toLower();
  for (qsizetype at = lower.indexOf(":*.pcf"); at >= 0; at = lower.indexOf(":*.pcf", at + 1)) {
    const qsizetype start = bytes.lastIndexOf('\n', at) + 1;
    qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) end = bytes.size();
    at = end;
    const QString line = QString::fromUtf8(bytes.mid(start, end - start));
    if (line.startsWith('#')) continue;
    const QStringList parts = line.split(':');
    if (parts.size() < 3 || IsOurType(parts[1])) continue;
    if (parts[2].compare(QLatin1String("*.pcf"), Qt::CaseInsensitive) != 0) continue;
    int& weight = types[parts[1].trimmed().toLower()];
    weight = std::max(weight, parts[0].toInt());
  }
}

// The shared-mime-info data folders: the user's first, then the system's.
QStringList DataFolders() {
  QStringList folders;
  if (!DataHome().isEmpty()) folders << DataHome();
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  return folders + dirs.split(':', Qt::SkipEmptyParts);
}

QMap<QString, int> OtherTypes() {
  QMap<QString, int> types;
  for (const QString& folder : DataFolders()) OtherTypes(folder + "/mime/globs2", types);
  return types;
}

// Whether a program is registered for type: a default or an added association
// in a mimeapps.list or defaults.list, or a desktop file that declares it
// (mimeinfo.cache), in the user's or the system's folders.
bool ProgramRegisteredFor(const QString& type) {
  QStringList lists;
  if (!ConfigHome().isEmpty()) lists << ConfigHome() + "/mimeapps.list";
  QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
  if (configDirs.isEmpty()) configDirs = QStringLiteral("/etc/xdg");
  for (const QString& dir : configDirs.split(':', Qt::SkipEmptyParts)) lists << dir + "/mimeapps.list";
  for (const QString& folder : DataFolders())
    for (const char* name : {"mimeapps.list", "defaults.list", "mimeinfo.cache"})
      lists << folder + "/applications/" + QLatin1String(name);
  for (const QString& list : lists) {
    bool counts = false;
    for (const QString& raw : ReadText(list).split('\n')) {
      const QString line = raw.trimmed();
      if (IsSectionHeader(line)) {
        counts = line == QLatin1String(DefaultSection) || line == QLatin1String("[Added Associations]") ||
                 line == QLatin1String("[MIME Cache]");
        continue;
      }
      if (!counts || KeyOf(line).compare(type, Qt::CaseInsensitive) != 0) continue;
      if (!line.mid(line.indexOf('=') + 1).split(';', Qt::SkipEmptyParts).isEmpty()) return true;
    }
  }
  return false;
}

// The weight of our "*.pcf" glob in the package file: 0 when the package does
// not declare it, 50 (shared-mime-info's default) when it gives no weight.
int OurWeight() {
  QFile file(PackageFilePath());
  if (PackageFilePath().isEmpty() || !file.open(QIODevice::ReadOnly)) return 0;
  QXmlStreamReader xml(&file);
  bool inType = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("mime-type"))
      inType = IsOurType(xml.attributes().value(QLatin1String("type")).toString());
    else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) inType = false;
    else if (inType && xml.isStartElement() && xml.name() == QLatin1String("glob") &&
             xml.attributes().value(QLatin1String("pattern")) == QLatin1String("*.pcf")) {
      const auto weight = xml.attributes().value(QLatin1String("weight"));
      return weight.isEmpty() ? 50 : weight.toInt();
    }
  }
  return 0;
}

// Whether the package file declares the type with a "*.pcf" glob.
bool PackageDeclaresType() { return OurWeight() > 0; }

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the desktop's database, as compiled into the user's folder, makes of
// a configuration file: ours only when it holds our "*.pcf" glob at a weight
// no other type's glob reaches, our rule on the header's signature and our
// parent type, as the package declares them (a glob alone loses to an older
// type of the extension). Nothing to ask when there is no compiled database
// there (the database tool never ran for the user, or is not installed).
enum class Typed { Ours, NotOurs, NoDatabase };
Typed DatabaseTypes() {
  if (DataHome().isEmpty()) return Typed::NoDatabase;
  const QString mime = DataHome() + QStringLiteral("/mime/");
  const QByteArray globs = ReadBytes(mime + QStringLiteral("globs2"));
  if (globs.isEmpty()) return Typed::NoDatabase;
  int ours = -1;
  for (const QByteArray& line : globs.split('\n')) {
    const QList<QByteArray> parts = line.split(':');
    if (parts.size() >= 3 && IsOurType(QString::fromUtf8(parts[1])) && parts[2].toLower() == "*.pcf")
      ours = std::max(ours, parts[0].toInt());
  }
  if (ours < 0) return Typed::NotOurs;
  for (const int weight : OtherTypes())
    if (weight >= ours) return Typed::NotOurs;
  const QByteArray magic = ReadBytes(mime + QStringLiteral("magic"));
  const QByteArray section = '[' + QByteArray::number(MagicPriority) + ':' + QByteArray(MimeType) + "]\n";
  const qsizetype rule = magic.indexOf(section);
  if (rule < 0) return Typed::NotOurs;
  const qsizetype next = magic.indexOf("\n[", rule + section.size());
  if (magic.mid(rule, next < 0 ? -1 : next - rule).indexOf(Signature) < 0) return Typed::NotOurs;
  const QByteArray parent = QByteArray(MimeType) + " text/plain";
  for (const QByteArray& line : ReadBytes(mime + QStringLiteral("subclasses")).split('\n'))
    if (line.trimmed() == parent) return Typed::Ours;
  return Typed::NotOurs;
}

QString DesktopExecLine() {
  bool inEntry = false;
  for (const QString& raw : ReadText(DesktopFilePath()).split('\n')) {
    const QString line = raw.trimmed();
    if (IsSectionHeader(line)) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (inEntry && KeyOf(line) == QLatin1String("Exec")) return line.mid(line.indexOf('=') + 1).trimmed();
  }
  return QString();
}

}  // namespace

QString DataHome() { return XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")); }
QString ConfigHome() { return XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")); }
QString PackageFilePath() {
  return Below(DataHome(), QStringLiteral("/mime/packages/") + QLatin1String(PackageFileName));
}
QString DesktopFilePath() {
  return Below(DataHome(), QStringLiteral("/applications/") + QLatin1String(DesktopFileName));
}
QString MimeAppsListPath() { return Below(ConfigHome(), QStringLiteral("/mimeapps.list")); }

QString ExecCommand(const QString& sAppPath) {
  if (sAppPath.isEmpty()) return QString();
  QString quoted;
  for (const QChar c : sAppPath) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QString();
    // Inside a quoted argument these four take a backslash; the value's own
    // escaping then doubles every backslash, and "%" is written "%%".
    if (c == '"' || c == '`' || c == '$') quoted += QStringLiteral("\\\\");
    if (c == '\\') quoted += QStringLiteral("\\\\\\");
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return '"' + quoted + QStringLiteral("\" %f");
}

int GlobWeight() {
  int highest = 0;
  for (const int weight : OtherTypes()) highest = std::max(highest, weight);
  return std::clamp(highest + 10, 60, 100);
}

QString WithDefault(const QString& mimeAppsText) {
  const QString entry = QStringLiteral("%1=%2;").arg(QLatin1String(MimeType), QLatin1String(DesktopFileName));
  QStringList lines = mimeAppsText.isEmpty() ? QStringList() : mimeAppsText.split('\n');
  const bool endsWithBreak = mimeAppsText.endsWith('\n');
  if (endsWithBreak) lines.removeLast();
  qsizetype section = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].trimmed() == QLatin1String(DefaultSection)) {
      section = i;
      break;
    }
  }
  if (section < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << QLatin1String(DefaultSection) << entry;
  } else {
    qsizetype end = section + 1;
    while (end < lines.size() && !IsSectionHeader(lines[end])) ++end;
    bool replaced = false;
    for (qsizetype i = section + 1; i < end; ++i) {
      if (!IsOurType(KeyOf(lines[i]))) continue;
      if (!replaced) {
        lines[i] = entry;
        replaced = true;
      } else {
        lines.removeAt(i--);
        --end;
      }
    }
    if (!replaced) lines.insert(section + 1, entry);
  }
  return lines.join('\n') + '\n';
}

QString PackageText(int weight) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>Palix Configuration File</comment>\n"
             "    <sub-class-of type=\"text/plain\"/>\n"
             "    <magic priority=\"%3\">\n"
             "      <match type=\"string\" offset=\"0\" value=\"%4\"/>\n"
             "    </magic>\n"
             "    <glob pattern=\"*.pcf\" weight=\"%2\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(QLatin1String(MimeType))
      .arg(weight)
      .arg(MagicPriority)
      .arg(QLatin1String(Signature));
}

std::optional<Failure> Write(const QString& sAppPath) {
  if (DataHome().isEmpty() || MimeAppsListPath().isEmpty()) return std::nullopt;
  const QString exec = ExecCommand(sAppPath);
  // The user's list is edited only when it could be read: one that cannot
  // is left as it is, and nothing else is written.
  QString mimeApps;
  try {
    mimeApps = ReadOthersText(MimeAppsListPath());
  } catch (...) {
    const platform::Error e = platform::CurrentError();
    return Failure{Failure::Step::Read, MimeAppsListPath(), e.number(), e.description()};
  }
  struct Entry {
    QString path;
    QByteArray bytes;
  };
  std::vector<Entry> entries{{PackageFilePath(), PackageText(GlobWeight()).toUtf8()}};
  // A program path that cannot stand in an Exec line registers no command.
  if (!exec.isEmpty())
    entries.push_back({DesktopFilePath(), QStringLiteral("[Desktop Entry]\n"
                                                         "Type=Application\n"
                                                         "Name=Palix Configuration Builder\n"
                                                         "Exec=%1\n"
                                                         "MimeType=%2;\n"
                                                         "NoDisplay=true\n"
                                                         "Terminal=false\n")
                                              .arg(exec, QLatin1String(MimeType))
                                              .toUtf8()});
  entries.push_back({MimeAppsListPath(), WithDefault(mimeApps).toUtf8()});
  // All or nothing: a write that fails puts back the files written before it.
  std::vector<Before> written;
  for (const Entry& entry : entries) {
    const Before before = Keep(entry.path);
    const QString why = SaveBytes(entry.path, entry.bytes);
    if (!why.isEmpty()) {
      for (auto it = written.rbegin(); it != written.rend(); ++it) PutBack(*it);
      return Failure{Failure::Step::Write, entry.path, platform::err::PathFileAccess, why};
    }
    written.push_back(before);
  }
  return std::nullopt;
}

bool OtherProgramChosen() {
  const QString chosen = ChosenDefault();
  return !chosen.isEmpty() && chosen != QLatin1String(DesktopFileName);
}

bool AnotherProgramOwns() {
  if (OtherProgramChosen()) return true;
  const int ours = OurWeight();
  const QMap<QString, int> others = OtherTypes();
  for (auto it = others.cbegin(); it != others.cend(); ++it)
    if (it.value() >= ours && ProgramRegisteredFor(it.key())) return true;
  return false;
}

State Verify(const QString& sAppPath) {
  if (!PackageDeclaresType() || ChosenDefault().isEmpty()) return State::Missing;
  const QString exec = DesktopExecLine();
  if (exec.isEmpty()) return State::Missing;
  if (exec.toUpper() != ExecCommand(sAppPath).toUpper()) return State::Other;
  // Our entries are all there; the desktop must also type the file as ours.
  return DatabaseTypes() == Typed::NotOurs ? State::Missing : State::Ours;
}

void SetNotifier(Notifier notifier) { g_notifier = std::move(notifier); }

void NotifyAssociationChanged() {
  if (g_notifier) {
    g_notifier();
    return;
  }
  if (DataHome().isEmpty() || !QFileInfo(QString::fromLatin1(UpdateMimeDatabase)).isExecutable()) return;
  try {
    platform::StartProgram(QString::fromLatin1(UpdateMimeDatabase), {DataHome() + QStringLiteral("/mime")});
  } catch (...) {
    // The desktop picks the type up on its next rebuild.
  }
}

}  // namespace pcfdesktop

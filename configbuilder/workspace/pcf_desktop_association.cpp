#include "configbuilder/workspace/pcf_desktop_association.h"

#include "platform/process.h"
#include "platform/process_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>

namespace pcfdesktop {

namespace {

constexpr const char* DefaultSection = "[Default Applications]";
constexpr const char* UpdateMimeDatabase = "/usr/bin/update-mime-database";

Notifier g_notifier;
const platform::state::Registration kNotifierState(
    "desktop association notifier", platform::state::Kind::Reset, [] { return static_cast<bool>(g_notifier); },
    [] { g_notifier = nullptr; });

QString XdgFolder(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  return !value.isEmpty() && QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QDir::homePath() + fallback;
}

QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

bool SaveText(const QString& path, const QString& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text.toUtf8());
  return file.commit();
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

// The highest weight another type's "*.pcf" glob has in a globs2 file
// ("weight:type:pattern" lines).
int HighestOtherWeight(const QString& globs2Path) {
  int highest = 0;
  for (const QString& line : ReadText(globs2Path).split('\n')) {
    if (line.startsWith('#')) continue;
    const QStringList parts = line.split(':');
    if (parts.size() < 3 || IsOurType(parts[1])) continue;
    if (parts[2].compare(QLatin1String("*.pcf"), Qt::CaseInsensitive) != 0) continue;
    highest = std::max(highest, parts[0].toInt());
  }
  return highest;
}

// Whether the package file declares the type with a "*.pcf" glob.
bool PackageDeclaresType() {
  QFile file(PackageFilePath());
  if (!file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader xml(&file);
  bool inType = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("mime-type"))
      inType = IsOurType(xml.attributes().value(QLatin1String("type")).toString());
    else if (xml.isEndElement() && xml.name() == QLatin1String("mime-type")) inType = false;
    else if (inType && xml.isStartElement() && xml.name() == QLatin1String("glob") &&
             xml.attributes().value(QLatin1String("pattern")) == QLatin1String("*.pcf"))
      return true;
  }
  return false;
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
QString PackageFilePath() { return DataHome() + QStringLiteral("/mime/packages/") + PackageFileName; }
QString DesktopFilePath() { return DataHome() + QStringLiteral("/applications/") + DesktopFileName; }
QString MimeAppsListPath() { return ConfigHome() + QStringLiteral("/mimeapps.list"); }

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
  QStringList folders{DataHome()};
  QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dirs.isEmpty()) dirs = QStringLiteral("/usr/local/share:/usr/share");
  folders += dirs.split(':', Qt::SkipEmptyParts);
  int highest = 0;
  for (const QString& folder : folders) highest = std::max(highest, HighestOtherWeight(folder + "/mime/globs2"));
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

void Write(const QString& sAppPath) {
  const QString exec = ExecCommand(sAppPath);
  SaveText(PackageFilePath(),
           QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Palix Configuration File</comment>\n"
                          "    <glob pattern=\"*.pcf\" weight=\"%2\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
               .arg(QLatin1String(MimeType))
               .arg(GlobWeight()));
  // A program path that cannot stand in an Exec line registers no command.
  if (!exec.isEmpty())
    SaveText(DesktopFilePath(), QStringLiteral("[Desktop Entry]\n"
                                               "Type=Application\n"
                                               "Name=Palix Configuration Builder\n"
                                               "Exec=%1\n"
                                               "MimeType=%2;\n"
                                               "NoDisplay=true\n"
                                               "Terminal=false\n")
                                    .arg(exec, QLatin1String(MimeType)));
  SaveText(MimeAppsListPath(), WithDefault(ReadText(MimeAppsListPath())));
}

bool OtherProgramChosen() {
  const QString chosen = ChosenDefault();
  return !chosen.isEmpty() && chosen != QLatin1String(DesktopFileName);
}

State Verify(const QString& sAppPath) {
  if (OtherProgramChosen()) return State::Other;
  if (!PackageDeclaresType() || ChosenDefault().isEmpty()) return State::Missing;
  const QString exec = DesktopExecLine();
  if (exec.isEmpty()) return State::Missing;
  return exec.toUpper() == ExecCommand(sAppPath).toUpper() ? State::Ours : State::Other;
}

void SetNotifier(Notifier notifier) { g_notifier = std::move(notifier); }

void NotifyAssociationChanged() {
  if (g_notifier) {
    g_notifier();
    return;
  }
  if (!QFileInfo(QString::fromLatin1(UpdateMimeDatabase)).isExecutable()) return;
  try {
    platform::StartProgram(QString::fromLatin1(UpdateMimeDatabase), {DataHome() + QStringLiteral("/mime")});
  } catch (...) {
    // The desktop picks the type up on its next rebuild.
  }
}

}  // namespace pcfdesktop

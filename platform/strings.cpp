/*
 * Keeps one table, shared by the whole process, from identifier to text, read from a file of lines
 * "id<TAB>escaped text". UseStringTable builds a local table and installs it under the mutex only
 * after every line has parsed, so a malformed file raises and leaves the table in use as it was.
 * Lookups take the same mutex. The registered state counts as present while the table is
 * non-empty, and its reset empties the table.
 */
#include "platform/strings.h"

#include "platform/error.h"
#include "platform/process_state.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <mutex>
#include <optional>

namespace platform {

namespace {

// The table in use, shared by the whole process.
std::mutex g_mutex;
QHash<int, QString> g_table;
const state::Registration kTableState(
    "installed string table", state::Kind::Reset,
    [] {
      std::lock_guard lock(g_mutex);
      return !g_table.isEmpty();
    },
    [] {
      std::lock_guard lock(g_mutex);
      g_table.clear();
    });

// Undoes "\n", "\t" and "\\"; nothing when another escape or a lone
// backslash at the end shows the line is malformed.
std::optional<QString> Unescape(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end has nothing to escape, so the line is malformed.
    if (++i >= text.size()) return std::nullopt;
    switch (text[i].unicode()) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

bool ParseId(QStringView text, int& id) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    // isDigit also accepts digits of other scripts; the bound keeps only ASCII 0 to 9. Signs are
    // refused too, so identifiers are never negative.
    if (!c.isDigit() || c.unicode() > '9') return false;
  }
  bool ok = false;
  // A number past int's range, e.g. 99999999999, makes toInt fail and counts as a bad identifier.
  id = text.toInt(&ok);
  return ok;
}

[[noreturn]] void Malformed(const QString& resourcePath, int line, const QString& why) {
  Raise(err::BadFileFormat,
        QStringLiteral("Invalid file format: '%1', line %2 (%3)").arg(resourcePath).arg(line).arg(why));
}

}  // namespace

void UseStringTable(const QString& resourcePath) {
  QFile file(resourcePath);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
    Raise(err::FileNotFound, QStringLiteral("File not found: '%1'").arg(resourcePath));
  }
  const QString content = QString::fromUtf8(file.readAll());
  QHash<int, QString> table;
  const QStringList lines = content.split('\n');
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QStringView line(lines[n]);
    // A file with CRLF line endings leaves a carriage return at the end of each line after the
    // split on '\n'.
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    // Skipped lines are counted too, so the error names the file's own line number.
    const int lineNumber = static_cast<int>(n + 1);
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0) Malformed(resourcePath, lineNumber, QStringLiteral("no tab after the identifier"));
    int id = 0;
    if (!ParseId(line.left(tab), id)) Malformed(resourcePath, lineNumber, QStringLiteral("bad identifier"));
    const std::optional<QString> text = Unescape(line.mid(tab + 1));
    if (!text) Malformed(resourcePath, lineNumber, QStringLiteral("bad escape"));
    if (table.contains(id)) Malformed(resourcePath, lineNumber, QStringLiteral("identifier %1 twice").arg(id));
    table.insert(id, *text);
  }
  std::lock_guard lock(g_mutex);
  g_table = std::move(table);
}

QString LoadResString(int id) {
  {
    std::lock_guard lock(g_mutex);
    auto it = g_table.constFind(id);
    if (it != g_table.constEnd()) return *it;
  }
  Raise(err::ResourceNotFound, QStringLiteral("Resource with identifier '%1' not found").arg(id));
}

bool HasResString(int id) {
  std::lock_guard lock(g_mutex);
  return g_table.contains(id);
}

}  // namespace platform

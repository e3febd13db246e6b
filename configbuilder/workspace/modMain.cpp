/*
 * Serves the builder's strings and shared helpers. UseCBStringTable must run first so LoadResText
 * and LocalizeCaption read PalixCB's table. Message tokens are filled by MessageText, which keeps
 * template text apart from inserted values. That way each fill searches only the template, and
 * successive "%s" fills land on successive tokens. The templates folder is cached once found. The
 * cache and g_oRegistry are registered as Reset state.
 */
#include "configbuilder/workspace/modMain.h"

#include "configbuilder/workspace/cRegistryCB.h"
#include "outside/helpers/registry_helper.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"
#include "platform/strings.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

using helpers::RegistryHelper;

// Resources of a static library must be registered by name, outside any namespace.
static void initCBResources() { Q_INIT_RESOURCE(PalixCB); }

namespace modMain {

std::shared_ptr<cRegistryCB> g_oRegistry;

namespace {

// Set only to an existing directory, so while it stays empty each call looks again.
QString m_sSharedConfigsFolder;

const platform::state::Registration kRegistryState(
    "configuration builder settings store", platform::state::Kind::Reset, [] { return g_oRegistry != nullptr; },
    [] { g_oRegistry.reset(); });
const platform::state::Registration kConfigsFolderState(
    "configuration builder templates folder", platform::state::Kind::Reset,
    [] { return !m_sSharedConfigsFolder.isEmpty(); }, [] { m_sSharedConfigsFolder.clear(); });

bool IsPatternChar(QChar c) { return c == '0' || c == '.'; }

// A message being filled: the template's own text and the values put in so
// far. Tokens are looked for in the template's text only, so a value holding
// "%s" or "%0" (a file name, an error description) is shown as it is.
class MessageText {
 public:
  // The whole template starts as one searchable part.
  explicit MessageText(const QString& text) { parts_.push_back({text, true}); }

  void fillText(const QString& value) {
    fill(QStringLiteral("%s"), [&](const QString&, qsizetype at, qsizetype* end) {
      *end = at + 2;
      return value;
    });
  }

  void fillNumber(double number) {
    fill(QStringLiteral("%0"), [&](const QString& text, qsizetype at, qsizetype* end) {
      *end = at + 2;  // the pattern starts with the token's own "0"
      while (*end < text.size() && IsPatternChar(text[*end])) ++*end;
      return platform::Format(number, text.mid(at + 1, *end - at - 1));
    });
  }

  QString text() const {
    QString out;
    for (const Part& p : parts_) out += p.text;
    return out;
  }

 private:
  struct Part {
    QString text;
    bool fromTemplate;
  };

  template <typename MakeValue>
  void fill(const QString& token, MakeValue makeValue) {
    // Only the first template part holding the token is split: its text before the token, the
    // value (never searched), then the rest. For example, "Open %s: %s" filled with "a%sb" becomes
    // "Open ", "a%sb", ": %s".
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (!parts_[i].fromTemplate) continue;
      const QString text = parts_[i].text;
      const qsizetype at = text.indexOf(token);
      if (at < 0) continue;
      qsizetype end = at;
      const QString value = makeValue(text, at, &end);
      parts_[i] = {text.left(at), true};
      parts_.insert(parts_.begin() + static_cast<std::ptrdiff_t>(i) + 1, {{value, false}, {text.mid(end), true}});
      return;
    }
  }

  std::vector<Part> parts_;
};

}  // namespace

namespace {

constexpr int kHelpNotInstalled = 5042;

// The help file looked for ("%s") and the topic ("%0"), in a plain box.
void ReportMissingHelp(const platform::HelpRequest& request) {
  // The title is entry 5042. Entry 5043 gets the help file in its first "%s" and the topic in
  // "%0", and its second "%s" is blanked.
  platform::MsgBox(LoadMsg(kHelpNotInstalled + 1, request.helpFile, request.context, QString()),
                   platform::mb::OKOnly + platform::mb::Exclamation, LoadResText(kHelpNotInstalled));
}

}  // namespace

void UseCBStringTable() {
  initCBResources();
  platform::UseStringTable(QStringLiteral(":/strings/PalixCB.txt"));
  platform::SetMissingHelpReport(ReportMissingHelp);
}

QString LoadResText(int id) {
  try {
    return platform::LoadResString(id);
  } catch (...) {
    const platform::Error e = platform::CurrentError();
    // A failed load becomes readable text carrying the error number, so callers never need to
    // catch.
    return QStringLiteral("Internal Error: %1, Loading String Resource #%2").arg(e.number()).arg(id);
  }
}

QString ReplaceTextToken(const QString& sText, const QString& sValue) {
  MessageText m(sText);
  m.fillText(sValue);
  return m.text();
}

QString ReplaceNumberToken(const QString& sText, double dNumber) {
  MessageText m(sText);
  m.fillNumber(dNumber);
  return m.text();
}

QString FormatMsg(const std::variant<QString, int>& vTextOrId, double dNumber, const QString& sValue) {
  MessageText m(std::holds_alternative<QString>(vTextOrId) ? std::get<QString>(vTextOrId)
                                                           : LoadResText(std::get<int>(vTextOrId)));
  m.fillNumber(dNumber);
  m.fillText(sValue);
  return m.text();
}

// The second fillText reaches the second "%s", because the text before the first holds none.
QString LoadMsg(int id, const QString& sText1, double dNumber, const QString& sText2) {
  MessageText m(LoadResText(id));
  m.fillText(sText1);
  m.fillNumber(dNumber);
  m.fillText(sText2);
  return m.text();
}

QString FormatProgramID(const QString& sProgID) {
  // For example, "0123456789ABCDEF" becomes "012345-6789-ABCD-EF": sixteen characters plus three
  // dashes make 19.
  if (sProgID.size() != 16) return sProgID;
  // Groups 6-4-4-2, built in one piece: the file list formats one per file.
  QString out(19, Qt::Uninitialized);
  const QChar* from = sProgID.constData();
  QChar* to = out.data();
  for (const int group : {6, 4, 4, 2}) {
    // A dash goes before every group except the first.
    if (to != out.data()) *to++ = '-';
    to = std::copy(from, from + group, to);
    from += group;
  }
  return out;
}

bool IsRefusedNameChar(QChar c) {
  return c.category() == QChar::Other_Control || QStringLiteral("\\/:*?<>|\"").contains(c);
}

QString GetAppVersion(const AppVersion& version) {
  return platform::Format(version.major, QStringLiteral("0")) + '.' +
         platform::Format(version.minor, QStringLiteral("00")) + '.' +
         platform::Format(version.revision, QStringLiteral("0000"));
}

QString GetSharedConfigsFolder() {
  // A cached value of blanks only counts as none.
  if (!m_sSharedConfigsFolder.trimmed().isEmpty()) return m_sSharedConfigsFolder;
  try {
    // A failing lookup leaves the cache empty, and so does a path that is not an existing
    // directory.
    const QString path = RegistryHelper().SharedDataFolder(QStringLiteral("Holmak Shared\\Configs"));
    if (!path.isEmpty() && QFileInfo(path).isDir()) m_sSharedConfigsFolder = path;
  } catch (...) {
    // No templates folder: callers treat empty as its absence.
  }
  return m_sSharedConfigsFolder;
}

QString LocalizeCaption(const QString& sCaption) {
  const qsizetype colon = sCaption.indexOf(':');
  if (colon < 0) return sCaption;
  QString number = sCaption.left(colon);
  number.remove(' ');
  bool ok = false;
  const int id = number.toInt(&ok);
  // "1602:Device Type" loads entry 1602, and " 16 02:x" does too once blanks are removed. ":x" and
  // "abc:x" come back unchanged.
  if (!ok || number.isEmpty()) return sCaption;
  try {
    return platform::LoadResString(id);
  } catch (...) {
    return sCaption;
  }
}

}  // namespace modMain

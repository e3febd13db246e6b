/*
 * Test helpers for the configuration builder: a message box that checks each box shown against a
 * queue of expected boxes and gives their scripted answers, file and permission helpers, an
 * environment variable override restored on destruction, and temporary system data and config
 * folders set through XDG_DATA_DIRS and XDG_CONFIG_DIRS. The scripted box answers only while it
 * lives, since it installs itself as the provider on construction and removes itself on
 * destruction.
 */
#include "configbuilder/workspace/tests/cb_fixture.h"

#include "configbuilder/workspace/modMain.h"
#include "platform/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cbtest {

ScriptedMessageBox::ScriptedMessageBox() {
  messagebox::SetProvider([this]() -> MessageBoxCB& { return *this; });
}

ScriptedMessageBox::~ScriptedMessageBox() {
  messagebox::SetProvider(nullptr);
  // Any expectation still queued here was never shown, and fails the test.
  for (const Expected& e : expected_)
    ADD_FAILURE() << "expected box not shown: " << e.box.title.toStdString() << " / " << e.box.text.toStdString();
}

ScriptedMessageBox& ScriptedMessageBox::expect(const QString& title, const QString& text, long icon, long style,
                                               long answer) {
  expected_.append({{title, text, icon, style}, answer});
  return *this;
}

long ScriptedMessageBox::DisplayMsg(const QString& sTitle, const QString& sMsg, long mbiIconCode, long mbsStyle, short,
                                    short, short, QWidget*, long, bool) {
  shown_.append({sTitle, sMsg, mbiIconCode, mbsStyle});
  if (expected_.isEmpty()) {
    ADD_FAILURE() << "unexpected box: " << sTitle.toStdString() << " / " << sMsg.toStdString();
    // An unexpected box fails the test and is answered with Cancel.
    return MessageBoxCB::ResultCancel;
  }
  // Boxes are matched strictly in the order their expectations were added.
  const Expected e = expected_.takeFirst();
  EXPECT_EQ(sTitle, e.box.title);
  // An expectation with empty text accepts any message; title, icon and style are still checked.
  if (!e.box.text.isEmpty()) {
    EXPECT_EQ(sMsg, e.box.text);
  }
  EXPECT_EQ(mbiIconCode, e.box.icon) << sMsg.toStdString();
  EXPECT_EQ(mbsStyle, e.box.style) << sMsg.toStdString();
  return e.answer;
}

void CBTest::SetUp() { modMain::UseCBStringTable(); }

QString WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(content);
  return path;
}

void SetReadOnly(const QString& path, bool readOnly) {
  QFile::Permissions p = QFile::permissions(path);
  if (readOnly) p &= ~(QFile::WriteOwner | QFile::WriteUser);
  else p |= QFile::WriteOwner | QFile::WriteUser;
  EXPECT_TRUE(QFile::setPermissions(path, p)) << path.toStdString();
}

ScopedEnv::ScopedEnv(const char* name, const QString& value, bool unset)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
  if (unset) qunsetenv(name);
  else qputenv(name, value.toLocal8Bit());
}

ScopedEnv::~ScopedEnv() {
  if (had_) qputenv(name_, old_);
  else qunsetenv(name_);
}

ScopedSystemDesktop::ScopedSystemDesktop()
    : data_(platform::testing::MakeTempFolder("system-data")),
      config_(platform::testing::MakeTempFolder("system-config")),
      dataDirs_("XDG_DATA_DIRS", data_),
      configDirs_("XDG_CONFIG_DIRS", config_) {}

}  // namespace cbtest

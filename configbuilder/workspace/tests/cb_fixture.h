#pragma once
// What the workspace tests share: the string table, a scripted message box,
// and small files in a temporary folder.
#include "configbuilder/workspace/message_box_cb.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace cbtest {

// One box the code showed.
struct ShownBox {
  QString title;
  QString text;
  long icon = 0;
  long style = 0;
};

// The program's message box for a test: every box must be expected, in
// order; each answers as scripted. An unexpected box fails the test and
// answers Cancel (2).
class ScriptedMessageBox : public MessageBoxCB {
 public:
  ScriptedMessageBox();
  ~ScriptedMessageBox() override;

  // Expects a box with this title (text checked when not empty).
  ScriptedMessageBox& expect(const QString& title, const QString& text, long icon, long style, long answer);

  long DisplayMsg(const QString& sTitle, const QString& sMsg, long mbiIconCode, long mbsStyle, short riBtn1Text,
                  short riBtn2Text, short riBtn3Text, QWidget* frm, long mbpPos, bool bAutoFocus) override;

  const QList<ShownBox>& shown() const { return shown_; }

 private:
  struct Expected {
    ShownBox box;
    long answer;
  };
  QList<Expected> expected_;
  QList<ShownBox> shown_;
};

// Loads PalixCB's string table for every test.
class CBTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// Writes a file (and its folders); returns its path.
QString WriteFile(const QString& path, const QByteArray& content = QByteArray("x"));

// Makes a file or folder read-only (the owner's write bit) or writable.
void SetReadOnly(const QString& path, bool readOnly);

// Sets an environment variable (unsets it for a null value) while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value, bool unset = false);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// The system's desktop folders (XDG_DATA_DIRS, XDG_CONFIG_DIRS) as empty
// temporary folders while it lives, so what the machine has installed plays
// no part; data() and config() are the folders.
class ScopedSystemDesktop {
 public:
  ScopedSystemDesktop();
  QString data() const { return data_; }
  QString config() const { return config_; }

 private:
  QString data_, config_;
  ScopedEnv dataDirs_, configDirs_;
};

}  // namespace cbtest

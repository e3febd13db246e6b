#pragma once
// The Paste Special dialog, which is also the progress window of the
// numbered paste. As a dialog it asks for a base file name (with an optional
// number marker "[#]"), a starting number, an increment interval and a
// number of copies, and shows the first resulting name. On the first
// progress line it turns into a topmost, modeless list of the copies with
// Cancel; after a failure or a stop it waits with Close. One window serves
// one paste.
#include "configbuilder/workspace/cWinPos.h"
#include "configbuilder/workspace/paste_window.h"

#include <QDialog>
#include <cstdint>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class FlexGrid;
class UpDown;
}  // namespace controls

class cfrmPasteN : public QDialog, public PasteNWindow {
  Q_OBJECT

 public:
  static constexpr int HelpContext = 2;

  explicit cfrmPasteN(QWidget* parent = nullptr);
  ~cfrmPasteN() override;

  // Makes this window the one the numbered paste opens.
  static void InstallAsDefault();

  // PasteNWindow
  bool AbortPaste() const override { return !m_bPaste; }
  long Copies() const override;
  long IncrementInterval() const override;
  long StartNumber() const override;
  QString Target() const override;
  bool PasteN(QString& sSourceFile) override;
  void Status(QString& sMsg, bool bAppend, bool bMsgOnly) override;
  void WaitForOkay() override;

  void TextBoxGotFocus(QLineEdit* txt);
  bool Pasting() const { return m_bPasting; }

  // The value of a number box: its leading number, rounded (0 without one).
  static long NumberValue(const QString& text);
  // The example of the first name: the base name as typed with ".pcf" and
  // the number put in as the paste does.
  static QString ExampleName(const QString& base, long start);

  // --- controls ---------------------------------------------------------------
  std::array<QLabel*, 6> lblHeader{};
  QLabel* lblSrcFilename;
  QFrame* picEdit;
  std::array<QLineEdit*, 4> txtNumber{};         // elements 1 to 3
  std::array<controls::UpDown*, 4> updNumber{};  // each bound to its txtNumber
  QLineEdit* txtFilename;
  QLabel* lblExFilename;
  QFrame* picTip;
  QLabel* lblTip;
  controls::FlexGrid* fgPaste;
  QPushButton* cmdPaste;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
  QPushButton* cmdOkay;
  QLabel* lblCaption;
  QLabel* lblPasting;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Esc: Cancel while the copies are made, Close once the window waits.
  void reject() override;

 private:
  void Form_Load();
  void Form_Unload();
  void InitDialog();
  void EnablePaste();
  void ShowExampleName();
  void txtFilename_Change();
  void cmdPaste_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void cmdOkay_Click();

  bool m_bPaste = false;
  bool m_bPasting = false;
  bool waiting_ = false;
  bool loaded_ = false;
  QString lineText_;
  long copies_ = 0;  // the copies asked for, as the paste began
  // The progress list is brought up to date and repainted at a steady pace,
  // not at every line: a paste of many small files is not held up by it.
  static constexpr int ProgressPaceMs = 250;
  void ShowProgress(bool now);
  std::int64_t shownAtMs_ = -1;  // on the platform clock; -1: not yet
  // Announces the progress line of row, once.
  void SayLine(long row);
  long saidRow_ = -1;
  cWinPos m_oWinPos;
};

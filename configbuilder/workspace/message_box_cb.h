#pragma once
// The configuration builder's own message box (cfrmMessageBox, built by the
// windows library) as the workspace classes ask their questions through it.
// The windows library installs its shared instance; tests install a script.
#include <QString>
#include <functional>

class QWidget;

class MessageBoxCB {
 public:
  // Icon codes.
  static constexpr long IconDelete = 1;
  static constexpr long IconMove = 2;
  static constexpr long IconRename = 3;
  static constexpr long IconReplace = 4;
  static constexpr long IconInfo = 5;
  static constexpr long IconQuestion = 6;
  static constexpr long IconWarning = 7;
  static constexpr long IconCritical = 8;
  // Styles (the button set plus the default button) and results, as those
  // of platform::MsgBox.
  static constexpr long OKOnly = 0;
  static constexpr long OKCancel = 1;
  static constexpr long YesNoCancel = 3;
  static constexpr long YesNo = 4;
  static constexpr long DefaultButton2 = 256;
  static constexpr long DefaultButton3 = 512;
  static constexpr long ResultOK = 1;
  static constexpr long ResultCancel = 2;
  static constexpr long ResultYes = 6;
  static constexpr long ResultNo = 7;

  virtual ~MessageBoxCB() = default;
  // Shows the box modally and returns the code of the button that closed it.
  // riBtn1Text to riBtn3Text: string ids of replacement captions (0 keeps a
  // button's own); frm and mbpPos place the box beside an owner window.
  virtual long DisplayMsg(const QString& sTitle, const QString& sMsg, long mbiIconCode, long mbsStyle,
                          short riBtn1Text = 0, short riBtn2Text = 0, short riBtn3Text = 0, QWidget* frm = nullptr,
                          long mbpPos = 0, bool bAutoFocus = false) = 0;
};

namespace messagebox {

using Provider = std::function<MessageBoxCB&()>;

// Installs the program's message box (nullptr: none).
void SetProvider(Provider provider);

// The program's message box; raises error 91 while none is installed.
MessageBoxCB& Default();

}  // namespace messagebox

#pragma once
// The configuration builder's own message box: operation icons (delete,
// move, rename, replace, and the usual four), button captions from the
// string table, a plain letter key as a button's accelerator, and a place
// beside an owner window. One shared instance serves the whole program; it is
// hidden between messages.
#include "configbuilder/workspace/message_box_cb.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <array>

class QLabel;
class QPushButton;

class cfrmMessageBox : public QDialog, public MessageBoxCB {
  Q_OBJECT

 public:
  // The buttons answer with the result codes of MessageBoxCB.
  // Design lengths in twips.
  static constexpr int Gap = 120;
  static constexpr int ClientWidth = 6450;
  static constexpr int IconLeft = 120;
  static constexpr int IconSize = 480;
  static constexpr int LabelLeft = 750;
  static constexpr int ButtonWidth = 1200;
  static constexpr int ButtonHeight = 360;
  static constexpr int ButtonDesignTop = 1410;
  static constexpr int MinLabelHeight = ButtonDesignTop - 2 * Gap;             // 1170
  static constexpr int MaxLabelWidth = ClientWidth - IconSize - 3 * IconLeft;  // 5610

  // The keys of ilsIcons, in index order (icon code 1 is "delete").
  static constexpr std::array<const char*, 8> IconKeys{"delete", "move",     "rename",  "replace",
                                                       "info",   "question", "warning", "critical"};

  // The shared instance, created on first use.
  static cfrmMessageBox& Default();
  // Makes the shared instance the workspace's message box.
  static void InstallAsDefault();

  explicit cfrmMessageBox(QWidget* parent = nullptr);

  long DisplayMsg(const QString& sTitle, const QString& sMsg, long mbiIconCode, long mbsStyle, short riBtn1Text = 0,
                  short riBtn2Text = 0, short riBtn3Text = 0, QWidget* frm = nullptr, long mbpPos = 0,
                  bool bAutoFocus = false) override;

  // --- what the box decides from its codes --------------------------------
  // 0 OK, 1 OK and Cancel, 3 Yes No and Cancel, 4 Yes and No.
  static long ButtonSet(long mbsStyle);
  // 0 first, 256 second, 512 third, 768 the last; 0 for the OK set.
  static long DefaultButton(long mbsStyle);
  // The upper-case letter after the caption's "&" (none when "&" is last).
  static QString Accelerator(const QString& caption);
  // The buttons' lefts in twips for n buttons.
  static QList<int> ButtonLefts(int n);
  // Where a box of size w x h goes (twips): centred on the screen without an
  // owner, else on the owner's inner area, then above, left, below or right
  // of it for positions 1 to 4; kept on the screen.
  struct Rect {
    int left, top, width, height;
  };
  static Rect Placement(int w, int h, const Rect* owner, int ownerInnerHeight, long mbpPos, int screenWidth,
                        int screenHeight);

  // --- controls -------------------------------------------------------------
  QLabel* imgIcon = nullptr;
  QLabel* lblMessage = nullptr;
  QPushButton* cmdOkay = nullptr;
  QPushButton* cmdYes = nullptr;
  QPushButton* cmdNo = nullptr;
  QPushButton* cmdCancel = nullptr;
  std::array<QPixmap, 8> ilsIcons;

  // The code of the button that closed the box last.
  long Result() const { return m_lResult; }
  // The accelerator letters of the shown buttons.
  QString Key(int button) const { return button == 1 ? m_sKey1 : button == 2 ? m_sKey2 : m_sKey3; }

  void Form_Load();
  void Form_Activate();
  // True when the key clicked a button.
  bool Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
  void Form_Unload();

  void cmdOkay_Click() { Close(ResultOK); }
  void cmdCancel_Click() { Close(ResultCancel); }
  void cmdYes_Click() { Close(ResultYes); }
  void cmdNo_Click() { Close(ResultNo); }

  // Closed without a button (close box, system menu): the cancel button's answer.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QPushButton*> SetButtons() const;  // the buttons of the set, in order
  QPushButton* CancelButton() const;
  long CodeOf(const QPushButton* button) const;
  void Close(long code);

  QString m_sTitle;
  QString m_sMsg;
  long m_lIconCode = 8;
  long m_lButtonSet = 0;
  long m_lDefaultBtn = 0;
  QString m_sBtn1Text, m_sBtn2Text, m_sBtn3Text;
  QPointer<QWidget> m_frmOwner;
  long m_lPosition = 0;
  bool m_bAutoFocus = false;
  QString m_sKey1, m_sKey2, m_sKey3;
  long m_lFocusBtn = 0;
  long m_lResult = 0;
};

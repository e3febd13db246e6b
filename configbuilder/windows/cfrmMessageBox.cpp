/*
 * A single message box window, created on first use and installed as the program's message box
 * provider. DisplayMsg stores the request, then Form_Load captions, sizes and places the window in
 * twips before it is shown modally. Each show runs Form_Activate, which applies any replacement
 * captions, records their accelerator letters and picks the default button. Keys, Escape and
 * window closing are then mapped onto the buttons, and Close ends the modal loop with the result
 * code. The state registration lets the instance be discarded and rebuilt.
 */
#include "configbuilder/windows/cfrmMessageBox.h"

#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/message_box_icons.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/msgbox.h"
#include "platform/process_state.h"
#include "platform/widgets/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <memory>

namespace {

std::unique_ptr<cfrmMessageBox> g_box;
// Reset-kind state: it reports whether the box exists and destroys it, so the next Default builds
// a fresh one.
const platform::state::Registration kBoxState(
    "configuration builder message box window", platform::state::Kind::Reset, [] { return g_box != nullptr; },
    [] { g_box.reset(); });

}  // namespace

cfrmMessageBox& cfrmMessageBox::Default() {
  // Built lazily and without a parent; every later call returns the same window.
  if (!g_box) g_box = std::make_unique<cfrmMessageBox>();
  return *g_box;
}

void cfrmMessageBox::InstallAsDefault() {
  messagebox::SetProvider([]() -> MessageBoxCB& { return Default(); });
}

cfrmMessageBox::cfrmMessageBox(QWidget* parent) : QDialog(parent) {
  const common::windows::DialogOpening opening(this, "cfrmMessageBox", QString(), {.onTop = true});
  imgIcon = new QLabel(this);
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  lblMessage = new QLabel(this);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setWordWrap(false);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Each button starts hidden, and Form_Load shows only those of the set. The event filter lets
  // eventFilter see focus changes and mouse moves, and clicks run through
  // common::boundary::Connect.
  const auto makeButton = [this](const char* name, void (cfrmMessageBox::*click)()) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(name));
    b->hide();
    b->installEventFilter(this);
    b->setMouseTracking(true);
    common::boundary::Connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return b;
  };
  cmdOkay = makeButton("cmdOkay", &cfrmMessageBox::cmdOkay_Click);
  cmdYes = makeButton("cmdYes", &cfrmMessageBox::cmdYes_Click);
  cmdNo = makeButton("cmdNo", &cfrmMessageBox::cmdNo_Click);
  cmdCancel = makeButton("cmdCancel", &cfrmMessageBox::cmdCancel_Click);
  ilsIcons = messageboxicons::Make();
}

long cfrmMessageBox::ButtonSet(long mbsStyle) {
  // The low three bits choose the set. 1, 3 and 4 are kept, 2 becomes 3 (Yes/No/Cancel), and
  // anything else means OK alone. For example, style 260 gives 260 & 7 = 4, which is Yes/No.
  const long set = mbsStyle & 7;
  if (set == 2) return 3;
  return set == 1 || set == 3 || set == 4 ? set : 0;
}

// Bits 256 and 512 carry the default button. An OK-only set always uses 0. Style 260 gives 260 &
// 768 = 256, which is the second button.
long cfrmMessageBox::DefaultButton(long mbsStyle) { return ButtonSet(mbsStyle) == 0 ? 0 : (mbsStyle & 768); }

QString cfrmMessageBox::Accelerator(const QString& caption) {
  // The letter after the first '&', upper-cased, or empty when there is no '&' or it ends the
  // caption: "Bro&wse..." gives "W".
  const qsizetype at = caption.indexOf('&');
  if (at < 0 || at == caption.size() - 1) return QString();
  return caption.mid(at + 1, 1).toUpper();
}

QList<int> cfrmMessageBox::ButtonLefts(int n) {
  // A single button is centred. Otherwise the buttons pack against the right edge with Gap before
  // each. With two buttons the first starts at ClientWidth - 2*(Gap+ButtonWidth), and the second
  // ends at ClientWidth - Gap.
  if (n <= 1) return {(ClientWidth - ButtonWidth) / 2};
  QList<int> lefts{ClientWidth - n * (Gap + ButtonWidth)};
  while (lefts.size() < n) lefts << lefts.last() + ButtonWidth + Gap;
  return lefts;
}

cfrmMessageBox::Rect cfrmMessageBox::Placement(int w, int h, const Rect* owner, int ownerInnerHeight, long mbpPos,
                                               int screenWidth, int screenHeight) {
  // Twips relative to the free area's origin. Without an owner the box is centred on the area.
  Rect r{(screenWidth - w) / 2, (screenHeight - h) / 2, w, h};
  if (owner) {
    r.left = owner->left + (owner->width - w) / 2;
    // Centred across the owner's outer frame and down its inner height, below the frame's top
    // part. An owner at left 1000 and width 6000 with a box 4000 wide gives left 2000.
    r.top = owner->top + (owner->height - ownerInnerHeight) + (ownerInnerHeight - h) / 2;
    switch (mbpPos) {
      case 1: r.top = owner->top - h; break;
      case 2: r.left = owner->left - w; break;
      case 3: r.top = owner->top + owner->height; break;
      case 4: r.left = owner->left + owner->width; break;
      default: break;
    }
  }
  // The bottom and right checks run last, so a box larger than the area is aligned to the area's
  // bottom or right edge.
  if (r.top < 0) r.top = 0;
  if (r.left < 0) r.left = 0;
  if (r.top + h > screenHeight) r.top = screenHeight - h;
  if (r.left + w > screenWidth) r.left = screenWidth - w;
  return r;
}

long cfrmMessageBox::DisplayMsg(const QString& sTitle, const QString& sMsg, long mbiIconCode, long mbsStyle,
                                short riBtn1Text, short riBtn2Text, short riBtn3Text, QWidget* frm, long mbpPos,
                                bool bAutoFocus) {
  m_sTitle = sTitle;
  m_sMsg = sMsg;
  m_lIconCode = mbiIconCode;
  m_lButtonSet = ButtonSet(mbsStyle);
  m_lDefaultBtn = DefaultButton(mbsStyle);
  // A resource id of 0 keeps the button's own caption.
  m_sBtn1Text = riBtn1Text ? modMain::LoadResText(riBtn1Text) : QString();
  m_sBtn2Text = riBtn2Text ? modMain::LoadResText(riBtn2Text) : QString();
  m_sBtn3Text = riBtn3Text ? modMain::LoadResText(riBtn3Text) : QString();
  m_frmOwner = frm;
  m_bAutoFocus = bAutoFocus;
  m_lPosition = mbpPos;
  // The layout is built before showing, because Form_Load needs the stored request.
  Form_Load();
  // Closed without a button, the box answers as its cancel button.
  m_lResult = CodeOf(CancelButton());
  // Transient for the owner, or for the window it opens over, so the window
  // manager keeps it with that window; it is also topmost while shown.
  platform::widgets::BelongToOpener(*this, frm);
  platform::ShowModal(this);
  // m_lResult holds whatever Close stored, or the cancel code set above.
  return m_lResult;
}

QList<QPushButton*> cfrmMessageBox::SetButtons() const {
  // The order matters: index i matches the i-th replacement text, accelerator key and
  // default-button index.
  switch (m_lButtonSet) {
    case 1: return {cmdOkay, cmdCancel};
    case 3: return {cmdYes, cmdNo, cmdCancel};
    case 4: return {cmdYes, cmdNo};
    default: return {cmdOkay};
  }
}

QPushButton* cfrmMessageBox::CancelButton() const {
  // This is the answer to Escape and to closing the window. It is Cancel where the set has one, No
  // for Yes/No, and otherwise OK.
  switch (m_lButtonSet) {
    case 1:
    case 3: return cmdCancel;
    case 4: return cmdNo;
    default: return cmdOkay;
  }
}

long cfrmMessageBox::CodeOf(const QPushButton* button) const {
  if (button == cmdCancel) return ResultCancel;
  if (button == cmdYes) return ResultYes;
  if (button == cmdNo) return ResultNo;
  // Any other button, including null, counts as OK.
  return ResultOK;
}

void cfrmMessageBox::Form_Load() {
  // The design captions, localised as the window loads.
  cmdOkay->setText(QStringLiteral("1300:&OK"));
  cmdYes->setText(QStringLiteral("1301:&Yes"));
  cmdNo->setText(QStringLiteral("1302:&No"));
  cmdCancel->setText(QStringLiteral("1303:&Cancel"));
  // The box is reused, so every button is hidden and undefaulted before only the current set is
  // shown again.
  for (QPushButton* b : {cmdOkay, cmdYes, cmdNo, cmdCancel}) {
    b->hide();
    b->setDefault(false);
  }
  modMain::LocalizeForm(this);
  setWindowTitle(m_sTitle);

  // Icon codes are 1-based indexes into ilsIcons; any code outside 1 to 8 uses the eighth image.
  if (m_lIconCode < 1 || m_lIconCode > 8) m_lIconCode = 8;
  imgIcon->setPixmap(ilsIcons[static_cast<std::size_t>(m_lIconCode - 1)]);
  imgIcon->setGeometry(twips::ToPixelsX(IconLeft), twips::ToPixelsY(IconLeft), twips::ToPixelsX(IconSize),
                       twips::ToPixelsY(IconSize));

  // A blank line above and below the text; the label takes the text's size,
  // at least the icon's row high. A line wider than the box wraps (at a
  // space where it can, else anywhere, as a long path needs) and the box
  // grows to show the whole text.
  lblMessage->setText(QStringLiteral(" \n") +
                      modMain::WrapToWidth(m_sMsg, lblMessage->font(), twips::ToPixelsX(MaxLabelWidth)) +
                      QStringLiteral("\n "));
  const QSize text = lblMessage->sizeHint();
  // The measured pixel size is converted to twips. The height is at least MinLabelHeight and the
  // width at most MaxLabelWidth.
  const int labelHeight = std::max(MinLabelHeight, static_cast<int>(twips::FromPixelsY(text.height())));
  const int labelWidth = std::min(MaxLabelWidth, static_cast<int>(twips::FromPixelsX(text.width())));
  lblMessage->setGeometry(twips::ToPixelsX(LabelLeft), twips::ToPixelsY(Gap), twips::ToPixelsX(labelWidth),
                          twips::ToPixelsY(labelHeight));

  // One Gap above the label, one between the label and the buttons (whose top is
  // 2*Gap+labelHeight), and one below the buttons.
  const int clientHeight = 3 * Gap + labelHeight + ButtonHeight;
  setFixedSize(twips::ToPixelsX(ClientWidth), twips::ToPixelsY(clientHeight));

  const QList<QPushButton*> buttons = SetButtons();
  const QList<int> lefts = ButtonLefts(static_cast<int>(buttons.size()));
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    buttons[i]->setGeometry(twips::ToPixelsX(lefts[i]), twips::ToPixelsY(2 * Gap + labelHeight),
                            twips::ToPixelsX(ButtonWidth), twips::ToPixelsY(ButtonHeight));
    buttons[i]->show();
  }

  // The place, of the frame: its size as the window system has told it for
  // this window or another of the program's; the screen's free area.
  const QMargins frameMargins = platform::widgets::FrameOf(*this);
  const QSize frame(frameMargins.left() + frameMargins.right(), frameMargins.top() + frameMargins.bottom());
  // The whole outer window in twips, so Placement works on the frame's size.
  const int w = static_cast<int>(twips::FromPixelsX(width() + frame.width()));
  const int h = static_cast<int>(twips::FromPixelsY(height() + frame.height()));
  const QScreen* screen = m_frmOwner ? m_frmOwner->screen() : QGuiApplication::primaryScreen();
  // The owner's screen, else the primary one. With no screen at all a 1024 by 768 area is assumed.
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  Rect owner{};
  int innerHeight = 0;
  if (m_frmOwner) {
    const QRect outer = m_frmOwner->frameGeometry();
    owner = {static_cast<int>(twips::FromPixelsX(outer.x())), static_cast<int>(twips::FromPixelsY(outer.y())),
             static_cast<int>(twips::FromPixelsX(outer.width())), static_cast<int>(twips::FromPixelsY(outer.height()))};
    // The owner's client height, which lets Placement centre the box over the area below the
    // owner's frame.
    innerHeight = static_cast<int>(twips::FromPixelsY(m_frmOwner->height()));
  }
  const Rect place = Placement(w, h, m_frmOwner ? &owner : nullptr, innerHeight, m_lPosition,
                               static_cast<int>(twips::FromPixelsX(area.width())),
                               static_cast<int>(twips::FromPixelsY(area.height())));
  // The twips place is converted back to pixels and offset by the free area's origin.
  platform::widgets::PlaceFrameAt(*this,
                                  {area.x() + twips::ToPixelsX(place.left), area.y() + twips::ToPixelsY(place.top)});
}

void cfrmMessageBox::Form_Activate() {
  const QList<QPushButton*> buttons = SetButtons();
  // This runs on each show. A non-empty replacement caption overrides the localised one, and the
  // accelerator is read from whichever caption the button ends up with.
  const QString replacements[] = {m_sBtn1Text, m_sBtn2Text, m_sBtn3Text};
  QString* keys[] = {&m_sKey1, &m_sKey2, &m_sKey3};
  for (QString* key : keys) key->clear();
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    if (!replacements[i].isEmpty()) buttons[i]->setText(replacements[i]);
    *keys[i] = Accelerator(buttons[i]->text());
    buttons[i]->setAccessibleName(dialogs::PlainCaption(buttons[i]->text()));
  }
  // 768 counts as the last button of the set.
  const qsizetype index = std::min<qsizetype>(m_lDefaultBtn / 256, buttons.size() - 1);
  QPushButton* chosen = buttons[index];
  chosen->setDefault(true);
  chosen->setFocus();
  modMain::SetTopMost(this, true);
}

bool cfrmMessageBox::Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift) {
  // Only plain or Shift presses are considered. Qt's letter key codes equal their upper-case
  // character codes, which is why Accelerator upper-cases the letter.
  if ((shift & ~Qt::ShiftModifier) != Qt::NoModifier) return false;  // keypad, Ctrl, Alt
  const QList<QPushButton*> buttons = SetButtons();
  const QString keys[] = {m_sKey1, m_sKey2, m_sKey3};
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    if (keys[i].size() == 1 && keyCode == keys[i][0].unicode()) {
      buttons[i]->click();
      return true;
    }
  }
  return false;
}

void cfrmMessageBox::Form_Unload() { m_frmOwner = nullptr; }

void cfrmMessageBox::Close(long code) {
  // The result is stored before done(), so DisplayMsg returns this code. Unloading drops the owner
  // pointer.
  m_lResult = code;
  Form_Unload();
  done(static_cast<int>(code));
}

// Closing the window answers as the set's cancel button would.
void cfrmMessageBox::reject() { Close(CodeOf(CancelButton())); }

void cfrmMessageBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Form_Activate();
}

void cfrmMessageBox::keyPressEvent(QKeyEvent* event) {
  // Accelerators are tried first. Escape then clicks the cancel button, so that button's own click
  // handler runs.
  if (Form_KeyDown(event->key(), event->modifiers())) return;
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    CancelButton()->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool cfrmMessageBox::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QPushButton*>(watched);
  // Records which button holds focus, as its result code.
  if (button && event->type() == QEvent::FocusIn) m_lFocusBtn = CodeOf(button);
  // With auto focus on, moving the mouse over a button gives it focus unless it already has it.
  if (button && event->type() == QEvent::MouseMove && m_bAutoFocus && m_lFocusBtn != CodeOf(button)) button->setFocus();
  return QDialog::eventFilter(watched, event);
}

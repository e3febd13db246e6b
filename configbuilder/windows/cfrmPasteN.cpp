/*
 * One window serves both sides of the numbered paste. The constructor builds an input form inside
 * picEdit and a hidden one-column progress grid over the same rectangle; Form_Load then lines the
 * inputs up after the widest label and restores the saved place. PasteN shows the form modally;
 * Paste sets m_bPaste and hides it, and the paste then reads Copies, StartNumber,
 * IncrementInterval and Target. The first Status call turns the window into a modeless, topmost
 * list whose Cancel only clears m_bPaste, which AbortPaste reports. WaitForOkay shows it modally
 * again with Close, and m_bPasting and waiting_ decide what Cancel, Esc and the close box do.
 */
#include "configbuilder/windows/cfrmPasteN.h"

#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/windows/modHTMLHelp.h"
#include "configbuilder/windows/name_edit.h"
#include "configbuilder/workspace/cFileOps.h"
#include "configbuilder/workspace/modMain.h"
#include "platform/clock.h"
#include "platform/controls/flex_grid.h"
#include "platform/controls/up_down.h"
#include "platform/msgbox.h"
#include "platform/widgets/window_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

namespace {

using twips::kButtonHeight;
using twips::kButtonWidth;
using twips::Place;

// Design lengths in twips.
constexpr double kClientWidth = 6030;
constexpr double kClientHeight = 3285;
constexpr double kMargin = 120;
constexpr double kEditTop = 480;
constexpr double kRowHeight = 315;
// Rows are 405 twips apart and 315 high, leaving 90 between them; picEdit is five pitches (2025)
// tall for its five rows.
constexpr double kRowPitch = 405;
constexpr double kNumberWidth = 855;
constexpr double kUpDownWidth = 255;

// These read a widget's position and size back in twips, so Form_Load can lay out in design units
// after adjustSize has sized widgets in pixels.
double LeftOf(const QWidget* w) { return twips::FromPixelsX(w->x()); }
double TopOf(const QWidget* w) { return twips::FromPixelsY(w->y()); }
double WidthOf(const QWidget* w) { return twips::FromPixelsX(w->width()); }
double HeightOf(const QWidget* w) { return twips::FromPixelsY(w->height()); }

}  // namespace

cfrmPasteN::cfrmPasteN(QWidget* parent) : QDialog(parent) {
  const common::windows::DialogOpening opening(this, "cfrmPasteN");

  lblCaption = new QLabel(QStringLiteral("1200:Paste Special"), this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->hide();
  lblPasting = new QLabel(QStringLiteral("1216:Pasting..."), this);
  lblPasting->setObjectName(QStringLiteral("lblPasting"));
  lblPasting->hide();

  const char* headers[6] = {"1201:Source file name:",  "1202:&Starting number:", "1203:&Increment interval:",
                            "1204:&Number of copies:", "1205:&Base file name:",  "1212:Example file name:"};
  picEdit = new QFrame(this);
  picEdit->setObjectName(QStringLiteral("picEdit"));
  Place(picEdit, kMargin, kEditTop, kClientWidth - 2 * kMargin, 5 * kRowPitch);
  for (int i = 0; i < 6; ++i) {
    lblHeader[static_cast<size_t>(i)] =
        new QLabel(QLatin1String(headers[i]), i == 0 ? static_cast<QWidget*>(this) : picEdit);
    lblHeader[static_cast<size_t>(i)]->setObjectName(QStringLiteral("lblHeader%1").arg(i));
  }
  lblSrcFilename = new QLabel(this);
  lblSrcFilename->setObjectName(QStringLiteral("lblSrcFilename"));
  lblSrcFilename->setTextFormat(Qt::PlainText);

  // Rows inside picEdit: number of copies, starting number, increment, base name, example.
  const int rowOf[4] = {0, 1, 2, 0};
  // Indexed by box number, with 0 unused. Box 1 is the starting number (0 to 9999999, seven
  // digits), box 2 the increment (1 to 9999999), and box 3 the copies (1 to 99, two digits); rowOf
  // puts the copies on the top row.
  const int maxLength[4] = {0, 7, 7, 2};
  const long limits[4][2] = {{0, 0}, {0, 9999999}, {1, 9999999}, {1, 99}};
  for (int i = 1; i <= 3; ++i) {
    auto* box = new QLineEdit(picEdit);
    box->setObjectName(QStringLiteral("txtNumber%1").arg(i));
    box->setMaxLength(maxLength[i]);
    box->installEventFilter(this);
    txtNumber[static_cast<size_t>(i)] = box;
    auto* upDown = new controls::UpDown(box, limits[i][0], limits[i][1], picEdit, &cfrmPasteN::NumberValue);
    upDown->setObjectName(QStringLiteral("updNumber%1").arg(i));
    updNumber[static_cast<size_t>(i)] = upDown;
    const double top = rowOf[i] * kRowPitch;
    Place(lblHeader[static_cast<size_t>(i)], 0, top, 1800, kRowHeight);
    Place(box, 1800, top, kNumberWidth, kRowHeight);
    Place(upDown, 1800 + kNumberWidth, top, kUpDownWidth, kRowHeight);
    lblHeader[static_cast<size_t>(i)]->setBuddy(box);
    // Every edit in a number box re-checks whether Paste may be pressed and redraws the example
    // name.
    common::boundary::Connect(box, &QLineEdit::textChanged, this, [this] {
      EnablePaste();
      ShowExampleName();
    });
  }
  txtFilename = new QLineEdit(picEdit);
  txtFilename->setObjectName(QStringLiteral("txtFilename"));
  txtFilename->installEventFilter(this);
  lblHeader[4]->setBuddy(txtFilename);
  Place(lblHeader[4], 0, 3 * kRowPitch, 1800, kRowHeight);
  Place(txtFilename, 1800, 3 * kRowPitch, 3000, kRowHeight);
  common::boundary::Connect(txtFilename, &QLineEdit::textChanged, this, [this] { txtFilename_Change(); });
  lblExFilename = new QLabel(picEdit);
  lblExFilename->setObjectName(QStringLiteral("lblExFilename"));
  lblExFilename->setTextFormat(Qt::PlainText);
  Place(lblHeader[5], 0, 4 * kRowPitch, 1800, kRowHeight);
  Place(lblExFilename, 1800, 4 * kRowPitch, 3000, kRowHeight);

  picTip = new QFrame(picEdit);
  picTip->setObjectName(QStringLiteral("picTip"));
  picTip->setFrameShape(QFrame::StyledPanel);
  lblTip =
      new QLabel(QStringLiteral(
                     "1209:Tip: Use the character sequence \"[#]\" to specify the location in the file name to place "
                     "an automatically generated number.  An example of the result is shown below the base file "
                     "name."),
                 picTip);
  lblTip->setObjectName(QStringLiteral("lblTip"));
  lblTip->setWordWrap(true);
  {
    QFont small = lblTip->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    lblTip->setFont(small);
  }
  lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // One column of lines, no header row, nothing to edit.
  fgPaste = new controls::FlexGrid(this);
  fgPaste->setObjectName(QStringLiteral("fgPaste"));
  fgPaste->setAccessibleName(QStringLiteral("Paste progress"));
  fgPaste->setCols(1);
  fgPaste->setEditable(false);
  fgPaste->horizontalHeader()->setStretchLastSection(true);
  fgPaste->verticalHeader()->setDefaultSectionSize(twips::ToPixelsY(255));
  fgPaste->setShowGrid(false);
  fgPaste->setTextElideMode(Qt::ElideMiddle);
  fgPaste->setFrameShape(QFrame::NoFrame);
  fgPaste->setFocusPolicy(Qt::NoFocus);
  {
    // The lines look like the dialog's own text.
    QPalette p = fgPaste->palette();
    // Highlight takes the window colour too, so a selected row does not stand out from the rest.
    const QColor face = p.color(QPalette::Window);
    p.setColor(QPalette::Base, face);
    p.setColor(QPalette::Highlight, face);
    p.setColor(QPalette::HighlightedText, p.color(QPalette::WindowText));
    fgPaste->setPalette(p);
  }
  // The grid takes picEdit's rectangle so the progress lines replace the form in the same place.
  fgPaste->setGeometry(picEdit->geometry());
  fgPaste->hide();

  using common::windows::Create;
  const double buttonTop = kClientHeight - kMargin - kButtonHeight;
  const double helpLeft = kClientWidth - kMargin - kButtonWidth;
  const auto at = [&](double left) { return twips::Rect{left, buttonTop, kButtonWidth, kButtonHeight}; };
  // Help sits at the right margin, Cancel one button and margin to its left, and Paste two; Close
  // later takes Help's place.
  cmdPaste = Create<QPushButton>(this, "cmdPaste", at(helpLeft - 2 * (kMargin + kButtonWidth)), "1206:&Paste");
  cmdPaste->setDefault(true);
  cmdCancel = Create<QPushButton>(this, "cmdCancel", at(helpLeft - kMargin - kButtonWidth), "1207:Cancel");
  cmdHelp = Create<QPushButton>(this, "cmdHelp", at(helpLeft), "1208:&Help");
  cmdOkay = Create<QPushButton>(this, "cmdOkay", at(helpLeft), "1211:Close");
  cmdOkay->hide();
  setFixedSize(twips::ToPixelsX(kClientWidth), twips::ToPixelsY(kClientHeight));

  // The copies box comes first because it is on the top row, followed by the boxes below it in
  // order.
  common::windows::SetTabOrder({txtNumber[3], txtNumber[1], txtNumber[2], txtFilename, cmdPaste, cmdCancel, cmdHelp});

  common::boundary::Connect(cmdPaste, &QPushButton::clicked, this, [this] { cmdPaste_Click(); });
  common::boundary::Connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  common::boundary::Connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  common::boundary::Connect(cmdOkay, &QPushButton::clicked, this, [this] { cmdOkay_Click(); });

  Form_Load();
}

// Saving the place is guarded by loaded_, so it happens once and only after a complete Form_Load.
cfrmPasteN::~cfrmPasteN() { Form_Unload(); }

void cfrmPasteN::InstallAsDefault() {
  pastewindow::SetFactory([] { return std::make_unique<cfrmPasteN>(); });
}

// --- load and unload -----------------------------------------------------------

void cfrmPasteN::InitDialog() {
  modMain::LocalizeForm(this);
  setWindowTitle(lblCaption->text());
  dialogs::NameButtons({cmdPaste, cmdCancel, cmdHelp, cmdOkay});
  for (int i = 1; i <= 3; ++i) {
    dialogs::NameByLabel(txtNumber[static_cast<size_t>(i)], lblHeader[static_cast<size_t>(i)]);
    updNumber[static_cast<size_t>(i)]->setAccessibleName(txtNumber[static_cast<size_t>(i)]->accessibleName() +
                                                         QStringLiteral(" up-down"));
  }
  dialogs::NameByLabel(txtFilename, lblHeader[4]);
}

void cfrmPasteN::Form_Load() {
  try {
    InitDialog();
  } catch (...) {
    // The design captions stay.
  }
  // The label column: as wide as the widest label; the inputs line up after it.
  double widest = 0;
  for (QLabel* label : lblHeader) {
    label->adjustSize();
    widest = std::max(widest, WidthOf(label));
  }
  for (QLabel* label : lblHeader) label->resize(twips::ToPixelsX(widest), label->height());
  // x adds picEdit's left to the label column: with a widest label of 1700 twips, the boxes start
  // at 1820 inside picEdit.
  const double x = widest + LeftOf(picEdit);
  const double editWidth = WidthOf(picEdit);
  for (int i = 1; i <= 3; ++i) {
    QLineEdit* box = txtNumber[static_cast<size_t>(i)];
    twips::MoveTo(box, x, TopOf(box));
    twips::MoveTo(updNumber[static_cast<size_t>(i)], x + WidthOf(box), TopOf(box));
  }
  // The name box and the example run to picEdit's right edge: picEdit is 6030 - 240 = 5790 wide,
  // so with x at 1820 they are 3970 twips wide.
  Place(txtFilename, x, TopOf(txtFilename), editWidth - x, HeightOf(txtFilename));
  Place(lblExFilename, x, TopOf(lblExFilename), editWidth - x, HeightOf(lblExFilename));
  Place(lblHeader[0], kMargin, kMargin, widest, kRowHeight);
  // On the dialog itself this label starts at picEdit's left plus x, which is 120 + 1820 = 1940 in
  // that example, and runs to the right margin.
  Place(lblSrcFilename, LeftOf(picEdit) + x, kMargin, kClientWidth - kMargin - LeftOf(picEdit) - x, kRowHeight);
  // The tip box right of the up-down controls, from row 1 to row 3.
  const controls::UpDown* first = updNumber[3];
  // updNumber[3] is on the top row and updNumber[2] on the third, so the tip spans the three
  // number rows: from 0 to 810 + 315 = 1125 twips.
  const controls::UpDown* last = updNumber[2];
  const double tipLeft = LeftOf(first) + WidthOf(first) + LeftOf(picEdit);
  const double tipTop = TopOf(first);
  Place(picTip, tipLeft, tipTop, editWidth - tipLeft, TopOf(last) + HeightOf(last) - tipTop);
  // An inset of 60 at the left and right and 30 at the top and bottom.
  Place(lblTip, 60, 30, WidthOf(picTip) - 120, HeightOf(picTip) - 60);
  // Each setText fires textChanged, so the example name is drawn and Paste stays disabled while
  // the name box is empty.
  for (int i = 1; i <= 3; ++i) txtNumber[static_cast<size_t>(i)]->setText(QStringLiteral("1"));
  modHTMLHelp::SetHelpContextID(this, HelpContext);
  // Loaded last, after the layout; loaded_ is set after it, so an unload before this point stores
  // nothing.
  dialogs::LoadPlace(m_oWinPos, this, QStringLiteral("PasteWindowPos"));
  loaded_ = true;
}

void cfrmPasteN::Form_Unload() {
  if (!loaded_) return;
  loaded_ = false;
  dialogs::SavePlace(m_oWinPos, this);
}

// --- the members the paste reads -------------------------------------------------

long cfrmPasteN::NumberValue(const QString& text) {
  // Matches a leading number with optional spaces and sign, whole or with a fraction: " 12abc"
  // gives 12, "2.5" rounds away from zero to 3, "-2.5" to -3, and ".4" to 0. Text with no leading
  // number, or with a magnitude beyond 2147483647, gives 0.
  static const QRegularExpression kLeading(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
  const QRegularExpressionMatch m = kLeading.match(text);
  if (!m.hasMatch()) return 0;
  const double value = m.captured(0).trimmed().toDouble();
  if (!std::isfinite(value) || std::fabs(value) > 2147483647.0) return 0;
  return std::lround(value);
}

// Box 3 is the copies, box 2 the increment and box 1 the starting number.
long cfrmPasteN::Copies() const { return NumberValue(txtNumber[3]->text()); }
long cfrmPasteN::IncrementInterval() const { return NumberValue(txtNumber[2]->text()); }
long cfrmPasteN::StartNumber() const { return NumberValue(txtNumber[1]->text()); }
QString cfrmPasteN::Target() const { return txtFilename->text().trimmed(); }

// --- the dialog face ---------------------------------------------------------------

bool cfrmPasteN::PasteN(QString& sSourceFile) {
  lblSrcFilename->setText(sSourceFile);
  // A reader that reads the dialog's texts as it opens passes over a text of
  // a word or two: the caption says the file it stands beside.
  lblHeader[0]->setAccessibleName(common::names::WithCaption(lblSrcFilename, lblHeader[0]));
  // The base name starts from resource text 2003 with the source file put in and each "%0" turned
  // into the "[#]" marker; setting it fires txtFilename_Change.
  txtFilename->setText(
      modMain::ReplaceTextToken(modMain::LoadResText(2003), sSourceFile).replace(QLatin1String("%0"), "[#]"));
  txtNumber[3]->setFocus();
  // -1 makes the first progress line show at once.
  shownAtMs_ = -1;
  fgPaste->setUpdatesEnabled(true);
  // Over the window it opens from, as the dialogs made with their owner.
  platform::widgets::CentreOn(*this, platform::widgets::OpenerOf(*this));
  platform::ShowModal(this);
  // True only after Paste: Cancel, Esc and the close box leave or set it false.
  return m_bPaste;
}

QString cfrmPasteN::ExampleName(const QString& base, long start) {
  return modMain::ReplaceNumberToken(cFileOps::NumberedTemplate(base), static_cast<double>(start));
}

void cfrmPasteN::EnablePaste() {
  // Blankness is judged after trimming, and only emptiness counts: a box holding "0" still enables
  // Paste.
  bool enabled = !txtFilename->text().trimmed().isEmpty();
  for (int i = 1; i <= 3; ++i) enabled = enabled && !txtNumber[static_cast<size_t>(i)]->text().trimmed().isEmpty();
  cmdPaste->setEnabled(enabled);
}

void cfrmPasteN::ShowExampleName() { lblExFilename->setText(ExampleName(txtFilename->text(), StartNumber())); }

void cfrmPasteN::txtFilename_Change() {
  // A pasted or dropped text cannot bring in what a file name cannot hold.
  const QString text = txtFilename->text();
  const QString cleaned = nameedit::Cleaned(text);
  if (cleaned != text) {
    QApplication::beep();
    // The cursor moves back by the number of characters removed, never below 0: a cursor at 6 in a
    // text that loses 2 lands at 4.
    const int cursor = std::max(0, static_cast<int>(txtFilename->cursorPosition() - (text.size() - cleaned.size())));
    txtFilename->setText(cleaned);  // changes again: the second change runs the rest
    txtFilename->setCursorPosition(cursor);
    return;
  }
  EnablePaste();
  ShowExampleName();
}

void cfrmPasteN::TextBoxGotFocus(QLineEdit* txt) { txt->setSelection(0, static_cast<int>(txt->text().size())); }

bool cfrmPasteN::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    // After the line edit's own focus handling, which places the cursor.
    QMetaObject::invokeMethod(
        this, [this, box] { (void)common::boundary::Run([&] { TextBoxGotFocus(box); }); }, Qt::QueuedConnection);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const QString text = static_cast<QKeyEvent*>(event)->text();
  if (text.isEmpty() || text.at(0).unicode() < 0x20) return false;  // navigation, Backspace, Enter
  if (box == txtFilename) {
    int key = text.at(0).unicode();
    nameedit::RefuseForbidden(key);
    // RefuseForbidden takes the key by reference; the key press is eaten only when it has set the
    // key to 0.
    return key == 0;
  }
  for (QChar c : text) {
    // Only '0' to '9' pass. A digit of another script counts as a digit for isDigit but lies above
    // '9', so it beeps and is eaten like a letter. Pasted text does not come through key presses;
    // NumberValue reads only its leading number.
    if (!c.isDigit() || c.unicode() > '9') {
      QApplication::beep();
      return true;
    }
  }
  return false;
}

// --- buttons and closing -------------------------------------------------------------

void cfrmPasteN::cmdPaste_Click() {
  // The window hides with m_bPaste set, and PasteN returns that flag once the modal show ends.
  m_bPaste = true;
  hide();
}

void cfrmPasteN::cmdCancel_Click() {
  m_bPaste = false;
  // While the copies are made, Cancel only clears m_bPaste, which AbortPaste reports to the paste;
  // the window stays for its remaining lines.
  if (!m_bPasting) hide();
}

void cfrmPasteN::cmdHelp_Click() { modHTMLHelp::ShowFormHelp(this); }

void cfrmPasteN::cmdOkay_Click() {
  waiting_ = false;
  hide();
}

void cfrmPasteN::reject() {
  if (waiting_) return cmdOkay_Click();
  if (m_bPasting) return cmdCancel_Click();
  m_bPaste = false;
  QDialog::reject();
}

void cfrmPasteN::closeEvent(QCloseEvent* event) {
  if (m_bPasting && !waiting_) {
    // Closing while the copies are made stops them, as Cancel does; the
    // window stays until the paste has written its last line.
    event->ignore();
    cmdCancel_Click();
    return;
  }
  // Closing the form counts as a cancel; once the paste has begun, m_bPaste keeps what Cancel
  // left.
  if (!m_bPasting) m_bPaste = false;
  waiting_ = false;
  QDialog::closeEvent(event);
}

// --- the progress face ---------------------------------------------------------------

void cfrmPasteN::Status(QString& sMsg, bool bAppend, bool bMsgOnly) {
  // An empty lineText_ marks the first call. That call loads the line template, swaps the form for
  // the grid, moves Cancel into Help's place, and shows the window modeless and topmost so the
  // paste goes on running.
  if (lineText_.isEmpty()) {
    lineText_ = modMain::LoadResText(1210);
    copies_ = Copies();  // the boxes are hidden from here on
    picEdit->hide();
    fgPaste->setRows(0);
    fgPaste->show();
    cmdCancel->move(cmdHelp->pos());
    cmdHelp->hide();
    cmdPaste->hide();
    m_bPasting = true;
    setWindowTitle(lblPasting->text());
    setModal(false);
    modMain::SetTopMost(this, true);
    show();
  }
  const long last = fgPaste->Rows() - 1;
  // A line is extended rather than started only when asked and one exists: with three rows, last
  // is 2, and a new line becomes row 3 of four.
  if (bAppend && last >= 0) {
    fgPaste->setTextMatrix(last, 0, fgPaste->TextMatrix(last, 0) + sMsg);
  } else {
    // One cell per line, whatever the path holds (a tab too).
    const QString text = bMsgOnly ? sMsg : modMain::ReplaceTextToken(lineText_, sMsg);
    fgPaste->setRows(last + 2);
    fgPaste->setTextMatrix(last + 1, 0, text);
  }
  // A reader hears the first line, the result of the last copy and a line
  // of its own (the stop), not every copy of a long paste.
  const long now = fgPaste->Rows() - 1;
  if (now == 0 && !bAppend) SayLine(now);
  else if (bMsgOnly || (bAppend && fgPaste->Rows() == copies_)) SayLine(now);
  // The first line, a closing message and then a few times a second; the
  // window's messages get through as it is brought up to date. In between
  // the paste lets them through between copies (Cancel, the close box), so a
  // line does not cost a turn of the event loop of its own.
  const std::int64_t at = platform::CurrentClock().elapsedMs();
  // If the last repaint was at 1000 ms, a line at 1200 waits and one at 1260 is shown; a closing
  // message is always shown.
  const bool shown = shownAtMs_ < 0 || bMsgOnly || at - shownAtMs_ >= ProgressPaceMs;
  ShowProgress(shown);
  if (shown) platform::DoEvents();
}

void cfrmPasteN::ShowProgress(bool now) {
  if (!now) {
    // Lines added in between wait for the next pace without a repaint.
    fgPaste->setUpdatesEnabled(false);
    return;
  }
  fgPaste->setUpdatesEnabled(true);
  if (fgPaste->Rows() > 0) fgPaste->ShowCell(fgPaste->Rows() - 1, 0);
  shownAtMs_ = platform::CurrentClock().elapsedMs();
}

void cfrmPasteN::SayLine(long row) {
  // Negative rows (an empty grid gives -1) and the row last said are skipped.
  if (row < 0 || row == saidRow_) return;
  saidRow_ = row;
  common::speech::Announce(this, fgPaste->TextMatrix(row, 0));
}

void cfrmPasteN::WaitForOkay() {
  ShowProgress(true);
  // The paste ended early: its last line is its result.
  SayLine(fgPaste->Rows() - 1);
  modMain::SetTopMost(this, false);
  cmdCancel->hide();
  cmdOkay->move(cmdHelp->pos());
  cmdOkay->show();
  cmdOkay->setDefault(true);
  waiting_ = true;
  // Hidden first so the window, modeless since the first Status, can be shown again as a modal
  // one.
  hide();
  platform::ShowModal(this);
  // Cleared however the wait ends; Close and the close box clear it too.
  waiting_ = false;
}

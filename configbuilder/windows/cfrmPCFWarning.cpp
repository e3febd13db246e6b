/*
 * Builds the file-association warning as a fixed-size dialog. The user's two answers are kept in
 * fields that Ask reads once the modal show returns. The constructor creates the controls and
 * wires the clicks, then runs Form_Load, which lays the controls out in twips around the measured
 * text and centres the window. Clicking the check box copies its state to m_bHideWarning.
 * Associate sets m_bAssociate and closes. Close only closes, so m_bAssociate keeps the false that
 * Form_Load gave it.
 */
#include "configbuilder/windows/cfrmPCFWarning.h"

#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/form_helpers.h"
#include "platform/msgbox.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

using twips::FromPixelsX;
using twips::FromPixelsY;
using twips::ToPixelsX;
using twips::ToPixelsY;

// Places w at twips (left, top) with its size in twips.
void Place(QWidget* w, double left, double top, double width, double height) {
  w->setGeometry(ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height));
}

}  // namespace

cfrmPCFWarning::cfrmPCFWarning(QWidget* parent) : QDialog(parent) {
  const common::windows::DialogOpening opening(this, "cfrmPCFWarning");

  Image2 = new QLabel(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  // A 32 by 32 pixel icon, stretched by setScaledContents to the 480-twip square set just below.
  Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  Image2->setScaledContents(true);
  Place(Image2, 120, 120, 480, 480);

  picWarning = new QFrame(this);
  picWarning->setObjectName(QStringLiteral("picWarning"));
  picWarning->setFrameShape(QFrame::Box);
  picWarning->setLineWidth(1);
  // The label is a child of the frame, so the 120,120 it is given in ArrangeControls is measured
  // from the frame's corner.
  lblWarning = new QLabel(QStringLiteral("1250:"), picWarning);
  lblWarning->setObjectName(QStringLiteral("lblWarning"));
  lblWarning->setTextFormat(Qt::PlainText);
  lblWarning->setWordWrap(false);

  chkHideWarning = new QCheckBox(QStringLiteral("1251:&Do not show this warning again"), this);
  chkHideWarning->setObjectName(QStringLiteral("chkHideWarning"));
  cmdAssociate = new QPushButton(QStringLiteral("1252:&Associate"), this);
  cmdAssociate->setObjectName(QStringLiteral("cmdAssociate"));
  cmdClose = new QPushButton(QStringLiteral("1253:&Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  lblCaption = new QLabel(QStringLiteral("1255:File Association Warning"), this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  // Never shown: it only carries the text that ArrangeControls copies to the window title.
  lblCaption->hide();

  // No default button: Enter presses only the button that has the focus.
  for (QPushButton* b : {cmdAssociate, cmdClose}) b->setDefault(false);
  // Tab goes from Close to the check box to Associate, starting at Close, which gets the focus on
  // load and on every show.
  setTabOrder(cmdClose, chkHideWarning);
  setTabOrder(chkHideWarning, cmdAssociate);

  common::boundary::Connect(chkHideWarning, &QCheckBox::clicked, this, [this] { chkHideWarning_Click(); });
  common::boundary::Connect(cmdAssociate, &QPushButton::clicked, this, [this] { cmdAssociate_Click(); });
  common::boundary::Connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

  Form_Load();
}

std::pair<bool, bool> cfrmPCFWarning::Ask() {
  cfrmPCFWarning dlg;
  platform::ShowModal(&dlg);
  return {dlg.HideWarning(), dlg.AssociatePCF()};
}

void cfrmPCFWarning::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  m_bAssociate = false;
  ArrangeControls();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centres on the primary screen: a 1920-pixel-wide screen at left 0 and a 500-pixel dialog put
  // the dialog's left at (1920 - 500) / 2 = 710.
  move(screen.left() + (screen.width() - width()) / 2, screen.top() + (screen.height() - height()) / 2);
  cmdClose->setFocus();
}

void cfrmPCFWarning::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cmdClose->setFocus();
}

void cfrmPCFWarning::ArrangeControls() {
  // Runs before adjustSize, so the measured sizes are those of the texts as they stand after it.
  modMain::LocalizeForm(this);
  setWindowTitle(lblCaption->text());
  dialogs::NameButtons({chkHideWarning, cmdAssociate, cmdClose});

  const double g = Gap;
  lblWarning->adjustSize();
  const double labelWidth = FromPixelsX(lblWarning->width());
  const double labelHeight = FromPixelsY(lblWarning->height());
  Place(lblWarning, 120, 120, labelWidth, labelHeight);
  // The frame is the label plus the 120 gap on each side plus 60: a label of 3000 by 600 twips
  // gives a frame of 3300 by 900, with the label 120 from its top-left corner.
  const double boxWidth = 2 * g + labelWidth + 60;
  const double boxHeight = 2 * g + labelHeight + 60;
  Place(picWarning, BoxLeft, g, boxWidth, boxHeight);

  chkHideWarning->adjustSize();
  const double checkTop = g + boxHeight + g;
  const double checkHeight = FromPixelsY(chkHideWarning->height());
  Place(chkHideWarning, BoxLeft, checkTop, FromPixelsX(chkHideWarning->width()), checkHeight);

  const double buttonWidth = 1215;
  const double buttonHeight = 375;
  const double buttonTop = checkTop + checkHeight + g;
  // The design's outer sizes include the window's borders and caption (the
  // 240 and 495 of the design); the client area is what is left of them.
  const double windowWidth = BoxLeft + boxWidth + 240;
  const double windowHeight = buttonTop + buttonHeight + 495;
  // Close ends 240 short of the outer width, and Associate sits one gap further left. With the
  // 3300 frame, the width is 720 + 3300 + 240 = 4260, Close starts at 4260 - 1215 - 240 = 2805,
  // and Associate starts at 2805 - 1215 - 120 = 1470.
  const double closeLeft = windowWidth - buttonWidth - g - 120;
  Place(cmdClose, closeLeft, buttonTop, buttonWidth, buttonHeight);
  Place(cmdAssociate, closeLeft - buttonWidth - g, buttonTop, buttonWidth, buttonHeight);
  // The client area: the outer width less two borders of 60; below the
  // buttons the design's gap of 120 (the rest of the 495 is the caption and
  // borders, which the window system adds).
  setFixedSize(ToPixelsX(windowWidth - 120), ToPixelsY(windowHeight - 495 + 120));
}

void cfrmPCFWarning::chkHideWarning_Click() { m_bHideWarning = chkHideWarning->isChecked(); }

void cfrmPCFWarning::cmdAssociate_Click() {
  // Set before closing so that Ask, which reads it after the modal show, gets true.
  m_bAssociate = true;
  close();
}

void cfrmPCFWarning::cmdClose_Click() { close(); }

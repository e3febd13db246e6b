#include "mainmenu/frmRestart.h"

#include "mainmenu/MPalixMain.h"
#include "platform/process.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmRestart::frmRestart() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setFixedSize(326, 99);  // 4890 x 1485 twips
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(rect());
  LblRestart = new QLabel(QStringLiteral("Restarting Palix..."), frame);
  LblRestart->setObjectName("LblRestart");
  QFont bold = LblRestart->font();
  bold.setBold(true);
  LblRestart->setFont(bold);
  LblRestart->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(frame);
  layout->addWidget(LblRestart);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

frmRestart::~frmRestart() = default;

void frmRestart::Show() {
  Form_Load();
  show();
}

void frmRestart::Form_Load() {
  // Every copy of the tool of this user, by its exact executable name; the
  // outcome (no such process) is not looked at.
  platform::EndProcessesByName(QString::fromLatin1(MPalixMain::kServiceToolProgram));
}

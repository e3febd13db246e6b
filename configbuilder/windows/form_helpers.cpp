#include "configbuilder/windows/form_helpers.h"

#include "configbuilder/workspace/modMain.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>
#include <cmath>

namespace modMain {

namespace {

void LocalizeControl(QObject* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(LocalizeCaption(label->text()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(LocalizeCaption(button->text()));
  } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
    frame->setTitle(LocalizeCaption(frame->title()));
  } else if (auto* menu = qobject_cast<QMenu*>(control)) {
    menu->setTitle(LocalizeCaption(menu->title()));
  } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, LocalizeCaption(tabs->tabText(i)));
  } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
    if (QAbstractItemModel* model = view->model()) {
      for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        const QString text = LocalizeCaption(header);
        if (text != header) model->setHeaderData(c, Qt::Horizontal, text);
      }
    }
  }
}

}  // namespace

void LocalizeForm(QWidget* frm) {
  if (!frm) return;
  for (QObject* child : frm->findChildren<QObject*>()) {
    try {
      LocalizeControl(child);
    } catch (...) {
      // The next control goes on.
    }
  }
  for (QAction* action : frm->findChildren<QAction*>()) action->setText(LocalizeCaption(action->text()));
}

void SetTopMost(QWidget* frm, bool bTopMost) {
  if (!frm || frm->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == bTopMost) return;
  // Changing the flag hides a shown window: it is shown again where it was.
  const QRect place = frm->geometry();
  const bool visible = frm->isVisible();
  frm->setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
  if (visible) {
    frm->setGeometry(place);
    frm->show();
  }
}

}  // namespace modMain

namespace twips {

namespace {
double PerPixel(bool x) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? (x ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
  return dpi > 0 ? 1440.0 / dpi : 15.0;
}
}  // namespace

double PerPixelX() { return PerPixel(true); }
double PerPixelY() { return PerPixel(false); }
int ToPixelsX(double t) { return static_cast<int>(std::lround(t / PerPixelX())); }
int ToPixelsY(double t) { return static_cast<int>(std::lround(t / PerPixelY())); }
double FromPixelsX(int p) { return p * PerPixelX(); }
double FromPixelsY(int p) { return p * PerPixelY(); }

}  // namespace twips

#include "configbuilder/windows/form_helpers.h"

#include "common/windows/MCommonCEAPI_localize.h"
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

void LocalizeForm(QWidget* frm) {
  if (!frm) return;
  // The builder's kinds: no list view or status bar; the header of any
  // other item view through its model.
  const MCommonCEAPI::LocalizeKinds kinds{false, false, true};
  for (QObject* child : frm->findChildren<QObject*>()) {
    try {
      MCommonCEAPI::LocalizeControl(child, kinds);
    } catch (...) {
      // The caption stays; the next control goes on.
    }
  }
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

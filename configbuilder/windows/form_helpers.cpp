#include "configbuilder/windows/form_helpers.h"

#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/controls.h"
#include "configbuilder/workspace/modMain.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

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

QString WrapToWidth(const QString& text, const QFont& font, int width) {
  return common::windows::WrapToWidth(text, font, width);
}

void TabLeavesList(QAbstractItemView* list) { list->setTabKeyNavigation(false); }

bool CtrlTabLeavesList(QAbstractItemView* list, const QKeyEvent* key) {
  if (key->type() != QEvent::KeyPress || !(key->modifiers() & Qt::ControlModifier)) return false;
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
  // The same key without Ctrl: the window moves the focus on.
  QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
  QCoreApplication::sendEvent(list, &plain);
  return true;
}

}  // namespace modMain

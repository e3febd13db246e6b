#include "balancing/views/fDlgFindingEquipment.h"

#include "balancing/views/window_place.h"

#include "balancing/core/MMain.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "balancing/views/fAWBMain.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/helpers/lontalk_settings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace {
using common::windows::Create;
}  // namespace

fDlgFindingEquipment::fDlgFindingEquipment() {
  const common::windows::DialogOpening opening(this, "fDlgFindingEquipment", "3016:Finding Equipment on Link",
                                               {.closeBox = false, .modal = false});
  lblWaitForDiscovery = Create<QLabel>(this, "lblWaitForDiscovery", {120, 240, 4440, 495});
  lblWaitForDiscovery->setAlignment(Qt::AlignCenter);
  lblWaitForDiscovery->setWordWrap(true);
  CancelButton = Create<QPushButton>(this, "CancelButton", {1800, 960, 1095, 375}, "Cancel");
  setFixedSize(twips::ToPixelsX(4695), twips::ToPixelsY(1560));
  common::boundary::Connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  Form_Load();
}

std::shared_ptr<fDlgFindingEquipment> fDlgFindingEquipment::Make() {
  // A release may come from the window's own button: Qt deletes it later.
  return std::shared_ptr<fDlgFindingEquipment>(new fDlgFindingEquipment(), [](fDlgFindingEquipment* w) {
    w->hide();
    w->deleteLater();
  });
}

void fDlgFindingEquipment::Form_Load() {
  MMain::LocalizeFormCaption(this);
  QString domain = helpers::LonTalkSettings().DomainID();
  if (domain.isEmpty()) domain = QStringLiteral("ZL");
  lblWaitForDiscovery->setText(MMain::LoadResText(3017) + QLatin1Char(' ') + domain + QStringLiteral("..."));
  common::names::NameButtons({CancelButton});
  common::names::Name(lblWaitForDiscovery, QStringLiteral("lblWaitForDiscovery"), lblWaitForDiscovery->text());
  // A window of its own, not a dialog: named by its caption, as a dialog is.
  setAccessibleName(common::names::PlainCaption(windowTitle()));
}

void fDlgFindingEquipment::Show(IAWBMain& owner) {
  QWidget* main = fAWBMain::WidgetOf(owner);
  m_owner = main;
  if (main) {
    awbviews::CentreOn(*this, main);
    winId();  // the native window, to be owned
    if (windowHandle() && main->windowHandle()) windowHandle()->setTransientParent(main->windowHandle());
  }
  show();
  raise();
  // The main window keeps the keyboard's place, disabled behind the wait: a
  // reader hears what the wait is, once, as it begins.
  common::speech::Announce(this, lblWaitForDiscovery->text());
}

void fDlgFindingEquipment::setBusy(bool bBusy) { bBusy ? setCursor(Qt::WaitCursor) : unsetCursor(); }

void fDlgFindingEquipment::CancelWait() {
  hide();
  WaitEnded.raise();
}

void fDlgFindingEquipment::CancelButton_Click() {
  hide();
  CancelDiscovery.raise();
}

// The main window is the active one again once the wait is over.
void fDlgFindingEquipment::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (m_owner && m_owner->isVisible()) m_owner->activateWindow();
}

// The close box does nothing: the window goes with the discovery or Cancel.
void fDlgFindingEquipment::closeEvent(QCloseEvent* event) { event->ignore(); }

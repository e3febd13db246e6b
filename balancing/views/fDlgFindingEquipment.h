#pragma once
// The wait window shown while the live link is searched for equipment: a
// centred line naming the domain searched, and Cancel. Shown modeless over
// the main window (which is disabled meanwhile, so the window is a window of
// its own that the main window owns as its transient parent).
#include "balancing/core/awb_views_link.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

class fDlgFindingEquipment : public QWidget, public IDlgFindingEquipment {
 public:
  fDlgFindingEquipment();
  // The window as the core holds it: released, it goes once Qt is done with it.
  static std::shared_ptr<fDlgFindingEquipment> Make();

  void Show(IAWBMain& owner) override;
  void setBusy(bool bBusy) override;
  void CancelWait() override;
  void Unload() override { hide(); }

  QLabel* lblWaitForDiscovery;
  QPushButton* CancelButton;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Form_Load();
  void CancelButton_Click();

  QPointer<QWidget> m_owner;
};

// Page 1: discovering the link, with the status list the engine writes.
#include "common/windows/event_boundary.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

using wizard::layout::label;
using wizard::layout::line;
using wizard::layout::name;

void frmWizard::buildDiscoverPage() {
  QFrame* p = newPage(1);
  auto* b = pageBody(p);
  auto* title = label("Step 1. Discover link", p, true, 3);
  name(title, "lblS1Txt");
  b->addWidget(title);
  b->addWidget(label("The wizard is finding out which devices are on the link.", p));
  b->addWidget(line(p));
  auto* status = label("Status:", p);
  name(status, "lblS1Status");
  b->addWidget(status);
  lstS1StatusList = new wizard::StatusList(p);
  name(lstS1StatusList, "lstS1StatusList", "Status");
  b->addWidget(lstS1StatusList, 1);
  // Each line starts the count of the discovery's word that it goes on again.
  common::boundary::Connect(lstS1StatusList->model(), &QAbstractItemModel::rowsInserted, this,
                            [this] { tmrStillDiscovering_.setEnabled(true); });
}

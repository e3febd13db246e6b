#include "flashwizard/wizard/frmNIError.h"

#include "common/windows/event_boundary.h"
#include "common/windows/interface_combo.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "outside/helpers/lontalk_settings.h"
#include "outside/helpers/lonworks_drivers.h"
#include "outside/helpers/registry_helper.h"
#include "outside/link/link_manager.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using helpers::LonTalkSettings;
using helpers::RegistryHelper;
using linksvc::LinkManager;

namespace {
constexpr const char* kDriversKey = helpers::kDriversKey;
}  // namespace

frmNIError::frmNIError(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmNIError"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* root = new QVBoxLayout(this);
  lblNIError = new QLabel(this);
  lblNIError->setObjectName(QStringLiteral("lblNIError"));
  lblNIError->setWordWrap(true);
  lblNIError->setMinimumWidth(380);
  root->addWidget(lblNIError);
  cboNetworkInterface = new QComboBox(this);
  wizard::layout::name(cboNetworkInterface, "cboNetworkInterface", "Network interface");
  cboNetworkInterface->setEditable(true);
  root->addWidget(cboNetworkInterface);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (int i : {1, 0, 2}) {
    cmdNIError[i] = new QPushButton(this);
    cmdNIError[i]->setObjectName(QStringLiteral("cmdNIError%1").arg(i));
    cmdNIError[i]->setAutoDefault(false);
    row->addWidget(cmdNIError[i]);
    common::boundary::Connect(cmdNIError[i], &QPushButton::clicked, this, [this, i] { cmdNIError_Click(i); });
  }
  cmdNIError[1]->setDefault(true);
  root->addLayout(row);
}

frmNIError::~frmNIError() {
  try {
    Unload();
  } catch (const platform::Error&) {
    // A dialog going away cannot report; Unload called by its owner does.
  }
}

void frmNIError::Form_Load() {
  if (loaded_) return;
  loaded_ = true;
  MHelp::SetHelpContextID(this, HelpContext);
  setWindowTitle(fdw::Res(740));
  lblNIError->setText(fdw::Res(741));
  cmdNIError[0]->setText(fdw::Res(113));
  cmdNIError[1]->setText(fdw::Res(742));
  cmdNIError[2]->setText(fdw::Res(112));
  for (QPushButton* b : cmdNIError) b->setAccessibleName(wizard::layout::plainCaption(b->text()));
  lastButton_ = -1;
  configured_ = LonTalkSettings().NetworkInterface();
  if (!link_) {
    FillInterfacesFromRegistry();
    common::FinishInterfaceCombo(*cboNetworkInterface);
    return;
  }
  auto list = link_->NetworkInterfaces();
  const int count = list ? list->Count() : 0;
  // The list is asked for again for every item.
  common::FillInterfaceCombo(*cboNetworkInterface,
                             common::OfferInterfaces(
                                 count, [this](int i) { return link_->NetworkInterfaces()->Item(i)->Name(); },
                                 configured_));
}

void frmNIError::InitLink(const std::shared_ptr<LinkManager>& oLink) { link_ = oLink; }

void frmNIError::FillInterfacesFromRegistry() {
  cboNetworkInterface->clear();
  RegistryHelper registry;
  long disposition = 0;
  long error = 0;
  registry.CreateKey(QString::fromLatin1(kDriversKey), RegistryHelper::HKEY_LOCAL_MACHINE, 0, RegistryHelper::KEY_ALL,
                     disposition, error);
  long done = 0;
  for (long i = 0;; ++i) {
    QString name;
    registry.EnumSubKey(i, name, done);
    if (done != 0) break;
    cboNetworkInterface->addItem(name);
    if (name.left(4) == configured_) cboNetworkInterface->setEditText(configured_);
  }
}

void frmNIError::ShowModal() {
  Form_Load();
  platform::ShowModal(this);
}

void frmNIError::cmdNIError_Click(int index) {
  lastButton_ = index;
  if (index == 0 || index == 1) hide();
  else if (index == 2) MHelp::ShowFormHelp(this);
}

void frmNIError::reject() {
  // The title bar's close box clicks no button.
  hide();
}

void frmNIError::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cmdNIError[0]->click();  // Close is the cancel button
    return;
  }
  if (wizard::layout::PressFocusedButton(this, event)) return;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    cmdNIError[1]->click();  // Retry is the default button
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmNIError::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  const QString chosen = cboNetworkInterface->currentText();
  // With no interface listed there is nothing to choose: the configured one stays.
  if (chosen.isEmpty()) return;
  LonTalkSettings().setNetworkInterface(chosen);
}

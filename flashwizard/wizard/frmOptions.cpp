#include "flashwizard/wizard/frmOptions.h"

#include "common/windows/event_boundary.h"
#include "common/windows/interface_combo.h"
#include "flashwizard/engine/string_table.h"
#include "flashwizard/wizard/MHelp.h"
#include "flashwizard/wizard/frmWizard.h"
#include "flashwizard/wizard/wizard_layout.h"
#include "outside/flash/flash_services.h"
#include "outside/helpers/lontalk_settings.h"
#include "platform/error.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

using flashsvc::FSServicesGlobal;
using helpers::LonTalkSettings;
using linksvc::NetworkInterfaceList;

namespace {
constexpr int Lengths[] = {0, 1, 3, 6};
}  // namespace

frmOptions::frmOptions(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* root = new QVBoxLayout(this);
  lblAdvanced = new QLabel(this);
  lblAdvanced->setObjectName(QStringLiteral("lblAdvanced"));
  root->addWidget(lblAdvanced);
  cboNetworkInterface = new QComboBox(this);
  cboNetworkInterface->setObjectName(QStringLiteral("cboNetworkInterface"));
  cboNetworkInterface->setEditable(true);
  root->addWidget(cboNetworkInterface);

  fraDiscovery = new QGroupBox(this);
  fraDiscovery->setObjectName(QStringLiteral("fraDiscovery"));
  auto* grid = new QGridLayout(fraDiscovery);
  lblDomainLength = new QLabel(fraDiscovery);
  lblDomainLength->setObjectName(QStringLiteral("lblDomainLength"));
  grid->addWidget(lblDomainLength, 0, 0);
  auto* options = new QHBoxLayout;
  for (int index : Lengths) {
    auto* option = new QRadioButton(QString::number(index), fraDiscovery);
    option->setObjectName(QStringLiteral("optDomainLength%1").arg(index));
    optDomainLength[index] = option;
    options->addWidget(option);
    common::boundary::Connect(option, &QRadioButton::clicked, this, [this, index] { optDomainLength_Click(index); });
  }
  options->addStretch(1);
  grid->addLayout(options, 0, 1);
  lblDomain = new QLabel(fraDiscovery);
  lblDomain->setObjectName(QStringLiteral("lblDomain"));
  grid->addWidget(lblDomain, 1, 0);
  txtDomain = new QLineEdit(fraDiscovery);
  txtDomain->setObjectName(QStringLiteral("txtDomain"));
  txtDomain->installEventFilter(this);
  grid->addWidget(txtDomain, 1, 1);
  root->addWidget(fraDiscovery);

  auto* row = new QHBoxLayout;
  cmdDefaults = new QPushButton(this);
  row->addWidget(cmdDefaults);
  row->addStretch(1);
  cmdOK = new QPushButton(this);
  cmdCancel = new QPushButton(this);
  cmdHelp = new QPushButton(this);
  for (QPushButton* b : {cmdOK, cmdCancel, cmdHelp}) row->addWidget(b);
  for (QPushButton* b : {cmdDefaults, cmdOK, cmdCancel, cmdHelp}) b->setAutoDefault(false);
  cmdDefaults->setObjectName(QStringLiteral("cmdDefaults"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
  cmdOK->setDefault(true);
  root->addLayout(row);
  common::boundary::Connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  common::boundary::Connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  common::boundary::Connect(cmdDefaults, &QPushButton::clicked, this, [this] { cmdDefaults_Click(); });
  common::boundary::Connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  setMinimumWidth(360);

  Form_Load();
}

frmOptions::~frmOptions() = default;

int frmOptions::DomainLengthOption(int idLength) {
  // 0, 2, 6 and 12 characters are the offered lengths; any other length
  // selects the nearest one (the longer of two equally near).
  const double bytes = idLength / 2.0;
  int best = Lengths[0];
  for (int index : Lengths)
    if (std::abs(index - bytes) <= std::abs(best - bytes)) best = index;
  return best;
}

void frmOptions::Form_Load() {
  setWindowIcon(QIcon(wizard::ProgramIcon()));
  MHelp::SetHelpContextID(this, HelpContext);
  setWindowTitle(fdw::Res(2600));
  lblAdvanced->setText(fdw::Res(2640));
  fraDiscovery->setTitle(fdw::Res(168));
  lblDomainLength->setText(fdw::Res(2660));
  lblDomain->setText(fdw::Res(2670));
  cmdDefaults->setText(fdw::Res(2695));
  cmdOK->setText(fdw::Res(150));
  cmdCancel->setText(fdw::Res(151));
  cmdHelp->setText(fdw::Res(152));
  // Accessible names from the captions just loaded.
  using wizard::layout::plainCaption;
  for (QPushButton* b : {cmdDefaults, cmdOK, cmdCancel, cmdHelp}) b->setAccessibleName(plainCaption(b->text()));
  cboNetworkInterface->setAccessibleName(plainCaption(lblAdvanced->text()));
  txtDomain->setAccessibleName(plainCaption(lblDomain->text()));
  for (auto& [length, option] : optDomainLength)
    option->setAccessibleName(plainCaption(lblDomainLength->text()) + " " + option->text());

  LonTalkSettings settings;
  const QString configured = settings.NetworkInterface();
  const QString domain = settings.DomainID();
  txtDomain->setText(domain);
  const int length = static_cast<int>(domain.size());
  const int option = DomainLengthOption(length);
  if (length == 2 * option) {
    selectLength(option);
  } else {
    // A stored id of a length the dialog does not offer is shown as it is.
    optDomainLength[option]->setChecked(true);
    txtDomain->setMaxLength(std::max(2 * option, length));
    txtDomain->setEnabled(true);
  }

  std::shared_ptr<NetworkInterfaceList> list;
  try {
    if (auto services = FSServicesGlobal::FSServices())
      if (auto link = services->LinkManager()) list = link->NetworkInterfaces();
  } catch (const platform::Error&) {
    list.reset();
  }
  if (!list) {
    common::ShowConfiguredInterfaceOnly(*cboNetworkInterface, configured);
    return;
  }
  common::FillInterfaceCombo(*cboNetworkInterface,
                             common::OfferInterfaces(
                                 list->Count(), [&list](int i) { return list->Item(i)->Name(); }, configured));
}

void frmOptions::selectLength(int index) {
  optDomainLength[index]->setChecked(true);
  optDomainLength_Click(index);
}

void frmOptions::optDomainLength_Click(int index) {
  txtDomain->setMaxLength(std::max(2 * index, 0));
  txtDomain->setText(txtDomain->text().left(2 * index));
  QPalette palette = txtDomain->palette();
  if (index == 0) {
    txtDomain->clear();
    txtDomain->setEnabled(false);
    palette.setColor(QPalette::Base, QWidget::palette().color(QPalette::Window));
  } else {
    txtDomain->setEnabled(true);
    palette.setColor(QPalette::Base, QWidget::palette().color(QPalette::Base));
  }
  txtDomain->setPalette(palette);
}

int frmOptions::FilterDomainKey(int keyAscii) {
  if (keyAscii == 8 || keyAscii == 13) return keyAscii;
  if (keyAscii >= '0' && keyAscii <= '9') return keyAscii;
  if (keyAscii >= 'A' && keyAscii <= 'F') return keyAscii;
  if (keyAscii >= 'a' && keyAscii <= 'f') return keyAscii - 32;
  return 0;
}

void frmOptions::keyPressEvent(QKeyEvent* event) {
  if (wizard::layout::PressFocusedButton(this, event)) return;
  QDialog::keyPressEvent(event);
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtDomain && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab and Esc belong to the dialog (focus, the Cancel button), not to the box.
    const bool dialogKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape;
    const QString text = key->text();
    if (!dialogKey && text.size() == 1) {
      const int code = text.at(0).unicode();
      // Keys that type a character (not Delete, not the editing keys).
      if (code != 127 && code != 8 && code != 13 && code != 10) {
        const int passed = FilterDomainKey(code);
        if (passed == 0) return true;
        if (passed != code) {
          txtDomain->insert(QString(QChar(passed)));
          return true;
        }
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool frmOptions::ValidateDomain() {
  int length = 0;
  for (int index : Lengths) {
    if (optDomainLength[index]->isChecked()) {
      length = index;
      break;
    }
  }
  if (txtDomain->text().size() == 1) txtDomain->setText("0" + txtDomain->text());
  return txtDomain->text().size() == 2 * length;
}

void frmOptions::cmdOK_Click() {
  if (!ValidateDomain()) {
    platform::MsgBox(QStringLiteral("Invalid DSN entry."), platform::mb::OKOnly + platform::mb::Exclamation,
                     QStringLiteral("Entry Invalid"), QString(), 0, this);
    return;
  }
  LonTalkSettings settings;
  const QString domain = txtDomain->text();
  QString chosen = cboNetworkInterface->currentText();
  // With no interface to choose from, the stored one stays.
  if (chosen.isEmpty()) chosen = settings.NetworkInterface();
  if (domain != settings.DomainID() || chosen != settings.NetworkInterface()) {
    settings.setNetworkInterface(chosen);
    settings.setDomainID(domain);
  }
  hide();
}

void frmOptions::cmdCancel_Click() { hide(); }

void frmOptions::cmdDefaults_Click() {
  selectLength(0);
  txtDomain->clear();
}

void frmOptions::cmdHelp_Click() { MHelp::ShowFormHelp(this); }

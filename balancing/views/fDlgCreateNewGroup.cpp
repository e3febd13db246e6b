/*
 * Builds a prompt label, a name box limited to 80 characters and OK and Cancel buttons, at a fixed
 * size. OK refuses an empty name with a message and keeps the dialog open; otherwise it sets the
 * flag and hides. Cancel clears both the box and the flag, so OKClicked then returns an empty name
 * and false.
 */
#include "balancing/views/fDlgCreateNewGroup.h"

#include "balancing/core/MMain.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "platform/msgbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using common::windows::Create;
// "Enter a group name" (title N, text N + 1).
constexpr long kNameMissing = 3006;
}  // namespace

fDlgCreateNewGroup::fDlgCreateNewGroup() {
  const common::windows::DialogOpening opening(this, "fDlgCreateNewGroup", "715:Enter Group Name");
  lblIntro = Create<QLabel>(this, "lblIntro", {240, 240, 3900, 255}, "716:Enter name of group");
  txtNewName = Create<QLineEdit>(this, "txtNewName", {240, 540, 3900, 315});
  txtNewName->setMaxLength(80);
  OKButton = Create<QPushButton>(this, "OKButton", {1800, 1080, 1095, 375}, "OK");
  CancelButton = Create<QPushButton>(this, "CancelButton", {3045, 1080, 1095, 375}, "Cancel");
  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  common::names::NameButtons({OKButton, CancelButton});
  common::names::NameByLabel(txtNewName, lblIntro);
  setFixedSize(twips::ToPixelsX(4380), twips::ToPixelsY(1920));
  common::boundary::Connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
  common::boundary::Connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
  common::windows::SetTabOrder({txtNewName, OKButton, CancelButton});
  OKButton->setDefault(true);
}

bool fDlgCreateNewGroup::OKClicked(QString& sNewName) const {
  sNewName = txtNewName->text();
  return m_bOK;
}

void fDlgCreateNewGroup::OKButton_Click() {
  // Only an empty text is refused; the text is not trimmed, so a name made only of spaces passes.
  if (txtNewName->text().isEmpty()) {
    m_bOK = false;
    MMain::ShowResMessage(kNameMissing, QString(), platform::mb::OKOnly);
    return;
  }
  m_bOK = true;
  hide();
}

void fDlgCreateNewGroup::CancelButton_Click() {
  // Clearing the box means a caller that reads OKClicked after Cancel gets an empty name, not the
  // text that was typed.
  txtNewName->clear();
  m_bOK = false;
  hide();
}

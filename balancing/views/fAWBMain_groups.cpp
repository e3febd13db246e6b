// The main window's Groups tab: the introduction, the group choice and the
// two lists between which devices move, with the group buttons.
#include "balancing/core/MMain.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/fAWBMain.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/flex_grid.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {
using common::windows::Create;

// The assigned list's caption and list (twips): the list's top and height,
// the caption's height.
constexpr double kAssignedLabelHeight = 240;
constexpr double kAssignedListTop = 510;
constexpr double kAssignedListHeight = 2565;
}  // namespace

void fAWBMain::BuildGroupsTab() {
  QWidget* tab = fraTab[1];
  auto* frame = Create<QGroupBox>(tab, "fraTabGroups", {0, 0, 7905, 6135}, "700:Group View");
  const char* intro[] = {"701:Create groups of equipment to:", "702:Override multiple equipment more easily",
                         "703:Logically group equipment serving an area",
                         "704:Create a more manageable list of controllers"};
  const char* introNames[] = {"lblGroupIntro0", "lblGroupIntro1", "lblGroupIntro2", "lblGroupIntro3"};
  for (int i = 0; i < 4; ++i)
    lblGroupIntro[i] =
        Create<QLabel>(frame, introNames[i], {i == 0 ? 240.0 : 750.0, 300.0 + 240 * i, 4200, 240}, intro[i]);
  cmdNewGroup = Create<QPushButton>(frame, "cmdNewGroup", {4920, 1290, 1695, 375}, "711:Create New Group...");
  cmdDeleteGroup = Create<QPushButton>(frame, "cmdDeleteGroup", {4920, 1770, 1695, 375}, "714:Delete Group");
  lblSelectGroup = Create<QLabel>(frame, "lblSelectGroup", {240, 1860, 1455, 255}, "710:Select Group:");
  cboSelectGroup = Create<QComboBox>(frame, "cboSelectGroup", {1740, 1800, 3015, 315});
  fraBuildGroup = Create<QGroupBox>(frame, "fraBuildGroup", {240, 2250, 7425, 3705}, "720:Build Group");
  lblUnassigned = Create<QLabel>(fraBuildGroup, "lblUnassigned", {240, 270, 2505, 240}, "721:Unassigned Equipment:");
  fgUnassigned = Create<controls::FlexGrid>(fraBuildGroup, "fgUnassigned", {240, 510, 2505, 2565});
  lblAssigned =
      Create<QLabel>(fraBuildGroup, "lblAssigned", {4680, 270, 2505, kAssignedLabelHeight}, "722: Assigned Equipment:");
  fgAssigned =
      Create<controls::FlexGrid>(fraBuildGroup, "fgAssigned", {4680, kAssignedListTop, 2505, kAssignedListHeight});
  const char* actions[] = {"723:Add >>", "724:Add All >>", "725:<< Remove", "726:<< Remove All"};
  const char* actionNames[] = {"cmdGroupAction0", "cmdGroupAction1", "cmdGroupAction2", "cmdGroupAction3"};
  const double tops[] = {660, 1140, 2010, 2490};
  for (int i = 0; i < 4; ++i)
    cmdGroupAction[i] = Create<QPushButton>(fraBuildGroup, actionNames[i], {2910, tops[i], 1575, 375}, actions[i]);
  cmdSaveGroup = Create<QPushButton>(fraBuildGroup, "cmdSaveGroup", {5610, 3180, 1575, 375}, "730:Save Group");

  // The grids' design: one row, two columns (the second hidden), no fixed
  // rows or columns; lists of whole rows, several selectable, not edited.
  for (auto [grid, width] : {std::pair{fgUnassigned, 1200}, std::pair{fgAssigned, 1005}}) {
    grid->setSelectBy(controls::GridSelection::Rows);
    grid->setEditable(false);
    grid->setFixedRows(0);
    grid->setFixedCols(0);
    grid->setRows(1);
    grid->setCols(2);
    grid->setColWidth(0, width);
    grid->setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColWidth(1, 960);
    grid->setColHidden(1, true);
  }
}

void fAWBMain::ConnectGroupsTab() {
  common::boundary::Connect(cmdNewGroup, &QPushButton::clicked, this, [this] { m_view->CreateNewGroup.raise(); });
  common::boundary::Connect(cmdDeleteGroup, &QPushButton::clicked, this, [this] { cmdDeleteGroup_Click(); });
  for (int i = 0; i < 4; ++i) {
    common::boundary::Connect(cmdGroupAction[i], &QPushButton::clicked, this, [this, i] {
      long eActionID = i;
      m_view->GroupActionRequest.raise(eActionID);
    });
  }
  common::boundary::Connect(cmdSaveGroup, &QPushButton::clicked, this, [this] {
    m_view->SaveCurrentGroup.raise();
    // Saved, the button has nothing left to save: heard with the group's name.
    if (!cmdSaveGroup->isEnabled())
      common::speech::Announce(this, cmdSaveGroup->accessibleName() + QLatin1Char(' ') + cboSelectGroup->currentText());
  });
  common::boundary::Connect(cboSelectGroup, &QComboBox::currentIndexChanged, this,
                            [this] { UpdateOverrideControls(); });
  UpdateOverrideControls();
}

void fAWBMain::LayoutGroupsTab() {
  (void)awbviews::WidenTogether({cmdNewGroup, cmdDeleteGroup});
  common::names::NameButtons({cmdNewGroup, cmdDeleteGroup, cmdGroupAction[0], cmdGroupAction[1], cmdGroupAction[2],
                              cmdGroupAction[3], cmdSaveGroup});
  common::names::NameByLabel(cboSelectGroup, lblSelectGroup);
  common::names::NameByLabel(fgUnassigned, lblUnassigned);
  common::names::NameByLabel(fgAssigned, lblAssigned);
}

void fAWBMain::cmdDeleteGroup_Click() {
  QString name = cboSelectGroup->currentText();
  const QString message = MMain::LoadResText(3009).replace(QLatin1Char('|'), name);
  if (MMain::ShowResMessage(3008, message,
                            platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2) !=
      platform::mr::Yes)
    return;
  const QString heard = cmdDeleteGroup->accessibleName() + QLatin1Char(' ') + name;
  {
    // Its members going back to the unassigned list are part of the deletion.
    const common::speech::Hush quiet;
    m_view->DeleteGroup.raise(name);
  }
  // Heard once the group has left the list.
  if (cboSelectGroup->findText(name) < 0) common::speech::Announce(this, heard);
}

void fAWBMain::GroupButtonEnable(int eButtonIndex, bool bEnable) {
  BuildLaterTabs();
  if (eButtonIndex >= 0 && eButtonIndex < 4) cmdGroupAction[eButtonIndex]->setEnabled(bEnable);
  else if (eButtonIndex == 4) cmdSaveGroup->setEnabled(bEnable);
}

// The assigned list's caption names the selected group, and the list is
// named by it; a caption longer than the list is wide wraps above it (a word
// longer than a line where the line ends), and the list starts below it.
void fAWBMain::SetAssignedCaption(const QString& sCaption) {
  BuildLaterTabs();
  const int width = lblAssigned->width();
  QString shown = sCaption;
  for (const QString& word : sCaption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (lblAssigned->fontMetrics().horizontalAdvance(word) > width)
      shown = common::windows::WrapToWidth(sCaption, lblAssigned->font(), width);
  lblAssigned->setWordWrap(true);
  lblAssigned->setText(shown);
  const int height =
      std::max(twips::ToPixelsY(kAssignedLabelHeight),
               lblAssigned->fontMetrics().boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, shown).height());
  lblAssigned->resize(width, height);
  const int bottom = twips::ToPixelsY(kAssignedListTop + kAssignedListHeight);
  const int top = lblAssigned->y() + height;
  fgAssigned->setGeometry(fgAssigned->x(), top, fgAssigned->width(), bottom - top);
  common::names::Name(fgAssigned, QStringLiteral("fgAssigned"), sCaption);
}

// The Overrides tab's frame as its device list allows; Delete Group follows
// the group choice (set as the Groups tab is made, when it is made later).
void fAWBMain::UpdateOverrideControls() {
  UpdateOverrideFrame();
  if (m_bLaterTabsBuilt) cmdDeleteGroup->setEnabled(cboSelectGroup->currentIndex() >= 0);
}

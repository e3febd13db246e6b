// The main window's Overrides tab: a group's live devices, ticked and
// overridden or released. The overrides manager fills the two combos and the
// device grid; the window offers the override choices of the kind chosen and
// reports which button was pressed.
#include "balancing/core/MMain.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/fAWBMain.h"
#include "common/windows/accessible_names.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "platform/controls/flex_grid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using common::windows::Create;

// The override kind each choice belongs to (0 air, 1 water, 2 fan); the
// percent box and its label belong to the air kind.
constexpr long kChoiceKind[9] = {0, 0, 0, 0, 0, 1, 1, 2, 2};
// The choice each kind starts with.
constexpr int kDefaultChoice[3] = {1, 5, 7};

// A tick cell's text as a Boolean: "True" or "False" in any case, or a number
// (0 is False); anything else is not ticked.
bool TickedText(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const double value = t.toDouble(&ok);
  return ok && value != 0;
}

}  // namespace

void fAWBMain::BuildOverridesTab() {
  QWidget* tab = fraTab[3];
  fraOverrides[0] = Create<QGroupBox>(tab, "fraOverrides0", {0, 0, 7635, 3405}, "930:Select Group/Equipment");
  QGroupBox* group = fraOverrides[0];
  lblOverrides[0] = Create<QLabel>(group, "lblOverrides0", {270, 300, 7125, 480},
                                   "931:Perform group or individual overrides. For example, open all water valves "
                                   "or drive selected VAV boxes to maximum position to create diversity.");
  lblOverrides[0]->setWordWrap(true);
  lblOverrides[1] = Create<QLabel>(group, "lblOverrides1", {270, 900, 1575, 255}, "932:Select Group:");
  cboOVGroup = Create<QComboBox>(group, "cboOVGroup", {1890, 840, 3405, 315});
  fgOverrides = Create<controls::FlexGrid>(group, "fgOverrides", {150, 1230, 7365, 1605});
  cmdOverrides[0] = Create<QPushButton>(group, "cmdOverrides0", {4020, 2910, 1575, 375}, "941:Select All");
  cmdOverrides[1] = Create<QPushButton>(group, "cmdOverrides1", {5730, 2910, 1575, 375}, "942:Clear All");

  fraOverrides[1] = Create<QGroupBox>(tab, "fraOverrides1", {0, 3510, 7635, 2565}, "943:Select Override");
  QGroupBox* choose = fraOverrides[1];
  lblOverrides[3] = Create<QLabel>(choose, "lblOverrides3", {270, 330, 1035, 255}, "944:Override:");
  cboOVOverride = Create<QComboBox>(choose, "cboOVOverride", {1350, 270, 3405, 315});
  // The water and fan choices take the places of the first two air choices,
  // so each kind's choices start at the top of the frame.
  const char* captions[] = {"951:Drive Percent of Maximum Airflow Setpoint:",
                            "952:Drive Open",
                            "953:Drive Close",
                            "962:Drive Minimum",
                            "963:Drive Maximum",
                            "952:Drive Open",
                            "953:Drive Close",
                            "958:Off",
                            "959:On"};
  const char* names[] = {"optOverride0", "optOverride1", "optOverride2", "optOverride3", "optOverride4",
                         "optOverride5", "optOverride6", "optOverride7", "optOverride8"};
  const double tops[] = {810, 1162, 1514, 1866, 2220, 810, 1162, 810, 1162};
  for (int i = 0; i < 9; ++i) {
    optOverride[i] = Create<QRadioButton>(choose, names[i], {450, tops[i], 3615, 255}, captions[i]);
    // Until a kind is chosen the air choices show, not the others on their places.
    optOverride[i]->setVisible(kChoiceKind[i] == 0);
  }
  txtOvrDamperPct = Create<QLineEdit>(choose, "txtOvrDamperPct", {4200, 750, 525, 315});
  lblOvrDamperPct = Create<QLabel>(choose, "lblOvrDamperPct", {4770, 810, 255, 255}, "%");
  txtOvrDamperPct->setEnabled(false);
  cmdOverrides[2] = Create<QPushButton>(choose, "cmdOverrides2", {5730, 240, 1605, 375}, "970:Apply Override");
  cmdOverrides[3] = Create<QPushButton>(choose, "cmdOverrides3", {5730, 720, 1605, 375}, "971:Release Override");
  cmdOverrides[4] = Create<QPushButton>(choose, "cmdOverrides4", {5730, 1200, 1605, 375}, "972:Release All");

  // The grid's design: the header row, six columns, the first (the Neuron
  // ID) hidden, the second the tick.
  fgOverrides->setFixedRows(1);
  fgOverrides->setFixedCols(0);
  fgOverrides->setRows(1);
  fgOverrides->setCols(6);
  const long widths[] = {960, 330, 2235, 1455, 1455, 1455};
  for (long col = 0; col < 6; ++col) fgOverrides->setColWidth(col, widths[col]);
  fgOverrides->setColHidden(0, true);
  fgOverrides->setColDataType(1, controls::GridDataType::Boolean);
  fgOverrides->setColAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
}

void fAWBMain::ConnectOverridesTab() {
  for (int i = 0; i < 5; ++i)
    common::boundary::Connect(cmdOverrides[i], &QPushButton::clicked, this, [this, i] { cmdOverrides_Click(i); });
  for (int i = 0; i < 9; ++i)
    common::boundary::Connect(optOverride[i], &QRadioButton::toggled, this, [this, i] { optOverride_Click(i); });
}

// At load, after the captions were localised: the grid's headers and the
// controls' names.
void fAWBMain::LayoutOverridesTab() {
  const int headers[] = {0, 0, 935, 936, 937, 940};
  for (long col = 2; col < 6; ++col) fgOverrides->setTextMatrix(0, col, MMain::LoadResText(headers[col]));
  common::names::NameButtons({cmdOverrides[0], cmdOverrides[1], cmdOverrides[2], cmdOverrides[3], cmdOverrides[4],
                              optOverride[0], optOverride[1], optOverride[2], optOverride[3], optOverride[4],
                              optOverride[5], optOverride[6], optOverride[7], optOverride[8]});
  // Named as the Groups tab's group choice: a reader says the tab each is on
  // as the focus comes onto its page.
  common::names::NameByLabel(cboOVGroup, lblOverrides[1]);
  common::names::NameByLabel(cboOVOverride, lblOverrides[3]);
  common::names::Name(fgOverrides, QStringLiteral("fgOverrides"), MMain::LoadResText(935));
  // The percent of choice 0, beside it.
  common::names::Name(txtOvrDamperPct, QStringLiteral("txtOvrDamperPct"),
                      common::names::PlainCaption(optOverride[0]->text()) + QStringLiteral(" (") +
                          lblOvrDamperPct->text() + QLatin1Char(')'));
  // The choices keep one width (the water and fan choices take the air
  // choices' places), as wide as the longest caption needs; the percent box
  // and its "%" stay beside choice 0.
  const int grown =
      awbviews::WidenTogether({optOverride[0], optOverride[1], optOverride[2], optOverride[3], optOverride[4],
                               optOverride[5], optOverride[6], optOverride[7], optOverride[8]});
  for (QWidget* beside : {static_cast<QWidget*>(txtOvrDamperPct), static_cast<QWidget*>(lblOvrDamperPct)})
    beside->move(beside->x() + grown, beside->y());
  (void)awbviews::WidenTogether({cmdOverrides[2], cmdOverrides[3], cmdOverrides[4]});
  awbviews::WidenColumnsToHeaders(*fgOverrides);
}

void fAWBMain::UpdateOverrideOptions(long eOverrideType) {
  if (eOverrideType < 0 || eOverrideType > 2) return;  // another kind leaves the choices as they are
  for (int i = 0; i < 9; ++i) optOverride[i]->setVisible(kChoiceKind[i] == eOverrideType);
  optOverride[kDefaultChoice[eOverrideType]]->setChecked(true);
  txtOvrDamperPct->setVisible(eOverrideType == 0);
  lblOvrDamperPct->setVisible(eOverrideType == 0);
  optOverride_Click(kDefaultChoice[eOverrideType]);
}

void fAWBMain::optOverride_Click(int Index) {
  (void)Index;
  txtOvrDamperPct->setEnabled(optOverride[0]->isChecked());
}

void fAWBMain::UpdateOverrideFrame() {
  if (fgOverrides->Rows() <= 1) {
    fraOverrides[1]->setEnabled(false);
    cmdOverrides[0]->setEnabled(false);
    cmdOverrides[1]->setEnabled(false);
    return;
  }
  bool bTicked = false;
  for (long row = 1; row < fgOverrides->Rows() && !bTicked; ++row)
    bTicked = TickedText(fgOverrides->TextMatrix(row, 1));
  fraOverrides[1]->setEnabled(bTicked);
  cmdOverrides[0]->setEnabled(true);
  cmdOverrides[1]->setEnabled(true);
}

void fAWBMain::cmdOverrides_Click(int Index) {
  long eActionID = Index;
  long eOverrideType = -1;
  long eOverrideState = -1;
  QString sAirPercent;
  if (Index == 2 || Index == 3) {
    eOverrideType = cboOVOverride->currentIndex();
    for (int i = 0; i < 9; ++i) {
      if (!optOverride[i]->isChecked()) continue;
      eOverrideState = i;
      if (i == 0) sAirPercent = txtOvrDamperPct->text();
      break;
    }
  }
  m_view->OverridesActionRequest.raise(eActionID, eOverrideType, eOverrideState, sAirPercent);
}

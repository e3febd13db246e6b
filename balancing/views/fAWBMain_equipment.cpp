// The main window's Equipment tab: the selected device, its airflow and
// setpoints, and the air-balance results. Everything that touches the box
// goes to the manager as an event; the tab never talks to a device.
#include "balancing/core/MMain.h"
#include "balancing/core/cAWBAppMgr.h"
#include "balancing/core/cAWBDevice.h"
#include "balancing/core/cAWBUnits.h"
#include "balancing/views/caption_fit.h"
#include "balancing/views/fAWBMain.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "common/windows/twips.h"
#include "outside/jobs/units_helper.h"
#include "platform/controls/flex_grid.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <algorithm>
#include <functional>

namespace {

using common::windows::Create;

// Runs the check inside the event boundary when the box it watches loses
// the focus to another control of the window (not when the window itself
// loses it, or a popup or message box takes it). A box whose check fails
// has taken the focus back, with its text selected: its focus-out is not
// passed on, so the selection stays.
class LeavingFilter : public QObject {
 public:
  LeavingFilter(QObject* parent, std::function<bool()> check) : QObject(parent), check_(std::move(check)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        bool bValid = true;
        common::boundary::Run([&] { bValid = check_(); });
        if (!bValid) return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool()> check_;
};

// A setpoint box takes a value shown only when it differs: a box set to the
// text it holds tells a screen reader its whole text went and came.
void ShowValue(QLineEdit* box, const QString& text) {
  if (box->text() != text) box->setText(text);
}

// Runs the step inside the event boundary each time the widget it watches
// is resized.
class ResizedFilter : public QObject {
 public:
  ResizedFilter(QObject* parent, std::function<void()> step) : QObject(parent), step_(std::move(step)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) common::boundary::Run(step_);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> step_;
};

// Where the design places a control that the tab's columns move.
constexpr char kDesignPlace[] = "palixDesignPlace";

void KeepDesignPlace(std::initializer_list<QWidget*> controls) {
  for (QWidget* control : controls) control->setProperty(kDesignPlace, control->geometry());
}

QRect DesignPlace(const QWidget* control) { return control->property(kDesignPlace).toRect(); }

// The control at its design place, its own size (widened to its text),
// moved by the pixels given.
void PlaceMovedBy(QWidget* control, const QPoint& by) { control->move(DesignPlace(control).topLeft() + by); }

// The same, moved by the distances in twips between two design places,
// across and down.
void PlaceMoved(QWidget* control, double fromLeft, double toLeft, double fromTop, double toTop) {
  PlaceMovedBy(control, QPoint(twips::ToPixelsX(toLeft) - twips::ToPixelsX(fromLeft),
                               twips::ToPixelsY(toTop) - twips::ToPixelsY(fromTop)));
}

// How far right the frame's controls reach, but for those given.
int RightOfControls(const QWidget* frame, std::initializer_list<const QWidget*> but = {}) {
  int right = 0;
  for (QObject* child : frame->children()) {
    const auto* control = qobject_cast<const QWidget*>(child);
    if (control && std::find(but.begin(), but.end(), control) == but.end())
      right = std::max(right, control->geometry().right() + 1);
  }
  return right;
}

// A design place inside a frame.
struct Row {
  const char* name;
  const char* caption;
  double left, top;
};

}  // namespace

void fAWBMain::BuildEquipmentTab() {
  QWidget* tab = fraTab[2];
  tab->setAccessibleDescription(QStringLiteral("VAV Box"));  // the frame's design caption, never shown

  fraVAV = Create<QGroupBox>(tab, "fraVAV", {0, 0, 8145, 645}, "801:Equipment Information");
  lblUnitDesc = Create<QLabel>(fraVAV, "lblUnitDesc", {240, 285, 1215, 255}, "802:Unit Name:");
  lblUnitValue = Create<QLabel>(fraVAV, "lblUnitValue", {1500, 285, 3000, 255});
  lblNIDDesc = Create<QLabel>(fraVAV, "lblNIDDesc", {4620, 285, 1335, 255}, "803:Neuron ID:");
  lblNIDValue = Create<QLabel>(fraVAV, "lblNIDValue", {6000, 285, 2055, 255});

  fraFlowSetpoints = Create<QGroupBox>(tab, "fraFlowSetpoints", {0, 720, 8145, 1815}, "810:VAV Flow Setpoints");
  const Row rows[] = {
      {"lblStptsDesc0", "811:Current Airflow:", 240, 300},
      {"lblStptsDesc1", "812:Minimum Airflow:", 240, 630},
      {"lblStptsDesc2", "813:Maximum Airflow:", 240, 960},
      {"lblStptsDesc3", "814:Nominal Airflow:", 4140, 300},
      {"lblStptsDesc4", "815:Minimum Heating Flow:", 4140, 630},
      {"lblStptsDesc5", "816:Maximum Heating Flow:", 4140, 960},
  };
  const char* unitNames[] = {"lblVAVUnits0", "lblVAVUnits1", "lblVAVUnits2",
                             "lblVAVUnits3", "lblVAVUnits4", "lblVAVUnits5"};
  for (int i = 0; i < 6; ++i) {
    const Row& r = rows[i];
    lblStptsDesc[i] = Create<QLabel>(fraFlowSetpoints, r.name, {r.left, r.top + 30, 2400, 255}, r.caption);
    const double unitsLeft = i < 3 ? 3240 : 7410;
    lblVAVUnits[i] = Create<QLabel>(fraFlowSetpoints, unitNames[i], {unitsLeft, r.top + 30, 645, 255}, "120:cfm");
  }
  lblAirFlowValue = Create<QLabel>(fraFlowSetpoints, "lblAirFlowValue", {2490, 330, 705, 255});
  txtMinFlow = Create<QLineEdit>(fraFlowSetpoints, "txtMinFlow", {2430, 630, 705, 285});
  txtMaxFlow = Create<QLineEdit>(fraFlowSetpoints, "txtMaxFlow", {2430, 960, 705, 285});
  lblNomFlow = Create<QLabel>(fraFlowSetpoints, "lblNomFlow", {6660, 330, 705, 255});
  txtMinHeatFlow = Create<QLineEdit>(fraFlowSetpoints, "txtMinHeatFlow", {6600, 630, 705, 285});
  txtMaxHeatFlow = Create<QLineEdit>(fraFlowSetpoints, "txtMaxHeatFlow", {6600, 960, 705, 285});
  cmdDownload =
      Create<QPushButton>(fraFlowSetpoints, "cmdDownload", {3480, 1320, 2535, 375}, "817:Save Setpoint Changes");
  cmdUpload = Create<QPushButton>(fraFlowSetpoints, "cmdUpload", {6120, 1320, 1935, 375}, "818:Revert to Saved");

  cmdAirBalance = Create<QPushButton>(tab, "cmdAirBalance", {0, 2640, 1785, 375}, "820:Start Air Balancing");

  fraOutlets = Create<QGroupBox>(tab, "fraOutlets", {0, 3120, 8145, 2955}, "821:Air Balance Results");
  fgABResults = Create<controls::FlexGrid>(fraOutlets, "fgABResults", {120, 300, 7905, 2295});
  lblDesignAirFlow = Create<QLabel>(fraOutlets, "lblDesignAirFlow", {120, 2655, 1545, 255}, "823:Design Airflow:");
  lblDesignAirFlowVal = Create<QLabel>(fraOutlets, "lblDesignAirFlowVal", {1710, 2655, 735, 255});
  lblVAVUnits[7] = Create<QLabel>(fraOutlets, "lblVAVUnits7", {2490, 2655, 705, 255}, "120:cfm");
  lblDesignVelocityVal = Create<QLabel>(fraOutlets, "lblDesignVelocityVal", {3240, 2655, 1095, 255});
  lblPercentDesignFlow =
      Create<QLabel>(fraOutlets, "lblPercentDesignFlow", {4680, 2655, 2355, 255}, "824:Percent of Design Airflow:");
  lblPctDesignFlowVal = Create<QLabel>(fraOutlets, "lblPctDesignFlowVal", {7080, 2655, 705, 255});
  lblVAVPct = Create<QLabel>(fraOutlets, "lblVAVPct", {7830, 2655, 255, 255});
  lblVAVPct->setText(QStringLiteral("%"));
  fraOutlets->setVisible(false);
  // Each value is read with its caption (and its units).
  common::names::ReadWithCaption(lblUnitValue, lblUnitDesc);
  common::names::ReadWithCaption(lblNIDValue, lblNIDDesc);
  common::names::ReadWithCaption(lblAirFlowValue, lblStptsDesc[0]);
  common::names::ReadWithCaption(lblNomFlow, lblStptsDesc[3]);
  common::names::ReadWithCaption(lblDesignAirFlowVal, lblDesignAirFlow);
  common::names::ReadWithCaption(lblPctDesignFlowVal, lblPercentDesignFlow);

  // The results grid's design: three fixed header rows over one row, the
  // number column fixed and hidden; the grid manager lays out the rest.
  fgABResults->setRows(4);
  fgABResults->setCols(16);
  fgABResults->setFixedRows(3);
  fgABResults->setFixedCols(1);
  struct Column {
    long width;
    int row0, row1, row2;  // string entries, 0 for an empty cell
  };
  static constexpr Column kColumns[16] = {
      {600, 2021, 0, 0},      {1695, 2022, 0, 0},     {900, 2023, 0, 0},      {600, 2024, 2025, 124},
      {600, 2024, 2026, 124}, {600, 2027, 0, 130},    {795, 2030, 0, 0},      {795, 2032, 2034, 125},
      {795, 2032, 2035, 121}, {795, 2032, 2036, 120}, {795, 2032, 2037, 120}, {795, 2032, 2038, 120},
      {795, 2033, 2035, 121}, {795, 2033, 2036, 120}, {795, 2033, 2037, 120}, {795, 2033, 2038, 120},
  };
  for (long col = 0; col < 16; ++col) {
    const Column& c = kColumns[col];
    fgABResults->setColWidth(col, c.width);
    const int entries[3] = {c.row0, c.row1, c.row2};
    for (long row = 0; row < 3; ++row)
      if (entries[row] != 0) fgABResults->setTextMatrix(row, col, MMain::LoadResText(entries[row]));
  }
  fgABResults->setFixedAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
  fgABResults->setColHidden(0, true);

  fraFlowSetpoints->setVisible(false);
  cmdAirBalance->setVisible(false);

  // The columns are arranged for the room the page has, as it changes.
  KeepDesignPlace({fraVAV, lblUnitValue, lblNIDDesc, lblNIDValue});
  KeepDesignPlace({fraFlowSetpoints, lblStptsDesc[3], lblStptsDesc[4], lblStptsDesc[5], lblNomFlow, txtMinHeatFlow,
                   txtMaxHeatFlow, lblVAVUnits[3], lblVAVUnits[4], lblVAVUnits[5], cmdDownload, cmdUpload});
  KeepDesignPlace({cmdAirBalance, fraOutlets, fgABResults, lblDesignVelocityVal, lblPercentDesignFlow,
                   lblPctDesignFlowVal, lblVAVPct});
  ssTabMain->widget(2)->installEventFilter(new ResizedFilter(this, [this] { ArrangeEquipmentColumns(); }));
}

void fAWBMain::ArrangeEquipmentColumns() {
  QWidget* page = fraTab[2];
  const QWidget* holder = ssTabMain->widget(2);  // the page, in its scroll area once shown
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, holder);
  const QRect design = DesignPlace(fraVAV).united(DesignPlace(fraOutlets));
  const int room = holder->width() - (design.bottom() >= holder->height() ? bar : 0);
  const bool stacked = design.right() >= room;
  // Side by side as designed; or the right-hand column of each frame (with
  // the buttons beneath it) moved beneath the left-hand one, a row apart
  // (Revert to Saved beneath Save Setpoint Changes where the room does not
  // hold them side by side), and the frames below moved down by what the
  // ones above grew. Distances in twips.
  const double vavRows = stacked ? 330 : 0;
  const double setpointRows = stacked ? 990 : 0;
  PlaceMoved(lblNIDDesc, 4620, stacked ? 240 : 4620, 0, vavRows);
  PlaceMoved(lblNIDValue, 4620, stacked ? 240 : 4620, 0, vavRows);
  // Stacked, the right-hand captions stand where the left-hand ones do,
  // and their values and units where the left-hand ones do too, or as
  // much further right as the captions need.
  int captionsNeed = 0;
  for (int i = 3; i < 6; ++i) {
    PlaceMoved(lblStptsDesc[i], 4140, stacked ? 240 : 4140, 0, setpointRows);
    captionsNeed = std::max(captionsNeed, lblStptsDesc[i]->x() + lblStptsDesc[i]->sizeHint().width());
  }
  const int valuesLeft = std::max(twips::ToPixelsX(2430), captionsNeed + twips::ToPixelsX(60));
  const QPoint valuesBy(stacked ? valuesLeft - twips::ToPixelsX(6600) : 0, stacked ? twips::ToPixelsY(990) : 0);
  for (QWidget* control : {static_cast<QWidget*>(lblNomFlow), static_cast<QWidget*>(txtMinHeatFlow),
                           static_cast<QWidget*>(txtMaxHeatFlow), static_cast<QWidget*>(lblVAVUnits[3]),
                           static_cast<QWidget*>(lblVAVUnits[4]), static_cast<QWidget*>(lblVAVUnits[5])})
    PlaceMovedBy(control, valuesBy);
  PlaceMoved(cmdDownload, 3480, stacked ? 240 : 3480, 0, setpointRows);
  PlaceMoved(cmdUpload, 3480, stacked ? 240 : 3480, 0, setpointRows);
  const bool buttonsStacked = stacked && cmdUpload->geometry().right() + twips::ToPixelsX(120) >= room;
  if (buttonsStacked) PlaceMoved(cmdUpload, 6120, 240, 0, setpointRows + 480);
  const double buttonRows = buttonsStacked ? 480 : 0;
  for (QWidget* control : {static_cast<QWidget*>(lblPercentDesignFlow), static_cast<QWidget*>(lblPctDesignFlowVal),
                           static_cast<QWidget*>(lblVAVPct)})
    PlaceMoved(control, 4680, stacked ? 120 : 4680, 0, stacked ? 330 : 0);
  PlaceMoved(fraFlowSetpoints, 0, 0, 0, vavRows);
  PlaceMoved(cmdAirBalance, 0, 0, 0, vavRows + setpointRows + buttonRows);
  PlaceMoved(fraOutlets, 0, 0, 0, vavRows + setpointRows + buttonRows);
  // Each frame as designed, or as wide as the room (no narrower than its
  // controls reach), and as high as its rows; the results as wide as
  // their frame. The device's name and Neuron ID and the design velocity,
  // stacked, keep to the room, no narrower than their texts.
  for (const auto& [value, frame] :
       {std::pair{lblUnitValue, fraVAV}, std::pair{lblNIDValue, fraVAV}, std::pair{lblDesignVelocityVal, fraOutlets}}) {
    const QRect was = DesignPlace(value);
    const int left =
        std::min(room - DesignPlace(frame).left(), DesignPlace(frame).width()) - value->x() - twips::ToPixelsX(120);
    value->resize(stacked ? std::clamp(left, std::min(value->sizeHint().width(), was.width()), was.width())
                          : was.width(),
                  was.height());
  }
  const auto sized = [&](QGroupBox* frame, double grown, int reach) {
    const QRect was = DesignPlace(frame);
    const int width = stacked ? std::max(reach + twips::ToPixelsX(120), std::min(room - was.left(), was.width()))
                              : was.width();
    frame->resize(width, was.height() + twips::ToPixelsY(grown));
  };
  sized(fraVAV, vavRows, RightOfControls(fraVAV));
  sized(fraFlowSetpoints, setpointRows + buttonRows, RightOfControls(fraFlowSetpoints));
  sized(fraOutlets, stacked ? 330 : 0, RightOfControls(fraOutlets, {fgABResults}));
  fgABResults->resize(DesignPlace(fgABResults).width() - (DesignPlace(fraOutlets).width() - fraOutlets->width()),
                      fgABResults->height());
  KeepPageWhole(*page);
}

void fAWBMain::ConnectEquipmentTab() {
  for (QLineEdit* box : {txtMinFlow, txtMaxFlow, txtMinHeatFlow, txtMaxHeatFlow}) {
    common::boundary::Connect(box, &QLineEdit::textChanged, this, [this, box] { txtSetpoint_Change(box); });
    box->installEventFilter(new LeavingFilter(box, [this, box] { return txtSetpoint_Validate(box); }));
  }
  common::boundary::Connect(cmdDownload, &QPushButton::clicked, this, [this] { cmdDownload_Click(); });
  common::boundary::Connect(cmdUpload, &QPushButton::clicked, this, [this] { cmdUpload_Click(); });
  common::boundary::Connect(cmdAirBalance, &QPushButton::clicked, this, [this] { cmdAirBalance_Click(); });
  m_airflowTick = common::boundary::Subscribe(tmrAirflow.Tick, [this] { tmrAirflow_Timer(); });
}

void fAWBMain::LayoutEquipmentTab() {
  common::names::NameButtons({cmdDownload, cmdUpload, cmdAirBalance});
  (void)awbviews::WidenTogether({cmdAirBalance});
  // The unit labels show the airflow unit of any job whole.
  for (QLabel* units : lblVAVUnits)
    if (units) units->resize(std::max(units->width(), awbviews::AirflowLabelWidth(*units)), units->height());
  common::names::NameByLabel(txtMinFlow, lblStptsDesc[1]);
  common::names::NameByLabel(txtMaxFlow, lblStptsDesc[2]);
  common::names::NameByLabel(txtMinHeatFlow, lblStptsDesc[4]);
  common::names::NameByLabel(txtMaxHeatFlow, lblStptsDesc[5]);
  // The results are the one control of their frame: a reader says the
  // frame's caption as the focus enters it, so the grid repeats nothing.
  fgABResults->setObjectName(QStringLiteral("fgABResults"));
  ArrangeEquipmentColumns();
}

void fAWBMain::EnableForOnlineVAV(bool bIsOnline, bool bIsVAV) {
  BuildLaterTabs();
  fraFlowSetpoints->setVisible(bIsVAV);
  fraFlowSetpoints->setEnabled(bIsOnline);
  cmdAirBalance->setVisible(bIsVAV);
  cmdAirBalance->setEnabled(bIsOnline);
  KeepPageWhole(*fraTab[2]);  // as far as the frames shown reach
}

void fAWBMain::setVAVTabData(bool bIsVAV, bool bIsOnline, jobs::AirflowUnits eJobUnits, const QString& sFlowUnits,
                             const std::shared_ptr<cAWBDevice>& oDevice) {
  BuildLaterTabs();
  lblUnitValue->setText(oDevice ? oDevice->DisplayName() : QString());
  lblNIDValue->setText(oDevice ? MCommonCEAPI::FormatHexPairs(oDevice->NeuronID()) : QString());
  for (QLabel* label : lblVAVUnits)
    if (label) label->setText(sFlowUnits);

  // The boxes' change checks stay silent while the tab is filled.
  const QScopedValueRollback<bool> loading(m_bLoadingSetpoints, true);
  const auto units = m_oAppMgr ? m_oAppMgr->UnitConverter() : nullptr;
  if (bIsVAV && oDevice && units) {
    using Getter = double (cAWBDevice::*)(bool&) const;
    const auto shown = [&](Getter getter) {
      bool bValid = false;
      const double value = ((*oDevice).*getter)(bValid);
      return units->DisplayFlowValue(bValid, bIsOnline, value, eJobUnits);
    };
    lblAirFlowValue->setText(shown(&cAWBDevice::VAVCurrentAirFlow));
    tmrAirflow.setEnabled(bIsOnline);
    lblNomFlow->setText(shown(&cAWBDevice::VAVNominalFlow));
    ShowValue(txtMinFlow, shown(&cAWBDevice::VAVMinFlow));
    ShowValue(txtMaxFlow, shown(&cAWBDevice::VAVMaxFlow));
    ShowValue(txtMinHeatFlow, shown(&cAWBDevice::VAVMinHeatFlow));
    ShowValue(txtMaxHeatFlow, shown(&cAWBDevice::VAVMaxHeatFlow));
  } else {
    for (QLabel* label : {lblAirFlowValue, lblNomFlow}) label->clear();
    for (QLineEdit* box : {txtMinFlow, txtMaxFlow, txtMinHeatFlow, txtMaxHeatFlow}) box->clear();
  }
  fraOutlets->setVisible(m_bShowResultsGrid && bIsVAV);
  KeepPageWhole(*fraTab[2]);
}

void fAWBMain::UpdateDesignAirFlow(const QString& sDesignFlow, const QString& sPercentOfDesignFlow) {
  BuildLaterTabs();
  lblDesignAirFlowVal->setText(sDesignFlow);
  lblPctDesignFlowVal->setText(sPercentOfDesignFlow);
}

void fAWBMain::setShowResultsGrid(bool bShowGrid) {
  BuildLaterTabs();
  m_bShowResultsGrid = bShowGrid;
  fraOutlets->setVisible(bShowGrid);
  KeepPageWhole(*fraTab[2]);
  // The results open at their first columns, the outlets' locations in view
  // (filling the grids brought their last reading column forward).
  if (bShowGrid) fgABResults->ShowCell(0, 1);
}

bool fAWBMain::IsValidFlowSetpoint(const QString& sValue) const {
  double dValue = 0;
  if (!MCommonCEAPI::ReadDisplayNumber(sValue, dValue)) return false;
  const auto units = m_oAppMgr ? m_oAppMgr->UnitConverter() : nullptr;
  if (!units) return false;
  double dSaved = 0;
  if (!jobs::UnitsHelper::ReadSavedNumber(units->FormatValueForSavedJob(jobs::ValueCategory::Airflow, sValue), dSaved))
    return false;
  return dSaved >= 0 && dSaved <= 10000;
}

void fAWBMain::Beep() {
  ++m_lBeeps;
  QApplication::beep();
}

void fAWBMain::txtSetpoint_Change(QLineEdit* box) {
  if (m_bLoadingSetpoints) return;
  const bool bValid = IsValidFlowSetpoint(box->text());
  cmdDownload->setEnabled(bValid);
  if (!bValid) Beep();
}

bool fAWBMain::txtSetpoint_Validate(QLineEdit* box) {
  if (m_bValidating) return true;
  const bool bValid = IsValidFlowSetpoint(box->text());
  cmdDownload->setEnabled(bValid);
  if (!bValid) {
    m_bValidating = true;
    MMain::ShowResMessage(3026, QString(), platform::mb::OKOnly);
    m_bValidating = false;
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
  }
  return bValid;
}

void fAWBMain::cmdDownload_Click() {
  tmrAirflow.setEnabled(false);
  const QString sMin = txtMinFlow->text();
  const QString sMax = txtMaxFlow->text();
  const QString sMinHeat = txtMinHeatFlow->text();
  const QString sMaxHeat = txtMaxHeatFlow->text();
  // A text that is no number ("---" for a value the box does not hold
  // within range) breaks every rule it takes part in.
  const auto atMost = [](const QString& sLow, const QString& sHigh) {
    double dLow = 0;
    double dHigh = 0;
    return MCommonCEAPI::ReadDisplayNumber(sLow, dLow) && MCommonCEAPI::ReadDisplayNumber(sHigh, dHigh) &&
           dLow <= dHigh;
  };
  QStringList rules;
  QLineEdit* focus = nullptr;
  if (!atMost(sMin, sMax)) {
    rules << MMain::LoadResText(3032);
    focus = txtMaxFlow;
  }
  if (!atMost(sMax, lblNomFlow->text())) {
    rules << MMain::LoadResText(3033);
    focus = txtMaxFlow;
  }
  if (!atMost(sMinHeat, sMaxHeat)) {
    rules << MMain::LoadResText(3034);
    focus = txtMaxHeatFlow;
  }
  if (!rules.isEmpty()) {
    MMain::ShowResMessage(3030, MMain::LoadResText(3031) + rules.join(QLatin1Char('\n')), platform::mb::OKOnly);
    focus->setFocus(Qt::OtherFocusReason);
    focus->selectAll();
  } else {
    setCursor(Qt::WaitCursor);
    QString a = sMin, b = sMax, c = sMinHeat, d = sMaxHeat;
    bool bSucceeded = false;
    m_view->DownloadSetpoints.raise(a, b, c, d, bSucceeded);
    if (!bSucceeded)
      MMain::ShowResMessage(3078, MMain::LoadResText(3079).replace(QLatin1Char('|'), lblNIDValue->text()),
                            platform::mb::OKOnly + platform::mb::Exclamation);
    platform::Sleep(1000);
    unsetCursor();
  }
  tmrAirflow.setEnabled(true);
}

void fAWBMain::cmdUpload_Click() {
  tmrAirflow.setEnabled(false);
  const auto units = m_oAppMgr ? m_oAppMgr->UnitConverter() : nullptr;
  auto device = std::make_shared<cAWBDevice>();
  device->setUnitConverter(units);
  jobs::AirflowUnits eJobUnits = jobs::AirflowUnits::Cfm;
  bool bCancel = false;
  m_view->UploadSetpoints.raise(device, eJobUnits, bCancel);
  if (!bCancel && device && units) {
    using Getter = double (cAWBDevice::*)(bool&) const;
    const auto shown = [&](Getter getter) {
      bool bValid = false;
      const double value = ((*device).*getter)(bValid);
      return units->DisplayFlowValue(bValid, true, value, eJobUnits);
    };
    lblAirFlowValue->setText(shown(&cAWBDevice::VAVCurrentAirFlow));
    lblNomFlow->setText(shown(&cAWBDevice::VAVNominalFlow));
    txtMinFlow->setText(shown(&cAWBDevice::VAVMinFlow));
    txtMaxFlow->setText(shown(&cAWBDevice::VAVMaxFlow));
    txtMinHeatFlow->setText(shown(&cAWBDevice::VAVMinHeatFlow));
    txtMaxHeatFlow->setText(shown(&cAWBDevice::VAVMaxHeatFlow));
    // The boxes change beside the button: what they hold now is said, each
    // with its caption and units ("Minimum Airflow 200 cfm").
    QStringList reverted;
    for (const auto& [row, box] : {std::pair{1, txtMinFlow}, {2, txtMaxFlow}, {4, txtMinHeatFlow}, {5, txtMaxHeatFlow}})
      reverted << common::names::PlainCaption(lblStptsDesc[row]->text()) + QLatin1Char(' ') + box->text() +
                      QLatin1Char(' ') + lblVAVUnits[row]->text();
    common::speech::Announce(cmdUpload,
                             cmdUpload->accessibleName() + QStringLiteral(": ") + reverted.join(QStringLiteral(", ")));
  }
  device.reset();
  tmrAirflow.setEnabled(true);
}

void fAWBMain::cmdAirBalance_Click() {
  tmrAirflow.setEnabled(false);
  bool bCancel = false;
  m_view->StartAirBalance.raise(bCancel);
  tmrAirflow.setEnabled(true);
}

void fAWBMain::tmrAirflow_Timer() {
  const auto units = m_oAppMgr ? m_oAppMgr->UnitConverter() : nullptr;
  auto device = std::make_shared<cAWBDevice>();
  device->setUnitConverter(units);
  jobs::AirflowUnits eJobUnits = jobs::AirflowUnits::Cfm;
  bool bCancel = false;
  m_view->UploadSetpoints.raise(device, eJobUnits, bCancel);
  if (!bCancel) {
    if (device && units) {
      bool bValid = false;
      const double value = device->VAVCurrentAirFlow(bValid);
      lblAirFlowValue->setText(units->DisplayFlowValue(bValid, true, value, eJobUnits));
    }
  } else if (tmrAirflow.Enabled()) {
    // The timer does not tick while the lost-communication message of this
    // tick is open; the next refresh comes a whole interval after it closed,
    // not at once for the ticks it held back.
    tmrAirflow.setEnabled(true);
  }
}

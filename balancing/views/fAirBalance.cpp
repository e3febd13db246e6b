#include "balancing/views/fAirBalance.h"

#include "balancing/views/caption_fit.h"
#include "balancing/views/window_place.h"

#include "balancing/core/MMain.h"
#include "balancing/views/ModHelp.h"
#include "balancing/views/fAWBMain.h"
#include "common/MCommonCEAPI.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/units_helper.h"
#include "platform/controls/flex_grid.h"
#include "platform/format.h"
#include "platform/msgbox.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using common::windows::Create;

constexpr double kWidth = 13800;
constexpr double kHeight = 8520;
constexpr double kStepTop = 300;
constexpr double kStepPitch = 480;
constexpr double kActionWidth = 2895;
constexpr double kPromptLeft = 1080 + kActionWidth + 105;  // the prompts, and Save beside Calculate
constexpr double kSaveWidth = 2445;
constexpr double kStatusPitch = 345;

const QString kDrive = QStringLiteral("Drive");
const QString kClear = QStringLiteral("Clear");

// "Box Still Driven" (title N, text N + 1; "|" the override in force).
constexpr long kStillDriven = 3110;

// The drive buttons and their captions in drive and clear mode.
constexpr int kDriveButtons[] = {0, 1, 4, 5};
int DriveCaption(long function) { return function == 0 || function == 4 ? 511 : 510; }
int ClearCaption(long function) {
  switch (function) {
    case 0: return 526;
    case 1: return 527;
    case 4: return 524;
    default: return 525;
  }
}

// The step each button belongs to (the element of lblStep beside it).
constexpr std::size_t kActionStep[7] = {0, 1, 2, 2, 3, 4, 5};

// The input grid's design widths (twips).
constexpr long kColWidths[16] = {600, 2025, 1200, 600, 600, 705, 705, 795, 795, 795, 795, 795, 795, 795, 795, 795};

}  // namespace

fAirBalance::fAirBalance() {
  const common::windows::DialogOpening opening(this, "fAirBalance", "500:Start Air Balancing");

  m_body = awbviews::ScrollingBody(*this);
  fraSteps = Create<QGroupBox>(m_body, "fraSteps", {120, 60, 13560, 7800}, "501:Air Balancing Steps");
  const char* steps[] = {"502:Step 1:", "503:Step 2:", "504:Step 3:", "505:Step 4:", "506:Step 5:", "507:Step 6:"};
  const char* stepNames[] = {"lblStep0", "lblStep1", "lblStep2", "lblStep3", "lblStep4", "lblStep5"};
  for (int i = 0; i < 6; ++i)
    lblStep[i] = Create<QLabel>(fraSteps, stepNames[i], {240, kStepTop + 60 + kStepPitch * i, 800, 255}, steps[i]);
  // Step row and left of each step button; Save stands beside Calculate.
  const struct {
    const char* name;
    const char* caption;
    int row;
    double left;
  } actions[] = {
      {"cmdAction0", "511:Drive to Maximum Flow", 0, 1080},
      {"cmdAction1", "510:Drive to Minimum Flow", 1, 1080},
      {"cmdAction2", "514:Calculate Calibration Values", 2, 1080},
      {"cmdAction3", "512:Save Calibration Values", 2, kPromptLeft},
      {"cmdAction4", "511:Drive to Maximum Flow", 3, 1080},
      {"cmdAction5", "510:Drive to Minimum Flow", 4, 1080},
      {"cmdAction6", "523:Return to Normal", 5, 1080},
  };
  for (int i = 0; i < 7; ++i)
    cmdAction[i] = Create<QPushButton>(fraSteps, actions[i].name,
                                       {actions[i].left, kStepTop + kStepPitch * actions[i].row,
                                        i == 3 ? kSaveWidth : kActionWidth, 375},
                                       actions[i].caption);
  for (int i : {2, 3, 6}) cmdAction[i]->setEnabled(false);
  const char* promptNames[] = {"lblEnterOutlet0", "lblEnterOutlet1", "", "", "lblEnterOutlet4", "lblEnterOutlet5"};
  const int promptRows[] = {0, 1, 0, 0, 3, 4};
  for (int i : kDriveButtons) {
    lblEnterOutlet[i] = Create<QLabel>(fraSteps, promptNames[i],
                                       {kPromptLeft, kStepTop + 60 + kStepPitch * promptRows[i], kSaveWidth, 255},
                                       "515:Enter outlet values");
    lblEnterOutlet[i]->setVisible(false);
  }

  fraStatus = Create<QGroupBox>(fraSteps, "fraStatus", {6600, 240, 4320, 2775}, "530:Current Status");
  const char* statCaptions[] = {"533:Airflow (Sensor):", "538:Airflow Setpoint:",  "539:Air Valve / Damper Position:",
                                "534:Airflow Override:", "532:Number of Outlets:", "531:Box Manufacturer:",
                                "555:Inlet Size:"};
  for (int i = 0; i < 7; ++i) {
    const double top = 300 + kStatusPitch * i;
    lblStatLabel[i] = Create<QLabel>(fraStatus, qPrintable(QStringLiteral("lblStatLabel%1").arg(i)),
                                     {120, top, 2640, 255}, statCaptions[i]);
    lblStatVal[i] = Create<QLabel>(fraStatus, qPrintable(QStringLiteral("lblStatVal%1").arg(i)),
                                   {2790, top, i < 3 ? 780.0 : 1440.0, 255});
    if (i < 3) {
      lblStatVal[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      lblABUnits[i] =
          Create<QLabel>(fraStatus, qPrintable(QStringLiteral("lblABUnits%1").arg(i)), {3630, top, 600, 255});
    }
  }
  lblABUnits[2]->setText(QStringLiteral("%"));

  fraCalibration = Create<QGroupBox>(fraSteps, "fraCalibration", {11040, 240, 2400, 1215}, "535:Calibration Values");
  lblCalibration[0] = Create<QLabel>(fraCalibration, "lblCalibration0", {120, 330, 1200, 255}, "536:Flow Gain:");
  lblFlowGain = Create<QLabel>(fraCalibration, "lblFlowGain", {1320, 330, 600, 255});
  lblCalibration[1] = Create<QLabel>(fraCalibration, "lblCalibration1", {120, 750, 1200, 255}, "537:Flow Offset:");
  lblFlowOffset = Create<QLabel>(fraCalibration, "lblFlowOffset", {1320, 750, 600, 255});
  lblFlowOffsetUnits = Create<QLabel>(fraCalibration, "lblFlowOffsetUnits", {1980, 750, 300, 255});
  lblFlowOffsetUnits->setText(QStringLiteral("%"));
  for (QLabel* value : {lblFlowGain, lblFlowOffset}) value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  Frame1 = Create<QGroupBox>(fraSteps, "Frame1", {11040, 1560, 2400, 1455}, "550:ECM Motor Settings");
  lblECM[0] = Create<QLabel>(Frame1, "lblECM0", {120, 390, 1020, 255}, "551:Tens:");
  txtECMTens = Create<QLineEdit>(Frame1, "txtECMTens", {1140, 330, 480, 315});
  lblECM[1] = Create<QLabel>(Frame1, "lblECM1", {120, 870, 1020, 255}, "552:Units:");
  txtECMUnits = Create<QLineEdit>(Frame1, "txtECMUnits", {1140, 810, 480, 315});
  for (QLineEdit* box : {txtECMTens, txtECMUnits}) {
    box->setMaxLength(1);
    box->setText(QStringLiteral("0"));
    box->installEventFilter(this);
  }

  fgABInput = Create<controls::FlexGrid>(fraSteps, "fgABInput", {120, 3240, 13320, 3900});
  fgABInput->setCols(16);
  fgABInput->setFixedCols(1);
  for (long c = 0; c < 16; ++c) fgABInput->setColWidth(c, kColWidths[c]);
  for (long c : {0, 10, 11, 14, 15}) fgABInput->setColHidden(c, true);

  cmdResetScreen = Create<QPushButton>(fraSteps, "cmdResetScreen", {120, 7260, 5295, 375},
                                       "540:Clear Flow Values and Set Calibration Values to Default");

  fraButtons = Create<QWidget>(m_body, "fraButtons", {kWidth - 120 - 3495, 7980, 3495, 375});
  const char* buttons[] = {"110:OK", "113:Close", "112:Help"};
  const char* buttonNames[] = {"cmdOKCancelHelp0", "cmdOKCancelHelp1", "cmdOKCancelHelp2"};
  for (int i = 0; i < 3; ++i)
    cmdOKCancelHelp[i] =
        Create<QPushButton>(fraButtons, buttonNames[i], {1200.0 * i, 0, twips::kButtonWidth, 375}, buttons[i]);
  cmdOKCancelHelp[0]->setVisible(false);
  Form_Load();  // lays the window out at the technician's font

  for (int i = 0; i < 7; ++i)
    common::boundary::Connect(cmdAction[i], &QPushButton::clicked, this, [this, i] { cmdAction_Click(i); });
  for (int i = 0; i < 3; ++i)
    common::boundary::Connect(cmdOKCancelHelp[i], &QPushButton::clicked, this, [this, i] { cmdOKCancelHelp_Click(i); });
  common::boundary::Connect(cmdResetScreen, &QPushButton::clicked, this, [this] { cmdResetScreen_Click(); });
  for (QLineEdit* box : {txtECMTens, txtECMUnits})
    common::boundary::Connect(box, &QLineEdit::textChanged, this, [this, box] { txtECM_Change(box); });
  m_tick = common::boundary::Subscribe(tmrRefresh.Tick, [this] { tmrRefresh_Timer(); });
  common::help::OnF1(this, [this] { ModHelp::ShowFormHelp(this); });
  common::windows::SetTabOrder({cmdAction[0], cmdAction[1], cmdAction[2], cmdAction[3], cmdAction[4], cmdAction[5],
                                cmdAction[6], txtECMTens, txtECMUnits, fgABInput, cmdResetScreen, cmdOKCancelHelp[1],
                                cmdOKCancelHelp[2]});
}

fAirBalance::~fAirBalance() = default;

void fAirBalance::Form_Load() {
  common::help::SetHelpContextID(this, 480);
  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  MMain::ClearToolTips(this);
  m_sBaseCaption = windowTitle();
  LayoutSteps();
  for (std::size_t i = 0; i < cmdAction.size(); ++i) NameAction(i);
  common::names::NameButtons({cmdResetScreen, cmdOKCancelHelp[0], cmdOKCancelHelp[1], cmdOKCancelHelp[2]});
  common::names::NameFrames(this);
  for (std::size_t i = 0; i < lblStatVal.size(); ++i) common::names::ReadWithCaption(lblStatVal[i], lblStatLabel[i]);
  common::names::ReadWithCaption(lblFlowGain, lblCalibration[0]);
  common::names::ReadWithCaption(lblFlowOffset, lblCalibration[1]);
  common::names::NameByLabel(txtECMTens, lblECM[0]);
  common::names::NameByLabel(txtECMUnits, lblECM[1]);
  common::names::Name(fgABInput, QStringLiteral("fgABInput"), fraSteps->title());
  PerformButtonAction(true, -1, false);
}

// Each text at the technician's font, with the design's places where they
// fit: the step buttons as wide as the widest caption they can show, Save
// and the prompts beside them, the status frame as wide as the widest box
// manufacturer or inlet size it can show, then the calibration and ECM
// frames; the window and its grid grow by what these need beyond the design.
void fAirBalance::LayoutSteps() {
  QStringList captions;
  for (int id : {510, 511, 514, 523, 524, 525, 526, 527}) captions << MMain::LoadResText(id);
  (void)awbviews::WidenTogether({cmdAction[0], cmdAction[1], cmdAction[2], cmdAction[4], cmdAction[5], cmdAction[6]},
                                captions);
  (void)awbviews::WidenTogether({cmdAction[3]});
  const int promptLeft = cmdAction[0]->x() + cmdAction[0]->width() + twips::ToPixelsX(105);
  cmdAction[3]->move(promptLeft, cmdAction[3]->y());
  int stepsRight = promptLeft + cmdAction[3]->width();
  for (int i : kDriveButtons) {
    QLabel* prompt = lblEnterOutlet[static_cast<std::size_t>(i)];
    const int width = std::max({prompt->width(), awbviews::TextWidth(*prompt, MMain::LoadResText(515)),
                                awbviews::TextWidth(*prompt, MMain::LoadResText(516))});
    prompt->setGeometry(promptLeft, prompt->y(), width, prompt->height());
    stepsRight = std::max(stepsRight, promptLeft + width);
  }

  const jobs::UnitsHelper names;
  int values = lblStatVal[5]->width();
  for (long code = 0; code <= 1; ++code)
    values = std::max(values, awbviews::TextWidth(*lblStatVal[5], names.BoxManufacturerName(code)));
  for (long size = 0; size <= 10; ++size)
    values = std::max(values, awbviews::TextWidth(*lblStatVal[6], names.InletSizeName(size)));
  for (std::size_t i = lblABUnits.size(); i < lblStatVal.size(); ++i)
    lblStatVal[i]->resize(values, lblStatVal[i]->height());
  for (QLabel* units : {lblABUnits[0], lblABUnits[1]})
    units->resize(std::max(units->width(), awbviews::AirflowLabelWidth(*units)), units->height());
  const int gap = twips::ToPixelsX(120);
  const int inner = std::max(lblStatVal[5]->x() + values, lblABUnits[0]->x() + lblABUnits[0]->width());
  fraStatus->setGeometry(std::max(fraStatus->x(), stepsRight + gap), fraStatus->y(),
                         std::max(fraStatus->width(), inner + twips::ToPixelsX(90)), fraStatus->height());
  const int right = fraStatus->x() + fraStatus->width() + gap;
  fraCalibration->move(right, fraCalibration->y());
  Frame1->move(right, Frame1->y());
  fraSteps->resize(right + fraCalibration->width() + gap, fraSteps->height());
  fgABInput->resize(fraSteps->width() - 2 * gap, fgABInput->height());
  const QSize design(fraSteps->x() + fraSteps->width() + gap, twips::ToPixelsY(kHeight));
  fraButtons->move(design.width() - gap - fraButtons->width(), fraButtons->y());

  // Where the screen has less room across than the design, the current
  // status moves beneath the steps, so that the values stay in sight beside
  // the Step buttons; the calibration and motor frames take its place, and
  // the input grid the room beside the status, scrolling inside itself.
  struct Places {
    QRect steps, status, calibration, motor, grid, reset, buttons;
  };
  const Places wide{fraSteps->geometry(),  fraStatus->geometry(),      fraCalibration->geometry(), Frame1->geometry(),
                    fgABInput->geometry(), cmdResetScreen->geometry(), fraButtons->geometry()};
  const auto place = [this](const Places& at) {
    fraSteps->setGeometry(at.steps);
    fraStatus->setGeometry(at.status);
    fraCalibration->setGeometry(at.calibration);
    Frame1->setGeometry(at.motor);
    fgABInput->setGeometry(at.grid);
    cmdResetScreen->setGeometry(at.reset);
    fraButtons->setGeometry(at.buttons);
  };
  //
  // Where it has less room across still than the steps with those frames
  // beside them, the calibration and motor frames stand beside the status
  // beneath the steps, and the grid, lower, beneath them all: the window
  // then scrolls down only, and the status captions never pass out of sight
  // beside their values.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const auto layout = [place, wide, design, gap, stepsRight, bar](const QSize& room) {
    if (room.width() >= design.width()) {
      place(wide);
      return design;
    }
    Places at = wide;
    at.calibration.moveLeft(stepsRight + gap / 2);
    at.motor.moveLeft(stepsRight + gap / 2);
    const int across = std::max(at.calibration.right(), at.motor.right()) + 1 + gap / 2;
    at.status.moveTopLeft(wide.grid.topLeft());
    const bool besideSteps = at.steps.left() + across + gap <= room.width();
    if (besideSteps) {
      at.grid.setLeft(at.status.right() + 1 + gap);
      at.grid.setHeight(at.status.height());
      at.reset.moveTop(at.status.bottom() + 1 + gap);
    } else {
      const int besideStatus = at.status.right() + 1 + gap;
      at.calibration.moveTopLeft(QPoint(besideStatus, at.status.top()));
      at.motor.moveTopLeft(
          QPoint(besideStatus, at.calibration.bottom() + 1 + (wide.motor.top() - wide.calibration.bottom() - 1)));
      const int narrowest = std::max({stepsRight + gap, at.calibration.right() + 1 + gap, at.motor.right() + 1 + gap});
      // No wider than that: the bar down takes room across.
      at.steps.setWidth(narrowest);
      at.grid.moveTopLeft(QPoint(wide.grid.left(), std::max(at.status.bottom(), at.motor.bottom()) + 1 + gap));
      at.grid.setRight(at.steps.width() - gap - 1);
      at.grid.setHeight(at.status.height() * 2 / 3);
      at.reset.moveTop(at.grid.bottom() + 1 + gap);
    }
    at.steps.setHeight(at.reset.bottom() + 1 + (wide.steps.height() - wide.reset.bottom() - 1));
    if (besideSteps) {
      // The steps take the room across there is, less the bar down where
      // the window is lower than the body.
      const int high = at.steps.bottom() + 1 + (wide.buttons.top() - wide.steps.bottom() - 1) + at.buttons.height() +
                       (design.height() - wide.buttons.bottom() - 1);
      const int width = room.width() - (high > room.height() ? bar : 0);
      at.steps.setWidth(std::max(across, width - at.steps.left() - gap));
      at.grid.setRight(at.steps.width() - gap - 1);
    }
    at.buttons.moveTopLeft(QPoint(at.steps.right() + 1 - at.buttons.width(),
                                  at.steps.bottom() + 1 + (wide.buttons.top() - wide.steps.bottom() - 1)));
    place(at);
    return QSize(at.steps.right() + 1 + gap, at.buttons.bottom() + 1 + (design.height() - wide.buttons.bottom() - 1));
  };
  awbviews::FitOnScreen(*this, *m_body, design, layout);
}

void fAirBalance::InitAirBalancing(const QString& sDeviceName, const QString& sManufacturerID,
                                   const QString& sInletSize, bool bIsSeriesBox, const QString& sNumOutlets,
                                   const QString& sECMUnits, const QString& sECMTens, bool bEnableCalc) {
  setWindowTitle(m_sBaseCaption + QStringLiteral(" - ") + sDeviceName);
  lblStatVal[5]->setText(sManufacturerID);
  lblStatVal[4]->setText(sNumOutlets);
  lblStatVal[6]->setText(sInletSize);
  txtECMUnits->setText(sECMUnits);
  txtECMTens->setText(sECMTens);
  setAllowCalibrationCalc(bEnableCalc, true);

  QString sAFSensor, sAFSetpoint, sFlowUnits, sValvePos, sCurrentOverride, sFlowGain, sFlowOffset;
  RefreshStatus.raise(sAFSensor, sAFSetpoint, sFlowUnits, sValvePos, sCurrentOverride, sFlowGain, sFlowOffset);
  m_sCurrentOverride = sCurrentOverride;

  const QString prompt = MMain::LoadResText(bIsSeriesBox ? 516 : 515);
  lblEnterOutlet[0]->setText(prompt);
  lblEnterOutlet[1]->setText(prompt);
  lblEnterOutlet[4]->setText(MMain::LoadResText(515));
  lblEnterOutlet[5]->setText(MMain::LoadResText(515));

  // The drive buttons of the reading columns, in the columns' order.
  for (long function : {0L, 4L, 1L, 5L}) {
    AirBalColumn column = *ReadingColumnOf(function);
    bool bHasData = false;
    CheckDataColumn.raise(column, bHasData);
    if (bHasData) PerformButtonAction(false, function, false);
  }

  lblStatVal[0]->setText(sAFSensor);
  lblStatVal[1]->setText(sAFSetpoint);
  lblABUnits[0]->setText(sFlowUnits);
  lblABUnits[1]->setText(sFlowUnits);
  lblStatVal[2]->setText(sValvePos);
  lblStatVal[3]->setText(m_sCurrentOverride);
  lblFlowGain->setText(sFlowGain);
  lblFlowOffset->setText(sFlowOffset);
  cmdAction[6]->setEnabled(ReturnToNormalAllowed());
}

void fAirBalance::setAllowCalibrationCalc(bool bAllowCalc, bool bAllowSave) {
  const bool bEnable = bAllowCalc && bAllowSave;
  cmdAction[2]->setEnabled(bEnable);
  cmdAction[3]->setEnabled(bEnable);
}

void fAirBalance::UpdateFlowGainOffset(QString& sFlowGain, QString& sFlowOffset) {
  // Shown in the technician's convention; the texts handed on with Save are
  // these captions, read back in the same convention.
  const auto show = [](QString& text, QLabel* label, const char* pattern) {
    double value = 0;
    const bool isNumber = MCommonCEAPI::ReadDisplayNumber(text, value);
    if (isNumber && value == 0) text.clear();
    if (text.isEmpty()) label->clear();
    else label->setText(isNumber ? platform::Format(value, QLatin1String(pattern), true) : text);
  };
  show(sFlowGain, lblFlowGain, "0.000");
  show(sFlowOffset, lblFlowOffset, "##0.000");
  cmdAction[3]->setEnabled(!sFlowGain.isEmpty());
  if (!sFlowGain.isEmpty() || !sFlowOffset.isEmpty()) common::speech::Announce(this, HeardCalibration());
}

// The calibration values as one announcement, each with its caption (and
// the offset with its units).
QString fAirBalance::HeardCalibration() const {
  QStringList heard{common::names::WithCaption(lblFlowGain, lblCalibration[0]),
                    common::names::WithCaption(lblFlowOffset, lblCalibration[1], lblFlowOffsetUnits)};
  heard.removeAll(QString());
  return heard.join(QLatin1Char(' '));
}

void fAirBalance::GetECMSettings(QString& sUnits, QString& sTens) const {
  sUnits = txtECMUnits->text();
  sTens = txtECMTens->text();
}

void fAirBalance::PerformButtonAction(bool bResetAllToDefault, long eButtonFunction, bool bPerformAppAction) {
  QStringList heard;
  if (bResetAllToDefault) {
    for (int i : kDriveButtons) {
      lblEnterOutlet[i]->setVisible(false);
      SetActionCaption(static_cast<std::size_t>(i), DriveCaption(i));
      cmdAction[i]->setProperty("Tag", kDrive);
    }
  } else if (const auto column = ReadingColumnOf(eButtonFunction)) {
    QPushButton* button = cmdAction[static_cast<std::size_t>(eButtonFunction)];
    const bool bWasClear = button->property("Tag").toString() == kClear;
    bool bGoOn = true;
    if (bWasClear && bPerformAppAction)
      bGoOn = MMain::ShowResMessage(3050, QString(),
                                    platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2) ==
              platform::mr::Yes;
    if (bGoOn) {
      button->setProperty("Tag", bWasClear ? kDrive : kClear);
      SetActionCaption(static_cast<std::size_t>(eButtonFunction),
                       bWasClear ? DriveCaption(eButtonFunction) : ClearCaption(eButtonFunction));
      QLabel* prompt = lblEnterOutlet[static_cast<std::size_t>(eButtonFunction)];
      prompt->setVisible(!bWasClear);
      if (bPerformAppAction) {
        if (!bWasClear) {
          long eOverride = eButtonFunction == 0 || eButtonFunction == 4 ? 4 : 3;
          QString sPercent;
          OverrideDevice.raise(eOverride, sPercent);
          long eAction = eButtonFunction;
          bool bEnable = true;
          EnableABColumns.raise(eAction, bEnable);
        } else {
          AirBalColumn eColumn = *column;
          ClearDataColumn.raise(eColumn);
          if (eButtonFunction == 0) setAllowCalibrationCalc(false, false);
          long eAction = eButtonFunction;
          bool bEnable = false;
          EnableABColumns.raise(eAction, bEnable);
        }
        // The step done is heard as its button reads now, with the prompt
        // it shows and, once the box has been read again, its override.
        heard << button->accessibleName();
        if (!bWasClear) heard << prompt->text();
      }
    }
  }
  cmdAction[6]->setEnabled(ReturnToNormalAllowed());
  if (!heard.isEmpty()) {
    heard << common::names::WithCaption(lblStatVal[3], lblStatLabel[3]);
    heard.removeAll(QString());
    common::speech::Announce(this, heard.join(QStringLiteral(". ")));
  }
}

// A step button is announced with its step ("Step 1: Clear Maximum Values"):
// two steps' buttons read alike. The buttons are named as the window shows
// and then as their captions change: a reader hears nothing of a window that
// is not shown, nor of a name that stays the same.
void fAirBalance::NameAction(std::size_t Index) {
  if (!isVisible()) return;
  const QString name = common::names::PlainCaption(lblStep[kActionStep[Index]]->text()) + QStringLiteral(": ") +
                       common::names::PlainCaption(cmdAction[Index]->text());
  if (cmdAction[Index]->accessibleName() != name) cmdAction[Index]->setAccessibleName(name);
}

// Every change of a step button's caption comes here; a caption that stays
// as it is changes nothing.
void fAirBalance::SetActionCaption(std::size_t Index, int StringID) {
  const QString caption = MMain::LoadResText(StringID);
  if (cmdAction[Index]->text() == caption) return;
  cmdAction[Index]->setText(caption);
  NameAction(Index);
}

// The pause lets the box settle before the status refresh reads it. The
// refresh reads only a shown window, so a window not shown (its load on a
// move onto a box in the device tree, its set-up before it shows) has nothing
// to wait for and does not hold the program up for that second.
bool fAirBalance::ReturnToNormalAllowed() {
  if (isVisible()) {
    platform::Sleep(1000);
    tmrRefresh_Timer();
  }
  return m_sCurrentOverride != MMain::LoadResText(980);
}

void fAirBalance::cmdAction_Click(int Index) {
  bool bIsComm = true;
  CheckDeviceComm.raise(bIsComm);
  if (!bIsComm) {
    (void)MMain::ShowResMessage(3078,
                                MMain::LoadResText(3079).replace(QLatin1Char('|'),
                                                                 MCommonCEAPI::FormatHexPairs(m_sTag)),
                                platform::mb::OKOnly + platform::mb::Exclamation);
    return;
  }
  switch (Index) {
    case 2:
      CalculateCalibration.raise();
      m_bCalcValuesShown = true;
      break;
    case 3: {
      QString sFlowGain = lblFlowGain->text();
      QString sFlowOffset = lblFlowOffset->text();
      bool bSucceeded = false;
      DownloadCalibration.raise(sFlowGain, sFlowOffset, bSucceeded);
      // A failed save has told its own message; a saved one is heard by the
      // step and the values the box took, before the button that had the
      // keys is disabled and the focus moves on.
      if (bSucceeded)
        common::speech::Announce(this, cmdAction[3]->accessibleName() + QLatin1Char(' ') + HeardCalibration());
      setAllowCalibrationCalc(false, false);
      m_bCalcValuesShown = false;
      break;
    }
    case 6: {
      long eOverride = 9;
      QString sPercent;
      OverrideDevice.raise(eOverride, sPercent);
      const bool bAllowed = ReturnToNormalAllowed();
      // Heard by the override the box reports now ("Airflow Override Auto"),
      // before the button that had the keys is disabled and the focus moves on.
      common::speech::Announce(this, common::names::WithCaption(lblStatVal[3], lblStatLabel[3]));
      cmdAction[6]->setEnabled(bAllowed);
      break;
    }
    default: PerformButtonAction(false, Index, true); break;
  }
}

void fAirBalance::UpdateStatusFromBox() {
  setCursor(Qt::WaitCursor);
  QString sAFSensor, sAFSetpoint, sFlowUnits, sValvePos, sCurrentOverride, sFlowGain, sFlowOffset;
  RefreshStatus.raise(sAFSensor, sAFSetpoint, sFlowUnits, sValvePos, sCurrentOverride, sFlowGain, sFlowOffset);
  lblStatVal[0]->setText(sAFSensor);
  lblStatVal[1]->setText(sAFSetpoint);
  lblABUnits[0]->setText(sFlowUnits);
  lblABUnits[1]->setText(sFlowUnits);
  lblStatVal[2]->setText(sValvePos);
  m_sCurrentOverride = sCurrentOverride;
  lblStatVal[3]->setText(m_sCurrentOverride);
  if (!m_bCalcValuesShown) {
    lblFlowGain->setText(sFlowGain);
    lblFlowOffset->setText(sFlowOffset);
  }
  unsetCursor();
}

void fAirBalance::tmrRefresh_Timer() {
  if (isVisible()) UpdateStatusFromBox();
}

void fAirBalance::cmdResetScreen_Click() {
  const int answer =
      MMain::ShowResMessage(3052, QString(),
                            platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2);
  if (answer != platform::mr::Yes) return;
  ResetAll.raise();
  PerformButtonAction(true, -1, false);
}

// A box driven to its maximum or minimum (as the drive buttons drive it) is
// not left there when the window goes without the technician's word: Yes
// returns it to normal as Return to Normal does, then the window closes; any
// other answer (No, Escape or the close box on the question) keeps the
// window open with the box as it is.
bool fAirBalance::ConfirmClose() {
  if (m_sCurrentOverride != MMain::LoadResText(983) && m_sCurrentOverride != MMain::LoadResText(984)) return true;
  const int answer =
      MMain::ShowResMessage(kStillDriven,
                            MMain::LoadResText(kStillDriven + 1).replace(QLatin1Char('|'), m_sCurrentOverride),
                            platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2);
  if (answer != platform::mr::Yes) return false;
  cmdAction_Click(6);
  return true;
}

void fAirBalance::cmdOKCancelHelp_Click(int Index) {
  switch (Index) {
    case 1:
      if (!ConfirmClose()) break;
      hide();
      PerformButtonAction(true, -1, false);
      break;
    case 2: ModHelp::ShowFormHelp(this); break;
    default: break;
  }
}

bool fAirBalance::IsValidECMDigit(const QString& sText) {
  if (sText.isEmpty()) return true;
  double value = 0;
  if (!MCommonCEAPI::ReadDisplayNumber(sText, value)) return false;
  const double whole = std::nearbyint(value);
  return whole >= 0 && whole <= 9;
}

void fAirBalance::txtECM_Change(QLineEdit* box) {
  if (!IsValidECMDigit(box->text())) QApplication::beep();
}

void fAirBalance::txtECM_Validate(QLineEdit* box, bool& Cancel) {
  if (IsValidECMDigit(box->text())) return;
  (void)MMain::ShowResMessage(3084, QString(), platform::mb::OKOnly);
  Cancel = true;
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
}

bool fAirBalance::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !m_bValidatingECM && (watched == txtECMTens || watched == txtECMUnits)) {
    // Leaving the box for another control of the window (not for a message
    // box or another window).
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
        reason == Qt::OtherFocusReason || reason == Qt::ShortcutFocusReason) {
      // The box sees its focus go first (it drops its selection then).
      auto* box = static_cast<QLineEdit*>(watched);
      m_bValidatingECM = true;
      static_cast<QObject*>(box)->event(event);
      bool Cancel = false;
      common::boundary::Run([&] { txtECM_Validate(box, Cancel); });
      m_bValidatingECM = false;
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void fAirBalance::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  for (std::size_t i = 0; i < cmdAction.size(); ++i) NameAction(i);
  tmrRefresh.setEnabled(true);
}

void fAirBalance::hideEvent(QHideEvent* event) {
  tmrRefresh.setEnabled(false);
  QDialog::hideEvent(event);
}

void fAirBalance::closeEvent(QCloseEvent* event) {
  // The close box closes as Close does: the window is hidden, not unloaded.
  event->ignore();
  common::boundary::Run([this] { cmdOKCancelHelp_Click(1); });
}

void fAirBalance::reject() {
  common::boundary::Run([this] { cmdOKCancelHelp_Click(1); });
}

Flow fAirBalance::ShowModal(IAWBMain& owner) { return awbviews::ShowModalOver(*this, fAWBMain::WidgetOf(owner)); }

void fAirBalance::Unload() {
  tmrRefresh.setEnabled(false);
  hide();
}

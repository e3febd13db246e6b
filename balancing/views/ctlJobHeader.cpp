/*
 * Edits a job's report header: ten text boxes, the job's unit system and its SI airflow unit. The
 * constructor lays the controls out in twips and wires them; setCreateMode switches between a new
 * job (name editable, Required shown) and an existing one (Save shown). LoadHeaderData fills the
 * boxes from a header and snapshots them, and SaveJobHeader writes them back and lets the header
 * go. Leaving the job-name or date box records a failure in m_iFailedField and m_eFailedMessage,
 * which JobFieldsValid reports later without validating again; while m_bLoading is set, edits do
 * not set m_bChanged.
 */
#include "balancing/views/ctlJobHeader.h"

#include "balancing/core/MMain.h"
#include "balancing/views/fDlgAirFlowUnits.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/announcement.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/job_model.h"
#include "outside/jobs/units_table.h"
#include "platform/clock.h"
#include "platform/controls/accessible_event.h"
#include "platform/error.h"
#include "platform/format.h"
#include "platform/msgbox.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

using common::windows::Create;

constexpr long kJobNameError = 3022;
constexpr int kLitresPerSecondText = 141;
constexpr long kDateError = 3020;
constexpr int kJobNameField = 0;
constexpr int kDateField = 9;
constexpr int kMaxJobName = 80;
// Heights are twips: the control is placed at the edit height, and setCreateMode sets the frame to
// the create or the edit height.
constexpr double kCreateHeight = 5535;
constexpr double kEditHeight = 6045;
constexpr double kWidth = 7200;
// kDateFormat is both how a new job's date is written and how a valid typed date is rewritten.
const char* const kDateFormat = "mm-dd-yyyy";

// The header's texts in the order of the fields.
using TextGetter = const QString& (jobs::JobHeader::*)() const;
using TextSetter = void (jobs::JobHeader::*)(const QString&);
struct HeaderText {
  TextGetter get;
  TextSetter set;
};
// Entry i reads and writes the text of txtJob[i], so the order must follow the boxes of the
// constructor, from job name to date.
const std::array<HeaderText, 10> kHeaderTexts{{
    {&jobs::JobHeader::JobName, &jobs::JobHeader::setJobName},
    {&jobs::JobHeader::Address1, &jobs::JobHeader::setAddress1},
    {&jobs::JobHeader::Address2, &jobs::JobHeader::setAddress2},
    {&jobs::JobHeader::City, &jobs::JobHeader::setCity},
    {&jobs::JobHeader::State, &jobs::JobHeader::setState},
    {&jobs::JobHeader::ZipCode, &jobs::JobHeader::setZipCode},
    {&jobs::JobHeader::ProjectNumber, &jobs::JobHeader::setProjectNumber},
    {&jobs::JobHeader::Description, &jobs::JobHeader::setDescription},
    {&jobs::JobHeader::Technician, &jobs::JobHeader::setTechnician},
    {&jobs::JobHeader::JobDate, &jobs::JobHeader::setJobDate},
}};

// A two-digit year: 00 to 29 in this century, 30 to 99 in the last.
int FullYear(int year, int digits) {
  // Years of three or four digits are taken as written.
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// The month of an English month name or its abbreviation of three or more
// letters ("Jan", "Sept", "January"); 0 for none.
int MonthOfName(const QString& name) {
  // One or two letters are too few, so "Ma" or "Ju" match no month.
  if (name.size() < 3) return 0;
  const QLocale english = QLocale::c();
  // The first month whose full name begins with the letters wins, case aside: "sept" gives 9,
  // "jun" gives 6, and a word longer than the full name, such as "Januaryx", matches nothing.
  for (int m = 1; m <= 12; ++m) {
    const QString full = english.monthName(m, QLocale::LongFormat);
    if (full.startsWith(name, Qt::CaseInsensitive)) return m;
  }
  return 0;
}

std::optional<QDate> MakeDate(int year, int yearDigits, int month, int day) {
  const QDate date(FullYear(year, yearDigits), month, day);
  // QDate refuses impossible days, so a month 13 or a day 31 in a thirty-day month gives no date.
  if (!date.isValid()) return std::nullopt;
  return date;
}

}  // namespace

ctlJobHeader::ctlJobHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ctlJobHeader"));
  fraSetup = Create<QGroupBox>(this, "fraSetup", {0, 0, kWidth, kCreateHeight}, "301:Job Setup");
  lblIntro = Create<QLabel>(fraSetup, "lblIntro", {240, 300, 6700, 255},
                            "302:Enter job name and information for report header");
  const char* labels[] = {"305:*Job Name", "307:Address1:",       "308:Address2:",    "309:City:",       "310:State:",
                          "311:Zip Code:", "320:Project Number:", "321:Description:", "322:Technician:", "323:Date:"};
  for (int i = 0; i < 10; ++i) {
    // Rows are 360 twips apart from 720 down, each label set 30 twips below the top of its box.
    const double top = 720.0 + 360 * i;
    const QByteArray label = "lblJob" + QByteArray::number(i);
    const QByteArray text = "txtJob" + QByteArray::number(i);
    lblJob[i] = Create<QLabel>(fraSetup, label.constData(), {240, top + 30, 1500, 255}, labels[i]);
    txtJob[i] = Create<QLineEdit>(fraSetup, text.constData(), {1800, top, 4100, 315});
    // The filter lets eventFilter validate a box when the focus leaves it.
    txtJob[i]->installEventFilter(this);
  }
  lblRequired = Create<QLabel>(fraSetup, "lblRequired", {5980, 750, 1005, 255}, "306:Required");
  QFont bold = lblRequired->font();
  bold.setBold(true);
  lblRequired->setFont(bold);
  fraUnits = Create<QGroupBox>(fraSetup, "fraUnits", {240, 4380, 6720, 1035}, "330:Select Job Units");
  optUnits[0] = Create<QRadioButton>(fraUnits, "optUnits0", {240, 300, 1500, 255}, "331:Inch-Pound");
  optUnits[1] = Create<QRadioButton>(fraUnits, "optUnits1", {1800, 300, 2400, 255}, "332:International System");
  lblAirFlowUnits = Create<QLabel>(fraUnits, "lblAirFlowUnits", {240, 690, 6240, 255}, "140:Airflow Units = ");
  cmdAirFlowUnits =
      Create<QPushButton>(fraUnits, "cmdAirFlowUnits", {4440, 240, 2160, 375}, "339:Change Airflow Units");
  cmdSaveJob = Create<QPushButton>(fraSetup, "cmdSaveJob", {5985, 5580, 1095, 375}, "340:Save");
  twips::Place(this, 0, 0, kWidth, kEditHeight);

  LocalizeControls();
  m_eAirflowUnits = 0;
  // m_bLoading starts set, so the texts the first load writes are not counted as changes.
  m_bLoading = true;

  for (int i = 0; i < 10; ++i)
    common::boundary::Connect(txtJob[i], &QLineEdit::textChanged, this, [this] { txtJob_Change(); });
  for (auto* opt : optUnits) common::boundary::Connect(opt, &QRadioButton::clicked, this, [this] { optUnits_Click(); });
  common::boundary::Connect(cmdAirFlowUnits, &QPushButton::clicked, this, [this] { cmdAirFlowUnits_Click(); });
  common::boundary::Connect(cmdSaveJob, &QPushButton::clicked, this, [this] { cmdSaveJob_Click(); });
  common::windows::SetTabOrder({txtJob[0], txtJob[1], txtJob[2], txtJob[3], txtJob[4], txtJob[5], txtJob[6], txtJob[7],
                                txtJob[8], txtJob[9], optUnits[0], optUnits[1], cmdAirFlowUnits, cmdSaveJob});
}

ctlJobHeader::~ctlJobHeader() = default;

void ctlJobHeader::LocalizeControls() {
  for (QWidget* child : findChildren<QWidget*>()) {
    try {
      MCommonCEAPI::LocalizeControl(child);
    } catch (const platform::Error&) {
      // a caption without its entry stays as designed
    }
  }
  // Accessible names are given after the captions are localized, so they carry the localized
  // texts.
  for (int i = 0; i < 10; ++i) common::names::NameByLabel(txtJob[i], lblJob[i]);
  common::names::NameButtons({optUnits[0], optUnits[1], cmdAirFlowUnits, cmdSaveJob});
  common::names::NameFrames(this);
}

void ctlJobHeader::setCreateMode(bool bJobIsNew) {
  m_bCreateMode = bJobIsNew;
  // Localizing again restores the designed captions before the mode's own intro and job-name texts
  // are set.
  LocalizeControls();
  if (m_bCreateMode) {
    twips::Place(fraSetup, 0, 0, kWidth, kCreateHeight);
    lblIntro->setText(MMain::LoadResText(302));
    lblJob[kJobNameField]->setText(MMain::LoadResText(305));
  } else {
    twips::Place(fraSetup, 0, 0, kWidth, kEditHeight);
    lblIntro->setText(MMain::LoadResText(303));
    lblJob[kJobNameField]->setText(MMain::LoadResText(304));
  }
  // The job name's label has just changed, so its box is named again from it.
  common::names::NameByLabel(txtJob[kJobNameField], lblJob[kJobNameField]);
  cmdSaveJob->setVisible(!m_bCreateMode);
  lblRequired->setVisible(m_bCreateMode);
  QFont font = lblJob[kJobNameField]->font();
  font.setBold(m_bCreateMode);
  lblJob[kJobNameField]->setFont(font);
  // A job's name can be typed only while the job is new.
  txtJob[kJobNameField]->setEnabled(m_bCreateMode);
}

bool ctlJobHeader::LoadHeaderData(const std::shared_ptr<jobs::JobHeader>& oJobHeader) {
  // The boxes filled beside the control a reader follows (Save, after the
  // job was saved) keep their texts and dropped selections to themselves: a
  // reader heard "Text unselected" for each box after "Job saved.".
  const controls::TextsOfTheFocusOnly quiet;
  // The boxes and both options are cleared before filling, so a null header leaves an empty form
  // while m_oHeader keeps whatever header it had.
  for (auto* text : txtJob) text->clear();
  ClearUnitOptions();
  update();
  if (oJobHeader) {
    m_oHeader = oJobHeader;
    if (m_bCreateMode) {
      txtJob[kDateField]->setText(platform::FormatDate(platform::Now(), QLatin1String(kDateFormat)));
      // A new job starts with today's date and the first unit option; SetUnitOption runs the
      // click's steps, so the airflow label and button are hidden.
      SetUnitOption(0, true);
    } else {
      for (size_t i = 0; i < kHeaderTexts.size(); ++i) txtJob[i]->setText(std::invoke(kHeaderTexts[i].get, *m_oHeader));
      SetUnitOption(0, m_oHeader->EnglishUnits());
      SetUnitOption(1, m_oHeader->SIUnits());
      // An airflow unit of -1 falls back to 0 here, as it does in ShownFields.
      m_eAirflowUnits = m_oHeader->SIAirflowUnits();
      if (m_eAirflowUnits == -1) m_eAirflowUnits = 0;
      lblAirFlowUnits->setText(AirflowUnitsCaption());
      update();
    }
  }
  m_bLoading = false;
  // The snapshot is taken once loading has ended; FieldsChangedSinceLoad compares against it, so a
  // box typed back to its loaded text counts as unchanged.
  m_loadedFields = ShownFields();
  return true;
}

ctlJobHeader::Fields ctlJobHeader::ShownFields() const {
  Fields fields;
  for (size_t i = 0; i < txtJob.size(); ++i) fields.texts[i] = txtJob[i]->text();
  fields.englishUnits = optUnits[0]->isChecked();
  fields.siUnits = optUnits[1]->isChecked();
  // The same fallback, so an unset unit never differs from a loaded 0.
  fields.airflowUnits = m_eAirflowUnits == -1 ? 0 : m_eAirflowUnits;
  return fields;
}

bool ctlJobHeader::FieldsChangedSinceLoad() const { return ShownFields() != m_loadedFields; }

bool ctlJobHeader::JobNameExists() const { return !txtJob[kJobNameField]->text().isEmpty(); }

bool ctlJobHeader::JobFieldsValid(long& eErrorMessage) {
  // Both members are -1 when the last validation passed; nothing is checked again here, and
  // eErrorMessage is left untouched on success.
  if (m_iFailedField < 0 && m_eFailedMessage < 0) return true;
  eErrorMessage = m_eFailedMessage;
  if (m_iFailedField >= 0 && m_iFailedField < static_cast<short>(txtJob.size())) {
    QLineEdit* failed = txtJob[static_cast<size_t>(m_iFailedField)];
    // The failed box's text is selected, but the focus is not moved.
    failed->setSelection(0, static_cast<int>(failed->text().size()));
  }
  return false;
}

void ctlJobHeader::SaveJobHeader() {
  // Without a header from LoadHeaderData there is nothing to write into.
  if (!m_oHeader) platform::Raise(platform::err::ObjectRequired);
  const Fields fields = ShownFields();
  for (size_t i = 0; i < kHeaderTexts.size(); ++i) std::invoke(kHeaderTexts[i].set, *m_oHeader, fields.texts[i]);
  m_oHeader->setEnglishUnits(fields.englishUnits);
  m_oHeader->setSIUnits(fields.siUnits);
  m_oHeader->setSIAirflowUnits(fields.airflowUnits);
  // The header is let go after writing, so a second save without a new load raises.
  m_oHeader.reset();
  SaveHeaderData.raise();
}

bool ctlJobHeader::ConfirmJobDate() {
  // The date is validated here even if its box never lost the focus.
  txtJob_Validate(kDateField);
  if (m_iFailedField != kDateField) return true;
  (void)MMain::ShowResMessage(kDateError, QString(), platform::mb::OKOnly);
  QLineEdit* date = txtJob[kDateField];
  // The focus goes back to the date box with its whole text selected for retyping.
  date->setFocus(Qt::OtherFocusReason);
  date->selectAll();
  return false;
}

// A date that is no real date is never written into the job.
void ctlJobHeader::cmdSaveJob_Click() {
  if (ConfirmJobDate()) SaveJobHeader();
}

QString ctlJobHeader::GetAirflowUnitsText(long eUnits) {
  // The texts 141, 142 and 143 name the SI airflow units in their order.
  const long unit = jobs::Number(jobs::SIAirflowUnitsOf(eUnits)) - jobs::Number(jobs::AirflowUnits::LitresPerSecond);
  return MMain::LoadResText(kLitresPerSecondText + static_cast<int>(unit));
}

bool ctlJobHeader::JobNameValid(const QString& sJobName) {
  // An empty name passes here; JobNameExists checks for a name separately. A name over 80
  // characters, or with any of these characters, fails.
  static const QString kForbidden = QStringLiteral("\\/:*?.<>\"'|");
  if (sJobName.size() > kMaxJobName) return false;
  for (const QChar c : sJobName)
    if (kForbidden.contains(c)) return false;
  return true;
}

std::optional<QDate> ctlJobHeader::ParseDate(const QString& sDate) {
  const QString text = sDate.trimmed();
  // Numbers only: month, day and year (or year, month, day when the year
  // comes first with four digits), parted by "-", "/" or "."; month and day
  // alone are in the current year.
  static const QRegularExpression numeric(QStringLiteral(R"(^(\d{1,4})([-/.])(\d{1,2})(?:\2(\d{1,4}))?$)"));
  if (const auto m = numeric.match(text); m.hasMatch()) {
    const QString first = m.captured(1);
    const int a = first.toInt();
    const int b = m.captured(3).toInt();
    if (m.captured(4).isEmpty()) {
      // Month and day alone allow at most two digits for the month.
      if (first.size() > 2) return std::nullopt;
      return MakeDate(platform::Now().date().year(), 4, a, b);
    }
    const QString last = m.captured(4);
    if (first.size() == 4) {
      // With the year first, the day after the month must have at most two digits.
      if (last.size() > 2) return std::nullopt;
      return MakeDate(a, 4, b, last.toInt());
    }
    // Otherwise the month has at most two digits and a three-digit year is refused; a one- or
    // two-digit year goes through FullYear, a four-digit one is taken as written.
    if (first.size() > 2 || last.size() == 3) return std::nullopt;
    return MakeDate(last.toInt(), static_cast<int>(last.size()), a, b);
  }
  // A month's name with the day and the year: "Jan 17, 2001", "January 17
  // 2001", "17 Jan 2001", "17-Jan-01".
  static const QRegularExpression monthFirst(QStringLiteral(R"(^([A-Za-z]+)\.?[\s-]+(\d{1,2}),?[\s-]+(\d{2}|\d{4})$)"));
  if (const auto m = monthFirst.match(text); m.hasMatch()) {
    const int month = MonthOfName(m.captured(1));
    // A word that names no month refuses the whole text.
    if (month == 0) return std::nullopt;
    return MakeDate(m.captured(3).toInt(), static_cast<int>(m.captured(3).size()), month, m.captured(2).toInt());
  }
  static const QRegularExpression dayFirst(QStringLiteral(R"(^(\d{1,2})[\s-]+([A-Za-z]+)\.?,?[\s-]+(\d{2}|\d{4})$)"));
  if (const auto m = dayFirst.match(text); m.hasMatch()) {
    const int month = MonthOfName(m.captured(2));
    if (month == 0) return std::nullopt;
    return MakeDate(m.captured(3).toInt(), static_cast<int>(m.captured(3).size()), month, m.captured(1).toInt());
  }
  // Any other form gives no date.
  return std::nullopt;
}

QString ctlJobHeader::AirflowUnitsCaption() const {
  // The caption is text 140 followed by the name of the current SI airflow unit.
  return MMain::LoadResText(140) + GetAirflowUnitsText(m_eAirflowUnits);
}

// An option set from code behaves as one clicked: setting one clears the
// other, and only a set option runs the click's steps.
void ctlJobHeader::SetUnitOption(int Index, bool bValue) {
  QRadioButton* opt = optUnits[static_cast<size_t>(Index)];
  if (bValue) {
    opt->setChecked(true);
    // setChecked raises no clicked signal, so the click's steps are run here.
    optUnits_Click();
  } else if (opt->isChecked()) {
    // A checked auto-exclusive radio button will not uncheck, so its exclusivity is lifted for the
    // moment.
    opt->setAutoExclusive(false);
    opt->setChecked(false);
    opt->setAutoExclusive(true);
  }
}

void ctlJobHeader::ClearUnitOptions() {
  // Both options end unchecked, and no click steps run.
  for (int i = 0; i < 2; ++i) SetUnitOption(i, false);
}

void ctlJobHeader::optUnits_Click() {
  const bool bSI = optUnits[1]->isChecked();
  lblAirFlowUnits->setVisible(bSI);
  cmdAirFlowUnits->setVisible(bSI);
  lblAirFlowUnits->setText(AirflowUnitsCaption());
  if (!m_bLoading) m_bChanged = true;
}

void ctlJobHeader::cmdAirFlowUnits_Click() {
  // Shown over the control's window, and gone with it should that window go
  // while the choice is up.
  QPointer<ctlJobHeader> self(this);
  // The dialog's parent is the control's window; self and dialog are watched because either may be
  // destroyed while the modal loop runs.
  QPointer<fDlgAirFlowUnits> dialog = new fDlgAirFlowUnits(window());
  dialog->Init(m_eAirflowUnits);
  (void)platform::ShowModal(dialog);
  if (!self || !dialog) return;
  long eNewUnits = -1;
  const bool bOK = dialog->OKClicked(eNewUnits);
  // The dialog is deleted at once rather than left to its parent.
  delete dialog.data();
  if (bOK) {
    // On OK the new unit goes through the click's steps, which refresh the caption and mark the
    // form changed.
    m_eAirflowUnits = eNewUnits;
    optUnits_Click();
  }
}

void ctlJobHeader::txtJob_Change() {
  if (!m_bLoading) m_bChanged = true;
}

void ctlJobHeader::txtJob_Validate(int Index) {
  bool bValid = true;
  long eMessage = -1;
  // Only the job name and the date are checked; any other box always passes, which clears a
  // recorded failure.
  if (Index == kJobNameField) {
    bValid = JobNameValid(txtJob[kJobNameField]->text());
    eMessage = kJobNameError;
  } else if (Index == kDateField) {
    const auto date = ParseDate(txtJob[kDateField]->text());
    bValid = date.has_value();
    eMessage = kDateError;
    QLineEdit* field = txtJob[kDateField];
    // An invalid date keeps its text as typed; a valid one is rewritten in kDateFormat.
    const QString written = bValid ? platform::FormatDate(QDateTime(*date, QTime(0, 0)), QLatin1String(kDateFormat))
                                   : field->text();
    // Rewritten in the date format after the focus has gone on: said with the box's name.
    if (written != field->text()) {
      field->setText(written);
      common::speech::Announce(field, field->accessibleName() + QLatin1Char(' ') + written);
    }
  }
  // Only the last validated box's result is kept: a pass clears any earlier failure.
  if (bValid) {
    m_iFailedField = -1;
    m_eFailedMessage = -1;
  } else {
    m_iFailedField = static_cast<short>(Index);
    m_eFailedMessage = eMessage;
  }
}

// A field left for another control of the window is validated; leaving the
// window itself (another window, a menu) validates nothing.
bool ctlJobHeader::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      for (int i = 0; i < 10; ++i)
        if (watched == txtJob[i]) common::boundary::Run([this, i] { txtJob_Validate(i); });
    }
  }
  // The event still goes on to the box.
  return QWidget::eventFilter(watched, event);
}

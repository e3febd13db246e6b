#pragma once
// The job header control: the ten texts that head the job report (job name,
// address, project data, technician, date), the job's unit system and, for
// International System units, its airflow unit. In create mode (the
// create-job dialog) the job name is required and the date starts as today;
// in edit mode (the main window's Job tab) the name is shown only and Save
// writes the fields into the header. The control never saves the job.
#include "platform/event.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace jobs {
class JobHeader;
}  // namespace jobs

class ctlJobHeader : public QWidget {
 public:
  explicit ctlJobHeader(QWidget* parent = nullptr);
  ~ctlJobHeader() override;

  void setCreateMode(bool bJobIsNew);
  // Shows the header (create mode: only today's date and Inch-Pound).
  // Always True.
  bool LoadHeaderData(const std::shared_ptr<jobs::JobHeader>& oJobHeader);
  // The job-name field is not empty.
  bool JobNameExists() const;
  // Whether the last field validated passed; otherwise its message id is
  // handed back and the failed field's text is selected.
  bool JobFieldsValid(long& eErrorMessage);
  // A field was typed in or a unit chosen since the first load.
  bool DisplayedDataChanged() const { return m_bChanged; }
  // The fields differ from the header as the last load showed it (a text
  // typed, a unit chosen): a Save would write what the header does not hold.
  bool FieldsChangedSinceLoad() const;
  // Writes the fields into the header last loaded, as they stand, and raises
  // SaveHeaderData. (The Save button first asks ConfirmJobDate.)
  void SaveJobHeader();
  // The date field holds a real date: it is written in the shown format
  // ("mm-dd-yyyy") and True. Otherwise message 3020 tells the writings taken,
  // the field gets the focus with its text selected, and False.
  bool ConfirmJobDate();

  // The fields were written into the header.
  platform::Event<> SaveHeaderData;

  // "liters per second (L/s)" and the others, by the header's SI airflow
  // unit (JobHeader::SIAirflowUnits; any other code: litres per second).
  static QString GetAirflowUnitsText(long eUnits);
  // At most 80 characters and none of \ / : * ? . < > " ' |.
  static bool JobNameValid(const QString& sJobName);
  // The common ways of writing a date: "6-5-99", "6/5/1999", "2001-01-17",
  // "Jan 17, 2001", "17 January 2001", ...; nothing for any other text.
  static std::optional<QDate> ParseDate(const QString& sDate);

  QGroupBox* fraSetup;
  QLabel* lblIntro;
  std::array<QLabel*, 10> lblJob{};
  std::array<QLineEdit*, 10> txtJob{};
  QLabel* lblRequired;
  QGroupBox* fraUnits;
  std::array<QRadioButton*, 2> optUnits{};
  QLabel* lblAirFlowUnits;
  QPushButton* cmdAirFlowUnits;
  QPushButton* cmdSaveJob;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LocalizeControls();
  void SetUnitOption(int Index, bool bValue);
  void ClearUnitOptions();
  void optUnits_Click();
  void cmdAirFlowUnits_Click();
  void txtJob_Change();
  void txtJob_Validate(int Index);
  void cmdSaveJob_Click();
  QString AirflowUnitsCaption() const;
  // The fields as a Save writes them.
  struct Fields {
    std::array<QString, 10> texts;
    bool englishUnits = false;
    bool siUnits = false;
    long airflowUnits = 0;
    bool operator==(const Fields&) const = default;
  };
  Fields ShownFields() const;

  bool m_bCreateMode = false;
  bool m_bLoading = true;
  bool m_bChanged = false;
  long m_eAirflowUnits = 0;
  // The last validation's result: the failed field and its message (-1: none).
  short m_iFailedField = -1;
  long m_eFailedMessage = -1;
  std::shared_ptr<jobs::JobHeader> m_oHeader;
  Fields m_loadedFields;  // as the last load left them
};

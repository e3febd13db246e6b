/*
 * Builds the welcome dialog: a picture, three radio options (create, open or delete a job), a
 * framed list of saved jobs, and OK, Exit, Help and Settings buttons. setJobListData fills the
 * list and enables open and delete only when there are jobs. Clicks on the options and changes of
 * the list's selection keep OK's text and enabled state in step through UpdateWelcomeOkButton. OK
 * on create or open hides the dialog with the flag set and, for open, the job's key; OK on delete
 * asks first, raises DeleteJobFromDisk and stays open.
 */
#include "balancing/views/fWelcome.h"

#include "balancing/views/window_place.h"

#include "balancing/views/awb_pictures.h"

#include "balancing/core/MMain.h"
#include "balancing/views/ModHelp.h"
#include "balancing/views/fAWBMain.h"
#include "balancing/views/fDlgOptions.h"
#include "common/windows/MCommonCEAPI_localize.h"
#include "common/windows/accessible_names.h"
#include "common/windows/context_help.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "outside/jobs/job_model.h"
#include "platform/controls/list_view.h"
#include "platform/msgbox.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace {

using common::windows::Create;

constexpr int kPictureWidthPx = 116;  // the welcome picture's size governs the layout
constexpr int kPictureHeightPx = 305;
// 4740 is the width of the four buttons: 3 × 1215 + 1095.
constexpr double kButtonsWidth = 4740;
constexpr double kButtonsHeight = 375;

}  // namespace

fWelcome::fWelcome() {
  const common::windows::DialogOpening opening(this, "fWelcome", "200:Welcome to Palix Air and Water Balancing Tool");

  m_body = awbviews::ScrollingBody(*this);
  imgWelcome = Create<QLabel>(m_body, "imgWelcome",
                              {0, 0, twips::FromPixelsX(kPictureWidthPx), twips::FromPixelsY(kPictureHeightPx)});
  imgWelcome->setPixmap(awbviews::WelcomePicture());
  const char* options[] = {"201:Create New Job", "202:Open Existing Job", "203:Delete Existing Job"};
  const char* optionNames[] = {"optWelcome0", "optWelcome1", "optWelcome2"};
  // The options sit at y 200, 600 and 1000; InitWelcomeForm then moves them to the right of the
  // picture.
  for (int i = 0; i < 3; ++i)
    optWelcome[i] = Create<QRadioButton>(m_body, optionNames[i], {0, 200.0 + 400 * i, 3000, 255}, options[i]);
  // 9480 twips is the widest the frame gets; the layout below sets its real width.
  fraWelcome = Create<QGroupBox>(m_body, "fraWelcome", {0, 1500, 2 * kButtonsWidth, 3000}, "204:Select Job");
  lvwWelcome = Create<controls::ListView>(fraWelcome, "lvwWelcome", {120, 240, 100, 100});
  lvwWelcome->setColumns({QStringLiteral("220:Job Name"), QStringLiteral("221:Address"),
                          QStringLiteral("222:Project Number"), QStringLiteral("223:Description"),
                          QStringLiteral("224:Technician"), QStringLiteral("225:Date")});
  lvwWelcome->header()->setSectionsClickable(false);  // the rows keep the order of the saved jobs
  common::windows::TipCutCells(*lvwWelcome);          // a text cut at its column says itself whole
  fraButtons = Create<QWidget>(m_body, "fraButtons", {0, 0, kButtonsWidth, kButtonsHeight});
  const char* buttons[] = {"110:OK", "115:Exit", "112:Help", "116:Settings"};
  const char* buttonNames[] = {"cmdOKCancelHelp0", "cmdOKCancelHelp1", "cmdOKCancelHelp2", "cmdOKCancelHelp3"};
  for (int i = 0; i < 4; ++i)
    cmdOKCancelHelp[i] = Create<QPushButton>(fraButtons, buttonNames[i], {1215.0 * i, 0, 1095, 375}, buttons[i]);

  InitWelcomeForm();

  for (int i = 0; i < 3; ++i)
    common::boundary::Connect(optWelcome[i], &QRadioButton::clicked, this, [this, i] { optWelcome_Click(i); });
  common::boundary::Connect(lvwWelcome, &controls::ListView::itemSelectionChanged, this,
                            [this] { UpdateWelcomeOkButton(); });
  for (int i = 0; i < 4; ++i)
    common::boundary::Connect(cmdOKCancelHelp[i], &QPushButton::clicked, this, [this, i] { cmdOKCancelHelp_Click(i); });
  common::help::SetHelpContextID(this, 400);
  common::help::OnF1(this, [this] { ModHelp::ShowFormHelp(this); });
  common::windows::SetTabOrder({optWelcome[0], optWelcome[1], optWelcome[2], lvwWelcome, cmdOKCancelHelp[0],
                                cmdOKCancelHelp[1], cmdOKCancelHelp[2], cmdOKCancelHelp[3]});
  // Enter presses OK unless the focused button takes it.
  cmdOKCancelHelp[0]->setDefault(true);
}

fWelcome::~fWelcome() = default;

void fWelcome::InitWelcomeForm() {
  MMain::LocalizeFormCaption(this);
  MMain::LocalizeForm(this);
  MMain::ClearToolTips(this);
  // The localised title is saved once, so the open and delete suffixes are always added to the
  // base title and never to each other.
  m_sBaseFrameCaption = fraWelcome->title();
  common::names::NameButtons({optWelcome[0], optWelcome[1], optWelcome[2], cmdOKCancelHelp[0], cmdOKCancelHelp[1],
                              cmdOKCancelHelp[2], cmdOKCancelHelp[3]});
  NameJobList();

  const double w = std::round(twips::FromPixelsX(kPictureWidthPx));
  const double h = std::round(twips::FromPixelsY(kPictureHeightPx));
  // The options keep their y and move to 120 twips right of the picture.
  for (auto* opt : optWelcome) twips::MoveTo(opt, w + 120, twips::FromPixelsY(opt->y()));
  // The job list takes the width the screen has, down to the buttons' row
  // beneath it; its columns scroll inside it.
  const auto layout = [this, w, h](const QSize& room) {
    // The width is the room minus the picture and 360 twips of margins, kept between 4740 and
    // 9480. For example, with a room of 12000 twips and w of 1740, 12000 − 1740 − 360 = 9900,
    // which is clamped to 9480.
    const double frameWidth =
        std::clamp(std::floor(twips::FromPixelsX(room.width()) - w - 360), kButtonsWidth, 2 * kButtonsWidth);
    // The frame starts at 1500, so at this height its bottom lines up with the picture's bottom.
    const double frameHeight = h - 1500;
    twips::Place(fraWelcome, w + 120, 1500, frameWidth, frameHeight);
    twips::Place(lvwWelcome, 120, 240, frameWidth - 240, frameHeight - 360);
    // The button row's right edge lines up with the frame's right edge, 120 twips below the
    // picture.
    twips::MoveTo(fraButtons, w + 120 + frameWidth - kButtonsWidth, h + 120);
    // The dialog's size: the frame plus the picture and margins across, and the picture plus the
    // button row and 600 twips of margins down.
    return QSize(twips::ToPixelsX(frameWidth + w + 360), twips::ToPixelsY(kButtonsHeight + h + 600));
  };
  awbviews::FitOnScreen(*this, *m_body,
                        QSize(twips::ToPixelsX(2 * kButtonsWidth + w + 360),
                              twips::ToPixelsY(kButtonsHeight + h + 600)),
                        layout);
}

void fWelcome::setJobListData(const JobHeaderList& colSavedJobHeaders) {
  m_colHeaders = colSavedJobHeaders;
  m_bHeadersSet = true;
  const int n = FillJobList();
  // With no jobs, open and delete are disabled, so create is checked.
  if (n == 0) optWelcome[0]->setChecked(true);
  optWelcome[1]->setEnabled(n > 0);
  optWelcome[2]->setEnabled(n > 0);
}

int fWelcome::FillJobList() {
  lvwWelcome->clearRows();
  const int n = static_cast<int>(m_colHeaders.Count());
  for (const auto& header : m_colHeaders) {
    // A job another copy has open is listed as such; its key stays its name.
    const QString text = header->HeldBy() ? header->JobName() + MMain::LoadResText(207) : header->JobName();
    // The key is the plain job name, so OK and delete read the name without the suffix for a held
    // job.
    const int row = lvwWelcome->add(header->JobName(), text);
    const QString subItems[] = {header->Address1(), header->ProjectNumber(), header->Description(),
                                header->Technician(), header->JobDate()};
    // Sub-items 1 to 5 fill the columns after the name, in the same order as the headers.
    for (int i = 0; i < 5; ++i) lvwWelcome->setSubItem(row, i + 1, subItems[i]);
  }
  if (n == 0) {
    // With an empty list, the create path disables the frame and the list and sets OK's text.
    optWelcome_Click(0);
  } else {
    UpdateWelcomeOkButton();
    // No job starts out selected, so open and delete need a row to be picked first; OK is then
    // worked out again.
    lvwWelcome->clearSelection();
    lvwWelcome->setCurrentItem(nullptr);
    UpdateWelcomeOkButton();
  }
  return n;
}

bool fWelcome::RowSelected() const {
  const QTreeWidgetItem* current = lvwWelcome->currentItem();
  // A row can be current without being selected, so both must hold.
  return current && current->isSelected();
}

void fWelcome::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show resets the options; later shows keep the choice as it was.
  if (m_bFirstActivation) common::boundary::Run([this] { Form_Activate(); });
}

void fWelcome::Form_Activate() {
  if (!m_bFirstActivation) return;
  m_bFirstActivation = false;
  // The first show always starts on create.
  optWelcome[0]->setChecked(true);
  optWelcome_Click(0);
  UpdateWelcomeOkButton();
}

void fWelcome::optWelcome_Click(int Index) {
  const bool bCreate = optWelcome[0]->isChecked();
  fraWelcome->setEnabled(!bCreate);
  lvwWelcome->setEnabled(!bCreate);
  // OK's text comes from resource 210 + Index: 210 for create, 211 for open, 212 for delete.
  cmdOKCancelHelp[0]->setText(MMain::LoadResText(210 + Index));
  common::names::NameButtons({cmdOKCancelHelp[0]});
  // The selection is cleared, and the frame title rebuilt and the list renamed, only when a row
  // was current.
  if (lvwWelcome->currentItem()) {
    lvwWelcome->clearSelection();
    lvwWelcome->setCurrentItem(nullptr);
    QString caption = m_sBaseFrameCaption;
    if (Index == 1) caption += MMain::LoadResText(205);
    if (Index == 2) caption += MMain::LoadResText(206);
    fraWelcome->setTitle(caption);
    NameJobList();
  }
  UpdateWelcomeOkButton();
}

// The job frame and its list are named by the frame's caption as it reads.
void fWelcome::NameJobList() {
  common::names::NameFrames(this);
  common::names::Name(lvwWelcome, QStringLiteral("lvwWelcome"), fraWelcome->title());
}

void fWelcome::UpdateWelcomeOkButton() {
  // An empty list leaves OK enabled only for create.
  if (lvwWelcome->count() == 0) {
    cmdOKCancelHelp[0]->setEnabled(optWelcome[0]->isChecked());
    return;
  }
  // Open and delete need a selected row; create always enables OK.
  if (optWelcome[1]->isChecked() || optWelcome[2]->isChecked()) cmdOKCancelHelp[0]->setEnabled(RowSelected());
  else cmdOKCancelHelp[0]->setEnabled(true);
}

void fWelcome::cmdOKCancelHelp_Click(int Index) {
  switch (Index) {
    case 0:
      if (optWelcome[0]->isChecked()) {
        m_sJobName.clear();
        m_bOK = true;
        hide();
      } else if (optWelcome[1]->isChecked()) {
        if (!RowSelected()) return;
        m_sJobName = lvwWelcome->key(lvwWelcome->indexOfTopLevelItem(lvwWelcome->currentItem()));
        m_bOK = true;
        hide();
      } else if (optWelcome[2]->isChecked()) {
        if (!RowSelected()) return;
        QString sJobName = lvwWelcome->key(lvwWelcome->indexOfTopLevelItem(lvwWelcome->currentItem()));
        // Message 3004, with text 3005 whose '|' is replaced by the job's name; No is the default
        // answer.
        const int answer =
            MMain::ShowResMessage(3004, MMain::LoadResText(3005).replace(QLatin1Char('|'), sJobName),
                                  platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2);
        if (answer != platform::mr::Yes) return;
        // The dialog stays open with the flag false; this method does not refill the list itself.
        DeleteJobFromDisk.raise(sJobName);
        m_bOK = false;
        repaint();
        UpdateWelcomeOkButton();
      }
      break;
    case 1:
      m_bOK = false;
      hide();
      break;
    case 2: ModHelp::ShowFormHelp(this); break;
    case 3: {
      // The settings dialog lives only for this case; its result is not used here.
      fDlgOptions options(this);
      (void)platform::ShowModal(&options);
      break;
    }
    default: break;
  }
}

Flow fWelcome::ShowModal(IAWBMain& owner) { return awbviews::ShowModalOver(*this, fAWBMain::WidgetOf(owner)); }

bool fWelcome::OKClicked(QString& sJobName) const {
  sJobName = m_sJobName;
  return m_bOK;
}

void fWelcome::Unload() {
  hide();
  // Drops the copy of the saved headers once the dialog is finished.
  m_colHeaders = {};
}

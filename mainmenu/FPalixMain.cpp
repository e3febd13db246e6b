#include "mainmenu/FPalixMain.h"

#include "common/windows/accessible_names.h"
#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "common/windows/twips.h"
#include "common/launch_failure.h"
#include "common/window_classes.h"
#include "mainmenu/MPalixMain.h"
#include "outside/helpers/suite_resources.h"
#include "platform/app.h"
#include "platform/error.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/strings.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using helpers::SuiteResources;

using platform::LoadResString;

namespace {

// The design's places in twips.
constexpr double kClientWidth = 6990;
constexpr double kClientHeight = 6240;
constexpr double kButtonLeft = 1920;
constexpr double kButtonSize = 675;
constexpr double kTextLeft = kButtonLeft + kButtonSize + 135;
constexpr double kTextWidth = kClientWidth - kTextLeft - 120;
// Button tops from the top of the window.
constexpr std::array<double, 6> kButtonTops{630, 1455, 2280, 3120, 3945, 4770};

struct Tool {
  int fileId;    // program file
  int switchId;  // command-line switch
  bool checked;  // uses the LonTalk network interface
};

// Indexed by row; row 3 is empty.
constexpr std::array<Tool, FPalixMain::RowCount> kTools{{
    {205, 211, false},
    {210, 212, true},
    {210, 211, true},
    {0, 0, false},
    {220, 211, false},
    {225, 211, true},
    {215, 211, true},
}};

bool IsRow(int row) { return row >= 0 && row < FPalixMain::RowCount && row != 3; }

// The menu is the program's main window, and a reader names it as one, by
// its title alone. As a dialog a reader read it whole each time it came to
// it, the welcome and every tool's description (some 90 words), after each
// box before the button the keys are on; each description is heard with its
// tool's button instead.
QAccessibleInterface* MenuWindowInterface(const QString&, QObject* object) {
  if (auto* menu = qobject_cast<FPalixMain*>(object)) return new QAccessibleWidget(menu, QAccessible::Window);
  return nullptr;
}

void HearAsMainWindow(FPalixMain* menu) {
  // Asked before the widgets' own: the layer asks the factory installed last first.
  QAccessible::removeFactory(&MenuWindowInterface);
  QAccessible::installFactory(&MenuWindowInterface);
  // An interface the layer made before (as the window was made) goes.
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
  if (face && face->role() != QAccessible::Window) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
}

}  // namespace

FPalixMain::FPalixMain(QWidget* parent) : QDialog(parent) {
  const common::windows::DialogOpening opening(this, "FPalixMain");
  setFixedSize(twips::ToPixelsX(kClientWidth), twips::ToPixelsY(kClientHeight));
  QFont small = font();
  small.setPointSize(8);
  setFont(small);

  picPanel = new QLabel(this);
  picPanel->setObjectName("picPanel");
  twips::Place(picPanel, 0, 0, 1710, kClientHeight);
  // The picture only shows: it takes no focus (a screen reader would say it
  // has the keys). Tab from Exit reaches the topmost tool button and
  // Shift+Tab from there Exit by the tab chain itself, which is what the
  // panel's GotFocus handler did.
  picPanel->setFocusPolicy(Qt::NoFocus);
  picPanel->installEventFilter(this);

  lblIntro = new QLabel(this);
  lblIntro->setObjectName("lblIntro");
  lblIntro->setWordWrap(true);
  lblIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  twips::Place(lblIntro, kButtonLeft, 60, kClientWidth - kButtonLeft - 120, 540);

  cmdExit = new QPushButton(this);
  cmdExit->setObjectName("cmdExit");
  twips::Place(cmdExit, kClientWidth - 120 - 1350, kClientHeight - 120 - 390, 1350, 390);
  cmdExit->setDefault(true);
  cmdExit->installEventFilter(this);
  common::boundary::Connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });

  QWidget* previous = picPanel;
  setTabOrder(cmdExit, picPanel);
  for (std::size_t place = 0; place < DisplayOrder.size(); ++place) {
    const int row = DisplayOrder[place];
    const double top = kButtonTops[place];
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("lblAppName_%1").arg(row));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    twips::Place(name, kTextLeft, top - 15, kTextWidth, 240);
    auto* description = new QLabel(this);
    description->setObjectName(QStringLiteral("lblSelect_%1").arg(row));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    twips::Place(description, kTextLeft, top + 225, kTextWidth, 600);
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("cmdSelect_%1").arg(row));
    twips::Place(button, kButtonLeft, top, kButtonSize, kButtonSize);
    button->setIconSize(QSize(32, 32));
    button->installEventFilter(this);
    common::boundary::Connect(button, &QPushButton::clicked, this, [this, row] { cmdSelect_Click(row); });
    common::boundary::Connect(button, &QPushButton::pressed, this,
                              [this, row] { cmdSelect[row]->setIcon(pressedIcon_[row]); });
    common::boundary::Connect(button, &QPushButton::released, this,
                              [this, row] { cmdSelect[row]->setIcon(normalIcon_[row]); });
    setTabOrder(previous, button);
    previous = button;
    lblAppName[row] = name;
    lblSelect[row] = description;
    cmdSelect[row] = button;
  }

  Form_Load();
}

FPalixMain::~FPalixMain() = default;

void FPalixMain::Form_Load() {
  HearAsMainWindow(this);
  setWindowTitle(LoadResString(101));
  lblIntro->setText(LoadResString(104));
  cmdExit->setText(LoadResString(103));
  common::names::NameButtons({cmdExit});

  {
    const SuiteResources resources;
    picPanel->setPixmap(resources.GetPicture(101, SuiteResources::kPanelKind));
    // The picture shows the suite's name; it passes the focus straight on.
    picPanel->setAccessibleName(QStringLiteral("Palix"));
    for (int row = 0; row < RowCount; ++row) {
      if (!IsRow(row)) continue;
      lblAppName[row]->setText(LoadResString(320 + row));
      // The button shows only a picture: it takes the name of the tool it
      // starts, and is described as the tool is.
      cmdSelect[row]->setAccessibleName(lblAppName[row]->text());
      lblSelect[row]->setText(LoadResString(340 + row));
      cmdSelect[row]->setAccessibleDescription(lblSelect[row]->text());
      const QPixmap picture = resources.GetPicture(10 * row + 201, SuiteResources::kButtonKind);
      const QPixmap pressed = resources.GetPicture(10 * row + 202, SuiteResources::kButtonKind);
      const QPixmap disabled = resources.GetPicture(10 * row + 203, SuiteResources::kButtonKind);
      normalIcon_[row] = QIcon(picture);
      normalIcon_[row].addPixmap(disabled, QIcon::Disabled);
      pressedIcon_[row] = QIcon(pressed);
      pressedIcon_[row].addPixmap(disabled, QIcon::Disabled);
      cmdSelect[row]->setIcon(normalIcon_[row]);
    }
  }

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }

  registration_ = std::make_unique<platform::WindowRegistration>(windowTitle(),
                                                                 QString::fromLatin1(common::windowclass::Menu),
                                                                 [this](bool restore) { BringToFront(restore); });
}

void FPalixMain::InitMainMenu() {
  m_lSelectedTool = -1;
  m_sAppPath = platform::ProgramFolder();
  if (!m_sAppPath.endsWith('/')) m_sAppPath += '/';
}

void FPalixMain::BringToFront(bool restore) {
  if (restore && isMinimized()) showNormal();
  raise();
  activateWindow();
}

void FPalixMain::done(int result) {
  registration_.reset();
  QDialog::done(result);
}

void FPalixMain::cmdSelect_Click(int Index) {
  m_lSelectedTool = Index;
  if (LaunchTool(Index)) cmdExit_Click();
}

void FPalixMain::cmdExit_Click() { done(QDialog::Rejected); }

bool FPalixMain::LaunchTool(int row) {
  if (!IsRow(row)) return false;
  const QString file = LoadResString(kTools[row].fileId);
  const QString toolSwitch = LoadResString(kTools[row].switchId);
  try {
    if (!CheckLonTalkToolRunning(row)) return false;
    // The switch is passed as arguments, never through a shell.
    platform::StartProgram(m_sAppPath + file, toolSwitch.split(' ', Qt::SkipEmptyParts));
    return true;
  } catch (const platform::Error& e) {
    const QString text =
        common::LaunchFailureText(common::SuiteLauncherTexts(QStringLiteral("Main Menu")), e, m_sAppPath + file);
    platform::MsgBox(text, platform::mb::OKOnly, QString::fromLatin1(common::kLaunchFailureTitle), {}, 0, this);
    return false;
  }
}

bool FPalixMain::CheckLonTalkToolRunning(int row) {
  const QCursor savedCursor = cursor();
  m_bLaunchAllowed = true;
  if (IsRow(row) && kTools[row].checked) {
    setCursor(Qt::WaitCursor);
    if (m_lToolTitleCount == 0) {
      try {
        bool ok = false;
        const long count = LoadResString(700).trimmed().toLong(&ok);
        if (ok) m_lToolTitleCount = count;
      } catch (const platform::Error&) {
      }
      if (m_lToolTitleCount > 0) {
        m_asToolTitles = QStringList();
        for (long k = 1; k <= m_lToolTitleCount; ++k) {
          QString title;
          try {
            title = LoadResString(700 + static_cast<int>(k));
          } catch (const platform::Error&) {
          }
          m_asToolTitles.append(title);
        }
      }
    }
    if (m_lToolTitleCount > 0) {
      try {
        MPalixMain::EnumWindows(&MPalixMain::EnumWindowsProc, 0);
      } catch (const std::exception&) {
      }
    }
  }
  setCursor(savedCursor);
  if (!m_bLaunchAllowed) {
    try {
      platform::MsgBox(LoadResString(601), platform::mb::OKOnly + platform::mb::Exclamation, LoadResString(600), {}, 0,
                       this);
    } catch (const platform::Error&) {
    }
  }
  return m_bLaunchAllowed;
}

long FPalixMain::NextEnumWindows(const platform::WindowEntry* lhWnd) {
  if (lhWnd) {
    const QString text = TrimAtNull(lhWnd->title);
    for (const QString& title : m_asToolTitles) {
      if (text != title) continue;
      QString className = lhWnd->className;
      if (!className.isEmpty()) className = TrimAtNull(className);
      if (className.indexOf(QLatin1String("Thunder")) == 0 && className.indexOf(QLatin1String("Main")) > 0) {
        m_bLaunchAllowed = false;
      }
      break;
    }
  }
  return m_bLaunchAllowed ? -1 : 0;
}

QString FPalixMain::TrimAtNull(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(0));
  return nul < 0 ? text : text.left(nul);
}

bool FPalixMain::eventFilter(QObject* watched, QEvent* event) {
  (void)common::boundary::Run([&] {
    if (event->type() == QEvent::FocusIn) {
      if (watched == cmdExit) {
        cmdExit_GotFocus();
      } else if (watched == picPanel) {
        picPanel_GotFocus();
      } else {
        for (int row = 0; row < RowCount; ++row) {
          if (cmdSelect[row] && watched == cmdSelect[row]) cmdSelect_GotFocus(row);
        }
      }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == picPanel) {
      picPanel_Click();
    }
  });
  return QDialog::eventFilter(watched, event);
}

void FPalixMain::cmdExit_GotFocus() { m_bExitHasFocus = true; }

void FPalixMain::cmdSelect_GotFocus(int) { m_bExitHasFocus = false; }

void FPalixMain::picPanel_Click() { m_bExitHasFocus = false; }

void FPalixMain::picPanel_GotFocus() {
  if (m_bExitHasFocus) {
    for (int row : DisplayOrder) {
      if (cmdSelect[row]->isEnabled()) {
        cmdSelect[row]->setFocus(Qt::TabFocusReason);
        return;
      }
    }
  } else {
    cmdExit->setFocus(Qt::BacktabFocusReason);
  }
}

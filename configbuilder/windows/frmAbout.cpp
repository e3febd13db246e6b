/*
 * Builds the about box by hand in twips: an icon, six text labels, a two-line separator, the legal
 * text, and OK and System Info buttons. Form_Load then localises every caption, builds the title
 * and the version text, and calls ArrangeControls, which lays the texts out again so a longer
 * translation pushes the lower ones down and the window grows to fit. System Info looks up the
 * system-information program in the local-machine settings and starts it; any failure there shows
 * a message box instead.
 */
#include "configbuilder/windows/frmAbout.h"

#include "common/windows/controls.h"
#include "common/windows/event_boundary.h"
#include "configbuilder/windows/dialog_places.h"
#include "configbuilder/windows/form_helpers.h"
#include "configbuilder/workspace/modMain.h"
#include "outside/helpers/registry_helper.h"
#include "platform/msgbox.h"
#include "platform/process.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {

using helpers::RegistryHelper;
using twips::Place;

// A label at (left, top) in twips, as wide as its text (wrapped within
// width when one is given).
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width = 0,
                  double height = 0) {
  // Plain text, so a caption containing markup characters shows literally. With a width, the label
  // wraps inside a fixed box; without one, only its position is set.
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  if (width > 0) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(label, left, top, width, height);
  } else {
    twips::MoveTo(label, left, top);
  }
  return label;
}

// The text value of a key below HKLM when it is a text (types 1 and 2).
QString RegisteredText(const QString& key, const QString& name) {
  RegistryHelper reg;
  long error = 0;
  // A failed open or query, or a value of any type other than the two text types, gives an empty
  // string, never an error.
  reg.OpenKey(RegistryHelper::HKEY_LOCAL_MACHINE, key, RegistryHelper::KEY_ALL, error);
  if (error != RegistryHelper::ERROR_SUCCESS) return QString();
  long type = 0;
  QVariant value;
  reg.QueryValue(name, type, value, error);
  if (error != RegistryHelper::ERROR_SUCCESS) return QString();
  if (type != RegistryHelper::REG_SZ && type != RegistryHelper::REG_EXPAND_SZ) return QString();
  return value.toString();
}

}  // namespace

frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
  const common::windows::DialogOpening opening(this, "frmAbout");

  picIcon = new QLabel(this);
  picIcon->setObjectName(QStringLiteral("picIcon"));
  picIcon->setScaledContents(true);
  Place(picIcon, 120, 120, 540, 540);
  // Captions of the form "NNN:text" are replaced from the string table by LocalizeForm in
  // Form_Load; the Version caption has no number and is overwritten there.
  lblProductName = MakeLabel(this, "lblProductName", QStringLiteral("101:Palix Configuration Builder"), 765, 120);
  QFont bold = lblProductName->font();
  bold.setBold(true);
  lblProductName->setFont(bold);
  lblDescription = MakeLabel(this, "lblDescription", QStringLiteral("108:Description"), 765, 405);
  lblVersion = MakeLabel(this, "lblVersion", QStringLiteral("Version"), 765, 690);
  lblCompany = MakeLabel(this, "lblCompany", QStringLiteral("102:Company"), 750, 1065);
  lblCopyright = MakeLabel(this, "lblCopyright", QStringLiteral("106:Copyright"), 765, 1260);
  lblAllRights = MakeLabel(this, "lblAllRights", QStringLiteral("107:All rights"), 750, 1455);
  for (int i = 0; i < 2; ++i) {
    LinSep[i] = new QFrame(this);
    LinSep[i]->setObjectName(QStringLiteral("LinSep%1").arg(i));
    LinSep[i]->setFrameShape(QFrame::HLine);
    LinSep[i]->setFrameShadow(i == 0 ? QFrame::Sunken : QFrame::Plain);
    LinSep[i]->setLineWidth(1);
    Place(LinSep[i], 120, 2370 + 15 * i, 5610, 15);
  }
  LinSep[1]->hide();  // the sunken frame draws both lines of the separator
  lblLegal = MakeLabel(this, "lblLegal", QStringLiteral("109:Legal"), 120, 2505, 5550, 945);
  cmdOK = new QPushButton(QStringLiteral("1401:OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  Place(cmdOK, 3075, 3660, 1260, 345);
  cmdSysInfo = new QPushButton(QStringLiteral("1402:&System Info..."), this);
  cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
  Place(cmdSysInfo, 4470, 3660, 1260, 345);
  setFixedSize(twips::ToPixelsX(5850), twips::ToPixelsY(4125));

  common::boundary::Connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  common::boundary::Connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

  Form_Load();
}

void frmAbout::Form_Load() {
  modMain::LocalizeForm(this);
  // LocalizeForm must come first, because the title is string 1400 followed by the product label's
  // caption as already localised.
  setWindowTitle(modMain::LoadResText(1400) + lblProductName->text());
  lblVersion->setText(modMain::LoadResText(111) + modMain::GetAppVersion() + QLatin1Char('\n') +
                      QLatin1String(FileDescription));
  ArrangeControls();
  dialogs::NameButtons({cmdOK, cmdSysInfo});
  try {
    // Uses the application's icon, or a standard style icon when none is set, drawn at 64 pixels
    // and scaled into the 540-twip box.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_FileDialogDetailedView)
                                                           : QApplication::windowIcon();
    picIcon->setPixmap(icon.pixmap(64, 64));
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
      const QRect area = screen->geometry();
      // Centred on the primary screen's full geometry; with no primary screen the dialog stays
      // where it is.
      move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
  } catch (...) {
    // No icon, or not centred.
  }
}

void frmAbout::ArrangeControls() {
  // The design places, each text moved down as far as the one above it
  // needs (a translation, or a font larger than the design's, takes more
  // room); the window grows to hold them.
  using twips::FromPixelsY;
  // 4965 twips: the window's 5850 less the texts' left edge of 765 and a 120 margin.
  const double textWidth = 5850 - 765 - 120;
  double below = 0;
  const std::pair<QLabel*, double> texts[] = {{lblProductName, 120}, {lblDescription, 405}, {lblVersion, 690},
                                              {lblCompany, 1065},    {lblCopyright, 1260},  {lblAllRights, 1455}};
  for (const auto& [label, designTop] : texts) {
    label->setWordWrap(true);
    // The left edge stays where MakeLabel put it, so Company and All rights keep their 750.
    const double left = twips::FromPixelsX(label->x());
    const double height = FromPixelsY(label->heightForWidth(twips::ToPixelsX(textWidth)));
    // Each text goes at its design top or 60 twips below the previous text's bottom, whichever is
    // lower. Example: if the description wraps to 600 twips at 405, it ends at 1005, so the
    // version moves from 690 to 1065.
    const double top = std::max(designTop, below > 0 ? below + 60 : 0.0);
    Place(label, left, top, textWidth, height);
    below = top + height;
  }
  // The separator stays at its design 2370 unless the last text ends within 120 twips of it.
  const double lineTop = std::max(2370.0, below + 120);
  for (int i = 0; i < 2; ++i) Place(LinSep[i], 120, lineTop + 15 * i, 5610, 15);
  const double legalTop = lineTop + 135;
  const double legalHeight = std::max(945.0, FromPixelsY(lblLegal->heightForWidth(twips::ToPixelsX(5550))));
  Place(lblLegal, 120, legalTop, 5550, legalHeight);
  // The buttons sit 120 twips below the legal text, and never above their design top of 3660.
  const double buttonTop = std::max(3660.0, legalTop + legalHeight + 120);
  Place(cmdOK, 3075, buttonTop, 1260, 345);
  Place(cmdSysInfo, 4470, buttonTop, 1260, 345);
  // The window height only grows: at least the design's 4125, else the buttons' bottom plus 120.
  setFixedSize(twips::ToPixelsX(5850), twips::ToPixelsY(std::max(4125.0, buttonTop + 345 + 120)));
}

void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() { StartSystemInfo(); }

QString frmAbout::SystemInfoPath() {
  QString path;
  try {
    path = RegisteredText(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"));
    if (path.isEmpty()) {
      const QString folder =
          RegisteredText(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"));
      if (!folder.isEmpty()) path = folder + QStringLiteral("/MSINFO32");
    }
  } catch (...) {
    path.clear();
  }
  // A registered path whose file does not exist counts as none.
  if (!path.isEmpty() && !QFileInfo(path).isFile()) path.clear();
  return path;
}

void frmAbout::StartSystemInfo() {
  try {
    // Any exception from looking up or starting the program is reported in a message box using
    // string-table texts 5041 and 5040.
    platform::StartProgram(SystemInfoPath());
  } catch (...) {
    platform::MsgBox(modMain::LoadResText(5041), platform::mb::OKOnly + platform::mb::Information,
                     modMain::LoadResText(5040), QString(), 0, this);
  }
}

/*
 * Builds the start-up window around a workspace frame and registers it under its title, so a later
 * request can restore and raise it. It then opens the file named on the command line in the
 * plug-in manager. The manager clears the workspace on close and again on destruction, and
 * destruction also drops the shared registry.
 */
#include "configbuilder/windows/startup_main_window.h"

#include "configbuilder/workspace/cCmdLine.h"
#include "configbuilder/workspace/modMain.h"
#include "common/startup.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QVBoxLayout>

StartupMainWindow::StartupMainWindow(QWidget* parent)
    : QWidget(parent),
      fraWorkspace(new QFrame(this)),
      m_oPIManager(std::make_unique<cPIManagerCB>()),
      frame_(fraWorkspace) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(modMain::LoadResText(101));
  fraWorkspace->setObjectName(QStringLiteral("fraWorkspace"));
  fraWorkspace->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fraWorkspace);
  resize(760, 520);
  // Un-minimizes only when asked to restore, but always raises and activates the window.
  registration_ = common::RegisterApplicationWindow(windowTitle(), [this](bool restore) {
    if (restore && isMinimized()) showNormal();
    raise();
    activateWindow();
  });
}

StartupMainWindow::~StartupMainWindow() {
  if (m_oPIManager) m_oPIManager->ClearWorkspace(&frame_);
  m_oPIManager.reset();
  modMain::g_oRegistry.reset();
}

void StartupMainWindow::LoadFromCommandLine() {
  const QString file = modMain::g_oCmdLine ? modMain::g_oCmdLine->Filename() : QString();
  // Released even when it names no file.
  modMain::g_oCmdLine.reset();
  if (file.isEmpty()) return;
  const QString full = QFileInfo(file).absoluteFilePath();
  m_oPIManager->PCFSelectionChanged(full, &frame_);
  const auto features = m_oPIManager->PIServer()->Features();
  // Runs the first feature, Item(1), only when a plug-in is ready and offers at least one feature.
  if (m_oPIManager->HasReadyPlugIn() && features && features->Count() > 0)
    m_oPIManager->RunPIFeature(features->Item(1).Index(), &frame_);
}

void StartupMainWindow::ShowNew() {
  auto* w = new StartupMainWindow();
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->LoadFromCommandLine();
  w->show();
}

void StartupMainWindow::closeEvent(QCloseEvent* event) {
  if (m_oPIManager) m_oPIManager->ClearWorkspace(&frame_);
  event->accept();
}

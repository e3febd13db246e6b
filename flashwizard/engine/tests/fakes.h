#pragma once
// Fakes of the parts above the engine: the wizard window and its state manager.
#include "flashwizard/engine/fd_wizard.h"
#include "flashwizard/engine/fd_wizard_state_mgr.h"

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace fdwtest {

struct FakeButton : FDWizardButton {
  bool enabled = false;
  bool isDefault = false;
  int focused = 0;
  void setEnabled(bool e) override { enabled = e; }
  void setDefault(bool d) override { isDefault = d; }
  void SetFocus() override { ++focused; }
};

class FakeWizard : public IFDWizard {
 public:
  // The discovery timer as the wizard window holds it before discovery.
  platform::WindowTimer timer{2000};
  std::map<int, FakeButton> buttons;  // by button number
  int mousePointer = -1;              // the number of the pointer set last
  int shown = 0;
  QStringList fronts;  // "front" or "front restore"
  std::function<void()> onDestroy;

  ~FakeWizard() override {
    if (onDestroy) onDestroy();
  }
  platform::WindowTimer& tmrDiscoveryComplete() override { return timer; }
  FDWizardButton& cmdFDWizard(WizardCmd index) override { return buttons[fdw::Number(index)]; }
  void setMousePointer(MousePointer pointer) override { mousePointer = fdw::Number(pointer); }
  void setS5CancelEnabled(bool enabled) override { s5CancelEnabled = enabled; }
  bool s5CancelEnabled = true;
  void Show() override { ++shown; }
  // The download page: its lines, caption, bar and the confirmation rows
  // (key -> text and first sub-item).
  QStringList s5Lines;
  QString s5Caption;
  float s5Max = 0;
  float s5Value = 0;
  bool s5ProgressEnabled = false;
  std::map<QString, std::pair<QString, QString>> s4Rows;
  QStringList s5Captions;  // every caption set, in order
  std::function<void(const QString&)> onS5Line;
  void addS5StatusLine(const QString& sLine) override {
    s5Lines << sLine;
    if (onS5Line) onS5Line(sLine);
  }
  void setS5SeqCaption(const QString& sCaption) override {
    s5Caption = sCaption;
    s5Captions << sCaption;
  }
  void setS5Progress(float fMax, float fValue) override {
    s5Max = fMax;
    s5Value = fValue;
    if (onProgress) onProgress(fMax, fValue);
  }
  void setS5ProgressEnabled(bool enabled) override { s5ProgressEnabled = enabled; }
  bool s4TargetRow(const QString& sKey, QString& sText, QString& sSubItem1) override {
    auto it = s4Rows.find(sKey);
    if (it == s4Rows.end()) return false;
    sText = it->second.first;
    sSubItem1 = it->second.second;
    return true;
  }
  std::function<void(float, float)> onProgress;
  void bringToFront(bool restore) override { fronts << (restore ? "front restore" : "front"); }
};

class FakeWizardStateMgr : public IFDWizardStateMgr {
 public:
  std::weak_ptr<CFDStateMgr> initWith;
  int inits = 0;
  QStringList statusLines;
  std::function<void()> onDestroy;

  ~FakeWizardStateMgr() override {
    if (onDestroy) onDestroy();
  }
  void Init(const std::shared_ptr<CFDStateMgr>& oFDStateMgr) override {
    ++inits;
    initWith = oFDStateMgr;
  }
  void AddWizardStatusLine(const QString& sLine) override { statusLines << sLine; }
  void UncheckTargetsNotIn(const std::shared_ptr<flashsvc::DeviceCollection>& oDevices) override {
    uncheckedAgainst.push_back(oDevices);
  }
  std::vector<std::shared_ptr<flashsvc::DeviceCollection>> uncheckedAgainst;
  // Every device reads as this status unless listed by device ID.
  QString deviceStatus = "Available";
  std::map<QString, QString> deviceStatuses;
  QString ReadDeviceStatus(const QString& sDeviceID, const QString&) override {
    auto it = deviceStatuses.find(sDeviceID);
    return it == deviceStatuses.end() ? deviceStatus : it->second;
  }
  QList<int> morphs;
  void MorphStep5Buttons(int eStep5Morph) override { morphs << eStep5Morph; }
  bool serverFound = false;
  void setPalixServerFound(bool bFound) override { serverFound = bFound; }
};

}  // namespace fdwtest

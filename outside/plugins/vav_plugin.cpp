#include "outside/plugins/vav_plugin.h"

#include "platform/error.h"

#include <QFileInfo>

namespace plugins::vav {

VavPlugIn::VavPlugIn(const PlugInInfo& info) : programIdInfo_(info.ProgramIdInfo()), helpFile_(info.HelpFile()) {
  if (programIdInfo_) model_ = Model::Find(programIdInfo_->Item(QStringLiteral("Model")).Value());
}

PlugInFeatureList VavPlugIn::Features() const {
  PlugInFeatureList list;
  list.Add(PlugInFeature(EditValues, QStringLiteral("Edit &Configuration Values"),
                         QStringLiteral("Shows the controller's configuration values and lets you change them")));
  list.Add(PlugInFeature(Summary, QStringLiteral("&Summary"),
                         QStringLiteral("Sums up the configuration file and the controller it is for")));
  return list;
}

void VavPlugIn::RunFeature(int index, const QString& path) {
  if (index != EditValues && index != Summary) return;
  if (!model_) return;
  if (path != path_ || !configuration_) {
    path_ = path;
    configuration_.reset();
    problem_.clear();
    try {
      configuration_ = Configuration::Read(path, *model_);
      problem_ = configuration_->OrderProblem();
    } catch (const std::exception&) {
      problem_ = platform::ErrorText(platform::CurrentError());
    }
  }
  feature_ = index;
  FeatureRun.raise();
  Changed.raise();
}

void VavPlugIn::SetWorkspaceCaption(const QString& caption) {
  caption_ = caption;
  Changed.raise();
}

void VavPlugIn::ClearWorkspace() {
  feature_ = None;
  path_.clear();
  configuration_.reset();
  problem_.clear();
  Changed.raise();
}

bool VavPlugIn::setValue(const QString& name, const QString& text) {
  if (!configuration_) return false;
  QString why;
  bool ok = configuration_->setValue(name, text, &why);
  if (ok && configuration_->modified()) {
    try {
      configuration_->Save(path_);
    } catch (const std::exception&) {
      why = platform::ErrorText(platform::CurrentError());
      ok = false;
    }
  }
  problem_ = ok ? configuration_->OrderProblem() : why;
  Changed.raise();
  return ok;
}

QString VavPlugIn::SummaryText() const {
  QStringList lines;
  lines << QStringLiteral("File: %1").arg(QFileInfo(path_).fileName());
  lines << QStringLiteral("Folder: %1").arg(QFileInfo(path_).absolutePath());
  lines << QStringLiteral("Program ID: %1").arg(programIdInfo_->ProgramID());
  lines << QStringLiteral("Device type: %1").arg(programIdInfo_->DeviceType());
  lines << QStringLiteral("Firmware revision: %1").arg(programIdInfo_->FirmwareRev());
  if (model_) lines << QStringLiteral("Model: %1 (%2)").arg(model_->name, model_->description);
  if (!configuration_) {
    lines << QStringLiteral("The file cannot be opened: %1").arg(problem_);
    return lines.join(QLatin1Char('\n'));
  }
  int kept = 0;
  int changedFromDefault = 0;
  for (const Configuration::Line& l : configuration_->lines()) {
    if (l.definition < 0) {
      ++kept;
      continue;
    }
    const ValueDefinition& def = model_->values[l.definition];
    if (l.text != QString::number(def.defaultValue, 'f', def.decimals)) ++changedFromDefault;
  }
  lines << QStringLiteral("Configuration values: %1, %2 set apart from the default")
               .arg(model_->values.size())
               .arg(changedFromDefault);
  if (kept > 0) lines << QStringLiteral("Values of other controllers kept as they are: %1").arg(kept);
  lines << QStringLiteral("Airflow: %1 to %2 cfm")
               .arg(configuration_->text(QStringLiteral("MinAirflow")),
                    configuration_->text(QStringLiteral("MaxAirflow")));
  if (configuration_->value(QStringLiteral("MinAirflow")) > configuration_->value(QStringLiteral("MaxAirflow")))
    lines << QStringLiteral("Warning: the minimum airflow setpoint is above the maximum.");
  return lines.join(QLatin1Char('\n'));
}

}  // namespace plugins::vav

namespace plugins {

std::shared_ptr<DevicePlugIn> CreateBuiltInPlugIn(const PlugInInfo& info) {
  if (info.Id().compare(QLatin1String("PalixVAV"), Qt::CaseInsensitive) == 0)
    return std::make_shared<vav::VavPlugIn>(info);
  return nullptr;
}

QString WorkspaceClassOf(const QString& plugInId) {
  if (plugInId.compare(QLatin1String("PalixVAV"), Qt::CaseInsensitive) == 0)
    return QString::fromLatin1(vav::kWorkspaceClass);
  return QString();
}

}  // namespace plugins

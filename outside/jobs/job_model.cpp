#include "outside/jobs/job_model.h"

#include "outside/jobs/job_file.h"
#include "outside/jobs/job_store.h"
#include "platform/error.h"

#include <QDir>
#include <QSaveFile>

namespace jobs {

// --- Outlets and valves ---------------------------------------------------

void OutletList::setCount(int count) {
  if (count < 0) platform::Raise(platform::err::InvalidProcedureCall);
  while (outlets_.Count() > count) outlets_.Remove(outlets_.Count());
  while (outlets_.Count() < count)
    outlets_.Add(std::make_shared<jobs::Outlet>(static_cast<short>(outlets_.Count() + 1)));
}

void WaterData::setValveCount(int count) {
  if (count < 0) platform::Raise(platform::err::InvalidProcedureCall);
  while (valves_.Count() > count) valves_.Remove(valves_.Count());
  while (valves_.Count() < count) valves_.Add(std::make_shared<WaterValve>());
}

// --- Devices ---------------------------------------------------------------

JobDevice::JobDevice(QString neuronId, QString programId, QString name, bool isVAV, bool isOnline)
    : neuronId_(std::move(neuronId)),
      programId_(std::move(programId)),
      name_(std::move(name)),
      isVAV_(isVAV),
      isOnline_(isOnline) {}

std::shared_ptr<JobDevice> JobDeviceList::Item(const QString& neuronId) const { return byNeuronId_.value(neuronId); }

std::shared_ptr<JobDevice> JobDeviceList::Add(const QString& neuronId, const QString& programId,
                                              const QString& deviceName, bool isVAV, bool isOnline) {
  if (auto stored = Item(neuronId)) {
    stored->programId_ = programId;
    stored->name_ = deviceName;
    stored->isVAV_ = isVAV;
    stored->isOnline_ = isOnline;
    return stored;
  }
  devices_.push_back(std::make_shared<JobDevice>(neuronId, programId, deviceName, isVAV, isOnline));
  byNeuronId_.insert(neuronId, devices_.back());
  return devices_.back();
}

JobDeviceCollection JobDeviceList::VAVDevices() const {
  JobDeviceCollection out;
  for (const auto& d : devices_)
    if (d->IsVAV()) out.push_back(d);
  return out;
}

JobDeviceCollection JobDeviceList::OtherDevices() const {
  JobDeviceCollection out;
  for (const auto& d : devices_)
    if (!d->IsVAV()) out.push_back(d);
  return out;
}

// --- Groups ----------------------------------------------------------------

JobDeviceCollection JobGroup::Devices() const {
  JobDeviceCollection out;
  if (auto devices = devices_.lock())
    for (const auto& d : devices->devices_)
      if (d->groupName_ == name_) out.push_back(d);
  return out;
}

void JobGroup::AddDevice(const std::shared_ptr<JobDevice>& device) {
  if (device) device->groupName_ = name_;
}

void JobGroup::RemoveDevice(const QString& neuronId) {
  if (auto devices = devices_.lock())
    if (auto d = devices->Item(neuronId); d && d->groupName_ == name_) d->groupName_.clear();
}

std::shared_ptr<JobGroup> JobGroupList::Item(const QString& name) const {
  for (const auto& g : groups_)
    if (g->Name() == name) return g;
  return nullptr;
}

std::shared_ptr<JobGroup> JobGroupList::Add(const QString& name) {
  if (name.isEmpty()) platform::Raise(platform::err::InvalidProcedureCall);
  if (auto g = Item(name)) return g;
  groups_.push_back(std::make_shared<JobGroup>(name, devices_));
  return groups_.back();
}

void JobGroupList::Remove(const QString& name) {
  for (auto it = groups_.begin(); it != groups_.end(); ++it) {
    if ((*it)->Name() != name) continue;
    for (const auto& d : (*it)->Devices()) d->groupName_.clear();
    groups_.erase(it);
    return;
  }
}

// --- The job ---------------------------------------------------------------

Job::Job(QString jobsFolder) : folder_(std::move(jobsFolder)) {}

QString Job::FilePath() const {
  if (!IsPlainJobName(header_->JobName())) return QString();
  return JobFilePath(folder_, header_->JobName());
}

namespace {

bool WriteAtomically(const QString& path, const QByteArray& bytes, QString* whyNot) {
  QSaveFile file(path);
  const auto failed = [&] {
    if (whyNot) *whyNot = file.errorString();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return failed();
  if (file.write(bytes) != bytes.size()) {
    failed();
    file.cancelWriting();
    return false;
  }
  return file.commit() || failed();
}

}  // namespace

bool Job::Save(QString* whyNot) const {
  if (!IsPlainJobName(header_->JobName())) {
    if (whyNot) *whyNot = QStringLiteral("\"%1\" cannot be the name of a job file.").arg(header_->JobName());
    return false;
  }
  return WriteAtomically(FilePath(), WriteJobFile(*this), whyNot);
}

QString Job::ReportPath() const {
  if (!IsPlainJobName(header_->JobName())) return QString();
  return QDir(folder_).filePath(header_->JobName() + QStringLiteral(" Report.txt"));
}

bool Job::CreateReport(QString* whyNot) const {
  const QString path = ReportPath();
  if (path.isEmpty()) {
    if (whyNot) *whyNot = QStringLiteral("\"%1\" cannot be the name of a file.").arg(header_->JobName());
    return false;
  }
  return WriteAtomically(path, JobReportText(*this).toUtf8(), whyNot);
}

}  // namespace jobs

#include "outside/plugins/vav_plugin.h"

#include "platform/error.h"
#include "platform/file_lock.h"

#include <QFileInfo>
#include <QHash>
#include <cerrno>

namespace plugins::vav {

namespace {

// How long a change waits for the lock of its file: another copy holds it
// only while it reads the file again and writes it.
constexpr int kWriteLockWaitMs = 2000;

// Whether a lock was refused by the folder's file system for every copy (a
// network share without lock service), not by another holder.
bool GivesNoLocks(const platform::FileLock& lock) {
  if (lock.locked() || lock.heldElsewhere()) return false;
  for (const int error : {ENOLCK, EIO, ENOTSUP, EOPNOTSUPP, ENOSYS, EINVAL})
    if (lock.errorNumber() == error) return true;
  return false;
}

}  // namespace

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
    toldNoLocks_ = false;
    configuration_.reset();
    held_.reset();
    problem_.clear();
    try {
      configuration_ = Configuration::Read(path, *model_, &heldBytes_);
      held_ = configuration_;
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
  toldNoLocks_ = false;
  configuration_.reset();
  held_.reset();
  heldBytes_.clear();
  problem_.clear();
  Changed.raise();
}

bool VavPlugIn::setValue(const QString& name, const QString& text) {
  if (!configuration_) return false;
  QString why;
  QString told;
  bool ok = configuration_->setValue(name, text, &why);
  if (ok && configuration_->modified()) ok = writeFile(name, &why, &told);
  const QString order = configuration_->OrderProblem();
  problem_ = ok ? (told.isEmpty() ? order : order.isEmpty() ? told : told + QLatin1Char(' ') + order) : why;
  Changed.raise();
  return ok;
}

bool VavPlugIn::writeFile(const QString& name, QString* why, QString* told) {
  const QString fileName = QFileInfo(path_).fileName();
  // Read again and written under the file's lock: another copy's change
  // waits for this write and is made on it, never written over it. The lock
  // is that of the file the path leads to, so a copy that opened it through
  // a link meets the others; lock files of a shared folder are as open to
  // its users as its files are.
  const QString resolved = QFileInfo(path_).canonicalFilePath();
  platform::FileLock lock(resolved.isEmpty() ? path_ : resolved, kWriteLockWaitMs, 0666);
  // The lock file goes with the write: nothing but the file stays in its
  // folder (a copy waiting meanwhile takes the lock on a new lock file).
  struct LetGo {
    platform::FileLock& lock;
    ~LetGo() { (void)lock.removeLockFile(); }
  } letGo{lock};
  // A folder that gives no locks (a share without lock service) refuses
  // every copy alike: the change is written once the file has been read
  // again, as another copy's change made before it stays; the technician is
  // told so once for the file.
  // (The lock file it made for a lock refused so goes with the refusal.)
  const bool noLocks = GivesNoLocks(lock);
  if (!lock.locked() && !noLocks) {
    *why = QStringLiteral(
               "%1 could not be locked before the change was written over it, so it was not written (it is kept "
               "here and written with the next change): %2")
               .arg(fileName, lock.error());
    return false;
  }
  QByteArray found;
  std::optional<Configuration> there;
  try {
    there = Configuration::Read(path_, *model_, &found);
  } catch (const std::exception&) {
    *why = QStringLiteral(
               "%1 could not be read again before the change was written over it (%2), so nothing was written: "
               "the change is kept here and written with the next change.")
               .arg(fileName, platform::CurrentError().description());
    return false;
  }
  ReadAgain.raise();
  bool made = true;
  if (found != heldBytes_) {
    // Another program's version: what it set stays, the values changed here
    // are made on it.
    QStringList taken;
    QHash<const Configuration::Line*, QString> over;
    QStringList notMade;
    QList<const Configuration::Line*> mine;
    for (const Configuration::Line& l : configuration_->lines()) {
      if (l.definition < 0) continue;
      const ValueDefinition& def = model_->values[l.definition];
      const QString before = held_->text(l.name);
      const QString theirs = there->text(l.name);
      const auto shown = [&def](const QString& value) {
        return def.unit.isEmpty() ? value : value + QLatin1Char(' ') + def.unit;
      };
      if (l.text == before) {
        if (theirs != before) taken << QStringLiteral("%1 %2").arg(def.caption, shown(theirs));
        continue;
      }
      if (theirs != before && theirs != l.text)
        over.insert(&l, QStringLiteral("%1 (%2 there, %3 now)").arg(def.caption, shown(theirs), shown(l.text)));
      mine << &l;
    }
    held_ = there;
    heldBytes_ = found;
    // Twice: a pair's order may take the other value of the pair first.
    for (int pass = 0; pass < 2; ++pass) {
      QList<const Configuration::Line*> left;
      for (const Configuration::Line* l : mine) {
        QString whyNot;
        if (!there->setValue(l->name, l->text, &whyNot)) {
          left << l;
          if (pass == 1) {
            notMade << whyNot;
            if (l->name == name) made = false;
          }
        }
      }
      mine = left;
    }
    *told = QStringLiteral(
                "%1 had been changed by another program since it was read here: it was read again, and "
                "the changes made here were made on it.")
                .arg(fileName);
    if (!taken.isEmpty()) *told += QStringLiteral(" Taken from the file: %1.").arg(taken.join(QStringLiteral(", ")));
    // Told in the file's order, for the changes that were made.
    QStringList overMade;
    for (const Configuration::Line& l : configuration_->lines())
      if (over.contains(&l) && !mine.contains(&l)) overMade << over.value(&l);
    if (!overMade.isEmpty())
      *told += QStringLiteral(" Set here over the other program's value: %1.").arg(overMade.join(QStringLiteral(", ")));
    if (!notMade.isEmpty()) *told += QStringLiteral(" Not made: %1").arg(notMade.join(QLatin1Char(' ')));
    configuration_ = std::move(there);
  }
  if (configuration_->modified()) {
    try {
      configuration_->Save(path_, /*underLock=*/lock.locked());
    } catch (const std::exception&) {
      *why = (told->isEmpty() ? QString() : *told + QLatin1Char(' ')) + platform::ErrorText(platform::CurrentError());
      return false;
    }
    held_ = configuration_;
    heldBytes_ = configuration_->bytes();
  }
  if (noLocks && !toldNoLocks_) {
    toldNoLocks_ = true;
    const QString note =
        QStringLiteral(
            "The folder of %1 gives no locks (%2): each change is written once the file has been read again, but "
            "one another copy writes at the same moment may be lost.")
            .arg(fileName, lock.reason());
    *told = told->isEmpty() ? note : *told + QLatin1Char(' ') + note;
  }
  if (!made) *why = *told;
  return made;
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

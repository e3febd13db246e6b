/*
 * Simulates a network of devices described by a JSON file and writes the devices' changes back
 * into that file. Loading picks a source path (environment, then settings, then the demo), copies
 * it once into a per-user file, parses it and indexes the devices by Neuron ID and device ID. Each
 * management operation traces a message, paces by the channel's transfer time, applies the
 * device's injected faults and reports the changed member paths to changed(). For a network opened
 * from a file, save() merges those paths into the file under a lock. The merge is three-way:
 * editDevice keeps a copy of each device as it agreed with the file before it may change, and save
 * compares against that copy. ImageTransfer holds only a weak reference to its network; it takes
 * sendBlock calls in order and then one finish.
 */
#include "outside/lonsim/network.h"

#include "outside/lonsim/description.h"
#include "outside/lonsim/vav_box.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/json.h"
#include "platform/process_state.h"
#include "platform/registry.h"
#include "platform/whole_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtDebug>
#include <zlib.h>

namespace lonsim {

namespace {

// Where the LonTalk settings keep the description's path (HKCU).
constexpr const char* kSettingsKey = "Software\\Holmak\\LonTalk";
constexpr const char* kSettingsValue = "NetworkDescription";

// Steps of the Neuron and host image transfers: a fault naming one of these is decided per block
// by ImageTransfer::sendBlock, not per message.
const QString kNeuronStep = QStringLiteral("NeuronDownload");
const QString kHostStep = QStringLiteral("HostDownload");

// The process's current network (Network::Current / SetCurrent).
std::shared_ptr<Network> g_current;
// The first lambda reports whether a current network is held, the second drops it.
const platform::state::Registration kCurrentState(
    "lonsim network", platform::state::Kind::MustEnd, [] { return g_current != nullptr; }, [] { g_current.reset(); });

// Every fault time, trace time and pacing slice is measured on this one clock, so they compare
// with each other.
std::int64_t NowMs() { return platform::CurrentClock().elapsedMs(); }

// Splits an ID into two-character groups for messages: "0123AB" gives "01-23-AB"; an odd last
// character is dropped, so an 11-character ID shows only its first 10.
QString Pairs(const QString& neuronId) {
  QStringList pairs;
  for (int i = 0; i + 1 < neuronId.size(); i += 2) pairs << neuronId.mid(i, 2);
  return pairs.join('-');
}

// CRC-32 (zlib's) of data, continued from crc (0 to begin).
quint32 Crc32(quint32 crc, const QByteArray& data) {
  return static_cast<quint32>(
      crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

// A missing file raises FileNotFound before opening, so it is told apart from one that exists but
// cannot be opened (PathFileAccess with Qt's reason).
QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  if (!f.exists()) platform::Raise(platform::err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
  if (!f.open(QIODevice::ReadOnly))
    platform::Raise(platform::err::PathFileAccess,
                    QStringLiteral("Path/File access error: %1: %2").arg(path, f.errorString()));
  return f.readAll();
}

// The parent folder is created first, so the first user copy can be written under a data folder
// that does not exist yet.
void WriteFileBytes(const QString& path, const QByteArray& bytes, const platform::WholeFileOptions& options = {}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  platform::WriteWholeFile(path, bytes, options);
}

// Takes the last two characters as hex: a program ID ending "0A" gives 10; anything that does not
// parse gives 0. This is byte 3 of the QueryStatus reply.
int ModelByte(const QString& programId) {
  bool ok = false;
  const int v = programId.right(2).toInt(&ok, 16);
  return ok ? v : 0;
}

// The member paths reported as changed by mode, link and Neuron image operations.
const QStringList kModeMembers = {QStringLiteral("mode"), QStringLiteral("subMode")};
const QStringList kLinkMembers = {QStringLiteral("onLink"), QStringLiteral("mode"), QStringLiteral("subMode"),
                                  QStringLiteral("deviceId")};
const QStringList kNeuronImageMembers = {QStringLiteral("image"), QStringLiteral("firmwareRevision"),
                                         QStringLiteral("mode"), QStringLiteral("subMode")};

// "2.15" gives the bytes 2 and 15; a missing part stays 0, a part that is not a number gives 0,
// and each value keeps only its low 8 bits, so "300" gives 44.
QByteArray RevisionBytes(const QString& revision) {
  const QStringList parts = revision.split('.');
  QByteArray b(2, '\0');
  for (int i = 0; i < 2 && i < parts.size(); ++i) b[i] = static_cast<char>(parts[i].toInt() & 0xFF);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

Network::Network(Loaded&& loaded)
    : filePath_(std::move(loaded.filePath)),
      name_(std::move(loaded.name)),
      writeBack_(!filePath_.isEmpty()),
      channel_(loaded.channel),
      noAnswerTimeoutMs_(loaded.noAnswerTimeoutMs),
      interfaces_(std::move(loaded.interfaces)),
      serviceFaults_(std::move(loaded.serviceFaults)),
      nextDeviceId_(loaded.nextDeviceId),
      extra_(std::move(loaded.extra)) {
  // Each device is shared-owned, so the Device pointers held by the indexes and by callers stay
  // valid when devices_ grows.
  for (Device& d : loaded.devices) devices_.append(std::make_shared<Device>(std::move(d)));
  // The indexes must be built before the fault setup below or any lookup runs.
  reindex();
  // loadedMs_ is the zero point for faults with no step, here and in startOf.
  loadedMs_ = NowMs();
  // "Stops answering after" with no step counts from now.
  for (const auto& d : devices_)
    if (d->faults.stopsAnsweringStep.isEmpty() && d->faults.stopsAnsweringAfterMs >= 0)
      d->quietFor(loadedMs_ + d->faults.stopsAnsweringAfterMs, d->faults.recoversAfterMs);
}

Network::~Network() = default;

// No file path is set, so changed() and save() return at once: a network loaded from bytes never
// writes anything.
std::shared_ptr<Network> Network::FromBytes(const QByteArray& bytes, const QString& name) {
  Loaded loaded = ParseDescription(bytes, name);
  return std::make_shared<Network>(std::move(loaded));
}

// The absolute path is kept so later saves reach the same file whatever the working folder
// becomes.
std::shared_ptr<Network> Network::OpenFile(const QString& path) {
  Loaded loaded = ParseDescription(ReadFileBytes(path), path);
  loaded.filePath = QFileInfo(path).absoluteFilePath();
  return std::make_shared<Network>(std::move(loaded));
}

QString Network::DemoDescriptionPath() { return platform::ProgramFolder() + QStringLiteral("/demo/network.json"); }

// An environment value wins over the stored setting, which wins over the demo; a value of only
// whitespace counts as unset.
QString Network::SourceDescriptionPath() {
  const QString env = qEnvironmentVariable("PALIX_NETWORK").trimmed();
  if (!env.isEmpty()) return env;
  const QString setting =
      platform::RegistryStore().StringValue(platform::Hive::HKCU, kSettingsKey, kSettingsValue).trimmed();
  if (!setting.isEmpty()) return setting;
  return DemoDescriptionPath();
}

// The demo's copy has a fixed name. Any other source gets networks/<base name>-<first 8 hex digits
// of the SHA-1 of its cleaned absolute path>.json, so two sources with the same file name in
// different folders get separate copies. XDG_DATA_HOME is used only when it is an absolute path.
QString Network::UserCopyPath(const QString& sourcePath) {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
  const QString base = data + QStringLiteral("/palix");
  const QString source = QFileInfo(sourcePath).absoluteFilePath();
  const QString demo = QFileInfo(DemoDescriptionPath()).absoluteFilePath();
  if (QDir::cleanPath(source) == QDir::cleanPath(demo)) return base + QStringLiteral("/network.json");
  const QByteArray hash =
      QCryptographicHash::hash(QDir::cleanPath(source).toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
  QString stem = QFileInfo(source).completeBaseName();
  if (stem.isEmpty()) stem = QStringLiteral("network");
  return base + QStringLiteral("/networks/") + stem + '-' + QString::fromLatin1(hash) + QStringLiteral(".json");
}

// An existing copy is returned as it is and never refreshed from the source. The source is parsed
// before copying, and a parse failure raises, so no copy is made of a description that does not
// load.
QString Network::EnsureUserCopy(const QString& sourcePath) {
  const QString copy = UserCopyPath(sourcePath);
  if (QFileInfo::exists(copy)) return copy;
  const QByteArray bytes = ReadFileBytes(sourcePath);
  ParseDescription(bytes, sourcePath);  // only a description that loads is copied
  WriteFileBytes(copy, bytes);
  return copy;
}

std::shared_ptr<Network> Network::OpenDefault() { return OpenFile(EnsureUserCopy(SourceDescriptionPath())); }

// The default is opened on first use. If opening raises, g_current stays empty and the next call
// tries again.
std::shared_ptr<Network> Network::Current() {
  if (!g_current) g_current = OpenDefault();
  return g_current;
}

void Network::SetCurrent(std::shared_ptr<Network> network) { g_current = std::move(network); }

// ---------------------------------------------------------------------------
// Write-back

QJsonObject Network::toJson() const {
  // Starting from extra_ keeps the members the loader did not take; the members set below replace
  // any of the same name in it.
  QJsonObject o = extra_;
  o["format"] = 1;
  o["channel"] = QJsonObject{{"type", channel_.type}, {"bitRate", channel_.bitRate}};
  o["noAnswerTimeoutMs"] = noAnswerTimeoutMs_;
  QJsonArray ifs;
  for (const NetworkInterface& ni : interfaces_) ifs.append(InterfaceToJson(ni));
  o["interfaces"] = ifs;
  QJsonArray devs;
  for (const auto& d : devices_) devs.append(DeviceToJson(*d));
  o["devices"] = devs;
  // Faults and nextDeviceId are written only when they hold something, so a description without
  // them stays without them.
  const QJsonObject faults = ServiceFaultsToJson(serviceFaults_);
  if (!faults.isEmpty()) o["faults"] = faults;
  if (nextDeviceId_ > 0) o["nextDeviceId"] = nextDeviceId_;
  return o;
}

// An empty neuronId saves every device; otherwise only the one named.
void Network::save(const QString& neuronId) {
  if (filePath_.isEmpty()) return;
  // A lock the kernel drops with its holder: a writer that died holding it
  // (or while taking it) never blocks this one.
  const platform::FileLock lock(filePath_, 10000);
  // If the lock is not taken in time, the save raises PathFileAccess and the file is left as it
  // was.
  if (!lock.locked())
    platform::Raise(platform::err::PathFileAccess,
                    QStringLiteral("Path/File access error: %1: the file is locked by another program").arg(filePath_));

  // Read the file again and take into it only what this program changed.
  QJsonObject top;
  bool whole = false;
  QFile f(filePath_);
  // A file that cannot be opened (one that was removed, say) is written whole from this program's
  // view.
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = f.readAll();
    f.close();
    // Merge only into what the loader itself would take: JSON that is not a
    // description (an object of another shape included) is damaged.
    QString damage;
    try {
      // The parse only checks the file: its result is dropped, and top is read from the raw bytes
      // so that members the loader ignores are kept in the file.
      ParseDescription(bytes, filePath_);
      top = QJsonDocument::fromJson(bytes).object();
    } catch (const platform::Error& e) {
      damage = e.description();
    }
    if (!damage.isEmpty()) {
      // Someone damaged the file: keep it aside rather than overwrite it.
      // A name no earlier damaged copy has; a copy that cannot be moved
      // aside is not overwritten either.
      const QString stem = filePath_ + QStringLiteral(".damaged-") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
      QString aside = stem;
      // If the timestamped name is taken, "-2", "-3" and so on are tried until a free name is
      // found.
      for (int n = 2; QFileInfo::exists(aside); ++n) aside = stem + QStringLiteral("-%1").arg(n);
      // If the move fails, the save raises before writing, so the damaged file is never
      // overwritten.
      if (!QFile::rename(filePath_, aside))
        platform::Raise(
            platform::err::PathFileAccess,
            QStringLiteral("Path/File access error: %1 could not be read and could not be kept aside").arg(filePath_));
      qWarning().noquote() << QStringLiteral("%1 could not be read (%2); it was kept as %3 and written anew")
                                  .arg(filePath_, damage, aside);
      whole = true;
    }
  } else {
    whole = true;
  }
  // After a whole write the file holds exactly this program's view, so every device agrees with it
  // and its set paths are cleared.
  if (whole) {
    WriteFileBytes(filePath_, QJsonDocument(toJson()).toJson(QJsonDocument::Indented), {.underLock = true});
    for (const auto& d : devices_) agreeWithFile(*d);
    return;
  }

  // A Neuron ID that names no device leaves no targets; the file is still rewritten with the next
  // device ID.
  QList<Device*> targets;
  if (neuronId.isEmpty()) {
    for (const auto& d : devices_) targets << d.get();
  } else if (Device* d = editDevice(neuronId)) {
    targets << d;
  }
  QJsonArray devs = top.value(QLatin1String("devices")).toArray();
  const auto neuronIdOf = [&](qsizetype at) {
    return devs.at(at).toObject().value(QLatin1String("neuronId")).toString();
  };
  // A write of many devices finds their entries through one index of the
  // file's (the first entry of a Neuron ID); a write of one looks through them.
  QHash<QString, qsizetype> entries;
  // The index is filled from the last entry to the first, so when a Neuron ID appears twice the
  // first entry's position is the one kept.
  if (targets.size() > 1) {
    entries.reserve(devs.size());
    for (qsizetype at = devs.size() - 1; at >= 0; --at) entries.insert(neuronIdOf(at).toUpper(), at);
  }
  // Both ways match Neuron IDs case-insensitively, so "01ab…" in the file finds "01AB…" here.
  const auto entryOf = [&](const QString& nid) -> qsizetype {
    if (targets.size() > 1) return entries.value(nid.toUpper(), -1);
    for (qsizetype at = 0; at < devs.size(); ++at)
      if (neuronIdOf(at).compare(nid, Qt::CaseInsensitive) == 0) return at;
    return -1;
  };
  QList<QPair<Device*, std::optional<Device>>> written;  // the device as the file now holds it (none: as it is)
  for (Device* d : targets) {
    const QJsonObject mine = DeviceToJson(*d);
    const auto agreed = agreed_.constFind(d->neuronId);
    // With no agreed copy, the device was never handed out for change, so mine is its own base and
    // only its set paths count. An empty agreed copy marks a device added here, and an empty base
    // makes all of it count as changed. Otherwise the copy made before the change is the base.
    const QJsonObject base = agreed == agreed_.cend() ? mine : *agreed ? DeviceToJson(**agreed) : QJsonObject();
    const QSet<QString> set = set_.value(d->neuronId);
    // A negative position means the file has no entry for this Neuron ID.
    const qsizetype at = entryOf(d->neuronId);
    if (at < 0) {
      // Not in the file (another program took it out, or this one added it):
      // one that this program changed comes back whole, as an entry cannot
      // stand in part; one it did not change stays out.
      if (mine == base && set.isEmpty()) continue;
      // The whole device goes in, and nothing is read back for it: the view already holds what was
      // written.
      devs.append(mine);
      written.append({d, std::nullopt});
      continue;
    }
    QJsonObject entry = devs[at].toObject();
    // TakeDeviceChanges edits the file's entry in place from the base, this program's view and the
    // set paths.
    TakeDeviceChanges(entry, base, mine, set);
    // Read as the loader will (and nothing written that it would refuse).
    written.append({d, ParseDeviceEntry(entry, filePath_, static_cast<int>(at))});
    devs[at] = entry;
  }
  top["devices"] = devs;
  // Device IDs handed out by either program stay behind the next one.
  nextDeviceId_ = std::max(nextDeviceId_, top.value(QLatin1String("nextDeviceId")).toInt());
  if (nextDeviceId_ > 0) top["nextDeviceId"] = nextDeviceId_;
  WriteFileBytes(filePath_, QJsonDocument(top).toJson(QJsonDocument::Indented), {.underLock = true});

  // This program's view takes what another program changed in the devices
  // it wrote, so that it shows it and never writes it back old.
  bool reindexed = false;
  // A device read back from its merged entry takes the file's values but keeps its runtime state.
  // If its device ID changed, the indexes are rebuilt once after the loop.
  for (auto& [d, now] : written) {
    if (now) {
      now->runtime = d->runtime;
      reindexed = reindexed || now->deviceId != d->deviceId;
      *d = std::move(*now);
    }
    agreeWithFile(*d);
  }
  if (reindexed) reindex();
}

// Only devices that already have an agreed entry are updated. An added device's empty entry
// becomes a full copy here, so it counts as in the file from now on.
void Network::agreeWithFile(const Device& d) {
  // One handed out to be changed keeps its copy, as whoever holds it may
  // change it again; any other agrees as it is.
  if (const auto it = agreed_.find(d.neuronId); it != agreed_.end()) *it = d;
  set_.remove(d.neuronId);
}

// The paths are recorded before the write-back check, so a later save still merges them.
void Network::changed(const QString& neuronId, const QStringList& set) {
  if (filePath_.isEmpty()) return;
  // The set is keyed by the device's own Neuron ID, not the caller's spelling, so it matches
  // agreed_ and the keys that save uses.
  if (const Device* d = findDevice(neuronId))
    for (const QString& path : set) set_[d->neuronId].insert(path);
  if (!writeBack_) return;
  // A failed write is only logged: the device keeps its change, and its set paths stay recorded
  // for the next save.
  try {
    save(neuronId);
  } catch (const platform::Error& e) {
    qWarning().noquote() << QStringLiteral("The network state could not be written back: %1").arg(e.description());
  }
}

// ---------------------------------------------------------------------------
// Interfaces and devices

const NetworkInterface* Network::findInterface(const QString& name) const {
  // Only the asked name is trimmed, and the comparison ignores case.
  for (const NetworkInterface& ni : interfaces_)
    if (ni.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &ni;
  return nullptr;
}

void Network::useInterface(const QString& name) {
  const NetworkInterface* ni = findInterface(name);
  if (!ni)
    platform::Raise(err::UnknownInterface, QStringLiteral("Network interface \"%1\" is not installed").arg(name));
  // The installed spelling is kept and goes into every trace entry.
  interfaceInUse_ = ni->name;
}

QList<const Device*> Network::devices() const {
  QList<const Device*> out;
  for (const auto& d : devices_) out.append(d.get());
  return out;
}

// Keys are upper-case on both indexes, and Lookup upper-cases the wanted key to match.
void Network::reindex() const {
  byNeuronId_.clear();
  byDeviceId_.clear();
  for (const auto& d : devices_) {
    byNeuronId_.insert(d->neuronId.toUpper(), d.get());
    byDeviceId_.insert(d->deviceId.toUpper(), d.get());
  }
}

namespace {
// A lookup in one of the indexes: a hit whose key no longer matches, or an
// index that has lost count of the devices, is rebuilt once and asked again.
template <class Key>
Device* Lookup(const Network& network, const QHash<QString, Device*>& index, qsizetype deviceCount,
               const QString& wanted, Key keyOf) {
  // Devices changed in place (a new device ID from addToLink, or a device replaced by save) can
  // leave stale keys. A hit whose device no longer has the key causes one rebuild. A miss causes a
  // rebuild only when the index size differs from the device count; otherwise the miss is final.
  const QString key = wanted.toUpper();
  for (int pass = 0; pass < 2; ++pass) {
    Device* d = index.value(key);
    if (d && keyOf(*d).compare(key, Qt::CaseInsensitive) == 0) return d;
    if (pass == 0 && (d || index.size() != deviceCount)) network.reindex();
    else if (pass == 0) return nullptr;
  }
  return nullptr;
}
}  // namespace

const Device* Network::findDevice(const QString& neuronId) const {
  return Lookup(*this, byNeuronId_, devices_.size(), neuronId,
                [](const Device& d) -> const QString& { return d.neuronId; });
}

const Device* Network::findDeviceById(const QString& deviceId) const {
  return Lookup(*this, byDeviceId_, devices_.size(), deviceId,
                [](const Device& d) -> const QString& { return d.deviceId; });
}

// The first edit of a device on a file-backed network keeps a copy of it as it agreed with the
// file; later edits keep that first copy.
Device* Network::editDevice(const QString& neuronId) {
  Device* device = Lookup(*this, byNeuronId_, devices_.size(), neuronId,
                          [](const Device& d) -> const QString& { return d.neuronId; });
  // It may change from here on: what it agreed with the file as is kept first.
  if (device && !filePath_.isEmpty() && !agreed_.contains(device->neuronId)) agreed_.insert(device->neuronId, *device);
  return device;
}

Device& Network::addDevice(const Device& d) {
  // A Neuron ID that converts to no bytes is refused before anything is added.
  if (NeuronIdToBytes(d.neuronId).isEmpty())
    platform::Raise(platform::err::InvalidProcedureCall, QStringLiteral("Not a Neuron ID: \"%1\"").arg(d.neuronId));
  if (findDevice(d.neuronId))
    platform::Raise(platform::err::KeyAlreadyInCollection,
                    QStringLiteral("Neuron ID %1 is on the network already").arg(d.neuronId));
  auto added = std::make_shared<Device>(d);
  added->neuronId = added->neuronId.toUpper();
  // A missing device ID, or one already in use, is replaced by a fresh one, so device IDs stay
  // unique.
  if (added->deviceId.isEmpty() || findDeviceById(added->deviceId)) added->deviceId = newDeviceId();
  devices_.append(added);
  // An empty agreed entry marks the device as not in the file, so the next save appends it whole.
  if (!filePath_.isEmpty()) agreed_.insert(added->neuronId, std::nullopt);  // not in the file yet
  byNeuronId_.insert(added->neuronId, added.get());
  // Both indexes are filled directly, so the new device can be found at once without a rebuild.
  byDeviceId_.insert(added->deviceId.toUpper(), added.get());
  return *added;
}

QString Network::newDeviceId() {
  // The counter starts at 0x1000 when unset. IDs are 8 upper-case hex digits: 4096 gives
  // "00001000". An ID already in use is skipped, and the counter still moves past it.
  if (nextDeviceId_ <= 0) nextDeviceId_ = 0x1000;
  for (;;) {
    const QString id = QStringLiteral("%1").arg(nextDeviceId_++, 8, 16, QLatin1Char('0')).toUpper();
    if (!findDeviceById(id)) return id;
  }
}

// Every operation that goes through require also records the agreed copy through editDevice.
Device& Network::require(const QString& neuronId) {
  Device* d = editDevice(neuronId);
  if (!d)
    platform::Raise(err::UnknownDevice,
                    QStringLiteral("No device with Neuron ID %1 on the network").arg(Pairs(neuronId)));
  return *d;
}

DeviceFaults& Network::deviceFaults(const QString& neuronId) { return require(neuronId).faults; }

// Answering clears both the silence and any timed quiet window. Not answering only sets silenced,
// which stays until answering is set again.
void Network::setAnswering(const QString& neuronId, bool answering) {
  Device& d = require(neuronId);
  d.runtime.silenced = !answering;
  if (answering) {
    d.answers = true;
    d.quietFor(-1, -1);
  }
}

// stepFaultFired keeps a step's fault from firing again in the same step. With a recovery time the
// device is quiet from now for that long; without one it stays silenced.
void Network::silence(Device& d) {
  d.runtime.stepFaultFired = true;
  if (d.faults.recoversAfterMs >= 0) d.quietFor(NowMs(), d.faults.recoversAfterMs);
  else d.runtime.silenced = true;
}

// With a limit of 100, the trace grows to 200 entries, then the 100 oldest go at once and the new
// entry makes 101.
void Network::appendTrace(TraceEntry entry) {
  // The oldest entries go a batch at a time, which keeps appending cheap.
  if (trace_.size() >= 2 * qsizetype(traceLimit_)) trace_.remove(0, trace_.size() - traceLimit_);
  trace_.append(std::move(entry));
}

// Returns -1 when the fault is not configured or its step has not begun yet; a negative afterMs
// counts as 0. Example: a step begun at 5000 ms with afterMs 300 starts at 5300.
std::int64_t Network::startOf(const ServiceFaults::Timed& f) const {
  if (!f.configured) return -1;
  std::int64_t from = loadedMs_;
  if (!f.fromStep.isEmpty()) {
    auto it = stepBegunMs_.find(f.fromStep);
    if (it == stepBegunMs_.end()) return -1;
    from = it.value();
  }
  return from + std::max<std::int64_t>(0, f.afterMs);
}

bool Network::inForce(const ServiceFaults::Timed& f) const {
  const std::int64_t start = startOf(f);
  if (start < 0) return false;
  const std::int64_t now = NowMs();
  // A negative forMs never ends. With start 5300 and forMs 200, the fault is in force from 5300 up
  // to 5499.
  return now >= start && (f.forMs < 0 || now < start + f.forMs);
}

// An empty list means every device; Neuron IDs that are not on the network are skipped.
void Network::beginStep(const QString& step, const QStringList& neuronIds) {
  QList<Device*> targets;
  if (neuronIds.isEmpty()) {
    for (const auto& d : devices_) targets.append(d.get());
  } else {
    for (const QString& nid : neuronIds)
      if (Device* d = editDevice(nid)) targets.append(d);
  }
  const std::int64_t now = NowMs();
  for (Device* d : targets) {
    d->runtime.step = step;
    d->runtime.stepMessages = 0;
    d->runtime.stepFaultFired = false;
    // Only faults that fire at the beginning of this step are handled here; faults during the step
    // are handled per message or per block.
    if (step.isEmpty() || d->faults.stopsAnsweringStep != step || d->faults.stopsAnsweringDuring) continue;
    if (d->faults.stopsAnsweringAfterMs >= 0)
      d->quietFor(now + d->faults.stopsAnsweringAfterMs, d->faults.recoversAfterMs);
    else silence(*d);
  }
  if (step.isEmpty()) return;
  // The first time a step begins is kept, so timed service faults count from its first beginning.
  // An empty step only resets the devices, raises nothing and records no time.
  if (!stepBegunMs_.contains(step)) stepBegunMs_.insert(step, now);
  StepBegun.raise(step);
}

// ---------------------------------------------------------------------------
// Pacing

void Network::pace(int payloadBytes) {
  // The sub-millisecond remainder is carried to the next call: 2500 µs carried sleeps 2 ms and
  // keeps 500 µs.
  carriedUs_ += channel_.transferUs(payloadBytes);
  const std::int64_t ms = carriedUs_ / 1000;
  carriedUs_ -= ms * 1000;
  sleepPaced(ms);
}

void Network::paceMs(int ms) { sleepPaced(ms); }

// Outside a MessagesThroughPacing scope the whole time is slept at once. Inside one, sleeps are
// cut at each pump time and DoEvents runs every kPumpEveryMs, so events are still processed during
// long pacing.
void Network::sleepPaced(std::int64_t ms) {
  if (ms <= 0) return;
  if (pumping_ == 0) {
    platform::Sleep(static_cast<int>(ms));
    return;
  }
  while (ms > 0) {
    const std::int64_t slice = std::clamp<std::int64_t>(pumpedAtMs_ + kPumpEveryMs - NowMs(), 0, ms);
    if (slice > 0) platform::Sleep(static_cast<int>(slice));
    ms -= slice;
    if (NowMs() - pumpedAtMs_ >= kPumpEveryMs) {
      platform::DoEvents();
      pumpedAtMs_ = NowMs();
    }
  }
}

Network::MessagesThroughPacing::MessagesThroughPacing(Network& network) : network_(network) {
  // Scopes nest by count; only the outermost one resets the pump time.
  if (network_.pumping_++ == 0) network_.pumpedAtMs_ = NowMs();
}

Network::MessagesThroughPacing::~MessagesThroughPacing() { --network_.pumping_; }

void Network::noteStepMessage(Device& d) {
  const QString& step = d.runtime.step;
  // Applies only to a fault that fires during the device's current step.
  if (step.isEmpty() || step != d.faults.stopsAnsweringStep || !d.faults.stopsAnsweringDuring) return;
  if (step == kNeuronStep || step == kHostStep) return;  // decided by the transfer's block
  // stepMessages counts only answered messages, so the device answers the first message of the
  // step and goes silent before the second one is traced, which then gets no answer.
  if (d.runtime.stepMessages >= 1 && !d.runtime.stepFaultFired) silence(d);
}

bool Network::exchangeQuiet(Device& d, const QString& kind, const QString& detail, int requestBytes, int responseBytes,
                            int timeoutMs) {
  // The step fault is checked first, so a silence it causes already applies to this message.
  noteStepMessage(d);
  TraceEntry t;
  t.atMs = NowMs();
  t.interfaceName = interfaceInUse_;
  t.kind = kind;
  t.neuronId = d.neuronId;
  t.detail = detail;
  t.bytes = requestBytes;
  // Whether the device answers is decided once, when the message is traced.
  t.answered = d.answering();
  appendTrace(t);
  pace(requestBytes);
  if (!t.answered) {
    // An unanswered request also costs the timeout: the one given, or the network's default when
    // it is negative.
    paceMs(timeoutMs >= 0 ? timeoutMs : noAnswerTimeoutMs_);
    return false;
  }
  ++d.runtime.stepMessages;
  pace(responseBytes);
  return true;
}

void Network::exchange(Device& d, const QString& kind, const QString& detail, int requestBytes, int responseBytes,
                       int timeoutMs) {
  // The same exchange, except that no answer raises NoAnswer.
  if (!exchangeQuiet(d, kind, detail, requestBytes, responseBytes, timeoutMs))
    platform::Raise(err::NoAnswer, QStringLiteral("Device %1 did not answer").arg(Pairs(d.neuronId)));
}

QList<TraceEntry> Network::traceOf(const QString& kind, const QString& neuronId) const {
  QList<TraceEntry> out;
  for (const TraceEntry& t : trace_)
    if (t.kind == kind && (neuronId.isEmpty() || t.neuronId.compare(neuronId, Qt::CaseInsensitive) == 0)) out.append(t);
  return out;
}

// ---------------------------------------------------------------------------
// Explicit messages

std::optional<QByteArray> Network::sendExplicit(const QByteArray& request) {
  // A request that cannot be decoded is traced as "not sent" and returns nothing, without any
  // pacing.
  QString why;
  const auto decoded = DecodeRequest(request, &why);
  if (!decoded) {
    TraceEntry t;
    t.atMs = NowMs();
    t.interfaceName = interfaceInUse_;
    t.kind = QStringLiteral("Explicit");
    t.detail = QStringLiteral("not sent: ") + why;
    t.bytes = static_cast<int>(request.size());
    appendTrace(t);
    return std::nullopt;
  }
  const auto response = sendExplicit(*decoded);
  if (!response) return std::nullopt;
  return EncodeResponse(*response);
}

std::optional<ExplicitResponse> Network::sendExplicit(const ExplicitRequest& request) {
  // Size is both headers, one code byte and the data.
  const int size = kServiceHeaderLength + kAddressHeaderLength + 1 + static_cast<int>(request.data.size());
  const QString nid = request.neuronIdText();
  const QString kind = request.code == nm::QueryStatus ? QStringLiteral("QueryStatus") : QStringLiteral("Explicit");
  const QString detail = QStringLiteral("code 0x%1").arg(request.code, 2, 16, QLatin1Char('0'));
  // Only Neuron ID addressing reaches a simulated device. Any other mode, or an unknown ID, is
  // traced with its mode, paced and left unanswered.
  Device* d = request.addressMode() == addressing::NeuronId ? editDevice(nid) : nullptr;
  const bool needsAnswer = request.serviceType() == service::RequestResponse ||
                           request.serviceType() == service::Acknowledged;
  if (!d) {
    TraceEntry t;
    t.atMs = NowMs();
    t.interfaceName = interfaceInUse_;
    t.kind = kind;
    t.neuronId = nid;
    t.detail = request.addressMode() == addressing::NeuronId
                   ? detail
                   : detail + QStringLiteral(", addressing mode %1").arg(request.addressMode());
    t.bytes = size;
    appendTrace(t);
    pace(size);
    // A service that needs no answer gets an empty response even when no device took it.
    if (!needsAnswer) return ExplicitResponse{};
    paceMs(request.noAnswerTimeoutMs());
    return std::nullopt;
  }
  if (!needsAnswer) {
    exchangeQuiet(*d, kind, detail, size, 0, 0);
    return ExplicitResponse{};
  }
  ExplicitResponse response;
  // The QueryStatus reply is 8 bytes: mode, submode, a zero, the model byte, the two revision
  // bytes and two zeros.
  if (request.code == nm::QueryStatus) {
    response.code = nm::QuerySuccess(request.code);
    QByteArray data(8, '\0');
    data[0] = static_cast<char>(d->mode);
    data[1] = static_cast<char>(d->subMode);
    data[3] = static_cast<char>(ModelByte(d->programId));
    const QByteArray rev = RevisionBytes(d->firmwareRevision);
    data[4] = rev[0];
    data[5] = rev[1];
    response.data = data;
  } else if (request.code == nm::Wink) {
    response.code = nm::QuerySuccess(request.code);
  } else {
    // Any code other than QueryStatus and Wink gets the failure code, but is still answered.
    response.code = nm::QueryFailure(request.code);
  }
  // An acknowledged service carries no response bytes; a request/response carries the code byte
  // and the data.
  const int answerBytes = request.serviceType() == service::RequestResponse ? 1 + static_cast<int>(response.data.size())
                                                                            : 0;
  if (!exchangeQuiet(*d, kind, detail, size, answerBytes, request.noAnswerTimeoutMs())) return std::nullopt;
  // An acknowledged request answers with an empty response once the device has acknowledged it.
  if (request.serviceType() == service::Acknowledged) return ExplicitResponse{};
  return response;
}

bool Network::queryStatus(const QString& neuronId) {
  ExplicitRequest r;
  r.service[1] = service::RequestResponse;
  r.addressing[0] = addressing::NeuronId;
  r.addressing[3] = 3;  // retries
  r.addressing[6] = 8;  // 256 ms
  r.neuronId = NeuronIdToBytes(neuronId);
  // An ID that does not convert gives false before anything is traced or paced.
  if (r.neuronId.isEmpty()) return false;
  r.code = nm::QueryStatus;
  r.data = QByteArray(2, '\0');
  return sendExplicit(r).has_value();
}

// ---------------------------------------------------------------------------
// Network management

Network::ModeState Network::modeState(const QString& neuronId) {
  Device& d = require(neuronId);
  // NoAnswer is raised before the mode is read, so an unanswered device never reports a mode.
  exchange(d, QStringLiteral("ModeState"), QString(), 2, 2);
  return {d.mode, d.subMode};
}

void Network::setModeState(const QString& neuronId, int mode, int subMode) {
  Device& d = require(neuronId);
  exchange(d, QStringLiteral("SetMode"), QStringLiteral("mode %1/%2").arg(mode).arg(subMode), 3, 1);
  // The mode changes only after the device has answered.
  d.mode = mode;
  d.subMode = subMode;
  changed(d.neuronId, kModeMembers);
}

namespace {
// Modes 3 and 15 are the ones NotConfigured calls applicationless.
bool HasApplication(const Device& d) { return d.mode != 3 && d.mode != 15; }
}  // namespace

QByteArray Network::readNetworkVariable(const QString& neuronId, int index) {
  Device& d = require(neuronId);
  // The index is checked before any message, so a bad index costs no time on the network.
  if (index < 0 || index >= d.networkVariables.size())
    platform::Raise(err::BadIndex,
                    QStringLiteral("Device %1 has no network variable %2").arg(Pairs(d.neuronId)).arg(index));
  // A VAV box's outputs are refreshed first so the response size used for pacing is current.
  if (d.vav) vav::RefreshOutputs(d, NowMs());
  const QByteArray value = d.networkVariables[index].value;
  exchange(d, QStringLiteral("ReadNV"), QStringLiteral("index %1").arg(index), 3, static_cast<int>(value.size()));
  // The refusal comes after the exchange, so a device without an application still costs the
  // message.
  if (!HasApplication(d))
    platform::Raise(err::Refused, QStringLiteral("Device %1 runs no application").arg(Pairs(d.neuronId)));
  if (d.vav) {
    // Pacing took time, so a box's outputs are refreshed again and the value returned is the one
    // after the exchange.
    vav::RefreshOutputs(d, NowMs());
    return d.networkVariables[index].value;
  }
  return value;
}

void Network::writeNetworkVariable(const QString& neuronId, int index, const QByteArray& value) {
  Device& d = require(neuronId);
  if (index < 0 || index >= d.networkVariables.size())
    platform::Raise(err::BadIndex,
                    QStringLiteral("Device %1 has no network variable %2").arg(Pairs(d.neuronId)).arg(index));
  exchange(d, QStringLiteral("WriteNV"), QStringLiteral("index %1").arg(index), 3 + static_cast<int>(value.size()), 1);
  NetworkVariable& nv = d.networkVariables[index];
  if (!HasApplication(d))
    platform::Raise(err::Refused, QStringLiteral("Device %1 runs no application").arg(Pairs(d.neuronId)));
  if (!nv.writable)
    platform::Raise(err::Refused, QStringLiteral("Network variable %1 of device %2 cannot be written")
                                      .arg(nv.name, Pairs(d.neuronId)));
  // A value must keep the variable's size: a 2-byte variable refuses a 4-byte value.
  if (value.size() != nv.value.size())
    platform::Raise(err::Refused, QStringLiteral("Network variable %1 of device %2 takes %3 bytes, not %4")
                                      .arg(nv.name, Pairs(d.neuronId))
                                      .arg(nv.value.size())
                                      .arg(value.size()));
  // The change is stored only after every check has passed, so a refused write leaves the value
  // and the file untouched.
  if (d.vav) vav::Evaluate(d, NowMs());  // the airflow so far, before the change
  nv.value = value;
  changed(d.neuronId, {PointPath("networkVariables", index)});
}

QByteArray Network::readConfigProperty(const QString& neuronId, int index) {
  Device& d = require(neuronId);
  if (index < 0 || index >= d.configProperties.size())
    platform::Raise(err::BadIndex,
                    QStringLiteral("Device %1 has no configuration property %2").arg(Pairs(d.neuronId)).arg(index));
  const QByteArray value = d.configProperties[index].value;
  exchange(d, QStringLiteral("ReadCP"), QStringLiteral("index %1").arg(index), 4, static_cast<int>(value.size()));
  return value;
}

void Network::writeConfigProperty(const QString& neuronId, int index, const QByteArray& value) {
  writeConfigProperties(neuronId, {{index, value}});
}

void Network::writeConfigProperties(const QString& neuronId, const QList<QPair<int, QByteArray>>& values) {
  Device& d = require(neuronId);
  // Every index is checked before any message goes out.
  for (const auto& [index, value] : values) {
    if (index < 0 || index >= d.configProperties.size())
      platform::Raise(err::BadIndex,
                      QStringLiteral("Device %1 has no configuration property %2").arg(Pairs(d.neuronId)).arg(index));
  }
  // Each value is one message; a device that stops answering part way raises NoAnswer with nothing
  // stored.
  for (const auto& [index, value] : values)
    exchange(d, QStringLiteral("WriteCP"), QStringLiteral("index %1").arg(index), 4 + static_cast<int>(value.size()),
             1);
  // Writability and size are checked only after all the messages. Nothing is stored unless every
  // value passes, and all of them are then reported in a single changed call.
  for (const auto& [index, value] : values) {
    const ConfigProperty& cp = d.configProperties[index];
    if (!cp.writable)
      platform::Raise(err::Refused, QStringLiteral("Configuration property %1 of device %2 cannot be written")
                                        .arg(cp.name, Pairs(d.neuronId)));
    if (value.size() != cp.value.size())
      platform::Raise(err::Refused, QStringLiteral("Configuration property %1 of device %2 takes %3 bytes, not %4")
                                        .arg(cp.name, Pairs(d.neuronId))
                                        .arg(cp.value.size())
                                        .arg(value.size()));
  }
  if (d.vav) vav::Evaluate(d, NowMs());
  QStringList set;
  for (const auto& [index, value] : values) {
    d.configProperties[index].value = value;
    set << PointPath("configProperties", index);
  }
  changed(d.neuronId, set);
}

namespace {
// Uses the device's current step, or defaultStep when none has begun. Matches only untimed faults
// that have not fired yet; during picks a fault before the exchange (false) or after it (true).
bool StepFault(const Device& d, const QString& defaultStep, bool during) {
  const QString step = d.runtime.step.isEmpty() ? defaultStep : d.runtime.step;
  return d.faults.stopsAnsweringStep == step && d.faults.stopsAnsweringDuring == during &&
         d.faults.stopsAnsweringAfterMs < 0 && !d.runtime.stepFaultFired;
}
bool SameProgramId(const QString& a, const QString& b) {
  // Dashes are ignored and case too, so "01-ab" matches "01AB".
  return QString(a).remove('-').compare(QString(b).remove('-'), Qt::CaseInsensitive) == 0;
}
// Why a device cannot have its configuration saved or restored ("" when it can).
QString NotConfigured(const Device& d) {
  if (d.mode == 3 || d.mode == 15) return QStringLiteral("applicationless");
  if (d.mode == 2) return QStringLiteral("unconfigured");
  if (d.mode == 6) return QStringLiteral("hard offline");
  // Only mode 4 with submode 0 can be saved or restored.
  if (d.mode != 4 || d.subMode != 0) return QStringLiteral("offline");
  return QString();
}
}  // namespace

void Network::removeFromLink(const QString& neuronId, const QString& programId, const QString& deviceId) {
  Device& d = require(neuronId);
  // A fault before the step silences the device first, so the exchange below raises NoAnswer.
  if (StepFault(d, QStringLiteral("RemoveDevice"), false)) silence(d);
  exchange(d, QStringLiteral("Remove"), QString(), 3, 1);
  // Every refusal comes after the exchange, so a refused removal still costs the message.
  if (d.faults.refusesRemove)
    platform::Raise(err::Refused, QStringLiteral("Device %1 refused to be removed").arg(Pairs(d.neuronId)));
  if (!programId.isEmpty() && !SameProgramId(programId, d.programId))
    platform::Raise(err::Refused, QStringLiteral("Device %1 runs program %2, not %3: it was not removed")
                                      .arg(Pairs(d.neuronId), d.programId, programId));
  if (!deviceId.isEmpty() && deviceId.compare(d.deviceId, Qt::CaseInsensitive) != 0)
    platform::Raise(err::Refused, QStringLiteral("Device %1 has device ID %2, not %3: it was not removed")
                                      .arg(Pairs(d.neuronId), d.deviceId, deviceId));
  d.onLink = false;
  d.mode = 2;
  d.subMode = 0;
  // A fault during the step fires after a removal that succeeded, so the next message goes
  // unanswered.
  if (StepFault(d, QStringLiteral("RemoveDevice"), true)) silence(d);
  changed(d.neuronId, kLinkMembers);
}

QString Network::addToLink(const QString& neuronId, const QString& programId) {
  Device& d = require(neuronId);
  if (StepFault(d, QStringLiteral("AddDevice"), false)) silence(d);
  // 16 request bytes and 1 response byte are paced for the add message.
  exchange(d, QStringLiteral("Add"), QString(), 16, 1);
  if (d.faults.refusesAdd)
    platform::Raise(err::Refused, QStringLiteral("Device %1 refused to be added").arg(Pairs(d.neuronId)));
  if (!programId.isEmpty() && !SameProgramId(programId, d.programId))
    platform::Raise(err::Refused, QStringLiteral("Device %1 runs program %2, not %3: it was not added")
                                      .arg(Pairs(d.neuronId), d.programId, programId));
  d.onLink = true;
  d.mode = 4;
  d.subMode = 0;
  // Every add hands out a fresh device ID; the old ID's index entry stays until a lookup finds its
  // device no longer matches and rebuilds the index.
  d.deviceId = newDeviceId();
  byDeviceId_.insert(d.deviceId.toUpper(), &d);
  if (StepFault(d, QStringLiteral("AddDevice"), true)) silence(d);
  changed(d.neuronId, kLinkMembers);
  return d.deviceId;
}

ConfigSnapshot Network::saveConfiguration(const QString& neuronId) {
  Device& d = require(neuronId);
  if (StepFault(d, QStringLiteral("SaveConfig"), false)) silence(d);
  ConfigSnapshot snap;
  snap.neuronId = d.neuronId;
  bool first = true;
  // Each saved point is one message. Refusals are checked after each answered message, so a
  // failure raises part way and no snapshot is returned.
  auto step = [&](int index, const QByteArray& value, const char* what) {
    exchange(d, QStringLiteral("SaveConfig"), QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(index), 4,
             static_cast<int>(value.size()));
    if (d.faults.saveConfigFails)
      platform::Raise(err::Refused,
                      QStringLiteral("Device %1 failed to save its configuration").arg(Pairs(d.neuronId)));
    if (const QString why = NotConfigured(d); !why.isEmpty())
      platform::Raise(err::Refused,
                      QStringLiteral("Device %1 is %2: its configuration cannot be saved").arg(Pairs(d.neuronId), why));
    // A fault during the step fires after the first answered point, so the second point goes
    // unanswered.
    if (first && StepFault(d, QStringLiteral("SaveConfig"), true)) silence(d);
    first = false;
  };
  // A device with no points still sends one "none" message. A device with only read-only variables
  // sends none at all.
  if (d.configProperties.isEmpty() && d.networkVariables.isEmpty()) step(0, QByteArray(), "none");
  for (int i = 0; i < d.configProperties.size(); ++i) {
    step(i, d.configProperties[i].value, "property");
    snap.configValues.append(d.configProperties[i].value);
  }
  for (int i = 0; i < d.networkVariables.size(); ++i) {
    // Only writable variables are saved; read-only ones cannot be restored.
    if (!d.networkVariables[i].writable) continue;
    step(i, d.networkVariables[i].value, "variable");
    snap.writableVariables.insert(i, d.networkVariables[i].value);
  }
  return snap;
}

void Network::restoreConfiguration(const ConfigSnapshot& snap) {
  Device& d = require(snap.neuronId);
  if (StepFault(d, QStringLiteral("RestoreConfig"), false)) silence(d);
  bool first = true;
  // Each restored point is one message, checked in the same way as in saveConfiguration.
  auto step = [&](int index, const QByteArray& value, const char* what) {
    exchange(d, QStringLiteral("RestoreConfig"), QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(index),
             4 + static_cast<int>(value.size()), 1);
    if (d.faults.restoreConfigFails)
      platform::Raise(err::Refused,
                      QStringLiteral("Device %1 failed to restore its configuration").arg(Pairs(d.neuronId)));
    if (const QString why = NotConfigured(d); !why.isEmpty())
      platform::Raise(err::Refused, QStringLiteral("Device %1 is %2: its configuration cannot be restored")
                                        .arg(Pairs(d.neuronId), why));
    if (first && StepFault(d, QStringLiteral("RestoreConfig"), true)) silence(d);
    first = false;
  };
  // A box's airflow is evaluated before any value changes.
  if (d.vav) vav::Evaluate(d, NowMs());
  bool any = false;
  QStringList set;
  // Properties beyond the device's count are skipped. A value whose size differs is still sent but
  // not stored.
  for (int i = 0; i < snap.configValues.size() && i < d.configProperties.size(); ++i) {
    step(i, snap.configValues[i], "property");
    if (snap.configValues[i].size() == d.configProperties[i].value.size()) {
      d.configProperties[i].value = snap.configValues[i];
      set << PointPath("configProperties", i);
    }
    any = true;
  }
  for (auto it = snap.writableVariables.begin(); it != snap.writableVariables.end(); ++it) {
    // Variable indexes beyond the device are skipped without a message; a variable that is not
    // writable now, or a value of another size, is sent but not stored.
    if (it.key() >= d.networkVariables.size()) continue;
    step(it.key(), it.value(), "variable");
    NetworkVariable& nv = d.networkVariables[it.key()];
    if (nv.writable && it.value().size() == nv.value.size()) {
      nv.value = it.value();
      set << PointPath("networkVariables", it.key());
    }
    any = true;
  }
  // A snapshot that matches no point still costs one "none" message.
  if (!any) step(0, QByteArray(), "none");
  changed(d.neuronId, set);
}

HostProcessor Network::readHostInfo(const QString& neuronId) {
  Device& d = require(neuronId);
  exchange(d, QStringLiteral("HostInfo"), QString(), 3, 12);
  // The refusal comes after the exchange, so a device without a host still costs the message.
  if (!d.host) platform::Raise(err::Refused, QStringLiteral("Device %1 has no host processor").arg(Pairs(d.neuronId)));
  return *d.host;
}

// ---------------------------------------------------------------------------
// Transfers

quint32 Network::Checksum(const QByteArray& image) { return Crc32(0, image); }

std::unique_ptr<ImageTransfer> Network::beginNeuronTransfer(const QString& neuronId, const QString& imageName,
                                                            const QString& programId, const QString& revision,
                                                            qint64 size, quint32 crc) {
  // The device must exist when the transfer begins. The transfer holds only a weak reference, so
  // one that outlives its network answers NoAnswer.
  Device& d = require(neuronId);
  // The program ID is upper-cased so that a passing image stores it that way.
  ImageTransfer::Target t{imageName, programId.toUpper(), revision, false, size, crc};
  return std::unique_ptr<ImageTransfer>(
      new ImageTransfer(weak_from_this(), ImageTransfer::Kind::Neuron, d.neuronId, t));
}

std::unique_ptr<ImageTransfer> Network::beginHostTransfer(const QString& neuronId, const QString& imageName,
                                                          const QString& revision, bool processorB, qint64 size,
                                                          quint32 crc) {
  Device& d = require(neuronId);
  ImageTransfer::Target t{imageName, QString(), revision, processorB, size, crc};
  return std::unique_ptr<ImageTransfer>(new ImageTransfer(weak_from_this(), ImageTransfer::Kind::Host, d.neuronId, t));
}

namespace {
// A new application starts on the device (a Neuron or host image taken
// whole): every configuration property with a default takes it, writable
// variables are cleared and a box's overrides are released, until the
// configuration saved before the load is restored. Returns the points it set.
QStringList StartNewApplication(Device& d) {
  QStringList set;
  for (int i = 0; i < d.configProperties.size(); ++i) {
    ConfigProperty& cp = d.configProperties[i];
    // Properties with no default, or a default of another size, keep their values.
    if (cp.defaultValue.isEmpty() || cp.defaultValue.size() != cp.value.size()) continue;
    cp.value = cp.defaultValue;
    set << PointPath("configProperties", i);
  }
  for (int i = 0; i < d.networkVariables.size(); ++i) {
    NetworkVariable& nv = d.networkVariables[i];
    if (!nv.writable) continue;
    // The variable keeps its size; only its bytes are zeroed.
    nv.value.fill('\0');
    set << PointPath("networkVariables", i);
  }
  if (d.vav) {
    const int fan = vav::FindNetworkVariable(d, vav::code::FanOverride);
    if (fan >= 0 && d.networkVariables[fan].value.size() == 2) {
      d.networkVariables[fan].value = QByteArray::fromHex("00FF");
      set << PointPath("networkVariables", fan);
    }
    d.runtime.flow = -1;
  }
  return set;
}
}  // namespace

ImageTransfer::ImageTransfer(std::weak_ptr<Network> network, Kind kind, QString neuronId, Target target)
    : network_(std::move(network)), kind_(kind), neuronId_(std::move(neuronId)), target_(std::move(target)) {}

ImageTransfer::~ImageTransfer() {
  // A Neuron transfer given up before its end leaves the device as the last
  // block left it (applicationless); that state is written back.
  if (over_ || kind_ != Kind::Neuron || bytes_ == 0) return;
  try {
    if (auto net = network_.lock())
      if (net->findDevice(neuronId_)) net->changed(neuronId_);
  } catch (...) {
    // A destructor never raises; the state is written with the device's next change.
  }
}

ImageTransfer::Result ImageTransfer::sendBlock(const QByteArray& block) {
  // A transfer that is over, or whose network or device has gone, ends as failed with NoAnswer.
  auto net = network_.lock();
  Device* d = net ? net->editDevice(neuronId_) : nullptr;
  if (over_ || !d) {
    over_ = true;
    failed_ = true;
    return Result::NoAnswer;
  }
  const bool host = kind_ == Kind::Host;
  const QString step = host ? kHostStep : kNeuronStep;
  const QString kind = host ? QStringLiteral("HostBlock") : QStringLiteral("NeuronBlock");
  const QString detail = QStringLiteral("block %1").arg(nextBlock_);
  DeviceFaults& f = d->faults;
  // Only untimed step faults that have not fired apply: one before the step silences the device at
  // block 0, one during the step silences it at the block it names.
  if (f.stopsAnsweringStep == step && f.stopsAnsweringAfterMs < 0 && !d->runtime.stepFaultFired) {
    if (!f.stopsAnsweringDuring && nextBlock_ == 0) net->silence(*d);
    if (f.stopsAnsweringDuring && nextBlock_ == f.stopsAnsweringAtBlock) net->silence(*d);
  }
  const int requestBytes = 4 + static_cast<int>(block.size());
  // The host checks run only while the device answers; otherwise the exchange below reports
  // NoAnswer.
  if (host && d->answering()) {
    // A missing or locked host ends the transfer after one traced exchange: Locked when locked,
    // NoAnswer when there is no host.
    if (!d->host || d->host->locked) {
      net->exchangeQuiet(*d, kind, detail + (d->host ? QStringLiteral(": locked") : QStringLiteral(": no host")),
                         requestBytes, 2);
      over_ = true;
      failed_ = true;
      return d->host ? Result::Locked : Result::NoAnswer;
    }
    // A times value of 0 loses the connection every time the block is reached; otherwise only that
    // many times, counted across transfers in the device's runtime.
    if (nextBlock_ == f.hostCommLostAtBlock &&
        (f.hostCommLostTimes == 0 || d->runtime.commLossesGiven < f.hostCommLostTimes)) {
      ++d->runtime.commLossesGiven;
      TraceEntry t;
      t.atMs = NowMs();
      t.interfaceName = net->interfaceInUse_;
      t.kind = kind;
      t.neuronId = d->neuronId;
      t.detail = detail + QStringLiteral(": communication lost");
      t.bytes = requestBytes;
      net->appendTrace(t);
      net->pace(requestBytes);
      net->paceMs(net->noAnswerTimeoutMs_);
      over_ = true;
      failed_ = true;
      return Result::CommLost;
    }
    // A CRC error does not end the transfer and the block is not counted, so the same block number
    // can be sent again.
    if (nextBlock_ == f.hostCrcErrorAtBlock &&
        (f.hostCrcErrorTimes == 0 || d->runtime.crcErrorsGiven < f.hostCrcErrorTimes)) {
      ++d->runtime.crcErrorsGiven;
      net->exchangeQuiet(*d, kind, detail + QStringLiteral(": CRC error"), requestBytes, 2);
      return Result::CrcError;
    }
  }
  // The block counts only once the device has answered it.
  if (!net->exchangeQuiet(*d, kind, detail, requestBytes, 2)) {
    over_ = true;
    failed_ = true;
    // Whatever the device already holds of a Neuron image that was broken off is written back.
    if (!host && bytes_ > 0) net->changed(d->neuronId);  // what the device holds of the broken-off image
    return Result::NoAnswer;
  }
  crc_ = Crc32(crc_, block);
  bytes_ += block.size();
  if (host && nextBlock_ == 0 && d->host) {
    // The host's application is being overwritten: it stops until a whole
    // image has been taken.
    d->host->running = false;
    (target_.processorB ? d->host->revisionB : d->host->revisionA).clear();
    net->changed(d->neuronId, {QStringLiteral("host")});
  } else if (!host) {
    // The Neuron application is being overwritten, whether or not the loader
    // set the device applicationless first: it has none, and no revision,
    // until a whole image has been taken.
    d->image.name = target_.imageName;
    d->image.size = bytes_;
    d->image.checksum = crc_;
    if (nextBlock_ == 0) {
      // Block 0 makes the device applicationless (mode 3) until a passing finish.
      d->mode = 3;
      d->subMode = 0;
      d->firmwareRevision.clear();
      net->changed(d->neuronId, kNeuronImageMembers);
    }
  }
  ++nextBlock_;
  return Result::Ok;
}

ImageTransfer::Result ImageTransfer::finish() {
  auto net = network_.lock();
  Device* d = net ? net->editDevice(neuronId_) : nullptr;
  // A transfer can finish only once: after a failure, or a second time, it returns NoAnswer
  // without a message.
  if (over_ || failed_ || !d) {
    over_ = true;
    return Result::NoAnswer;
  }
  over_ = true;
  const bool host = kind_ == Kind::Host;
  if (!net->exchangeQuiet(*d, host ? QStringLiteral("HostFinish") : QStringLiteral("NeuronFinish"),
                          QStringLiteral("%1 bytes").arg(bytes_), 8, 2)) {
    failed_ = true;
    if (!host && bytes_ > 0) net->changed(d->neuronId);
    return Result::NoAnswer;
  }
  const quint32 received = crc_;
  // Both size and CRC must match the target: 4096 bytes arriving for a 4096-byte target with a
  // different CRC gives BadImage.
  const bool passes = bytes_ == target_.size && received == target_.crc;
  QStringList set = host ? QStringList() : kNeuronImageMembers;
  if (host) {
    // A host image that fails leaves the host stopped, as block 0 left it, and reports no paths.
    if (d->host && passes) {
      d->host->imageName = target_.imageName;
      (target_.processorB ? d->host->revisionB : d->host->revisionA) = target_.revision;
      d->host->running = true;
      set << QStringLiteral("host") << StartNewApplication(*d);
    }
  } else if (!passes) {
    // What arrived is not the image: the device has no application to run.
    d->image.name = target_.imageName;
    d->image.size = bytes_;
    d->image.checksum = received;
    d->firmwareRevision.clear();
    d->mode = 3;
    d->subMode = 0;
    // The device is quiet from now for its reset time, as it is after a passing image.
    d->quietFor(NowMs(), d->resetMs);
  } else {
    d->image.name = target_.imageName;
    d->image.size = bytes_;
    d->image.checksum = received;
    // An empty target program ID or revision keeps the device's own.
    if (!target_.programId.isEmpty()) d->programId = target_.programId;
    if (!target_.revision.isEmpty()) d->firmwareRevision = target_.revision;
    set << QStringLiteral("programId") << StartNewApplication(*d);
    // After a good image the device restarts in mode 2, which NotConfigured calls unconfigured.
    d->mode = 2;
    d->subMode = 0;
    d->quietFor(NowMs(), d->resetMs);  // it restarts with its new application
  }
  // This change goes out before the result, so a bad image is still written back as
  // applicationless.
  net->changed(d->neuronId, set);
  if (!passes) {
    failed_ = true;
    return Result::BadImage;
  }
  return Result::Ok;
}

}  // namespace lonsim

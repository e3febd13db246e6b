#pragma once
// The data of the simulated LonTalk network: channel, network interfaces,
// devices with their configuration properties, network variables, host
// processor, VAV behaviour and faults, and the network-wide service faults.
//
// Everything here is plain data held by a lonsim::Network (network.h), read
// from and written back to the network description (SCHEMA.md). Fields marked
// "persisted" are written back to the user's copy when a program changes them;
// fields marked "runtime" live only as long as the Network object.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace lonsim {

// The maker's LonMark manufacturer ID as the outside components know it (the
// simulated maker's devices, image and configuration files). The programs take
// the product's own, common::kMakerManufacturerId; the common tests check
// that the two agree.
inline constexpr const char* kMakerManufacturerId = "9F3A7";

// The name of the pipe network interface, which carries a network server's
// connection rather than a channel of its own. One value for the whole suite.
inline constexpr const char* kPipeInterface = "PIPE";

// Error numbers raised (as platform::Error) by the network's operations.
namespace err {
constexpr long NoAnswer = 1301;          // the device did not answer (after the time-out)
constexpr long UnknownDevice = 1302;     // no device with that Neuron ID or device ID
constexpr long Refused = 1303;           // the device refused the request (read-only, wrong length, fault)
constexpr long BadIndex = 1304;          // no property / variable with that index
constexpr long BadMessage = 1305;        // an explicit message that cannot be decoded
constexpr long UnknownInterface = 1306;  // no network interface of that name
constexpr long HostLocked = 1307;        // the host processor is locked
constexpr long ImageChanged = 1308;      // an image file changed after its set was confirmed
constexpr long BadDescription = 321;     // the network description cannot be read (= platform::err::BadFileFormat)
}  // namespace err

// The channel every message crosses. Pacing: a packet of n payload bytes takes
// transferMs(n) on the platform clock (see network.h).
struct Channel {
  QString type = QStringLiteral("FT-10");  // "FT-10", "TP/XF-78", "TP/XF-1250", "IP-10L", ... (free text)
  int bitRate = 78125;                     // bits per second
  // Bytes of framing and addressing added to every packet on the wire.
  static constexpr int kFramingBytes = 8;
  // Milliseconds that n payload bytes (plus the framing) take; at least 1.
  std::int64_t transferMs(std::int64_t payloadBytes) const;
  // Milliseconds that n bytes take with no framing (the bare bit-rate time).
  std::int64_t bitTimeMs(std::int64_t bytes) const;
  // Microseconds that n payload bytes plus the framing take (the network
  // sleeps these, carrying the fractions of milliseconds from packet to packet).
  std::int64_t transferUs(std::int64_t payloadBytes) const;
};

// Bit rates of the known channel types (0 when the type is unknown).
int BitRateOfChannelType(const QString& type);

// A network interface the programs can open by name.
struct NetworkInterface {
  QString name;             // "LON1", "LON2", "PIPE" ...
  QString localNeuronId;    // 12 upper-case hex digits: the interface's own Neuron ID
  bool serverMode = false;  // a network server is reachable through it (LinkManager.ServerMode 1)
  bool opens = true;        // false: ldv_open fails with openError
  int openError = 4;        // the LDV-style code ldv_open returns when it does not open
  bool isPipe() const { return name.compare(QLatin1String(kPipeInterface), Qt::CaseInsensitive) == 0; }
};

// A configuration property. Scope 0: standard types (the index is the
// standard type number); 4 and 6: the maker's own types.
struct ConfigProperty {
  QString name;  // e.g. "nciMaxFlow" (informative)
  int scope = 0;
  int typeIndex = 0;
  QByteArray value;         // persisted; most significant byte first
  QByteArray defaultValue;  // the value the application image sets (empty: the loaded value)
  bool writable = true;     // false: writes are refused
};

// A network variable.
struct NetworkVariable {
  QString name;           // e.g. "nvoBoxFlow" (informative)
  QString selfDoc;        // self-documentation text ("@1|52;..." or "&...")
  QByteArray value;       // persisted (for the VAV box's computed outputs: ignored, see vav_box.h)
  bool writable = false;  // input variables are writable
};

// A host processor beside the Neuron chip.
struct HostProcessor {
  int hardwareModel = 0;  // 16-bit
  QString revisionA;      // persisted; revision of processor A
  QString revisionB;      // persisted; revision of processor B
  bool locked = false;    // a locked host refuses transfers (HostLocked)
  int hostCode = 0;       // 16-bit host code
  QString imageName;      // persisted; the host image last loaded ("" = factory)
  // persisted; false from the first block of a host transfer until a whole
  // transfer passed the image check (the old revision is gone meanwhile).
  bool running = true;
};

// The Neuron application image the device runs.
struct NeuronImage {
  QString name;          // persisted; file name of the image last loaded ("" = factory)
  qint64 size = 0;       // persisted; bytes received
  quint32 checksum = 0;  // persisted; CRC-32 of the bytes received
};

// A device-level fault. Faults are data: lonsim applies the ones that concern
// its own operations (transfers, configuration, removal), and the link and
// flash layers read the rest through Network::deviceFaults. See SCHEMA.md.
struct DeviceFaults {
  // Stops answering at a download step ("SaveConfig", "RemoveDevice",
  // "NeuronDownload", "AddDevice", "HostDownload", "RemoveAddDevice",
  // "RestoreConfig"; "" = never). When = "before": from the start of the step
  // (Network::beginStep). "during": for a transfer step at block
  // stopsAnsweringAtBlock; for another step after the first message of the step.
  QString stopsAnsweringStep;
  bool stopsAnsweringDuring = false;
  int stopsAnsweringAtBlock = 0;
  // "after": the device stops answering this long after the step began
  // (no step: after the network was loaded); -1 when not timed.
  std::int64_t stopsAnsweringAfterMs = -1;
  // It answers again this long after it stopped (-1: never).
  std::int64_t recoversAfterMs = -1;
  bool refusesRemove = false;       // removal from the link is refused
  bool refusesAdd = false;          // adding back to the link is refused
  bool saveConfigFails = false;     // the configuration save fails
  bool restoreConfigFails = false;  // the configuration restore fails
  int hostCrcErrorAtBlock = -1;     // host transfer: CRC error at this block (-1 none)
  int hostCrcErrorTimes = 1;        // ... this many times (0: every time)
  int hostCommLostAtBlock = -1;     // host transfer: communication lost at this block (-1 none)
  int hostCommLostTimes = 1;        // ... this many transfers (0: every time)
};

// A failure of one outside service operation, raised by the link and flash
// layers with this number and description.
struct ServiceFailure {
  long number = 0;
  QString description;
  bool active() const { return number != 0; }
};

// Network-wide service faults and behaviours (read by the link and flash layers).
struct ServiceFaults {
  // Named operations that fail, e.g. "FSServices.Init", "FNServices.Init",
  // "LinkManager.Open", "LinkManager.IsReady", "FSServices.StartLinkServices"
  // (SCHEMA.md lists the names the link layer looks up).
  QMap<QString, ServiceFailure> failures;
  bool linkNotReady = false;        // LinkManager.IsReady answers False (no failure)
  bool discoveryNeverEnds = false;  // a discovery never reports LinkDiscovered
  bool serverAppears = false;       // FindServers finds a network server
  bool serverPermanent = false;     // ... a permanent network server (not another service tool)
  bool serverInstalling = false;    // the search finds a server being installed (WaitForServerInstall)
  // A fault that starts (and may end) during a run: from the start of a
  // download step ("" from the start of the network), after a delay, for a
  // time (-1: for good).
  struct Timed {
    bool configured = false;
    QString fromStep;
    std::int64_t afterMs = 0;
    std::int64_t forMs = -1;
  };
  Timed serverLost;           // the search for servers finds none (the server is gone)
  Timed linkStatus;           // the live link reports a link status ...
  long linkStatusLevel = -1;  // ... of this level
  QString linkStatusText;     // ... with this text
  ServiceFailure failure(const QString& operation) const { return failures.value(operation); }
};

// The VAV box behaviour of a device (vav_box.h describes the points).
struct VavSettings {
  // The gain and offset (percent of nominal flow) that a perfect calibration
  // finds: the flow sensor reads raw% = (actual% - trueFlowOffset) / trueFlowGain.
  double trueFlowGain = 1.0;
  double trueFlowOffset = 0.0;
  // Airflow (saved-job units) through the fully open damper.
  int fullOpenFlow = 0;  // 0: 1.2 x nominal flow
  // Cooling demand 0..100 % between minimum and maximum setpoint in normal operation.
  double demandPercent = 0.0;
  // Time constant of the airflow following its target, ms (0: at once).
  int responseMs = 4000;
};

// One device on the channel.
struct Device {
  QString neuronId;          // 12 upper-case hex digits (the key)
  QString programId;         // persisted; 16 upper-case hex digits
  QString deviceId;          // persisted; 8 characters, the link's ID (a device that rejoins gets a new one)
  QString name;              // device name
  QString model;             // model text (key of the image files' model)
  int kind = 1;              // LinkDevice.DeviceKind: 1 a flash-capable application device, 2 other
  int mode = 4;              // persisted; node state 2, 3, 4, 6 or 15
  int subMode = 0;           // persisted; for mode 4: 0 online, 1 offline
  bool onLink = true;        // persisted; known to the link (false after a removal)
  bool answers = true;       // answers messages (description); see answering()
  QString firmwareRevision;  // persisted; e.g. "2.01"
  // The domain the device is installed in (hex, two characters a byte);
  // unset: whatever domain the link uses.
  std::optional<QString> domain;
  int resetMs = 2000;   // how long it takes to restart after a Neuron image load
  QString location[2];  // the two location texts (server mode add)
  std::optional<HostProcessor> host;
  NeuronImage image;
  QList<ConfigProperty> configProperties;
  QList<NetworkVariable> networkVariables;
  std::optional<VavSettings> vav;
  DeviceFaults faults;

  // Runtime state, never written back.
  struct Runtime {
    bool silenced = false;  // a fault (or a test) made it stop answering, for good
    // A time window (platform clock ms) in which it does not answer: a timed
    // fault, or the restart after an image load. quietUntilMs -1: for good.
    std::int64_t quietFromMs = -1;
    std::int64_t quietUntilMs = -1;
    QString step;                 // the download step in progress ("" none)
    int stepMessages = 0;         // messages answered in that step
    bool stepFaultFired = false;  // the step's "stops answering" fault has taken effect
    int crcErrorsGiven = 0;
    int commLossesGiven = 0;
    double flow = -1;  // VAV: actual airflow at flowAtMs (-1: settled)
    std::int64_t flowAtMs = 0;
  } runtime;

  // Whether it answers now (the platform clock decides the timed windows).
  bool answering() const;
  // Whether the device is in the domain a link uses (hex text; "" the zero-length domain).
  bool inDomain(const QString& linkDomain) const {
    return !domain || domain->compare(linkDomain.trimmed(), Qt::CaseInsensitive) == 0;
  }
  // Makes it quiet from fromMs for forMs (-1: for good).
  void quietFor(std::int64_t fromMs, std::int64_t forMs);
  bool isMakers() const {
    return programId.mid(1, 5).compare(QLatin1String(kMakerManufacturerId), Qt::CaseInsensitive) == 0;
  }
};

// A configuration snapshot taken by the configuration save.
struct ConfigSnapshot {
  QString neuronId;
  QList<QByteArray> configValues;           // one per configuration property, in order
  QMap<int, QByteArray> writableVariables;  // index -> value of each writable network variable
};

// One message (or transfer block) carried by the channel.
struct TraceEntry {
  std::int64_t atMs = 0;  // platform clock elapsedMs when it was sent
  QString interfaceName;  // the interface in use ("" none opened)
  QString kind;           // "QueryStatus", "Explicit", "ModeState", "ReadNV", "WriteNV", "ReadCP",
                          // "WriteCP", "Remove", "Add", "SaveConfig", "RestoreConfig",
                          // "NeuronBlock", "HostBlock", "HostInfo", "Wink" ...
  QString neuronId;       // the addressed device
  QString detail;         // e.g. "index 3", "block 17", "code 0x51"
  int bytes = 0;          // payload bytes sent
  bool answered = false;  // the device answered
};

}  // namespace lonsim

#pragma once
// The simulated LonTalk network: one channel, the network interfaces, the
// devices and the faults of one network description (SCHEMA.md).
//
// Where it comes from:
//  - Network::OpenDefault() resolves the description (PALIX_NETWORK, then the
//    LonTalk settings' NetworkDescription, then <program folder>/demo/network.json),
//    makes the user's copy on first use (UserCopyPath) and works on that copy;
//  - Network::OpenFile(path) works on that file itself (it becomes the copy
//    state is written back to);
//  - Network::FromBytes(bytes, name) works in memory (nothing is written back).
//  Every loader raises platform::Error 321 naming the file and what is wrong
//  (JSON line and column, or the JSON path of a value of the wrong kind) and
//  never changes a file when it fails.
//  The process has one current network (Current / SetCurrent), which the link,
//  flash and driver layers use.
//
// Pacing: every operation that carries a message sleeps (platform::Sleep) for
// the time its bytes take on the channel: the request, then the answer; a
// device that does not answer costs the time-out instead (noAnswerTimeoutMs, or
// the time-out of an explicit message's addressing). An image block of n
// bytes is a request of 4 + n bytes answered by 2 (SCHEMA.md, "Messages and
// pacing", gives the whole model and what a 64 KiB image takes).
// While a MessagesThroughPacing lives (the flash services' save, transfer and
// restore), the sleeps are cut so that window messages get through at least
// every kPumpEveryMs of clock time.
//
// Write-back: state a program changes on the devices (mode, device ID, link
// membership, configuration property and writable variable values, firmware
// revision and images, host revisions) is written to the backing file at once
// after the change (at the end of a transfer for images), atomically and under
// a lock: the file is read again and only the members of the device that this
// program changed since it loaded or last wrote it are taken into it (as
// TakeDeviceChanges in description.h says), so what another program changed,
// in this device or any other, is kept; where both changed a member, the later
// write wins for that member. The device's entry as the file then holds it,
// another program's changes included, becomes this program's view of it.
//
// Every message is appended to the trace (trace()), which keeps the latest
// traceLimit() entries.
#include "outside/lonsim/explicit_message.h"
#include "outside/lonsim/types.h"
#include "platform/event.h"

#include <QHash>
#include <algorithm>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace lonsim {

class Network;

// A block transfer of an image to one device (Neuron or host). Made by
// Network::beginNeuronTransfer / beginHostTransfer; each block is paced.
class ImageTransfer {
 public:
  enum class Kind { Neuron, Host };
  enum class Result {
    Ok,        // the block was taken
    CrcError,  // host: the device reported a CRC error for this block (resend it)
    CommLost,  // host: communication was lost (the transfer is over)
    NoAnswer,  // the device does not answer (the transfer is over)
    Locked,    // host: the host processor is locked (the transfer is over)
    BadImage,  // finish: the bytes received fail the image check (size or CRC)
  };

  ImageTransfer(const ImageTransfer&) = delete;
  ImageTransfer& operator=(const ImageTransfer&) = delete;
  ~ImageTransfer();

  Kind kind() const { return kind_; }
  const QString& neuronId() const { return neuronId_; }
  // The index of the next block to send (0 first).
  int nextBlock() const { return nextBlock_; }
  bool over() const { return over_; }

  // Sends the next block. Ok advances nextBlock; CrcError keeps it (send the
  // block again); any other result ends the transfer.
  Result sendBlock(const QByteArray& block);
  // Ends a transfer: the device checks the bytes it received against the
  // size and CRC the transfer announced. When they pass it takes the image
  // (see Network::beginNeuronTransfer / beginHostTransfer); when they do not
  // (a block dropped, repeated or out of place) it is left failing its image
  // check and BadImage is returned. Either way the state is written back.
  // Returns NoAnswer when the device stopped answering, or when the transfer
  // was over already without success.
  Result finish();

 private:
  friend class Network;
  struct Target {
    QString imageName;
    QString programId;
    QString revision;
    bool processorB = false;
    qint64 size = 0;  // what the transfer announced to the device
    quint32 crc = 0;
  };
  ImageTransfer(std::weak_ptr<Network> network, Kind kind, QString neuronId, Target target);
  std::weak_ptr<Network> network_;
  Kind kind_;
  QString neuronId_;
  Target target_;
  int nextBlock_ = 0;
  qint64 bytes_ = 0;
  quint32 crc_ = 0;  // CRC-32 of the blocks so far
  bool over_ = false;
  bool failed_ = false;
};

class Network : public std::enable_shared_from_this<Network> {
 public:
  ~Network();

  // --- Loading -------------------------------------------------------------
  static std::shared_ptr<Network> OpenDefault();
  static std::shared_ptr<Network> OpenFile(const QString& path);
  static std::shared_ptr<Network> FromBytes(const QByteArray& bytes,
                                            const QString& name = QStringLiteral("network description"));
  // The description the programs start from (PALIX_NETWORK, the setting, the demo).
  static QString SourceDescriptionPath();
  // The demo description in the program folder.
  static QString DemoDescriptionPath();
  // The user's copy of the description at sourcePath:
  //   the demo: <data>/palix/network.json;
  //   any other: <data>/palix/networks/<base name>-<8 hex digits of the absolute path's hash>.json
  // where <data> is $XDG_DATA_HOME (else ~/.local/share).
  static QString UserCopyPath(const QString& sourcePath);
  // Makes the user's copy of sourcePath when it does not exist yet (after the
  // source loaded without error) and returns its path. Never changes the source.
  static QString EnsureUserCopy(const QString& sourcePath);

  // The process's current network: OpenDefault() on first use (may raise).
  static std::shared_ptr<Network> Current();
  // Installs a network as current (nullptr: the next Current() opens the default again).
  static void SetCurrent(std::shared_ptr<Network> network);

  // The backing file ("" for a network from bytes) and the name used in errors.
  const QString& filePath() const { return filePath_; }
  const QString& name() const { return name_; }
  // Writing back to the backing file (on by default when there is one).
  bool writeBack() const { return writeBack_; }
  void setWriteBack(bool on) { writeBack_ = on; }
  // Writes back now what this program changed in the given device (in every
  // device when empty). A device that is not in the file any more comes back
  // whole when this program changed it. A file that is missing or that the
  // loader would refuse (kept aside) is written whole from this program's state.
  void save(const QString& neuronId = QString());
  // The description of the present state (devices, interfaces, channel, faults).
  QJsonObject toJson() const;

  // --- Channel and interfaces ----------------------------------------------
  const Channel& channel() const { return channel_; }
  void setChannel(const Channel& channel) { channel_ = channel; }
  // Time-out of an unanswered message (default 1024 ms).
  int noAnswerTimeoutMs() const { return noAnswerTimeoutMs_; }
  void setNoAnswerTimeoutMs(int ms) { noAnswerTimeoutMs_ = ms; }
  // While a blocking call holds the user-interface thread (a configuration
  // save or restore, an image transfer), the pacing lets window messages
  // through (platform::DoEvents) at least every kPumpEveryMs of clock time,
  // so that a click meanwhile is seen. For the lifetime of the object; nests.
  static constexpr int kPumpEveryMs = 250;
  class MessagesThroughPacing {
   public:
    explicit MessagesThroughPacing(Network& network);
    ~MessagesThroughPacing();
    MessagesThroughPacing(const MessagesThroughPacing&) = delete;
    MessagesThroughPacing& operator=(const MessagesThroughPacing&) = delete;

   private:
    Network& network_;
  };

  const QList<NetworkInterface>& interfaces() const { return interfaces_; }
  QList<NetworkInterface>& interfaces() { return interfaces_; }
  const NetworkInterface* findInterface(const QString& name) const;  // case-insensitive
  // The interface messages are sent through (set by the link layer when it
  // opens the link; recorded in the trace). Raises UnknownInterface.
  void useInterface(const QString& name);
  const QString& interfaceInUse() const { return interfaceInUse_; }

  // --- Devices -------------------------------------------------------------
  // The devices in the order of the description.
  QList<const Device*> devices() const;
  // Lookups by Neuron ID / device ID (case-insensitive; nullptr when unknown)
  // take constant time, also after device IDs changed. findDevice reads;
  // editDevice hands out the device to change it in place (a test setting up
  // a state, a fault, ...).
  const Device* findDevice(const QString& neuronId) const;
  const Device* findDeviceById(const QString& deviceId) const;
  Device* editDevice(const QString& neuronId);
  // Rebuilds the lookup indexes; call it after changing a Device's deviceId
  // field directly (the network's own operations keep them up to date).
  void reindex() const;
  // Puts a new device on the network (tests); raises when the Neuron ID is
  // taken or malformed.
  Device& addDevice(const Device& device);
  // A fresh device ID (8 upper-case hex digits) not used by any device.
  QString newDeviceId();

  // --- Faults --------------------------------------------------------------
  ServiceFaults& serviceFaults() { return serviceFaults_; }
  const ServiceFaults& serviceFaults() const { return serviceFaults_; }
  // The faults of a device (raises UnknownDevice).
  DeviceFaults& deviceFaults(const QString& neuronId);
  // Makes a device stop (or resume) answering now (runtime only).
  void setAnswering(const QString& neuronId, bool answering);

  // A download step begins for the listed devices ("" ends the step): applies
  // the "stops answering before/during" faults of that step.
  void beginStep(const QString& step, const QStringList& neuronIds);

  // --- Messages (paced, traced) --------------------------------------------
  // Sends an explicit message (wire form of explicit_message.h). Returns the
  // response bytes, or nullopt when the device does not answer (after the
  // message's own time-out) or the bytes cannot be decoded (no time spent).
  // Only a device with that Neuron ID that answers responds; request/response
  // service only gets response bytes (others get an empty response when the
  // device acknowledges). Query Status (0x51) answers with the layout given in
  // explicit_message.h; an unknown code gets a failure response.
  std::optional<QByteArray> sendExplicit(const QByteArray& request);
  std::optional<ExplicitResponse> sendExplicit(const ExplicitRequest& request);

  // Query Status by Neuron ID: true when the device answered.
  bool queryStatus(const QString& neuronId);

  // Node state and sub-mode; raises NoAnswer / UnknownDevice.
  struct ModeState {
    int mode = 0;
    int subMode = 0;
  };
  ModeState modeState(const QString& neuronId);
  // Sets the node state (the link layer's commands: offline, online, ...).
  void setModeState(const QString& neuronId, int mode, int subMode);

  // Network variables and configuration properties by index in the device's
  // lists. Reads raise NoAnswer / UnknownDevice / BadIndex; writes also
  // Refused (read-only point, wrong length). A VAV box's outputs are computed
  // at the time of the read; an override or setpoint write takes effect at once.
  QByteArray readNetworkVariable(const QString& neuronId, int index);
  void writeNetworkVariable(const QString& neuronId, int index, const QByteArray& value);
  QByteArray readConfigProperty(const QString& neuronId, int index);
  void writeConfigProperty(const QString& neuronId, int index, const QByteArray& value);
  // Writes several properties as one commit (all or none are taken).
  void writeConfigProperties(const QString& neuronId, const QList<QPair<int, QByteArray>>& values);

  // Removes a device from the link (it becomes unconfigured, mode 2, and not
  // on the link) / adds it back (configured online, mode 4, on the link, with
  // a new device ID, which is returned). Raise NoAnswer, or Refused (fault,
  // or a program ID or device ID given that is not the device's: program IDs
  // compared without "-" and case; an empty one is not checked).
  void removeFromLink(const QString& neuronId, const QString& programId = QString(),
                      const QString& deviceId = QString());
  QString addToLink(const QString& neuronId, const QString& programId = QString());

  // Configuration save and restore (one message per property and writable
  // variable). Raise NoAnswer, or Refused (fault, or a device that is not
  // configured and online: applicationless, unconfigured, offline).
  ConfigSnapshot saveConfiguration(const QString& neuronId);
  void restoreConfiguration(const ConfigSnapshot& snapshot);

  // Host processor information; raises NoAnswer, or Refused for a device
  // without a host processor.
  HostProcessor readHostInfo(const QString& neuronId);

  // Image transfers. The transfer announces the image's identity (program
  // ID, revision) with its size and CRC; the device takes them only when the
  // bytes it received pass that check. A Neuron transfer that passes sets the
  // device's image, program ID (when given) and firmware revision, starts
  // its new application (every configuration property that has a default
  // value takes it, writable variables are cleared), and leaves the
  // device unconfigured (mode 2) until it is added back. From its first
  // block taken a Neuron transfer leaves the device applicationless (mode 3,
  // no firmware revision, image the bytes received so far, written back at
  // once), so one that fails or is broken off (a block unanswered, finish
  // never called) leaves it so. A finish, passed or not, then restarts the
  // device: it answers nothing for its resetMs. A host transfer
  // stops the host's application at its first block taken (revision A or B
  // gone, host.running false, written back at once); only a transfer that
  // passes sets the host's image and revision and starts it again, on its
  // new application's defaults as a Neuron transfer does. A
  // transfer to a device that does not answer, or (host) has no host
  // processor or a locked one, fails at the first block.
  std::unique_ptr<ImageTransfer> beginNeuronTransfer(const QString& neuronId, const QString& imageName,
                                                     const QString& programId, const QString& revision, qint64 size,
                                                     quint32 crc);
  std::unique_ptr<ImageTransfer> beginHostTransfer(const QString& neuronId, const QString& imageName,
                                                   const QString& revision, bool processorB, qint64 size, quint32 crc);
  // The CRC-32 a transfer announces for an image's bytes.
  static quint32 Checksum(const QByteArray& image);
  // A Neuron image is written in pieces of kNeuronBlockBytes, one block
  // message each, and the device takes kNeuronProgramMs to program a piece
  // into its memory before the loader sends the next (the flash services'
  // loader). A host image goes in blocks of its IMG file's transfer step.
  static constexpr int kNeuronBlockBytes = 64;
  static constexpr int kNeuronProgramMs = 10;

  // --- Timed service faults and steps ---------------------------------------
  // Whether a timed service fault is in force now.
  bool inForce(const ServiceFaults::Timed& fault) const;
  // When the timed fault comes into force (clock ms), or -1 while its step has not begun.
  std::int64_t startOf(const ServiceFaults::Timed& fault) const;
  // The search for servers finds none (the serverLost fault).
  bool serverLost() const { return inForce(serviceFaults_.serverLost); }
  // Raised by beginStep with the step's name (not for the end of a step).
  platform::Event<const QString&> StepBegun;

  // --- Trace ---------------------------------------------------------------
  // The latest traceLimit() messages (older ones are dropped).
  const QList<TraceEntry>& trace() const { return trace_; }
  void clearTrace() { trace_.clear(); }
  int traceLimit() const { return traceLimit_; }
  void setTraceLimit(int entries) { traceLimit_ = std::max(1, entries); }
  // Trace entries of one kind (and device, when given).
  QList<TraceEntry> traceOf(const QString& kind, const QString& neuronId = QString()) const;

  // --- For the loader ------------------------------------------------------
  struct Loaded;
  explicit Network(Loaded&& loaded);

 private:
  friend class ImageTransfer;
  Device& require(const QString& neuronId);
  // Paces and traces one exchange; raises NoAnswer when the device does not answer.
  void exchange(Device& device, const QString& kind, const QString& detail, int requestBytes, int responseBytes,
                int timeoutMs = -1);
  bool exchangeQuiet(Device& device, const QString& kind, const QString& detail, int requestBytes, int responseBytes,
                     int timeoutMs = -1);
  void noteStepMessage(Device& device);
  // Sleeps the time a packet of n payload bytes takes on the channel.
  void pace(int payloadBytes);
  void paceMs(int ms);
  // Sleeps ms, letting window messages through on time while a MessagesThroughPacing lives.
  void sleepPaced(std::int64_t ms);
  int pumping_ = 0;
  std::int64_t pumpedAtMs_ = 0;  // the clock time of the last pump while pumping
  std::int64_t carriedUs_ = 0;   // fractions of a millisecond not slept yet
  // A device's state changed: set names what the operation set (paths inside
  // the device's entry, as TakeDeviceChanges takes them), then it is written back.
  void changed(const QString& neuronId, const QStringList& set = {});
  // The device's entry as it is now agrees with the file (loaded, written).
  void agreeWithFile(const Device& device);
  void appendTrace(TraceEntry entry);
  // A step's "stops answering" fault takes effect now.
  void silence(Device& device);
  static constexpr int kDefaultTraceLimit = 20000;
  int traceLimit_ = kDefaultTraceLimit;
  std::int64_t loadedMs_ = 0;
  QHash<QString, std::int64_t> stepBegunMs_;  // the first start of each step

  QString filePath_;
  QString name_;
  bool writeBack_ = false;
  Channel channel_;
  int noAnswerTimeoutMs_ = 1024;
  QList<NetworkInterface> interfaces_;
  QList<std::shared_ptr<Device>> devices_;
  ServiceFaults serviceFaults_;
  QString interfaceInUse_;
  QList<TraceEntry> trace_;
  int nextDeviceId_ = 0;
  // Lookup indexes (upper-case keys); checked on use and rebuilt when stale.
  mutable QHash<QString, Device*> byNeuronId_;
  mutable QHash<QString, Device*> byDeviceId_;
  QJsonObject extra_;  // members of the description this code does not model, kept as they are
  // For write-back, by Neuron ID: each device as it last agreed with the
  // file, and what operations set since (even to the value it had). A device
  // is as it agreed until it is first handed out to be changed (editDevice,
  // which every operation goes through): its copy is made then, sharing the
  // device's texts and lists until either changes, and kept up to date at
  // each write; so a load copies nothing. A device that never agreed with
  // the file (one added since) has none (nullopt).
  QHash<QString, std::optional<Device>> agreed_;
  QHash<QString, QSet<QString>> set_;
};

}  // namespace lonsim

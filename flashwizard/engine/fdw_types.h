#pragma once
// The numbered states and codes of PalixFDW. Each is a type of its own, so a
// program state cannot be passed where a button index or a mode code is
// meant; each keeps the number the program has always used, and prints as
// that number (Number, NumberText, and operator<< for test output).
#include <QString>
#include <ostream>
#include <type_traits>

// The program state (CFDStateMgr). Requests of the numbers without a name
// (12, 13, 23 and any number outside -1 to 33) do nothing.
enum class FDProgramState : int {
  Error = -1,
  Uninitialized = 0,
  Initializing = 1,
  Ready = 2,
  StartingLink = 3,
  LinkStarted = 4,
  ShuttingDownLink = 5,
  LinkShutDown = 6,
  SearchingServers = 7,
  ServerFound = 8,
  Discovering = 9,
  DiscoveryTimeout = 10,
  DiscoveryComplete = 11,
  SavingConfig = 14,
  SavingConfigComplete = 15,
  RestoringConfig = 16,
  RestoringConfigComplete = 17,
  RemovingDevices = 18,
  WaitingForRemoval = 19,
  DevicesRemoved = 20,
  NeuronDownloading = 21,
  HostDownloading = 22,
  Terminating = 24,
  TerminateStep = 25,
  Terminated = 26,
  DownloadComplete = 27,
  UpdatingLink = 28,
  AddingDevices = 29,
  WaitingForAdding = 30,
  DevicesAdded = 31,
  ShuttingDown = 32,
  ShutDown = 33,
};

// The wizard's command buttons, by their index in cmdFDWizard.
enum class WizardCmd : int {
  Help = 0,
  Cancel = 1,
  Back = 2,
  Next = 3,
  Download = 4,
  Finish = 5,
  S3HSelectAll = 6,
  S3HClearAll = 7,
  S3NHSelectAll = 8,
  S3NHClearAll = 9,
  Settings = 10,
};

// The wizard window's mouse pointer.
enum class MousePointer : int {
  Default = 0,
  Hourglass = 11,
  ArrowHourglass = 13,
};

namespace fdw {

template <typename E>
concept Code = std::is_enum_v<E>;

// The number of a state or code.
template <Code E>
constexpr std::underlying_type_t<E> Number(E code) {
  return static_cast<std::underlying_type_t<E>>(code);
}

// The number of a state or code as decimal text.
template <Code E>
QString NumberText(E code) {
  return QString::number(Number(code));
}

}  // namespace fdw

inline std::ostream& operator<<(std::ostream& os, FDProgramState s) { return os << fdw::Number(s); }
inline std::ostream& operator<<(std::ostream& os, WizardCmd c) { return os << fdw::Number(c); }
inline std::ostream& operator<<(std::ostream& os, MousePointer p) { return os << fdw::Number(p); }

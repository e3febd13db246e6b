#pragma once
// The class names the suite's windows register in the window directory. The
// main menu's running-tool check counts a window as a running LonTalk tool
// only when its class begins with "Thunder" and contains "Main": the hidden
// application window of each program has such a class, its other windows
// have not.
namespace common::windowclass {

// The application window each program owns ("PalixFDW", "PalixAWB",
// "PalixMain", ...).
inline constexpr const char* Application = "ThunderRT6Main";
// The flash download wizard's window.
inline constexpr const char* Wizard = "ThunderRT6FormDC";
// The main menu's tool window.
inline constexpr const char* Menu = "ThunderRT6FormDC";

}  // namespace common::windowclass

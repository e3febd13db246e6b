#pragma once
// The wizard's own numbered states: the step the technician is on and the
// direction of a transition. They print as their numbers (fdw::Number).
#include "flashwizard/engine/fdw_types.h"

// The wizard state, one per step.
enum class FDWizardState : int {
  Intro = 0,
  Discover = 1,
  Image = 2,
  Targets = 3,
  Confirm = 4,
  Download = 5,
  Exit = 6,
};

// The direction of a transition: none for the first entry of the intro and
// for the exit.
enum class FDWizardDirection : int {
  None = 0,
  Back = 1,
  Next = 2,
};

// The columns of the target lists, with the design's numbers: the host
// processor targets (page 3), the other targets (page 4, by program ID) and
// the confirmation (page 5); the device ID columns are hidden.
enum class S3HColumn : int { DeviceName = 0, NeuronID = 1, ProgramID = 2, Rev = 3, Status = 4, DeviceID = 5 };
enum class S3NHColumn : int { NeuronID = 0, Status = 1, DeviceID = 2 };
enum class S4Column : int { DeviceName = 0, NeuronID = 1, ProgramID = 2, Rev = 3, Status = 4 };
template <typename Column>
constexpr int Col(Column c) {
  return static_cast<int>(c);
}

inline std::ostream& operator<<(std::ostream& os, FDWizardState s) { return os << fdw::Number(s); }
inline std::ostream& operator<<(std::ostream& os, FDWizardDirection d) { return os << fdw::Number(d); }

// The state one step further back or on.
constexpr FDWizardState operator+(FDWizardState s, int steps) { return FDWizardState{fdw::Number(s) + steps}; }
constexpr FDWizardState operator-(FDWizardState s, int steps) { return FDWizardState{fdw::Number(s) - steps}; }

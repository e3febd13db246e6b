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

inline std::ostream& operator<<(std::ostream& os, FDWizardState s) { return os << fdw::Number(s); }
inline std::ostream& operator<<(std::ostream& os, FDWizardDirection d) { return os << fdw::Number(d); }

// The state one step further back or on.
constexpr FDWizardState operator+(FDWizardState s, int steps) { return FDWizardState{fdw::Number(s) + steps}; }
constexpr FDWizardState operator-(FDWizardState s, int steps) { return FDWizardState{fdw::Number(s) - steps}; }

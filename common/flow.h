#pragma once
// What a step does after a call that may have ended the program (a state
// request, a pump of window messages, a pause, a dialog): the program may
// end inside any of them, and a step that goes on after that would work on
// released objects. Every such call returns a Flow, which the compiler does
// not let the caller drop, and the step returns at once on Ended.
enum class [[nodiscard]] Flow{GoOn, Ended};

#pragma once
// A step whose failure is of no consequence to the next (a key already
// there, a parent missing, a link that is gone): a platform::Error it raises
// is passed over. Returns false when the step failed.
#include "platform/error.h"

#include <utility>

namespace awb {

template <typename Step>
bool IgnoringFailure(Step&& step) {
  try {
    std::forward<Step>(step)();
    return true;
  } catch (const platform::Error&) {
    return false;
  }
}

}  // namespace awb

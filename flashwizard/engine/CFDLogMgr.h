#pragma once
// The download log of one program run: one per process, created at start-up
// and kept until the process ends.
class CFDLogMgr {
 public:
  virtual ~CFDLogMgr() = default;
};

#pragma once
// The process-control manager as the map window and the object model call it: one contract, so
// that the shell's manager serves both (a map redraw starts it, drawing definitions count their
// steps and stop when the user aborts).

#include <string>

#include "rtl/Interfaces.h"

namespace korvi {

class IProcessControlMgr : public virtual IInterface {
public:
  // Start sets the process-wide flag 2 and Stop clears it.
  virtual void Start(const std::string& Title) = 0;
  virtual void StartLayer(const std::string& Name) = 0;
  virtual void Stop() = 0;
  virtual bool Running() = 0;
  // Counts N steps of the running process (and lets the user's abort through).
  virtual void Increment(int N) = 0;
  // Read after each increment: the process was aborted.
  virtual bool Abort() = 0;
  virtual void SetAbort(bool Value) = 0;
  // The caller processes the pending messages itself right after this call: the progress shows
  // the run as it stands, and the next display update is due one refresh interval later.
  virtual void DisplayUpdating() {}
};

}  // namespace korvi

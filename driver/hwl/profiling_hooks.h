// What the hardware-layer device's stream hooks call of the profiling session that runs. The profiler's session is
// one.
#pragma once

namespace qor {

class HwlCmdBuffer;

class ProfilingHooks {
 public:
  // At the begin and end of each command buffer, and around the work of others in it.
  virtual void OnBufferBegin(HwlCmdBuffer& stream) = 0;
  virtual void OnRestart(HwlCmdBuffer& stream) = 0;
  virtual void OnPause(HwlCmdBuffer& stream) = 0;
  virtual void OnBufferEnd(HwlCmdBuffer& stream) = 0;

 protected:
  ~ProfilingHooks() = default;
};

}  // namespace qor

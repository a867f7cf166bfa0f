// The profiler as the hardware-layer device holds it. The profiler stands on the device that it samples: the device
// makes it through the maker that the adapter's factory was given, owns it, and reaches the session that runs only
// through its hooks.
#pragma once

#include "driver/services/hwl_factory.h"

namespace qor {

class HwlCmdBuffer;

// Made when the settings ask for one, and destroyed before the device's streams.
class DeviceProfiler {
 public:
  virtual ~DeviceProfiler() = default;
  // What the profiler's clients name when they send it commands.
  virtual void* ClientObject() = 0;
};

// What the device's stream hooks call of the profiling session that runs.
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

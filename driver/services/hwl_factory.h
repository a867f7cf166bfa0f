// How the layers above the hardware layer get objects whose class depends on the GPU, without naming that class.
#pragma once

#include "driver/services/heap.h"

namespace qor {

class Adapter;
class AppProfile;
class BlitClient;
class CmdStream;
class CompilerPool;
class CoreDevice;
class DdiDevice;
class DeviceProfiler;
class FormatTable;
class HwlDevice;
class HwlSettings;
class SubresourceStateTracker;
class SurfaceAddressingClient;
struct StreamRequest;

// It has no state, so any thread may call it. Every operation answers null on failure.
class HwlFactoryBase {
 public:
  virtual ~HwlFactoryBase() = default;

  virtual Owned<CoreDevice> CreateDevice(DdiDevice& device) const = 0;
  virtual Owned<SurfaceAddressingClient> CreateAddressingClient(const CoreDevice& device) const = 0;
  virtual Owned<SubresourceStateTracker> CreateTrackingObject(CoreDevice& device) const = 0;
  virtual Owned<HwlSettings> CreateSettings(const Adapter& adapter) const = 0;
  virtual Owned<BlitClient> CreateBlitClient(CoreDevice& device) const = 0;
  virtual Owned<AppProfile> CreateAppProfile() const = 0;
  virtual Owned<FormatTable> CreateFormatTable(const DdiDevice& device) const = 0;
  virtual Owned<CmdStream> CreateStream(CoreDevice& device, const StreamRequest& request) const = 0;
  virtual Owned<CompilerPool> CreateCompilerPool(CoreDevice& device) const = 0;
};

// Makes the profiler of a hardware-layer device; null on failure.
using ProfilerMaker = Owned<DeviceProfiler> (*)(HwlDevice& device);

// Null for a GPU family that no hardware layer serves. Its devices make their profilers with `makeProfiler`.
Owned<HwlFactoryBase> CreateHwlFactory(u32 gpuFamily, ProfilerMaker makeProfiler);

}  // namespace qor

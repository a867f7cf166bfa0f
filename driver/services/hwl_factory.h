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
struct ViewRequest;
enum class QueryType : u32;
enum class ViewDimension : u32;

enum class HwlObject : u32 {
#define QOR_HWL_OBJECT(name, base, hardware) name,
#include "driver/services/hwl_objects.def"
#undef QOR_HWL_OBJECT
  GeometryShaderWithStreamOutput,
};

// The byte sizes of the objects, as the interface reports them to callers that place objects in their own memory.
struct HwlObjectSizes {
  u32 base;
  u32 hardware;
};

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

  // The sizes of the objects, as the interface reports them.
  u32 ObjectSize(HwlObject object) const;
  virtual u32 DeviceSize(const DdiDevice& device) const = 0;
  // Of a colour-target or unordered-access view.
  virtual u32 TargetViewSize(const ViewRequest& request) const = 0;
  virtual u32 ResourceViewSize(ViewDimension dimension) const = 0;
  // 0 for a type that no object serves.
  virtual u32 QuerySize(const CoreDevice& device, QueryType type) const;

 protected:
  virtual u32 SizeOf(const HwlObjectSizes& sizes) const { return sizes.base; }
};

// Makes the profiler of a hardware-layer device; null on failure.
using ProfilerMaker = Owned<DeviceProfiler> (*)(HwlDevice& device);

// Null for a GPU family that no hardware layer serves. Its devices make their profilers with `makeProfiler`.
Owned<HwlFactoryBase> CreateHwlFactory(u32 gpuFamily, ProfilerMaker makeProfiler);

}  // namespace qor

// What a creator asks of a resource, and the normalised description that the resource keeps of it.
#pragma once

#include "driver/memory/backed_resource.h"
#include "driver/services/heap.h"
#include "interface/dxgi_format.h"
#include "interface/result.h"

namespace qor {

class CoreDevice;
class Resource;
struct ResourceShape;

// Size of one mip level of one subresource, in texels and as laid out.
struct MipSize {
  u32 width, height, depth;
  u32 physicalWidth, physicalHeight, physicalDepth;
};

struct InitialData {
  const void* data;
  u32 rowPitch;
  u32 slicePitch;
};

enum class PrimaryFlag : u32 { Optional = 1 << 0, NonPreferredRotation = 1 << 1, StereoCapable = 1 << 2 };
QOR_FLAGS(PrimaryFlag)

inline constexpr u32 kIdentityRotation = 1;

struct PrimaryDesc {
  Flags<PrimaryFlag> flags;
  u32 videoSourceId;
  u32 width;
  u32 height;
  DxgiFormat format;
  u32 refreshNumerator;
  u32 refreshDenominator;
  u32 scanlineOrdering;  // 2 and 3 are interlaced
  u32 rotation;
  u32 scaling;

  bool IsInterlaced() const { return scanlineOrdering == 2 || scanlineOrdering == 3; }
};

// Forces the shares-source-allocation flag of the description.
inline constexpr u32 kUsageSharesSource = 1 << 4;
// The kernel may trim the resource's memory, and the application may be left to make it resident.
inline constexpr u32 kUsageTrimmable = 1 << 5;

enum class CpuAccess : u32 { Read = 1 << 0, Write = 1 << 1 };
QOR_FLAGS(CpuAccess)

enum class CreateFlag : u32 {
  FirstPrimary = 1 << 1,  // no other primary lives
  Stereo = 1 << 2,
  FramePacked = 1 << 3,
  MonoStereo = 1 << 4,  // lets a stereo request through without a stereo mode
  SiblingBacked = 1 << 5,
  KernelNotified6 = 1 << 6,
  KernelNotified7 = 1 << 7,
  Flag8 = 1 << 8,
  Flag9 = 1 << 9,
  Flag10 = 1 << 10,
  PrecomputedPlacement = 1 << 11,
  Flag12 = 1 << 12,
  LocalDynamic = 1 << 13,  // dynamic buffers may live in local memory
  Flag14 = 1 << 14,
  Flag16 = 1 << 16,
};
QOR_FLAGS(CreateFlag)

enum class OpenFlag : u32 { Internal = 1 << 0, Reopened = 1 << 1 };
QOR_FLAGS(OpenFlag)

// Segment ids that a placed request fixes in advance.
struct PlacementSegments {
  u32 count;
  u32 ids[4];
  u32 setKind;
};

// Filled by the creator and only read by the device. Internal creators zero it and fill what they need.
struct ResourceCreateRequest {
  const MipSize* mipSizes;         // one per subresource
  const InitialData* initialData;  // one per subresource, or null
  ResourceDimension dimension;
  u32 extraWord;
  const PrimaryDesc* primary;  // null for all but display primaries
  u32 usage;                   // ResourceUsage bits and kUsageSharesSource
  Flags<BindFlag> bindFlags;
  Flags<CpuAccess> cpuAccess;
  Flags<ResourceMiscFlag> miscFlags;
  Flags<CreateFlag> createFlags;
  Flags<OpenFlag> openFlags;  // only Reopened is read
  u32 mipLevels;
  u32 arraySize;
  DxgiFormat format;
  u32 sampleCount;
  i32 sampleQuality;  // -1 standard pattern, -2 centre pattern
  u32 extraWord2;
  const u32* tilingWord;              // precomputed, or null
  Resource* source;                   // for re-opened requests
  const PlacementSegments* segments;  // with PrecomputedPlacement
  const u32* featureMaskLimit;        // with PrecomputedPlacement
  u32 placementAlignment;             // with PrecomputedPlacement
  u64 runtimeHandle;                  // non-zero for requests of the runtime
  u64 driverHandle;
  u64 systemMemory;
  u32 alignment;
  u32 structureStride;  // bytes; non-zero makes a buffer structured

  bool IsReopen() const { return openFlags.Has(OpenFlag::Reopened); }
  bool HasUsage(ResourceUsage bit) const { return (usage & ToUnderlying(bit)) != 0; }
  u32 SubresourceCount() const { return mipLevels * arraySize; }
};

enum class ResourceDescFlag : u32 {
  SingleAllocation = 1 << 0,
  Primary = 1 << 1,
  Stereo = 1 << 2,
  FramePacked = 1 << 3,
  SharesSourceAllocation = 1 << 4,
  VisibleShared = 1 << 5,
  SourceAllocationsBindable = 1 << 6,
  ReadOnlyPlacement = 1 << 7,
  KernelNotified6 = 1 << 8,
  KernelNotified7 = 1 << 9,
  Flag10 = 1 << 10,
  Flag11 = 1 << 11,
  Flag12 = 1 << 12,
  Flag13 = 1 << 13,
  Interlaced = 1 << 14,
  PrimaryModeBit = 1 << 15,
  DepthFlag16 = 1 << 16,
};
QOR_FLAGS(ResourceDescFlag)

// The hardware layer keeps its own words after these.
struct ResourceDesc {
  Flags<ResourceDescFlag> flags;
  ResourceDimension dimension{};
  u32 usage = 0;
  Flags<BindFlag> bindFlags;
  Flags<CpuAccess> cpuAccess;
  u32 subresourceCount = 0;
  DxgiFormat format{};
  u32 bitsPerElement = 0;
  u32 mipLevels = 0;
  u32 arraySize = 0;
  u32 sampleCount = 0;
  DxgiFormat planeFormats[2]{};
  u32 planeCount = 0;
  u32 planeMajor = 0;  // 1: every subresource of plane 0 first
  i32 sampleQuality = 0;
  u32 refreshNumerator = 0;
  u32 refreshDenominator = 0;
  Flags<PrimaryFlag> primaryFlags;
  u32 primarySourceId = 0;
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 extraWord2 = 0;
  u32 tilingWord = 0;
  u32 stereoMode = 0;
  u32 stereoGap = 0;
  u32 extraWord = 0;
  u32 structureStride = 0;  // of a structured buffer, else 0
  // Present only for single allocations of arrays: entry k is the standard index of the k-th subresource in
  // allocation order, in which array slices count fastest.
  Vector<u32> subresourceOrder;

  bool Has(ResourceDescFlag flag) const { return flags.Has(flag); }
  // The subresource that allocation-order position `k` holds.
  u32 SubresourceAt(u32 k) const { return subresourceOrder.empty() ? k : subresourceOrder[k]; }

  HResult Init(const CoreDevice& device, const ResourceCreateRequest& request);
  void InitPrimary(const CoreDevice& device, const ResourceCreateRequest& request);
  HResult BuildSubresourceOrder(const ResourceCreateRequest& request);
};

// How the display would show a primary, as the kernel-mode driver answers.
struct PrimaryMode {
  u32 stereoMode = 0;
  u32 stereoGap = 0;
  bool modeBit = false;
  bool answered = false;  // and the feature word holds
  u32 featureWord = 0;
};
PrimaryMode QueryPrimaryMode(const CoreDevice& device, const PrimaryDesc& primary);

// What the sibling library's requests leave out: at least one mip level, slice and sample, no handles, initial data
// or misc flags, a dimension from the format and the size, and staging for what nothing binds.
void ApplyCreateDefaults(ResourceCreateRequest& request);

// What the application profile's rules look at of a request.
ResourceShape ShapeOf(const ResourceCreateRequest& request);

// What the application profile's rules match on.
inline constexpr Flags<BindFlag> CopyBindFlags(Flags<BindFlag> bind) {
  return Flags<BindFlag>::FromBits(bind.Bits() & 0x3FF);
}
inline constexpr Flags<BindFlag> CopyBindFlags12(Flags<BindFlag> bind) {
  return Flags<BindFlag>::FromBits(bind.Bits() & 0xFFF);
}

}  // namespace qor

// One mip level of one array slice of a resource: where it lies in its allocation, and what the core device knows of
// its contents. The hardware layer derives its own class, which binds the GPU address and does the GPU's part of
// clears and synchronisation.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "common/flags.h"
#include "driver/device/state_tracker.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/services/heap.h"
#include "interface/d3d12/handles.h"
#include "interface/dxgi_format.h"
#include "interface/result.h"

namespace qor {

namespace test {
struct SubresourceFlagsAccess;
}

class CoreDevice;
struct FormatInfo;
class GpuAllocation;
class Resource;
class Subresource;
struct RenameRecord;
struct SyncObject;

enum class SurfaceLayoutFlag : u32 {
  ClosesAllocation = 1 << 0,  // the allocation ends with this plane
  CpuVisible = 1 << 1,
  NeedsStagingCopy = 1 << 2,  // the CPU cannot use the layout itself
};
QOR_FLAGS(SurfaceLayoutFlag)

// The layout of one plane of one subresource, as the hardware layer computes it.
struct SurfaceLayout {
  u64 size = 0;
  u64 sliceSize = 0;
  u32 rowPitch = 0;  // bytes
  Flags<SurfaceLayoutFlag> flags;
  u32 pitch = 0;  // elements
  u32 alignedHeight = 0;
  u32 depth = 0;  // or slice count
  u32 alignment = 0;
  u32 allocationWord = 0;
  u32 tileMode = 0;  // in the core device's numbering
  u32 planeWord = 0;
  u64 rightEyeOffset = 0;  // of stereo primaries
  u32 rightEyeRow = 0;
  u32 rightEyeRows = 0;
  std::array<u32, 2> position{};
  bool cpuVisibleConstants = false;
  bool tellsHardwareOfUse =
      false;  // the hardware layer hears of mode changes and first uses (LayoutRecordFlag::Hardware1)
  // Of a tiled layout: the entry of the chip's tile-mode table, the bank and pipe swizzle (in units of 256 bytes) and
  // the elements of one 64 KiB tile, where its tiles are pages of their own (0 otherwise).
  i32 tileIndex = kNoTileIndex;
  i32 macroModeIndex = kNoMacroMode;
  u32 swizzle = 0;
  u32 pageWidth = 0;
  u32 pageHeight = 0;
};

// A tile mode from this one up lays elements out in tiles.
inline constexpr u32 kFirstTiledMode = 2;

enum class LayoutRecordFlag : u32 {
  Tiled = 1 << 0,
  Hardware1 = 1 << 1,  // the hardware layer's; mode changes and first uses call on it
  CpuVisibleConstants = 1 << 2,
};
QOR_FLAGS(LayoutRecordFlag)

// What the hardware layer is asked to lay out.
struct SubresourceRequest {
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 mip = 0;
  u32 slice = 0;
  u32 plane = 0;
  u32 featureMask = 0;
};

// What the copies and fills of a buffer, which has no format, take its elements as.
inline constexpr DxgiFormat kBufferElementFormat = DxgiFormat::R8Uint;

// Where one subresource lies in its allocation, both planes.
struct SubresourceLayout {
  static constexpr u32 kUnplaced = ~0u;

  u64 size = 0;    // of plane 0
  u64 offset = 0;  // in the allocation
  u32 index = 0;
  u32 mip = 0;
  u32 slice = 0;
  Flags<LayoutRecordFlag> flags;
  DxgiFormat format{};
  u32 bitsPerElement = 0;
  u32 width = 0;
  u32 height = 0;
  u32 depth = 0;
  u32 rowPitch = 0;
  u64 sliceSize = 0;  // with plane 1 when the planes of a subresource lie together
  u32 pitch = 0;      // elements
  u32 alignedHeight = 0;
  u32 alignedDepth = 0;
  u32 alignment = 0;
  u32 tileMode = 0;
  i32 tileIndex = kNoTileIndex;  // of plane 0; as SurfaceLayout's
  i32 macroModeIndex = kNoMacroMode;
  std::array<u32, 2> swizzles{};  // of each plane
  u32 pageWidth = 0;
  u32 pageHeight = 0;
  std::array<u32, 2> positionX{0, kUnplaced};
  std::array<u32, 2> positionY{0, kUnplaced};
  u64 plane1Offset = 0;  // from `offset`
  u64 plane1Size = 0;
  u64 rightEyeOffset = 0;
  u32 rightEyeRow = 0;
  u32 rightEyeRows = 0;
  std::array<u32, 2> planeWords{};

  bool IsTiled() const { return flags.Has(LayoutRecordFlag::Tiled); }
  // Every texel of every slice.
  ddi::Box WholeBox() const { return {0, 0, 0, width, height, std::max(depth, 1u)}; }
  // Plane 0 sets the record; plane 1 places itself after plane 0, `runningOffset` being the end of what came before.
  void Fill(const Resource& resource, const SubresourceRequest& request, const SurfaceLayout& layout,
            u32 subresourceIndex, u32 plane, u64 runningOffset);
};

// The word that a map hands the allocation.
enum class LockFlag : u32 {
  NoOverwrite = 1 << 0,
  Discard = 1 << 1,
  Tiled = 1 << 2,
  DoNotWait = 1 << 3,
  Read = 1 << 4,
  Persistent = 1 << 5,
  AfterRename = 1 << 7,
  ForcedByUsage = 1 << 8,
};
QOR_FLAGS(LockFlag)

enum class MapType : u32 { Read = 1, Write, ReadWrite, WriteDiscard, WriteNoOverwrite };
inline constexpr u32 kMapDoNotWait = 0x100000;

struct Mapping {
  void* data = nullptr;
  u32 rowPitch = 0;
  u32 depthPitch = 0;
};

enum class UsageState : u32 { Untouched, Used, ClearedInFull };

// A re-opened output that shaders read synchronises its source's subresources before the GPU first uses it: work
// that stream 0 runs once the GPU has got to the use.
enum class DeferredUsage : u32 {
  SyncBeforeFirstUse = 3,  // on a shared device, when it is first bound or copied from before anything wrote it
  SyncAndMarkUsed = 4,     // when it is first written
};
enum class ResourceStateFlag : u32;

enum class SubresourceFlag : u32 {
  OwnsAllocation = 1 << 0,
  NeedsSync = 1 << 1,  // before the GPU reads it
  Mode = 1 << 2,
  ZeroDiscardPadding = 1 << 3,
};
QOR_FLAGS(SubresourceFlag)

enum class ClearFlag : u32 {
  Predicated = 1 << 0,  // dropped when no predicate is bound
  SrgbFormat = 1 << 2,
  CallerFlag = 1 << 3,  // the fifth colour word's
};
QOR_FLAGS(ClearFlag)

// For depth-stencil formats, the third value word says what is cleared.
enum class DepthStencilAspect : u32 { Depth = 1 << 0, Stencil = 1 << 1 };
QOR_FLAGS(DepthStencilAspect)

struct ClearRecord {
  Flags<ClearFlag> flags;
  std::array<u32, 4> values{};  // colour words, or f32 depth, u32 stencil and the aspects
  const ddi::Box* boxes = nullptr;
  DxgiFormat format{};
  u32 plane = 0;
  u32 boxCount = 0;

  Flags<DepthStencilAspect> Aspects() const { return Flags<DepthStencilAspect>::FromBits(values[2]); }
};

// One element of the clear value, as the format lays it down.
struct PackedElement {
  std::array<std::byte, 4 * sizeof(float)> bytes{};
  u32 size = 0;
};
// Empty for a format of no whole bytes or of more than four channels' floats.
std::optional<PackedElement> PackElement(const FormatInfo& format, const ClearRecord& record);

// CPU data for a box of a subresource. `data` points at the box's first texel.
struct UploadRecord {
  Subresource* subresource = nullptr;
  ddi::Box box{};
  u32 flags = 0;  // bit 0: the copy honours predication
  const void* data = nullptr;
  u32 rowPitch = 0;
  u32 slicePitch = 0;
};
inline constexpr u32 kUploadPredicated = 1 << 0;

class Subresource : public TrackedSubresource {
 public:
  Subresource(CoreDevice& device, Resource& resource, SubresourceLayout& layout, u32 position)
      : resource_(&resource), layout_(&layout), device_(&device), position_(position) {}
  Subresource(const Subresource&) = delete;
  Subresource& operator=(const Subresource&) = delete;
  virtual ~Subresource();

  Resource& Owner() const { return *resource_; }
  CoreDevice& Device() const { return *device_; }
  const SubresourceLayout& Layout() const { return *layout_; }
  // The semaphore that a copy from it on the copy engine signals; made by the first such copy.
  SyncObject*& SyncObjectSlot() { return syncObject_; }
  GpuAllocation* Allocation() const override { return allocation_; }
  TrackedResource& Parent() const override;
  u64 GpuAddress() const { return gpuAddress_; }
  Flags<SubresourceFlag> StateFlags() const { return flags_; }
  UsageState Usage() const { return usage_; }
  DxgiFormat LastClearFormat() const { return lastClearFormat_; }
  const std::array<u32, 4>& LastClearValue() const { return lastClearValue_; }
  u32 Position() const { return position_; }
  std::array<u32, 2>& PlaneWords() { return planeWords_; }

  HResult InitFromLayout();
  // Lets go of the allocation it owns. The object itself lives on in its resource's memory until the resource goes.
  void Release();
  // Gives the subresource its memory; `owns` makes it the one that releases it.
  HResult BindAllocation(GpuAllocation* allocation, bool owns);

  Mapping MapForCaller(MapType type, u32 mapFlags);
  // Null, with no pitches, when the hardware layer refuses or the allocation cannot be mapped.
  Mapping Map(Flags<LockFlag> lock);
  Mapping MapDirect(Flags<LockFlag> lock);
  // A map that stays valid across submissions, for write-discard and write-no-overwrite only; null for the other
  // types and for resources that the CPU reaches through a staging copy. A discard leaves the rename in `record`
  // for ApplyRename, or applies it at once without one.
  Mapping MapPersistent(MapType type, RenameRecord* record);
  // The unmap hook first; the allocation is unmapped unless the hook did it.
  void Unmap();
  // The renames that a discard map chose reach the streams and bindings.
  void ApplyRename(const RenameRecord& record);

  void Upload(const ddi::Box& box, const void* data, u32 rowPitch, u32 slicePitch, bool respectPredication, u32 flags);
  void Clear(const ClearRecord& record);
  // The clear of the core device: CPU fills of every box.
  void ClearRegionsOnCpu(const ClearRecord& record);

  void SetUsageState(UsageState state);
  // Before the GPU reads the subresource, which is to be copied from or bound.
  void MarkUsed();
  // Before the GPU reads what it wrote: its caches are flushed, and without a state tracker nothing stays pending.
  void SynchroniseBeforeRead();

  // The hardware layer's.
  // Once the layout is known, before the subresource is used.
  virtual HResult InitHardware() { return HResult::Ok; }
  // After a copy of every texel of `source`, which lies in a resource of the same kind.
  virtual void CopyClearState(const Subresource& /*source*/) {}
  virtual HResult BindGpuAddress(u64 /*address*/) { return HResult::Ok; }
  // Zero to go on with a map.
  virtual u32 PrepareMap(Flags<LockFlag> /*lock*/, u32& /*rowPitch*/, u32& /*depthPitch*/) { return 0; }
  // True when it unmapped by itself.
  virtual bool UnmapHook() { return false; }
  virtual void ClearHook(const ClearRecord& record) { ClearRegionsOnCpu(record); }
  // Flushes the caches for its memory and makes earlier writes visible, before the GPU reads it.
  virtual void Synchronise() {}
  virtual void ModeOffHook(u32 /*value*/) {}
  // Before its memory is read or written through its tiles, past whatever keeps its texels compressed: the hardware
  // layer writes every plane out whole, unless it is whole already.
  virtual void ExpandWhole() {}

 private:
  friend class Resource;
  friend struct test::SubresourceFlagsAccess;

  void QueueDeferredUsage(ResourceStateFlag once, DeferredUsage kind);
  void ZeroDiscardPadding(const Mapping& mapping) const;

  bool IsOutputKind() const;
  bool IsReadable() const;
  bool TryCpuUpload(const ddi::Box& box, const void* data, u32 rowPitch, u32 slicePitch);
  void MapAfterDiscard(Mapping& mapping, Flags<LockFlag> lock);
  bool SkipsRepeatedClear(const ClearRecord& record) const;
  bool ClearsInFull(const ClearRecord& record) const;
  void RememberClear(const ClearRecord& record);

  Resource* resource_;
  GpuAllocation* allocation_ = nullptr;
  u64 gpuAddress_ = 0;
  SubresourceLayout* layout_;
  Flags<SubresourceFlag> flags_;
  DxgiFormat lastClearFormat_{};
  std::array<u32, 4> lastClearValue_{};
  CoreDevice* device_;
  u32 position_;
  std::array<u32, 2> planeWords_{};
  UsageState usage_ = UsageState::Untouched;
  SyncObject* syncObject_ = nullptr;
};

}  // namespace qor

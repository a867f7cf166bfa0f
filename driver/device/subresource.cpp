// Subresources: their memory, CPU maps with discard renaming, uploads, clears and the state of their contents.
#include "driver/device/subresource.h"

#include <cmath>
#include <cstring>

#include "driver/device/blit_client/blit_client.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/cpu_box.h"
#include "driver/device/resource.h"
#include "driver/formats/format_table.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// The allocation takes the lock word as its map flags.
Flags<MapFlag> AsMapFlags(Flags<LockFlag> lock) { return Flags<MapFlag>::FromBits(lock.Bits()); }

bool MayWait(Flags<LockFlag> lock) { return !lock.HasAny(LockFlag::DoNotWait | LockFlag::Persistent); }

struct DeferredUsageRecord {
  Resource* resource;
  u64 reserved[2];
};
static_assert(sizeof(DeferredUsageRecord) == 24);

void RunDeferredUsage(std::span<std::byte> bytes, u32 kind) {
  DeferredUsageRecord record;
  std::memcpy(&record, bytes.data(), sizeof(record));
  Resource& resource = *record.resource;
  for (u32 i = 0; i < resource.SubresourceCount(); ++i) resource.SubresourceAt(i).SynchroniseBeforeRead();
  resource.SetStateFlag(ResourceStateFlag::WrittenSinceSync, false);
  if (DeferredUsage(kind) != DeferredUsage::SyncAndMarkUsed) return;
  for (u32 i = 0; i < resource.SubresourceCount(); ++i) resource.SubresourceAt(i).SetUsageState(UsageState::Used);
}

}  // namespace

Subresource::~Subresource() {
  // A subresource that waits for a transition leaves the tracker's queue with it.
  if (SubresourceStateTracker* tracker = state.queued ? device_->StateTracker() : nullptr) tracker->ReleaseEntry(*this);
  if (syncObject_) {
    device_->SyncMode().Forget(*syncObject_);
    device_->Device().DestroySyncObject(syncObject_);
  }
}

TrackedResource& Subresource::Parent() const { return *resource_; }

HResult Subresource::InitFromLayout() {
  lastClearFormat_ = layout_->format;
  planeWords_ = layout_->planeWords;
  usage_ = UsageState::Untouched;
  return InitHardware();
}

void Subresource::Release() {
  if (!flags_.Has(SubresourceFlag::OwnsAllocation) || !allocation_) return;
  // Every target allocation that the resource made was counted, shared or not (a resource that opened a shared one
  // owns none), so each gives its count back: leaving out the shared ones would leave the counter above what lives.
  if (resource_->HasBind(BindFlag::RenderTarget | BindFlag::DepthStencil)) {
    device_->CountLocalMemory(allocation_->GetSize(), false);
  }
  ReleaseAllocation(std::exchange(allocation_, nullptr));
  flags_.Clear(SubresourceFlag::OwnsAllocation);
}

HResult Subresource::BindAllocation(GpuAllocation* allocation, bool owns) {
  allocation_ = allocation;
  flags_.Set(SubresourceFlag::OwnsAllocation, owns);
  gpuAddress_ = allocation ? allocation->GetGpuAddress() + layout_->offset : 0;
  return BindGpuAddress(gpuAddress_);
}

Mapping Subresource::MapForCaller(MapType type, u32 mapFlags) {
  Flags<LockFlag> lock;
  lock.Set(LockFlag::NoOverwrite, type == MapType::WriteNoOverwrite);
  lock.Set(LockFlag::Discard, type == MapType::WriteDiscard);
  lock.Set(LockFlag::Tiled, layout_->IsTiled());
  lock.Set(LockFlag::DoNotWait, (mapFlags & kMapDoNotWait) != 0);
  lock.Set(LockFlag::Read, type == MapType::Read);
  if ((resource_->Desc().usage & kUsageSharesSource) != 0) {
    lock.Clear(LockFlag::Discard);
    lock |= LockFlag::NoOverwrite | LockFlag::DoNotWait | LockFlag::ForcedByUsage;
  }
  Mapping mapping = Map(lock);
  // What the caller writes ends whatever one clear made of the contents.
  if (mapping.data && type != MapType::Read && usage_ == UsageState::ClearedInFull) SetUsageState(UsageState::Used);
  if (type == MapType::WriteDiscard) ZeroDiscardPadding(mapping);
  return mapping;
}

// Past its width, a discarded subresource's memory is not the caller's to write, and reads as zeros.
void Subresource::ZeroDiscardPadding(const Mapping& mapping) const {
  if (!mapping.data || !flags_.Has(SubresourceFlag::ZeroDiscardPadding) || layout_->size <= layout_->width) return;
  std::memset(static_cast<std::byte*>(mapping.data) + layout_->width, 0, layout_->size - layout_->width);
}

Mapping Subresource::MapPersistent(MapType type, RenameRecord* record) {
  const bool discard = type == MapType::WriteDiscard;
  if ((!discard && type != MapType::WriteNoOverwrite) || !allocation_ ||
      resource_->StateFlags().Has(ResourceStateFlag::StagedCpuAccess)) {
    return {};
  }
  Flags<LockFlag> lock = LockFlag::Persistent;
  lock.Set(LockFlag::Tiled, layout_->IsTiled());
  lock.Set(discard ? LockFlag::Discard : LockFlag::NoOverwrite);
  if (!discard) return MapDirect(lock);
  // The subresource's address and bindings follow a rename only through ApplyRename.
  RenameRecord taken;
  void* base = MapAllocation(*allocation_, AsMapFlags(lock), record ? record : &taken);
  if (!record && taken.buffer) ApplyRename(taken);
  if (!base) return {};
  if (usage_ == UsageState::ClearedInFull) SetUsageState(UsageState::Used);
  const Mapping mapping{static_cast<std::byte*>(base) + layout_->offset, layout_->rowPitch, u32(layout_->sliceSize)};
  ZeroDiscardPadding(mapping);
  return mapping;
}

Mapping Subresource::MapDirect(Flags<LockFlag> lock) {
  Mapping mapping;
  if (!allocation_ || PrepareMap(lock, mapping.rowPitch, mapping.depthPitch) != 0) return {};
  void* base = allocation_->Map(AsMapFlags(lock));
  if (!base) return {};
  return {static_cast<std::byte*>(base) + layout_->offset, layout_->rowPitch, u32(layout_->sliceSize)};
}

Mapping Subresource::Map(Flags<LockFlag> lock) {
  if (!lock.Has(LockFlag::Discard)) return MapDirect(lock);
  Mapping mapping;
  if (!allocation_ || PrepareMap(lock, mapping.rowPitch, mapping.depthPitch) != 0) return {};
  MapAfterDiscard(mapping, lock);
  return mapping;
}

void Subresource::MapAfterDiscard(Mapping& mapping, Flags<LockFlag> lock) {
  const bool mayWait = MayWait(lock);
  Flags<RenameFlag> rename;
  rename.Set(RenameFlag::MayWait, mayWait);
  rename.Set(RenameFlag::AvoidOpenBuffers, lock.Has(LockFlag::Persistent));
  rename.Set(RenameFlag::OnlyIfBusy, !lock.Has(LockFlag::Persistent));
  RenameRecord record;
  mapping = {};
  if (allocation_->Rename(&record, rename)) {
    Flags<LockFlag> remap = lock.Without(LockFlag::Discard | LockFlag::DoNotWait | LockFlag::NoOverwrite);
    remap.Set(LockFlag::NoOverwrite, !layout_->IsTiled());
    remap.Set(LockFlag::AfterRename);
    remap.Set(LockFlag::DoNotWait, !mayWait);
    // One try: a map of the fresh memory that the kernel refuses would be refused again.
    void* base = allocation_->Map(AsMapFlags(remap));
    if (base) mapping = {static_cast<std::byte*>(base) + layout_->offset, layout_->rowPitch, u32(layout_->sliceSize)};
  }
  ApplyRename(record);
}

void Subresource::ApplyRename(const RenameRecord& record) {
  allocation_->ApplyRename(record);
  gpuAddress_ = allocation_->GetGpuAddress() + layout_->offset;
  if (layout_->IsTiled()) device_->MainStream().Flush(FlushReason::Map);
  device_->RebindResource(*resource_);
}

void Subresource::Unmap() {
  if (!UnmapHook() && allocation_) allocation_->Unmap();
}

void Subresource::Upload(const ddi::Box& box, const void* data, u32 rowPitch, u32 slicePitch, bool respectPredication,
                         u32 flags) {
  const SettingsBlock& settings = device_->Settings();
  const bool predicated = respectPredication && device_->IsPredicated();
  if (layout_->flags.Has(LayoutRecordFlag::CpuVisibleConstants) && !predicated) {
    // The bytes are copied straight into the mapping, so a range past the buffer would write past it.
    if (box.left > box.right || box.right > layout_->WholeBox().right)
      return device_->Device().SetError(HResult::InvalidArg);
    const MapType type = (flags & 2) != 0 ? MapType::WriteNoOverwrite : MapType::WriteDiscard;
    const Mapping mapping = MapForCaller(type, 0);
    if (mapping.data) std::memcpy(static_cast<std::byte*>(mapping.data) + box.left, data, box.right - box.left);
    Unmap();
    SetUsageState(UsageState::Used);
    return;
  }
  const bool cpuCopyable =
      !resource_->IsOutputKind() && !resource_->StateFlags().Has(ResourceStateFlag::StagedCpuAccess);
  const bool cpuFirst = (cpuCopyable && !settings.segment3Targets) || settings.cpuUploads;
  // The staging path moves whole bytes of texels: texels that share a byte are copied on the CPU or not at all.
  const bool sharedBytes = device_->Device().Formats()[layout_->format].SharesBytes();
  if (!predicated && (cpuFirst || sharedBytes)) {
    const UploadRecord record{this, box, 0, data, rowPitch, slicePitch};
    if (device_->Blits() && device_->Blits()->CopyImageSlices(record) == HResult::Ok) {
      SetUsageState(UsageState::Used);
      return;
    }
  }
  if (sharedBytes) return device_->Device().SetError(HResult::Fail);
  const UploadRecord record{this, box, predicated ? kUploadPredicated : 0, data, rowPitch, slicePitch};
  // What was copied before a failure stays copied; the caller hears of the rest.
  const HResult uploaded = device_->CopyHelper().StagedUpload(record, EngineType::Main);
  if (Failed(uploaded)) device_->Device().SetError(uploaded);
  device_->SetPresentIdle(false);
  SetUsageState(UsageState::Used);
}

bool Subresource::SkipsRepeatedClear(const ClearRecord& record) const {
  const SettingsBlock& settings = device_->Settings();
  if (usage_ != UsageState::ClearedInFull || record.format != lastClearFormat_) return false;
  const bool depthFormat = device_->Device().Formats()[record.format].Has(FormatFlag::Depth);
  // A colour is the same clear only with all four words the same, whatever the resource is bound as.
  if (!depthFormat) {
    const bool enabled = resource_->HasBind(BindFlag::RenderTarget) ? settings.skipRepeatedColorClears
                                                                    : settings.skipRepeatedDepthClears;
    return enabled && record.values == lastClearValue_;
  }
  if (!settings.skipRepeatedDepthClears) return false;
  const Flags<DepthStencilAspect> aspects = record.Aspects();
  const float depth = std::bit_cast<float>(record.values[0]);
  const float lastDepth = std::bit_cast<float>(lastClearValue_[0]);
  // NaN is unequal to every depth, itself included.
  if (aspects.Has(DepthStencilAspect::Depth) && !(depth == lastDepth)) return false;
  if (aspects.Has(DepthStencilAspect::Stencil) && record.values[1] != lastClearValue_[1]) return false;
  return true;
}

// Whether the clear leaves one value in the whole subresource: every texel of every slice, and for a depth format
// the depth and, where the format has one, the stencil.
bool Subresource::ClearsInFull(const ClearRecord& record) const {
  if (record.flags.Has(ClearFlag::Predicated)) return false;
  const u32 depth = std::max(layout_->depth, 1u);
  const bool wholeBox =
      record.boxCount == 0 || (record.boxCount == 1 && record.boxes[0].left == 0 && record.boxes[0].top == 0 &&
                               record.boxes[0].front == 0 && record.boxes[0].right >= layout_->width &&
                               record.boxes[0].bottom >= layout_->height && record.boxes[0].back >= depth);
  if (!wholeBox || resource_->HasBind(BindFlag::RenderTarget)) return wholeBox;
  const FormatInfo& cleared = device_->Device().Formats()[record.format];
  if (!cleared.Has(FormatFlag::Depth)) return true;
  const Flags<DepthStencilAspect> aspects = record.Aspects();
  return aspects.Has(DepthStencilAspect::Depth) &&
         (!cleared.Has(FormatFlag::Stencil) || aspects.Has(DepthStencilAspect::Stencil));
}

void Subresource::Clear(const ClearRecord& original) {
  ClearRecord record = original;
  if (!device_->IsPredicated()) record.flags.Clear(ClearFlag::Predicated);
  const bool full = ClearsInFull(record);
  Vector<ddi::Box> blocks;
  if (device_->Device().Formats()[layout_->format].Has(FormatFlag::BlockCompressed) && record.boxCount != 0) {
    if (!blocks.Resize(record.boxCount)) return device_->Device().SetError(HResult::OutOfMemory);
    for (u32 i = 0; i < record.boxCount; ++i) blocks[i] = ConvertBoxToBlocks(layout_->format, record.boxes[i]);
    record.boxes = blocks.begin();
  }
  if (SkipsRepeatedClear(record)) {
    lastClearFormat_ = record.format;
    return;
  }
  if (full) {
    usage_ = UsageState::ClearedInFull;
  } else {
    SetUsageState(UsageState::Used);
  }
  ClearHook(record);
  if (!device_->StateTracker() && resource_->IsOutputKind() && resource_->IsReadable()) {
    if (device_->IsBoundForRead(*this)) {
      Synchronise();
    } else {
      flags_.Set(SubresourceFlag::NeedsSync);
      resource_->SetStateFlag(ResourceStateFlag::TrackingFailed, true);
    }
  }
  RememberClear(record);
}

void Subresource::RememberClear(const ClearRecord& record) {
  if (resource_->HasBind(BindFlag::DepthStencil)) {
    if (record.Aspects().Has(DepthStencilAspect::Depth)) lastClearValue_[0] = record.values[0];
    if (record.Aspects().Has(DepthStencilAspect::Stencil)) lastClearValue_[1] = record.values[1];
  } else {
    lastClearValue_ = record.values;
  }
  lastClearFormat_ = record.format;
}

void Subresource::ClearRegionsOnCpu(const ClearRecord& record) {
  if (resource_->HasBind(BindFlag::DepthStencil)) return;
  // The CPU cannot reach the memory of a tiled resource, nor read a predicate that only the GPU knows.
  if (resource_->IsTiled() || record.flags.Has(ClearFlag::Predicated)) {
    // A blit that could not be recorded is the one failure that the fill leaves unreported.
    if (device_->FillTiledRegions(*this, record) == HResult::Fail) device_->Device().SetError(HResult::Fail);
    return;
  }
  Flags<LockFlag> lock;
  lock.Set(LockFlag::Tiled, layout_->IsTiled());
  const Mapping mapping = Map(lock);
  if (mapping.data) {
    const FormatInfo& format = device_->Device().Formats()[record.format];
    Rgba value;
    for (u32 channel = 0; channel < 4; ++channel) value[channel] = std::bit_cast<float>(record.values[channel]);
    const ddi::Box whole{0, 0, 0, layout_->width, layout_->height, std::max(layout_->depth, 1u)};
    const u32 count = record.boxCount == 0 ? 1 : record.boxCount;
    for (u32 i = 0; i < count; ++i) {
      const ddi::Box& box = record.boxCount == 0 ? whole : record.boxes[i];
      CpuFillBox(format, value, {static_cast<std::byte*>(mapping.data), box, mapping.rowPitch, mapping.depthPitch});
    }
  }
  Unmap();
}

void Subresource::SetUsageState(UsageState state) {
  usage_ = state;
  if (state != UsageState::Used) return;
  if (layout_->flags.Has(LayoutRecordFlag::Hardware1)) ModeOffHook(1);
  QueueDeferredUsage(ResourceStateFlag::DeferredUsage3, DeferredUsage::SyncAndMarkUsed);
}

void Subresource::MarkUsed() {
  if (!device_->Device().Has(DeviceFlag::Shared) || usage_ != UsageState::Untouched) return;
  QueueDeferredUsage(ResourceStateFlag::DeferredUsage2, DeferredUsage::SyncBeforeFirstUse);
}

// Once for each resource and kind. The work names the resource that was re-opened, whose memory this one shares.
void Subresource::QueueDeferredUsage(ResourceStateFlag once, DeferredUsage kind) {
  Resource& resource = *resource_;
  if (!resource.IsOutputKind() || !resource.IsReopened() || !resource.IsReadable() || !resource.Source()) return;
  if (resource.StateFlags().Has(once)) return;
  resource.SetStateFlag(once, true);
  CmdStream* stream = device_->Stream(EngineType::Main);
  std::byte* place =
      stream ? stream->Chunks().QueueCommand(sizeof(DeferredUsageRecord), ToUnderlying(kind), RunDeferredUsage)
             : nullptr;
  if (!place) return;
  const DeferredUsageRecord record{resource.Source(), {}};
  std::memcpy(place, &record, sizeof(record));
}

void Subresource::SynchroniseBeforeRead() {
  Synchronise();
  if (!device_->StateTracker()) flags_.Clear(SubresourceFlag::NeedsSync);
}

}  // namespace qor

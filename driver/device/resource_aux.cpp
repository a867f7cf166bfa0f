// The resources that a resource keeps for itself, and the operations on a resource as a whole: its initial data,
// maps through a staging copy, priorities, offers, view lists, rotation and what the memory manager reads of it.
// Auxiliary resources come from internal requests, whose failures reach no one but their maker.
#include <cstring>

#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/settings/settings_block.h"
#include "interface/kernel_callbacks.h"

namespace qor {
namespace {

// Sets up helper resources and performs whole-resource operations, mostly by walking the
// subresources and the allocations behind them. The companion and resolve copy are built on
// request, while the present, scratch and staging copies are made at first use, kept in a member
// and reused. With staged CPU access, a map blits into the staging copy and the unmap blits back,
// so the two must pair up. Priorities and offers index allocations by subresource, where a
// single-allocation resource is represented by subresource 0. A rotation exchanges descriptions,
// subresources and layouts in `SwapIdentity` but leaves the view lists in place, which is why
// `RebindViews` points the views at the new memory.
struct TileModeFlag {
  u32 tileMode;
  u32 flag;
};
// Each mode has one bit of its own, but no shift gives it: modes 2 to 7 take bit mode - 2, while
// mode 8 takes bit 7, mode 16 takes bit 6 and mode 17 takes bit 13. Modes 0 and 1 have no row.
constexpr TileModeFlag kSiblingTileFlags[] = {
    {2, 0x1},   {3, 0x2},     {4, 0x4},      {5, 0x8},      {6, 0x10},     {7, 0x20},     {8, 0x80},
    {9, 0x100}, {10, 0x200},  {11, 0x400},   {12, 0x800},   {13, 0x1000},  {14, 0x4000},  {15, 0x8000},
    {16, 0x40}, {17, 0x2000}, {18, 0x10000}, {19, 0x20000}, {20, 0x40000}, {21, 0x80000},
};

}  // namespace

// Zero counts and sizes are taken as 1. For 2 slices of 3 mips at 8x4x1, slice 1 mip 2 lands at
// index 1 * 3 + 2 = 5 and measures 2x1x1, since the height 4 >> 2 is 1 and the depth is held at 1.
void BuildMipSizeList(u32 arraySize, u32 mipLevels, u32 width, u32 height, u32 depth, Vector<MipSize>& sizes) {
  arraySize = std::max(arraySize, 1u);
  mipLevels = std::max(mipLevels, 1u);
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  depth = std::max(depth, 1u);
  sizes = {};
  // The product is widened first so that it cannot wrap at 32 bits. Failure is not reported; a
  // caller has to look for an empty list, as `MapThroughStaging` does.
  if (!sizes.Resize(u64(arraySize) * mipLevels)) return;
  for (u32 slice = 0; slice < arraySize; ++slice) {
    for (u32 mip = 0; mip < mipLevels; ++mip) {
      const u32 w = std::max(width >> mip, 1u);
      const u32 h = std::max(height >> mip, 1u);
      const u32 d = std::max(depth >> mip, 1u);
      sizes[slice * mipLevels + mip] = {w, h, d, w, h, d};
    }
  }
}

u32 TileModeToSiblingFlag(u32 tileMode) {
  for (const TileModeFlag& row : kSiblingTileFlags) {
    if (row.tileMode == tileMode) return row.flag;
  }
  return 0;
}

// Makes a one-mip, one-slice, single-sample resource of the same width, height and format. The
// member takes whatever creation returns, null included, and an earlier companion is not looked
// for.
Resource* Resource::CreateCompanion() {
  const u32 width = std::max(desc_->width, 1u);
  const u32 height = std::max(desc_->height, 1u);
  // The request only points to this size, so it has to stay alive until the creation call returns.
  const MipSize size{width, height, 1, width, height, 1};
  ResourceCreateRequest request{};
  request.mipSizes = &size;
  request.usage = ToUnderlying(ResourceUsage::Default) | ToUnderlying(ResourceUsage::Staging);
  request.createFlags = Flags<CreateFlag>::FromBits(0x440 & ~0x300u);
  request.mipLevels = request.arraySize = request.sampleCount = 1;
  request.format = desc_->format;
  // Without a format there are no texels to lay out, so the companion becomes a buffer.
  request.dimension = desc_->format == DxgiFormat::Unknown ? ResourceDimension::Buffer : ResourceDimension::Texture2D;
  companion_ = device_->CreateCoreResource(request);
  return companion_;
}

// Null unless the resource is both multisampled and presentable. The copy starts from the
// creator's own request, so whatever is not overridden below matches the original.
Resource* Resource::CreateResolveCopy(const ResourceCreateRequest& creator) {
  if (desc_->sampleCount < 2 || !HasBind(BindFlag::Present)) return nullptr;
  ResourceCreateRequest request = creator;
  request.sampleCount = 1;
  // The data was supplied for the multisampled original; the copy starts without any.
  request.initialData = nullptr;
  // The copy is internal: it must not carry the runtime's handles for the original, nor count as
  // re-opened from another resource.
  request.runtimeHandle = request.driverHandle = 0;
  request.openFlags = {};
  request.source = nullptr;
  resolveCopy_ = device_->CreateCoreResource(request);
  return resolveCopy_;
}

// Null has two meanings here: the first subresource is absent or not tiled, so there is no copy to
// offer, or the creation failed. Only subresource 0 is copied.
Resource* Resource::AcquirePresentCopy() {
  if (SubresourceCount() == 0 || !SubresourceAt(0).Layout().IsTiled()) return nullptr;
  const SubresourceLayout& layout = SubresourceAt(0).Layout();
  if (!presentCopy_) {
    const MipSize size{layout.width, layout.height, 1, layout.width, layout.height, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.usage = ToUnderlying(ResourceUsage::Staging);
    request.mipLevels = request.arraySize = 1;
    request.format = desc_->format;
    request.sampleCount = desc_->sampleCount;
    request.sampleQuality = desc_->sampleQuality;
    ApplyCreateDefaults(request);
    presentCopy_ = device_->CreateCoreResource(request);
    if (!presentCopy_) return nullptr;
  }
  // The blit runs on each successful call, not just after creation, because the resource may have
  // been drawn to since the last one.
  BlitRecord blit{.destination = &presentCopy_->SubresourceAt(0),
                  .destinationBox = {0, 0, 0, layout.width, layout.height, 1},
                  .source = &SubresourceAt(0),
                  .sourceBox = {0, 0, 0, layout.width, layout.height, 1}};
  device_->BlitResource(blit);
  return presentCopy_;
}

// Gives a one-mip resource at least as large as the box, without copying any contents into it. A
// kept one is replaced when any dimension is too small, and the new one has the size now asked
// for, not the larger of both: with 64x64 kept, a 128x32 request makes 128x32, and a later 64x64
// request replaces it again.
Resource* Resource::AcquireScratchResource(const ddi::Box& box) {
  // On a linked device the box is ignored and the scratch takes the full size of the resource.
  const bool whole = device_->Device().Has(DeviceFlag::Linked);
  const u32 width = whole ? desc_->width : box.right - box.left;
  const u32 height = whole ? desc_->height : box.bottom - box.top;
  const u32 depth = whole ? desc_->depth : box.back - box.front;
  if (scratchCopy_) {
    const ResourceDesc& scratch = scratchCopy_->Desc();
    if (scratch.width < width || scratch.height < height || scratch.depth < depth) {
      // The member is cleared before the old scratch is destroyed, so a failure further down
      // leaves null and not a dangling pointer.
      device_->DestroyCoreResource(std::exchange(scratchCopy_, nullptr));
    }
  }
  if (scratchCopy_) return scratchCopy_;
  const MipSize size{width, height, depth, width, height, depth};
  ResourceCreateRequest request{};
  request.mipSizes = &size;
  request.format = desc_->format;
  request.dimension = desc_->dimension;
  request.sampleCount = desc_->sampleCount;
  request.sampleQuality = desc_->sampleQuality;
  request.extraWord2 = desc_->extraWord2;
  request.usage = ToUnderlying(ResourceUsage::Default);
  request.bindFlags = BindFlag::ShaderResource;
  request.mipLevels = request.arraySize = 1;
  // A re-opened resource gets a scratch that is itself re-opened, from the scratch of its source.
  // The call recurses until it reaches a resource that is not re-opened or has no source.
  if (IsReopened() && source_) {
    Resource* sourceScratch = source_->AcquireScratchResource(box);
    if (!sourceScratch) return nullptr;
    request.openFlags = OpenFlag::Reopened;
    request.source = sourceScratch;
  }
  ApplyCreateDefaults(request);
  scratchCopy_ = device_->CreateCoreResource(request);
  return scratchCopy_;
}

// `mapFlags` reach only the direct path; a staged map passes 0 in their place.
void Resource::MapSubresource(u32 subresource, MapType type, u32 mapFlags, Mapping& mapped) {
  if (stateFlags_.Has(ResourceStateFlag::StagedCpuAccess)) {
    MapThroughStaging(subresource, type, mapped);
  } else {
    mapped = SubresourceAt(subresource).MapForCaller(type, mapFlags);
  }
}

void Resource::UnmapSubresource(u32 subresource) {
  if (stateFlags_.Has(ResourceStateFlag::StagedCpuAccess)) {
    UnmapThroughStaging(subresource);
  } else {
    SubresourceAt(subresource).Unmap();
  }
}

// The staging copy holds the texels' bits as they are: a copy through their format would quieten a float's NaNs.
void Resource::MapThroughStaging(u32 index, MapType type, Mapping& mapped) {
  // Cleared first, so each early return below leaves the caller an empty mapping as the sign of
  // failure.
  mapped = {};
  // The copy mirrors all slices and mips, so one subresource index serves both resources and later
  // maps reuse it.
  if (!stagingCopy_) {
    Vector<MipSize> sizes;
    BuildMipSizeList(desc_->arraySize, desc_->mipLevels, desc_->width, desc_->height, desc_->depth, sizes);
    if (sizes.empty()) return;
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.format = desc_->format;
    request.mipLevels = desc_->mipLevels;
    request.arraySize = desc_->arraySize;
    request.sampleCount = desc_->sampleCount;
    request.sampleQuality = desc_->sampleQuality;
    request.usage = ToUnderlying(ResourceUsage::Staging);
    request.cpuAccess = CpuAccess::Write;
    if (type == MapType::Read || type == MapType::ReadWrite) request.cpuAccess |= CpuAccess::Read;
    ApplyCreateDefaults(request);
    stagingCopy_ = device_->CreateCoreResource(request);
    if (!stagingCopy_) return;
  }
  Subresource& own = SubresourceAt(index);
  Subresource& staged = stagingCopy_->SubresourceAt(index);
  // A discarding map gives up the old contents, so the copy in is skipped. Other map types need
  // it, because the unmap writes the whole subresource back and texels the caller left alone would
  // otherwise be overwritten with stale ones.
  if (type != MapType::WriteDiscard) {
    BlitRecord blit{.destination = &staged,
                    .destinationBox = own.Layout().WholeBox(),
                    .source = &own,
                    .sourceBox = own.Layout().WholeBox(),
                    .flags = BlitRecordFlag::Copy};
    device_->BlitResource(blit);
  }
  mapped = staged.MapForCaller(type, 0);
}

// Without a staging copy no staged map succeeded, and there is nothing to write back.
void Resource::UnmapThroughStaging(u32 index) {
  if (!stagingCopy_) return;
  Subresource& own = SubresourceAt(index);
  Subresource& staged = stagingCopy_->SubresourceAt(index);
  // The CPU's mapping ends before the blit that reads the same memory is recorded.
  staged.Unmap();
  BlitRecord blit{.destination = &own,
                  .destinationBox = own.Layout().WholeBox(),
                  .source = &staged,
                  .sourceBox = own.Layout().WholeBox(),
                  .flags = BlitRecordFlag::Copy};
  device_->BlitResource(blit);
}

// Either hands the data to the upload helper or writes it through the main stream and waits for
// the GPU. `initialData` needs one entry per subresource, in index order.
void Resource::UploadInitialData(const ResourceCreateRequest& request) {
  if (!request.initialData) return;
  const DdiDevice& ddi = device_->Device();
  if (ddi.IsThreadSafe() && device_->Settings().secondaryStreamsEnable && !ddi.Has(DeviceFlag::Shared) &&
      device_->UploadHelper()) {
    device_->UploadHelper()->UploadInitialData(*this, request.initialData);
    return;
  }
  // Held until the method returns, through the flush and the wait as well, so other users of this
  // lock cannot add commands between the uploads and their fence.
  const LockGuard guard(device_->Streams().StreamLock());
  for (u32 index = 0; index < SubresourceCount(); ++index) {
    Subresource& subresource = SubresourceAt(index);
    const InitialData& data = request.initialData[index];
    subresource.Upload(subresource.Layout().WholeBox(), data.data, data.rowPitch, data.slicePitch, false, 0);
  }
  // The caches go too, so that nothing the GPU held of the memory before outlives the upload.
  CmdStream& stream = device_->MainStream();
  stream.FlushCaches();
  // Has to be read before the flush, while the uploads' buffer is still the open one. If 7 is open
  // here and the flush submits it, another id is open afterwards and the loop below waits for 7;
  // if 7 is still open, nothing was submitted.
  const u32 fence = stream.OpenFenceId();
  stream.Flush(FlushReason::CpuWaits);
  // An empty buffer is not flushed and stays open: the uploads wrote nothing into it to wait for.
  if (fence == stream.OpenFenceId()) return;
  while (!stream.IsFenceComplete(fence)) {
  }
}

// Subresource 0 answers for the whole resource when all share one allocation, so it must exist in
// that case. Otherwise one busy allocation is enough, and subresources without memory are passed
// over.
bool Resource::IsBusy() const {
  if (desc_->Has(ResourceDescFlag::SingleAllocation)) {
    GpuAllocation* allocation = SubresourceAt(0).Allocation();
    return allocation && allocation->IsBusy();
  }
  for (Subresource* subresource : subresources_) {
    if (subresource->Allocation() && subresource->Allocation()->IsBusy()) return true;
  }
  return false;
}

// Two slices of three mips count as 6, or as 1 with a single allocation. The result also bounds
// the subresource indices that the handle, priority and offer loops visit.
u32 Resource::GetAllocationCount() const {
  return desc_->Has(ResourceDescFlag::SingleAllocation) ? 1 : SubresourceCount();
}

Vector<KernelHandle> Resource::GetAllocationHandles(u32 count) const {
  Vector<KernelHandle> handles;
  if (count == 0 || !handles.Resize(count)) return {};
  FillAllocationHandles(handles);
  return handles;
}

// Position i always stands for subresource i, so the span must not be longer than the subresource
// list.
void Resource::FillAllocationHandles(std::span<KernelHandle> handles) const {
  for (u32 i = 0; i < handles.size(); ++i) {
    const GpuAllocation* allocation = SubresourceAt(i).Allocation();
    handles[i] = allocation ? allocation->GetKernelHandle() : 0;
  }
}

// Updates the driver's own allocation objects only; `SetPriority` makes the kernel call. `count`
// must not exceed the number of subresources.
void Resource::SetAllocationPriorities(u32 count, u32 priority) {
  for (u32 i = 0; i < count; ++i) {
    if (GpuAllocation* allocation = SubresourceAt(i).Allocation()) allocation->SetPriority(priority);
  }
}

HResult Resource::SetPriority(u32 priority) {
  // A visibly shared resource is named by its runtime handle, with a count of 0, no handle list
  // and a single priority. Others list each allocation with a priority of its own.
  if (desc_->Has(ResourceDescFlag::VisibleShared)) {
    const SetPriorityArgs request{reinterpret_cast<::qor::RuntimeHandle>(runtimeHandle_), 0, nullptr, &priority};
    const HResult result = device_->SetAllocationPriority(request);
    SetAllocationPriorities(1, priority);
    return result;
  }
  const u32 count = GetAllocationCount();
  Vector<KernelHandle> handles = GetAllocationHandles(count);
  Vector<u32> priorities;
  if (handles.empty() || !priorities.Resize(count)) return HResult::OutOfMemory;
  for (u32& each : priorities) each = priority;
  const SetPriorityArgs request{nullptr, count, handles.begin(), priorities.begin()};
  const HResult result = device_->SetAllocationPriority(request);
  // The driver's objects take the new priority whatever the kernel answered; the caller still gets
  // the kernel's result.
  SetAllocationPriorities(count, priority);
  return result;
}

// The handles are packed, so a position does not tell the subresource: if the second of three
// allocations declines, entries 0 and 1 hold the first and third and the result is 2.
u32 Resource::CollectOfferHandles(std::span<KernelHandle> handles, OfferPriority priority) {
  u32 count = 0;
  // The room is checked before an allocation is marked, so none is marked as offered without its
  // handle being returned.
  for (u32 i = 0; i < GetAllocationCount() && count < handles.size(); ++i) {
    GpuAllocation* allocation = SubresourceAt(i).Allocation();
    if (allocation && allocation->MarkOfferInStreams(priority)) handles[count++] = allocation->GetKernelHandle();
  }
  return count;
}

// Only presentable resources keep a list, since it serves rotation. For others it stays empty,
// which sends `RebindViews` down its other branch.
void Resource::AddView(ViewObject& view) {
  if (!HasBind(BindFlag::Present)) return;
  const LockGuard guard(device_->ResourceLock());
  // A view that finds no room is not listed; the list grows by eight at a time.
  if (views_.size() % 8 == 0 && !views_.Reserve(views_.size() + 8)) return;
  (void)views_.PushBack(&view);
}

void Resource::RemoveView(ViewObject& view) {
  if (!HasBind(BindFlag::Present)) return;
  const LockGuard guard(device_->ResourceLock());
  u32 kept = 0;
  for (u32 i = 0; i < views_.size(); ++i) {
    // Compacts in place and keeps the order. `kept` never passes `i`, so no entry is overwritten
    // before it is read, and a view that was never listed changes nothing.
    if (views_[i] != &view) views_[kept++] = views_[i];
  }
  (void)views_.Resize(kept);
}

// Handles, views, state flags and helper copies stay with their object; the description,
// subresources, layouts and misc flags change sides.
void Resource::SwapIdentity(Resource& a, Resource& b) {
  // The subresources of the same index exchange their memory's links; one that has no partner moves alone.
  for (u32 index = 0; index < a.SubresourceCount() && index < b.SubresourceCount(); ++index) {
    Subresource& mine = a.SubresourceAt(index);
    Subresource& theirs = b.SubresourceAt(index);
    if (mine.StateFlags().Has(SubresourceFlag::OwnsAllocation) && mine.Allocation() && theirs.Allocation()) {
      mine.Allocation()->SwapWith(*theirs.Allocation());
    }
  }
  // Flag 2 without 3: a stereo resource whose eyes are two surfaces.
  auto isStereoPrimary = [](const Resource& r) {
    return r.desc_->Has(ResourceDescFlag::Stereo) && !r.desc_->Has(ResourceDescFlag::FramePacked);
  };
  // If only one of the two holds both eyes in one surface, each keeps its own description, as the
  // two describe different shapes.
  if (isStereoPrimary(a) == isStereoPrimary(b)) {
    std::swap(a.desc_, b.desc_);
    // Ownership travels with the description, so that the destructor frees the right one exactly
    // once.
    std::swap(a.ownsDesc_, b.ownsDesc_);
  }
  // The pointers lie in the block and the layouts usually do too, so all three must move together;
  // otherwise one resource would point into memory that the other frees.
  std::swap(a.subresourceBlock_, b.subresourceBlock_);
  std::swap(a.subresources_, b.subresources_);
  std::swap(a.layouts_, b.layouts_);
  std::swap(a.miscFlags_, b.miscFlags_);
  // Every subresource names the resource that now holds it, also where the two counts differ, so that none is left
  // naming the other resource once that one is destroyed.
  a.AdoptSubresources(b);
  b.AdoptSubresources(a);
  if (SubresourceStateTracker* tracker = a.device_->StateTracker()) tracker->SwapEntries(a, b);
  // Runs last, when both resources already hold their new subresources and the tracker's entries
  // have moved.
  a.SwapHook(b);
}

void Resource::AdoptSubresources(const Resource& previous) {
  for (Subresource* subresource : subresources_) {
    subresource->resource_ = this;
    // Memory that the subresource does not own keeps its owner record.
    if (!subresource->StateFlags().Has(SubresourceFlag::OwnsAllocation) || !subresource->Allocation()) continue;
    AllocationOwner* owner = subresource->Allocation()->Owner();
    // Only a record that names the other side of the swap is rewritten; one that names a third
    // resource stays as it is.
    if (owner && owner->resource == &previous) {
      *owner = {this, reinterpret_cast<::qor::RuntimeHandle>(runtimeHandle_), driverHandle_};
    }
  }
}

// Meant to follow `SwapIdentity`. Failures of single views or sibling bindings are dropped, as
// there is no result to carry them.
void Resource::RebindViews() {
  if (!views_.empty()) {
    {
      // The lock covers only the walk over the list and is released before the device rebinds.
      const LockGuard guard(device_->ResourceLock());
      // The views describe the memory that this resource now has.
      for (ViewObject* view : views_) {
        // The view has to name this resource before its hardware words are built again, since they
        // derive from the resource's memory.
        view->MoveTo(*this);
        (void)view->InitHardware();
      }
    }
    device_->RebindResource(*this);
  } else if (IsSiblingBacked()) {
    // Reached only with an empty view list.
    for (Subresource* subresource : subresources_) (void)device_->BindSiblingSubresource(*this, *subresource);
  }
}

void Resource::SetSubresourceMode(bool on) {
  for (Subresource* subresource : subresources_) {
    const bool wasOn = subresource->StateFlags().Has(SubresourceFlag::Mode);
    // The hook runs only on a real change from on to off, and before the flag is cleared, so it
    // still finds the subresource in its old mode.
    if (!on && wasOn && subresource->Layout().flags.Has(LayoutRecordFlag::Hardware1)) subresource->ModeOffHook(1);
    subresource->flags_.Set(SubresourceFlag::Mode, on);
  }
}

// Does nothing once the resource is mirrored. Each subresource is registered with the sibling
// library before its memory is bound, and the first failure ends the walk.
HResult Resource::EnsureSiblingMirror() {
  if (IsSiblingBacked()) return HResult::Ok;
  AllocationDescriptor descriptor;
  descriptor.segments = UnpackSegmentList(segmentWord_);
  QOR_TRY(device_->CreateSiblingData(*this, descriptor));
  for (Subresource* subresource : subresources_) {
    const SubresourceLayout& layout = subresource->Layout();
    // A tile mode that the sibling library lacks is passed as 0.
    SubresourceRequest request{
        layout.width, layout.height, layout.depth, layout.mip, layout.slice, 0, TileModeToSiblingFlag(layout.tileMode)};
    QOR_TRY(device_->RegisterSiblingSubresource(*this, request));
    QOR_TRY(device_->BindSiblingSubresource(*this, *subresource));
  }
  // Set last, so that a failure part way does not leave the resource marked as backed.
  stateFlags_.Set(ResourceStateFlag::SiblingBacked);
  return HResult::Ok;
}

ResourceTraits Resource::Traits() const {
  ResourceTraits traits;
  traits.dimension = desc_->dimension;
  // Only the low four bits are passed on: 0x13 would become 0x3.
  traits.usage = Flags<ResourceUsage>::FromBits(desc_->usage & 0xF);
  traits.bindFlags = desc_->bindFlags;
  traits.miscFlags = miscFlags_;
  traits.mipLevels = desc_->mipLevels;
  traits.arraySize = desc_->arraySize;
  traits.sampleCount = desc_->sampleCount;
  traits.sampleQuality = desc_->sampleQuality;
  traits.resourceWord = desc_->extraWord2;
  traits.tilingWord = desc_->tilingWord;
  // The kernel-mode driver reads the tile word in its compact form, from the first record.
  traits.bankPipeWord = device_->Addressing().PackTileWord(desc_->tilingWord);
  traits.singleAllocation = desc_->Has(ResourceDescFlag::SingleAllocation);
  traits.primary = IsPrimary();
  traits.stereo = desc_->Has(ResourceDescFlag::Stereo);
  traits.interlaced = desc_->Has(ResourceDescFlag::Interlaced);
  traits.videoSourceId = desc_->primarySourceId;
  traits.refreshNumerator = desc_->refreshNumerator;
  traits.refreshDenominator = desc_->refreshDenominator;
  return traits;
}

// Reads the layout record directly, not through the subresource object. The lookup has no bounds
// check, so the index must be below the subresource count.
SubresourceTraits Resource::TraitsOf(u32 index) const {
  const SubresourceLayout& layout = layouts_[index];
  const FormatInfo& format = device_->Device().Formats()[desc_->format];
  SubresourceTraits traits;
  traits.tileMode = layout.tileMode;
  traits.formatCode = format.legacyCode;
  traits.bitsPerElement = layout.bitsPerElement;
  traits.blockCompressed = format.Has(FormatFlag::BlockCompressed);
  traits.width = layout.width;
  traits.height = layout.height;
  traits.depth = layout.depth;
  traits.rowPitch = layout.rowPitch;
  traits.alignedHeight = layout.alignedHeight;
  traits.sliceSize = u32(layout.sliceSize);
  traits.extraTileWord = layout.planeWords[0];
  traits.offset = layout.offset;
  // Despite the field's name, this carries where the right eye starts.
  traits.addressWord = layout.rightEyeOffset;
  return traits;
}

// The list grows to the full subresource count at the first call, so later calls need no memory.
// If it cannot grow, the index is dropped without a report.
void Resource::SetRecordIndex(u32 subresource, u32 record) {
  if (recordIndices_.size() < desc_->subresourceCount && !recordIndices_.Resize(desc_->subresourceCount)) return;
  recordIndices_[subresource] = record;
}

// Passes both forms that `Resource::SetPriority` builds straight to the runtime's kernel callback.
// The request and its arrays are the caller's and must outlive the call.
HResult CoreDevice::SetAllocationPriority(const SetPriorityArgs& request) {
  return Device().Kernel().setPriority(Device().RuntimeDevice(), &request);
}

AppProfile& CoreDevice::Profile() const { return Device().GetAdapter().SettingsObject().Profile(); }

}  // namespace qor

// Turning a resource into GPU memory: where it may live, which surface features its layout may use, how its
// subresources are laid out and which of them share an allocation.
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/settings/settings_block.h"
#include "interface/kernel_callbacks.h"

namespace qor {

// What the planner carries from one subresource to the next: the allocation being filled, and the template that a
// new allocation starts from.
struct PlacementState {
  // Grows with each subresource in size, record count and flags until the group closes.
  AllocationDescriptor working;
  // Kept as FillAllocationDescriptor left it and copied back over the working descriptor after
  // each allocation, so that size and flags of one group do not leak into the next.
  AllocationDescriptor initial;
  // Starts from ComputeFeatureMask; a sibling library's answer replaces it for the subresources
  // that follow as well.
  u32 featureMask = 0;
  // A position in allocation order, not a subresource index; BindAllocation translates it.
  u32 firstPosition = 0;  // of the allocation being filled
  // False until a layout has joined the group, which tells a failing layout whether there is
  // anything to close.
  bool started = false;
};

namespace {

// The kernel-mode driver's segments as the settings name them: 1 and 2 local (2 out of the CPU's reach), 3 and 4
// system memory (4 the one that the CPU reads well).
constexpr MemorySegment kLocalVisible = MemorySegment(1);
constexpr MemorySegment kLocalHidden = MemorySegment(2);
constexpr MemorySegment kSystemWriteCombined = MemorySegment(3);
constexpr MemorySegment kSystemReadable = MemorySegment(4);

// Resources with these binds, like primaries, lose segment 3 when the segment3Targets setting is
// off.
constexpr Flags<BindFlag> kTargetBinds =
    BindFlag::RenderTarget | BindFlag::DepthStencil | BindFlag::StreamOutput | BindFlag::UnorderedAccess;
// Dynamic buffers with these binds stay out of local memory unless localDynamicBuffers permits it.
constexpr Flags<BindFlag> kBufferBinds = BindFlag::ConstantBuffer | BindFlag::VertexBuffer | BindFlag::IndexBuffer;

// AddToGroup adds this much per laid-out plane for WrappedA, and makes it the whole size for
// WrappedB.
constexpr u32 kTiledSubresourceBytes = 4096;
// A large tiled resource reserves its addresses in pieces of this alignment.
constexpr u32 kLargeTiledAlignment = 1u << 16;

// The runtime's creation flags that bound what a shared or displayed resource may use.
constexpr u32 kCreateSharedSystem = 1u << 29;
// Limits the feature mask of primaries, presentable resources and certain shared ones to its two
// lowest bits.
constexpr u32 kCreateLimitFeatures = 1u << 30;

// Of the create flags: bits 6-10 and the others that the descriptor's flags copy.
struct CreateFlagCopy {
  // Both fields are bit numbers, not masks. The pair {6, 16} turns KernelNotified6 of the request
  // into bit 16 of the descriptor's flags.
  u32 createBit;
  u32 allocationBit;
};
constexpr CreateFlagCopy kCopiedCreateFlags[] = {
    {1, 7}, {6, 16}, {7, 17}, {8, 18}, {9, 19}, {10, 20}, {15, 24}, {11, 25}, {12, 26},
};

// Makes ChooseSegments take overrideSegments in place of whatever it had chosen. The copy table
// passes the same bit on to the descriptor.
constexpr u32 kCreateSegmentsFromSetting = 1u << 15;

bool HasCreateBit(const ResourceCreateRequest& request, u32 bit) {
  return (request.createFlags.Bits() >> bit & 1) != 0;
}

// Rounds up, so 1025 bytes count as 2 KB. Adding and removing must both go through this, or the
// running total would drift.
u64 KbOf(u64 size) { return DivRoundUp(size, u64{1024}); }

void Drop(SegmentList& list, MemorySegment segment) { list = list.Without(segment); }

}  // namespace

// Walks the subresources in allocation order and lets PlaceSubresource collect them into groups,
// creating and binding an allocation whenever a layout closes one. The sizes are checked first
// because each placement indexes them. An error ends the walk at once.
HResult Resource::CreateAllocations(const ResourceCreateRequest& request) {
  if (!request.mipSizes) return HResult::InvalidArg;
  PlacementState state;
  QOR_TRY(FillAllocationDescriptor(request, state.working));
  // Taken only after the descriptor is complete, since every later group starts from this copy.
  state.initial = state.working;
  state.featureMask = ComputeFeatureMask(request);
  const u32 count = desc_->subresourceCount;
  const u32 planes = std::max(desc_->planeCount, 1u);
  // With 2 planes and 3 subresources, plane-major order places plane 0 of all three and then plane
  // 1 of all three; otherwise both planes of a subresource follow each other. A plane count of 0
  // is walked as one plane.
  if (desc_->planeMajor) {
    for (u32 plane = 0; plane < planes; ++plane) {
      for (u32 position = 0; position < count; ++position) QOR_TRY(PlaceSubresource(request, position, plane, state));
    }
  } else {
    for (u32 position = 0; position < count; ++position) {
      for (u32 plane = 0; plane < planes; ++plane) QOR_TRY(PlaceSubresource(request, position, plane, state));
    }
  }
  return IsTiled() ? InitTileRecord() : HResult::Ok;
}

// Builds the template for every allocation of the resource: owner, flags, segments and alignment.
// Size and record count are left to AddToGroup.
HResult Resource::FillAllocationDescriptor(const ResourceCreateRequest& request, AllocationDescriptor& descriptor) {
  descriptor.owner = {this, reinterpret_cast<::qor::RuntimeHandle>(runtimeHandle_)};
  descriptor.owner.tag = driverHandle_;
  Flags<AllocationFlag>& flags = descriptor.flags;
  // A frame-packed resource gets Flag2 whether or not it is a primary, while plain stereo needs a
  // primary for it.
  const bool frameStereo =
      IsPrimary() && desc_->Has(ResourceDescFlag::Stereo) && !desc_->Has(ResourceDescFlag::FramePacked);
  flags.Set(AllocationFlag::Primary, IsPrimary());
  flags.Set(AllocationFlag::Flag2, frameStereo || desc_->Has(ResourceDescFlag::FramePacked));
  flags.Set(AllocationFlag::Shared, miscFlags_.Has(ResourceMiscFlag::Shared));
  for (const CreateFlagCopy& copy : kCopiedCreateFlags) {
    if (HasCreateBit(request, copy.createBit)) flags |= Flags<AllocationFlag>::FromBits(u64{1} << copy.allocationBit);
  }
  flags.Set(AllocationFlag::Standalone, NeedsOwnAllocation());
  flags.Set(AllocationFlag::RuntimeResource, desc_->Has(ResourceDescFlag::VisibleShared));
  if (HasCreateBit(request, 8)) descriptor.systemMemory = reinterpret_cast<void*>(device_->EscapeContextWord());
  // Comes after the create-bit 8 case so that memory named by the request wins over the escape
  // context word.
  if (request.systemMemory != 0) descriptor.systemMemory = reinterpret_cast<void*>(request.systemMemory);
  if (request.alignment != 0) descriptor.alignment = request.alignment;
  // A precomputed request without segments falls back to the usual choice. With segments, its
  // placement alignment replaces the requested one set just above, and ids beyond the list's
  // capacity are ignored.
  if (request.createFlags.Has(CreateFlag::PrecomputedPlacement) && request.segments) {
    for (u32 i = 0; i < std::min(request.segments->count, SegmentList::kCapacity); ++i) {
      descriptor.segments.Add(MemorySegment(request.segments->ids[i]));
    }
    descriptor.segments.SetKind(request.segments->setKind);
    descriptor.alignment = request.placementAlignment;
  } else {
    descriptor.segments = ChooseSegments(&request.createFlags);
  }
  // The sibling library may place the memory elsewhere; what it answers is what the resource keeps.
  const HResult result = IsSiblingBacked() ? device_->CreateSiblingData(*this, descriptor) : HResult::Ok;
  // Must follow the sibling call, which may have changed the segments. A failure of that call is
  // returned only at the end, after the rest of the descriptor has been filled.
  segmentWord_ = PackSegmentList(descriptor.segments);
  if (runtimeHandle_ == 0) {
    descriptor.usageKind = UsageKind::Internal;
    descriptor.usageFlags.Set(UsageFlag::ConstantBuffer, HasBind(BindFlag::ConstantBuffer));
  } else if (desc_->dimension == ResourceDimension::Buffer && HasUsage(ResourceUsage::Staging) &&
             desc_->cpuAccess == Flags<CpuAccess>(CpuAccess::Write)) {
    descriptor.usageKind = UsageKind::StagingWriteOnly;
  }
  if (IsTiled()) {
    flags.Set(AllocationFlag::ReservedRange);
    if (tiles_->IsLarge()) {
      flags.Set(AllocationFlag::LargeTiledRange);
      // Only raises the alignment; a larger requested one stays.
      descriptor.alignment = std::max(descriptor.alignment, kLargeTiledAlignment);
    }
  }
  return result;
}

// Returns the segments in which the memory may live. Usage and CPU access decide first, then the
// bind flags pick a list from the settings, then segments that do not suit are dropped, and last
// the create flags may replace the result. The flags may be null for a caller that has no request.
SegmentList Resource::ChooseSegments(const Flags<CreateFlag>* createFlags) const {
  const SettingsBlock& settings = device_->Settings();
  const DdiDevice& ddi = device_->Device();
  const bool cpuReads = desc_->cpuAccess.Has(CpuAccess::Read);
  const bool cpuWrites = desc_->cpuAccess.Has(CpuAccess::Write);
  const bool staging = HasUsage(ResourceUsage::Staging);
  const bool dynamic = HasUsage(ResourceUsage::Dynamic);
  const bool forced = (desc_->usage & kUsageSharesSource) != 0;
  if (miscFlags_.Has(ResourceMiscFlag::Shared) && !staging && !IsPrimary() &&
      (ddi.CreateFlags().Bits() & kCreateSharedSystem) != 0) {
    return {kSystemWriteCombined, kSystemReadable};
  }
  if (miscFlags_.Has(ResourceMiscFlag::LinearSystemMemory)) return {kSystemWriteCombined};

  SegmentList list;
  // The forced bit is tested before staging, so a forced staging resource does not get the second
  // segment that the adapter cap below can add.
  if (forced) {
    list.Add(cpuReads ? kSystemReadable : kSystemWriteCombined);
  } else if (staging) {
    list.Add(cpuReads ? kSystemReadable : kSystemWriteCombined);
    if (cpuReads && ddi.GetAdapter().Caps().memoryCaps.Has(MemoryCap::StagingReadsInSegment3)) {
      list.Add(kSystemWriteCombined);
    }
  } else if (HasUsage(ResourceUsage::Default) && !desc_->cpuAccess.Empty()) {
    // Write-only access gets segment 3; access that includes reading gets segment 4.
    list.Add(cpuReads || !cpuWrites ? kSystemReadable : kSystemWriteCombined);
  } else if (IsPrimary()) {
    list = UnpackSegmentList(settings.primarySegments);
  } else if (HasBind(BindFlag::RenderTarget | BindFlag::UnorderedAccess)) {
    list = UnpackSegmentList(settings.colorTargetSegments);
  } else if (HasBind(BindFlag::DepthStencil)) {
    list = UnpackSegmentList(settings.depthTargetSegments);
  } else if (HasBind(BindFlag::StreamOutput)) {
    list = UnpackSegmentList(settings.streamOutSegments);
  } else if (HasBind(BindFlag::ShaderResource)) {
    list = UnpackSegmentList(settings.textureSegments);
  } else if (HasBind(BindFlag::VertexBuffer | BindFlag::IndexBuffer)) {
    list = UnpackSegmentList(settings.geometrySegments);
  } else if (HasBind(BindFlag::ConstantBuffer)) {
    list = UnpackSegmentList(settings.constantSegments);
    // A non-zero limit moves constant buffers out of both local segments, whatever
    // constantSegments lists.
    if (settings.cpuVisibleConstantBytes != 0) {
      Drop(list, kLocalVisible);
      Drop(list, kLocalHidden);
    }
  } else {
    list = {kLocalVisible, kSystemWriteCombined};
  }

  // Segment 2 is out of the CPU's reach, so any CPU access rules it out, even if a setting named
  // it.
  if (!desc_->cpuAccess.Empty()) Drop(list, kLocalHidden);
  if (!settings.segment3Targets && (IsPrimary() || HasBind(kTargetBinds))) Drop(list, kSystemWriteCombined);
  if (dynamic && !forced) {
    // Where their setting is 1, the settings object or the creation flag asks for local dynamic buffers.
    const HwlSettings& object = device_->Device().GetAdapter().SettingsObject();
    const bool askedLocal = object.ObjectFlags().Has(SettingsObjectFlag::LocalDynamicBuffers) ||
                            (createFlags && createFlags->Has(CreateFlag::LocalDynamic));
    // A value of 2 allows local memory outright, 1 only when asked for, and anything else never.
    // With 1 and the LocalDynamic create flag, a dynamic vertex buffer keeps its local segments.
    const bool localAllowed = settings.localDynamicBuffers == 2 || (settings.localDynamicBuffers == 1 && askedLocal);
    if (!localAllowed && HasBind(kBufferBinds)) {
      Drop(list, kLocalVisible);
      Drop(list, kLocalHidden);
    }
  }
  if (dynamic && cpuReads) Drop(list, kLocalVisible);

  // Without create flags, the description's Flag12 still holds what a notified request asked for
  // and pins the resource to segment 1.
  if (!createFlags || createFlags->Empty()) {
    if (desc_->Has(ResourceDescFlag::Flag12)) list = {kLocalVisible};
    return list;
  }
  // Later tests override earlier ones: Flag8 beats both kernel-notified bits, and create bit 15
  // beats them all. These replace the list outright, so the drops above no longer apply.
  if (createFlags->Has(CreateFlag::KernelNotified6)) {
    list = {kLocalVisible};
  } else if (createFlags->Has(CreateFlag::KernelNotified7)) {
    list = {kSystemWriteCombined};
  }
  if (createFlags->Has(CreateFlag::Flag8)) list = {kSystemWriteCombined};
  if ((createFlags->Bits() & kCreateSegmentsFromSetting) != 0) list = UnpackSegmentList(settings.overrideSegments);
  return list;
}

// Tells whether the allocation must be marked Standalone. Each bit of depthCompressionKinds covers
// one case: 2 small and 4 large single-sampled depth, 6 multisampled depth, 8 unordered access, 9
// stream output. A value of 0x14 therefore covers single-sampled depth targets of every size.
bool Resource::NeedsOwnAllocation() const {
  const u32 kinds = device_->Settings().depthCompressionKinds;
  auto has = [kinds](u32 bit) { return (kinds >> bit & 1) != 0; };
  bool depthAnswer = false;
  if (HasBind(BindFlag::DepthStencil)) {
    if (desc_->sampleCount > 1) {
      depthAnswer = has(6);
    } else {
      // The product is taken in 64 bits, as 65536 by 65536 would wrap to 0 in 32. A surface of
      // exactly the limit still counts as small.
      const bool large = u64(desc_->width) * desc_->height > device_->Settings().ownAllocationPixels;
      depthAnswer = has(large ? 4 : 2);
    }
  }
  if (HasBind(BindFlag::UnorderedAccess) && has(8)) return true;
  if (HasBind(BindFlag::StreamOutput) && has(9)) return true;
  return depthAnswer;
}

// Chooses the surface features that the layouts may use. A setting or the kernel gives a starting
// mask, limits then take bits away, and the closing tests can clear it whole. Zero means none,
// which is also the answer for buffers, staging and linear system memory.
u32 Resource::ComputeFeatureMask(const ResourceCreateRequest& request) const {
  const SettingsBlock& settings = device_->Settings();
  const bool linear = miscFlags_.Has(ResourceMiscFlag::LinearSystemMemory);
  if (linear || HasUsage(ResourceUsage::Staging) || desc_->dimension == ResourceDimension::Buffer) return 0;
  auto readSetting = [&settings] {
    u32 mask = settings.featureMask & 0xFFFFF;
    // Any of bits 0, 2 and 4 brings bit 19 with it: 0x4 becomes 0x80004, while 0x2 stays as it is.
    if ((mask & 0b10101) != 0) mask |= 1u << 19;
    return mask;
  };
  u32 mask = 0;
  // The order picks the switch that counts: a primary asks only the kernel, and a multisampled
  // target follows the multisample switch whatever it binds. A switch that is off leaves the mask
  // 0.
  if (IsPrimary()) {
    if (settings.primaryFeaturesFromKernel) mask = device_->QueryPrimaryFeatureMask(request);
  } else if (desc_->sampleCount > 1) {
    if (settings.multisampleFeatureMaskEnable) mask = readSetting();
  } else if (HasBind(BindFlag::RenderTarget | BindFlag::UnorderedAccess)) {
    if (settings.colorFeatureMaskEnable) mask = readSetting();
  } else if (HasBind(BindFlag::DepthStencil)) {
    if (settings.depthFeatureMaskEnable) mask = readSetting();
  } else if (HasBind(BindFlag::ShaderResource)) {
    if (settings.textureFeatureMaskEnable) mask = readSetting();
  }
  const u32 createFlags = device_->Device().CreateFlags().Bits();
  if ((createFlags & kCreateLimitFeatures) != 0) {
    // Flag13 exempts a shared resource from the limit, but not a primary or a presentable one.
    const bool shared = miscFlags_.Has(ResourceMiscFlag::Shared) && !HasUsage(ResourceUsage::Staging) && !IsPrimary() &&
                        !desc_->Has(ResourceDescFlag::Flag13) && (createFlags & kCreateSharedSystem) != 0;
    if (IsPrimary() || HasBind(BindFlag::Present) || shared) mask &= 0b11;
  }
  if (request.createFlags.Has(CreateFlag::PrecomputedPlacement) && request.featureMaskLimit) {
    // The limit can only remove bits, never add a feature that the settings withheld.
    mask &= *request.featureMaskLimit;
  }
  const bool dynamic = HasUsage(ResourceUsage::Dynamic);
  // The profile is asked about dynamic resources only.
  if (dynamic && device_->Profile().MatchResourceRule(RuleList::ClearResourceFlag, ShapeOf(request))) return 0;
  if (request.createFlags.HasAny(CreateFlag::Flag8 | CreateFlag::KernelNotified6 | CreateFlag::KernelNotified7)) {
    return 0;
  }
  if (dynamic && !desc_->cpuAccess.Empty() && HasBind(BindFlag::UnorderedAccess)) return 0;
  return mask;
}

// Lays out one plane of one subresource, adds it to the current group and, if the layout closes
// the group, creates or fetches its allocation and binds it to the group's subresources.
HResult Resource::PlaceSubresource(const ResourceCreateRequest& request, u32 position, u32 plane,
                                   PlacementState& state) {
  // The position follows allocation order, while sizes, mip and slice go by the standard index.
  // With 3 levels, index 4 is level 1 of slice 1.
  const u32 index = desc_->SubresourceAt(position);
  const u32 mip = index % desc_->mipLevels;
  const u32 slice = index / desc_->mipLevels;
  const MipSize& size = request.mipSizes[index];
  SubresourceRequest asked{size.width, size.height, size.depth, mip, slice, plane, state.featureMask};
  // Asked once per subresource, on its first plane.
  if (IsSiblingBacked() && plane == 0) {
    // The library's answer is the resource's feature mask from here on.
    QOR_TRY(device_->RegisterSiblingSubresource(*this, asked));
    state.featureMask = asked.featureMask;
  }

  // A layout that fails still closes the group that it ends, so that what was laid out before it has its memory; the
  // error is what the caller hears.
  SurfaceLayout layout;
  const HResult laidOut = ComputeSubresourceLayout(asked, index, layout);
  // Looks at the template and not at the working descriptor, whose CpuVisible flag AddToGroup also
  // sets from the layouts of the group.
  if (IsSiblingBacked() && state.initial.flags.Has(AllocationFlag::CpuVisible)) {
    layout.flags.Set(SurfaceLayoutFlag::NeedsStagingCopy);
  }
  if (Succeeded(laidOut)) QOR_TRY(AddToGroup(asked, position, index, layout, state));
  // Must follow AddToGroup, which fills the record that the right eye's row is read from.
  if (IsStereoPrimary()) PlaceRightEye(slice, layouts_[index]);
  if (!layout.flags.Has(SurfaceLayoutFlag::ClosesAllocation) || (Failed(laidOut) && !state.started)) return laidOut;

  AllocationDescriptor& descriptor = state.working;
  GpuAllocation* allocation = nullptr;
  // A re-opened resource that is not dynamic uses the source's allocation, found by the first
  // subresource of the group, instead of creating one.
  if (IsReopened() && source_ && !HasUsage(ResourceUsage::Dynamic)) {
    allocation = GetSharedAllocation(descriptor.firstSubresource);
  } else {
    allocation = CreateAllocationForGroup(descriptor);
  }
  // The subresource that failed has no layout, and takes no part of the allocation.
  const u32 lastPosition = Succeeded(laidOut) ? position : position - 1;
  const HResult bound =
      allocation ? BindAllocation(state.firstPosition, lastPosition, allocation) : HResult::OutOfMemory;
  // Resets the size and the first subresource for the next group, even when binding failed.
  descriptor = state.initial;
  state.started = false;
  return Failed(laidOut) ? laidOut : bound;
}

// Appends a laid-out plane to the working descriptor. The running size is the plane's start offset
// until the layout's size is added, so the record has to be filled before that.
HResult Resource::AddToGroup(const SubresourceRequest& asked, u32 position, u32 index, const SurfaceLayout& layout,
                             PlacementState& state) {
  AllocationDescriptor& descriptor = state.working;
  if (layout.flags.Has(SurfaceLayoutFlag::NeedsStagingCopy)) stateFlags_.Set(ResourceStateFlag::StagedCpuAccess);
  // One visible layout makes the whole allocation visible to the CPU.
  if (layout.flags.Has(SurfaceLayoutFlag::CpuVisible)) descriptor.flags.Set(AllocationFlag::CpuVisible);
  // The first layout of a group fixes its first subresource and client word, and can raise the
  // alignment that the template asked for.
  if (!state.started) {
    state.started = true;
    state.firstPosition = position;
    descriptor.firstSubresource = u16(index);
    descriptor.clientWord = layout.allocationWord;
    descriptor.alignment = std::max(descriptor.alignment, layout.alignment);
  }

  Subresource& subresource = SubresourceAt(index);
  SubresourceLayout& record = layouts_[index];
  // With setting195 on, a re-opened resource leaves its layout records as they are instead of
  // filling them again.
  const bool sharedRecords = IsReopened() && device_->Settings().setting195;
  const u32 plane = asked.plane;
  if (!sharedRecords) record.Fill(*this, asked, layout, index, plane, descriptor.size);
  if (plane == 0) {
    FillHardwareDescriptor(record, asked, layout, index, descriptor.size);
  } else {
    // Moves the running size up to plane 1's aligned start. If plane 0 starts at 0 and ends at
    // 5000 and plane 1 wants 4096, plane1Offset is 8192, and the size continues from there.
    descriptor.size = record.offset + record.plane1Offset;
  }
  const Flags<AdapterCap> caps = device_->Device().GetAdapter().Caps().caps;
  if (caps.HasAny(AdapterCap::Restricted | AdapterCap::VirtualAddressing) && record.IsTiled()) {
    stateFlags_.Set(ResourceStateFlag::StagedCpuAccess);
  }
  descriptor.size += layout.size;
  if (descriptor.flags.Has(AllocationFlag::WrappedA)) {
    descriptor.size += kTiledSubresourceBytes;
  } else if (descriptor.flags.Has(AllocationFlag::WrappedB)) {
    descriptor.size = kTiledSubresourceBytes;
  }
  const bool lastPlane = plane + 1 >= std::max(desc_->planeCount, 1u);
  // The record is counted and the subresource initialised only once its last plane is in, when the
  // layout record is complete.
  if (!lastPlane) return HResult::Ok;
  ++descriptor.recordCount;
  QOR_TRY(subresource.InitFromLayout());
  // Comes after InitFromLayout so that the source's plane words are the ones that stay.
  if (IsReopened() && source_ && !HasUsage(ResourceUsage::Dynamic)) {
    subresource.PlaneWords() = source_->SubresourceAt(index).PlaneWords();
  }
  return HResult::Ok;
}

// Stores the right eye's row, shifted left by 8, in the first plane word of subresource 0; row
// 1080 gives 0x43800. Without frame packing it acts on slice 0 and has a row only in stereo mode
// 2. With it, the row comes from the first level of slice 1, so it waits for that slice.
void Resource::PlaceRightEye(u32 slice, const SubresourceLayout& record) {
  Subresource& first = SubresourceAt(0);
  u32 row = 0;
  if (!desc_->Has(ResourceDescFlag::FramePacked)) {
    if (slice != 0) return;
    row = desc_->stereoMode == 2 ? record.rightEyeRows : 0;
  } else {
    if (slice != 1) return;
    row = SubresourceAt(desc_->mipLevels).PlaneWords()[0];
  }
  first.PlaneWords()[0] = row << 8;
}

HResult Resource::ComputeSubresourceLayout(const SubresourceRequest& request, u32 index, SurfaceLayout& layout) {
  // The height is changed on a copy, so the caller's request, and with it the record, keeps the
  // height of one eye.
  SubresourceRequest asked = request;
  const bool frameStereo =
      desc_->Has(ResourceDescFlag::Stereo) && !desc_->Has(ResourceDescFlag::FramePacked) && desc_->stereoMode == 1;
  // Only a primary holds the pair; a stereo resource beside it holds one image.
  if (frameStereo && IsPrimary()) asked.height += desc_->stereoGap + asked.height;
  const bool lastPlane = request.plane + 1 >= std::max(desc_->planeCount, 1u);
  const bool single = desc_->Has(ResourceDescFlag::SingleAllocation);
  const bool lastPosition = index == desc_->SubresourceAt(desc_->subresourceCount - 1);
  // Separate allocations close after the last plane of each subresource; a single one closes only
  // at the last position of the allocation order.
  if (lastPlane && (!single || lastPosition)) layout.flags.Set(SurfaceLayoutFlag::ClosesAllocation);
  const bool cpuVisible = !desc_->cpuAccess.Empty() || (!device_->Settings().segment3Targets && !IsOutputKind());
  layout.flags.Set(SurfaceLayoutFlag::CpuVisible, cpuVisible);
  const Flags<SurfaceLayoutFlag> decided = layout.flags;
  const HResult computed = ComputeLayout(asked, layout);
  // Merged back before the error is returned, because PlaceSubresource reads ClosesAllocation from
  // a failed layout too. Saving the flags first keeps them whatever ComputeLayout writes there.
  layout.flags |= decided;
  QOR_TRY(computed);

  // Linear system memory replaces the computed layout by plain rows. At 4 bytes per element, 100
  // by 50 becomes a row pitch of 512 bytes, a pitch of 128 elements and 52 rows, so a slice takes
  // 26624 bytes. Elements smaller than a byte count as one byte.
  if (miscFlags_.Has(ResourceMiscFlag::LinearSystemMemory)) {
    const u32 bytes = std::max(desc_->bitsPerElement / 8, 1u);
    layout.pitch = AlignUp(asked.width * bytes, 128u) / bytes;
    layout.alignedHeight = AlignUp(asked.height, 4u);
    layout.rowPitch = layout.pitch * bytes;
    layout.sliceSize = u64(layout.rowPitch) * layout.alignedHeight;
    layout.size = std::max(asked.depth, 1u) * layout.sliceSize;
    layout.alignment = AlignUp(std::max(layout.alignment, 1u), 4096u);
    device_->SyncMode().Enable();
  }
  // The right eye starts where the first subresource ends. A zero row pitch gives row 0 instead of
  // a division by zero.
  if (desc_->Has(ResourceDescFlag::FramePacked) && index == 0) {
    layout.rightEyeOffset = layout.size;
    layout.rightEyeRow = layout.rowPitch ? u32(layout.size / layout.rowPitch) : 0;
  } else if (frameStereo) {
    layout.rightEyeRow = desc_->stereoGap;
    layout.rightEyeOffset = u64(layout.rowPitch) * desc_->stereoGap;
  }
  const bool smallConstants =
      HasBind(BindFlag::ConstantBuffer) && desc_->width <= device_->Settings().cpuVisibleConstantBytes;
  // Set after the merge above, so AddToGroup sees it and makes the allocation CPU-visible. Linked
  // devices are left out.
  if (smallConstants && !device_->Device().Has(DeviceFlag::Linked)) {
    layout.flags.Set(SurfaceLayoutFlag::CpuVisible);
    layout.cpuVisibleConstants = true;
  }
  return HResult::Ok;
}

// Plane 0 writes the record and plane 1 adds its own part, so the planes must come in that order:
// plane 1 measures its offset from the one that plane 0 stored.
void SubresourceLayout::Fill(const Resource& resource, const SubresourceRequest& request, const SurfaceLayout& layout,
                             u32 subresourceIndex, u32 plane, u64 runningOffset) {
  const ResourceDesc& desc = resource.Desc();
  if (plane == 0) {
    index = subresourceIndex;
    offset = runningOffset;
    mip = request.mip;
    slice = request.slice;
    // The elements of a buffer are its bytes.
    format = desc.format == DxgiFormat::Unknown ? kBufferElementFormat : desc.format;
    bitsPerElement = desc.format == DxgiFormat::Unknown ? 8 : desc.bitsPerElement;
    width = request.width;
    height = request.height;
    depth = request.depth;
    size = layout.size;
    rowPitch = layout.rowPitch;
    sliceSize = layout.sliceSize;
    pitch = layout.pitch;
    alignedHeight = layout.alignedHeight;
    alignedDepth = layout.depth;
    alignment = layout.alignment;
    tileMode = layout.tileMode;
    tileIndex = layout.tileIndex;
    macroModeIndex = layout.macroModeIndex;
    swizzles[0] = layout.swizzle;
    pageWidth = layout.pageWidth;
    pageHeight = layout.pageHeight;
    flags.Set(LayoutRecordFlag::Tiled, layout.tileMode >= kFirstTiledMode);
    flags.Set(LayoutRecordFlag::CpuVisibleConstants, layout.cpuVisibleConstants);
    flags.Set(LayoutRecordFlag::Hardware1, layout.tellsHardwareOfUse);
    // Plane 1 counts as unplaced until its own call fills the second entry.
    positionX = {layout.position[0], kUnplaced};
    positionY = {layout.position[1], kUnplaced};
    planeWords[0] = layout.planeWord;
    if (resource.IsStereoPrimary()) {
      rightEyeOffset = layout.rightEyeOffset;
      rightEyeRow = layout.rightEyeRow;
      rightEyeRows = layout.rightEyeRows;
    }
    return;
  }
  plane1Size = layout.size;
  swizzles[1] = layout.swizzle;
  // Relative to the subresource's start, not the allocation's. In plane-major order the distance
  // also spans the other subresources placed in between.
  plane1Offset = AlignUp(runningOffset - offset, u64(std::max(layout.alignment, 1u)));
  if (!desc.planeMajor) sliceSize += plane1Offset;
  positionX[1] = layout.position[0];
  positionY[1] = layout.position[1];
  planeWords[1] = layout.planeWord;
}

// Makes the last, group-wide decisions on the descriptor, then creates the allocation. Null means
// failure, which PlaceSubresource reports as out of memory.
GpuAllocation* Resource::CreateAllocationForGroup(AllocationDescriptor& descriptor) {
  const SettingsBlock& settings = device_->Settings();
  if (HasBind(BindFlag::RenderTarget | BindFlag::DepthStencil)) {
    const bool anyLocal = std::ranges::any_of(descriptor.segments, IsLocal);
    if (anyLocal && device_->FitsLocalBudget(descriptor.size)) {
      // While the budget has room, a render or depth target loses its system segments, so that it
      // cannot end up there. Over budget, or with no local segment listed, the list stays whole.
      descriptor.segments = descriptor.segments.Without(kSystemWriteCombined).Without(kSystemReadable);
    }
  }
  const bool forced = (desc_->usage & kUsageSharesSource) != 0;
  const bool renamable = HasUsage(ResourceUsage::Dynamic) || HasBind(BindFlag::ConstantBuffer | BindFlag::Video0);
  if (settings.renameInternalBuffers && !forced && renamable) {
    descriptor.flags.Set(AllocationFlag::Renamable);
    const bool unsharedConstants = HasBind(BindFlag::ConstantBuffer) && !miscFlags_.Has(ResourceMiscFlag::Shared);
    // Only unshared constant buffers of at most half a chunk qualify: with chunks of 65536 bytes,
    // up to 32768.
    if (unsharedConstants && descriptor.size <= settings.renameChunkSize / 2) {
      descriptor.flags.Set(AllocationFlag::RenameInChunks);
    }
  }
  if (forced) descriptor.flags.Set(AllocationFlag::NoSubAllocation);
  descriptor.flags.Set(AllocationFlag::Trimmable, (desc_->usage & kUsageTrimmable) != 0);
  AllocationPtr allocation = CreateAllocation(device_->Memory(), descriptor);
  if (!allocation) return nullptr;
  // Counts the size that the allocation reports, not the one requested. This total is what
  // FitsLocalBudget compares for the next target.
  if (HasBind(BindFlag::RenderTarget | BindFlag::DepthStencil)) device_->CountLocalMemory(allocation->GetSize(), true);
  return allocation.release();
}

// Binds one allocation to the positions from first to last, both included. Only the first
// subresource is passed true, and none is when a re-opened resource borrows its source's
// allocation, so at most one binding per group differs from the rest.
HResult Resource::BindAllocation(u32 first, u32 last, GpuAllocation* allocation) {
  const bool borrowed = IsReopened() && desc_->Has(ResourceDescFlag::SharesSourceAllocation);
  for (u32 position = first; position <= last; ++position) {
    Subresource& subresource = SubresourceAt(desc_->SubresourceAt(position));
    QOR_TRY(subresource.BindAllocation(allocation, position == first && !borrowed));
    if (IsSiblingBacked()) QOR_TRY(device_->BindSiblingSubresource(*this, subresource));
  }
  return HResult::Ok;
}

bool CoreDevice::FitsLocalBudget(u64 size) const {
  const u32 percent = Settings().localBudgetPercent;
  // Zero turns the budget off, and targets then keep their system segments.
  if (percent == 0) return false;
  const Adapter& adapter = Device().GetAdapter();
  const u64 local = LocalMemorySize(adapter.Caps(), adapter.Chip());
  // The divisor is 100 for the percentage times 1024 for bytes to KB: 50 percent of 4 GiB gives
  // 2097152 KB. The new size has to stay strictly below that.
  return LocalMemoryKb() + KbOf(size) < u64(percent) * local / 102400;
}

// Whoever removes memory must pass the size that was added, as both directions round alike. The
// relaxed order keeps the total exact but orders no other memory, so the counter cannot announce
// that other data is ready.
void CoreDevice::CountLocalMemory(u64 size, bool add) {
  if (add) {
    localMemoryKb_.fetch_add(KbOf(size), std::memory_order_relaxed);
  } else {
    localMemoryKb_.fetch_sub(KbOf(size), std::memory_order_relaxed);
  }
}

// Turns the kernel's feature word into the planner's mask. Without a primary, or when the kernel
// failed or refused, the mask is 0 and the primary is laid out without these features.
u32 CoreDevice::QueryPrimaryFeatureMask(const ResourceCreateRequest& request) {
  if (!request.primary) return 0;
  const PrimaryMode mode = QueryPrimaryMode(*this, *request.primary);
  if (!mode.answered) return 0;
  const u32 w = mode.featureWord;
  // Bits 2 to 7 move to 0 to 5, bits 8 to 13 move to 7 to 12, and bits 14 to 16 stay, so bit 6 is
  // always clear. A word of 0x4104, with bits 2, 8 and 14 set, becomes 0x4081.
  return ((w >> 1 & 0x7E) | (w & 0x3F00)) >> 1 | (w & 0x1C000);
}

}  // namespace qor

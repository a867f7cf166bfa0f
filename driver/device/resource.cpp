// Creating and destroying the core device's resources.
#include "driver/device/resource.h"

#include "driver/device/allocation_escapes.h"
#include "driver/device/core_device.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/settings/hwl_settings.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

constexpr HResult kDisplayCannotServe = HResult(0x887B0002);

// Any of these makes a resource sibling-backed and keeps it out of the read-only placement that
// setting205 allows.
constexpr Flags<BindFlag> kVideoBinds = BindFlag::Video0 | BindFlag::Video1 | BindFlag::Video2;

// Two shapes that some applications rewrite every frame.
bool IsWatchedShape(const ResourceCreateRequest& request) {
  // CPU access must be write and nothing else, and the bind flags below are compared whole, so a
  // vertex buffer that is also bound as an index buffer does not match.
  if (request.usage != ToUnderlying(ResourceUsage::Dynamic) || request.cpuAccess != CpuAccess::Write) return false;
  if (!request.mipSizes) return false;
  const MipSize& size = request.mipSizes[0];
  const bool texture = request.bindFlags == BindFlag::ShaderResource && size.width == 512 && size.height == 512;
  const bool vertices = request.bindFlags == BindFlag::VertexBuffer && size.width == 0x80000 && size.height == 1;
  return texture || vertices;
}

// The video formats whose resources the sibling library serves as well, where the device has it.
bool IsSiblingVideoFormat(DxgiFormat format) {
  return format == DxgiFormat::NV12 || format == DxgiFormat::Opaque420 || format == DxgiFormat::YUY2;
}

}  // namespace

ResourceShape ShapeOf(const ResourceCreateRequest& request) {
  // A request without mip sizes is described with a default MipSize, so the rule matching in
  // CreateCoreResource can still run on it.
  const MipSize size = request.mipSizes ? request.mipSizes[0] : MipSize{};
  return {ToUnderlying(request.dimension),
          ToUnderlying(request.format),
          size.width,
          size.height,
          size.depth,
          CopyBindFlags(request.bindFlags).Bits(),
          request.arraySize,
          request.mipLevels,
          request.sampleCount};
}

Resource::~Resource() {
  // An entry still queued in the state tracker refers to this resource, so it is released before
  // the object goes.
  if (SubresourceStateTracker* tracker = state.queued ? device_->StateTracker() : nullptr) tracker->ReleaseEntry(*this);
  // A description shared with the source is not owned here and outlives this resource.
  if (ownsDesc_) Delete(desc_);
}

HResult Resource::CheckPrimary(const ResourceCreateRequest& request) const {
  const PrimaryDesc& primary = *request.primary;
  // Optional waives the sample count and rotation tests but not the stereo test below. Without it,
  // a primary with 4 samples is refused, and so is a rotated one unless it carries
  // NonPreferredRotation.
  if (!primary.flags.Has(PrimaryFlag::Optional)) {
    const bool rotated = primary.rotation != kIdentityRotation && !primary.flags.Has(PrimaryFlag::NonPreferredRotation);
    if (request.sampleCount > 1 || rotated) return kDisplayCannotServe;
  }
  const bool stereo = request.createFlags.HasAny(CreateFlag::Stereo | CreateFlag::FramePacked);
  // MonoStereo exempts a stereo request. Otherwise mode 0 is refused outright, mode 1 only if the
  // primary is StereoCapable, and other modes pass.
  if (stereo && !request.createFlags.Has(CreateFlag::MonoStereo)) {
    if (desc_->stereoMode == 0) return kDisplayCannotServe;
    if (desc_->stereoMode == 1 && primary.flags.Has(PrimaryFlag::StereoCapable)) return kDisplayCannotServe;
  }
  return HResult::Ok;
}

void Resource::ApplyRequestFlags(const ResourceCreateRequest& request) {
  miscFlags_ = request.miscFlags;
  openFlags_ = request.openFlags;
  // Video formats are sibling-backed too once the core device keeps a sibling device.
  const bool sibling = request.createFlags.Has(CreateFlag::SiblingBacked) || request.bindFlags.HasAny(kVideoBinds) ||
                       (IsSiblingVideoFormat(request.format) && device_->GetSiblingDevice());
  stateFlags_.Set(ResourceStateFlag::SiblingBacked, sibling);
  if (device_->Device().Has(DeviceFlag::Flag9))
    stateFlags_.Set(ResourceStateFlag::WatchedShape, IsWatchedShape(request));
  // Must follow the copy of the request's open flags, which would overwrite the bit. Internal
  // means that the resource is neither reopened nor known to the runtime.
  openFlags_.Set(OpenFlag::Internal, !request.IsReopen() && request.runtimeHandle == 0);
  // A reopened resource takes its source's runtime handle in place of the one Init stored.
  // CreateCoreResource has already refused a reopen without a source.
  if (request.IsReopen()) {
    source_ = request.source;
    runtimeHandle_ = source_->RuntimeHandle();
  }
}

HResult Resource::Init(const ResourceCreateRequest& request) {
  driverHandle_ = request.driverHandle;
  runtimeHandle_ = request.runtimeHandle;
  // The display check comes first, so a refused primary costs no layout work or subresource
  // memory.
  if (request.primary) QOR_TRY(CheckPrimary(request));
  ApplyRequestFlags(request);
  DescribeHardware(request);
  // A shared description already holds the source's tiling word, and computing it again would
  // write into the source's description.
  if (!stateFlags_.Has(ResourceStateFlag::SharesSourceDesc)) QOR_TRY(ComputeTilingWord(request));
  QOR_TRY(InitHardware());
  QOR_TRY(CreateSubresources());
  // Whether the record is large decides how the memory is planned; the record learns the layouts afterwards.
  if (IsTiled()) {
    tiles_ = MakeOwned<TileRecord>(*device_, this, IsLargeTiled());
    if (!tiles_) return HResult::OutOfMemory;
  }
  return HResult::Ok;
}

HResult Resource::ComputeTilingWord(const ResourceCreateRequest& request) {
  const u32 featureMask = ComputeFeatureMask(request);
  // A word that comes with the request is taken as it is, and the addressing code is not asked for
  // a layout.
  if (request.tilingWord) {
    desc_->tilingWord = *request.tilingWord;
    return HResult::Ok;
  }
  return device_->Addressing().ComputeResourceLayout(*this, featureMask, desc_->tilingWord);
}

// The block starts with the pointers. Layout records and objects follow, all records first unless each is to lie beside
// its object; the objects may start on a line of their own.
HResult Resource::CreateSubresources() {
  constexpr size_t kObjectLine = 64;
  const u32 count = desc_->subresourceCount;
  if (count == 0) return HResult::OutOfMemory;
  const SettingsBlock& settings = device_->Settings();
  // With shared layouts no records are made here: layouts_ refers to those in the source's block,
  // which must stay alive as long as they are used.
  const bool sharesLayouts = IsReopened() && source_ && settings.setting195;
  const bool paired = settings.interleaveSubresourceRecords;
  const bool lined = !paired && settings.alignSubresources;
  const size_t layoutBytes = sharesLayouts ? 0 : AlignUp(sizeof(SubresourceLayout), kDriverHeapAlignment);
  const size_t objectBytes = AlignUp(SubresourceObjectSize(), kDriverHeapAlignment);
  const size_t pointerBytes = AlignUp(count * sizeof(Subresource*), kDriverHeapAlignment);
  // The extra 64 bytes cover the alignment of the first object, which can move it forward by at
  // most 63.
  const size_t total = pointerBytes + count * (layoutBytes + objectBytes) + (lined ? kObjectLine : 0);
  if (!subresourceBlock_.Resize(total)) return HResult::OutOfMemory;

  std::byte* const block = subresourceBlock_.data();
  subresources_ = {reinterpret_cast<Subresource**>(block), count};
  std::byte* const records = block + pointerBytes;
  // With records of 48 bytes and objects of 160, pairing gives a stride of 208: record 1 lies at
  // 208 and its object at 256. Unpaired, four records fill bytes 0 to 191 and the objects start at
  // 192, or at the next line if aligned.
  const size_t stride = paired ? layoutBytes + objectBytes : layoutBytes;
  std::byte* objects = paired ? records + layoutBytes : records + count * layoutBytes;
  if (lined) objects = reinterpret_cast<std::byte*>(AlignUp(reinterpret_cast<uintptr_t>(objects), kObjectLine));
  layouts_ = sharesLayouts ? source_->layouts_ : LayoutRecords(records, stride);
  const size_t objectStride = paired ? stride : objectBytes;

  for (u32 position = 0; position < count; ++position) {
    // Position is the order of construction and index the slot in the block. DestroyCoreResource
    // uses the same mapping to walk back.
    const u32 index = desc_->SubresourceAt(position);
    if (!sharesLayouts) ::new (records + index * stride) SubresourceLayout{};
    Subresource* subresource = ConstructSubresource(objects + index * objectStride, layouts_[index], position);
    // The slots not reached stay in the table, and the teardown tests each one for null before
    // touching it.
    if (!subresource) return HResult::OutOfMemory;
    subresources_[index] = subresource;
  }
  return HResult::Ok;
}

void Resource::DestroySubresources() {
  for (Subresource* subresource : subresources_) {
    // The objects were placed into the block, so only their destructors run here; their memory
    // goes with the block, which must therefore be released last.
    if (subresource) std::destroy_at(subresource);
  }
  subresources_ = {};
  layouts_ = {};
  subresourceBlock_ = {};
}

// Of a tiled resource: larger than its addresses may be reserved in one piece.
bool Resource::IsLargeTiled() const {
  // The product is 64-bit from its first factor. Mip levels and depth do not enter it: 32 bits per
  // element at 16384 by 16384, one sample and one slice, make 1024 megabytes.
  const u64 bytes =
      u64(desc_->bitsPerElement / 8) * desc_->height * desc_->width * desc_->sampleCount * desc_->arraySize;
  // The comparison is strict, so those 1024 megabytes are large under a limit of 1023 but not
  // under 1024. The limit is widened before the shift, so 4096 does not overflow.
  return IsTiled() && bytes > u64(device_->Settings().maxResourceMegabytes) << 20;
}

bool Resource::IsOutputKind() const {
  return IsPrimary() ||
         HasBind(BindFlag::RenderTarget | BindFlag::DepthStencil | BindFlag::StreamOutput | BindFlag::UnorderedAccess);
}

bool Resource::IsReadable() const {
  return HasBind(BindFlag::ShaderResource | BindFlag::ConstantBuffer | BindFlag::VertexBuffer | BindFlag::IndexBuffer);
}

Resource* CoreDevice::NewResource(const ResourceCreateRequest& request, HResult& result) {
  // This is the answer if the description itself cannot be allocated.
  result = HResult::Fail;
  const bool sharedDesc = request.IsReopen() && request.source && Settings().shareReopenedDescriptions;
  ResourceDesc* desc = sharedDesc ? &request.source->Desc() : New<ResourceDesc>();
  if (!desc) return nullptr;
  if (!sharedDesc) {
    result = desc->Init(*this, request);
    if (Failed(result)) {
      Delete(desc);
      return nullptr;
    }
  }
  Resource* resource = nullptr;
  // The second argument says whether the resource owns the description. Until a resource exists
  // nobody else frees it, hence the Delete below; afterwards the resource's destructor does.
  result = ConstructResource(*desc, !sharedDesc, resource);
  if (!resource) {
    if (!sharedDesc) Delete(desc);
    if (Succeeded(result)) result = HResult::OutOfMemory;
    return nullptr;
  }
  // Must be set before Init, which reads it to leave the source's tiling word alone, and before
  // any teardown, which reads it to spare the source's marks.
  resource->stateFlags_.Set(ResourceStateFlag::SharesSourceDesc, sharedDesc);
  result = resource->Init(request);
  if (Failed(result)) {
    // Init may have stopped with some subresources made, so the full teardown is used and not a
    // plain Delete.
    DestroyCoreResource(resource);
    return nullptr;
  }
  return resource;
}

Resource* CoreDevice::CreateCoreResource(const ResourceCreateRequest& request) {
  if (request.IsReopen() && !request.source) return ReportCreateFailure(request, HResult::InvalidArg);
  // The format may be replaced, so the work goes on with a copy and the caller's request keeps its
  // own.
  ResourceCreateRequest replaced = request;
  if (Settings().surfaceFormatReplacements == 1) {
    const std::optional<u32> format = Profile().MatchResourceRule(RuleList::FormatReplacement, ShapeOf(request));
    if (format) replaced.format = DxgiFormat(*format);
  }
  HResult result = HResult::Ok;
  Resource* resource = NewResource(replaced, result);
  if (!resource) return ReportCreateFailure(replaced, result);
  result = PlanResourceMemory(*resource, replaced);
  if (Failed(result)) {
    DestroyCoreResource(resource);
    return ReportCreateFailure(replaced, result);
  }
  const bool internal = replaced.runtimeHandle == 0 && !replaced.IsReopen();
  // Only multisampled resources that can be presented get a resolve copy, and internal ones never
  // do.
  if (!internal && resource->Desc().sampleCount >= 2 && resource->HasBind(BindFlag::Present)) {
    resource->CreateResolveCopy(replaced);
  }
  return resource;
}

HResult CoreDevice::PlanResourceMemory(Resource& resource, const ResourceCreateRequest& request) {
  // A reopened resource binds the source's allocations where these allow it, and no initial data
  // is uploaded over them. Otherwise it gets its own, which must exist before the upload.
  if (resource.IsReopened() && resource.Source()->Desc().Has(ResourceDescFlag::SourceAllocationsBindable)) {
    QOR_TRY(resource.BindSourceAllocations());
  } else {
    QOR_TRY(resource.CreateAllocations(request));
    resource.UploadInitialData(request);
  }
  // The mark lives in the description, which a reopened resource may share with its source, so
  // only the first creation sets it.
  if (!resource.IsReopened())
    resource.Desc().flags.Set(ResourceDescFlag::ReadOnlyPlacement, IsReadOnlyPlacement(resource));
  return HResult::Ok;
}

bool CoreDevice::IsReadOnlyPlacement(const Resource& resource) const {
  // Flag6 places every resource this way, whatever the settings say.
  if (Device().Has(DeviceFlag::Flag6)) return true;
  if (!Device().Has(DeviceFlag::Linked) || !Settings().setting204) return false;
  // Immutable resources need only a linked device and setting204. Others also need setting205 and
  // must not be excluded: with setting205 off, an immutable texture qualifies and a default one
  // does not.
  if (resource.HasUsage(ResourceUsage::Immutable)) return true;
  const bool excluded = resource.IsOutputKind() || !resource.Desc().cpuAccess.Empty() ||
                        resource.HasBind(kVideoBinds | BindFlag::Present) || resource.IsSiblingBacked();
  return Settings().setting205 && !excluded;
}

Resource* CoreDevice::CreateResourceWithDefaults(ResourceCreateRequest& request) {
  ApplyCreateDefaults(request);
  return CreateCoreResource(request);
}

Resource* CoreDevice::ReportCreateFailure(const ResourceCreateRequest& request, HResult result) {
  const bool visible = request.runtimeHandle != 0 || request.IsReopen();
  // Internal failures are not raised on the device, nor are those of tiled resources. The null
  // returned lets callers report and leave in one statement.
  if (visible && !request.miscFlags.Has(ResourceMiscFlag::Tiled)) Device().SetError(result);
  return nullptr;
}

void CoreDevice::DestroyCoreResource(Resource* resource) {
  if (!resource) return;
  // A description shared with the source stays the source's, marks and all.
  if (!resource->stateFlags_.Has(ResourceStateFlag::SharesSourceDesc)) {
    resource->desc_->flags.Clear(ResourceDescFlag::ReadOnlyPlacement);
  }
  if (resource->siblingData_ != 0) ReleaseSiblingData(*resource);
  for (Resource** copy :
       {&resource->scratchCopy_, &resource->resolveCopy_, &resource->stagingCopy_, &resource->presentCopy_}) {
    // Each member is cleared before its copy is destroyed, and a copy that was never made is null,
    // on which the call returns at once.
    DestroyCoreResource(std::exchange(*copy, nullptr));
  }
  // The tile record gives its mappings and its pool back.
  resource->tiles_.reset();
  // The kernel-mode driver hears of such a resource's going by its first subresource's allocation, while that is
  // still there.
  const bool notified =
      resource->desc_->flags.HasAny(ResourceDescFlag::KernelNotified6 | ResourceDescFlag::KernelNotified7);
  // A creation that failed part of the way leaves the subresources after the failed one unmade.
  const std::span<Subresource* const> subresources = resource->subresources_;
  // The tests cover a creation that failed before the block, the first subresource or its
  // allocation existed.
  if (notified && !subresources.empty() && subresources[0] && subresources[0]->Allocation()) {
    (void)SendAllocationEscape(*this, *subresources[0]->Allocation());
  }
  if (!subresources.empty()) {
    // Subresources are released in the reverse of their construction order: positions 2, 1, 0 for
    // three. Their destructors run only later, in DestroySubresources.
    for (u32 position = u32(subresources.size()); position-- > 0;) {
      if (Subresource* subresource = subresources[resource->desc_->SubresourceAt(position)]) subresource->Release();
    }
    // The companion goes only after the subresources have been released.
    DestroyCoreResource(std::exchange(resource->companion_, nullptr));
  }
  resource->DestroySubresources();
  if (resource->sideBlock_) {
    resource->sideBlock_->Destroy();
    resource->sideBlock_.reset();
  }
  // Comes last because the steps above still read the description, which the destructor may
  // delete.
  Delete(resource);
}

}  // namespace qor

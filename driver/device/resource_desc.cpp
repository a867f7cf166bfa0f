// Deriving a resource's description from its create request.
#include "driver/device/resource_desc.h"

#include <algorithm>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/formats/format_table.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "interface/kernel_escape.h"

namespace qor {
namespace {

// BuildSubresourceOrder gives a Video0 array without mips separate allocations when it has none of
// these binds.
constexpr Flags<BindFlag> kReadableBinds =
    BindFlag::ShaderResource | BindFlag::RenderTarget | BindFlag::UnorderedAccess;

// Setting193 keeps dynamic-less buffers off their source's allocation: bit 0 for all but constant buffers, bit 1 for
// those.
bool SharesSourceAllocation(const SettingsBlock& settings, const ResourceCreateRequest& request) {
  // The forced bit is tested first, so it wins over both the usage and the setting: even a dynamic
  // resource shares when it is set.
  if ((request.usage & kUsageSharesSource) != 0) return true;
  if (request.HasUsage(ResourceUsage::Dynamic)) return false;
  // With setting193 at 2, a constant buffer gets false here while other non-dynamic resources
  // still get true.
  const u32 bit = request.bindFlags.Has(BindFlag::ConstantBuffer) ? 2 : 1;
  return (settings.setting193 & bit) == 0;
}

// Both settings must be on, and the request must be a new, non-dynamic, non-primary one without
// either kernel-notified bit. A single miss leaves SourceAllocationsBindable clear.
bool CanBindSourceAllocations(const SettingsBlock& settings, const ResourceCreateRequest& request) {
  return !request.IsReopen() && settings.setting195 && settings.setting196 &&
         !request.HasUsage(ResourceUsage::Dynamic) && request.primary == nullptr &&
         !request.createFlags.HasAny(CreateFlag::KernelNotified6 | CreateFlag::KernelNotified7);
}

// Create-request bits that the description keeps under another number.
struct CopiedCreateFlag {
  CreateFlag from;
  ResourceDescFlag to;
};
constexpr CopiedCreateFlag kCopiedFlags[] = {
    {CreateFlag::KernelNotified6, ResourceDescFlag::KernelNotified6},
    {CreateFlag::KernelNotified7, ResourceDescFlag::KernelNotified7},
    {CreateFlag::Flag8, ResourceDescFlag::Flag10},
    {CreateFlag::Flag14, ResourceDescFlag::Flag13},
};
// Init copies these only beside KernelNotified6 or KernelNotified7 and clears the targets
// otherwise, so Flag11 or Flag12 in a description implies a notified resource.
constexpr CopiedCreateFlag kKernelNotifiedFlags[] = {
    {CreateFlag::Flag9, ResourceDescFlag::Flag11},
    {CreateFlag::Flag10, ResourceDescFlag::Flag12},
};

// The word of the answer's header that is non-zero when the display refuses the features it names.
constexpr u32 kPrimaryRefusalWord = (72 - 12) / 4;

}  // namespace

void ApplyCreateDefaults(ResourceCreateRequest& request) {
  // SubresourceCount multiplies levels by slices, so a zero left in either would describe a
  // resource without subresources.
  request.mipLevels = std::max(request.mipLevels, 1u);
  request.arraySize = std::max(request.arraySize, 1u);
  request.sampleCount = std::max(request.sampleCount, 1u);
  // With a zero runtime handle Init does not count the request as visible, so VisibleShared stays
  // clear unless the request is a re-open.
  request.runtimeHandle = 0;
  request.driverHandle = 0;
  request.initialData = nullptr;
  request.miscFlags = {};
  if (request.format == DxgiFormat::Unknown) {
    request.dimension = ResourceDimension::Buffer;
  } else {
    // Missing sizes count as flat, and so do depths of 0 and 1; only a first level at least 2 deep
    // makes the resource a 3D texture.
    const bool flat = !request.mipSizes || request.mipSizes[0].depth < 2;
    request.dimension = flat ? ResourceDimension::Texture2D : ResourceDimension::Texture3D;
  }
  if (request.bindFlags.Empty()) request.usage |= ToUnderlying(ResourceUsage::Staging);
}

// Copies the request into the description and derives the flags that the memory planner reads
// later. The order matters: the counts and bind flags must be stored before BuildSubresourceOrder,
// which reads them from the description and not from the request.
HResult ResourceDesc::Init(const CoreDevice& device, const ResourceCreateRequest& request) {
  const DdiDevice& ddi = device.Device();
  const SettingsBlock& settings = ddi.Settings();
  const FormatInfo& info = ddi.Formats()[request.format];
  subresourceCount = request.SubresourceCount();
  format = request.format;
  bitsPerElement = info.bitsPerElement;
  mipLevels = request.mipLevels;
  arraySize = request.arraySize;
  sampleCount = request.sampleCount;
  // With ovsm on, the requested quality is dropped, the pattern values -1 and -2 included, and the
  // device's answer for the sample count is stored instead.
  sampleQuality = settings.ovsm ? device.QuerySampleCount(request.sampleCount) : request.sampleQuality;
  extraWord = request.extraWord;
  planeMajor = 0;
  planeCount = info.planeCount;
  planeFormats[0] = info.planeFormats[0];
  planeFormats[1] = info.planeFormats[1];
  // Without sizes the extents keep their earlier values. Such a request can be described, but
  // CreateAllocations later rejects it.
  if (request.mipSizes) {
    width = request.mipSizes[0].width;
    height = request.mipSizes[0].height;
    depth = request.mipSizes[0].depth;
  }
  extraWord2 = request.extraWord2;
  if (request.dimension == ResourceDimension::Buffer) structureStride = request.structureStride;
  flags.Set(ResourceDescFlag::Stereo, request.createFlags.Has(CreateFlag::Stereo));
  if (request.primary) {
    InitPrimary(device, request);
  } else if (request.createFlags.Has(CreateFlag::Stereo)) {
    // Beside a stereo primary a stereo resource is shown as the primary is.
    const Resource* stereoPrimary = device.StereoPrimary();
    // Mode 1 with no gap is the fallback when no stereo primary lives. ComputeSubresourceLayout
    // doubles the height for mode 1 only on primaries, so this resource still holds one image.
    stereoMode = stereoPrimary ? stereoPrimary->Desc().stereoMode : 1;
    stereoGap = stereoPrimary ? stereoPrimary->Desc().stereoGap : 0;
  }

  flags.Set(ResourceDescFlag::SharesSourceAllocation, SharesSourceAllocation(settings, request));
  dimension = request.dimension;
  usage = request.usage;
  bindFlags = request.bindFlags;
  cpuAccess = request.cpuAccess;
  // A re-opened resource counts as visible even without a runtime handle. Sharing alone is not
  // enough: an internal shared resource gets no VisibleShared, and FillAllocationDescriptor then
  // leaves RuntimeResource off its allocation.
  const bool visible = request.runtimeHandle != 0 || request.IsReopen();
  const bool shared = request.miscFlags.Has(ResourceMiscFlag::Shared) || request.bindFlags.Has(BindFlag::Present);
  flags.Set(ResourceDescFlag::VisibleShared, visible && shared);
  flags.Set(ResourceDescFlag::SourceAllocationsBindable, CanBindSourceAllocations(settings, request));
  for (const CopiedCreateFlag& copy : kCopiedFlags) flags.Set(copy.to, request.createFlags.Has(copy.from));
  const bool notified = request.createFlags.HasAny(CreateFlag::KernelNotified6 | CreateFlag::KernelNotified7);
  for (const CopiedCreateFlag& copy : kKernelNotifiedFlags) {
    flags.Set(copy.to, notified && request.createFlags.Has(copy.from));
  }
  flags.Set(ResourceDescFlag::DepthFlag16,
            request.bindFlags.Has(BindFlag::DepthStencil) && request.createFlags.Has(CreateFlag::Flag16));
  // The kernel patches the addresses of these resources' allocations, so stream 0 reserves room for more list entries.
  if (notified) device.MainStream().ReserveForAddressEntries();
  return BuildSubresourceOrder(request);
}

// Takes the stereo layout from the kernel's answer and the refresh rate, flags and source id from
// the request. Init calls it only when the request has a primary, which is dereferenced unchecked.
void ResourceDesc::InitPrimary(const CoreDevice& device, const ResourceCreateRequest& request) {
  const PrimaryDesc& primary = *request.primary;
  const DdiDevice& ddi = device.Device();
  flags.Set(ResourceDescFlag::Primary);
  flags.Set(ResourceDescFlag::FramePacked, request.createFlags.Has(CreateFlag::FramePacked));
  const PrimaryMode mode = QueryPrimaryMode(device, primary);
  stereoMode = mode.stereoMode;
  stereoGap = mode.stereoGap;
  flags.Set(ResourceDescFlag::PrimaryModeBit, mode.modeBit);
  const bool stereo = request.createFlags.HasAny(CreateFlag::Stereo | CreateFlag::FramePacked);
  // Must follow the copy of the kernel's answer, which it overrides. Only the mode changes; the
  // gap stays as the kernel gave it.
  if (stereo && ddi.Settings().stereoEnable && ddi.GetAdapter().Has(AdapterCap::Stereo) &&
      request.createFlags.Has(CreateFlag::MonoStereo)) {
    stereoMode = 2;
  }
  flags.Set(ResourceDescFlag::Interlaced, primary.IsInterlaced());
  refreshNumerator = primary.refreshNumerator;
  refreshDenominator = primary.refreshDenominator;
  primaryFlags = primary.flags;
  primarySourceId = primary.videoSourceId;
}

// A failed escape leaves the answer zero, which reads as stereo mode 2.
PrimaryMode QueryPrimaryMode(const CoreDevice& device, const PrimaryDesc& primary) {
  const DdiDevice& ddi = device.Device();
  const FormatInfo& format = ddi.Formats()[primary.format];
  PrimaryModeEscape query;
  query.videoSourceId = primary.videoSourceId;
  query.width = primary.width;
  query.height = primary.height;
  query.bitsPerElement = format.bitsPerElement;
  query.formatCode = format.legacyCode;
  query.refreshNumerator = primary.refreshNumerator;
  query.refreshDenominator = primary.refreshDenominator;
  query.flags = PrimaryModeEscape::kAlways | (primary.IsInterlaced() ? PrimaryModeEscape::kInterlaced : 0) |
                (device.Extensions().profileValue != 0 ? PrimaryModeEscape::kProfiled : 0);
  PrimaryMode mode;
  // The escape can succeed and still be a refusal, told by word 15 of the header, (72 - 12) / 4.
  // Only the answered flag reflects this: the other fields are filled either way, so a caller must
  // test it before using the feature word.
  mode.answered = Succeeded(ddi.SendEscape(&query)) && query.header.reserved[kPrimaryRefusalWord] == 0;
  // Bits 3 to 5 hold the stereo code: 0 becomes mode 2, 1 stays 1, and 2 to 7 become 0. A mode
  // word of 0x108 has code 1 and bit 8 set, which gives stereo mode 1 and a true mode bit.
  const u32 stereoBits = ExtractBits(query.modeWord, 3, 3);
  mode.stereoMode = stereoBits == 0 ? 2 : stereoBits == 1 ? 1 : 0;
  mode.stereoGap = query.stereoGap;
  mode.modeBit = ExtractBits(query.modeWord, 8, 1) != 0;
  mode.featureWord = query.featureWord;
  return mode;
}

// Decides whether all subresources share one allocation and, for arrays, in which order they lie
// there. Primaries, frame-packed resources and unshared staging resources keep one allocation per
// subresource, as does a resource with a single one.
HResult ResourceDesc::BuildSubresourceOrder(const ResourceCreateRequest& request) {
  const bool eligible = subresourceCount > 1 &&
                        !(request.primary || request.createFlags.Has(CreateFlag::FramePacked)) &&
                        (request.miscFlags.Has(ResourceMiscFlag::Shared) || !request.HasUsage(ResourceUsage::Staging));
  bool single = eligible;
  if (eligible && arraySize >= 2 && mipLevels == 1) {
    single = !(bindFlags.Has(BindFlag::Video0) && !bindFlags.HasAny(kReadableBinds));
  }
  flags.Set(ResourceDescFlag::SingleAllocation, single);
  // An empty order means the standard order, which is how SubresourceAt reads it, so nothing needs
  // to be stored for separate allocations or for resources without slices.
  subresourceOrder = {};
  if (!single || arraySize < 2) return HResult::Ok;
  if (!subresourceOrder.Resize(subresourceCount)) return HResult::OutOfMemory;
  // With 3 mip levels and 2 slices, positions 0 to 5 hold subresources 0, 3, 1, 4, 2, 5: both
  // slices of level 0, then both of level 1, then both of level 2.
  for (u32 k = 0; k < subresourceCount; ++k) subresourceOrder[k] = mipLevels * (k % arraySize) + k / arraySize;
  return HResult::Ok;
}

}  // namespace qor

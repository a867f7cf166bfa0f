// Filling the private data of an allocation.
#include "driver/memory/private_data.h"

#include <cstring>

#include "driver/formats/layout/subresource_records.h"
#include "driver/memory/backed_resource.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/profile/app_profile.h"
#include "driver/services/settings/hwl_settings.h"

namespace qor {
namespace {

// One row of a translation table: when `from` is set in the source, `to` is set in the result.
template <typename From, typename To>
struct FlagRow {
  From from;
  To to;
};

// Starts from an empty set and adds the target of each row whose source flag is present. A source
// flag without a row is dropped silently, so a new flag reaches the kernel only once it has a row.
template <typename From, typename To, size_t N>
Flags<To> Translate(Flags<From> flags, const FlagRow<From, To> (&rows)[N]) {
  Flags<To> translated;
  for (const auto& [from, to] : rows) {
    if (flags.Has(from)) translated.Set(to);
  }
  return translated;
}

// The two sides number their flags differently, so the bits can't be copied across: Flag24 becomes
// Flag11 here, while the source's own Flag11 becomes Flag13.
constexpr FlagRow<AllocationFlag, KernelAllocationFlag> kPassedOnFlags[] = {
    {AllocationFlag::CpuVisible, KernelAllocationFlag::CpuVisible},
    {AllocationFlag::Shared, KernelAllocationFlag::Shared},
    {AllocationFlag::Standalone, KernelAllocationFlag::Standalone},
    {AllocationFlag::WrappedA, KernelAllocationFlag::WrappedA},
    {AllocationFlag::WrappedB, KernelAllocationFlag::WrappedB},
    {AllocationFlag::Flag2, KernelAllocationFlag::Flag23},
    {AllocationFlag::Flag11, KernelAllocationFlag::Flag13},
    {AllocationFlag::Flag24, KernelAllocationFlag::Flag11},
    {AllocationFlag::Flag33, KernelAllocationFlag::Flag8},
};

// What the description tells only once the memory has its GPU address.
constexpr FlagRow<AllocationFlag, KernelAllocationFlag> kMappedFlags[] = {
    {AllocationFlag::Flag12, KernelAllocationFlag::Flag18},
    {AllocationFlag::Flag13, KernelAllocationFlag::Flag16},
    {AllocationFlag::Flag14, KernelAllocationFlag::Flag19},
    {AllocationFlag::Flag15, KernelAllocationFlag::Flag20},
};

// Applied only to allocations described by their resource. A layout sets its two surface flags
// itself in DescribeLayout.
constexpr FlagRow<BindFlag, KernelSurfaceFlag> kSurfaceFlagOfBind[] = {
    {BindFlag::RenderTarget, KernelSurfaceFlag::RenderTarget},
    {BindFlag::VertexBuffer, KernelSurfaceFlag::VertexBuffer},
    {BindFlag::IndexBuffer, KernelSurfaceFlag::IndexBuffer},
    {BindFlag::DepthStencil, KernelSurfaceFlag::DepthStencil},
    {BindFlag::ShaderResource, KernelSurfaceFlag::ShaderResource},
    {BindFlag::Video0, KernelSurfaceFlag::Video},
    {BindFlag::Present, KernelSurfaceFlag::Present},
    {BindFlag::StreamOutput, KernelSurfaceFlag::StreamOutput},
    {BindFlag::ConstantBuffer, KernelSurfaceFlag::ConstantBuffer},
    {BindFlag::UnorderedAccess, KernelSurfaceFlag::UnorderedAccess},
};

// Merged with the bind flags into the one surface flag word of the allocation.
constexpr FlagRow<ResourceMiscFlag, KernelSurfaceFlag> kSurfaceFlagOfMisc[] = {
    {ResourceMiscFlag::Flag2, KernelSurfaceFlag::Flag6},
    {ResourceMiscFlag::Flag6, KernelSurfaceFlag::Flag15},
    {ResourceMiscFlag::Flag4, KernelSurfaceFlag::Flag16},
    {ResourceMiscFlag::MinLodClamp, KernelSurfaceFlag::Flag17},
};

// These go into the records of the resource's subresources, not into the surface flags.
constexpr FlagRow<ResourceMiscFlag, SubresourceRecordFlag> kRecordFlagOfMisc[] = {
    {ResourceMiscFlag::Flag7, SubresourceRecordFlag::Flag11},
    {ResourceMiscFlag::Flag8, SubresourceRecordFlag::Flag12},
    {ResourceMiscFlag::LinearSystemMemory, SubresourceRecordFlag::LinearSystemMemory},
};

// Shared memory that the CPU can see must not be local.
SegmentList AllowedSegments(const AllocationDescriptor& descriptor, const SettingsBlock& settings) {
  // Both flags are needed; shared memory without CpuVisible may still be local.
  const bool systemOnly = descriptor.flags.HasAll(AllocationFlag::Shared | AllocationFlag::CpuVisible);
  SegmentList allowed;
  for (MemorySegment segment : descriptor.segments) {
    // Dropped before the segment's number serves as a bit index, here and in KernelFlags.
    if (segment == MemorySegment::None || segment > MemorySegment::SystemUncached) continue;
    // A primary may use this segment even when the setting's bit for it is off. The rule for
    // shared, CPU-visible memory still applies to it.
    const bool forDisplay = segment == MemorySegment::LocalVisible && descriptor.flags.Has(AllocationFlag::Primary);
    // Segment n is governed by bit n - 1 of the setting, so segment 3 is looked up in bit 2.
    const bool enabled = forDisplay || ExtractBits(settings.allowedSegments, ToUnderlying(segment) - 1u, 1) != 0;
    if (enabled && !(systemOnly && IsLocal(segment))) allowed.Add(segment);
  }
  // Keeps the descriptor's order, which WritePreferences reads as the order of preference. The
  // list may be empty, and DescribeAllocation then refuses the allocation.
  return allowed;
}

// Whether the GPU writes to the resource through one of its bindings; used both for the segment
// preferences and for the kind code.
bool IsTarget(const ResourceTraits& traits) {
  return traits.bindFlags.HasAny(BindFlag::RenderTarget | BindFlag::UnorderedAccess | BindFlag::DepthStencil);
}

// When the second choice lies on the other side of the bus, the first is named twice; and what is rendered to does not
// then fall back from local to system memory at all.
void WritePreferences(const SegmentList& allowed, const BackedResource* resource, std::span<MemorySegment, 4> out) {
  // Only the first two choices are compared. A list that changes sides later on is written as it
  // stands.
  const bool crossesBus = allowed.Count() > 1 && IsLocal(allowed[0]) != IsLocal(allowed[1]);
  // Without a resource nothing is known of the use, so the fallback to system memory stays.
  const bool staysLocal = crossesBus && IsLocal(allowed[0]) && resource &&
                          (IsTarget(resource->Traits()) || resource->Traits().sampleCount > 1);
  // For a list of LocalVisible and SystemCached the output starts LocalVisible, LocalVisible,
  // SystemCached, or for a render target LocalVisible, LocalVisible, None. Slots past the list
  // keep the value that the caller initialised them with.
  size_t position = 0;
  if (crossesBus) out[position++] = allowed[0];
  for (MemorySegment segment : allowed) {
    // The repeated first choice takes a slot, so a crossing list of four segments loses its last
    // one.
    if (position < out.size()) out[position++] = staysLocal && !IsLocal(segment) ? MemorySegment::None : segment;
  }
}

// The descriptor's own count holds only when a resource or a tile pool can fill the records.
// Otherwise it is zero, which keeps WriteRecords from being reached and from following a null
// resource.
u32 RecordCount(const AllocationDescriptor& descriptor) {
  if (descriptor.layout) return descriptor.layout->subresourceCount;
  return descriptor.owner.resource || descriptor.tilePoolBytes != 0 ? descriptor.recordCount : 0;
}

// Describes the pool as a single row of bytes: a pool of 65536 bytes has a width, row pitch and
// slice size of 65536 and a height of 1. It writes one record, so the descriptor must count at
// least one.
void DescribeTilePool(u32 bytes, AllocationPrivateData& data) {
  constexpr u32 kLinearTileIndex = 0xFE;
  data.surfaceFlags = KernelSurfaceFlag::TilePool;
  data.sampleCount = 1;
  data.mipLevels = data.arraySize = 1;

  SubresourceRecord& record = data.Records()[0];
  record.size = sizeof(record);
  // Mode 0 gives kernel code 9.
  record.tileCode = ToKernelTileMode(0);
  record.dimensionCode = 1;
  record.width = record.rowPitch = record.sliceSize = bytes;
  record.height = record.alignedHeight = record.depth = 1;
  record.tileIndexWord = SubresourceRecord::kTileIndex(kLinearTileIndex) | SubresourceRecord::kHasTileIndex(true);
}

// Takes everything from the computed layout, even when the descriptor also has a resource. The
// block has one record for each subresource of the layout; if they can't be written, the whole
// build fails.
bool DescribeLayout(const ResourceLayout& layout, AllocationPrivateData& data) {
  const LayoutDesc& desc = layout.desc;
  data.surfaceFlags.Set(KernelSurfaceFlag::RenderTarget, desc.Has(LayoutDescFlag::RenderTarget));
  data.surfaceFlags.Set(KernelSurfaceFlag::DepthStencil, desc.Has(LayoutDescFlag::DepthStencil));
  data.sampleCount = u16(desc.sampleCount);
  data.sampleQuality = u16(desc.sampleQuality);
  data.mipLevels = desc.mipCount;
  data.arraySize = desc.arraySize;
  return WriteSubresourceRecords(layout, data.Records()) == Status::Ok;
}

// The translated flags replace the whole word, so the single flags have to be set after them.
void DescribeSurface(const ResourceTraits& traits, AllocationPrivateData& data) {
  data.surfaceFlags = Translate(traits.bindFlags, kSurfaceFlagOfBind) | Translate(traits.miscFlags, kSurfaceFlagOfMisc);
  data.surfaceFlags.Set(KernelSurfaceFlag::Cube, traits.dimension == ResourceDimension::TextureCube);
  data.surfaceFlags.Set(KernelSurfaceFlag::Dynamic, traits.usage.Has(ResourceUsage::Dynamic));
  data.surfaceFlags.Set(KernelSurfaceFlag::Staging, traits.usage.Has(ResourceUsage::Staging));
  data.surfaceFlags.Set(KernelSurfaceFlag::SingleAllocation, traits.singleAllocation);
  data.sampleCount = u16(traits.sampleCount);
  data.sampleQuality = u16(traits.sampleQuality);
  data.mipLevels = traits.mipLevels;
  data.arraySize = traits.arraySize;
  data.resourceWord = traits.resourceWord;
}

// Fills everything in the record but its flags, which DescribeResource sets, as they are the same
// for each record of the allocation.
void DescribeSubresource(const ResourceTraits& traits, const SubresourceTraits& layout, SubresourceRecord& record) {
  using enum ResourceDimension;
  record.size = sizeof(record);
  record.tileCode = ToKernelTileMode(layout.tileMode);
  // Depends on the order of the enumeration: Texture3D is tested first, then whatever stands at or
  // after Texture2D, cubes included if they follow it, counts as two-dimensional.
  record.dimensionCode = traits.dimension == Texture3D ? 3 : traits.dimension >= Texture2D ? 2 : 1;
  record.formatCode = layout.formatCode;
  record.width = layout.width;
  record.height = layout.height;
  record.rowPitch = layout.rowPitch;
  // For block-compressed formats this counts rows of 4x4 blocks, rounded up: 256 becomes 64, and
  // 10 becomes 3. The plain height above is left as the layout gives it.
  record.alignedHeight = layout.blockCompressed ? DivRoundUp(layout.alignedHeight, 4) : layout.alignedHeight;
  record.depth = layout.depth;
  record.sliceSize = layout.sliceSize;
  record.videoSourceId = traits.videoSourceId;
  record.refreshNumerator = traits.refreshNumerator;
  record.refreshDenominator = traits.refreshDenominator;
  record.extraTileWord = layout.extraTileWord;
  record.offset = layout.offset;
  // The opening side clears the extra tile word's bits again to find the right eye's offset.
  record.addressWord = layout.addressWord | (u64(layout.extraTileWord) << SubresourceRecord::kAddressWordExtraShift);
  record.bankPipeWord = traits.bankPipeWord;
  // The largest value of the field stands for "no tile index". It is still written, with the
  // accompanying bit clear.
  record.tileIndexWord = SubresourceRecord::kTileIndex(layout.tileIndex) |
                         SubresourceRecord::kHasTileIndex(layout.tileIndex != SubresourceRecord::kTileIndex.Max());
}

// Computes the size of the block and fills it from the same descriptor, so that both agree. The
// block holds the header, then the records, then on some chips an extension. The writer keeps only
// references, so the manager and the descriptor must outlive it; both callers use it within a
// single expression.
class PrivateDataWriter {
 public:
  PrivateDataWriter(const VidMemManager& manager, const AllocationDescriptor& descriptor)
      : adapter_(manager.Device().GetAdapter()), settings_(manager.Settings()), descriptor_(descriptor) {}

  // Also the offset of the extension, which moves with the number of records.
  u32 BaseSize() const {
    return u32(sizeof(AllocationPrivateData) + RecordCount(descriptor_) * sizeof(SubresourceRecord));
  }
  u32 TotalSize() const { return BaseSize() + (IsExtended() ? AllocationPrivateData::kExtensionSize : 0); }

  // The size is checked before anything is written. A later failure leaves a partly filled block
  // whose header is already marked Valid, so the caller must go by the result and not by the
  // block.
  bool Write(std::span<std::byte> block) const {
    if (block.size() < TotalSize()) return false;
    // The code below relies on zeroed memory: it skips fields that don't apply, and may leave
    // records at the end unfilled. Bytes of the block past the total size are not touched.
    std::ranges::fill(block.first(TotalSize()), std::byte{});
    auto& data = *reinterpret_cast<AllocationPrivateData*>(block.data());
    data.totalSize = TotalSize();
    data.flags = PrivateDataFlag::Valid;
    data.recordCount = RecordCount(descriptor_);
    // The extension begins with its own size as a u32; the rest of it stays zero.
    if (IsExtended()) {
      data.extensionOffset = BaseSize();
      std::memcpy(&block[BaseSize()], &AllocationPrivateData::kExtensionSize, sizeof(u32));
    }
    KernelAllocationDescription description{};
    if (!DescribeAllocation(description)) return false;
    data.description = description;
    // An allocation without records is complete here, with its surface fields zero.
    return data.recordCount == 0 || WriteRecords(data);
  }

 private:
  bool IsExtended() const { return adapter_.Chip().privateDataCaps.Has(PrivateDataCap::Extended); }
  bool Has(AllocationFlag flag) const { return descriptor_.flags.Has(flag); }
  // In the kernel flags this applies to every allocation, but in the records only to one that has
  // Flag7.
  bool HasApplicationQuirk() const {
    return adapter_.SettingsObject().Profile().AppId() == AppProfile::kAlwaysDetectedId;
  }

  // Both refusals come before `out` is touched.
  bool DescribeAllocation(KernelAllocationDescription& out) const {
    using Description = KernelAllocationDescription;
    const SegmentList allowed = AllowedSegments(descriptor_, settings_);
    // The number of extra bytes must fit its field in the kind word.
    if (allowed.Count() == 0 || descriptor_.extraBytes.size() > Description::kExtraByteCount.Max()) return false;

    out.format = Description::kFormat;
    out.flags = KernelFlags(allowed);
    out.alignment = descriptor_.alignment;
    out.kindWord = Description::kKindWordFixedBits | Description::kExtraByteCount(descriptor_.extraBytes.size()) |
                   Description::kKindCode(GetAllocationKindCode(descriptor_));
    // Must come before the next line, which copies the first preference.
    WritePreferences(allowed, descriptor_.owner.resource, out.preferredSegments);
    out.firstSegment = out.preferredSegments[0];
    std::ranges::copy(descriptor_.extraBytes, out.extraBytes);
    out.clientWord = descriptor_.clientWord;
    out.lateFlags = Has(AllocationFlag::Flag34) ? Description::kLateFlag3 : 0;
    // Memory that the caller supplies is counted in whole GPU pages; other sizes go through as
    // requested.
    out.size = descriptor_.systemMemory ? AlignUp(descriptor_.size, kGpuPageSize) : descriptor_.size;
    // Replaces either size above, without rounding.
    if (Has(AllocationFlag::RenameInChunks)) out.size = settings_.renameChunkSize;
    return true;
  }

  Flags<KernelAllocationFlag> KernelFlags(const SegmentList& allowed) const {
    using enum KernelAllocationFlag;
    Flags<KernelAllocationFlag> flags = Translate(descriptor_.flags, kPassedOnFlags);
    // Segment n sets bit n - 1, so segment 3 sets 0x4. The kernel's flags for the segments have to
    // stay in the order of the segments.
    for (MemorySegment segment : allowed) flags.Set(KernelAllocationFlag(1u << (ToUnderlying(segment) - 1)));
    // The list must consist of SystemCached alone; one more allowed segment and the flag is not
    // set.
    if (!settings_.segment3Targets && allowed == SegmentList{MemorySegment::SystemCached}) flags.Set(AllowLocalVisible);
    // Being negative as a signed number means that bit 31 of the setting is set.
    if (i32(settings_.depthCompressionKinds) < 0) flags.Set(Standalone);
    // The settings can make memory visible that did not ask for it. Flag14 and Flag15 prevent only
    // this, not the CpuVisible that the descriptor passes on itself.
    if ((settings_.cpuCopies || settings_.cpuUploads) && !Has(AllocationFlag::Flag14) && !Has(AllocationFlag::Flag15)) {
      flags.Set(CpuVisible);
    }
    flags.Set(ApplicationQuirk, HasApplicationQuirk());
    flags.Set(SystemMemory, descriptor_.systemMemory != nullptr);
    return flags;
  }

  // The layout comes before the tile pool and the pool before the resource. RecordCount also puts
  // the layout first, and is nonzero without a layout or a pool only if there is a resource, so
  // the dereference below holds.
  bool WriteRecords(AllocationPrivateData& data) const {
    data.flags.Set(PrivateDataFlag::HasRecords);
    data.flags.Set(PrivateDataFlag::AdapterRecordFormat, adapter_.Has(AdapterCap::InternalFormatCodes));
    if (descriptor_.layout) return DescribeLayout(*descriptor_.layout, data);
    if (descriptor_.tilePoolBytes != 0) {
      DescribeTilePool(descriptor_.tilePoolBytes, data);
    } else {
      DescribeResource(*descriptor_.owner.resource, data);
    }
    return true;
  }

  // A resource in a single allocation holds all slices of one mip level before the next level.
  void DescribeResource(BackedResource& resource, AllocationPrivateData& data) const {
    const ResourceTraits traits = resource.Traits();
    DescribeSurface(traits, data);

    // One set for all records of this allocation. Primary comes from the descriptor here, not from
    // the resource's traits.
    Flags<SubresourceRecordFlag> flags = Translate(traits.miscFlags, kRecordFlagOfMisc);
    flags.Set(SubresourceRecordFlag::Primary, Has(AllocationFlag::Primary));
    flags.Set(SubresourceRecordFlag::Flag4, Has(AllocationFlag::Flag26));
    flags.Set(SubresourceRecordFlag::ApplicationQuirk, Has(AllocationFlag::Flag7) && HasApplicationQuirk());
    flags.Set(SubresourceRecordFlag::Interlaced, traits.interlaced);

    const u32 mips = traits.mipLevels;
    const u32 slices = traits.arraySize;
    const u32 first = descriptor_.firstSubresource;
    // Subresources are numbered mip by mip within a slice, so the first one is converted to its
    // place in memory. With 3 mips and 2 slices, subresource 4 is mip 1 of slice 1, and 4 % 3 * 2
    // + 4 / 3 gives position 3.
    u32 position = traits.singleAllocation ? first % mips * slices + first / mips : first;
    // Stops at the end of the resource too; records left over stay zero.
    for (u32 index = 0; index < data.recordCount && position < mips * slices; ++index, ++position) {
      // The inverse of the conversion above: position 3 gives 3 % 2 * 3 + 3 / 2 = 4 again, and the
      // next position, 4, is subresource 2, the last mip of slice 0.
      const u32 subresource = traits.singleAllocation ? position % slices * mips + position / slices : position;
      SubresourceRecord& record = data.Records()[index];
      record.flags = flags;
      DescribeSubresource(traits, resource.TraitsOf(subresource), record);
      // The index counts from the start of this allocation's records, not from the resource's
      // first subresource.
      resource.SetRecordIndex(subresource, index);
    }
  }

  const Adapter& adapter_;
  const SettingsBlock& settings_;
  const AllocationDescriptor& descriptor_;
};

// In the order of their codes.
enum class KindClass : u32 { Normal, Minimum, Low, High, Maximum };
// Indexed by KindClass, so both must keep the same order.
constexpr u32 kPriorityOfKindClass[] = {kPriorityNormal, kPriorityMinimum, kPriorityLow, kPriorityHigh,
                                        kPriorityMaximum};

// KindClass::High with level 5 gives 3 << 4 | 5, which is 0x35.
constexpr u32 KindCode(KindClass kindClass, u32 level = 0) { return ToUnderlying(kindClass) << 4 | level; }

// The first match decides, so a target that is also sampled ranks as a target. A primary gets
// 0x48; a target gets 0x35 with at most one sample, else 0x36 if it is sampled and 0x37 if not.
// The rest are Normal, with levels from 4 for sampled resources down to 1.
u32 KindCodeOf(const ResourceTraits& traits) {
  const bool sampled = traits.bindFlags.Has(BindFlag::ShaderResource);
  if (traits.primary) return KindCode(KindClass::Maximum, 8);
  if (IsTarget(traits)) return KindCode(KindClass::High, traits.sampleCount <= 1 ? 5 : sampled ? 6 : 7);
  if (sampled) return KindCode(KindClass::Normal, 4);
  if (traits.bindFlags.Has(BindFlag::ConstantBuffer)) return KindCode(KindClass::Normal, 3);
  return KindCode(KindClass::Normal, traits.bindFlags.HasAny(BindFlag::VertexBuffer | BindFlag::IndexBuffer) ? 2 : 1);
}

}  // namespace

// The size depends on the record count and the chip, so the descriptor must not change in these
// between this call and the build.
u32 AllocationPrivateDataSize(const VidMemManager& manager, const AllocationDescriptor& descriptor) {
  return PrivateDataWriter(manager, descriptor).TotalSize();
}

// The block needs at least the size that the function above returns for the same descriptor.
bool BuildAllocationPrivateData(const VidMemManager& manager, const AllocationDescriptor& descriptor,
                                std::span<std::byte> block) {
  return PrivateDataWriter(manager, descriptor).Write(block);
}

// Needs a block that has been built already, since building clears these fields. The mapped flags
// are added to the description and none is removed.
void RecordGpuMapping(const AllocationDescriptor& descriptor, GpuAddress address, u64 size,
                      AllocationPrivateData& data) {
  data.gpuAddress = address;
  data.mappedSize = size;
  data.linkedValue = descriptor.linkedValue ? *descriptor.linkedValue : 0;
  data.description.flags |= Translate(descriptor.flags, kMappedFlags);
}

// An explicit class wins over the resource's use and has level 0: High gives 0x30, where an
// unspecified class on a single-sampled render target gives 0x35. Other values fall back to
// Normal, which is code 0.
u32 GetAllocationKindCode(const AllocationDescriptor& descriptor) {
  switch (descriptor.priorityClass) {
    case PriorityClass::Unspecified:
      return descriptor.owner.resource ? KindCodeOf(descriptor.owner.resource->Traits()) : KindCode(KindClass::Normal);
    case PriorityClass::Minimum: return KindCode(KindClass::Minimum);
    case PriorityClass::Low: return KindCode(KindClass::Low);
    case PriorityClass::High: return KindCode(KindClass::High);
    case PriorityClass::Maximum: return KindCode(KindClass::Maximum);
    default: return KindCode(KindClass::Normal);
  }
}

// Code 0x35 gives kPriorityHigh | 0x500. A class past the table counts as Normal but keeps its
// level.
u32 ToAllocationPriority(u32 kindCode) {
  const u32 kindClass = Bits<4, 4>(kindCode);
  const u32 priority = kindClass < std::size(kPriorityOfKindClass) ? kPriorityOfKindClass[kindClass] : kPriorityNormal;
  return priority | Bits<0, 4>(kindCode) << 8;
}

// Modes 6 and 10 share code 16. A mode past the table gives code 1, the code of mode 1.
u32 ToKernelTileMode(u32 tileMode) {
  static constexpr u8 kCodes[] = {9, 1, 3, 10, 11, 12, 16, 14, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23, 2, 7, 8, 24};
  return tileMode < std::size(kCodes) ? kCodes[tileMode] : 1;
}

// Code 16 gives mode 10, so mode 6 comes back as 10; code 2 gives 0, so mode 18 comes back as 0. A
// result of 0 is ambiguous: it is the mode of code 9, but also the answer for codes without a
// mode, such as 5, and for those past the table.
u32 ToTileMode(u32 kernelCode) {
  static constexpr u8 kModes[] = {0, 1, 0, 2, 8, 0, 0, 19, 20, 0, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21};
  return kernelCode < std::size(kModes) ? kModes[kernelCode] : 0;
}

}  // namespace qor

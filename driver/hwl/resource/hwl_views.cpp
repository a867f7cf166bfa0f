/*
 * Turns views of resources into the register and descriptor words that the hardware reads, and
 * writes them out when a view is bound. InitHardware derives the words from the resource's layout,
 * the format tables and the device settings, and stores them in the view, so it has to succeed
 * before a bind. Target views put their words into the command stream as context registers, while
 * shader and unordered-access views write theirs into a slot of the resource table. Bind refreshes
 * what may have changed since, such as addresses, clear values and detail clamps, and references
 * the memory that the view uses. The helpers at the top give both sides one reading of slices,
 * planes, tile indices and swizzles.
 */
#include "driver/hwl/resource/hwl_views.h"

#include <bit>
#include <cmath>

#include "common/descriptor_fields.h"
#include "driver/device/blit_client/blit_client.h"
#include "driver/device/resource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/format_table.h"
#include "driver/formats/hw_format.h"
#include "driver/formats/sample_pattern.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/hwl/tables/descriptor_reference.h"
#include "driver/pm4/copy_writer.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

using namespace pm4;

constexpr u32 kCubeFaces = 6;
constexpr float kSupersampleBiasStep = -0.4f;
// The translator's stage mode in which the profile supersamples, which biases what is drawn by the factor.
constexpr u32 kBiasedSupersampling = 2;

const FormatInfo& FormatOf(const CoreDevice& device, DxgiFormat format) { return device.Device().Formats()[format]; }

// The bias of targets drawn while the profile supersamples: a step for each doubling of the fragments.
float SupersampleBias(const CoreDevice& device, const SamplePattern& pattern) {
  const SettingsBlock& settings = device.Settings();
  if (settings.translatorStageMode != kBiasedSupersampling) return 0.0f;
  // With 8 fragments the pattern's log2 is 3; a setting that allows 2 doublings cuts it to 2, so
  // the bias is -0.4 * 2 = -0.8. A single fragment gives 0.
  return kSupersampleBiasStep * float(std::min<u32>(pattern.log2Fragments, settings.clampMaxSupersamples));
}

SamplePattern PatternOf(const Resource& resource) {
  const ResourceDesc& desc = resource.Desc();
  // A sample count of 0 means one sample. A negative quality becomes 0 before the cast, because as
  // an unsigned number it would turn into a huge one.
  return SamplePatternOf(std::max(desc.sampleCount, 1u), u32(std::max(desc.sampleQuality, 0)));
}

// The hardware's entry of the tile-mode table for a layout. Of the layered road's resources only the tiled ones are
// laid out in tiles, and the library named their entry.
std::optional<u32> TileIndexOf(const SubresourceLayout& layout) {
  // The linear modes are answered before the stored index is looked at, so a linear layout needs
  // no valid index. A tiled layout with a negative index gives nullopt, which the views'
  // InitHardware reports as not implemented.
  if (DriverTileMode(layout.tileMode) == DriverTileMode::LinearAligned)
    return SurfaceAddressing::kLinearAlignedTileIndex;
  if (DriverTileMode(layout.tileMode) == DriverTileMode::LinearGeneral) return 0;
  if (layout.tileIndex >= 0) return u32(layout.tileIndex);
  return std::nullopt;
}

// The format's component positions as the selects of a descriptor.
u32 SelectsOf(const FormatInfo& format) {
  // The order matters: a channel's position is the index into this array, the first four being
  // components and the last two constants. A position past the end is read as kZero, so an unknown
  // component samples as a constant instead of reading beyond the array.
  constexpr HwSelect kSelects[] = {HwSelect::X, HwSelect::Y, HwSelect::Z, HwSelect::W, HwSelect::Zero, HwSelect::One};
  u32 selects = 0;
  for (u32 channel = 0; channel < 4; ++channel) {
    const u8 position = format.channels[channel].position;
    selects |= SelectField(channel)(kSelects[position < std::size(kSelects) ? position : FormatChannel::kZero]);
  }
  return selects;
}

// The flags are tested in this order because sRGB is a variant of an unsigned normalized format
// and must be found inside that branch. Typeless formats read as integers, so that their bits
// arrive unconverted.
HwNumberFormat ImageNumberFormat(const FormatInfo& format) {
  if (format.Has(FormatFlag::Normalized)) {
    if (format.Has(FormatFlag::Signed)) return HwNumberFormat::Snorm;
    return format.Has(FormatFlag::Srgb) ? HwNumberFormat::Srgb : HwNumberFormat::Unorm;
  }
  if (format.Has(FormatFlag::Integer) || format.Has(FormatFlag::Typeless))
    return format.Has(FormatFlag::Signed) ? HwNumberFormat::Sint : HwNumberFormat::Uint;
  // Of the two BC6H formats the number format carries just the signedness: the unsigned one goes
  // out as Unorm and the signed one as Snorm, although both decode to floats.
  if (format.format == DxgiFormat::BC6HUf16) return HwNumberFormat::Unorm;
  if (format.format == DxgiFormat::BC6HSf16) return HwNumberFormat::Snorm;
  return HwNumberFormat::Float;
}

// Differs from the image version in having no sRGB case: a normalized unsigned format that is also
// sRGB reads as plain Unorm through a buffer.
HwNumberFormat BufferNumberFormat(const FormatInfo& format) {
  if (format.Has(FormatFlag::Normalized))
    return format.Has(FormatFlag::Signed) ? HwNumberFormat::Snorm : HwNumberFormat::Unorm;
  if (format.Has(FormatFlag::Integer) || format.Has(FormatFlag::Typeless))
    return format.Has(FormatFlag::Signed) ? HwNumberFormat::Sint : HwNumberFormat::Uint;
  return HwNumberFormat::Float;
}

// Raw views read dwords, whatever their format.
constexpr u32 kRawBufferWord3 =
    kIdentitySelects | buffer_word3::kNumberFormat(HwNumberFormat::Uint) | buffer_word3::kDataFormat(HwDataFormat::C32);

// One- and two-dimensional views take the array types even for a single slice, so the slice range
// in word 5 applies to them alike. The sample count matters for Texture2D alone.
HwImageType ImageTypeOf(ViewDimension dimension, bool multisampled) {
  switch (dimension) {
    case ViewDimension::Texture1D: return HwImageType::Array1D;
    case ViewDimension::Texture2D: return multisampled ? HwImageType::MultisampleArray2D : HwImageType::Array2D;
    case ViewDimension::Texture3D: return HwImageType::Image3D;
    case ViewDimension::TextureCube: return HwImageType::Cube;
    default: return HwImageType::Image2D;
  }
}

PlaneExtent ExtentOf(const Subresource& subresource) {
  const SubresourceLayout& layout = subresource.Layout();
  return {layout.width, layout.height, layout.pitch, layout.alignedHeight};
}

// The last index of an inclusive range, as the hardware's fields want it: first 2 and count 3 give
// 4. A count of 0 is taken as 1, since otherwise first 0 would wrap to the largest u32.
u32 Last(u32 first, u32 count) { return first + std::max(count, 1u) - 1; }

// Each viewed slice that keeps metadata is written compressed from now on.
void UpdateViewedStates(const ViewObject& view) {
  Resource& resource = view.GetResource();
  const u32 mips = std::max(resource.Desc().mipLevels, 1u);
  for (u32 slice = view.Desc().firstSlice; slice <= Last(view.Desc().firstSlice, view.Desc().sliceCount); ++slice) {
    // Subresources are ordered by slice and then by mip: with 10 mips, slice 2 and mip 3 are
    // subresource 23. A view may name more slices than the resource has, so the walk stops at the
    // first index beyond the end.
    const u32 index = slice * mips + view.Desc().firstMip;
    if (index >= resource.SubresourceCount()) break;
    auto& subresource = static_cast<HwlSubresource&>(resource.SubresourceAt(index));
    if (subresource.MetadataEnabled()) subresource.UpdateState();
  }
}

// Of a plane that the resource has; any other is plane 0.
u32 ViewedPlane(const Subresource& subresource, u32 plane) {
  // With a plane count of 2, plane 1 gives 1, and plane 2 falls back to 0. The result picks both
  // the address offset and the swizzle, so the two cannot come from different planes.
  return plane != 0 && plane < subresource.Owner().Desc().planeCount ? 1 : 0;
}

// The address of the viewed plane, and of a buffer view's first element.
u64 PlaneAddress(const Subresource& subresource, u32 plane) {
  return subresource.GpuAddress() + (ViewedPlane(subresource, plane) != 0 ? subresource.Layout().plane1Offset : 0);
}

// What a base-address register or descriptor word holds of `address` in the plane: the bank and pipe swizzle of a
// macro-tiled plane lies in the bits below its alignment.
u32 PlaneBase(const Subresource& subresource, u32 plane, u64 address) {
  // The result is used as a depth or colour base register and as word 0 of an image descriptor, so
  // both must shift the address alike. The swizzle can be combined by OR because the aligned base
  // leaves those bits zero; adding it to an address that already carries one would garble it.
  static_assert(kImageAddressShift == kBaseAddressShift, "descriptors and registers hold one form of base");
  return BaseOf(address) | subresource.Layout().swizzles[ViewedPlane(subresource, plane)];
}

// How a buffer view's elements lie. A raw view reads dwords and a structured buffer whole structures, both untyped.
struct BufferElements {
  u32 size = 0;  // bytes; what the first element and the element count count in
  u32 stride = 0;
  u32 word3 = 0;
};

// The raw flag is tested first, so a raw view of a structured buffer still counts in dwords. A
// structured buffer with a stride of 48 gives size and stride 48; a typed view of a 128-bit format
// gives 16 and 16.
BufferElements BufferElementsOf(const ViewObject& view, const FormatInfo& format, bool raw) {
  if (raw) return {sizeof(u32), 0, kRawBufferWord3};
  const u32 structure = view.GetResource().Desc().structureStride;
  if (structure != 0) return {structure, structure, kRawBufferWord3};
  // The division rounds down, so a format of fewer than 8 bits per element yields size 0. Both
  // buffer views refuse that size with InvalidArg before anything divides by it or multiplies with
  // it.
  const u32 size = format.bitsPerElement / 8;
  return {size, size,
          SelectsOf(format) | buffer_word3::kNumberFormat(BufferNumberFormat(format)) |
              buffer_word3::kDataFormat(ToHwBufferDataFormat(view.Desc().format))};
}

// The shared parts of both kinds of image descriptor.
struct ImageWords {
  u32 word2 = 0, word3 = 0, word4Pitch = 0, word5 = 0;
};

// Builds the words that sampled and unordered-access images have in common. `base` is the
// subresource whose size and tiling the descriptor names: the first one for sampled views, the
// viewed mip for unordered access. Callers add the mip range, the layer count, the formats and the
// address.
ImageWords BuildImageWords(const ViewObject& view, const Subresource& base, const FormatInfo& format) {
  const ViewDesc& desc = view.Desc();
  const PlaneExtent extent = view.GetPlaneExtent(desc.format, ExtentOf(base));
  const ResourceDesc& resource = view.GetResource().Desc();
  ImageWords words;
  // The fields hold the last index and not the count, so a width of 256 is stored as 255. The
  // extent has to be at least 1 in each direction, or the subtraction wraps.
  words.word2 = image_word2::kLastColumn(extent.width - 1) | image_word2::kLastRow(extent.height - 1);
  // Both callers have already refused a layout without a tile index, so the 0 given here does not
  // stand in for an unknown tiling.
  words.word3 = SelectsOf(format) | image_word3::kTileIndex(TileIndexOf(base.Layout()).value_or(0)) |
                image_word3::kPadMips(resource.mipLevels >= 2) |
                image_word3::kType(ImageTypeOf(desc.dimension, resource.sampleCount > 1));
  words.word4Pitch = image_word4::kLastPitchColumn(extent.surfaceWidth - 1);
  words.word5 =
      image_word5::kFirstSlice(desc.firstSlice) | image_word5::kLastSlice(Last(desc.firstSlice, desc.sliceCount));
  return words;
}

// Gives the last layer or depth slice of the whole resource, not of the view; the viewed range is
// in word 5. A cube array of 12 faces gives 12 / 6 - 1 = 1, and a volume with depth 0 counts as
// one slice deep. Dimensions not listed take `otherwise`.
u32 DepthField(const ViewObject& view, const Subresource& base, u32 otherwise) {
  const ResourceDesc& resource = view.GetResource().Desc();
  switch (view.Desc().dimension) {
    case ViewDimension::Texture1D:
    case ViewDimension::Texture2D: return resource.arraySize - 1;
    case ViewDimension::Texture3D: return std::max(base.Layout().depth, 1u) - 1;
    case ViewDimension::TextureCube: return resource.arraySize / kCubeFaces - 1;
    default: return otherwise;
  }
}

// The filter-quality field of an image descriptor, from the device's texture filter quality.
constexpr BitField kFilterQuality{28, 3};
constexpr u32 kFullFilterQuality = 7;

// Mode 0 stays 0, mode 2 becomes 7 and any other mode becomes 4. All three fit the three-bit
// field.
u32 FilterQualityOf(const HwlDevice& device) {
  constexpr u32 kHighQuality = 2, kPerformance = 4;
  const u32 mode = device.TextureFilterQuality();
  return mode == 0 ? 0 : mode == kHighQuality ? kFullFilterQuality : kPerformance;
}

AllocationReference ImageReference(GpuAllocation* allocation) {
  return {.kind = ReferenceKind::Image, .address = allocation ? allocation->GetGpuAddress() : 0};
}

// The memory of a tiled resource is the pool's under its tiles: binding a view of it references the pool's chunks,
// so that they count as busy while the buffer is unfinished.
u32 TilePoolEntries(const Resource& resource) {
  // Each Bind adds this to its reservation to make room for what ReferenceTilePool then adds, so
  // the two have to change together.
  return resource.TilePoolAllocationCount() * HwlCmdBuffer::kReferenceEntries;
}

void ReferenceTilePool(Resource& resource, CmdStream& stream, ReferenceKind kind) {
  resource.ReferenceTilePool(stream, ToUnderlying(kind), ToUnderlying(ReferenceKind::None));
}

TableKind UavTable(StageCode stage) {
  // Compute has a table of its own, while the other stages share one. A slot written for one
  // graphics stage is therefore the same slot for the others.
  return {stage == StageCode::Compute ? TableType::ComputeUavs : TableType::GraphicsUavs};
}

// An entry of zeros is what an unbound slot holds. The entry size is asked of the table because it
// differs between kinds and chips; it may not exceed kImageDwords, the length of the zero array.
void WriteNullEntry(HwlDevice& device, TableKind kind, u32 slot) {
  constexpr std::array<u32, HwlShaderView::kImageDwords> kNull{};
  const u32 dwords = device.ResourceTable().EntrySize(kind) / sizeof(u32);
  device.ResourceTable().WriteEntries(kind, slot, std::span(kNull).first(dwords));
}

}  // namespace

bool TakeBias(float& current, float candidate) {
  // A NaN in `current` stands for an unknown value: it never counts as equal, so the candidate is
  // taken and reported as a change. From 0.0, a candidate of 0.0 returns false and one of -0.4 is
  // stored and returns true.
  if (!std::isnan(current) && !std::isnan(candidate) && current == candidate) return false;
  current = candidate;
  return true;
}

// Depth-stencil views.

Subresource* HwlDepthStencilView::Viewed() const {
  // The subresource is the viewed mip of slice 0, whatever slices are viewed; the slice range goes
  // to the hardware through depthView_. Returns null for a mip that the resource lacks, and
  // callers must test for it.
  Resource& resource = GetResource();
  return Desc().firstMip < resource.SubresourceCount() ? &resource.SubresourceAt(Desc().firstMip) : nullptr;
}

// Run once by InitHardware and again by Bind for targets whose memory may have moved. Reading and
// writing share one address per plane. Where the resource has a single plane, the stencil base
// falls back to plane 0, because PlaneAddress and PlaneBase both do.
void HwlDepthStencilView::ComputeBaseAddresses() {
  const Subresource* subresource = Viewed();
  if (!subresource) return;
  constexpr u32 kStencilPlane = 1;
  depthReadBase_ = depthWriteBase_ = PlaneBase(*subresource, 0, subresource->GpuAddress());
  stencilReadBase_ = stencilWriteBase_ =
      PlaneBase(*subresource, kStencilPlane, PlaneAddress(*subresource, kStencilPlane));
}

// Fills the stored register words in a fixed order. depthInfo_, stencilInfo_ and depthTiling_ are
// first assigned whole, and DescribeHierDepth then adds its fields to them, so it must come after
// the tiling branch or its bits would be overwritten.
HResult HwlDepthStencilView::InitHardware() {
  const Subresource* subresource = Viewed();
  if (!subresource) return HResult::InvalidArg;
  const SubresourceLayout& layout = subresource->Layout();
  const ResourceDesc& resource = GetResource().Desc();
  const SettingsBlock& settings = Device().Settings();
  const FormatInfo& format = FormatOf(Device(), Desc().format);
  const HwDepthFormat depth = ToHwDepthFormat(Desc().format);
  const HwStencilFormat stencil = ToHwStencilFormat(Desc().format);
  const SamplePattern pattern = PatternOf(GetResource());

  depthSlice_ = target_slice::kLastTile(LastMicroTileOfSlice(layout.pitch, layout.alignedHeight));
  depthSize_ = depth_size::kLastTileAcross(LastMicroTileAcross(layout.pitch)) |
               depth_size::kLastTileDown(layout.alignedHeight / kMicroTileHeight - 1);
  // The view's flag bits go into the read-only field as they are, so the numbering of the view
  // flags has to stay that of the register.
  depthView_ = target_view::kFirstSlice(Desc().firstSlice) |
               target_view::kLastSlice(Last(Desc().firstSlice, Desc().sliceCount)) |
               target_view::kReadOnlyPlanes(ViewFlags().Bits());
  ComputeBaseAddresses();

  constexpr BitField kLowPrecisionDepth{28};
  depthInfo_ = depth_info::kFormat(depth) | kLowPrecisionDepth(settings.setting351 & 1) |
               depth_info::kLog2Samples(pattern.log2DepthSamples);
  // The field takes the result of the comparison: 1 for a format with stencil, 0 for a depth-only
  // one, which leaves the stencil plane off.
  stencilInfo_ = stencil_info::kFormat(stencil != HwStencilFormat::Invalid);
  if (settings.oldPacketSet) {
    // The depth block of these chips names its tiling by an entry among the first eight, the depth tilings: it cannot
    // read or write a surface of any other, and a cut index would name another tiling.
    const std::optional<u32> tileIndex = TileIndexOf(layout);
    if (!tileIndex || *tileIndex > depth_info::kTileIndex.Max()) return NotImplemented<HResult>(Device().Device());
    depthInfo_ |= depth_info::kTileIndex(*tileIndex);
    stencilInfo_ |= stencil_info::kTileIndex(*tileIndex);
  } else {
    // The resource's tiling word holds the bank and pipe codes.
    const u32 tiling = resource.tilingWord;
    // Each Bits call names the first bit and the width. A tiling word of 0x48 has bits 3 and 6
    // set, which gives bank width code 1 and bank height code 1. The splits for depth and stencil
    // lie apart in the word, because the two planes differ in element size.
    depthTiling_ = depth_tiling::kPipeConfig(Bits<23, 5>(tiling)) | depth_tiling::kBanks(Bits<0, 2>(tiling)) |
                   depth_tiling::kBankWidth(Bits<3, 2>(tiling)) | depth_tiling::kBankHeight(Bits<6, 2>(tiling)) |
                   depth_tiling::kMacroAspect(Bits<9, 2>(tiling)) |
                   depth_tiling::kArrayMode(ToHwTileMode(ToAddrTileMode(DriverTileMode(layout.tileMode))));
    depthInfo_ |= depth_info::kTileSplit(Bits<12, 3>(tiling));
    stencilInfo_ |= stencil_info::kTileSplit(Bits<16, 3>(tiling));
  }
  DescribeHierDepth(*subresource);

  constexpr i8 kFloatBias = -23, kUnorm24Bias = -24, kUnorm16Bias = -16;
  // The bias unit follows the depth format's precision: 24 and 16 bits for the normalized formats
  // and 23 mantissa bits for float. The register takes the negative number as a byte, so -24 is
  // written as 0xE8.
  const i8 biasBits = Desc().format == DxgiFormat::D24UnormS8Uint ? kUnorm24Bias
                      : Desc().format == DxgiFormat::D16Unorm     ? kUnorm16Bias
                                                                  : kFloatBias;
  depthBiasFormat_ =
      depth_bias_format::kNegatedBits(u8(biasBits)) | depth_bias_format::kIsFloat(format.Has(FormatFlag::Float));
  screenScissor_ = {0, scissor::kX(layout.width) | scissor::kY(layout.height)};

  constexpr BitField kManySamples{8}, kOverride7{7};
  // The bit goes on from 3 samples up, so 4 samples set it and 2 do not.
  renderOverride2_ = kManySamples(resource.sampleCount >= 3) | kOverride7(settings.setting396);
  polygonOffsetScale_ = SupersampleBias(Device(), pattern);
  return HResult::Ok;
}

// Without hierarchical depth both planes are written uncompressed and the stencil plane has no hierarchical stencil.
void HwlDepthStencilView::DescribeHierDepth(const Subresource& subresource) {
  using depth_render_control::kUncompressedDepth, depth_render_control::kUncompressedStencil;
  const auto& hardware = static_cast<const HwlSubresource&>(subresource);
  const HwlHierDepthMeta* hierDepth = hardware.HierDepth();
  if (!hierDepth) {
    stencilInfo_ |= stencil_info::kNoHierStencil(1);
    renderControl_ = kUncompressedStencil(1) | kUncompressedDepth(1);
    return;
  }
  // These flags are a snapshot taken when the view is made. The ones that follow the clear values
  // are set again by WriteHierDepth at each bind.
  const Flags<HierDepthFlag> flags = hierDepth->HierFlags();
  const bool expandedClear = flags.Has(HierDepthFlag::ExpandedClear);
  depthInfo_ |= depth_info::kHierDepth(1) | depth_info::kRangePrecision(flags.Has(HierDepthFlag::DepthAboveTenth)) |
                depth_info::kExpandedClear(expandedClear);
  stencilInfo_ |=
      stencil_info::kNoHierStencil(flags.Has(HierDepthFlag::NoStencil)) | stencil_info::kExpandedClear(expandedClear);
  // The register's bits say uncompressed where the flags say compression, hence the negations. The
  // assignment replaces the whole word, so the early return above and this line are the two places
  // that decide it.
  renderControl_ = kUncompressedDepth(!flags.Has(HierDepthFlag::DepthCompression)) |
                   kUncompressedStencil(!flags.Has(HierDepthFlag::StencilCompression));
  constexpr BitField kCompressionLevels{0, 4};
  constexpr BitField kShaderReadableOff{12};
  kCompressionLevels.Set(depthTiling_, Device().Settings().setting344 & 15);
  // A surface that shaders read while it is compressed overrides the compression level set just
  // above with 0 and names its sample code, so this block has to follow that line.
  if (hardware.ShaderReadable()) {
    kShaderReadableOff.Set(renderControl_, false);
    kCompressionLevels.Set(depthTiling_, 0);
    depth_info::kDecompressPlanes.Set(depthInfo_, hierDepth->SampleCode());
  }
}

// The clear values and the flags that follow them change with each fast clear, so binding writes them afresh.
void HwlDepthStencilView::WriteHierDepth(HwlCmdBuffer& stream) {
  const auto* subresource = static_cast<const HwlSubresource*>(Viewed());
  const HwlHierDepthMeta* hierDepth = subresource ? subresource->HierDepth() : nullptr;
  if (!hierDepth) return;
  // Must run before Bind emits the depth and stencil info registers, since it changes both stored
  // words. Without hierarchical depth it does nothing, and the words from InitHardware stand.
  hierDepth->WriteRegisters();
  const Flags<HierDepthFlag> flags = hierDepth->HierFlags();
  // The register wants the float's bit pattern and not a converted number: a clear depth of 1.0 is
  // written as 0x3F800000.
  stream.SetContextReg(ContextReg::DepthClear, std::bit_cast<u32>(hierDepth->ClearValues().depth));
  stream.SetContextReg(ContextReg::StencilClear, hierDepth->ClearValues().stencil);
  constexpr BitField kUncommonDepthClear{30}, kStencilClearNonZero{30};
  // Set replaces a field, where an OR could only add bits. A flag that the latest clear has
  // dropped therefore disappears from the word too.
  depth_info::kRangePrecision.Set(depthInfo_, flags.Has(HierDepthFlag::DepthAboveTenth));
  kUncommonDepthClear.Set(depthInfo_, flags.Has(HierDepthFlag::UncommonDepthClear));
  kStencilClearNonZero.Set(stencilInfo_, flags.Has(HierDepthFlag::StencilClearNonZero));
}

// Returns whether the polygon-offset scale changed, so that the caller knows to follow it up.
// Space is reserved first, then the references, the addresses and the clear state are brought up
// to date, and the registers go out last, because they are copies of the stored words. kBindDwords
// sizes both the reservation and the packet writer, so a register added here must be counted in
// it.
bool HwlDepthStencilView::Bind(float& polygonOffsetScale) {
  HwlCmdBuffer& stream = HwlCmdBuffer::From(Device().MainStream());
  stream.Reserve(kBindDwords + kHierDepthDwords, 2 * HwlCmdBuffer::kReferenceEntries + TilePoolEntries(GetResource()));
  AddReferences();
  // As with colour targets: a multisampled target's memory may have been exchanged since the view was made, and a
  // linked device's targets keep theirs.
  if (GetResource().Desc().sampleCount > 1 && !Device().Device().Has(DeviceFlag::Linked)) ComputeBaseAddresses();
  WriteHierDepth(stream);
  auto out = stream.Packets(kBindDwords);
  out.SetContextRegs(ContextReg::DepthWriteBase, {depthWriteBase_});
  out.SetContextRegs(ContextReg::DepthReadBase, {depthReadBase_});
  out.SetContextRegs(ContextReg::StencilWriteBase, {stencilWriteBase_});
  out.SetContextRegs(ContextReg::StencilReadBase, {stencilReadBase_});
  out.SetContextReg(ContextReg::DepthSlice, depthSlice_);
  out.SetContextReg(ContextReg::DepthSize, depthSize_);
  out.SetContextReg(ContextReg::DepthView, depthView_);
  out.SetContextReg(ContextReg::DepthInfo, depthInfo_);
  out.SetContextReg(ContextReg::DepthTiling, depthTiling_);
  out.SetContextReg(ContextReg::StencilInfo, stencilInfo_);
  out.SetContextReg(ContextReg::DepthBiasFormat, depthBiasFormat_);
  out.SetContextReg(ContextReg::DepthRenderControl, renderControl_);
  out.SetContextReg(ContextReg::DepthRenderOverride2, renderOverride2_);
  out.SetContextRegs(ContextReg::ScreenScissor, std::span<const u32>(screenScissor_));
  UpdateViewedStates(*this);
  return TakeBias(polygonOffsetScale, polygonOffsetScale_);
}

// Passing true sets the bit that turns compression off for that plane. The two registers follow
// each other and go out as one run at once. The stored words keep the bits until WriteHierDepth
// sets bit 30 of both again at a later bind.
void HwlDepthStencilView::SetCompressionFlags(bool depth, bool stencil) {
  constexpr BitField kNoDepthCompression{30}, kNoStencilCompression{30};
  kNoDepthCompression.Set(depthInfo_, depth);
  kNoStencilCompression.Set(stencilInfo_, stencil);
  HwlCmdBuffer& stream = HwlCmdBuffer::From(Device().MainStream());
  stream.SetContextRegs(ContextReg::DepthInfo, {depthInfo_, stencilInfo_});
}

void HwlDepthStencilView::AddReferences() {
  // The pool's chunks are referenced even when the viewed subresource has no allocation of its
  // own, which is why this comes before the null test.
  ReferenceTilePool(GetResource(), Device().MainStream(), ReferenceKind::DepthTarget);
  const Subresource* subresource = Viewed();
  if (!subresource || !subresource->Allocation()) return;
  Device().MainStream().AddAllocationReference(
      subresource->Allocation(), {.kind = ReferenceKind::DepthTarget, .address = subresource->GpuAddress()});
}

// Also references the memory of hierarchical depth, which AddReferences leaves out.
void HwlDepthStencilView::AddAllReferences() {
  AddReferences();
  const auto* subresource = static_cast<const HwlSubresource*>(Viewed());
  if (const HwlHierDepthMeta* hierDepth = subresource ? subresource->HierDepth() : nullptr) {
    Device().MainStream().AddAllocationReference(
        hierDepth->Allocation(), {.kind = ReferenceKind::HierDepth, .address = hierDepth->GpuAddress()});
  }
}

void WriteNullDepth(HwlCmdBuffer& stream) {
  auto out = stream.Packets(2 * SetRegsDwords(2));
  // Zero in both info words means no depth and no stencil format, so nothing is tested or written.
  // The scissor is opened to the farthest corner because the last bound view left its own size
  // there, which would go on clipping the colour targets.
  out.SetContextRegs(ContextReg::DepthInfo, {0, 0});
  out.SetContextRegs(ContextReg::ScreenScissor, {0, scissor::kFarthestCorner});
}

// Colour targets.

namespace {

const HwlSubresource& HwlOf(const Subresource& subresource) { return static_cast<const HwlSubresource&>(subresource); }

}  // namespace

// A buffer has one subresource, so its index is 0. The range is not checked here: InitHardware
// tests the same index first and refuses the view, and the two choices must stay alike.
Subresource& HwlColorTargetView::Viewed() const {
  const u32 index = Desc().dimension == ViewDimension::Buffer ? 0 : Desc().firstMip;
  return GetResource().SubresourceAt(index);
}

HResult HwlColorTargetView::InitHardware() {
  const Resource& resource = GetResource();
  if (resource.SubresourceCount() <= (Desc().dimension == ViewDimension::Buffer ? 0 : Desc().firstMip))
    return HResult::InvalidArg;
  const Subresource& subresource = Viewed();
  const SubresourceLayout& layout = subresource.Layout();
  const SettingsBlock& settings = Device().Settings();
  const FormatInfo& format = FormatOf(Device(), Desc().format);
  const std::optional<u32> tileIndex = TileIndexOf(layout);
  if (!tileIndex) return NotImplemented<HResult>(Device().Device());

  u64 address = PlaneAddress(subresource, Desc().plane);
  if (Desc().dimension == ViewDimension::Buffer) {
    // A base register cannot hold the low eight address bits, so a buffer target splits its start:
    // the upper part goes into the base and the rest into the view word. With 4-byte elements,
    // first element 100 starts at byte 400, or 0x190, and view_ gets 0x90.
    bufferOffset_ = format.bitsPerElement / 8 * Desc().firstElement;
    address = subresource.GpuAddress() + bufferOffset_;
    // A buffer has no rows, so the pitch field is filled to its largest value.
    pitch_ = color_pitch::kLastTile.Mask();
    constexpr u32 kBufferSlice = 255;
    slice_ = kBufferSlice;
    view_ = Bits<0, 8>(bufferOffset_);
    extent_ = scissor::kX(Desc().elementCount) | scissor::kY(1);
  } else {
    const PlaneExtent extent = GetPlaneExtent(Desc().format, ExtentOf(subresource));
    const u32 lastTile = LastMicroTileAcross(layout.pitch);
    // Chips without the new packet set get 0 in the fragment mask's field. On the others it starts
    // as the target's own pitch and is replaced below if there is a fragment mask.
    pitch_ =
        color_pitch::kLastTile(lastTile) | color_pitch::kFragmentMaskLastTile(settings.newPacketSet ? lastTile : 0);
    slice_ = target_slice::kLastTile(LastMicroTileOfSlice(layout.pitch, layout.alignedHeight));
    const bool volume = Desc().dimension == ViewDimension::Texture3D;
    // A volume counts its slices along depth and an array by element. Both land in the same
    // register field, so the range is chosen by the dimension of the view.
    const u32 first = volume ? Desc().firstDepthSlice : Desc().firstSlice;
    const u32 count = volume ? Desc().depthSliceCount : Desc().sliceCount;
    view_ = target_view::kFirstSlice(first) | target_view::kLastSlice(Last(first, count));
    // A target of two images draws into both: the second lies below the first.
    const u32 secondImage = resource.IsFramePackedStereo() ? resource.SubresourceAt(0).Layout().rightEyeRows : 0;
    extent_ = scissor::kX(extent.width) | scissor::kY(extent.height + secondImage);
  }
  base_ = PlaneBase(subresource, Desc().plane, address);

  const SamplePattern pattern = PatternOf(resource);
  // The fragment-mask fields start as the target's own tiling, because without a mask the
  // fragment-mask registers name the target itself. A real mask overwrites them further down.
  attributes_ = color_attributes::kTileIndex(*tileIndex) | color_attributes::kFragmentMaskTileIndex(*tileIndex) |
                color_attributes::kFragmentMaskBankHeight(Bits<6, 2>(resource.Desc().tilingWord)) |
                color_attributes::kLog2CoverageSamples(pattern.log2CoverageSamples) |
                color_attributes::kLog2Fragments(pattern.log2Fragments) |
                color_attributes::kAlphaIsOne(Desc().format == DxgiFormat::B8G8R8X8Unorm ||
                                              Desc().format == DxgiFormat::B8G8R8X8UnormSrgb);

  const bool normalized = format.Has(FormatFlag::Normalized) || format.Has(FormatFlag::Srgb);
  const bool blendable = format.Has(FormatFlag::Blendable);
  ColorNumberType number = ColorNumberType::Float;
  // sRGB is tested first because such a format may be flagged as normalized as well, and would
  // otherwise end as Unorm and lose its conversion on write.
  if (format.Has(FormatFlag::Srgb)) {
    number = ColorNumberType::Srgb;
  } else if (format.Has(FormatFlag::Normalized)) {
    number = format.Has(FormatFlag::Signed) ? ColorNumberType::Snorm : ColorNumberType::Unorm;
  } else if (format.Has(FormatFlag::Integer)) {
    number = format.Has(FormatFlag::Signed) ? ColorNumberType::Sint : ColorNumberType::Uint;
  } else if (format.Has(FormatFlag::Typeless)) {
    number = ColorNumberType::Uint;
  }
  constexpr BitField kSetting158{17};
  info_ = color_info::kFormat(ToHwColorBufferFormat(Desc().format)) |
          color_info::kLinearGeneral(DriverTileMode(layout.tileMode) == DriverTileMode::LinearGeneral) |
          color_info::kNumberType(number) | color_info::kComponentSwap(ToHwComponentSwap(Desc().format)) |
          color_info::kBlendClamp(blendable && normalized) | color_info::kBlendBypass(!blendable) |
          kSetting158(settings.setting158 & 1) | color_info::kTruncate(!normalized);
  // Counts the six target registers and the two scissor registers as single writes. Bind emits
  // them as a run of six and a run of two, which takes no more room since a run has one header.
  // Metadata found below adds its own share, and the total is what Bind reserves.
  bindDwords_ = 6 * SetRegsDwords(1) + 2 * SetRegsDwords(1);
  bindEntries_ = 1;
  const HwlSubresource& hardware = HwlOf(subresource);
  if (const HwlFragmentMaskMeta* fragmentMask = hardware.FragmentMask()) {
    color_attributes::kFragmentMaskTileIndex.Set(attributes_, u32(fragmentMask->Layout().tileIndex));
    color_attributes::kFragmentMaskBankHeight.Set(attributes_, fragmentMask->Layout().log2BankHeight);
    if (settings.newPacketSet)
      color_pitch::kFragmentMaskLastTile.Set(pitch_, LastMicroTileAcross(fragmentMask->Layout().pitch));
    info_ |= color_info::kFragmentCompression(hardware.MetadataEnabled());
    // Shaders that read the surface compressed need the fragments kept compressed and the clear
    // mask laid out as the texture units address it, so the two bits go together.
    if (hardware.ShaderReadable()) {
      info_ |= color_info::kFragmentsCompressed(1) |
               color_info::kClearMaskAddressing(ClearMaskAddressing::TextureCompatible);
    }
    bindDwords_ += HwlFragmentMaskMeta::kRegisterDwords;
    ++bindEntries_;
  }
  // Compressed blocks take the fast clears: their keys say which blocks hold the clear words.
  const HwlCompressedColorMeta* compressed = hardware.CompressedColor();
  if (compressed) {
    info_ |= color_info::kCompression(compressed->Enabled());
    bindDwords_ += HwlCompressedColorMeta::kRegisterDwords + SetRegsDwords(2);
    ++bindEntries_;
  }
  // A target with a clear mask reads its cleared blocks as the clear words; with no fragment mask, the fragment-mask
  // registers name the target itself.
  if (const HwlClearMaskMeta* clearMask = hardware.ClearMask()) {
    const bool fastClears =
        static_cast<const HwlResource&>(resource).HardwareWords().flags.Has(HwResourceFlag::ColorCompression);
    // The fast-clear bit needs both a resource that allows colour compression and the lack of
    // compressed-colour keys. With keys present, they take the clears and this bit stays 0 even
    // though the clear mask exists.
    info_ |= color_info::kFastClear(fastClears && !compressed) | color_info::kLinearClearMask(clearMask->LinearMask());
    bindDwords_ += HwlClearMaskMeta::kRegisterDwords + SetRegsDwords(2);
    ++bindEntries_;
  }
  bias_ = SupersampleBias(Device(), pattern);
  return HResult::Ok;
}

// Returns whether the colour bias changed. base_ is refreshed before the metadata registers
// because, for a target with a clear mask but no fragment mask, it is also written as the
// fragment-mask base; refreshed later, that register would name the old memory.
bool HwlColorTargetView::Bind(u32 slot, float& colorBias) {
  HwlCmdBuffer& stream = HwlCmdBuffer::From(Device().MainStream());
  stream.Reserve(bindDwords_, bindEntries_ * HwlCmdBuffer::kReferenceEntries + TilePoolEntries(GetResource()));
  AddReferences();
  const HwlSubresource& subresource = HwlOf(Viewed());
  // A multisampled target's memory may have been exchanged with another's since the view was made; a linked device's
  // targets keep theirs.
  if (GetResource().Desc().sampleCount > 1 && !Device().Device().Has(DeviceFlag::Linked))
    base_ = PlaneBase(subresource, Desc().plane, PlaneAddress(subresource, Desc().plane));
  if (const HwlClearMaskMeta* clearMask = subresource.ClearMask()) {
    clearMask->WriteRegisters(slot);
    if (const HwlFragmentMaskMeta* fragmentMask = subresource.FragmentMask()) {
      fragmentMask->WriteRegisters(slot);
    } else {
      stream.SetContextRegs(ColorTargetReg(slot, ColorField::FragmentMaskBase), {base_, slice_});
    }
  }
  // The keys use the swizzle of the viewed plane. Any plane from 2 up takes that of plane 0, which
  // keeps the index within the two planes that have one.
  if (const HwlCompressedColorMeta* compressed = subresource.CompressedColor())
    compressed->WriteRegisters(slot, subresource.Layout().swizzles[Desc().plane < 2 ? Desc().plane : 0]);
  {
    // The six registers are consecutive, so their order here has to be the order of the
    // hardware's. The block ends `out` before the stream is written directly again.
    auto out = stream.Packets(SetRegsDwords(6));
    out.SetContextRegs(ColorTargetReg(slot, ColorField::Base), {base_, pitch_, slice_, view_, info_, attributes_});
  }
  UpdateViewedStates(*this);
  constexpr u32 kWholeTarget = 1u << 31;
  stream.SetContextRegs(ContextReg::TargetScissor, {kWholeTarget, extent_});
  return TakeBias(colorBias, bias_);
}

void HwlColorTargetView::AddReferences() {
  ReferenceTilePool(GetResource(), Device().MainStream(), ReferenceKind::ColorTarget);
  const Subresource& subresource = Viewed();
  Device().MainStream().AddAllocationReference(
      subresource.Allocation(), {.kind = ReferenceKind::ColorTarget, .address = subresource.GpuAddress()});
}

void HwlColorTargetView::AddAllReferences() {
  AddReferences();
  const HwlSubresource& subresource = HwlOf(Viewed());
  CmdStream& stream = Device().MainStream();
  // Both the clear mask and the compressed-colour keys are recorded under the clear-mask kind; the
  // address tells them apart.
  if (const HwlClearMaskMeta* clearMask = subresource.ClearMask())
    stream.AddAllocationReference(clearMask->Allocation(),
                                  {.kind = ReferenceKind::ClearMask, .address = clearMask->GpuAddress()});
  if (const HwlFragmentMaskMeta* fragmentMask = subresource.FragmentMask())
    stream.AddAllocationReference(fragmentMask->Allocation(),
                                  {.kind = ReferenceKind::FragmentMask, .address = fragmentMask->GpuAddress()});
  if (const HwlCompressedColorMeta* compressed = subresource.CompressedColor())
    stream.AddAllocationReference(compressed->Allocation(),
                                  {.kind = ReferenceKind::ClearMask, .address = compressed->GpuAddress()});
}

// Reads the format and swap back from info_, so InitHardware must have run. Formats of one or two
// equal channels have a class. A four-channel format gives None, as does a single channel under a
// swap that is neither standard nor alternate reversed.
HwlColorTargetView::SwapExportClass HwlColorTargetView::GetSwapExportClass() const {
  const u32 format = color_info::kFormat.Get(info_);
  const u32 swap = color_info::kComponentSwap.Get(info_);
  using enum HwDataFormat;
  const auto is = [&](std::initializer_list<HwDataFormat> formats) {
    return std::ranges::find(formats, HwDataFormat(format)) != formats.end();
  };
  if (is({C8, C16, C32})) {
    if (swap == ToUnderlying(HwComponentSwap::Standard)) return SwapExportClass::SingleChannel;
    return swap == ToUnderlying(HwComponentSwap::AlternateReversed) ? SwapExportClass::SingleChannelReversed
                                                                    : SwapExportClass::None;
  }
  if (is({C8_8, C16_16, C32_32})) {
    // The low bit of the swap code marks the alternate orders, so one test covers both of them.
    return swap & 1 ? SwapExportClass::PairAlternate : SwapExportClass::Pair;
  }
  return SwapExportClass::None;
}

// Picks the form in which a pixel shader exports to this target. The rules are tried in order and
// the first match wins, so narrow forms come before the 32-bit ones and moving a line changes the
// result. A four-channel 16-bit Unorm target gets Unorm16 without blending, but All32 with it.
ColorExportFormat HwlColorTargetView::ChooseExportFormat(bool blends, bool fullPrecision, bool readsSourceAlpha,
                                                         bool alphaToCoverage) const {
  using enum ColorExportFormat;
  const FormatInfo& format = FormatOf(Device(), Desc().format);
  u32 widest = 0;
  // Absent channels are passed over, so the width is that of the widest stored one: a 10-10-10-2
  // format counts as 10.
  for (const FormatChannel& channel : format.channels) {
    if (channel.IsPresent()) widest = std::max<u32>(widest, channel.width);
  }
  const auto type = ColorNumberType(color_info::kNumberType.Get(info_));
  const u32 t = ToUnderlying(type);
  const auto hwFormat = HwDataFormat(color_info::kFormat.Get(info_));
  const bool packedDepth =
      hwFormat == HwDataFormat::C24_8 || hwFormat == HwDataFormat::C8_24 || hwFormat == HwDataFormat::C32_8_24;
  const SwapExportClass swap = GetSwapExportClass();
  const bool hasAlpha = (format.presentMask & 8) != 0;
  // With full precision asked for and alpha in use, a single-channel target may not take the
  // red-only export, because alpha would be lost.
  const bool special = fullPrecision && (hasAlpha || readsSourceAlpha || alphaToCoverage);
  const bool swapped = swap == SwapExportClass::SingleChannel || swap == SwapExportClass::SingleChannelReversed ||
                       swap == SwapExportClass::PairAlternate;
  const bool integer = type == ColorNumberType::Uint || type == ColorNumberType::Sint;
  // Number types above 6 are treated as float. Of these, 16-bit channels fit a half-float export,
  // while 17 bits and up need 32-bit ones.
  const bool wideFloat = t > 6 && widest >= 17;
  const ColorExportFormat fallback = packedDepth ? All32 : None;

  if (swap == SwapExportClass::SingleChannel && !special && type != ColorNumberType::Srgb) return Red32;
  // A half float has 11 significant bits, enough to keep the steps of a normalized channel of up
  // to 10 bits apart.
  if ((type == ColorNumberType::Unorm || type == ColorNumberType::Snorm) && widest < 11) return Float16;
  if ((t > 6 && widest < 17) || (type == ColorNumberType::Srgb && widest == 8)) return Float16;
  if (type == ColorNumberType::Sint && widest == 16 && !alphaToCoverage) return Sint16;
  if (type == ColorNumberType::Snorm && widest == 16 && !blends) return Snorm16;
  if (type == ColorNumberType::Uint && widest == 16 && !alphaToCoverage) return Uint16;
  if (type == ColorNumberType::Unorm && widest == 16 && !blends) return Unorm16;
  if (t == 2 || t == 3 || type == ColorNumberType::Srgb) return packedDepth ? All32 : None;
  // Reached by a single-channel target that still needs alpha. A 16-bit Uint target with full
  // precision and alpha-to-coverage skips both Red32 and Uint16 and ends here, exporting red and
  // alpha.
  if ((integer || wideFloat || widest == 16) && swapped) return RedAlpha32;
  if ((type == ColorNumberType::Snorm || type == ColorNumberType::Unorm) && widest == 16) return All32;
  if (integer || wideFloat) return All32;
  return fallback;
}

void UnbindColorTarget(HwlCmdBuffer& stream, u32 slot, bool anyTargetBound) {
  auto out = stream.Packets(2 * SetRegsDwords(2));
  // An info word of 0 has no format, which turns the slot off while its other registers stay as
  // they were. The scissor is opened only when no target is left, since a remaining target still
  // needs its own.
  out.SetContextReg(ColorTargetReg(slot, ColorField::Info), 0);
  if (!anyTargetBound) out.SetContextRegs(ContextReg::TargetScissor, {0, scissor::kFarthestCorner});
}

// Shader views.

HwlDevice& HwlShaderView::Hwl() const { return static_cast<HwlDevice&>(Device()); }

// Copies as many words as both sides hold and returns bytes, not words: an eight-word descriptor
// copied into room for four returns 16.
u32 HwlShaderView::CopyDescriptor(std::span<u32> destination) const {
  const std::span<const u32> words = Words();
  const size_t count = std::min(words.size(), destination.size());
  std::copy_n(words.begin(), count, destination.begin());
  return u32(count * sizeof(u32));
}

// An entry of short image descriptors holds seven dwords: the eighth, which no sampler of those chips reads, would
// land on the next slot's first.
void HwlShaderView::WriteTableEntry(TableKind kind, u32 slot) const {
  HwlResourceTable& table = Hwl().ResourceTable();
  const std::span<const u32> words = Words();
  table.WriteEntries(kind, slot, words.first(std::min<size_t>(words.size(), table.EntrySize(kind) / sizeof(u32))));
}

u32 TextureShaderResourceView::MinLodField(float lod) {
  constexpr float kMaxLod = 15.99609375f;
  constexpr u32 kFieldMax = 4095;
  // NaN is caught first, because clamp would pass it through and converting it to an integer is
  // undefined.
  if (std::isnan(lod)) return 0;
  const float clamped = std::clamp(lod, 0.0f, kMaxLod);
  // The field is fixed point with eight fraction bits: 2.5 becomes 640, and the largest clamp,
  // 15.99609375, becomes exactly 4095.
  return std::min(u32(std::round(clamped * 256.0f)), kFieldMax);
}

// Describes the whole resource from its first subresource and selects mips and slices through
// fields, unlike the unordered-access view, which starts at the viewed mip. UpdateAddress comes
// last because it sets the address bits of a finished word 1 and looks at the metadata bit of word
// 6.
HResult TextureShaderResourceView::InitHardware() {
  const Resource& resource = GetResource();
  if (resource.SubresourceCount() == 0) return HResult::InvalidArg;
  const Subresource& base = resource.SubresourceAt(0);
  allocation_ = base.Allocation();
  const ResourceDesc& desc = resource.Desc();
  DxgiFormat viewFormat = Desc().format;
  if (resource.HasBind(BindFlag::DepthStencil)) {
    // Depth reads take the depth plane's own format, stencil reads the stencil plane's.
    if (viewFormat == DxgiFormat::R32FloatX8X24Typeless) viewFormat = DxgiFormat::R32Float;
    if (viewFormat == DxgiFormat::X32TypelessG8X24Uint || viewFormat == DxgiFormat::X24TypelessG8Uint)
      viewFormat = DxgiFormat::R8Uint;
  }
  const FormatInfo& format = FormatOf(Device(), viewFormat);
  if (!TileIndexOf(base.Layout())) return NotImplemented<HResult>(Device().Device());

  const ImageWords words = BuildImageWords(*this, base, format);
  const bool multisampled = desc.sampleCount > 1;
  // A multisampled image has no mip chain, so the last-mip field carries log2 of the sample count:
  // 8 samples give 3. Otherwise first mip 2 with a count of 3 gives base 2 and last 4.
  const u32 mips = multisampled ? image_word3::kLastMip(Log2(desc.sampleCount))
                                : image_word3::kBaseMip(Desc().firstMip) |
                                      image_word3::kLastMip(Last(Desc().firstMip, Desc().mipCount));
  const SettingsBlock& settings = Device().Settings();
  descriptor_[1] =
      image_word1::kDataFormat(ToHwImageDataFormat(viewFormat)) | image_word1::kNumberFormat(ImageNumberFormat(format));
  descriptor_[2] = words.word2 | kFilterQuality(settings.setting397 ? kFullFilterQuality : FilterQualityOf(Hwl()));
  descriptor_[3] = words.word3 | mips;
  const PlaneExtent extent = GetPlaneExtent(Desc().format, ExtentOf(base));
  descriptor_[4] = image_word4::kLastLayer(DepthField(*this, base, extent.width)) | words.word4Pitch;
  descriptor_[5] = words.word5;
  descriptor_[6] = 0;
  descriptor_[7] = 0;
  // Bind reserves room by this count, so a reference added to AddReferences must be counted here
  // as well.
  referenceCount_ = 2;
  // The samplers read a surface that they can read compressed through its metadata.
  if (ReadMetadata(base)) {
    // The swap comes from the resource's format and not from the view's, which may be a cast. The
    // two reversed orders are those in which alpha is not the highest component.
    const HwComponentSwap swap = ToHwComponentSwap(desc.format);
    descriptor_[6] =
        image_word6::kMetadataEnable(1) | image_word6::kAlphaIsHighest(swap != HwComponentSwap::StandardReversed &&
                                                                       swap != HwComponentSwap::AlternateReversed);
    referenceCount_ = 3;
  }
  // Shrinks what the samplers see, not the surface: the pitch stays, so texels are still found
  // where they lie. With a clamp of 2, a 1024-wide texture gets min(1023, 1) = 1 as its last
  // column. Mips and layers are cleared so that just the first level and slice are read.
  if (settings.textureSizeClamp != 0) {
    const u32 limit = settings.textureSizeClamp - 1;
    image_word2::kLastColumn.Set(descriptor_[2], std::min(image_word2::kLastColumn.Get(descriptor_[2]), limit));
    image_word2::kLastRow.Set(descriptor_[2], std::min(image_word2::kLastRow.Get(descriptor_[2]), limit));
    descriptor_[3] &= ~(image_word3::kBaseMip.Mask() | image_word3::kLastMip.Mask());
    descriptor_[4] &= ~image_word4::kLastLayer.Mask();
    descriptor_[5] = 0;
  }
  UpdateAddress();
  return HResult::Ok;
}

// Asks the resource for its address again at each bind, since its memory may have been replaced.
// Word 0 holds the address from bit 8 and word 1 the part from bit 40: 0x023456789A00 splits into
// 0x3456789A and 0x02. The swizzle is put into word 0 afterwards.
void TextureShaderResourceView::UpdateAddress() {
  const Subresource& base = GetResource().SubresourceAt(0);
  allocation_ = base.Allocation();
  const u64 address = PlaneAddress(base, Desc().plane);
  descriptor_[0] = PlaneBase(base, Desc().plane, address);
  image_word1::kAddressHigh.Set(descriptor_[1], u32(address >> 40));
  // Word 7 is written just where InitHardware turned metadata reads on. A surface may have
  // metadata that the samplers cannot read, and then the word stays 0.
  if (const HwlSubresourceMeta* metadata = MetadataOf(base);
      metadata && image_word6::kMetadataEnable.Get(descriptor_[6]))
    descriptor_[7] = BaseOf(metadata->GpuAddress()) | base.Layout().swizzles[ViewedPlane(base, Desc().plane)];
}

// The samplers read hierarchical depth, and compressed colour's keys.
const HwlSubresourceMeta* TextureShaderResourceView::MetadataOf(const Subresource& base) {
  // Hierarchical depth is asked for first; the result is null when the surface has neither kind,
  // so callers test it.
  const auto& subresource = static_cast<const HwlSubresource&>(base);
  if (const HwlHierDepthMeta* hierDepth = subresource.HierDepth()) return hierDepth;
  return subresource.CompressedColor();
}

bool TextureShaderResourceView::ReadMetadata(const Subresource& base) {
  return static_cast<const HwlSubresource&>(base).ShaderReadable() && MetadataOf(base);
}

// Changes the format fields and the selects in the stored words and leaves address, size and mips
// alone. The table entry is not touched, so the new format reaches the hardware with the next
// write of the entry.
void TextureShaderResourceView::SetFormat(DxgiFormat format) {
  const FormatInfo& info = FormatOf(Device(), format);
  image_word1::kDataFormat.Set(descriptor_[1], ToUnderlying(ToHwImageDataFormat(format)));
  image_word1::kNumberFormat.Set(descriptor_[1], ToUnderlying(ImageNumberFormat(info)));
  kAllSelects.Set(descriptor_[3], SelectsOf(info));
}

bool TextureShaderResourceView::IsStencilView() const {
  const Resource& resource = GetResource();
  const DxgiFormat family = FormatOf(Device(), resource.Desc().format).family;
  // The format names alone are not enough: the resource must be a depth-stencil one of a packed
  // family before the view counts as reading its stencil part.
  const bool packed = family == DxgiFormat::R24G8Typeless || family == DxgiFormat::R32G8X24Typeless;
  return resource.HasBind(BindFlag::DepthStencil) && packed &&
         (Desc().format == DxgiFormat::X24TypelessG8Uint || Desc().format == DxgiFormat::X32TypelessG8X24Uint);
}

u32 TextureShaderResourceView::PlaneForFormat(const FormatInfo& /*resourceFormat*/) const {
  // A stencil view of a resource with a single plane stays on plane 0.
  return IsStencilView() && GetResource().Desc().planeCount > 1 ? 1 : 0;
}

// A view of one plane of a depth-stencil resource needs only that plane expanded, where the settings say so.
void HwlShaderView::ExpandSubresources() {
  Resource& resource = GetResource();
  if (resource.SubresourceCount() == 0) return;
  const bool depth = resource.HasBind(BindFlag::DepthStencil);
  // A resource that is neither depth, a render target nor multisampled has nothing to expand. The
  // next test spares surfaces whose clears the samplers understand, as expanding those would be
  // wasted work.
  if (!depth && !resource.HasBind(BindFlag::RenderTarget) && resource.Desc().sampleCount <= 1) return;
  if (static_cast<HwlSubresource&>(resource.SubresourceAt(0)).SamplersReadItsClear()) return;
  ExpandPlanes planes = ExpandPlanes::Both;
  // Expands both planes unless the setting is on and the format names one plane. A view in any
  // other depth format keeps Both, because it may read either.
  if (depth && Device().Settings().expandViewedPlaneOnly) {
    switch (Desc().format) {
      case DxgiFormat::R32FloatX8X24Typeless:
      case DxgiFormat::R24UnormX8Typeless: planes = ExpandPlanes::Depth; break;
      case DxgiFormat::X32TypelessG8X24Uint:
      case DxgiFormat::X24TypelessG8Uint: planes = ExpandPlanes::Stencil; break;
      default: break;
    }
  }
  const u32 mips = std::max(resource.Desc().mipLevels, 1u);
  for (u32 slice = Desc().firstSlice; slice <= Last(Desc().firstSlice, Desc().sliceCount); ++slice) {
    for (u32 mip = Desc().firstMip; mip < Desc().firstMip + Desc().mipCount; ++mip) {
      // With 4 mips, slice 1 and mip 2 are subresource 6. The first index past the end finishes
      // the whole walk, not just this slice.
      const u32 index = slice * mips + mip;
      if (index >= resource.SubresourceCount()) return;
      static_cast<HwlSubresource&>(resource.SubresourceAt(index)).ExpandForRead(planes);
    }
  }
}

// A clear that the samplers cannot read compressed is expanded, whatever the shaders could read of the samples.
void HwlShaderView::ResolveSliceMetadata() {
  Resource& resource = GetResource();
  if (resource.SubresourceCount() == 0) return;
  // Where the samplers can read the clear, only the fragment metadata needs resolving; otherwise
  // the full expansion takes over. The two functions test the same condition the opposite way
  // round, so exactly one of them does the work.
  if (!static_cast<HwlSubresource&>(resource.SubresourceAt(0)).SamplersReadItsClear()) return ExpandSubresources();
  if (!resource.HasBind(BindFlag::DepthStencil) && !resource.HasBind(BindFlag::RenderTarget) &&
      resource.Desc().sampleCount <= 1)
    return;
  const u32 mips = std::max(resource.Desc().mipLevels, 1u);
  for (u32 slice = Desc().firstSlice; slice <= Last(Desc().firstSlice, Desc().sliceCount); ++slice) {
    // The first mip of each slice is enough, since a multisampled resource has no others.
    const u32 index = slice * mips;
    if (index >= resource.SubresourceCount()) return;
    static_cast<HwlSubresource&>(resource.SubresourceAt(index)).ResolveFragmentMetadata();
  }
}

void TextureShaderResourceView::Bind(StageCode stage, u32 slot) {
  // The address and the detail clamp are put into the words before the table entry is written,
  // because the entry is a copy of them.
  UpdateAddress();
  const Resource& resource = GetResource();
  const u32 lod = MinLodField(resource.MinLod());
  image_word1::kMinLod.Set(descriptor_[1], lod);
  // A clamp lifted back to the most detailed mip lifts this one too: the word outlives the bind.
  if (resource.IsTiled()) image_word6::kTiledMinLod.Set(descriptor_[6], lod);
  WriteTableEntry(TableKind::Of(stage, TableType::Views), slot);
  HwlFragmentMaskMeta* fragmentMask = FragmentMaskRead(stage, slot);
  constexpr u32 kFragmentMaskReferences = 2;  // the mask and the clear mask that the samplers read with it
  // Must cover what AddReferences adds, so both ask FragmentMaskRead with the same stage and slot.
  const u32 references = referenceCount_ + (fragmentMask ? kFragmentMaskReferences : 0);
  Device().MainStream().Reserve(0, references * HwlCmdBuffer::kReferenceEntries + TilePoolEntries(resource));
  AddReferences(Device().MainStream(), stage, slot);
  if (!ReadsFragmentMasks(stage, slot)) return;
  Hwl().Pipelines().MarkFragmentMaskSlotChanged(stage, slot);
  if (fragmentMask) {
    fragmentMask->Bind(slot, stage);
  } else if (resource.Desc().sampleCount > 1 && Device().Settings().setting359 == 0) {
    // A multisampled view without a fragment mask clears the slot's mask entry. Otherwise the mask
    // of the view bound there before would stay and be applied to this one.
    WriteNullEntry(Hwl(), TableKind::Of(stage, TableType::FragmentMasks), slot);
  }
}

// The pixel and compute shaders read the samples of their first views through fragment masks, where the settings say
// so.
bool TextureShaderResourceView::ReadsFragmentMasks(StageCode stage, u32 slot) const {
  const SettingsBlock& settings = Device().Settings();
  return settings.readFragmentMasksInShaders && slot < settings.msaaLoadResourceLimit &&
         (stage == StageCode::Compute || stage == StageCode::Pixel);
}

HwlFragmentMaskMeta* TextureShaderResourceView::FragmentMaskRead(StageCode stage, u32 slot) const {
  // The mask is that of the first viewed slice at its first mip. With 1 mip and first slice 3 the
  // index is 3, so a resource of 3 subresources answers null and does not read past the end.
  if (!ReadsFragmentMasks(stage, slot) || GetResource().SubresourceCount() <= Desc().firstSlice * MipCount())
    return nullptr;
  const Subresource& first = GetResource().SubresourceAt(Desc().firstSlice * MipCount());
  return static_cast<const HwlSubresource&>(first).FragmentMask();
}

u32 TextureShaderResourceView::MipCount() const { return std::max(GetResource().Desc().mipLevels, 1u); }

void TextureShaderResourceView::AddReferences(CmdStream& stream, StageCode stage, u32 slot) {
  ReferenceTilePool(GetResource(), stream, ReferenceKind::Image);
  stream.AddAllocationReference(allocation_, ImageReference(allocation_));
  if (const HwlFragmentMaskMeta* fragmentMask = FragmentMaskRead(stage, slot)) fragmentMask->AddReferences(stream);
  const HwlSubresourceMeta* metadata = MetadataOf(GetResource().SubresourceAt(0));
  // Metadata memory is referenced on the same condition under which UpdateAddress put its address
  // into word 7.
  if (!metadata || !image_word6::kMetadataEnable.Get(descriptor_[6])) return;
  const bool depth = static_cast<const HwlSubresource&>(GetResource().SubresourceAt(0)).HierDepth() != nullptr;
  stream.AddAllocationReference(
      metadata->Allocation(),
      {.kind = depth ? ReferenceKind::HierDepth : ReferenceKind::ClearMask, .address = metadata->GpuAddress()});
}

// Buffer shader-resource views.

u32 BufferShaderResourceView::RecordCount() const {
  // Counts what is left of the view after the byte offset. Raw: 10 dwords less 6 bytes are 34, cut
  // to 32 whole-dword bytes. Typed: an offset of 20 into 16-byte elements spoils two of them, so
  // 10 leave 8. An offset past the end of a typed view gives 0. The variantB setting makes the
  // hardware count bytes, here 128.
  if (ViewFlags().Has(kRawBufferFlag)) return (elementSize_ * Desc().elementCount - offset_) & ~3u;
  const u32 skipped = DivRoundUp(offset_, elementSize_);
  const u32 records = Desc().elementCount > skipped ? Desc().elementCount - skipped : 0;
  return Device().Settings().variantB ? records * elementSize_ : records;
}

HResult BufferShaderResourceView::InitHardware() {
  const Resource& resource = GetResource();
  if (resource.SubresourceCount() == 0) return HResult::InvalidArg;
  const BufferElements elements =
      BufferElementsOf(*this, FormatOf(Device(), Desc().format), ViewFlags().Has(kRawBufferFlag));
  if (elements.size == 0) return HResult::InvalidArg;
  // Must be stored before UpdateAddress, which multiplies by it for the address and, through
  // RecordCount, divides by it.
  elementSize_ = elements.size;
  descriptor_[1] = buffer_word1::kStride(elements.stride);
  descriptor_[3] = elements.word3;
  UpdateAddress();
  return HResult::Ok;
}

void BufferShaderResourceView::UpdateAddress() {
  const Subresource& base = GetResource().SubresourceAt(0);
  allocation_ = base.Allocation();
  // The first element is widened before the multiplication, since its byte position can pass 32
  // bits. Buffers take a plain byte address in words 0 and 1, without the shift and swizzle of an
  // image.
  const u64 address = base.GpuAddress() + u64(Desc().firstElement) * elementSize_ + offset_;
  descriptor_[0] = Low32(address);
  buffer_word1::kAddressHigh.Set(descriptor_[1], High32(address));
  descriptor_[2] = RecordCount();
}

// Updates the record count at once, while the address words keep the old offset until
// UpdateAddress runs in the next Bind.
void BufferShaderResourceView::SetOffset(u32 bytes) {
  offset_ = bytes;
  descriptor_[2] = RecordCount();
}

void BufferShaderResourceView::Bind(StageCode stage, u32 slot) {
  UpdateAddress();
  WriteTableEntry(TableKind::Of(stage, TableType::Views), slot);
  Device().MainStream().Reserve(0, kDescriptorReferenceEntries + TilePoolEntries(GetResource()));
  AddReferences(Device().MainStream(), stage, slot);
}

void BufferShaderResourceView::AddReferences(CmdStream& stream, StageCode, u32 slot) {
  ReferenceTilePool(GetResource(), stream, ReferenceKind::Descriptor);
  ReferenceDescriptor(stream, {allocation_}, slot);
}

// Unordered-access views.

HResult TextureUnorderedAccessView::InitHardware() {
  Resource& resource = GetResource();
  if (resource.SubresourceCount() <= Desc().firstMip) return HResult::InvalidArg;
  // The descriptor starts at the viewed mip itself, with that level's address, size and tiling.
  // That is why no mip fields are added to word 3, and why the range check is on the mip.
  const Subresource& level = resource.SubresourceAt(Desc().firstMip);
  if (!TileIndexOf(level.Layout())) return NotImplemented<HResult>(Device().Device());
  allocation_ = level.Allocation();
  const FormatInfo& format = FormatOf(Device(), Desc().format);
  const ImageWords words = BuildImageWords(*this, level, format);
  const PlaneExtent extent = GetPlaneExtent(Desc().format, ExtentOf(level));
  const u64 address = PlaneAddress(level, Desc().plane);
  descriptor_ = {};
  descriptor_[0] = PlaneBase(level, Desc().plane, address);
  descriptor_[1] = image_word1::kDataFormat(ToHwImageDataFormat(Desc().format)) |
                   image_word1::kNumberFormat(ImageNumberFormat(format));
  descriptor_[2] = words.word2;
  descriptor_[3] = words.word3;
  descriptor_[4] = image_word4::kLastLayer(DepthField(*this, level, extent.height)) | words.word4Pitch;
  descriptor_[5] = words.word5;
  return HResult::Ok;
}

void TextureUnorderedAccessView::Bind(StageCode stage, u32 slot) {
  WriteTableEntry(UavTable(stage), slot);
  Device().MainStream().Reserve(0, HwlCmdBuffer::kReferenceEntries + TilePoolEntries(GetResource()));
  AddReferences(Device().MainStream(), stage, slot);
}

void TextureUnorderedAccessView::AddReferences(CmdStream& stream, StageCode, u32) {
  ReferenceTilePool(GetResource(), stream, ReferenceKind::Image);
  stream.AddAllocationReference(allocation_, ImageReference(allocation_));
}

BufferUnorderedAccessView::~BufferUnorderedAccessView() {
  // The member is emptied before the resource is destroyed, so nothing that runs during the
  // destruction can find the old pointer here.
  if (counter_) Device().DestroyCoreResource(std::exchange(counter_, nullptr));
}

HResult BufferUnorderedAccessView::InitHardware() {
  Resource& resource = GetResource();
  if (resource.SubresourceCount() == 0) return HResult::InvalidArg;
  const bool raw = ViewFlags().Has(kRawBufferFlag);
  const BufferElements elements = BufferElementsOf(*this, FormatOf(Device(), Desc().format), raw);
  if (elements.size == 0) return HResult::InvalidArg;
  const Subresource& base = resource.SubresourceAt(0);
  allocation_ = base.Allocation();
  const u64 address = base.GpuAddress() + u64(Desc().firstElement) * elements.size;
  // The record field is in bytes for raw views, and for the others in elements or, under variantB,
  // in bytes: 100 structures of 16 bytes are 100 or 1600.
  const u32 records = raw ? (Desc().elementCount * elements.size) & ~3u
                          : Desc().elementCount * (Device().Settings().variantB ? elements.size : 1);
  descriptor_ = {};
  descriptor_[0] = Low32(address);
  descriptor_[1] = buffer_word1::kAddressHigh(High32(address)) | buffer_word1::kStride(elements.stride);
  descriptor_[2] = records;
  descriptor_[3] = elements.word3;
  if (!ViewFlags().Has(kCounterFlag)) return HResult::Ok;

  // A view with a counter owns a buffer of one dword for it, which holds the count whenever it is
  // not kept on the chip.
  const MipSize size{sizeof(u32), 1, 1, sizeof(u32), 1, 1};
  ResourceCreateRequest request{};
  request.mipSizes = &size;
  request.dimension = ResourceDimension::Buffer;
  request.usage = ToUnderlying(ResourceUsage::Default);
  request.bindFlags = {BindFlag::ShaderResource, BindFlag::UnorderedAccess};
  request.mipLevels = request.arraySize = request.sampleCount = 1;
  request.format = DxgiFormat::Unknown;
  counter_ = Device().CreateCoreResource(request);
  if (!counter_) return HResult::OutOfMemory;
  GpuAllocation* memory = counter_->SubresourceAt(0).Allocation();
  // The fill gives the counter a defined first value and is skipped for raw views. On failure
  // counter_ stays set and the destructor releases it.
  if (!ViewFlags().Has(kRawBufferFlag) && (!memory || !Hwl().FillMemory(*memory, 0, 0, 1))) return HResult::Fail;
  return HResult::Ok;
}

void BufferUnorderedAccessView::Bind(StageCode stage, u32 slot) {
  WriteTableEntry(UavTable(stage), slot);
  Device().MainStream().Reserve(0, kDescriptorReferenceEntries + TilePoolEntries(GetResource()));
  AddReferences(Device().MainStream(), stage, slot);
}

void BufferUnorderedAccessView::AddReferences(CmdStream& stream, StageCode, u32 slot) {
  ReferenceTilePool(GetResource(), stream, ReferenceKind::Descriptor);
  ReferenceDescriptor(stream, {allocation_}, slot);
}

// Copies the counter's dword to a byte offset in the destination and returns false when there is
// no counter, memory or blit client to do it with.
bool BufferUnorderedAccessView::CopyCounter(Resource& destination, u32 offset) {
  if (!counter_ || destination.SubresourceCount() == 0) return false;
  HwlDevice& device = Hwl();
  // While the view is bound the current count may be on the chip and the buffer out of date, so it
  // is saved before the copy is recorded.
  if (onChip_.slot != kNoSlot) device.UavCounters().SaveIfBound(*this, onChip_.slot, onChip_.stage);
  Subresource& source = counter_->SubresourceAt(0);
  Subresource& target = destination.SubresourceAt(0);
  BlitClient* blits = device.Blits();
  if (!source.Allocation() || !target.Allocation() || !blits) return false;
  // A destination that the prefetcher reads gets a sync marker first and a copy on the prefetcher
  // itself, so the copy keeps its order against the prefetcher's own reads.
  const bool prefetched = IsReadByPrefetcher(destination);
  if (prefetched) device.Commands().WriteSyncMarker();
  Flags<MemoryCopyFlag> flags;
  flags.Set(MemoryCopyFlag::OnPrefetcher, prefetched);
  return blits->CopyMemory(*target.Allocation(), target.Layout().offset + offset, *source.Allocation(),
                           source.Layout().offset, sizeof(u32), flags, BlitPath::MemoryMover, BlitEngineSlot::Main,
                           &target, &source);
}

void ClearShaderResourceSlot(HwlDevice& device, StageCode stage, u32 slot) {
  WriteNullEntry(device, TableKind::Of(stage, TableType::Views), slot);
}

void ClearUnorderedAccessSlot(HwlDevice& device, StageCode stage, u32 slot) {
  WriteNullEntry(device, UavTable(stage), slot);
}

// Only constructs the object; its words are computed later by InitHardware. Unordered-access views
// arrive as the render-target kind with a flag, so the flag is tested before the dimension. A null
// result is reported as out of memory.
HResult HwlDevice::ConstructView(ViewKind kind, const ViewRequest& request, Owned<ViewObject>& view) {
  const bool buffer = request.dimension == ViewDimension::Buffer;
  switch (kind) {
    case ViewKind::ShaderResource:
      view = buffer ? Owned<ViewObject>(MakeOwned<BufferShaderResourceView>(*this))
                    : Owned<ViewObject>(MakeOwned<TextureShaderResourceView>(*this));
      break;
    case ViewKind::RenderTarget:
      if (!(request.flags & ToUnderlying(kUnorderedAccessFlag))) {
        view = MakeOwned<HwlColorTargetView>(*this);
      } else if (buffer) {
        view = MakeOwned<BufferUnorderedAccessView>(*this);
      } else {
        view = MakeOwned<TextureUnorderedAccessView>(*this);
      }
      break;
    case ViewKind::DepthStencil: view = MakeOwned<HwlDepthStencilView>(*this); break;
  }
  return view ? HResult::Ok : HResult::OutOfMemory;
}

}  // namespace qor

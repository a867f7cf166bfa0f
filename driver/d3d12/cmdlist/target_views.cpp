/*
 * Translates views of render targets and depth buffers into the register values that bind them.
 * BuildRenderTargetView places the buffer or texture first, then sets format and attributes, and
 * lets AttachColorMetadata add the clear mask, fragment mask and compression on top.
 * BuildDepthStencilView fills the basic words, then DescribeDepthTiling and AttachHierDepth add
 * their bits. The later steps OR into or read fields of the earlier ones, so the order within both
 * builders matters.
 */
#include "driver/d3d12/cmdlist/target_views.h"

#include "driver/d3d12/device/hwl_device.h"
#include "driver/formats/sample_pattern.h"
#include "driver/pm4/copy_writer.h"
#include "driver/pm4/register_fields.h"

namespace qor {
namespace {

using namespace pm4;

// The corner is the extent itself, not the last pixel: 1920 by 1080 gives x 1920 and y 1080. Zero
// becomes 1. Only the width is capped, as it can be the element count of a buffer.
constexpr u32 FarCornerOf(u64 width, u32 height) {
  return scissor::kX(std::clamp<u64>(width, 1, kMaxTextureExtent)) | scissor::kY(std::max(height, 1u));
}

// The last slice is inclusive: first 2 and count 3 give 2 to 4. A count of 0 is treated as 1,
// which also keeps the subtraction from going below the first slice.
constexpr u32 SliceRangeOf(const TargetView& view) {
  return target_view::kFirstSlice(view.firstSlice) |
         target_view::kLastSlice(view.firstSlice + std::max(view.sliceCount, 1u) - 1);
}

// Uses the padded pitch and height of the mip, not its visible size, since the tiles of the
// padding are part of the slice in memory.
constexpr u32 SliceWordOf(const MipLayout& mip) {
  return target_slice::kLastTile(LastMicroTileOfSlice(mip.pitch, mip.alignedHeight));
}

// Typeless data is written as plain unsigned integers; whatever has no case of its own counts as
// float.
ColorNumberType ColorNumberTypeOf(ViewNumberType type) {
  switch (type) {
    case ViewNumberType::Unorm: return ColorNumberType::Unorm;
    case ViewNumberType::Snorm: return ColorNumberType::Snorm;
    case ViewNumberType::Typeless:
    case ViewNumberType::Uint: return ColorNumberType::Uint;
    case ViewNumberType::Sint: return ColorNumberType::Sint;
    case ViewNumberType::Srgb: return ColorNumberType::Srgb;
    default: return ColorNumberType::Float;
  }
}

// For a plain color format, Unorm gives clamp 1, bypass 0, truncate 0; Float gives 0, 0, 1; Uint
// gives 0, 1, 1, because integers cannot blend.
u32 ColorFormatBits(ViewFormat format) {
  using namespace color_info;
  using enum ViewNumberType;
  const ElementFormat& element = ElementFormatOf(format.formatClass);
  const bool isNormalized = IsOneOf(format.numberType, Unorm, Snorm, Srgb);
  const bool blends = element.isPlainColor && (isNormalized || format.numberType == Float);
  // Relies on the order of HwDataFormat: everything after C32_8_24 cannot be a color target and is
  // marked invalid.
  const bool isStorable = element.imageFormat <= HwDataFormat::C32_8_24;
  return kFormat(isStorable ? element.imageFormat : HwDataFormat::Invalid) |
         kNumberType(ColorNumberTypeOf(format.numberType)) | kComponentSwap(ComponentSwapOf(format.formatClass)) |
         kBlendClamp(blends && isNormalized) | kBlendBypass(!blends) | kTruncate(!isNormalized);
}

// A buffer is one long row. Its slice range holds the address bits that the base has no room for.
void PlaceBufferTarget(RenderTargetView& target) {
  const TargetView& view = target.view;
  constexpr u32 kLastTile = 255;
  const GpuAddress address =
      view.resource->Address() + view.firstElement * ElementFormatOf(view.format.formatClass).ByteSize();
  target.base = BaseOf(address);
  // Both pitch fields are filled with ones, the longest row that they can express.
  target.pitch = color_pitch::kLastTile.Mask() | color_pitch::kFragmentMaskLastTile.Mask();
  target.slice = target_slice::kLastTile(kLastTile);
  target.sliceRange = Bits<0, kBaseAddressShift>(Low32(address));
  target.farCorner = FarCornerOf(view.elementCount, 1);
}

void PlaceTextureTarget(RenderTargetView& target) {
  const TargetView& view = target.view;
  const MipLayout& mip = view.resource->Mip(view.mip);
  target.base = BaseOf(view.resource->Address({view.mip}));
  // The fragment mask starts with the pitch of the color data; AttachColorMetadata replaces it if
  // the resource has a mask of its own.
  target.pitch = color_pitch::kLastTile(LastMicroTileAcross(mip.pitch)) |
                 color_pitch::kFragmentMaskLastTile(LastMicroTileAcross(mip.pitch));
  target.slice = SliceWordOf(mip);
  target.sliceRange = SliceRangeOf(view);
  target.farCorner = FarCornerOf(mip.width, mip.height);
}

// Must run after info, attributes and pitch have been assigned, because it only adds to them or
// replaces single fields. The three kinds of metadata are independent, and a resource may have any
// mix of them.
void AttachColorMetadata(const HwlZuDevice& device, RenderTargetView& target) {
  const HwlZuResource& resource = *target.view.resource;
  const MipLayout& mip = resource.Mip(target.view.mip);
  if (resource.Has(LayoutFlag::ClearMask)) {
    target.clearMaskBase = BaseOf(resource.MetadataAddress(mip.clearMask));
    target.clearMaskSlice = clear_mask_slice::kLastBlock(mip.clearMask.blockMax);
    // The clear mask's fast clear is left off for a resource that also has compression metadata,
    // even if it has clear values.
    target.info |= color_info::kFastClear(resource.HasClearValues() && !resource.Has(LayoutFlag::Compression));
    if (device.GpuInfo().chip.family == ChipFamily::F130 && resource.IsReadCompressed(target.view.mip)) {
      target.info |= color_info::kClearMaskAddressing(ClearMaskAddressing::TextureCompatible);
    }
  }
  if (resource.Has(LayoutFlag::FragmentMask)) {
    target.fragmentMaskBase = BaseOf(resource.MetadataAddress(mip.fragmentMask));
    target.fragmentMaskSlice = mip.fragmentMask.sliceTileMax;
    target.info |= color_info::kFragmentCompression(1);
    // Set replaces the defaults taken from the color surface; an OR would mix the bits of both
    // values.
    color_pitch::kFragmentMaskLastTile.Set(target.pitch, LastMicroTileAcross(mip.fragmentMask.pitch));
    color_attributes::kFragmentMaskTileIndex.Set(target.attributes, mip.fragmentMask.tileIndex);
    color_attributes::kFragmentMaskBankHeight.Set(target.attributes, mip.fragmentMask.log2BankHeight);
  }
  if (resource.Has(LayoutFlag::Compression)) {
    // A block is 256 bytes, but of a multisampled target never more than 64 elements.
    constexpr u32 kLargestBlock = 2;
    // Multisampled, 2 bytes per element give log2 1, a block of 64 * 2 = 128 bytes; 8 bytes give
    // 3, cut to 2, which is 256 bytes. A single-sampled target takes 2 whatever its element size.
    const u32 log2ElementBytes = Log2(resource.Desc().BitsPerElement() / 8);
    target.compressionBase = BaseOf(resource.MetadataAddress(mip.compression));
    target.compressionControl = color_compression_control::kMaxUncompressedBlock(
        resource.Desc().IsMultisampled() ? std::min(log2ElementBytes, kLargestBlock) : kLargestBlock);
    // The metadata address is set for every mip, but compression is switched on only where the mip
    // is macro tiled.
    target.info |= color_info::kCompression(IsMacroTiled(mip.tileMode));
  }
}

// Formats with the same depth bits share a result, whether or not stencil comes with them.
// Anything else is Invalid.
HwDepthFormat DepthFormatOf(FormatClass formatClass) {
  using enum FormatClass;
  if (IsOneOf(formatClass, R16, D16S8)) return HwDepthFormat::Unorm16;
  if (IsOneOf(formatClass, D24S8, S8D24)) return HwDepthFormat::Unorm24;
  return IsOneOf(formatClass, R32, D32S8, D32S8X24, D32X32) ? HwDepthFormat::Float32 : HwDepthFormat::Invalid;
}

u32 BiasFormatOf(HwDepthFormat format) {
  // Indexed by HwDepthFormat, so its order must match that enum. The float entry is 23 because a
  // 32-bit float has 23 mantissa bits. A D24S8 view thus gets -24 and no float flag.
  constexpr int kPrecisionBits[] = {0, 16, 24, 23};
  return depth_bias_format::kNegatedBits(-kPrecisionBits[ToUnderlying(format)]) |
         depth_bias_format::kIsFloat(format == HwDepthFormat::Float32);
}

// The oldest chips look the tiling up by its index; the others are told all of it.
void DescribeDepthTiling(const HwlZuDevice& device, DepthStencilView& target) {
  const HwlZuResource& resource = *target.view.resource;
  const u32 mip = target.view.mip;
  if (device.Has(ChipTrait::OldPacketSet)) {
    // The indices are stored without a range check; CanDescribeDepthTiling tells beforehand
    // whether they fit.
    target.depthInfo |= depth_info::kTileIndex(resource.TileIndex({mip}));
    target.stencilInfo |= stencil_info::kTileIndex(resource.TileIndex({.mip = mip, .plane = 1}));
    return;
  }
  using namespace depth_tiling;
  const BankPipeCodes& codes = resource.Layout().codes;
  // Only the array mode is looked up for the mip; the other codes hold for the whole resource.
  // Stencil shares this word and differs just in its tile split, below.
  target.tiling = kArrayMode(ToHwTileMode(resource.Mip(mip).tileMode)) | kPipeConfig(codes.tile.pipeConfig) |
                  kBankWidth(codes.tile.bankWidth) | kBankHeight(codes.tile.bankHeight) |
                  kMacroAspect(codes.tile.macroAspect) | kBanks(codes.tile.banks);
  target.depthInfo |= depth_info::kTileSplit(codes.tile.tileSplit);
  target.stencilInfo |= stencil_info::kTileSplit(codes.secondPlaneTileSplit);
}

// Samplers cannot read a tile that holds this many plane equations, so it is stored expanded.
u32 DecompressPlanesOf(const HwlZuSettings& settings, const DepthStencilView& target) {
  // Checked before the sample count, so a 16-bit format gets 1 even with 8 samples. The format is
  // read back from depthInfo, which must be filled by then.
  if (depth_info::kFormat.Get(target.depthInfo) == ToUnderlying(HwDepthFormat::Unorm16)) return 1;
  switch (target.view.resource->Desc().sampleCount) {
    case 2: return 3;
    case 4: return settings.fewerPlanesAtFourSamples ? 2 : 3;
    case 8: return 2;
    // Single-sampled targets end up here.
    default: return 5;
  }
}

// Adds hierarchical depth and decides for each plane whether it may be stored compressed. The
// planes in `uncompressed` are kept expanded at the caller's request.
void AttachHierDepth(const HwlZuSettings& settings, Flags<ddi::DepthStencilPlane> uncompressed,
                     DepthStencilView& target) {
  constexpr BitField kCompressDepth{1}, kCompressStencil{2}, kAllowExpandedClear{4};
  const HwlZuResource& resource = *target.view.resource;
  const u32 allowed = settings.depthCompressionFlags;
  const bool compressed = resource.IsReadCompressed(target.view.mip);
  target.hierDepthBase = BaseOf(resource.MetadataAddress(resource.Mip(target.view.mip).hierDepth));
  target.hierDepthSurface = hier_depth_surface::kFixedBlock(resource.Mip(target.view.mip).hierDepth.fixedBlock) |
                            hier_depth_surface::kLargeSurface(1) | hier_depth_surface::kTextureCompatible(compressed);
  // The plane limit matters only when shaders read the compressed data directly; otherwise it is
  // 0.
  target.depthInfo |= depth_info::kHierDepth(1) | depth_info::kExpandedClear(kAllowExpandedClear.Get(allowed)) |
                      depth_info::kDecompressPlanes(compressed ? DecompressPlanesOf(settings, target) : 0);
  target.stencilInfo |= stencil_info::kExpandedClear(kAllowExpandedClear.Get(allowed));
  // Any one of three reasons keeps a plane expanded. With a mip that is read compressed, both
  // settings on and only Stencil in `uncompressed`, depth stays compressed and stencil does not.
  const auto staysExpanded = [&](BitField setting, ddi::DepthStencilPlane plane) {
    return !compressed || !setting.Get(allowed) || uncompressed.Has(plane);
  };
  target.renderControl =
      depth_render_control::kUncompressedDepth(staysExpanded(kCompressDepth, ddi::DepthStencilPlane::Depth)) |
      depth_render_control::kUncompressedStencil(staysExpanded(kCompressStencil, ddi::DepthStencilPlane::Stencil));
}

}  // namespace

RenderTargetView BuildRenderTargetView(const HwlZuDevice& device, const TargetView& view) {
  using namespace color_attributes;
  const ResourceLayout& layout = view.resource->Layout();
  // A buffer has no tiling to look up, so it takes the linear index, which also turns on
  // kLinearGeneral below.
  const i32 tileIndex = view.resource->IsBuffer() ? kLinearTileIndex : view.resource->TileIndex({view.mip});
  RenderTargetView target{view};
  view.resource->IsBuffer() ? PlaceBufferTarget(target) : PlaceTextureTarget(target);
  target.info = ColorFormatBits(view.format) | color_info::kLinearGeneral(tileIndex == kLinearTileIndex);
  // The mask's tile index and bank height begin as those of the color surface, to be replaced if
  // there is a fragment mask.
  target.attributes = kTileIndex(tileIndex) | kFragmentMaskTileIndex(tileIndex) |
                      kFragmentMaskBankHeight(layout.codes.tile.bankHeight) |
                      kLog2CoverageSamples(layout.log2CoverageSamples) | kLog2Fragments(layout.log2Fragments) |
                      kAlphaIsOne(view.format.formatClass == FormatClass::B8G8R8X8);
  AttachColorMetadata(device, target);
  return target;
}

// To be asked before BuildDepthStencilView. Chips with the old packet set can use only tilings
// whose index is not negative and fits the register field; the others spell the tiling out, so the
// answer is always true for them.
bool CanDescribeDepthTiling(const HwlZuDevice& device, const TargetView& view) {
  if (!device.Has(ChipTrait::OldPacketSet)) return true;
  const auto fits = [](i32 index) { return index >= 0 && u32(index) <= depth_info::kTileIndex.Max(); };
  // The stencil index counts only if the resource has such a plane.
  return fits(view.resource->TileIndex({view.mip})) &&
         (!view.resource->HasStencilPlane() || fits(view.resource->TileIndex({.mip = view.mip, .plane = 1})));
}

DepthStencilView BuildDepthStencilView(const HwlZuDevice& device, const TargetView& view,
                                       Flags<ddi::DepthStencilPlane> uncompressed) {
  const HwlZuResource& resource = *view.resource;
  const MipLayout& mip = resource.Mip(view.mip);
  const HwDepthFormat format = DepthFormatOf(view.format.formatClass);
  // The depth sample count comes from the pattern, as the quality level has a say in it besides
  // the sample count.
  const SamplePattern samples = SamplePatternOf(resource.Desc().sampleCount, resource.Desc().sampleQuality);
  // Starts with what every chip needs. The read-only planes of the view travel in the same word as
  // its slice range.
  DepthStencilView target{
      .view = view,
      .depthInfo = depth_info::kFormat(format) | depth_info::kLog2Samples(samples.log2DepthSamples) |
                   depth_info::kRangePrecision(1),
      .stencilInfo =
          stencil_info::kFormat(resource.HasStencilPlane() ? HwStencilFormat::Uint8 : HwStencilFormat::Invalid),
      .depthBase = BaseOf(resource.Address({view.mip})),
      .stencilBase = BaseOf(resource.Address({.mip = view.mip, .plane = 1})),
      .size = depth_size::kLastTileAcross(LastMicroTileAcross(mip.pitch)) |
              depth_size::kLastTileDown(mip.alignedHeight / kMicroTileHeight - 1),
      .slice = SliceWordOf(mip),
      .sliceRange = SliceRangeOf(view) | target_view::kReadOnlyPlanes(view.readOnly.Bits()),
      .biasFormat = BiasFormatOf(format),
      .farCorner = FarCornerOf(mip.width, mip.height)};
  DescribeDepthTiling(device, target);
  if (resource.Has(LayoutFlag::HierDepth)) {
    AttachHierDepth(device.Settings(), uncompressed, target);
  } else {
    // Without hierarchical depth there is nothing to record compression in, so both planes are
    // kept expanded.
    target.renderControl = depth_render_control::kUncompressedDepth(1) | depth_render_control::kUncompressedStencil(1);
    target.stencilInfo |= stencil_info::kNoHierStencil(1);
  }
  return target;
}

}  // namespace qor

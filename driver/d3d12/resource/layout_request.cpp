/*
 * Translates the runtime's resource description into a layout request, has the layout computed for
 * one GPU, and turns a finished layout back into the texture layout that the runtime is told. The
 * request is written into the layout object's own `desc`, which ComputeResourceLayout then works
 * from. ReportedLayout packs an equation pair and a tile bit into the range of device swizzles,
 * and ConsistsOfTiles reads that bit back when such a layout comes in, so the two must keep the
 * same encoding.
 */
#include "driver/d3d12/resource/layout_request.h"

#include "common/bits.h"
#include "driver/services/ddi_adapter.h"

namespace qor {
namespace {

using ddi::ResourceFlag;
using ddi::TextureLayout;

constexpr u32 kFirstDeviceSwizzle = ToUnderlying(TextureLayout::FirstDeviceSwizzle);
// In a device swizzle, above the pair of equations: the resource consists of 64 KiB tiles.
constexpr u32 kTiledSwizzle = 0x8000;

// The bits of the settings readableMetadataKinds and colorCompressionKinds.
enum class ReadableKind : u32 { Depth32 = 1, Depth16 = 2, DepthStencil = 4, Color = 8 };
enum class CompressionKind : u32 { SingleSampled = 1, Multisampled = 2 };

LayoutDimension ToLayoutDimension(ddi::ResourceDimension dimension) {
  switch (dimension) {
    case ddi::ResourceDimension::Texture1D: return LayoutDimension::Texture1D;
    case ddi::ResourceDimension::Texture2D: return LayoutDimension::Texture2D;
    case ddi::ResourceDimension::Texture3D: return LayoutDimension::Texture3D;
    // Any dimension not listed is laid out as a buffer, not refused.
    default: return LayoutDimension::Buffer;
  }
}

TilingKind ToTilingKind(TextureLayout layout) {
  switch (layout) {
    case TextureLayout::RowMajor: return TilingKind::RowMajor;
    case TextureLayout::Tile64KUndefinedSwizzle: return TilingKind::UndefinedSwizzle64K;
    case TextureLayout::Tile64KStandardSwizzle: return TilingKind::StandardSwizzle64K;
    // Device swizzles and the undefined layout both end here; ConsistsOfTiles looks at the
    // original value for the tile bit that this drops.
    default: return TilingKind::DriversChoice;
  }
}

bool ConsistsOfTiles(const DdiSettings& settings, TextureLayout layout) {
  // The offset from the first device swizzle is a word of bits. An offset of 0x8003 has the tile
  // bit and gives true, while 3 gives false.
  if (layout >= TextureLayout::FirstDeviceSwizzle) return (ToUnderlying(layout) - kFirstDeviceSwizzle) & kTiledSwizzle;
  // With layout patterns enabled, the undefined swizzle alone does not make a resource one of
  // tiles.
  return layout == TextureLayout::Tile64KUndefinedSwizzle && !settings.layoutPatternsEnable;
}

// Typeless formats stand beside the depth formats of their family, because a depth target may be
// created typeless. A format not listed gives no kind that the setting could match.
Flags<ReadableKind> ReadableKindOfDepth(DxgiFormat format) {
  using enum DxgiFormat;
  switch (format) {
    case R32G8X24Typeless:
    case D32FloatS8X24Uint:
    case R24G8Typeless:
    case D24UnormS8Uint: return ReadableKind::DepthStencil;
    case R32Typeless:
    case D32Float: return ReadableKind::Depth32;
    case R16Typeless:
    case D16Unorm: return ReadableKind::Depth16;
    default: return {};
  }
}

// Which metadata a target may have. One that several queues use at once has none.
Flags<LayoutDescFlag> MetadataFlags(const DdiSettings& settings, const ddi::ResourceDesc& desc) {
  Flags<LayoutDescFlag> flags;
  if (desc.flags.Has(ResourceFlag::SimultaneousAccess)) return flags;
  const auto readable = Flags<ReadableKind>::FromBits(settings.readableMetadataKinds);
  // The render target flag is tested first, so the depth settings are not consulted for a
  // description that carries both flags.
  if (desc.flags.Has(ResourceFlag::RenderTarget)) {
    const CompressionKind kind =
        desc.samples.count > 1 ? CompressionKind::Multisampled : CompressionKind::SingleSampled;
    // Compression is allowed separately by sample count. If colorCompressionKinds is 2, a target
    // of 4 samples may be compressed and one of a single sample may not; the latter then has no
    // readable metadata either, even if the Color bit is set.
    const bool compress = Flags<CompressionKind>::FromBits(settings.colorCompressionKinds).Has(kind);
    flags.Set(LayoutDescFlag::AllowColorMetadata, settings.colorMetadataEnable);
    flags.Set(LayoutDescFlag::AllowCompression, compress);
    flags.Set(LayoutDescFlag::ReadableMetadata, compress && readable.Has(ReadableKind::Color));
  } else if (desc.flags.Has(ResourceFlag::DepthStencil)) {
    flags.Set(LayoutDescFlag::AllowHierDepth, settings.depthMetadataEnable);
    flags.Set(LayoutDescFlag::ReadableMetadata, readable.HasAny(ReadableKindOfDepth(desc.format)));
  }
  return flags;
}

LayoutDesc TranslateDescription(const DdiSettings& settings, const ddi::ResourceDesc& desc,
                                Flags<LayoutDescFlag> flags) {
  // The description keeps depth and array size in one field. A value of 16 means 16 deep with one
  // slice for a volume, and 16 slices of depth 1 for anything else.
  const bool isVolume = desc.dimension == ddi::ResourceDimension::Texture3D;
  const bool isColorTarget = desc.flags.Has(ResourceFlag::RenderTarget);
  LayoutDesc request{.width = desc.width,
                     .height = desc.height,
                     .depth = isVolume ? desc.depthOrArraySize : 1u,
                     .arraySize = isVolume ? 1u : desc.depthOrArraySize,
                     .mipCount = desc.mipLevels,
                     .sampleCount = desc.samples.count,
                     .sampleQuality = desc.samples.quality,
                     .dimension = ToLayoutDimension(desc.dimension),
                     .tiling = ToTilingKind(desc.layout)};
  request.flags |= flags | MetadataFlags(settings, desc);
  request.flags.Set(LayoutDescFlag::RenderTarget, isColorTarget);
  request.flags.Set(LayoutDescFlag::DepthStencil, !isColorTarget && desc.flags.Has(ResourceFlag::DepthStencil));
  request.flags.Set(LayoutDescFlag::ShaderResource, desc.flags.Has(ResourceFlag::ShaderResource));
  // The flag is only added here, so a Reserved flag that the caller passed in `flags` stays
  // whatever the texture layout says.
  if (ConsistsOfTiles(settings, desc.layout)) request.flags.Set(LayoutDescFlag::Reserved);

  // Explicit pitches count only if both are nonzero; with either missing, the layout computation
  // chooses its own. The slice pitch becomes the explicit size.
  if (const ddi::RowMajorLayout* pitches = desc.rowMajorLayout; pitches && pitches->rowPitch && pitches->slicePitch) {
    request.explicitRowPitch = pitches->rowPitch;
    request.explicitSize = pitches->slicePitch;
    request.flags.Set(LayoutDescFlag::ExplicitPitch);
  }
  // Another adapter knows only the standard swizzle, which the passes then apply to linear memory.
  if (desc.layout == TextureLayout::Tile64KStandardSwizzle && desc.flags.Has(ResourceFlag::CrossAdapter)) {
    // This must follow the initial translation, because it replaces the tiling kind chosen there.
    // The flag keeps the swizzle known once the tiling says row major.
    request.flags.Set(LayoutDescFlag::StandardSwizzle);
    request.tiling = TilingKind::RowMajor;
  }
  request.SetFormat(desc.format);
  return request;
}

}  // namespace

Status LayOutResource(const DdiAdapter& adapter, u32 gpu, const ddi::ResourceDesc& desc, Flags<LayoutDescFlag> flags,
                      ResourceLayout& layout) {
  // The format number is checked before translation, so SetFormat sees only numbers below
  // kDxgiFormatCount.
  if (ToUnderlying(desc.format) >= kDxgiFormatCount) return Status::Unsupported;
  layout.desc = TranslateDescription(adapter.Settings(), desc, flags);
  return ComputeResourceLayout(adapter.Addressing(gpu), layout);
}

TextureLayout ReportedLayout(const DdiSettings& settings, const ddi::ResourceDesc& desc, const ResourceLayout& layout) {
  // Without patterns the runtime is told the layout it asked for, whatever was computed.
  if (!settings.layoutPatternsEnable) return desc.layout;
  // The linear value is dealt with before the sign test and the packing, so it is never reported
  // as a device swizzle.
  if (layout.equationPair == kLinearEquation) {
    return layout.flags.Has(LayoutFlag::StandardSwizzle) ? TextureLayout::Tile64KStandardSwizzle
                                                         : TextureLayout::RowMajor;
  }
  if (layout.equationPair < 0) return TextureLayout::Undefined;
  const u32 tiled = desc.layout == TextureLayout::Tile64KUndefinedSwizzle ? kTiledSwizzle : 0;
  // Pair 5 becomes the first device swizzle plus 5, or plus 0x8005 if the undefined 64 KiB swizzle
  // was asked for. Pairs must stay below 0x8000, or they would run into the tile bit.
  return TextureLayout(kFirstDeviceSwizzle + (u32(layout.equationPair) | tiled));
}

}  // namespace qor

// The colour and depth targets of a draw, and the descriptors through which the shaders read sources and write the
// destinations of a dispatch.
#include "driver/blit/hwl/draw_targets.h"

#include <bit>
#include <cmath>

#include "common/descriptor_fields.h"
#include "driver/blit/hwl/hw_formats.h"
#include "driver/blit/hwl/reference_kinds.h"
#include "driver/blit/hwl/shaders/shader_registry.h"

namespace qor {
namespace {

using namespace pm4;
using namespace blit_reference;
using enum ColorField;

// The largest value of the first-slice field serves as a mask, so the colour and depth views put
// the same trimmed slice offset into their first and last slice fields.
constexpr u32 kSlicesMask = target_view::kFirstSlice.Max();

// Anything but a power of two from 2 up gives 0: 8 samples become 3, while 0, 1 and 6 all become
// 0.
u32 Log2(u32 value) { return value >= 2 && std::has_single_bit(value) ? u32(std::countr_zero(value)) : 0; }

HwSelect ChannelSelect(ChannelSource source) {
  using enum HwSelect;
  // The order follows the numeric values of ChannelSource and nothing checks the index, so a
  // source added to that enum needs its entry here at the same position.
  constexpr HwSelect kSelects[] = {X, Y, Z, W, Zero, One};
  return kSelects[ToUnderlying(source)];
}

// Image and buffer descriptors both take the result in their fourth word, so the select fields
// have to lie at the same bits in both layouts.
u32 ChannelSelects(const BlitFormatInfo& format) {
  u32 selects = 0;
  for (u32 channel = 0; channel < 4; ++channel)
    selects |= SelectField(channel)(ChannelSelect(format.channelSource[channel]));
  return selects;
}

// Formats are matched by number, so renumbering BlitFormat would change the answer. It decides how
// NumberOf reads plane 1 and the low bit of the stencil format in ProgramDepthTarget.
bool IsDepthWithStencil(BlitFormat format) { return IsOneOf(ToUnderlying(format), 15u, 16u, 38u, 113u, 159u); }

HwNumberFormat NumberOf(const BlitFormatInfo& format, const BlitView& view) {
  // The order matters: an sRGB view overrides the format's own kind and even the integer reading
  // of a stencil plane.
  if (view.srgb) return HwNumberFormat::Srgb;
  if (view.plane == 1 && IsDepthWithStencil(format.format)) return HwNumberFormat::Uint;
  return ToNumberFormat(format.numericKind);
}

// The flag alone does not count: without memory there would be no address to give a descriptor.
bool HoldsCompressedState(const BlitMetadata& metadata) {
  return metadata.flags.Has(BlitMetadataFlag::Compressed) && metadata.memory.allocation;
}

// A depth surface and a fragment mask keep their compression state in the first metadata.
bool KeepsCompressionInFirstMetadata(BlitFormat format) {
  using enum BlitFormat;
  // The range test relies on no other format being numbered between MaskS2F1 and MaskS16F8.
  return format == D32Float || (format >= MaskS2F1 && format <= MaskS16F8);
}

// Bases count in units of 256 bytes, and the tile bits fill low bits that the address must leave
// zero. Address 0x12340000 with tile bits 5 gives 0x123405. Address bits from 40 up are cut off.
u32 BaseOf(const BlitMemory& memory, u32 tileBits) { return u32(memory.address >> 8) | tileBits; }

// A copy of the surface whose address has moved past the spans that are done.
BlitSurface AdvancedPastDone(const BlitOperation& op, const BlitSurface& surface) {
  // The caller's surface stays as it was, so the advance is worked out anew from rectsDone on
  // every call and does not add up over several passes.
  BlitSurface copy = surface;
  if (!op.Has(BlitFlag::Spans)) return copy;
  const u32 bytes = op.engine.Device().Formats().ElementBytes(surface.format);
  // A finished span counts as x1 by y1 elements: 256 by 4 of 4 bytes moves the address on by 4096.
  // A rectsDone beyond the list is cut to its length.
  for (const BlitRect& rect : op.destRects.first(std::min<size_t>(op.rectsDone, op.destRects.size())))
    copy.memory.address += u64{u32(rect.x1)} * u32(rect.y1) * bytes;
  return copy;
}

// The bounds can shrink but not grow, so after the colour and depth targets have passed through
// here the scissor fits the smallest pitch and height among them. The image must hold its starting
// bounds before the first call.
void LowerScissor(BlitStateImage& image, u32 width, u32 height) {
  const u32 x = std::min<u32>(scissor::kX.Get(image.scissorBottomRight), width);
  const u32 y = std::min<u32>(scissor::kY.Get(image.scissorBottomRight), height);
  image.scissorBottomRight = scissor::kX(x) | scissor::kY(y);
}

// The size code is that of a 256-byte block; a target of several fragments takes smaller blocks of small elements.
// Compressed state that plain access must not ignore takes bit 9 in place of the code's second copy.
u32 CompressionControlOf(const BlitDevice& device, const BlitSurface& target, const BlitFormatInfo& format) {
  // Without the option, the word stored with the surface is passed on unchanged.
  if (!device.Has(BlitOption::BuildsCompressionControl)) return target.compressionControl;
  constexpr BitField kSizeCode{2, 2}, kSecondSizeCode{5, 2}, kCompressedState{9};
  constexpr u32 kWholeBlock = 2;
  const u32 bytes = format.ElementBytes();
  // With several fragments, 1-byte elements give code 0 and 2-byte elements code 1; everything
  // else gets 2.
  const u32 code = target.Fragments() > 1 && bytes <= 2 ? bytes - 1 : kWholeBlock;
  const bool compressed = target.thirdMetadata.flags.Has(BlitMetadataFlag::Compressed);
  // A 4-byte element gives 0x48, code 2 at bits 2 and 5, or 0x208 when the third metadata is
  // compressed.
  return kSizeCode(code) | (compressed ? kCompressedState(1) : kSecondSizeCode(code));
}

// Metadata that the samplers read is addressed with its swizzle, as a texture is; other metadata of the first kind is
// laid out plainly.
u32 SwizzleOfReadMetadata(const BlitDevice& device, const BlitMetadata& metadata) {
  return device.Chip().isNewest && metadata.flags.Has(BlitMetadataFlag::Compressed) ? metadata.addressBits : 0;
}

// The sample code with which the samplers read a depth surface of that many samples.
u32 SampleCodeOf(const BlitDevice& device, u32 samples) {
  constexpr u32 kFourLikeEight = 1 << 0;
  switch (samples) {
    case 0:
    case 1: return 5;
    case 2: return 3;
    // Bit 0 of depthCompression gives four samples the code of eight in place of the code of two.
    case 4: return device.Gpu().depthCompression & kFourLikeEight ? 2 : 3;
    case 8: return 2;
    default: return 0;
  }
}

// This bit belongs to the same depthCompression word that SampleCodeOf reads; ProgramDepthTarget
// tests it to leave out the preload of compressed hierarchical depth.
constexpr u32 kNoPreloadOfSampledDepth = 1 << 1;
constexpr u32 kZonePixels = 64;
// This is 1 << 19, the same factor by which PreloadZoneOf turns the unit into a pixel budget. The
// two have to change together, or a surface would be judged by one limit and cut to another.
constexpr u32 kLargeZoneUnits = 0x80000;

bool IsLargeForPreload(const BlitSurface& surface, u32 unit) {
  // The product is taken in 64 bits so that a big surface does not wrap. The unit must not be
  // zero, which ProgramDepthTarget checks first. 4096 by 4096 over a unit of 16 is 1048576 and
  // large; over 32 it equals the limit and is not.
  return u64{surface.pitch} * surface.alignedHeight / unit > kLargeZoneUnits;
}

// What the GPU loads ahead of a surface too large to load whole, by its pitch.
u32 PreloadSizeOf(const BlitSurface& surface, u32 unit) {
  if (!IsLargeForPreload(surface, unit)) return 0;
  constexpr u32 kWide = 0x10, kMiddle = 0x90, kNarrow = 0x110;
  // Both limits are exclusive: a pitch of 1024 is middle and one of 512 is narrow.
  return surface.pitch > 1024 ? kWide : surface.pitch > 512 ? kMiddle : kNarrow;
}

// The stored zone, else, for a surface too large to load whole, a centred rectangle of as many pixels as the unit
// allows in the surface's proportions, else the whole surface.
BlitPreloadZone PreloadZoneOf(const BlitSurface& surface, const BlitPreloadZone& stored, u32 unit) {
  if (stored.IsSet()) return stored;
  if (!IsLargeForPreload(surface, unit)) {
    // Zone bounds are inclusive, hence the minus one: 1920 by 1080 ends at zone 29 across and 16
    // down.
    return {.x1 = (surface.width - 1) / kZonePixels, .y1 = (surface.height - 1) / kZonePixels};
  }
  const u64 width = AlignUp(u64{surface.width}, kZonePixels), height = AlignUp(u64{surface.height}, kZonePixels);
  const u64 pixels = u64{unit} << 19;
  // Width times height has to meet the budget while their ratio stays that of the surface. For
  // 4096 by 4096 and a unit of 16 the budget is 8388608 pixels, so h and w both come to 2896.
  u64 h = u64(std::sqrt(double(pixels) / (double(width) / double(height))));
  u64 w = pixels / h;
  // A very long or tall surface can leave one side thinner than a zone. That side is raised to 64
  // and the other worked out again, so the area stays within the budget.
  if (w < kZonePixels) {
    w = kZonePixels;
    h = pixels / kZonePixels;
  } else if (h < kZonePixels) {
    h = kZonePixels;
    w = pixels / kZonePixels;
  }
  // The fitted sides can exceed the surface, and without this clamp the unsigned margins below
  // would wrap.
  w = std::min(w, width);
  h = std::min(h, height);
  // A shift by 7 halves the margin and divides it by the 64-pixel zone at once. In the example
  // (4096 - 2896) >> 7 is 9, and the last zone is (576 + 2895) / 64, which is 54.
  BlitPreloadZone zone{.x0 = u32((width - w) >> 7), .y0 = u32((height - h) >> 7)};
  zone.x1 = u32((kZonePixels * zone.x0 + w - 1) / kZonePixels);
  zone.y1 = u32((kZonePixels * zone.y0 + h - 1) / kZonePixels);
  return zone;
}

u32 PolicyOf(const BlitOperation& op, const BlitSurface& surface) {
  // The low six bits of the policy move up by one to leave bit 0 for the Secondary flag: policy 5
  // on such a surface gives 11.
  return (op.cachePolicy & 63) * 2 | (surface.flags.Has(BlitSurfaceFlag::Secondary) ? 1 : 0);
}

}  // namespace

// Width, height and pitch are stored less one, so they must be at least 1. The metadata may be
// null. A format that has no entry for the plane yields a default descriptor without an
// allocation.
BlitDescriptor BuildImageDescriptor(const BlitDevice& device, const BlitSurface& surface, const BlitView& view,
                                    const BlitMetadata* metadata) {
  BlitDescriptor descriptor;
  const BlitFormatInfo* format = device.Formats().Find(surface.format, view.plane);
  if (!format) return descriptor;
  std::array<u32, 8>& w = descriptor.words;
  // The tile bits are merged after the shift, so they land in the low bits of word 0, and what
  // lies above 32 bits goes on into word 1.
  const u64 base = (surface.memory.address >> kImageAddressShift) | surface.tileBits;
  w[0] = u32(base);
  w[1] = image_word1::kAddressHigh(u32(base >> 32)) |
         image_word1::kDataFormat(ToImageFormat(surface.format, view.plane)) |
         image_word1::kNumberFormat(NumberOf(*format, view));
  w[2] = image_word2::kLastColumn(surface.width - 1) | image_word2::kLastRow(surface.height - 1);
  const bool multisampled = surface.sampleCount >= 2;
  const bool volume = surface.depth >= 2;
  // Several samples outrank depth, and a slice offset other than 0 turns a 2D type into its array
  // form, with word 5 picking the slice.
  HwImageType type = volume ? HwImageType::Image3D : HwImageType::Image2D;
  if (multisampled)
    type = surface.sliceOffset != 0 ? HwImageType::MultisampleArray2D : HwImageType::Multisample2D;
  else if (!volume && surface.sliceOffset != 0)
    type = HwImageType::Array2D;
  // For a multisampled surface the last-mip field carries the logarithm of the fragment count
  // instead: 4 fragments store 2.
  w[3] = kAllSelects(ChannelSelects(*format)) | image_word3::kLastMip(multisampled ? Log2(surface.Fragments()) : 0) |
         image_word3::kTileIndex(u32(surface.tileIndex)) |
         image_word3::kPadMips(surface.flags.Has(BlitSurfaceFlag::MipChain)) | image_word3::kType(type);
  w[4] = image_word4::kLastLayer(volume ? surface.depth - 1 : 0) | image_word4::kLastPitchColumn(surface.pitch - 1);
  // First and last are equal, so the view covers a single slice. A volume leaves this word alone
  // and gives its extent in word 4.
  if (!volume) w[5] = image_word5::kFirstSlice(surface.sliceOffset) | image_word5::kLastSlice(surface.sliceOffset);
  // Metadata without memory is treated like none, so words 6 and 7 keep their defaults.
  if (metadata && metadata->memory.allocation) {
    const u32 swap = GetBlitComponentSwap(*format);
    w[6] = image_word6::kMetadataEnable(true) | image_word6::kAlphaIsHighest(swap != 2 && swap != 3);
    w[7] = u32(metadata->memory.address >> kImageAddressShift);
    descriptor.metadata = metadata->memory.allocation;
  }
  descriptor.allocation = surface.memory.allocation;
  return descriptor;
}

// The extent comes from the width alone; height and pitch play no part, which suits the linear
// rows that the callers send here.
BlitDescriptor BuildBufferDescriptor(const BlitDevice& device, const BlitSurface& surface) {
  BlitDescriptor descriptor;
  const BlitFormatInfo* format = device.Formats().Find(surface.format);
  if (!format) return descriptor;
  const u32 elementBytes = format->ElementBytes();
  std::array<u32, 8>& w = descriptor.words;
  w[0] = u32(surface.memory.address);
  w[1] = buffer_word1::kAddressHigh(u32(surface.memory.address >> 32)) | buffer_word1::kStride(elementBytes);
  // The newest chips count this extent in bytes, the others in elements: 256 elements of 4 bytes
  // give 1024 or 256.
  w[2] = device.Chip().isNewest ? surface.width * elementBytes : surface.width;
  w[3] = ChannelSelects(*format) | buffer_word3::kNumberFormat(ToNumberFormat(format->numericKind)) |
         buffer_word3::kDataFormat(ToBufferFormat(surface.format));
  descriptor.allocation = surface.memory.allocation;
  return descriptor;
}

// The third metadata wins where both hold compressed state, whatever the format. The result points
// into the surface that was passed in, so it must not outlive it; BindSources passes a local copy.
const BlitMetadata* FindCompressionMetadata(const BlitDevice& device, const BlitSurface& surface) {
  if (!device.Chip().isNewest || device.Tiling().IsLinearRow(surface)) return nullptr;
  if (HoldsCompressedState(surface.thirdMetadata)) return &surface.thirdMetadata;
  if (KeepsCompressionInFirstMetadata(surface.format) && HoldsCompressedState(surface.clearMetadata))
    return &surface.clearMetadata;
  return nullptr;
}

// A linear row becomes a buffer and the view is dropped, so plane and sRGB take effect on images
// alone.
BlitDescriptor DescribeSource(const BlitDevice& device, const BlitSurface& surface, const BlitView& view) {
  if (device.Tiling().IsLinearRow(surface)) return BuildBufferDescriptor(device, surface);
  return BuildImageDescriptor(device, surface, view, FindCompressionMetadata(device, surface));
}

// The count ends one past the highest slot bound: slot 2 in an empty table makes it 3, with slots
// 0 and 1 as they were. The slot must lie within the table, since nothing checks it here.
void BindComputeSource(BlitDescriptorTable& table, const BlitDevice& device, const BlitSurface& surface,
                       const BlitView& view, u32 slot) {
  table.slots[slot] = DescribeSource(device, surface, view);
  table.count = std::max(table.count, slot + 1);
}

// Unlike a source, a destination is described with the default view and no metadata, even where
// FindCompressionMetadata would find some.
void BindComputeDestination(BlitEngineContext& engine, const BlitSurface& surface, u32 slot) {
  BlitDescriptorTable& table = engine.draw.storage;
  const BlitDevice& device = engine.Device();
  table.slots[slot] = device.Tiling().IsLinearRow(surface) ? BuildBufferDescriptor(device, surface)
                                                           : BuildImageDescriptor(device, surface, {}, nullptr);
  table.count = std::max(table.count, slot + 1);
}

// Two register runs go out per target, one from Base and one from ClearMaskBase, while the export
// formats gather in one word that is written after the loop. A target of unknown format is
// skipped: its registers are left alone and it adds no export format.
void ProgramColorTargets(BlitOperation& op, const BlitShader& pixelShader) {
  BlitEngineContext& engine = op.engine;
  const BlitDevice& device = engine.Device();
  const bool later = device.Chip().isLater, newest = device.Chip().isNewest;
  BlitStateImage& image = engine.draw.image;
  u32 exportFormat = 0;
  // The mask holds four bits per target, so the alpha of target 1 is bit 7.
  const u32 outputMask = pixelShader.ContextValue(ContextReg::ShaderMask);

  for (u32 i = 0; i < op.targets.size(); ++i) {
    const BlitSurface target = AdvancedPastDone(op, op.targets[i]);
    const BlitFormatInfo* format = device.Formats().Find(target.format);
    if (!format) continue;
    const u32 base = BaseOf(target.memory, target.tileBits);
    const u32 policy = PolicyOf(op, target);
    const HwColorFormat layout = ToColorFormat(target.format);
    const BlitNumericKind kind = format->numericKind;
    const bool hasFragmentMask = target.compressionMetadata.memory.allocation != nullptr;
    const bool hasClearMask = target.clearMetadata.memory.allocation != nullptr;
    const bool hasCompression = newest && target.thirdMetadata.memory.allocation != nullptr;

    // The chips that read the fragment mask's pitch apart take the target's own where it has no mask.
    const u32 maskPitch = hasFragmentMask ? target.fragmentMaskPitch : target.pitch;
    // Sizes are given in 8 by 8 tiles, less one: a pitch of 1024 gives 127, and with an aligned
    // height of 768 the slice below ends at tile 12287.
    const u32 pitch = color_pitch::kLastTile(target.pitch / 8 - 1) |
                      (later ? color_pitch::kFragmentMaskLastTile(maskPitch / 8 - 1) : 0);
    const u32 slice = target_slice::kLastTile(target.pitch * target.alignedHeight / 64 - 1);
    const u32 view = target_view::kFirstSlice(target.sliceOffset & kSlicesMask) |
                     target_view::kLastSlice(target.sliceOffset & kSlicesMask);
    const bool packedDepth = IsOneOf(layout, HwColorFormat::X8Y24, HwColorFormat::X24Y8, HwColorFormat::DepthStencil64);
    using namespace color_info;
    // On the newest chips a pending fast clear counts only if there is a clear mask. Integer and
    // packed depth layouts bypass blending, and the normalized kinds that remain are clamped. An
    // endian code above 3 falls back to 0.
    u32 info = kEndian(target.endian <= 3 ? target.endian : 0) | kFormat(ToUnderlying(layout)) |
               kNumberType(ToUnderlying(ToNumberFormat(kind)) & 7) | kComponentSwap(GetBlitComponentSwap(*format)) |
               kFastClear(target.flags.Has(BlitSurfaceFlag::FastClearPending) && (!newest || hasClearMask)) |
               kFragmentCompression(target.flags.Has(BlitSurfaceFlag::FragmentsCompressed)) |
               kBlendClamp(IsNormalized(kind) && !IsInteger(kind) && !packedDepth) |
               kBlendBypass(IsInteger(kind) || packedDepth) | kTruncate(!IsNormalized(kind)) |
               kLinearGeneral(target.tileIndex == kLinearTileIndex);
    // Set replaces the swap chosen above, where an OR would mix the two values.
    if (op.kind == BlitKind::CopyAspects && layout == HwColorFormat::X8) kComponentSwap.Set(info, 1);
    if (hasClearMask) {
      const bool linearMask = target.clearMetadata.flags.Has(BlitMetadataFlag::Linear);
      // Chips before the newest have one bit for a linear mask. The newest take an addressing
      // mode, in which a compressed mask beside a fragment mask outranks the Linear flag.
      if (!newest) {
        info |= kLinearClearMask(linearMask);
      } else if (target.clearMetadata.flags.Has(BlitMetadataFlag::Compressed) && hasFragmentMask) {
        info |= kClearMaskAddressing(ClearMaskAddressing::TextureCompatible);
      } else {
        info |= kClearMaskAddressing(linearMask ? ClearMaskAddressing::Linear : ClearMaskAddressing::Tiled);
      }
    }
    if (newest && hasFragmentMask) {
      info |= kFragmentsCompressed(target.compressionMetadata.flags.Has(BlitMetadataFlag::Compressed));
    }
    info |= kCompression(hasCompression);
    // The index that marks a linear target is not a real entry, so the attributes get 0 and the
    // linear bit in info tells the layout.
    const i32 tileIndex = target.tileIndex == kLinearTileIndex ? 0 : target.tileIndex;
    // Samples and fragments are separate counts: 8 samples with 4 fragments store 3 and 2.
    u32 attributes = color_attributes::kTileIndex(u32(tileIndex)) |
                     color_attributes::kLog2CoverageSamples(Log2(target.sampleCount)) |
                     color_attributes::kLog2Fragments(Log2(target.Fragments()));
    if (hasFragmentMask || target.flags.Has(BlitSurfaceFlag::FastClearPending)) {
      // The fragment mask is laid out by an entry of its own; a pending clear alone reads the target's.
      const bool ownEntry = hasFragmentMask && target.fragmentMaskTileIndex != kNoTileIndex;
      const i32 maskIndex = ownEntry ? target.fragmentMaskTileIndex : tileIndex;
      color_attributes::kFragmentMaskTileIndex.Set(attributes, u32(maskIndex));
      // These chips need the bank height spelled out, taken from the tiling word of the entry
      // chosen for the mask.
      if (!later) {
        color_attributes::kFragmentMaskBankHeight.Set(attributes, Bits<16, 2>(device.Tiling().Word(maskIndex)));
      }
    }

    // The number before the policy is the dword of the packet that holds the address. Header and
    // register offset come first, so value n sits at 2 + n: the base at 2, and in the metadata run
    // words 0, 2 and 6 at 2, 4 and 8. Moving a word means changing its number too.
    const BlitReference colour{target.memory.allocation, base, ReferenceKind::ColorTarget, 2, policy};
    const u32 control = hasCompression ? CompressionControlOf(device, target, *format) : 0;
    const std::array<u32, 7> words{base, pitch, slice, view, info, attributes, control};
    // The seventh register, the compression control, is written on the newest chips alone; the
    // metadata run below is cut in the same way.
    engine.WriteSetContextRegs(ColorTargetReg(i, Base), std::span(words).first(newest ? 7 : 6), {&colour, 1});

    // The metadata: the clear mask and the fragment mask, or the target itself for a pending clear.
    std::array<u32, 7> metadata{};
    // Entries left empty have no allocation, and ReferencingPacket passes over them.
    std::array<BlitReference, 3> references{};
    if (hasClearMask) {
      metadata[0] = BaseOf(target.clearMetadata.memory, SwizzleOfReadMetadata(device, target.clearMetadata));
      metadata[1] = Bits<0, 14>(target.clearMetadata.lastSliceBlock);
      references[0] = {target.clearMetadata.memory.allocation, metadata[0], kClearMask, 2, policy};
    }
    if (hasFragmentMask) {
      metadata[2] = BaseOf(target.compressionMetadata.memory, target.compressionMetadata.addressBits);
      metadata[3] = Bits<0, 22>(target.compressionMetadata.lastSliceBlock);
      references[1] = {target.compressionMetadata.memory.allocation, metadata[2], kFragmentMask, 4, policy};
    } else if (target.flags.Has(BlitSurfaceFlag::FastClearPending)) {
      metadata[2] = base;
      metadata[3] = slice;
      references[1] = {target.memory.allocation, base, kFragmentMask, 4, policy};
    }
    // Without a pending clear the two clear words go out as zero.
    if (target.flags.Has(BlitSurfaceFlag::FastClearPending)) {
      metadata[4] = target.clearWords[0];
      metadata[5] = target.clearWords[1];
    }
    if (hasCompression) {
      metadata[6] = BaseOf(target.thirdMetadata.memory, target.thirdMetadata.addressBits);
      references[2] = {target.thirdMetadata.memory.allocation, metadata[6], kClearMask, 8, policy};
    }
    engine.WriteSetContextRegs(ColorTargetReg(i, ClearMaskBase), std::span(metadata).first(newest ? 7 : 6), references);

    const bool alphaWritten = (outputMask >> (4 * i + 3)) & 1;
    // This assigns where the other branch merges, so the fields of earlier targets are dropped.
    if (op.kind == BlitKind::CopyAspects) {
      exportFormat = ToUnderlying(ExportFormat::R32A32) - 1;  // one 32-bit channel and nothing else
    } else if (!(op.kind == BlitKind::Resolve && op.subMode == 1 && i == 1)) {
      // Each target has four bits, so a format code of 4 on target 1 adds 0x40. The second target
      // of a resolve in sub-mode 1 keeps 0 there.
      exportFormat |= ToUnderlying(ChooseExportFormat(*format, op.kind == BlitKind::CopyBlended, alphaWritten))
                      << 4 * i;
    }
    // Pitch and aligned height are used instead of width and height, so the padding of the target
    // stays drawable.
    LowerScissor(image, target.pitch, target.alignedHeight);
  }
  image.exportFormat = exportFormat;
  engine.WriteSetContextReg(ContextReg::ColorExportFormats, exportFormat);
}

// Registers come partly from the target and partly from the surface that is read, which differ
// only in a decompression with a source of its own. Some results go into the state image and not
// into packets, so the image has to be written out after this call.
void ProgramDepthTarget(BlitOperation& op) {
  BlitEngineContext& engine = op.engine;
  const BlitDevice& device = engine.Device();
  const BlitSurface* target = op.depthTarget;
  if (!target) {
    // Without a target these two registers are cleared and nothing else changes, neither the depth
    // view nor the scissor.
    engine.WriteSetContextRegs(ContextReg::DepthInfo, {0u, 0u});
    return;
  }
  // The read addresses, the clear values and the hierarchical depth come from data; format, sizes
  // and write addresses come from the target.
  const BlitSurface& data = op.kind == BlitKind::DecompressDepth && op.depthSource ? *op.depthSource : *target;
  BlitStateImage& image = engine.draw.image;
  LowerScissor(image, target->pitch, target->alignedHeight);

  const bool later = device.Chip().isLater;
  const BlitTileEntry entry = device.Tiling().EntryOf(*target);
  const bool hasHierDepth = data.clearMetadata.memory.allocation != nullptr;
  u32 tiling = Bits<0, 4>(target->tileBits);
  if (later) {
    // Later chips take the layout codes in the register itself, and the tile split further down
    // goes into the depth format.
    tiling |= ToHardwareArrayMode(device.Tiling().GetTileMode(*target)) << 4 | (entry.codes.pipeConfig & 31) << 8 |
              (entry.codes.bankWidth & 3) << 13 | (entry.codes.bankHeight & 3) << 15 |
              (entry.codes.macroAspect & 3) << 17 | (entry.codes.banks & 3) << 19;
  }
  const u32 tileIndex = u32(target->tileIndex == kLinearTileIndex ? 0 : target->tileIndex);
  const Flags<BlitMetadataFlag> metadataFlags = data.clearMetadata.flags;
  // The sample count is stored as its logarithm from bit 2, so 4 samples add 8. Bits 29 and 31
  // need memory for the hierarchical depth, while bit 27 follows its flag alone.
  u32 depthFormat = (ToDepthFormat(target->format) & 3) | Log2(target->sampleCount) << 2 | (tileIndex & 7) << 20 |
                    (metadataFlags.Has(BlitMetadataFlag::NoBufferClear) ? 1u << 27 : 0) |
                    (hasHierDepth ? 1u << 29 : 0) |
                    (hasHierDepth && metadataFlags.Has(BlitMetadataFlag::DepthAboveTenth) ? 1u << 31 : 0);
  if (later) depthFormat |= (entry.codes.tileSplit & 7) << 13;
  const bool hasStencil = target->stencil.allocation != nullptr;
  u32 stencilFormat = metadataFlags.Has(BlitMetadataFlag::NoStencil) ? 1u << 29 : 0;
  if (hasStencil) {
    stencilFormat |= (IsDepthWithStencil(target->format) ? 1 : 0) | (u32(target->stencilTileIndex) & 7) << 20 |
                     (metadataFlags.Has(BlitMetadataFlag::NoBufferClear) ? 1u << 27 : 0);
  }

  // The clear values: the stored ones, unless the clear covers the whole surface.
  image.depthClear = data.clearWords[0];
  image.stencilClear = data.clearWords[1];
  // Only the first rectangle is looked at, so several that cover the surface together do not
  // count.
  const bool covers = !op.destRects.empty() && op.destRects[0].x0 <= 0 && op.destRects[0].y0 <= 0 &&
                      op.destRects[0].x1 >= i32(data.width) && op.destRects[0].y1 >= i32(data.height);
  if (covers && op.Has(BlitFlag::FastDepthClear)) image.depthClear = FloatBits(op.depthClearValue);
  if (covers && op.Has(BlitFlag::FastStencilClear)) image.stencilClear = op.stencilClearValue;

  // Where the samplers read the hierarchical depth, it also keeps their sample code and whether the clear values are
  // uncommon: the library's own choice where it builds the compression state, else what the surface stored.
  if (device.Chip().isNewest && metadataFlags.Has(BlitMetadataFlag::Compressed)) {
    const u32 state = data.clearMetadata.clearState;
    const bool builds = device.Has(BlitOption::BuildsCompressionControl);
    // The sample code is left out when the data is read from another surface than the target.
    if (&data == target && hasHierDepth)
      depthFormat |= (builds ? SampleCodeOf(device, target->sampleCount) : BlitMetadata::kSampleCode.Get(state)) << 23;
    // The value is taken after a fast clear may have replaced it. Where the library builds the
    // state, 0.5 sets bit 30 and 0 or 1 leave it clear.
    const float depthClear = std::bit_cast<float>(image.depthClear);
    const bool uncommonDepth =
        builds ? depthClear != 0.0f && depthClear != 1.0f : BlitMetadata::kUncommonDepthClear.Get(state) != 0;
    const bool nonZeroStencil = builds ? image.stencilClear != 0 : BlitMetadata::kNonZeroStencilClear.Get(state) != 0;
    depthFormat |= u32(uncommonDepth) << 30;
    stencilFormat |= u32(nonZeroStencil) << 30;
  }

  const u32 depthRead = BaseOf(data.memory, data.tileBits), depthWrite = BaseOf(target->memory, target->tileBits);
  const u32 stencilRead = BaseOf(data.stencil, data.stencilTileBits);
  const u32 stencilWrite = BaseOf(target->stencil, target->stencilTileBits);
  // Places 5 to 8 match values 3 to 6 of the run below. A missing stencil has no allocation, so
  // its two references are passed over.
  const std::array<BlitReference, 4> references{{
      {data.memory.allocation, depthRead, ReferenceKind::DepthTarget, 5},
      {data.stencil.allocation, stencilRead, ReferenceKind::DepthTarget, 6},
      {target->memory.allocation, depthWrite, ReferenceKind::DepthTarget, 7},
      {target->stencil.allocation, stencilWrite, ReferenceKind::DepthTarget, 8},
  }};
  const u32 size =
      depth_size::kLastTileAcross(target->pitch / 8 - 1) | depth_size::kLastTileDown(target->alignedHeight / 8 - 1);
  const u32 slice = target_slice::kLastTile(target->pitch * target->alignedHeight / 64 - 1);
  // Nine consecutive registers are written, so the order of the list is fixed; without a stencil
  // both of its addresses are 0.
  engine.WriteSetContextRegs(ContextReg::DepthTiling,
                             {tiling, depthFormat, stencilFormat, depthRead, hasStencil ? stencilRead : 0u, depthWrite,
                              hasStencil ? stencilWrite : 0u, size, slice},
                             references);
  const u32 view = target_view::kFirstSlice(target->sliceOffset & kSlicesMask) |
                   target_view::kLastSlice(target->sliceOffset & kSlicesMask);
  engine.WriteSetContextReg(ContextReg::DepthView, view);

  // Both registers are written at the end in any case, so zeros replace what an earlier draw left
  // there.
  u32 hierDepthBase = 0, hierDepthSurface = 0, preload = 0;
  if (hasHierDepth) {
    const Flags<BlitSurfaceFlag> flags = data.flags;
    // The bits have the opposite sense of the flags: a surface without HierDepth sets 0x2 and one
    // without HierStencil sets 0x28. The masks first clear what the previous target left.
    const auto unless = [&](BlitSurfaceFlag flag, u32 bit) { return flags.Has(flag) ? 0u : 1u << bit; };
    image.renderOverride = (image.renderOverride & ~0x3Fu) | unless(BlitSurfaceFlag::HierDepth, 1) |
                           unless(BlitSurfaceFlag::HierStencil, 3) | unless(BlitSurfaceFlag::HierStencil, 5);
    image.renderControl = (image.renderControl & ~0x60u) | unless(BlitSurfaceFlag::DepthCompressed, 6) |
                          unless(BlitSurfaceFlag::StencilCompressed, 5);
    // This must follow the choice of the clear values above. The low byte of the stencil clear
    // goes to bits 4 to 11, so 0x80 becomes 0x800.
    image.compareState0 = (image.compareState0 & ~0xFF0u) | (image.stencilClear & 0xFF) << 4;
    hierDepthBase = BaseOf(data.clearMetadata.memory, SwizzleOfReadMetadata(device, data.clearMetadata));
    const BlitReference reference{data.clearMetadata.memory.allocation, hierDepthBase, kHierDepth, 2};
    engine.WriteSetContextRegs(ContextReg::HierDepthBase, {hierDepthBase}, {&reference, 1});
    // A client that is told of each use says which surfaces take the second large-surface mode; for others all do.
    using namespace hier_depth_surface;
    const Flags<BlitMetadataFlag> metadata = data.clearMetadata.flags;
    hierDepthSurface =
        kFixedBlock(metadata.Has(BlitMetadataFlag::Linear)) |
        kLargeSurface(!device.Has(BlitOption::TrackStates) || metadata.Has(BlitMetadataFlag::LargeSurface)) |
        kTextureCompatible(device.Chip().isNewest && metadata.Has(BlitMetadataFlag::Compressed));
    // The GPU loads the hierarchical depth of the zones ahead, unless the client keeps what the samplers read whole.
    const BlitGpuConfig& gpu = device.Gpu();
    const bool keptWhole =
        (gpu.depthCompression & kNoPreloadOfSampledDepth) && metadata.Has(BlitMetadataFlag::Compressed);
    // A unit size of 0 turns the preload off, and the test also guards the divisions in the
    // helpers.
    if (gpu.preloadUnitSize != 0 && !keptWhole) {
      hierDepthSurface |= kZoneTest(metadata.Has(BlitMetadataFlag::NoBufferClear)) | kZones(1) |
                          kPreloadSize(PreloadSizeOf(*target, gpu.preloadUnitSize));
      // The stored zone belongs to the surface that is read, but a computed one follows the
      // target's size.
      preload = PreloadZoneOf(*target, data.preloadZone, gpu.preloadUnitSize).Word();
    }
  } else {
    engine.WriteSetContextReg(ContextReg::HierDepthBase, 0);
  }
  engine.WriteSetContextReg(ContextReg::HierDepthSurface, hierDepthSurface);
  engine.WriteSetContextReg(ContextReg::HierDepthPreload, preload);
}

// Sources beyond the table's slots are left unbound without a report.
void BindSources(BlitOperation& op, const BlitShader& pixelShader) {
  ProgramColorTargets(op, pixelShader);
  ProgramDepthTarget(op);
  BlitEngineContext& engine = op.engine;
  const BlitDevice& device = engine.Device();
  BlitDescriptorTable& table = engine.draw.pixelSources;
  for (u32 j = 0; j < op.sources.size() && j < BlitDescriptorTable::kSlots; ++j) {
    // Sources move past the finished spans just as the targets do, so both stay in step.
    const BlitSurface source = AdvancedPastDone(op, op.sources[j]);
    // In these two kinds source j is read as plane j; in the others plane 0 is read.
    BlitView view{.plane = IsOneOf(op.kind, BlitKind::ConvertPacked, BlitKind::CopyFromVideo) ? j : 0};
    if (source.sampleCount >= 2) {
      // For these kinds, matched by number, source 0 alone may be decoded from sRGB. A source with
      // a single sample is not decoded at all.
      const bool firstOnly = IsOneOf(ToUnderlying(op.kind), 19u, 22u, 23u, 24u);
      view.srgb = op.drawOptions.Has(BlitDrawOption::SrgbRead) && !(firstOnly && j > 0) && op.kind != BlitKind::Kind25;
    }
    table.slots[j] = DescribeSource(device, source, view);
    table.count = std::max(table.count, j + 1);
  }
}

// Both surfaces must agree in format, endian and micro tiling, since the fixed resolve is offered
// no conversion. The format is looked up first because its kind is needed in the last test.
bool CanResolveInHardware(const BlitDevice& device, const BlitSurface& source, const BlitSurface& destination) {
  const BlitFormatInfo* format = device.Formats().Find(source.format);
  if (!format || source.format != destination.format || source.endian != destination.endian) return false;
  const BlitTiling& tiling = device.Tiling();
  // The comparison relies on the order of BlitTileMode: the source needs at least Thin2D, the
  // destination at least Thin1D.
  if (tiling.GetTileMode(source) < BlitTileMode::Thin2D || tiling.GetTileMode(destination) < BlitTileMode::Thin1D)
    return false;
  if (tiling.EntryOf(source).microType != tiling.EntryOf(destination).microType) return false;
  const HwColorFormat layout = ToColorFormat(source.format);
  const bool packedDepth = IsOneOf(layout, HwColorFormat::X8Y24, HwColorFormat::X24Y8, HwColorFormat::DepthStencil64);
  // Integer and packed depth layouts are refused, as is a destination whose fast clear is still
  // pending.
  return !packedDepth && !IsInteger(format->numericKind) && !destination.flags.Has(BlitSurfaceFlag::FastClearPending);
}

bool UsesMicroTileMode2(const BlitDevice& device, const BlitSurface& surface) {
  return device.Tiling().IsTiled(surface) && device.Tiling().IsDepthTiled(surface);
}

}  // namespace qor

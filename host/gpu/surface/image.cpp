// Decoding of image descriptors, and access to the texels of their levels.
#include "host/gpu/surface/image.h"

#include <algorithm>

#include "common/bits.h"
#include "host/gpu/stop.h"

namespace qor::gpu {

Image::Image(Machine& machine, const std::array<u32, 8>& words)
    : type(HwImageType(image_word3::kType.Get(words[3]))),
      format{DataFormat(image_word1::kDataFormat.Get(words[1])),
             NumberFormat(image_word1::kNumberFormat.Get(words[1]))},
      selects(kAllSelects.Get(words[3])),
      minLod(float(image_word1::kMinLod.Get(words[1])) / 256),
      machine_(machine),
      address_(Make64(words[0], image_word1::kAddressHigh.Get(words[1])) << kImageAddressShift),
      width_(image_word2::kLastColumn.Get(words[2]) + 1),
      firstLevel_(image_word3::kBaseMip.Get(words[3])),
      firstSlice_(image_word5::kFirstSlice.Get(words[5])),
      alphaIsLast_(image_word6::kAlphaIsHighest.Get(words[6])) {
  // With `levels` at 0, Contains refuses every coordinate. The return has to come before the
  // layout is filled in, since format.Bytes() stops on an invalid format.
  if (type < HwImageType::Image1D || format.data == DataFormat::Invalid) {
    type = kNoImage;
    levels = viewSlices_ = 0;
    return;
  }
  const u32 lastLevel = image_word3::kLastMip.Get(words[3]), lastSlice = image_word5::kLastSlice.Get(words[5]);
  if (lastLevel < firstLevel_) Stop("the image's last level is before its first");
  // On a multisampled image the last-level field holds the logarithm of the sample count instead:
  // 2 means one level of 4 samples.
  levels = IsMultisampled() ? 1 : lastLevel - firstLevel_ + 1;
  // A last slice before the first counts as equal to it, so first 3 and last 1 give a view of one
  // slice and not a wrapped count.
  viewSlices_ = std::max(lastSlice, firstSlice_) - firstSlice_ + 1;
  // The descriptor counts its limit from level 0 of the surface, whereas callers count from the
  // view's first level: 2.5 with a first level of 2 becomes 0.5.
  minLod = std::max(0.0f, minLod - float(firstLevel_));
  if (image_word6::kMetadataEnable.Get(words[6])) metadata_ = u64{words[7]} << kImageAddressShift;

  layout_.blockSize = format.IsBlockCompressed() ? kBlockSide : 1;
  layout_.pixelHeight = image_word2::kLastRow.Get(words[2]) + 1;
  layout_.isVolume = type == HwImageType::Image3D;
  layout_.isCube = type == HwImageType::Cube;
  layout_.hasMips = image_word3::kPadMips.Get(words[3]) || (lastLevel > 0 && !IsMultisampled());
  // The layout counts in elements, so a block-compressed row of 10 texels has a pitch of 3 blocks.
  // A cube's last layer counts whole cubes, each of six slices.
  layout_.base = {.tileIndex = i32(image_word3::kTileIndex.Get(words[3])),
                  .pitch = DivRoundUp(image_word4::kLastPitchColumn.Get(words[4]) + 1, layout_.blockSize),
                  .height = DivRoundUp(layout_.pixelHeight, layout_.blockSize),
                  .bitsPerElement = 8 * format.Bytes(),
                  .slices = (image_word4::kLastLayer.Get(words[4]) + 1) * (layout_.isCube ? kCubeFaces : 1),
                  .samples = IsMultisampled() ? 1u << lastLevel : 1};
  // The first slice selects among array layers. A volume's slice coordinate is its depth and
  // starts at 0.
  if (layout_.isVolume) firstSlice_ = 0;
  // The metadata's address carries the image's swizzle in its low bits, as the image's own does.
  if (metadata_) metadata_ &= ~SwizzleBitsOf(machine_, address_, layout_.base);
}

std::array<u32, 3> Image::Extent(u32 level) const {
  // A size of 20 is 2 at level 3 and stays at 1 from level 5 on. Array slices don't shrink with
  // the level, but the depth of a volume does.
  const auto shrunk = [&](u32 size) { return std::max(size >> (firstLevel_ + level), 1u); };
  return {shrunk(width_), shrunk(layout_.pixelHeight), layout_.isVolume ? shrunk(layout_.base.slices) : viewSlices_};
}

bool Image::Contains(const TexelCoord& coord) const {
  if (coord.level >= levels) return false;
  const auto [width, height, slices] = Extent(coord.level);
  return coord.x < width && coord.y < height && coord.slice < slices && coord.sample < layout_.base.samples;
}

std::pair<Surface&, ElementCoord> Image::Locate(const TexelCoord& coord) {
  const u32 level = firstLevel_ + coord.level;
  // Surfaces are built on first use and then kept, indexed by the level in memory and not by the
  // level of the view.
  std::optional<Surface>& surface = surfaces_[level];
  if (!surface) {
    std::optional<MipLevel> mip = machine_.tiling->Level(layout_, level);
    if (!mip) Stop("level %u of the image at 0x%lx has no layout", level, address_);
    // Level 0 takes its pitch and tile index from the descriptor, not from the computed layout.
    if (level == 0) {
      mip->surface.pitch = layout_.base.pitch;
      mip->surface.tileIndex = layout_.base.tileIndex;
    }
    // Levels that are too small for macro tiles lose the swizzle.
    const u64 swizzle = SwizzleBitsOf(machine_, address_, layout_.base);
    // The offset counts from the address without its swizzle. The swizzle then goes back on as far
    // as the tile mode of this level uses one.
    const u64 start = address_ - swizzle + mip->offset;
    surface.emplace(machine_, start + SwizzleBitsOf(machine_, swizzle, mip->surface), mip->surface);
    levelOffsets_[level] = mip->offset;
  }
  const u32 slice = firstSlice_ + coord.slice;
  // This check runs on every access, not only when the surface is built, so a slice that is
  // cleared later is still filled before its next read or write.
  if (metadata_ && HasDepthTiling(machine_, layout_.base.tileIndex)) {
    // Hierarchical depth covers the first level alone.
    const u64 sliceBytes = slice > 0 ? HierDepthSliceBytes(machine_, layout_.base, false) : 0;
    if (level == 0) ExpandHierDepthClear(machine_.memory, metadata_ + slice * sliceBytes, *surface, slice, format);
  } else if (metadata_) {
    // One key byte covers 256 bytes, so a level at offset 0x10000 has its keys 0x100 bytes into
    // the metadata. No clear value is known here, so a clear that needs one stops.
    ExpandCompressedClear(machine_.memory, metadata_ + levelOffsets_[level] / kBytesPerCompressionKey, *surface, slice,
                          format, alphaIsLast_ ? 3 : 0, nullptr);
  }
  // Texel 7 of a block-compressed row lies in block 1; Load then picks column 3 of it.
  return {*surface, {coord.x / layout_.blockSize, coord.y / layout_.blockSize, slice, coord.sample}};
}

Element Image::ReadElement(const TexelCoord& coord) {
  const auto [surface, place] = Locate(coord);
  return surface.Read(place);
}

void Image::WriteElement(const TexelCoord& coord, const Element& element) {
  const auto [surface, place] = Locate(coord);
  surface.Write(place, element);
}

Texel Image::Load(const TexelCoord& coord) {
  const Element element = ReadElement(coord);
  return format.IsBlockCompressed() ? format.UnpackFromBlock(element, coord.x % kBlockSide, coord.y % kBlockSide)
                                    : format.Unpack(element);
}

void Image::Store(const TexelCoord& coord, const Texel& texel) {
  Element element = {};
  // Pack has no channel widths for block-compressed formats and stops on them.
  format.Pack(texel, element);
  WriteElement(coord, element);
}

}  // namespace qor::gpu

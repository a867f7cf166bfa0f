// Decoding of image descriptors, and access to the texels of their levels.
#include "host/gpu/surface/image.h"

#include <algorithm>

#include "common/bits.h"
#include "host/gpu/stop.h"

namespace qor::gpu {

Image::Image(Machine& machine, const std::array<u32, 8>& words)
    : type(ImageType(Bits<28, 4>(words[3]))),
      format{DataFormat(Bits<20, 6>(words[1])), NumberFormat(Bits<26, 4>(words[1]))},
      selects(Bits<0, 12>(words[3])),
      minLod(float(Bits<8, 12>(words[1])) / 256),
      machine_(machine),
      address_(Make64(words[0], Bits<0, 8>(words[1])) << 8),
      width_(Bits<0, 14>(words[2]) + 1),
      firstLevel_(Bits<12, 4>(words[3])),
      firstSlice_(Bits<0, 13>(words[5])),
      alphaIsLast_(Bit<22>(words[6])) {
  if (type < ImageType::Line || format.data == DataFormat::Invalid) {
    type = ImageType::Null;
    levels = viewSlices_ = 0;
    return;
  }
  const u32 lastLevel = Bits<16, 4>(words[3]), lastSlice = Bits<13, 13>(words[5]);
  if (lastLevel < firstLevel_) Stop("the image's last level is before its first");
  levels = IsMultisampled() ? 1 : lastLevel - firstLevel_ + 1;
  viewSlices_ = std::max(lastSlice, firstSlice_) - firstSlice_ + 1;
  minLod = std::max(0.0f, minLod - float(firstLevel_));
  if (Bit<21>(words[6])) metadata_ = u64{words[7]} << 8;

  layout_.blockSize = format.IsBlockCompressed() ? kBlockSide : 1;
  layout_.pixelHeight = Bits<14, 14>(words[2]) + 1;
  layout_.isVolume = type == ImageType::Volume;
  layout_.isCube = type == ImageType::Cube;
  layout_.hasMips = Bit<25>(words[3]) || (lastLevel > 0 && !IsMultisampled());
  layout_.base = {.tileIndex = i32(Bits<20, 5>(words[3])),
                  .pitch = DivRoundUp(Bits<13, 14>(words[4]) + 1, layout_.blockSize),
                  .height = DivRoundUp(layout_.pixelHeight, layout_.blockSize),
                  .bitsPerElement = 8 * format.Bytes(),
                  .slices = (Bits<0, 13>(words[4]) + 1) * (layout_.isCube ? kCubeFaces : 1),
                  .samples = IsMultisampled() ? 1u << lastLevel : 1};
  if (layout_.isVolume) firstSlice_ = 0;
}

std::array<u32, 3> Image::Extent(u32 level) const {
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
  std::optional<Surface>& surface = surfaces_[level];
  if (!surface) {
    std::optional<MipLevel> mip = machine_.tiling->Level(layout_, level);
    if (!mip) Stop("level %u of the image at 0x%lx has no layout", level, address_);
    if (level == 0) {
      mip->surface.pitch = layout_.base.pitch;
      mip->surface.tileIndex = layout_.base.tileIndex;
    }
    // Levels that are too small for macro tiles lose the swizzle.
    const u64 swizzle = SwizzleBitsOf(machine_, address_, layout_.base);
    const u64 start = address_ - swizzle + mip->offset;
    surface.emplace(machine_, start + SwizzleBitsOf(machine_, swizzle, mip->surface), mip->surface);
    levelOffsets_[level] = mip->offset;
  }
  const u32 slice = firstSlice_ + coord.slice;
  if (metadata_ && HasDepthTiling(machine_, layout_.base.tileIndex)) {
    // Hierarchical depth covers the first level alone.
    const u64 sliceBytes = slice > 0 ? HierDepthSliceBytes(machine_, layout_.base, false) : 0;
    if (level == 0) ExpandHierDepthClear(machine_.memory, metadata_ + slice * sliceBytes, *surface, slice, format);
  } else if (metadata_) {
    ExpandCompressedClear(machine_.memory, metadata_ + levelOffsets_[level] / kBytesPerCompressionKey, *surface, slice,
                          format, alphaIsLast_ ? 3 : 0, nullptr);
  }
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
  format.Pack(texel, element);
  WriteElement(coord, element);
}

}  // namespace qor::gpu

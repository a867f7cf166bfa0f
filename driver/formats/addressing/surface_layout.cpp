// The layout of one mip level of a surface: from pixels to elements, then linear and micro-tiled layouts.
#include <algorithm>
#include <numeric>

#include "common/bits.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "interface/result.h"

namespace qor {
namespace {

// Turns the pixel size of one mip level into a padded pitch, height and slice count, with the
// alignments and byte sizes that follow. ComputeSurfaceInfo converts a copy of the request to
// elements, settles the tile mode and calls ComputeSurface, which has LayOut pick the linear,
// micro-tiled or macro-tiled path and then looks up the indices that match the outcome. The linear
// and micro-tiled paths set the alignments first, since Pad rounds to them, and compute the
// surface size last, when the pitch is final. Only then are pixel sizes, a second image and the
// slice size derived.
constexpr u32 kDisplayPitchAlignment = 32;

// The cap at 2^31 matters because std::bit_ceil is undefined when the result does not fit: 5 gives
// 8, 0 gives 1, and anything above 2^31 gives 2^31.
u32 RoundUpToPowerOfTwo(u32 value) { return std::bit_ceil(std::min(value, 1u << 31)); }

ElementShape ShapeOf(const SurfaceInfoRequest& request) {
  return request.format == AddrFormat::None ? ElementShape{request.bitsPerElement} : ElementShapeOf(request.format);
}

void ConvertToElements(const ElementShape& shape, SurfaceInfoRequest& request) {
  // Only the width is derived from the base, so height and slices must already be those of the
  // level. A base width of 100 at level 3 gives 12, which is later rounded to 16. The shift is
  // capped because shifting a u32 by 32 or more is undefined.
  if (request.mipLevel > 0 && request.baseWidth != 0)
    request.width = request.baseWidth >> std::min(request.mipLevel, 31u);
  request.bitsPerElement = shape.bits;
  request.samples = std::max(1u, request.samples);
  // A width of 10 becomes 3 elements where an element spans 4 pixels, and 30 where a pixel takes 3
  // elements. A size of 0 counts as 1.
  request.width = DivRoundUp(std::max(1u, request.width) * shape.elementsPerPixel, shape.pixelsAcross);
  request.baseWidth = DivRoundUp(request.baseWidth * shape.elementsPerPixel, shape.pixelsAcross);
  request.height = DivRoundUp(std::max(1u, request.height), shape.pixelsDown);
  request.slices = std::max(1u, request.slices);

  const bool always = request.flags.Has(SurfaceFlag::PowerOfTwo);
  if (!always && request.mipLevel == 0) return;
  request.width = RoundUpToPowerOfTwo(request.width);
  request.height = RoundUpToPowerOfTwo(request.height);
  // A cube's 6 faces stay 6 here unless PowerOfTwo is set; Pad may still round them to 8.
  if (always || !request.flags.Has(SurfaceFlag::Cube)) request.slices = RoundUpToPowerOfTwo(request.slices);
}

void ConvertToPixels(const ElementShape& shape, u32 mipLevel, SurfaceInfoResult& result) {
  result.bitsPerElement = shape.bits;
  // Level 0 undoes both factors of ConvertToElements, higher levels only pixelsAcross: with 3
  // elements per pixel, a pitch of 96 is reported as 32 at level 0 and as 96 above it.
  result.pixelPitch = std::max(1u, result.pitch * shape.pixelsAcross / (mipLevel == 0 ? shape.elementsPerPixel : 1));
  result.pixelHeight = result.height * shape.pixelsDown;
}

void ComputeSliceSize(const SurfaceInfoRequest& request, SurfaceInfoResult& result) {
  if (request.flags.Has(SurfaceFlag::Volume)) {
    result.sliceSize = result.surfaceSize;
    return;
  }
  result.sliceSize = result.surfaceSize / result.slices;
  if (request.slices <= 1) return;
  if (request.slice == request.slices - 1) {
    // With 6 slices padded to 8, slice 5 is charged for 8 - 6 + 1 = 3 slices.
    result.sliceSize *= result.slices - request.slices + 1;
  } else {
    // Among several slices, only the last one may report this flag.
    result.lastMacroTiledMip = false;
  }
}

u64 SliceBytes(const SurfaceInfoRequest& request, const SurfaceInfoResult& result) {
  // Widening the pitch first keeps the whole product in 64 bits. The result covers all samples of
  // one slice.
  return DivRoundUp(u64{result.pitch} * result.height * request.samples * request.bitsPerElement, 8);
}

// The stencil plane, of one byte for each element, has the pitch of the depth plane.
bool SharesPitchWithStencil(Flags<SurfaceFlag> flags) {
  return flags.Has(SurfaceFlag::Depth) && !flags.Has(SurfaceFlag::NoStencil);
}

}  // namespace

AddrResult SurfaceAddressing::ComputeSurfaceInfo(const SurfaceInfoRequest& given, SurfaceInfoResult& result) const {
  if (given.bitsPerElement > kMaxElementBits || !IsValidTileMode(given.tileMode)) return AddrResult::InvalidParameter;
  if (IsThick(given.tileMode) && given.samples > 1) return AddrResult::InvalidParameter;
  if (!SizesMatch(given, result)) return AddrResult::SizeMismatch;
  const ElementShape shape = ShapeOf(given);
  if (shape.bits == 0) return AddrResult::InvalidParameter;

  SurfaceInfoRequest request = given;
  ConvertToElements(shape, request);
  // Clears whatever the caller left in the result except its size, so macroModeIndex starts as
  // kNoMacroMode, which ComputeSurface tests. The checks above return before this and leave the
  // result as it was.
  result = {.size = result.size, .bitsPerPixel = given.bitsPerElement};
  if (UsesTileIndex(request.tileIndex)) {
    TileModeTableEntry entry{request.tileMode, request.microType, request.tileInfo};
    const u32 fragments = request.fragments ? request.fragments : request.samples;
    QOR_TRY(TileIndexToTileInfo(request.tileIndex, request.flags, shape.bits, fragments, entry, result.macroModeIndex));
    request.tileMode = entry.mode;
    request.microType = entry.microType;
    request.tileInfo = entry.info;
  }
  ReplaceUnsupportedMode(request);
  request.tileMode = ModeForSmallSurface(request);
  QOR_TRY(ComputeSurface(request, result));

  ConvertToPixels(shape, request.mipLevel, result);
  // Needs the bitsPerElement that ConvertToPixels has just stored, and must precede
  // ComputeSliceSize, whose slice size then covers both images.
  if (request.flags.Has(SurfaceFlag::SecondImage)) AddSecondImage(result);
  ComputeSliceSize(request, result);
  // The three maxima count micro tiles less one: a pitch of 256 and a height of 128 give 31, 15
  // and 511.
  result.pitchTileMax = result.pitch / kMicroTileWidth - 1;
  result.heightTileMax = result.height / kMicroTileHeight - 1;
  result.sliceTileMax = result.pitch * result.height / kMicroTileElements - 1;
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeSurface(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  result.tileIndex = request.tileIndex;
  if (request.samples < request.fragments || !LayOut(request, result)) return AddrResult::InvalidParameter;

  const TileMode mode = result.tileMode;
  if (!request.flags.Has(SurfaceFlag::SkipTileIndexLookup)) {
    // The lookup follows the layout because LayOut can settle on another mode than the one
    // requested.
    result.tileIndex = FindTileIndex({mode, result.microType, result.tileInfo}, result.tileIndex);
    if (IsMacroTiled(mode) && result.macroModeIndex == kNoMacroMode && HasEntry(result.tileIndex)) {
      TileModeTableEntry entry = tileModes_[result.tileIndex];
      result.macroModeIndex = ChooseMacroMode(entry, request.flags, request.bitsPerElement, request.samples);
    }
  }

  result.blockSlices = Thickness(mode);
  if (!IsLinear(mode)) {
    // With 8 pipes, 16 banks, bank width 1, bank height 2 and aspect 2, a macro tile is 8 * 1 * 8
    // * 2 = 128 elements wide and 8 * 2 * 16 / 2 = 128 high. Linear modes leave both fields 0.
    result.blockWidth = IsMicroTiled(mode) ? kMicroTileWidth : result.tileInfo.MacroTileWidth(Pipes(result.tileInfo));
    result.blockHeight = IsMicroTiled(mode) ? kMicroTileHeight : result.tileInfo.MacroTileHeight();
  }
  if (request.flags.Has(SurfaceFlag::NeedEquation) && request.samples < 2 && HasEntry(result.tileIndex)) {
    result.equationIndex = equationIndices_[Log2(request.bitsPerElement / 8)][result.tileIndex];
  }
  return AddrResult::Ok;
}

// Takes the request by value because mode and sample count are adjusted for the layout alone.
// Returns false for macro-tiled modes without a layout, such as the bank-swapped ones, which
// ComputeSurface reports as InvalidParameter.
bool SurfaceAddressing::LayOut(SurfaceInfoRequest request, SurfaceInfoResult& result) const {
  const TileMode requestedMode = request.tileMode;
  request.tileMode = ModeThatFitsRow(requestedMode, request.bitsPerElement);
  // Memory is laid out for the stored fragments: 8 samples with 4 fragments take the space of 4.
  if (request.fragments != 0) request.samples = request.fragments;
  result.samples = request.samples;
  result.tileInfo = request.tileInfo;
  ChooseTileIndex(request, result);

  if (IsLinear(request.tileMode)) {
    LayOutLinear(request, result);
    return true;
  }
  if (IsMicroTiled(request.tileMode)) {
    LayOutMicroTiled(request, result);
    return true;
  }
  return HasMacroTiledLayout(request.tileMode) && LayOutMacroTiled(request, requestedMode, result);
}

void SurfaceAddressing::AlignForDisplay(Flags<SurfaceFlag> flags, SurfaceInfoResult& result) const {
  if (flags.HasAny(SurfaceFlag::Display | SurfaceFlag::Overlay)) {
    result.pitchAlignment = AlignUp(result.pitchAlignment, kDisplayPitchAlignment);
  }
  if (flags.Has(SurfaceFlag::Display)) result.pitchAlignment = std::max(result.pitchAlignment, minPitchAlignment_);
}

void SurfaceAddressing::Pad(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  result.tileMode = request.tileMode;
  result.sliceAlignment = Thickness(request.tileMode);
  result.pitch = AlignUp(request.width, result.pitchAlignment);
  result.height = AlignUp(request.height, result.heightAlignment);
  result.slices = request.slices;

  const bool mayPadCube =
      !flags_.Has(AddressingFlag::NoCubeSlicePadding) || request.flags.Has(SurfaceFlag::PadCubeSlices);
  // A thin cube at level 0 keeps its 6 slices; a mip level or a thick mode gets 8.
  if (request.flags.Has(SurfaceFlag::Cube) && mayPadCube && (request.mipLevel > 0 || IsThick(request.tileMode))) {
    result.slices = RoundUpToPowerOfTwo(result.slices);
  }
  result.slices = AlignUp(result.slices, result.sliceAlignment);
  PadPitchForCompression(request, result);
}

void SurfaceAddressing::LayOutLinear(const SurfaceInfoRequest& request, SurfaceInfoResult& result) const {
  const bool aligned = request.tileMode == TileMode::LinearAligned;
  const u32 elementBytes = DivRoundUp(request.bitsPerElement, 8);
  // Both granules are in elements. With a 256-byte interleave and 4-byte elements, the slice
  // granule is 64 and the usual pitch granule 64 / 4 = 16.
  const u32 sliceGranule = std::max(64u, pipeInterleaveBytes_ / elementBytes);
  const u32 pitchGranule =
      request.flags.Has(SurfaceFlag::InterleavedPitch) ? sliceGranule : std::max(8u, 64 / elementBytes);
  result.baseAlignment = aligned ? pipeInterleaveBytes_ : std::max(1u, request.bitsPerElement / 8);
  result.pitchAlignment = aligned ? pitchGranule : 1;
  result.heightAlignment = 1;
  AlignForDisplay(request.flags, result);
  Pad(request, result);

  if (aligned) {
    // Widens the pitch until a slice fills whole granules. For granule 64, height 3 and one
    // sample, a pitch of 16 grows in steps of 16 to 64, as 48, 96 and 144 elements do not divide
    // evenly but 192 do.
    while (u64{result.pitch} * result.height * request.samples % sliceGranule != 0)
      result.pitch += result.pitchAlignment;
    // Reported only: Pad has already run with an alignment of 1, so the height is not rounded to
    // this. A pitch of 48 with granule 64 gives 64 / 16 = 4 rows.
    result.heightAlignment = sliceGranule / std::gcd(result.pitch, sliceGranule);
  }
  result.surfaceSize = result.slices * SliceBytes(request, result);
}

void SurfaceAddressing::LayOutMicroTiled(SurfaceInfoRequest request, SurfaceInfoResult& result) const {
  // A level with 2 slices would waste half of a 4-slice micro tile, so it gets a thinner mode.
  // Level 0 keeps its mode and is padded instead.
  if (request.mipLevel > 0 && request.slices < Thickness(request.tileMode)) {
    request.tileMode = ThinnerMode(request.tileMode, request.slices);
  }
  result.baseAlignment = pipeInterleaveBytes_;
  result.pitchAlignment = kMicroTileWidth;
  result.heightAlignment = kMicroTileHeight;
  if (request.flags.Has(SurfaceFlag::SecondImage)) {
    const u32 bits = SharesPitchWithStencil(request.flags) ? 8 : request.bitsPerElement;
    // Makes a row of micro tiles fill whole interleaves. An 8-bit tile has 64 bytes, so a 256-byte
    // interleave raises the alignment from 8 to 32; a stencil plane's small tiles are thus the
    // stricter case.
    result.pitchAlignment *=
        std::max(1u, pipeInterleaveBytes_ / MicroTileBytes(request.tileMode, bits, request.samples));
  }
  AlignForDisplay(request.flags, result);
  if (request.flags.Has(SurfaceFlag::Align4KiB) && request.mipLevel == 0) {
    constexpr u32 kAlignment = 4096;
    result.baseAlignment = AlignUp(result.baseAlignment, kAlignment);
    // For 4-byte elements this is 4096 / 8 / 4 = 128, at which one row of micro tiles fills
    // exactly 4 KiB.
    result.pitchAlignment =
        AlignUp(result.pitchAlignment, kAlignment / kMicroTileHeight / DivRoundUp(request.bitsPerElement, 8));
  }
  Pad(request, result);

  // One layer of micro tiles must end on the base alignment. At 8 bits per element, an 8 x 8 thin
  // surface has 64 bytes, so its pitch grows to 32 to reach 256.
  while (result.sliceAlignment * SliceBytes(request, result) % result.baseAlignment != 0) {
    result.pitch += result.pitchAlignment;
  }
  // Repeats the test for the stencil plane at one byte per element, since it has to live with the
  // pitch chosen here.
  while (SharesPitchWithStencil(request.flags) && u64{result.pitch} * result.height % result.baseAlignment != 0) {
    result.pitch += result.pitchAlignment;
  }
  result.surfaceSize = result.slices * SliceBytes(request, result);
}

// The second image gets the swizzle with which it can be addressed as a surface of its own.
void SurfaceAddressing::AddSecondImage(SurfaceInfoResult& result) const {
  result.secondImage = {.imageHeight = result.height, .offset = Low32(result.surfaceSize)};
  if (IsMacroTiled(result.tileMode)) {
    const AddressedSurface surface{.bitsPerElement = result.bitsPerElement,
                                   .pitch = result.pitch,
                                   .height = result.height,
                                   .tileMode = result.tileMode,
                                   .tileInfo = result.tileInfo};
    // The first row below the first image lies in some bank of that image's pattern; this bank
    // becomes the second image's swizzle. The height must still be that of one image here.
    const ElementAddresser addresser(surface, Pipes(result.tileInfo), pipeInterleaveBytes_);
    result.secondImage.swizzle = CombineSwizzle({.bank = addresser.BankOf(0, result.height, 0, 0)}, result.tileInfo);
  }
  result.height *= 2;
  result.pixelHeight *= 2;
  result.surfaceSize *= 2;
}

}  // namespace qor

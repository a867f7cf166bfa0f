// The layout of the metadata surfaces, and the addresses of their elements.
#include <algorithm>

#include "common/bits.h"
#include "driver/formats/addressing/surface_addressing.h"
#include "driver/formats/addressing/tile_patterns.h"
#include "interface/result.h"

namespace qor {
namespace {

// Sizes the metadata surfaces that accompany depth and colour surfaces, and converts between pixel
// coordinates and the addresses of hierarchical-depth and clear-mask elements. For those two
// kinds, ComputeMetadataGrid turns the parent's tiling into a MetadataGrid, from which both the
// sizes and the addresses are taken, so that they follow the same geometry. An address request may
// instead go by the parent's byte offset, which bypasses the grid. A fragment mask is laid out as
// an ordinary surface with small elements, and colour compression is sized straight from the bytes
// of the colour surface.
constexpr u32 kHierDepthBits = 32;
constexpr u32 kClearMaskBits = 4;
constexpr u32 kHierDepthBytesPerPipe = 2048;  // Of a block, and the granule of the surface.
constexpr u32 kClearMaskBytesPerPipe = 128;
constexpr u32 kClearMaskCountUnit = 128 * 128;
constexpr u32 kMaxClearMaskBlock = 16383;
constexpr u32 kGroupSize = 32;  // Pixels along each side of the groups whose elements are dealt out to the pipes.

// An element of 0 bits stands for a combination that has no fragment mask; ComputeFragmentMaskInfo
// turns it down.
struct FragmentMaskElement {
  u32 bits;
  u32 samples;
};

// Picks the element by samples and fragments, then folds all samples into one element if asked.
// For 4 samples and 4 fragments it gives 2 bits for each of 4 samples, or a single element of 8
// bits. With 16 samples and as many fragments the bits stay 0.
FragmentMaskElement FragmentMaskElementOf(const FragmentMaskInfoRequest& request) {
  const u32 samples = request.samples;
  const u32 fragments = request.fragments ? request.fragments : samples;
  FragmentMaskElement element{0, samples};
  if (fragments == samples) {
    // The sample count changes too: two samples are laid out as 8 samples of 1 bit.
    if (samples == 2) element = {1, 8};
    if (samples == 4 || samples == 8) element.bits = samples / 2;
  } else if (fragments == 1) {
    element = {1, samples == 16 ? 16u : 8u};
  } else {
    element.bits = fragments == 2 ? 2 : 4;
  }
  return request.oneElementPerPixel ? FragmentMaskElement{element.bits * element.samples, 1} : element;
}

// Where an element lies among those that its pipe holds of a group, over x and y in micro tiles. With many pipes,
// neighbouring groups share the places: the pattern then has more bits than a group has of its own.
struct GroupOrder {
  u32 pipeConfig = 0;
  u32 log2ElementsPerPipe = 0;
  std::span<const XorBit> pattern;
};

GroupOrder GroupOrderOf(u32 pipeConfig) {
  constexpr CoordBit X0{Axis::X, 0}, X1{Axis::X, 1}, Y0{Axis::Y, 0}, Y1{Axis::Y, 1};
  static constexpr XorBit kEight[] = {{Y0, X1}, {Y1, X1}, {X1}};
  static constexpr XorBit kFourA[] = {{Y1, X1}, {X1}};
  static constexpr XorBit kFourB[] = {{Y0, X1}, {X1}};
  static constexpr XorBit kFourC[] = {{Y0, X1}, {X1, Y1}};
  static constexpr XorBit kTwoA[] = {{X1}};
  static constexpr XorBit kTwoB[] = {{X0}};
  // A group has 4 x 4 = 16 micro tiles, so the second value is the logarithm of 16 divided by the
  // pipes: 3 for 2 pipes, 0 for 16. No pattern here has fewer bits than that value, which
  // MetadataGrid::Coord relies on for its shift.
  static constexpr GroupOrder kOrders[] = {
      {1, 3, kEight},  {5, 2, kFourA},  {6, 2, kFourB},  {7, 2, kFourC},  {8, 2, kEight},
      {9, 1, kTwoA},   {10, 1, kTwoB},  {11, 1, kFourA}, {12, 1, kTwoB},  {13, 1, kFourB},
      {14, 1, kFourC}, {15, 1, kEight}, {17, 0, kFourA}, {18, 0, kFourB},
  };
  const auto found = std::ranges::find(kOrders, pipeConfig, &GroupOrder::pipeConfig);
  // An unlisted pipe configuration gets an empty pattern. The sizes can do without the order, but
  // the functions that go through the grid for an address or a coordinate must test for this
  // first.
  return found != std::end(kOrders) ? *found : GroupOrder{};
}

}  // namespace

// A hierarchical-depth or clear-mask surface: one element for each micro tile, in blocks that lie row by row. Each pipe
// holds a stream of the elements of its own micro tiles.
struct SurfaceAddressing::MetadataGrid {
  u32 elementBits = 0;
  u32 pipes = 0;
  u32 interleaveBits = 0;
  GroupOrder order;
  u32 baseAlignment = 0;
  u32 blockWidth = 0;  // These four are in pixels.
  u32 blockHeight = 0;
  u32 pitch = 0;
  u32 height = 0;
  u32 runWidth = 0;  // Groups follow each other row by row within a run: a block or, with the fixed block, the slice.
  u32 runHeight = 0;
  u64 runElements = 0;  // In each pipe.

  // For a clear mask of 128 x 128 pixels this is 256 elements of 4 bits, or 128 bytes.
  u64 SliceBytes() const { return DivRoundUp(u64{pitch} * height / kMicroTileElements * elementBits, 8); }

  u64 BitAddress(const ElementCoord& coord) const {
    // Runs are counted across, then down, then slice by slice. The padded pitch and height are
    // whole multiples of the run, so the divisions leave nothing over.
    const u64 run =
        (u64{coord.slice} * (height / runHeight) + coord.y / runHeight) * (pitch / runWidth) + coord.x / runWidth;
    const u32 group = coord.y % runHeight / kGroupSize * (runWidth / kGroupSize) + coord.x % runWidth / kGroupSize;
    // The pattern overwrites the low bits of the shifted group number. With 2 bits of elements per
    // pipe and a 3-bit pattern, groups 0 and 1 shift to 0 and 4, and both end up within places 0
    // to 7.
    const u32 inRun = InsertBits(group << order.log2ElementsPerPipe, 0, u32(order.pattern.size()),
                                 EvaluatePattern(order.pattern, coord.x / kMicroTileWidth, coord.y / kMicroTileHeight));
    const u64 inStream = (run * runElements + inRun) * elementBits;
    const u32 pipe = EvaluatePattern(PipePattern(order.pipeConfig), coord.x, coord.y);
    // Deals the streams out to the pipes one interleave at a time. With 4 pipes and 2048-bit
    // interleaves, bit 2080 of the stream of pipe 2 goes to (1 * 4 + 2) * 2048 + 32 = 12320.
    return (inStream / interleaveBits * pipes + pipe) * interleaveBits + inStream % interleaveBits;
  }

  // The address tells the few groups that share its places; one of their micro tiles is the element's.
  std::optional<ElementCoord> Coord(u64 bitAddress) const {
    constexpr u32 kTilesAcross = kGroupSize / kMicroTileWidth;
    // Takes the pipe out again: bit 12320 with 4 pipes and 2048-bit interleaves is bit 2080 of its
    // stream, which is element 65 at 32 bits each.
    const u64 element =
        (bitAddress / interleaveBits / pipes * interleaveBits + bitAddress % interleaveBits) / elementBits;
    const u64 run = element / runElements;
    const u32 runsAcross = pitch / runWidth, runsDown = height / runHeight, groupsAcross = runWidth / kGroupSize;
    // The pattern bits beyond the group's own hide the low bits of the group number. One such bit
    // leaves 2 candidate groups, and two leave 4.
    const u32 sharingGroups = 1u << (order.pattern.size() - order.log2ElementsPerPipe);
    const u32 firstGroup = AlignDown(u32(element % runElements) >> order.log2ElementsPerPipe, sharingGroups);
    for (u32 group = firstGroup; group < firstGroup + sharingGroups; ++group) {
      const u32 x = u32(run % runsAcross) * runWidth + group % groupsAcross * kGroupSize;
      const u32 y = u32(run / runsAcross % runsDown) * runHeight + group / groupsAcross * kGroupSize;
      for (u32 tile = 0; tile < kTilesAcross * kTilesAcross; ++tile) {
        const ElementCoord coord{x + tile % kTilesAcross * kMicroTileWidth, y + tile / kTilesAcross * kMicroTileHeight,
                                 u32(run / runsAcross / runsDown)};
        // The pipe and the pattern are not inverted; each candidate tile is run forward through
        // BitAddress instead. The address is rounded down to the start of its element, so any bit
        // of the element finds it. If nothing matches, as in the padding at the end of a run,
        // there is no coordinate.
        if (BitAddress(coord) == AlignDown(bitAddress, elementBits)) return coord;
      }
    }
    return std::nullopt;
  }

  // The caller passes the slice size because hierarchical depth may round it up. Zero slices count
  // as one, and blockMax stays 0 for the clear mask to fill in.
  MetadataInfoResult Describe(u64 sliceSize, u32 slices) const {
    return {.pitch = pitch,
            .height = height,
            .surfaceSize = sliceSize * std::max(1u, slices),
            .baseAlignment = baseAlignment,
            .bitsPerElement = elementBits,
            .pitchAlignment = blockWidth,
            .heightAlignment = blockHeight,
            .sliceSize = sliceSize};
  }
};

// The parent is taken by value so that its tiling can be resolved in place without touching the
// caller's request.
AddrResult SurfaceAddressing::ComputeMetadataGrid(MetadataKind kind, MetadataParent parent, bool alignToBanks,
                                                  MetadataGrid& grid) const {
  QOR_TRY(ResolveTiling(parent.tiling));
  const TileInfo& info = parent.tiling.tileInfo;
  const bool hierDepth = kind == MetadataKind::HierDepth;
  grid.elementBits = hierDepth ? kHierDepthBits : kClearMaskBits;
  grid.pipes = Pipes(info);
  grid.interleaveBits = 8 * pipeInterleaveBytes_;
  grid.order = GroupOrderOf(info.pipeConfig);
  grid.baseAlignment = grid.pipes * pipeInterleaveBytes_ * (alignToBanks ? std::max(1u, info.banks) : 1);

  // Gives 8 * 2048 / 32 = 512 elements for hierarchical depth and 8 * 128 / 4 = 256 for a clear
  // mask.
  const u32 blockElementsPerPipe = 8 * (hierDepth ? kHierDepthBytesPerPipe : kClearMaskBytesPerPipe) / grid.elementBits;
  if (parent.fixedBlock) {
    grid.blockWidth = grid.blockHeight = HasLargeFixedMetadataBlock(info.pipeConfig) ? 2 * kGroupSize : kGroupSize;
  } else {
    // Hierarchical depth on 4 pipes has 2048 elements in a block, a logarithm of 11, so the block
    // is 8 << 6 = 512 by 8 << 5 = 256 pixels.
    const u32 log2Elements = Log2(blockElementsPerPipe * grid.pipes);  // Square, or twice as wide as high.
    grid.blockWidth = kMicroTileWidth << (log2Elements + 1) / 2;
    grid.blockHeight = kMicroTileHeight << log2Elements / 2;
  }
  grid.pitch = AlignUp(std::max(1u, parent.pitch), grid.blockWidth);
  // A clear mask then grows by rows of blocks until its slice fills whole base alignments. With an
  // alignment of 1024 bytes, 256 x 256 pixels take only 512 bytes, so the height becomes 512.
  // Hierarchical depth has its byte size rounded instead.
  grid.height = AlignUp(std::max(1u, parent.height), grid.blockHeight);
  while (!hierDepth && grid.SliceBytes() % grid.baseAlignment != 0) grid.height += grid.blockHeight;

  grid.runWidth = parent.fixedBlock ? grid.pitch : grid.blockWidth;
  grid.runHeight = parent.fixedBlock ? grid.height : grid.blockHeight;
  grid.runElements = u64{grid.runWidth} * grid.runHeight / kMicroTileElements / grid.pipes;
  // Matches the rounding of the slice size in ComputeHierDepthInfo: 512 elements of 32 bits are
  // the 2048 bytes of one pipe's share of the granule. Without it, BitAddress would start later
  // slices too early when the run is a whole slice.
  if (hierDepth && flags_.Has(AddressingFlag::AlignHierDepthSlices)) {
    grid.runElements = AlignUp(grid.runElements, blockElementsPerPipe);
  }
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeHierDepthInfo(const MetadataInfoRequest& request,
                                                   MetadataInfoResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  MetadataGrid grid;
  QOR_TRY(ComputeMetadataGrid(MetadataKind::HierDepth, request.parent, request.alignToBanks, grid));
  const u32 granule = grid.pipes * kHierDepthBytesPerPipe;
  const bool alignSlices = flags_.Has(AddressingFlag::AlignHierDepthSlices);
  // With 4 pipes the granule is 8192 bytes. Two slices of 4096 bytes take 16384 when slices are
  // aligned, but 8192 when only the total is.
  result = grid.Describe(AlignUp(grid.SliceBytes(), alignSlices ? granule : 1), request.parent.slices);
  result.surfaceSize = AlignUp(result.surfaceSize, granule);
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeClearMaskInfo(const MetadataInfoRequest& request,
                                                   MetadataInfoResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  MetadataGrid grid;
  QOR_TRY(ComputeMetadataGrid(MetadataKind::ClearMask, request.parent, request.alignToBanks, grid));
  result = grid.Describe(grid.SliceBytes(), request.parent.slices);
  // A slice of 512 x 512 pixels gives 16 - 1 = 15. The subtraction cannot wrap, since the slice
  // fills at least one base alignment: 256 bytes already cover 32768 pixels.
  const u64 blockMax = u64{grid.pitch} * grid.height / kClearMaskCountUnit - 1;
  result.blockMax = u32(std::min<u64>(blockMax, kMaxClearMaskBlock));
  // The result is filled in even when the slice has too many blocks, with blockMax held at its
  // limit.
  return blockMax > kMaxClearMaskBlock ? AddrResult::InvalidParameter : AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeHierDepthAddress(const MetadataAddressRequest& request,
                                                      MetadataAddressResult& result) const {
  return ComputeMetadataAddress(MetadataKind::HierDepth, request, result);
}

AddrResult SurfaceAddressing::ComputeClearMaskAddress(const MetadataAddressRequest& request,
                                                      MetadataAddressResult& result) const {
  return ComputeMetadataAddress(MetadataKind::ClearMask, request, result);
}

AddrResult SurfaceAddressing::ComputeMetadataAddress(MetadataKind kind, const MetadataAddressRequest& request,
                                                     MetadataAddressResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  if (request.byParentOffset) return ComputeMetadataAddressByOffset(kind, request, result);
  MetadataGrid grid;
  QOR_TRY(ComputeMetadataGrid(kind, request.parent, false, grid));
  if (grid.order.pattern.empty()) return AddrResult::InvalidParameter;
  // Addresses are worked out in bits because a clear-mask element is half a byte; its bitPosition
  // is 0 or 4.
  const u64 bitAddress = grid.BitAddress(request.coord);
  result.address = bitAddress / 8;
  result.bitPosition = bitAddress % 8;
  return AddrResult::Ok;
}

// The element lies in the pipe of its micro tile, where those of all banks alternate.
AddrResult SurfaceAddressing::ComputeMetadataAddressByOffset(MetadataKind kind, const MetadataAddressRequest& request,
                                                             MetadataAddressResult& result) const {
  SurfaceTiling tiling = request.parent.tiling;
  QOR_TRY(ResolveTiling(tiling));
  if (!HasColorCompression()) return AddrResult::NotSupported;
  const u32 pipes = Pipes(tiling.tileInfo), banks = tiling.tileInfo.banks;
  if (banks == 0 || request.parentBitsPerElement == 0) return AddrResult::InvalidParameter;

  const u64 interleave = request.parentOffset / pipeInterleaveBytes_;
  // Leaves out the pipe and the bank, giving the offset within what one bank of one pipe holds.
  const u64 inStream = interleave / pipes / banks * pipeInterleaveBytes_ + request.parentOffset % pipeInterleaveBytes_;
  // With 4 pipes, 8 banks, 256-byte interleaves and 32-bit elements, offset 9472 is interleave 37.
  // It lies in bank 1 at byte 256 of that bank's stream, so the element is 1 * 8 + 1 = 9.
  const u64 element =
      inStream / MicroTileBytes(TileMode::Thin2D, request.parentBitsPerElement) * banks + interleave / pipes % banks;
  const u64 bits = element * (kind == MetadataKind::HierDepth ? kHierDepthBits : kClearMaskBits);
  const u64 byte = bits / 8;
  // Puts the parent's pipe back in. Element 9 of hierarchical depth starts at byte 36 of the
  // stream, and in pipe 37 % 4 = 1 that is address 256 + 36 = 292.
  result.address =
      (byte / pipeInterleaveBytes_ * pipes + interleave % pipes) * pipeInterleaveBytes_ + byte % pipeInterleaveBytes_;
  result.bitPosition = bits % 8;
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeHierDepthCoord(const HierDepthCoordRequest& request,
                                                    CoordFromAddressResult& result) const {
  if (!SizesMatch(request, result)) return AddrResult::SizeMismatch;
  MetadataGrid grid;
  QOR_TRY(ComputeMetadataGrid(MetadataKind::HierDepth, request.parent, false, grid));
  if (grid.order.pattern.empty()) return AddrResult::InvalidParameter;
  const std::optional<ElementCoord> coord = grid.Coord(request.address * 8 + request.bitPosition);
  if (!coord) return AddrResult::InvalidParameter;
  // This is the first pixel of the micro tile that the element covers.
  result.coord = *coord;
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeFragmentMaskInfo(const FragmentMaskInfoRequest& given,
                                                      FragmentMaskInfoResult& result) const {
  if (IsThick(given.tileMode) || !IsValidTileMode(given.tileMode)) return AddrResult::InvalidParameter;
  if (!SizesMatch(given, result)) return AddrResult::SizeMismatch;
  // Clears the result but keeps its size field. From here on, a failure leaves zeros or defaults
  // rather than values from an earlier call.
  result = {.size = result.size};
  const FragmentMaskElement element = FragmentMaskElementOf(given);
  if (given.samples < 2 || element.bits == 0) return AddrResult::InvalidParameter;

  FragmentMaskInfoRequest mask = given;
  // A tile index takes precedence over the mode and tile shape in the request, so both are
  // replaced before the surface request is built from them.
  if (UsesTileIndex(mask.tileIndex)) {
    TileModeTableEntry entry{mask.tileMode, {}, {}};
    i32 macroModeIndex;
    QOR_TRY(TileIndexToTileInfo(mask.tileIndex, SurfaceFlag::FragmentMask, element.bits, mask.samples, entry,
                                macroModeIndex));
    mask.tileMode = entry.mode;
    mask.tileInfo = entry.info;
  }
  // The layout uses the bits and samples of the mask's element, not those of the colour surface.
  // At least one slice is asked for, even if the caller gave 0.
  SurfaceInfoRequest request{.tileMode = mask.tileMode,
                             .bitsPerElement = element.bits,
                             .samples = element.samples,
                             .width = mask.width,
                             .height = mask.height,
                             .slices = std::max(1u, mask.slices),
                             .flags = SurfaceFlag::FragmentMask,
                             .tileInfo = mask.tileInfo,
                             .microType = MicroTileType::Thin,
                             .tileIndex = mask.tileIndex};
  SurfaceInfoResult surface;
  ChooseFragmentMaskTiling(mask, request, surface);
  QOR_TRY(ComputeSurface(request, surface));

  result = {.size = result.size,
            .pitch = surface.pitch,
            .height = surface.height,
            .slices = surface.slices,
            .surfaceSize = surface.surfaceSize,
            .baseAlignment = surface.baseAlignment,
            .pitchAlignment = surface.pitchAlignment,
            .heightAlignment = surface.heightAlignment,
            .bitsPerElement = element.bits,
            .samples = element.samples,
            .tileInfo = surface.tileInfo,
            .tileIndex = FindTileIndex({mask.tileMode, MicroTileType::Thin, surface.tileInfo}, surface.tileIndex),
            .macroModeIndex = surface.macroModeIndex,
            .sliceSize = surface.surfaceSize / surface.slices};
  return AddrResult::Ok;
}

AddrResult SurfaceAddressing::ComputeCompressedColorInfo(const CompressedColorInfoRequest& request,
                                                         CompressedColorInfoResult& result) const {
  SurfaceTiling tiling = request.tiling;
  QOR_TRY(ResolveTiling(tiling, request.bitsPerElement));
  if (!HasColorCompression() || !IsMacroTiled(tiling.tileMode)) return AddrResult::NotSupported;
  const TileInfo& info = tiling.tileInfo;
  if (info.banks == 0 || request.bitsPerElement == 0) return AddrResult::InvalidParameter;

  const u32 granule = Pipes(info) * pipeInterleaveBytes_;
  const u64 size = request.surfaceSize / kColorBytesPerCompressionByte;
  result = {.surfaceSize = AlignUp(size, granule), .baseAlignment = granule * info.banks};
  // Tests the size before rounding, and against the base alignment, which is the granule times the
  // banks.
  result.sizeIsAligned = size % result.baseAlignment == 0;
  result.fastClearSize = result.surfaceSize;

  // Only the first piece of split tiles needs clearing.
  const u32 samplesPerSplit = std::max(1u, info.tileSplit / MicroTileBytes(TileMode::Thin2D, request.bitsPerElement));
  if (samplesPerSplit < request.samples) {
    const u64 firstPiece = size / (request.samples / samplesPerSplit);
    // A first piece that ends inside a granule cannot be cleared by itself, so the size is given
    // as 0.
    result.fastClearSize = firstPiece % granule == 0 ? firstPiece : 0;
  }
  return AddrResult::Ok;
}

}  // namespace qor

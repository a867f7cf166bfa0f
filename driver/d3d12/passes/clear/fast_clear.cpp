/*
 * Clears a level by filling its metadata with one word instead of writing its pixels, and decides
 * when that is possible. CanFastClear and SelectDepthClearMode have to be asked first, because
 * FastClear does not repeat their tests. A clear of a whole level stores its value in memory, has
 * the list's targets reload it, and then fills the metadata that refers to it. The test and the
 * fill take a colour's key from the same CompressionKeyOf, so they cannot disagree. A draw that
 * marks tiles as cleared shares only the storing of the value.
 */
#include "driver/d3d12/passes/clear/fast_clear.h"

#include "driver/d3d12/passes/metadata.h"
#include "driver/formats/number_conversion.h"

namespace qor {
namespace {

using ddi::DepthStencilPlane;

// The bits of the setting `depthClearFlags`.
constexpr BitField kPreferFastDraws{0}, kNoFastClears{1}, kNoFastStencilClears{2};

// The slices of a level share one clear value.
bool CoversLevel(const TargetView& view) {
  // A slice count of zero is taken as one. Of a level with six slices, a view of slices 0 to 5
  // covers it, and a view of slices 0 to 4 or 1 to 5 does not.
  return view.firstSlice == 0 && std::max(view.sliceCount, 1u) >= SliceCountOf(*view.resource, view.mip);
}

void StoreClearWords(HwlZuCmdList& list, const TargetView& view, u32 firstWord, pm4::Dwords words) {
  list.Main().WriteData(view.resource->ClearValueAddress(view.mip) + firstWord * sizeof(u32), words,
                        pm4::Stage::Prefetcher, pm4::PacketFlag::Predicated);
}

// Fills the region for the whole level, so the view must cover all slices. Bits set in `keptBits`
// keep their old contents.
void Fill(PassRecorder& passes, const TargetView& view, const MetadataRegion& region, u32 word, u32 keptBits = 0) {
  FillMetadata(passes, view.resource->MetadataAddress(region), region.size, word, keptBits);
}

// A tile that has no plane equations, and whose range is the one depth.
u32 ClearedHierDepthWord(float depth, bool hasStencil) {
  // With stencil, the low bits hold stencil results in place of the least depth. A fixed value of
  // 0x3FFF gives 0xFFFFFFF0 without stencil and 0xFFFC00F0 with it.
  constexpr u32 kDepthBits = 14, kStencilResultsUnknown = 0xF0;
  constexpr BitField kLeast{4, kDepthBits}, kGreatest{18, kDepthBits};
  const u32 fixed = FloatToUnsignedFixed(depth, 0, kDepthBits, Rounding::Nearest);
  return kGreatest(fixed) | (hasStencil ? kStencilResultsUnknown : kLeast(fixed));
}

// A stencil plane with tiling of its own keeps metadata that only the depth block maintains.
bool HasStencilMetadata(const HwlZuResource& resource) {
  return resource.HasStencilPlane() && !resource.Has(LayoutFlag::PlanesShareTileInfo);
}

// Only the view's own rectangle leaves the depth block nothing to clip.
bool IsExactlyTheView(const TargetView& view, std::span<const ddi::Rect> rects) {
  // Stricter than the test for colour targets: a rectangle that reaches beyond the level is
  // refused here, although it covers everything.
  const ddi::Rect area = AreaOf(view.resource->Mip(view.mip));
  return rects.empty() || (rects.size() == 1 && rects[0].left == area.left && rects[0].top == area.top &&
                           rects[0].right == area.right && rects[0].bottom == area.bottom);
}

}  // namespace

u32 CompressionKeyOf(const ClearColor& color, ViewFormat format) {
  // The two bits combine: opaque white gives 0xC0C0C0C0, opaque black 0x40404040, transparent
  // white 0x80808080 and transparent black 0. Red has unequal colour channels and gets the key of
  // the registers.
  constexpr u32 kAlphaIsOne = 0x40404040, kColorIsOne = 0x80808080, kAlpha = 3;
  const u32 channels = ElementFormatOf(format.formatClass).ChannelMask();
  // `first` is the value of the lowest channel that the format has. A format without alpha takes
  // it for alpha too, so its white is 0xC0C0C0C0.
  const float first = color[std::countr_zero(channels)], alpha = Bit<kAlpha>(channels) ? color[kAlpha] : first;
  for (u32 channel : SetBits(channels)) {
    // Zero is compared by its bits, so that negative zero, which equals 0 as a float, does not get
    // the key of black.
    const bool isZeroOrOne = FloatBits(color[channel]) == 0 || color[channel] == 1;
    if (!isZeroOrOne || (channel != kAlpha && color[channel] != first)) return kKeyOfClearRegisters;
  }
  return (first == 1 ? kColorIsOne : 0) | (alpha == 1 ? kAlphaIsOne : 0);
}

u32 CompressionKeyOf(const TargetView& view, const ClearColor& color) {
  const bool readCompressed = IsCompressedLevel(*view.resource, view.mip) && view.resource->IsReadCompressed(view.mip);
  return readCompressed ? CompressionKeyOf(color, view.format) : kKeyOfClearRegisters;
}

// Samplers have no clear registers. A level keeps one clear value for all its slices, so a clear of some of them may
// rewrite only metadata that holds its colour itself: a compression key of its own, where no clear mask refers to the
// registers.
bool CanFastClear(const TargetView& view, const ClearColor& color) {
  const HwlZuResource& resource = *view.resource;
  if (!resource.HasClearValues()) return false;
  // Without compression there are no keys to hold a colour, only the clear mask and the registers.
  // That needs the whole level and no sampler that reads through the metadata.
  if (!resource.Has(LayoutFlag::Compression)) return CoversLevel(view) && !resource.IsReadCompressed(view.mip);
  const bool keyOfItsOwn = CompressionKeyOf(view, color) != kKeyOfClearRegisters;
  if (!IsCompressedLevel(resource, view.mip)) return false;
  // The tiles of a volume may hold several of its slices, whose keys are then one.
  if (!CoversLevel(view)) {
    return keyOfItsOwn && !resource.Has(LayoutFlag::ClearMask) &&
           resource.Desc().dimension != LayoutDimension::Texture3D;
  }
  // With the whole level covered, the key of the registers will do as long as samplers do not read
  // the level compressed.
  return keyOfItsOwn || !resource.IsReadCompressed(view.mip);
}

bool CanFastClear(const TargetView& view, const DepthStencilValue& value) {
  if (!view.resource->Has(LayoutFlag::HierDepth) || !CoversLevel(view)) return false;
  // If samplers read the level through its metadata, only depths of 0 and 1 and a stencil of 0
  // qualify. A plane that is not cleared does not count: a stencil clear to 0 passes whatever
  // `depth` holds.
  if (!view.resource->IsReadCompressed(view.mip)) return true;
  return (!value.planes.Has(DepthStencilPlane::Depth) || value.depth == 0 || value.depth == 1) &&
         (!value.planes.Has(DepthStencilPlane::Stencil) || value.stencil == 0);
}

void FastClear(PassRecorder& passes, const TargetView& view, const ClearColor& color) {
  constexpr u32 kClearedMask = 0;
  const HwlZuResource& resource = *view.resource;
  const MipLayout& mip = resource.Mip(view.mip);
  // Here only the keys of the view's slices are rewritten. The stored clear value stays as it is,
  // because other slices of the level may still refer to it. From slice 2 on, three slices of
  // 0x100 bytes are 0x300 bytes at offset 0x200.
  if (!CoversLevel(view)) {
    const MetadataRegion& keys = mip.compression;
    const u32 slices = SliceCountOf(view);
    if (slices == 0) return;
    FillMetadata(passes, resource.MetadataAddress(keys) + u64{view.firstSlice} * keys.sliceSize,
                 u64{slices} * keys.sliceSize, CompressionKeyOf(view, color));
    return;
  }
  const PackedElement packed = PackClearColor(color, view.format);
  StoreClearWords(passes.List(), view, 0, {packed[0], packed[1]});
  // Comes after the store, so that the reload finds the new value in memory.
  passes.List().Targets().ReloadClearValues(resource);
  if (resource.Has(LayoutFlag::Compression)) Fill(passes, view, mip.compression, CompressionKeyOf(view, color));
  if (resource.Has(LayoutFlag::ClearMask)) Fill(passes, view, mip.clearMask, kClearedMask);
}

// Writes only the words of the planes being cleared, since the other plane's tiles may still refer
// to its old value. Both planes together take one write, as their words are adjacent.
void StoreClearValue(HwlZuCmdList& list, const TargetView& view, const DepthStencilValue& value) {
  constexpr u32 kStencilWord = 0, kDepthWord = 1;
  const bool depth = value.planes.Has(DepthStencilPlane::Depth), stencil = value.planes.Has(DepthStencilPlane::Stencil);
  if (depth && stencil) {
    StoreClearWords(list, view, kStencilWord, {value.stencil, FloatBits(value.depth)});
  } else if (stencil) {
    StoreClearWords(list, view, kStencilWord, {value.stencil});
  } else if (depth) {
    StoreClearWords(list, view, kDepthWord, {FloatBits(value.depth)});
  }
  list.Targets().ReloadClearValues(*view.resource);
}

void FastClear(PassRecorder& passes, const TargetView& view, const DepthStencilValue& value) {
  const bool hasStencil = view.resource->HasStencilPlane();
  // A clear of both planes replaces the whole word. A clear of depth alone keeps the stencil bits,
  // and one of stencil alone keeps all the others. Without a stencil plane there is nothing to
  // keep for it.
  u32 keptBits = 0;
  if (!value.planes.Has(DepthStencilPlane::Depth)) keptBits |= ~kHierStencilBits;
  if (hasStencil && !value.planes.Has(DepthStencilPlane::Stencil)) keptBits |= kHierStencilBits;
  StoreClearValue(passes.List(), view, value);
  Fill(passes, view, view.resource->Mip(view.mip).hierDepth, ClearedHierDepthWord(value.depth, hasStencil), keptBits);
}

DepthClearMode SelectDepthClearMode(u32 settings, const TargetView& view, const DepthStencilValue& value,
                                    std::span<const ddi::Rect> rects) {
  using enum DepthClearMode;
  const HwlZuResource& resource = *view.resource;
  // Comes first because the other modes clear the whole view and would ignore the rectangles.
  if (!IsExactlyTheView(view, rects)) return Draw;
  const bool computeAllowed = resource.Has(LayoutFlag::ComputeDepthClears);
  if (resource.Has(LayoutFlag::HierDepth) && !kNoFastClears.Get(settings) && CanFastClear(view, value)) {
    if (kPreferFastDraws.Get(settings)) return FastDraw;
    if (kNoFastStencilClears.Get(settings) && value.planes == DepthStencilPlane::Stencil) {
      return computeAllowed ? Compute : Draw;
    }
    return Fast;
  }
  // Reached when the metadata cannot be cleared fast. A compute program would leave the separate
  // stencil metadata out of date, so that case is drawn even where compute clears are allowed.
  if (HasStencilMetadata(resource) || kNoFastClears.Get(settings)) return Draw;
  return computeAllowed ? Compute : Draw;
}

}  // namespace qor

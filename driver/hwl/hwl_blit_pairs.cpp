// The blit library's operations over two subresources, and the copy of a box into a box of another subresource,
// whole surfaces on the engine where the boxes allow it and through images otherwise.
#include <algorithm>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/blit/hwl/blit_tiling.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/device/blit_record.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// A word past TwoValues becomes OneValue, so the cast never makes a mode beyond the last one that
// the library is handed here.
BlitDepthReductionMode ReductionModeOf(u32 mode) {
  return mode <= ToUnderlying(BlitDepthReductionMode::TwoValues) ? BlitDepthReductionMode(mode)
                                                                 : BlitDepthReductionMode::OneValue;
}

bool IsBuffer(const Resource& resource) { return resource.Desc().dimension == ResourceDimension::Buffer; }
bool IsVolume(const Resource& resource) { return resource.Desc().dimension == ResourceDimension::Texture3D; }
bool IsMultisampled(const Resource& resource) { return resource.Desc().sampleCount > 1; }

BlitRect RectOf(const ddi::Box& box) { return {i32(box.left), i32(box.top), i32(box.right), i32(box.bottom)}; }

// Only the rows and columns are compared. The box's front and back are left out, because the
// region copy walks the slices itself.
bool CoversWhole(const ddi::Box& box, const SubresourceLayout& layout) {
  return box.left == 0 && box.top == 0 && box.right == layout.width && box.bottom == layout.height;
}

// Both boxes cover their subresources, of one extent, and every texel holds one sample.
bool CopiesWholeSurfaces(const Subresource& source, const Subresource& destination, const ddi::Box& sourceBox,
                         const ddi::Box& destinationBox, const RegionCopyRecord& record) {
  constexpr Flags<RegionCopyFlag> kInRows = RegionCopyFlag::LinearSource | RegionCopyFlag::LinearDestination;
  // Each box is held against its own layout first, so the equal widths and heights that follow
  // mean that the two subresources are of one size. A side in rows rules this path out even where
  // its box covers everything.
  return CoversWhole(sourceBox, source.Layout()) && CoversWhole(destinationBox, destination.Layout()) &&
         sourceBox.right - sourceBox.left == destinationBox.right - destinationBox.left &&
         sourceBox.bottom - sourceBox.top == destinationBox.bottom - destinationBox.top &&
         !record.flags.HasAny(kInRows) && !IsMultisampled(source.Owner()) && !IsMultisampled(destination.Owner());
}

// The addressing library's table entry for the resource's tile shape in the mode; none for a mode it has no entry of.
i32 TileIndexIn(const SurfaceAddressingClient& addressing, const Resource& resource, BlitTileMode mode) {
  // Not every library mode has a counterpart among the driver's tile modes, so the empty result
  // has to be caught before the lookup.
  const std::optional<TileMode> tileMode = BlitTileModeToTileMode(mode);
  return tileMode ? addressing.TileIndexOfTileWord(resource.Desc().tilingWord, *tileMode) : kNoTileIndex;
}

// A side in the record's rows: of the box's extent, one sample, one slice.
void DescribeRows(BlitSurface& surface, const Resource& resource, const ddi::Box& box, const RegionCopyRecord& record,
                  const SurfaceAddressingClient& addressing) {
  // The extent runs from the rows' origin to the box's far edge, not just across the box, because
  // the copy's window keeps the box's own coordinates. A box from 16 to 48 gives a width of 48,
  // and its window still starts at 16.
  surface.width = box.right;
  surface.height = box.bottom;
  surface.pitch = record.rowPitch;
  // Both pitches count elements, so their quotient is the rows in a slice: 16384 over 256 gives
  // 64. A row pitch of zero would divide by zero, and takes the box's bottom instead.
  surface.alignedHeight = record.rowPitch != 0 ? record.slicePitch / record.rowPitch : box.bottom;
  surface.depth = surface.sampleCount = 1;
  surface.fragmentCount = 0;
  surface.sliceOffset = 0;
  surface.tileBits = 0;
  // A buffer has a fixed linear entry, while a texture's rows look theirs up by the resource's
  // tiling word, which needs the mode set just before.
  surface.tileMode = IsBuffer(resource) ? BlitTileMode::LinearGeneral : BlitTileMode::LinearAligned;
  surface.tileIndex = IsBuffer(resource) ? kLinearTileIndex : TileIndexIn(addressing, resource, surface.tileMode);
}

// Two displayable surfaces of one tiling that the copy engine copies; they take the addressing library's entry for it.
bool SharesDisplayTiling(const BlitSurface& source, const BlitSurface& destination, const Resource& from,
                         const Resource& to, bool onCopyEngine) {
  // The modes compared are those of the final descriptions, so a side in rows must have been
  // described as rows before this is asked.
  return onCopyEngine && from.IsPrimary() && to.IsPrimary() && source.tileMode == destination.tileMode;
}

// A side that names no entry takes the one for the other side's tiling.
void ChooseTileIndices(BlitSurface& source, BlitSurface& destination, const Resource& from, const Resource& to,
                       bool sharedTiling, const SurfaceAddressingClient& addressing) {
  // Here both entries are replaced, even where the descriptions already named one. The lookups
  // below only fill gaps.
  if (sharedTiling) {
    source.tileIndex = TileIndexIn(addressing, from, source.tileMode);
    destination.tileIndex = TileIndexIn(addressing, to, destination.tileMode);
  }
  // The mode is borrowed from the other side, but the tiling word stays the resource's own. A side
  // whose lookup finds nothing keeps kNoTileIndex.
  if (source.tileIndex == kNoTileIndex) source.tileIndex = TileIndexIn(addressing, from, destination.tileMode);
  if (destination.tileIndex == kNoTileIndex) destination.tileIndex = TileIndexIn(addressing, to, source.tileMode);
}

// Near edges round down and far edges up, so the result always contains the given rectangle. With
// micro tiles 8 texels wide, columns 13 to 21 would become 8 to 24, and edges already on a tile
// border stay put.
BlitRect OutToMicroTiles(const BlitRect& rect) {
  return {i32(AlignDown(u32(rect.x0), kMicroTileWidth)), i32(AlignDown(u32(rect.y0), kMicroTileHeight)),
          i32(AlignUp(u32(rect.x1), kMicroTileWidth)), i32(AlignUp(u32(rect.y1), kMicroTileHeight))};
}

}  // namespace

RegionCopyWindows ChooseCopyWindows(const ddi::Box& sourceBox, const ddi::Box& destinationBox,
                                    const BlitSurface& source, const BlitSurface& destination, bool sharedTiling,
                                    bool coversDestination) {
  RegionCopyWindows windows{RectOf(sourceBox), RectOf(destinationBox)};
  // Each of these cases keeps the exact boxes. A copy that covers the destination has no partly
  // written tile at its border, and sides whose masks are laid out by different entries cannot
  // trade whole tiles with their masks.
  if (!sharedTiling || coversDestination || destination.fragmentMaskTileIndex != source.fragmentMaskTileIndex) {
    return windows;
  }
  // Each side is widened by its own sample count, so a single-sampled side keeps its exact box.
  if (source.sampleCount > 1) windows.source = OutToMicroTiles(windows.source);
  if (destination.sampleCount > 1) windows.destination = OutToMicroTiles(windows.destination);
  return windows;
}

// The destination comes first in the parameters, but the source fills the request's depth. Both
// are plain subresources, so swapped arguments would compile and reduce the wrong way.
BlitResult HwlBlitClient::RunPairOpB(Subresource& destination, Subresource& source, u32 mode) {
  return RunDepthReduction(
      {.mode = ReductionModeOf(mode), .depth = DescribeSurface(source), .target = DescribeSurface(destination)});
}

// The request's depth is the level before the target here, not the depth target itself.
BlitResult HwlBlitClient::RunPairOpC(Subresource& destination, Subresource& source, u32 mode) {
  return RunDepthReductionMip(
      {.mode = ReductionModeOf(mode), .depth = DescribeSurface(source), .target = DescribeSurface(destination)});
}

// The depth target takes the samples as they are, not as its metadata would compress them.
BlitResult HwlBlitClient::RunPairOpF(Subresource& destination, Subresource& source) {
  BlitSampleCopyRequest request{.first = DescribeSurface(source), .second = DescribeSurface(destination)};
  // The flag is cleared in the request's own description, so the subresource keeps its state.
  request.second.flags.Clear(BlitSurfaceFlag::DepthCompressed);
  return RunSampleCopy(request);
}

BlitResult HwlBlitClient::RunPairOpG(Subresource& first, Subresource& second) {
  // The expansion comes before the description, so that the request describes the surface as the
  // operation will read it. The cast is unchecked and relies on the subresource being an
  // HwlSubresource.
  static_cast<HwlSubresource&>(first).ExpandWhole();
  return RunStagedOperation({.source = DescribeSurface(first), .destination = DescribeSurface(second)});
}

BlitResult HwlBlitClient::RunPairOpH(const RotatedCopyRecord& record) {
  // Here the written side is expanded, again before it is described. Both of the record's pointers
  // are used unchecked, so the caller must have ruled out null.
  static_cast<HwlSubresource&>(*record.second).ExpandWhole();
  // The record's turn changes direction on the way: mode 2, a quarter turn clockwise, becomes 3
  // quarter turns the other way, mode 4 becomes 1, and half a turn stays 2.
  return RunRotatedBlit({.flags = RotatedBlitFlag::Flag3,
                         .source = DescribeSurface(*record.first),
                         .destination = DescribeSurface(*record.second),
                         .videoLayout = record.count,
                         .rotation = QuarterTurnsOf(record.mode)});
}

// Both sides are described once and then adjusted in place. The loop changes only their slice
// offsets and hands copies to the chosen request, so whatever else alters a surface has to happen
// before it.
bool HwlBlitClient::CopyRegionBoxes(Subresource& source, Subresource& destination, const ddi::Box& sourceBox,
                                    const ddi::Box& destinationBox, const RegionCopyRecord& record) {
  const Resource& from = source.Owner();
  const Resource& to = destination.Owner();
  const bool onCopyEngine = record.mode == RegionCopyMode::CopyEngine;
  const bool whole = CopiesWholeSurfaces(source, destination, sourceBox, destinationBox, record);
  // The copy engine takes boxes of any extent. On the main stream only whole surfaces go this way,
  // and partial boxes go through images.
  const bool byEngine = onCopyEngine || whole;
  // Rows of memory hold one sample a texel.
  const bool sourceRows = record.flags.Has(RegionCopyFlag::LinearSource);
  const bool destinationRows = record.flags.Has(RegionCopyFlag::LinearDestination);
  if ((sourceRows && IsMultisampled(from)) || (destinationRows && IsMultisampled(to))) return false;

  BlitSurface sourceSurface = DescribeSurface(source);
  BlitSurface destinationSurface = DescribeSurface(destination);
  const SurfaceAddressingClient& addressing = Device().Addressing();
  // The rows replace the subresource's own tiling, so this must precede the choice of tile
  // entries, which reads the mode and index of both sides.
  if (sourceRows) DescribeRows(sourceSurface, from, sourceBox, record, addressing);
  if (destinationRows) DescribeRows(destinationSurface, to, destinationBox, record, addressing);
  const bool sharedTiling = SharesDisplayTiling(sourceSurface, destinationSurface, from, to, onCopyEngine);
  ChooseTileIndices(sourceSurface, destinationSurface, from, to, sharedTiling, addressing);
  // Raw copy formats serve a single-sampled source, or two multisampled sides. Only a multisampled
  // source into a single-sampled destination keeps the formats that the descriptions gave.
  if (!IsMultisampled(from) || IsMultisampled(to)) {
    const FormatTable& formats = Device().Device().Formats();
    sourceSurface.format = GetCopyFormat(formats[source.Layout().format]);
    destinationSurface.format = GetCopyFormat(formats[destination.Layout().format]);
  }

  const bool predicated = record.flags.Has(RegionCopyFlag::Predicated);
  BlitSurfaceCopyRequest engineCopy{.path = onCopyEngine ? BlitPath::CopyEngine : BlitPath::Draw};
  engineCopy.flags.Set(BlitSurfaceCopyFlag::OnCpu, Device().Settings().cpuCopies);
  engineCopy.flags.Set(BlitSurfaceCopyFlag::Predicated, predicated);
  // Only this request carries the condition. The flag belongs to the copy engine, whose copies
  // never reach the image request.
  if (record.flags.Has(RegionCopyFlag::Conditional)) {
    engineCopy.flags.Set(BlitSurfaceCopyFlag::Conditional);
    engineCopy.condition = record.condition;
  }
  // Coverage is judged by the subresource's layout, since the destination's description may have
  // become rows of the box's extent by now.
  const RegionCopyWindows windows = ChooseCopyWindows(sourceBox, destinationBox, sourceSurface, destinationSurface,
                                                      sharedTiling, CoversWhole(destinationBox, destination.Layout()));
  // The requests keep spans over these two rectangles rather than values, so they must live until
  // the last slice is copied.
  const BlitRect fromRect = windows.source, toRect = windows.destination;
  // The copy engine copies parts of surfaces through windows; whole surfaces need none.
  if (!whole) {
    engineCopy.sourceRegions = {&fromRect, 1};
    engineCopy.destRegions = {&toRect, 1};
  }
  BlitCopyRequest imageCopy{.writeMask = kAllChannels};
  imageCopy.flags.Set(BlitCopyFlag::OnCpu, Device().Settings().cpuCopies);
  imageCopy.flags.Set(BlitCopyFlag::Predicated, predicated);
  // A side in rows is copied as it lies, whatever the layout of the other.
  imageCopy.flags.Set(BlitCopyFlag::KeepLayouts, sourceRows != destinationRows);
  imageCopy.sourceRects = {&fromRect, 1};
  imageCopy.destRects = {&toRect, 1};

  // A side that is no volume, or that lies in rows, keeps the slice offset of its description.
  const bool volumeFrom = IsVolume(from) && !sourceRows, volumeTo = IsVolume(to) && !destinationRows;
  // The source box alone sets the number of slices, and the destination's back is not read. Source
  // slices 2 to 5, the end excluded, into a destination front of 7 write slices 7, 8 and 9. An
  // empty range copies nothing and counts as success.
  for (u32 i = 0; sourceBox.front + i < sourceBox.back; ++i) {
    if (volumeFrom) sourceSurface.sliceOffset = sourceBox.front + i;
    if (volumeTo) destinationSurface.sliceOffset = destinationBox.front + i;
    BlitResult result;
    if (byEngine) {
      engineCopy.source = sourceSurface;
      engineCopy.destination = destinationSurface;
      result = RunSurfaceCopy(engineCopy, onCopyEngine ? BlitEngineSlot::SyncCopy : BlitEngineSlot::Main);
      // What the CPU cannot copy the GPU copies, on the main engine.
      if (result == BlitResult::NotSupported && engineCopy.flags.Has(BlitSurfaceCopyFlag::OnCpu)) {
        // The flag stays cleared for the remaining slices, so the CPU is not asked again for each.
        engineCopy.flags.Clear(BlitSurfaceCopyFlag::OnCpu);
        result = RunSurfaceCopy(engineCopy, BlitEngineSlot::Main);
      }
    } else {
      imageCopy.source = sourceSurface;
      imageCopy.destination = destinationSurface;
      result = RunImageCopy(imageCopy);
      // Only NotSupported earns a second try; another failure ends the copy.
      if (result == BlitResult::NotSupported && imageCopy.flags.Has(BlitCopyFlag::OnCpu)) {
        imageCopy.flags.Clear(BlitCopyFlag::OnCpu);
        result = RunImageCopy(imageCopy);
      }
    }
    // Slices copied before the failure stay written, so false does not mean an untouched
    // destination.
    if (result != BlitResult::Ok) return false;
  }
  return true;
}

namespace {

// A client without its library counts as none, so callers have one pointer to test.
HwlBlitClient* ClientOf(HwlDevice& device) {
  auto* client = static_cast<HwlBlitClient*>(device.Blits());
  return client && client->Library() ? client : nullptr;
}

}  // namespace

BlitResult HwlDevice::RunViewPair(const ViewPairRequest& request) {
  Subresource* first = request.first ? request.first->FirstSubresource() : nullptr;
  Subresource* second = request.second ? request.second->FirstSubresource() : nullptr;
  // A missing view leaves nothing to do and counts as success, whereas a missing client below is
  // reported as Invalid.
  if (!first || !second) return BlitResult::Ok;
  HwlBlitClient* client = ClientOf(*this);
  if (!client) return BlitResult::Invalid;
  // The flag turns the direction round. Without it the operation reads the second view and writes
  // the first. With it the second is copied over the first, and the operation then reads that copy
  // and writes back into the second.
  if (!request.flags.Has(ViewPairFlag::CopyFirst)) return client->RunPairOpG(*second, *first);
  BlitRecord copy{.destination = first,
                  .destinationBox = first->Layout().WholeBox(),
                  .source = second,
                  .sourceBox = second->Layout().WholeBox()};
  BlitResource(copy);
  return client->RunPairOpG(*first, *second);
}

BlitResult HwlDevice::RotateSubresource(const RotatedCopyRecord& record) {
  // RunPairOpH uses both pointers unchecked, so null has to stop here.
  if (!record.first || !record.second) return BlitResult::Invalid;
  HwlBlitClient* client = ClientOf(*this);
  return client ? client->RunPairOpH(record) : BlitResult::Invalid;
}

BlitResult HwlDevice::ClearAllocation(GpuAllocation& allocation, const ClearColorValue& value, u32 width, u32 height) {
  HwlBlitClient* client = ClientOf(*this);
  if (!client) return BlitResult::Invalid;
  if (HasUploadStreams()) {
    // The guard lives until the call has returned, so the clear is recorded on the upload stream
    // entirely under the stream lock.
    const LockGuard guard(Streams().StreamLock());
    return client->ClearAllocationRect(allocation, value, width, height, BlitEngineSlot::Upload);
  }
  return client->ClearAllocationRect(allocation, value, width, height, BlitEngineSlot::Main);
}

HResult HwlDevice::CopyRegionBoxes(Subresource& source, Subresource& destination, const ddi::Box& sourceBox,
                                   const ddi::Box& destinationBox, const RegionCopyRecord& record) {
  // A missing client and a slice that failed both come back as Fail, so the caller cannot tell
  // whether part of the destination was written.
  HwlBlitClient* client = ClientOf(*this);
  return client && client->CopyRegionBoxes(source, destination, sourceBox, destinationBox, record) ? HResult::Ok
                                                                                                   : HResult::Fail;
}

}  // namespace qor

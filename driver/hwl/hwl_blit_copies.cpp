// The GPU's copies between subresources: a memory move for raw buffer copies, the copy engine for linear system
// memory in step with the main stream, and a copy through images for everything else, slice by slice.
#include <algorithm>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/sync_object_mode.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/cmd_buffer.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

constexpr Flags<BindFlag> kFetchedBuffers = BindFlag::VertexBuffer | BindFlag::IndexBuffer | BindFlag::ConstantBuffer;
// What the GPU writes through its colour, depth or stream-output paths, whose caches a memory move does not see.
constexpr Flags<BindFlag> kWrittenByDraws =
    BindFlag::StreamOutput | BindFlag::RenderTarget | BindFlag::DepthStencil | BindFlag::UnorderedAccess;

bool IsBuffer(const Resource& resource) { return resource.Desc().dimension == ResourceDimension::Buffer; }
bool IsVolume(const Resource& resource) { return resource.Desc().dimension == ResourceDimension::Texture3D; }

u32 ElementBytes(const FormatInfo& format) { return std::max(format.bitsPerElement / 8, 1u); }

BlitRect RectOf(const ddi::Box& box) { return {i32(box.left), i32(box.top), i32(box.right), i32(box.bottom)}; }

// A raw buffer copy, one the settings keep on the memory mover, or one into memory that the GPU fetches from. A
// predicated buffer copy of any length moves as a dispatch: the image copies take no buffer, and the CPU's copy
// cannot read the predicate.
bool TakesMemoryMove(const BlitRecord& record, const SettingsBlock& settings) {
  const Resource& destination = record.destination->Owner();
  const u32 bytes = record.sourceBox.right - record.sourceBox.left;
  const bool buffer = IsBuffer(destination) && (record.flags.Has(BlitRecordFlag::Predicated) ||
                                                settings.alwaysUseMemoryMover || bytes <= settings.memoryMoverMaxBytes);
  return !settings.cpuCopies && record.flags.Has(BlitRecordFlag::Copy) &&
         !record.flags.Has(BlitRecordFlag::TileInBuffer) &&
         (buffer || destination.Desc().bindFlags.HasAny(kFetchedBuffers));
}

// Rows of plain memory seen as a linear surface: `width` by `height` elements starting `offset` bytes into the
// surface's memory, `rowPitch` bytes apart, `alignedHeight` rows to a slice. The images' reads and writes take the
// rows in the linear mode that has a table entry.
BlitSurface LinearRows(BlitSurface surface, u32 width, u32 height, u32 alignedHeight, u32 rowPitch, u64 offset,
                       u32 elementBytes, i32 linearTileIndex) {
  surface.width = width;
  surface.height = height;
  surface.pitch = rowPitch / elementBytes;
  surface.alignedHeight = alignedHeight;
  surface.depth = surface.sampleCount = 1;
  surface.fragmentCount = 0;
  surface.sliceOffset = 0;
  surface.memory.address += offset;
  surface.flags = {};
  surface.tileMode = BlitTileMode::LinearAligned;
  surface.tileIndex = linearTileIndex;
  surface.tileBits = 0;
  return surface;
}

// Of a source given as rows of plain memory: the rows of the staging chunk that the record names.
BlitSurface ExplicitRows(const BlitRecord& record, BlitSurface surface, u32 elementBytes, i32 linearTileIndex) {
  const SourceMemory& rows = *record.sourceMemory;
  const ddi::Box& box = record.sourceBox;
  return LinearRows(surface, box.right, box.bottom, box.bottom, rows.rowPitch, rows.offset, elementBytes,
                    linearTileIndex);
}

// The buffer's side of a tile copy: the tile's rows from the record's place in the buffer, each of the tile's full
// width, a volume's slices one after the other. The box, counted from the tile's corner, gives the extent.
BlitSurface BufferTileRows(BlitSurface surface, const ddi::Box& box, const BufferTile& tile, u32 elementBytes,
                           i32 linearTileIndex) {
  const u32 alignedHeight = tile.rowPitch != 0 ? std::max(tile.slicePitch / tile.rowPitch, box.bottom) : box.bottom;
  return LinearRows(surface, box.right, box.bottom, alignedHeight, tile.rowPitch, tile.offset, elementBytes,
                    linearTileIndex);
}

}  // namespace

// Boxes that overlap within one subresource are left to the CPU's copy, which walks them from the side that is
// written over first: a draw or a memory move would read what it has already written.
bool HwlBlitClient::CopyResourceRegion(const BlitRecord& given, BlitEngineSlot slot) {
  if (given.flags.Has(BlitRecordFlag::OverlapInPlace)) return false;
  BlitRecord record = given;
  if (!Device().IsPredicated()) record.flags.Clear(BlitRecordFlag::Predicated);
  const Resource& destination = record.destination->Owner();
  // A raw copy cannot turn colour into depth.
  if (destination.HasBind(BindFlag::DepthStencil) && !record.source->Owner().HasBind(BindFlag::DepthStencil)) {
    record.flags.Clear(BlitRecordFlag::Copy);
  }
  SyncObject*& semaphore = record.source->SyncObjectSlot();
  if (Device().SyncMode().EnsureResourceSyncObject(destination, semaphore)) return CopyInStep(record, *semaphore);
  if (TakesMemoryMove(record, Device().Settings())) return MoveMemory(record, slot);
  return CopyThroughImages(record, slot);
}

// The copy stream waits for the main stream, copies the whole source, and signals the source's semaphore.
bool HwlBlitClient::CopyInStep(const BlitRecord& record, SyncObject& semaphore) {
  const BlitSurfaceCopyRequest request{
      .flags = Device().Settings().cpuCopies ? BlitSurfaceCopyFlag::OnCpu : Flags<BlitSurfaceCopyFlag>(),
      .path = BlitPath::CopyEngine,
      .source = DescribeSurface(*record.source),
      .destination = DescribeSurface(*record.destination)};
  if (Failed(Device().SyncMode().SyncCopyAfterMain())) return false;
  const bool copied = RunSurfaceCopy(request, BlitEngineSlot::SyncCopy) == BlitResult::Ok;
  Device().SyncMode().SignalCopied(semaphore);
  return copied;
}

// The memory mover reads through no cache that the GPU's other writers fill, so they are written back first; memory
// that the prefetcher reads (index buffers) is also fenced for it.
bool HwlBlitClient::MoveMemory(const BlitRecord& record, BlitEngineSlot slot) {
  Subresource& destination = *record.destination;
  Subresource& source = *record.source;
  const Resource& to = destination.Owner();
  const Resource& from = source.Owner();
  if (!destination.Allocation() || !source.Allocation()) return false;
  const bool prefetched = IsReadByPrefetcher(to);
  const pm4::Stage stage = prefetched ? pm4::Stage::Executor : pm4::Stage::Prefetcher;
  CmdStream* stream = Context(slot) ? Context(slot)->Stream() : nullptr;
  if (!stream) return false;
  HwlCmdBuffer& commands = HwlCmdBuffer::From(*stream);
  if (!Device().StateTracker()) {
    const bool drawn = from.Desc().flags.Has(ResourceDescFlag::Primary) ||
                       from.Desc().bindFlags.HasAny(kWrittenByDraws) || to.Desc().bindFlags.HasAny(kWrittenByDraws) ||
                       to.Desc().bindFlags.HasAny(kFetchedBuffers | BindFlag::ShaderResource) ||
                       to.Desc().flags.Has(ResourceDescFlag::Primary);
    if (drawn) {
      commands.SyncCaches(stage, true);
    } else {
      commands.SyncCachesAfterFlushEvents(stage);
    }
    if (prefetched) commands.WriteSyncMarker();
  }
  const u64 sourceStart =
      source.Layout().offset +
      (record.flags.Has(BlitRecordFlag::RawSource) && record.sourceMemory ? record.sourceMemory->offset : 0);
  const bool predicated = record.flags.Has(BlitRecordFlag::Predicated);
  Flags<MemoryCopyFlag> flags;
  flags.Set(MemoryCopyFlag::OnPrefetcher, prefetched);
  flags.Set(MemoryCopyFlag::Predicated, predicated);
  return CopyMemory(*destination.Allocation(), destination.Layout().offset + record.destinationBox.left,
                    *source.Allocation(), sourceStart + record.sourceBox.left,
                    record.sourceBox.right - record.sourceBox.left, flags, MemoryMovePath(predicated), slot,
                    &destination, &source);
}

Flags<BlitCopyFlag> HwlBlitClient::ImageCopyFlags(const BlitRecord& record) const {
  using enum BlitCopyFlag;
  const FormatTable& formats = Device().Device().Formats();
  Flags<BlitCopyFlag> flags;
  flags.Set(Bilinear, record.flags.Has(BlitRecordFlag::Dxgi));
  flags.Set(Predicated, record.flags.Has(BlitRecordFlag::Predicated));
  flags.Set(OnCpu, Device().Settings().cpuCopies);
  flags.Set(MirrorX, record.flags.Has(BlitRecordFlag::MirrorX));
  flags.Set(MirrorY, record.flags.Has(BlitRecordFlag::MirrorY));
  flags.Set(Rotated, QuarterTurnsOf(record.rotation) != 0);
  if (record.flags.HasAny(BlitRecordFlag::ToFloat | BlitRecordFlag::FromFloat)) {
    flags.Set(SrgbRead, record.flags.Has(BlitRecordFlag::ToFloat));
    flags.Set(SrgbWrite, record.flags.Has(BlitRecordFlag::FromFloat));
  } else {
    const Subresource& named = record.flags.Has(BlitRecordFlag::RawSource) ? *record.destination : *record.source;
    const bool srgb = formats[named.Layout().format].Has(FormatFlag::Srgb);
    flags.Set(SrgbRead | SrgbWrite, record.flags.Has(BlitRecordFlag::Dxgi) && srgb);
  }
  return flags;
}

// Each slice of the destination box is one copy. A source given as plain rows takes the destination's format, and a
// raw copy moves each side's bits in a format of its element's size. The CPU copies what the library's draw does not
// carry whole: a filtered copy (its blend factors are not in the record), the stencil plane of a depth-stencil
// resource, and buffers.
bool HwlBlitClient::CopyThroughImages(const BlitRecord& record, BlitEngineSlot slot) {
  const FormatTable& formats = Device().Device().Formats();
  Subresource& destination = *record.destination;
  const FormatInfo& destinationFormat = formats[destination.Layout().format];
  const FormatInfo& sourceFormat = formats[record.source->Layout().format];
  constexpr Flags<FormatFlag> kDepthOrStencil = FormatFlag::Depth | FormatFlag::Stencil;
  // A tile copy moves the texels of the tiled side's format between its box and the tile's rows in the buffer.
  const bool tileCopy = record.flags.Has(BlitRecordFlag::TileInBuffer);
  const bool bufferRead = tileCopy && record.flags.Has(BlitRecordFlag::BufferIsSource);
  const bool bufferWritten = tileCopy && !bufferRead;
  if (tileCopy && !record.bufferTile) return false;
  if (record.flags.Has(BlitRecordFlag::Filtered) || destinationFormat.flags.HasAny(kDepthOrStencil) ||
      sourceFormat.flags.HasAny(kDepthOrStencil) || (IsBuffer(destination.Owner()) && !bufferWritten) ||
      (!record.flags.Has(BlitRecordFlag::RawSource) && !bufferRead && IsBuffer(record.source->Owner()))) {
    return false;
  }
  BlitCopyRequest request{.flags = ImageCopyFlags(record),
                          .source = DescribeSurface(*record.source),
                          .destination = DescribeSurface(destination),
                          .writeMask = kAllChannels,
                          .rotation = QuarterTurnsOf(record.rotation)};
  const bool rows = record.flags.Has(BlitRecordFlag::RawSource);
  if (rows) {
    if (!record.sourceMemory) return false;
    const i32 linear = Library()->Tiling().FindLinearTileIndex();
    request.source = ExplicitRows(record, request.source, ElementBytes(destinationFormat), linear);
    // The source's rows are laid out as they are, whatever the destination's layout.
    request.flags.Set(BlitCopyFlag::KeepLayouts);
  }
  if (record.flags.Has(BlitRecordFlag::Copy)) {
    request.destination.format = GetCopyFormat(destinationFormat);
    request.source.format = rows ? request.destination.format : GetCopyFormat(sourceFormat);
  } else if (rows) {
    request.source.format = request.destination.format;
  }
  if (bufferWritten) {
    request.destination.format =
        record.flags.Has(BlitRecordFlag::Copy) ? GetCopyFormat(sourceFormat) : request.source.format;
    request.destination = BufferTileRows(request.destination, record.destinationBox, *record.bufferTile,
                                         ElementBytes(sourceFormat), Library()->Tiling().FindLinearTileIndex());
  } else if (bufferRead) {
    request.source = BufferTileRows(request.source, record.sourceBox, *record.bufferTile,
                                    ElementBytes(destinationFormat), Library()->Tiling().FindLinearTileIndex());
    request.source.format = request.destination.format;
  }
  // The buffer's side is rows of plain memory, laid out as they are.
  if (tileCopy) request.flags.Set(BlitCopyFlag::KeepLayouts);
  BlitSurface* bufferSide = bufferWritten ? &request.destination : bufferRead ? &request.source : nullptr;
  const u64 firstBufferSlice = bufferSide ? bufferSide->memory.address : 0;
  const BlitRect from = RectOf(record.sourceBox), to = RectOf(record.destinationBox);
  request.sourceRects = {&from, 1};
  request.destRects = {&to, 1};
  const bool volumeTo = IsVolume(destination.Owner()), volumeFrom = !rows && IsVolume(record.source->Owner());
  // Into a shallower volume, a slice of the source past its depth is never read.
  const bool halvesDepth =
      volumeFrom && !record.flags.Has(BlitRecordFlag::Copy) && request.source.depth > request.destination.depth;
  for (u32 i = 0; record.destinationBox.front + i < record.destinationBox.back; ++i) {
    if (volumeTo) request.destination.sliceOffset = record.destinationBox.front + i;
    // A converting copy from a deeper volume reads every other slice of it.
    if (volumeFrom) {
      request.source.sliceOffset = halvesDepth ? 2 * request.destination.sliceOffset : record.sourceBox.front + i;
    }
    if (bufferSide) bufferSide->memory.address = firstBufferSlice + u64{i} * record.bufferTile->slicePitch;
    BlitResult result = RunImageCopy(request, slot);
    if (result == BlitResult::NotSupported && request.flags.Has(BlitCopyFlag::OnCpu)) {
      request.flags.Clear(BlitCopyFlag::OnCpu);
      result = RunImageCopy(request, slot);
    }
    if (result != BlitResult::Ok) return false;
  }
  return true;
}

// Rows of the same height on both sides. A destination box that starts past the left edge is reached by moving the
// destination's address, which only a buffer's single row allows.
bool HwlBlitClient::CopyRows(const BlitRecord& record, BlitEngineSlot slot, BlitPath path) {
  const ddi::Box& to = record.destinationBox;
  const ddi::Box& from = record.sourceBox;
  const bool rows = record.flags.Has(BlitRecordFlag::RawSource) && record.sourceMemory;
  if (!record.flags.Has(BlitRecordFlag::Copy) || to.bottom - to.top != from.bottom - from.top) return false;
  // The rows are copied upright: a turned copy is the images' to make.
  if (QuarterTurnsOf(record.rotation) != 0) return false;
  if ((to.left != 0 || from.left != 0) &&
      (from.top != 0 || from.bottom != 1 || !IsBuffer(record.destination->Owner()))) {
    return false;
  }
  // The library reads the source from its first row.
  if (!rows && from.top != 0) return false;
  const FormatInfo& format = Device().Device().Formats()[record.destination->Layout().format];
  const u32 elementBytes = ElementBytes(format);
  BlitRowCopyRequest request{.onCpu = Device().Settings().cpuCopies,
                             .path = path,
                             .source = DescribeSurface(*record.source),
                             .destination = DescribeSurface(*record.destination),
                             .firstRow = to.top,
                             .rowCount = to.bottom - to.top};
  request.source.format = request.destination.format = GetCopyFormat(format);
  request.destination.sliceOffset = to.front;
  request.destination.depth = 1;
  request.destination.width = request.source.width;
  request.destination.memory.address += u64{to.left} * elementBytes;
  if (rows) {
    request.source = ExplicitRows(record, request.source, elementBytes, Library()->Tiling().FindLinearTileIndex());
    request.source.memory.address += (from.left + u64{from.top} * request.source.pitch) * elementBytes;
    request.source.width = from.right - from.left;
    request.source.height = from.bottom - from.top;
    request.destination.width = request.source.width;
  } else {
    request.source.sliceOffset = from.front;
  }
  BlitResult result = RunRowCopy(request, slot);
  if (result == BlitResult::NotSupported && request.onCpu) {
    request.onCpu = false;
    result = RunRowCopy(request, slot);
  }
  return result == BlitResult::Ok;
}

}  // namespace qor

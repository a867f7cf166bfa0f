// Copies between subresources, the CPU's way of doing them and the memory mover's for tiled memory, which also fills
// it, and the question whether a subresource is being read.
#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <optional>
#include <span>

#include "driver/blit/client/blit_client.h"
#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/cpu_box.h"
#include "driver/device/resource.h"
#include "driver/device/tiles/tile_record.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/front/ddi_device.h"
#include "driver/front/settings/settings_block.h"

namespace qor {
namespace {

bool SameAspects(const FormatInfo& a, const FormatInfo& b) {
  return a.Has(FormatFlag::Depth) == b.Has(FormatFlag::Depth) &&
         a.Has(FormatFlag::Stencil) == b.Has(FormatFlag::Stencil);
}

Flags<LockFlag> MapLock(const Subresource& subresource) {
  Flags<LockFlag> lock;
  lock.Set(LockFlag::Tiled, subresource.Layout().IsTiled());
  return lock;
}

}  // namespace

// A source that holds one full clear is the clear: when the formats agree, clearing the destination box with the
// same value gives the same bytes without reading the source. The value is only the same in the format it was
// cleared in.
bool CoreDevice::TryBlitAsClear(const BlitRecord& record) {
  const Subresource& source = *record.source;
  const Subresource& destination = *record.destination;
  const FormatTable& formats = Device().Formats();
  const FormatInfo& to = formats[destination.Layout().format];
  const FormatInfo& from = formats[source.Layout().format];
  const bool shortcut = source.Usage() == UsageState::ClearedInFull && !record.flags.HasAny(kConvertingBlit) &&
                        !to.Has(FormatFlag::BlockCompressed) && SameAspects(to, from) &&
                        source.LastClearFormat() == destination.Layout().format;
  if (!shortcut) return false;
  ClearRecord clear;
  clear.flags.Set(ClearFlag::Predicated, IsPredicated() && record.flags.Has(BlitFlag::Predicated));
  clear.boxes = &record.destinationBox;
  clear.boxCount = 1;
  clear.format = destination.Layout().format;
  if (!to.Has(FormatFlag::Depth) && !to.Has(FormatFlag::Stencil)) {
    clear.values = source.LastClearValue();
  } else {
    clear.values[0] = source.LastClearValue()[0];
    clear.values[1] = source.LastClearValue()[1];
    Flags<DepthStencilAspect> aspects;
    aspects.Set(DepthStencilAspect::Depth, to.Has(FormatFlag::Depth));
    aspects.Set(DepthStencilAspect::Stencil, to.Has(FormatFlag::Stencil));
    clear.values[2] = aspects.Bits();
  }
  record.destination->Clear(clear);
  return true;
}

void CoreDevice::BlitResource(BlitRecord& record) {
  MarkBoundOutputsWritten();
  // The buffer of a tile copy holds the tile in its rows, which no clear of the buffer describes.
  if (!record.flags.Has(BlitFlag::TileInBuffer) && TryBlitAsClear(record)) return;
  // Both boxes count elements of the one format that the copy keeps.
  const bool toBuffer = record.flags.Has(BlitFlag::TileInBuffer) && !record.flags.Has(BlitFlag::BufferIsSource);
  const DxgiFormat format = toBuffer ? record.source->Layout().format : record.destination->Layout().format;
  const bool sourceInDestinationFormat = record.flags.HasAny(BlitFlag::RawSource | BlitFlag::BufferIsSource);
  record.destinationBox = ConvertBoxToBlocks(format, record.destinationBox);
  record.sourceBox = ConvertBoxToBlocks(sourceInDestinationFormat || toBuffer ? format : record.source->Layout().format,
                                        record.sourceBox);
  record.source->MarkUsed();
  if (!IsPredicated()) record.flags.Clear(BlitFlag::Predicated);
  (void)CopySurfaceRegion(record);
  record.destination->SetUsageState(UsageState::Used);
}

namespace {

// The tile's rows in a mapping of the buffer.
Mapping AtBufferTile(const Mapping& buffer, const BufferTile& tile) {
  if (!buffer.data) return {};
  return {static_cast<std::byte*>(buffer.data) + tile.offset, tile.rowPitch, u32(kTileBytes)};
}

// Where the rows of a box lie in GPU memory, for surfaces whose elements lie in rows.
struct MemoryRows {
  GpuAllocation* allocation = nullptr;
  u64 offset = 0;  // of element (0, 0, 0)
  u64 rowPitch = 0;
  u64 slicePitch = 0;

  u64 At(const ddi::Box& corner, u32 row, u32 slice, u32 elementBytes) const {
    return offset + (corner.front + u64(slice)) * slicePitch + (corner.top + u64(row)) * rowPitch +
           u64(corner.left) * elementBytes;
  }
};

std::optional<MemoryRows> RowsOf(const Subresource& subresource) {
  const SubresourceLayout& layout = subresource.Layout();
  if (layout.IsTiled() || !subresource.Allocation()) return std::nullopt;
  return MemoryRows{subresource.Allocation(), layout.offset, layout.rowPitch, layout.sliceSize};
}

std::optional<MemoryRows> BufferTileRows(const Subresource& buffer, const BufferTile& tile) {
  std::optional<MemoryRows> rows = RowsOf(buffer);
  if (rows) *rows = {rows->allocation, rows->offset + tile.offset, tile.rowPitch, kTileBytes};
  return rows;
}

std::optional<MemoryRows> DestinationRows(const BlitRecord& record) {
  const bool toBuffer = record.flags.Has(BlitFlag::TileInBuffer) && !record.flags.Has(BlitFlag::BufferIsSource);
  return toBuffer && record.bufferTile ? BufferTileRows(*record.destination, *record.bufferTile)
                                       : RowsOf(*record.destination);
}

// A raw source is a chunk of the staging buffer, which a GPU copy reaches only through the buffer's subresource.
std::optional<MemoryRows> SourceRows(const BlitRecord& record) {
  if (!record.source) return std::nullopt;
  if (record.flags.Has(BlitFlag::TileInBuffer) && record.flags.Has(BlitFlag::BufferIsSource)) {
    return record.bufferTile ? BufferTileRows(*record.source, *record.bufferTile) : std::nullopt;
  }
  std::optional<MemoryRows> rows = RowsOf(*record.source);
  if (rows && record.flags.Has(BlitFlag::RawSource)) {
    if (!record.sourceMemory) return std::nullopt;
    *rows = {rows->allocation, rows->offset + record.sourceMemory->offset, record.sourceMemory->rowPitch, 0};
  }
  return rows;
}

}  // namespace

// Each row is one move of the command processor's memory mover, which sees the memory that the tiles are mapped to.
// A tiled layout has no rows to move, and rows that overlap may not be moved in order: those copies fail aloud.
HResult CoreDevice::CopyTiledRegion(const BlitRecord& record) {
  const std::optional<MemoryRows> to = DestinationRows(record);
  const std::optional<MemoryRows> from = SourceRows(record);
  if (!to || !from || record.flags.Has(BlitFlag::OverlapInPlace)) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  const bool toBuffer = record.flags.Has(BlitFlag::TileInBuffer) && !record.flags.Has(BlitFlag::BufferIsSource);
  const Subresource& formatted = toBuffer ? *record.source : *record.destination;
  const u32 elementBytes = std::max(Device().Formats()[formatted.Layout().format].bitsPerElement / 8, 1u);
  const ddi::Box& box = record.destinationBox;
  if (box.right <= box.left || box.bottom <= box.top || box.back <= box.front) return HResult::Ok;
  const u32 rowBytes = (box.right - box.left) * elementBytes;
  Flags<MemoryCopyFlag> flags;
  flags.Set(MemoryCopyFlag::Predicated, record.flags.Has(BlitFlag::Predicated));
  for (u32 slice = 0; slice < box.back - box.front; ++slice) {
    for (u32 row = 0; row < box.bottom - box.top; ++row) {
      const bool moved =
          Blits()->CopyMemory(*to->allocation, to->At(box, row, slice, elementBytes), *from->allocation,
                              from->At(record.sourceBox, row, slice, elementBytes), rowBytes, flags,
                              BlitPath::MemoryMover, BlitEngineSlot::Main, record.destination, record.source);
      if (!moved) return HResult::Fail;
    }
  }
  return HResult::Ok;
}

namespace {

// What the memory mover writes for a fill: a byte or a dword, repeated.
struct FillPattern {
  u32 value = 0;
  bool dwords = false;
};

// A run of elements repeats in a byte or a dword pattern when every byte, or every dword, that it lays down is alike.
std::optional<FillPattern> FillPatternOf(const FormatInfo& format, const Rgba& value) {
  constexpr u32 kDwordBytes = sizeof(u32);
  std::array<std::byte, sizeof(Rgba)> element{};
  const u32 elementBytes = format.bitsPerElement / 8;
  if (format.bitsPerElement % 8 != 0 || elementBytes == 0 || elementBytes > element.size()) return std::nullopt;
  format.Pack(value, element.data());
  const auto byteAt = [&](u32 offset) { return element[offset % elementBytes]; };
  const auto repeatsEvery = [&](u32 unit) {
    for (u32 offset = 0; offset < std::lcm(unit, elementBytes); ++offset) {
      if (byteAt(offset) != byteAt(offset % unit)) return false;
    }
    return true;
  };
  if (repeatsEvery(1)) return FillPattern{u32(element[0]), false};
  if (!repeatsEvery(kDwordBytes)) return std::nullopt;
  std::array<std::byte, kDwordBytes> dword{};
  for (u32 offset = 0; offset < kDwordBytes; ++offset) dword[offset] = byteAt(offset);
  return FillPattern{std::bit_cast<u32>(dword), true};
}

}  // namespace

// Each row is one fill of the memory mover. A value that repeats in no byte or dword pattern, or a row of dwords that
// does not start and end on a dword, fails aloud.
HResult CoreDevice::FillTiledRegions(Subresource& subresource, const ClearRecord& record) {
  const std::optional<MemoryRows> rows = RowsOf(subresource);
  const FormatInfo& format = Device().Formats()[record.format];
  Rgba value;
  for (u32 channel = 0; channel < 4; ++channel) value[channel] = std::bit_cast<float>(record.values[channel]);
  const std::optional<FillPattern> pattern = FillPatternOf(format, value);
  const u32 elementBytes = format.bitsPerElement / 8;
  const SubresourceLayout& layout = subresource.Layout();
  const ddi::Box whole{0, 0, 0, layout.width, layout.height, std::max(layout.depth, 1u)};
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  const auto fits = [&](const ddi::Box& box) {
    const u64 rowBytes = u64(box.right - box.left) * elementBytes;
    return !pattern->dwords || (rows->At(box, 0, 0, elementBytes) % 4 == 0 && rows->rowPitch % 4 == 0 &&
                                rows->slicePitch % 4 == 0 && rowBytes % 4 == 0);
  };
  if (!rows || !pattern || !std::ranges::all_of(boxes, fits)) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  Flags<FillFlag> flags;
  flags.Set(FillFlag::Predicated, record.flags.Has(ClearFlag::Predicated));
  flags.Set(FillFlag::Dwords, pattern->dwords);
  for (const ddi::Box& box : boxes) {
    const u32 rowBytes = (box.right - box.left) * elementBytes;
    const u32 count = pattern->dwords ? rowBytes / 4 : rowBytes;
    for (u32 slice = 0; slice < box.back - box.front; ++slice) {
      for (u32 row = 0; row < box.bottom - box.top; ++row) {
        const bool filled =
            Blits()->FillMemory(*rows->allocation, rows->At(box, row, slice, elementBytes), pattern->value, count,
                                flags, BlitPath::MemoryMover, BlitEngineSlot::Main, &subresource);
        if (!filled) return HResult::Fail;
      }
    }
  }
  return HResult::Ok;
}

HResult CoreDevice::CpuCopyRegion(const BlitRecord& record) {
  Subresource& destination = *record.destination;
  if (destination.Owner().IsTiled() || (record.source && record.source->Owner().IsTiled())) {
    return CopyTiledRegion(record);
  }
  const bool tileCopy = record.flags.Has(BlitFlag::TileInBuffer) && record.bufferTile;
  const bool fromBuffer = tileCopy && record.flags.Has(BlitFlag::BufferIsSource);
  Mapping target = destination.Map(MapLock(destination));
  if (tileCopy && !fromBuffer) target = AtBufferTile(target, *record.bufferTile);
  Mapping origin;
  bool sourceMapped = false;
  if (fromBuffer) {
    origin = AtBufferTile(record.source->Map(MapLock(*record.source)), *record.bufferTile);
    sourceMapped = true;
  } else if (record.flags.Has(BlitFlag::RawSource) && record.sourceMemory) {
    origin = {reinterpret_cast<void*>(record.sourceMemory->cpuAddress), record.sourceMemory->rowPitch, 0};
  } else if (record.source == &destination) {
    origin = target;
  } else {
    origin = record.source->Map(MapLock(*record.source));
    sourceMapped = true;
  }
  HResult result = HResult::Fail;
  if (target.data && origin.data) {
    const Subresource& formatted = tileCopy && !fromBuffer ? *record.source : destination;
    const FormatInfo& format = Device().Formats()[formatted.Layout().format];
    CpuCopyBox(format,
               {static_cast<std::byte*>(target.data), record.destinationBox, target.rowPitch, target.depthPitch},
               {static_cast<const std::byte*>(origin.data), record.sourceBox, origin.rowPitch, origin.depthPitch},
               record.flags.Has(BlitFlag::OverlapInPlace));
    result = HResult::Ok;
  }
  if (sourceMapped) record.source->Unmap();
  destination.Unmap();
  return result;
}

bool CoreDevice::FillFirstWord(GpuAllocation& allocation, Flags<FillFlag> flags) {
  const bool onUploadEngine = Device().IsThreadSafe() && Settings().secondaryStreamsEnable && !IsShared();
  if (onUploadEngine && UploadHelper()) return UploadHelper()->FillFirstWord(allocation, flags);
  return Blits()->FillMemory(allocation, 0, 0, sizeof(u32), flags, BlitPath::MemoryMover, BlitEngineSlot::Upload);
}

namespace {

bool IsFirstSubresourceOf(const Resource* buffer, const Subresource& subresource) {
  return buffer && buffer->SubresourceCount() != 0 && &buffer->SubresourceAt(0) == &subresource;
}

}  // namespace

bool CoreDevice::IsBoundInStage(StageCode stage, const Subresource& subresource) const {
  const Resource& resource = subresource.Owner();
  const StageBindings& bindings = Bindings().Stage(stage);
  if (resource.HasBind(BindFlag::ShaderResource)) {
    for (const ViewObject* view : bindings.resourceViews.Used()) {
      if (view && view->CoversSubresource(subresource)) return true;
    }
    return false;
  }
  if (resource.HasBind(BindFlag::ConstantBuffer)) {
    for (const ConstantBufferBinding& binding : bindings.constantBuffers.Used()) {
      if (IsFirstSubresourceOf(binding.buffer, subresource)) return true;
    }
  }
  return false;
}

bool CoreDevice::IsBoundForRead(const Subresource& subresource) const {
  const Resource& resource = subresource.Owner();
  for (StageCode stage : {StageCode::Pixel, StageCode::Vertex, StageCode::Geometry}) {
    if (IsBoundInStage(stage, subresource)) return true;
  }
  if (resource.HasBind(BindFlag::IndexBuffer) && IsFirstSubresourceOf(Bindings().indexBuffer.buffer, subresource)) {
    return true;
  }
  if (resource.HasBind(BindFlag::VertexBuffer)) {
    for (const BufferBinding& binding : Bindings().vertexBuffers.Used()) {
      if (IsFirstSubresourceOf(binding.buffer, subresource)) return true;
    }
  }
  for (StageCode stage : {StageCode::Hull, StageCode::Domain, StageCode::Compute}) {
    if (IsBoundInStage(stage, subresource)) return true;
  }
  return false;
}

}  // namespace qor

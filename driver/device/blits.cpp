// Copies between subresources, the CPU's way of doing them and the memory mover's for tiled memory, which also fills
// it, and the question whether a subresource is being read.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <vector>

#include "driver/blit/core/blit_surface.h"
#include "driver/device/blit_client/blit_client.h"
#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/cpu_box.h"
#include "driver/device/resource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/device/tiles/tile_record.h"
#include "driver/device/view_object.h"
#include "driver/formats/addressing/tile_mode.h"
#include "driver/formats/format_table.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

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
// cleared in, and a depth and stencil value only where the destination clears as a depth-stencil target: any other
// resource (the staging copy that a map of a depth target reads) is cleared on the CPU as a colour, and no depth
// format packs as one.
bool CoreDevice::TryBlitAsClear(const BlitRecord& record) {
  const Subresource& source = *record.source;
  const Subresource& destination = *record.destination;
  const FormatTable& formats = Device().Formats();
  const FormatInfo& to = formats[destination.Layout().format];
  const FormatInfo& from = formats[source.Layout().format];
  const bool depthOrStencil = to.flags.HasAny(FormatFlag::Depth | FormatFlag::Stencil);
  const bool shortcut = source.Usage() == UsageState::ClearedInFull && !record.flags.HasAny(kConvertingBlit) &&
                        !to.Has(FormatFlag::BlockCompressed) && SameAspects(to, from) &&
                        source.LastClearFormat() == destination.Layout().format &&
                        (!depthOrStencil || destination.Owner().HasBind(BindFlag::DepthStencil));
  if (!shortcut) return false;
  ClearRecord clear;
  clear.flags.Set(ClearFlag::Predicated, IsPredicated() && record.flags.Has(BlitRecordFlag::Predicated));
  clear.boxes = &record.destinationBox;
  clear.boxCount = 1;
  clear.format = destination.Layout().format;
  if (!depthOrStencil) {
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
  if (!record.flags.Has(BlitRecordFlag::TileInBuffer) && TryBlitAsClear(record)) return;
  // Both boxes count elements of the one format that the copy keeps.
  const bool toBuffer =
      record.flags.Has(BlitRecordFlag::TileInBuffer) && !record.flags.Has(BlitRecordFlag::BufferIsSource);
  const DxgiFormat format = toBuffer ? record.source->Layout().format : record.destination->Layout().format;
  const bool sourceInDestinationFormat =
      record.flags.HasAny(BlitRecordFlag::RawSource | BlitRecordFlag::BufferIsSource);
  record.destinationBox = ConvertBoxToBlocks(format, record.destinationBox);
  record.sourceBox = ConvertBoxToBlocks(sourceInDestinationFormat || toBuffer ? format : record.source->Layout().format,
                                        record.sourceBox);
  record.source->MarkUsed();
  if (!IsPredicated()) record.flags.Clear(BlitRecordFlag::Predicated);
  // A copy that could not be recorded is reported; one that is not built has been already.
  const HResult copied = CopySurfaceRegion(record);
  if (Failed(copied) && copied != HResult::NotImplemented) Device().SetError(copied);
  record.destination->SetUsageState(UsageState::Used);
}

namespace {

// The tile's rows in a mapping of the buffer.
Mapping AtBufferTile(const Mapping& buffer, const BufferTile& tile) {
  if (!buffer.data) return {};
  return {static_cast<std::byte*>(buffer.data) + tile.offset, tile.rowPitch, tile.slicePitch};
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
  if (rows) *rows = {rows->allocation, rows->offset + tile.offset, tile.rowPitch, tile.slicePitch};
  return rows;
}

std::optional<MemoryRows> DestinationRows(const BlitRecord& record) {
  const bool toBuffer =
      record.flags.Has(BlitRecordFlag::TileInBuffer) && !record.flags.Has(BlitRecordFlag::BufferIsSource);
  return toBuffer && record.bufferTile ? BufferTileRows(*record.destination, *record.bufferTile)
                                       : RowsOf(*record.destination);
}

// A raw source is a chunk of the staging buffer, which a GPU copy reaches only through the buffer's subresource.
std::optional<MemoryRows> SourceRows(const BlitRecord& record) {
  if (!record.source) return std::nullopt;
  if (record.flags.Has(BlitRecordFlag::TileInBuffer) && record.flags.Has(BlitRecordFlag::BufferIsSource)) {
    return record.bufferTile ? BufferTileRows(*record.source, *record.bufferTile) : std::nullopt;
  }
  std::optional<MemoryRows> rows = RowsOf(*record.source);
  if (rows && record.flags.Has(BlitRecordFlag::RawSource)) {
    if (!record.sourceMemory) return std::nullopt;
    *rows = {rows->allocation, rows->offset + record.sourceMemory->offset, record.sourceMemory->rowPitch, 0};
  }
  return rows;
}

struct RowMove {
  GpuAllocation* to = nullptr;
  u64 toOffset = 0;
  GpuAllocation* from = nullptr;
  u64 fromOffset = 0;
  u32 bytes = 0;
};

// A row that overlaps itself within one allocation is moved in pieces no longer than the distance between source and
// destination, from the end that the copy writes over first, so that every piece is read before anything lands on it.
bool MoveRow(BlitClient& blits, const RowMove& move, Flags<MemoryCopyFlag> flags, BlitEngineSlot slot,
             TrackedSubresource* destination, TrackedSubresource* source) {
  const bool oneAllocation = move.to == move.from;
  const u64 distance =
      move.toOffset > move.fromOffset ? move.toOffset - move.fromOffset : move.fromOffset - move.toOffset;
  if (oneAllocation && distance == 0) return true;
  const u64 piece = oneAllocation ? std::min<u64>(distance, move.bytes) : move.bytes;
  const bool fromTheEnd = oneAllocation && move.toOffset > move.fromOffset;
  for (u64 done = 0; done < move.bytes; done += piece) {
    const u64 bytes = std::min<u64>(piece, move.bytes - done);
    const u64 start = fromTheEnd ? move.bytes - done - bytes : done;
    if (!blits.CopyMemory(*move.to, move.toOffset + start, *move.from, move.fromOffset + start, u32(bytes), flags,
                          MemoryMovePath(flags.Has(MemoryCopyFlag::Predicated)), slot, destination, source)) {
      return false;
    }
  }
  return true;
}

// Of the staging rows that two tiled layouts meet in.
constexpr u32 kElementAlignment = 16;

// The raw element of a size: a copy in it moves the bits of any format unchanged.
std::optional<BlitFormat> RawFormatOf(u32 elementBytes) {
  switch (elementBytes) {
    case 1: return BlitFormat::R8Uint;
    case 2: return BlitFormat::R16Uint;
    case 4: return BlitFormat::R32Uint;
    case 8: return BlitFormat::R32G32Uint;
    case 16: return BlitFormat::R32G32B32A32Uint;
    default: return std::nullopt;
  }
}

// A box of rows of plain memory, from its first element, as the blit library's dispatches read and write it.
std::optional<BlitSurface> RowsAsSurface(const MemoryRows& rows, const ddi::Box& box, BlitFormat format,
                                         u32 elementBytes, Subresource* subresource) {
  if (rows.rowPitch % elementBytes != 0) return std::nullopt;
  const u32 width = box.right - box.left, height = box.bottom - box.top;
  return BlitSurface{.memory = {rows.allocation, rows.allocation->GetGpuAddress() + rows.At(box, 0, 0, elementBytes)},
                     .subresource = subresource,
                     .width = width,
                     .height = height,
                     .pitch = u32(rows.rowPitch / elementBytes),
                     .alignedHeight = height,
                     .sampleCount = 1,
                     .format = format,
                     .tileIndex = kLinearTileIndex};
}

}  // namespace

// Two tiled layouts meet in rows of staging memory. Each piece of the box lies there whole before any of it is
// written, and the pieces are taken from the side that an overlapping copy writes over first, as the CPU's copy walks
// its rows and its slices. A volume's slices are copied one at a time, each a slice of an array in its own tiling.
HResult CoreDevice::CopyBetweenTiledSurfaces(const BlitRecord& record) {
  Subresource& destination = *record.destination;
  Subresource& source = *record.source;
  const u32 elementBytes = std::max(Device().Formats()[destination.Layout().format].bitsPerElement / 8, 1u);
  const std::optional<BlitFormat> format = RawFormatOf(elementBytes);
  const ddi::Box& box = record.destinationBox;
  const u32 width = box.right - box.left, rows = box.bottom - box.top;
  StagingBuffer* staging = CopyHelper().Buffer(EngineType::Main);
  const u32 rowsPerPiece = staging ? std::min(rows, staging->Size() / (width * elementBytes)) : 0;
  const auto isVolume = [](const Subresource& side) {
    return side.Owner().Desc().dimension == ResourceDimension::Texture3D;
  };
  const u32 slices = box.back - box.front;
  if (!format || rowsPerPiece == 0 || (slices != 1 && !(isVolume(destination) && isVolume(source)))) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  BlitSurface to = Blits()->DescribeSubresource(destination), from = Blits()->DescribeSubresource(source);
  to.format = from.format = *format;
  const bool overlap = record.flags.Has(BlitRecordFlag::OverlapInPlace);
  const bool slicesUp = overlap && record.sourceBox.front < box.front;
  for (u32 i = 0; i < slices; ++i) {
    const u32 slice = slicesUp ? slices - 1 - i : i;
    if (isVolume(destination)) {
      to.depth = 1;
      to.sliceOffset = box.front + slice;
    }
    if (isVolume(source)) {
      from.depth = 1;
      from.sliceOffset = record.sourceBox.front + slice;
    }
    QOR_TRY(CopySliceBetweenTiledSurfaces(record, to, from, rowsPerPiece));
  }
  return HResult::Ok;
}

HResult CoreDevice::CopySliceBetweenTiledSurfaces(const BlitRecord& record, BlitSurface& to, BlitSurface& from,
                                                  u32 rowsPerPiece) {
  const u32 elementBytes = std::max(Device().Formats()[record.destination->Layout().format].bitsPerElement / 8, 1u);
  const BlitFormat format = to.format;
  const ddi::Box& box = record.destinationBox;
  const u32 width = box.right - box.left, rows = box.bottom - box.top;
  StagingBuffer* staging = CopyHelper().Buffer(EngineType::Main);
  Subresource& stagingMemory = staging->GetResource()->SubresourceAt(0);
  const bool rowsUp = record.flags.Has(BlitRecordFlag::OverlapInPlace) && record.sourceBox.top < box.top;
  const bool predicated = record.flags.Has(BlitRecordFlag::Predicated);
  for (u32 done = 0; done < rows; done += rowsPerPiece) {
    const u32 pieceRows = std::min(rowsPerPiece, rows - done);
    const u32 first = rowsUp ? rows - done - pieceRows : done;
    SourceMemory chunk;
    QOR_TRY(staging->Reserve(EngineType::Main, pieceRows * width * elementBytes, kElementAlignment, chunk));
    const MemoryRows memory{stagingMemory.Allocation(), stagingMemory.Layout().offset + chunk.offset,
                            u64{width} * elementBytes, 0};
    std::optional<BlitSurface> plain =
        RowsAsSurface(memory, {0, 0, 0, width, pieceRows, 1}, format, elementBytes, &stagingMemory);
    const BlitRect piece = plain->Extent();
    const BlitRect fromRect{i32(record.sourceBox.left), i32(record.sourceBox.top + first),
                            i32(record.sourceBox.left + width), i32(record.sourceBox.top + first + pieceRows)};
    const BlitRect toRect{i32(box.left), i32(box.top + first), i32(box.right), i32(box.top + first + pieceRows)};
    if (Blits()->CopyRectangle(*plain, piece, from, fromRect, predicated) != BlitResult::Ok ||
        Blits()->CopyRectangle(to, toRect, *plain, piece, predicated) != BlitResult::Ok) {
      return HResult::Fail;
    }
  }
  return HResult::Ok;
}

// A tiled layout keeps its elements in the order of its tiles, which a dispatch of the blit library reads or writes
// through an image descriptor while it walks the rows of the other side. A volume is copied slice by slice, each
// described as a slice of an array in the volume's own tiling: the tiling's addressing places the element of every
// slice, whether the slice has tiles of its own or, in a thick tiling, shares them with its neighbours.
HResult CoreDevice::CopyTiledSurface(const BlitRecord& record, BlitEngineSlot slot) {
  Subresource& destination = *record.destination;
  const bool toTiles = destination.Layout().IsTiled();
  if (toTiles && record.source && record.source->Layout().IsTiled() && !record.flags.Has(BlitRecordFlag::RawSource)) {
    return CopyBetweenTiledSurfaces(record);
  }
  Subresource& tiled = toTiles ? destination : *record.source;
  const std::optional<MemoryRows> rows = toTiles ? SourceRows(record) : DestinationRows(record);
  const u32 elementBytes = std::max(Device().Formats()[tiled.Layout().format].bitsPerElement / 8, 1u);
  const std::optional<BlitFormat> format = RawFormatOf(elementBytes);
  const ddi::Box& box = record.destinationBox;
  const ddi::Box& tiledBox = toTiles ? record.destinationBox : record.sourceBox;
  const ddi::Box& rowsBox = toTiles ? record.sourceBox : record.destinationBox;
  const bool flat = box.back - box.front == 1 && std::max(tiled.Layout().alignedDepth, 1u) == 1;
  const bool volume = tiled.Owner().Desc().dimension == ResourceDimension::Texture3D;
  const bool rawRows = record.flags.Has(BlitRecordFlag::RawSource) && box.back - box.front != 1;
  if (!rows || !format || !(flat || volume) || rawRows ||
      (record.source && record.source->Layout().IsTiled() == toTiles)) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  const BlitRect imageRect{i32(tiledBox.left), i32(tiledBox.top), i32(tiledBox.right), i32(tiledBox.bottom)};
  const bool predicated = record.flags.Has(BlitRecordFlag::Predicated);
  for (u32 slice = 0; slice < box.back - box.front; ++slice) {
    ddi::Box rowsSlice = rowsBox;
    rowsSlice.front += slice;
    std::optional<BlitSurface> plain =
        RowsAsSurface(*rows, rowsSlice, *format, elementBytes, toTiles ? record.source : &destination);
    if (!plain) {
      ReportNotImplemented(Device());
      return HResult::NotImplemented;
    }
    BlitSurface image = Blits()->DescribeSubresource(tiled);
    image.format = *format;
    if (volume) {
      image.depth = 1;
      image.sliceOffset = tiledBox.front + slice;
    }
    const BlitRect plainRect = plain->Extent();
    const BlitResult result = toTiles ? Blits()->CopyRectangle(image, imageRect, *plain, plainRect, predicated, slot)
                                      : Blits()->CopyRectangle(*plain, plainRect, image, imageRect, predicated, slot);
    if (result != BlitResult::Ok) return HResult::Fail;
  }
  return HResult::Ok;
}

// Each row is one move of the command processor's memory mover, which sees the memory that the tiles are mapped to,
// or, under a predicate, one dispatch. Boxes that overlap within one subresource are walked as the CPU's copy walks
// them, from the side that is written over first. A tiled layout has no rows: its elements are moved by a dispatch
// instead.
HResult CoreDevice::CopyTiledRegion(const BlitRecord& record, BlitEngineSlot slot) {
  const ddi::Box& extent = record.destinationBox;
  if (extent.right <= extent.left || extent.bottom <= extent.top || extent.back <= extent.front) return HResult::Ok;
  if (record.destination->Layout().IsTiled() || (record.source && record.source->Layout().IsTiled())) {
    return CopyTiledSurface(record, slot);
  }
  const std::optional<MemoryRows> to = DestinationRows(record);
  const std::optional<MemoryRows> from = SourceRows(record);
  if (!to || !from) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  const bool toBuffer =
      record.flags.Has(BlitRecordFlag::TileInBuffer) && !record.flags.Has(BlitRecordFlag::BufferIsSource);
  const Subresource& formatted = toBuffer ? *record.source : *record.destination;
  const u32 elementBytes = std::max(Device().Formats()[formatted.Layout().format].bitsPerElement / 8, 1u);
  const ddi::Box& box = record.destinationBox;
  if (box.right <= box.left || box.bottom <= box.top || box.back <= box.front) return HResult::Ok;
  const bool overlap = record.flags.Has(BlitRecordFlag::OverlapInPlace);
  const bool slicesUp = overlap && record.sourceBox.front < box.front;
  const bool rowsUp = overlap && record.sourceBox.top < box.top;
  const u32 slices = box.back - box.front, rows = box.bottom - box.top;
  const u32 rowBytes = (box.right - box.left) * elementBytes;
  Flags<MemoryCopyFlag> flags;
  flags.Set(MemoryCopyFlag::Predicated, record.flags.Has(BlitRecordFlag::Predicated));
  for (u32 i = 0; i < slices; ++i) {
    const u32 slice = slicesUp ? slices - 1 - i : i;
    for (u32 j = 0; j < rows; ++j) {
      const u32 row = rowsUp ? rows - 1 - j : j;
      const RowMove move{to->allocation, to->At(box, row, slice, elementBytes), from->allocation,
                         from->At(record.sourceBox, row, slice, elementBytes), rowBytes};
      if (!MoveRow(*Blits(), move, flags, slot, record.destination, record.source)) return HResult::Fail;
    }
  }
  return HResult::Ok;
}

std::optional<PackedElement> PackElement(const FormatInfo& format, const ClearRecord& record) {
  PackedElement element;
  element.size = format.bitsPerElement / 8;
  if (format.bitsPerElement % 8 != 0 || element.size == 0 || element.size > element.bytes.size()) return std::nullopt;
  Rgba value;
  for (u32 channel = 0; channel < 4; ++channel) value[channel] = std::bit_cast<float>(record.values[channel]);
  format.Pack(value, element.bytes.data());
  return element;
}

namespace {

// What the memory mover writes for a fill: a byte or a dword, repeated.
struct FillPattern {
  u32 value = 0;
  bool dwords = false;
};

// A run of elements repeats in a byte or a dword pattern when every byte, or every dword, that it lays down is alike.
std::optional<FillPattern> FillPatternOf(const PackedElement& element) {
  constexpr u32 kDwordBytes = sizeof(u32);
  const auto byteAt = [&](u32 offset) { return element.bytes[offset % element.size]; };
  const auto repeatsEvery = [&](u32 unit) {
    for (u32 offset = 0; offset < std::lcm(unit, element.size); ++offset) {
      if (byteAt(offset) != byteAt(offset % unit)) return false;
    }
    return true;
  };
  if (repeatsEvery(1)) return FillPattern{u32(element.bytes[0]), false};
  if (!repeatsEvery(kDwordBytes)) return std::nullopt;
  std::array<std::byte, kDwordBytes> dword{};
  for (u32 offset = 0; offset < kDwordBytes; ++offset) dword[offset] = byteAt(offset);
  return FillPattern{std::bit_cast<u32>(dword), true};
}

}  // namespace

// Each row is one fill of the memory mover when the value repeats in a byte or a dword pattern that the row's ends
// allow. Any other value is laid down once as a row of elements in the staging buffer, which the memory mover then
// copies into every row.
HResult CoreDevice::FillTiledRegions(Subresource& subresource, const ClearRecord& record) {
  const std::optional<MemoryRows> rows = RowsOf(subresource);
  if (subresource.Layout().IsTiled()) return FillTiledSurface(subresource, record);
  const std::optional<PackedElement> element = PackElement(Device().Formats()[record.format], record);
  if (!rows || !element) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  const std::optional<FillPattern> pattern = FillPatternOf(*element);
  const SubresourceLayout& layout = subresource.Layout();
  const ddi::Box whole = layout.WholeBox();
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  const auto fits = [&](const ddi::Box& box) {
    const u64 rowBytes = u64(box.right - box.left) * element->size;
    return !pattern->dwords || (rows->At(box, 0, 0, element->size) % 4 == 0 && rows->rowPitch % 4 == 0 &&
                                rows->slicePitch % 4 == 0 && rowBytes % 4 == 0);
  };
  // The memory mover does not read the predicate, so a predicated clear copies its rows in dispatches, which do.
  if (!pattern || record.flags.Has(ClearFlag::Predicated) || !std::ranges::all_of(boxes, fits)) {
    return CopyTiledRowsOfValue(subresource, record, {element->bytes.data(), element->size});
  }
  Flags<FillFlag> flags;
  flags.Set(FillFlag::Predicated, record.flags.Has(ClearFlag::Predicated));
  flags.Set(FillFlag::Dwords, pattern->dwords);
  for (const ddi::Box& box : boxes) {
    const u32 rowBytes = (box.right - box.left) * element->size;
    const u32 count = pattern->dwords ? rowBytes / 4 : rowBytes;
    for (u32 slice = 0; slice < box.back - box.front; ++slice) {
      for (u32 row = 0; row < box.bottom - box.top; ++row) {
        const bool filled =
            Blits()->FillMemory(*rows->allocation, rows->At(box, row, slice, element->size), pattern->value, count,
                                flags, BlitPath::MemoryMover, BlitEngineSlot::Main, &subresource);
        if (!filled) return HResult::Fail;
      }
    }
  }
  return HResult::Ok;
}

// The staging row is as wide as the widest box, or as many whole elements as the buffer holds; wider rows take it
// several times.
HResult CoreDevice::CopyTiledRowsOfValue(Subresource& subresource, const ClearRecord& record,
                                         std::span<const std::byte> element) {
  const MemoryRows rows = *RowsOf(subresource);
  const u32 elementBytes = u32(element.size());
  const SubresourceLayout& layout = subresource.Layout();
  const ddi::Box whole = layout.WholeBox();
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  u32 widest = 0;
  for (const ddi::Box& box : boxes) widest = std::max(widest, (box.right - box.left) * elementBytes);
  if (widest == 0) return HResult::Ok;
  StagingBuffer* staging = CopyHelper().Buffer(EngineType::Main);
  if (!staging) {
    Device().SetError(HResult::OutOfMemory);
    return HResult::OutOfMemory;
  }
  const u32 pieceBytes = std::min(widest, staging->Size() / elementBytes * elementBytes);
  SourceMemory chunk;
  const HResult reserved = pieceBytes == 0 ? HResult::Fail : staging->Reserve(EngineType::Main, pieceBytes, 4, chunk);
  if (Failed(reserved)) {
    Device().SetError(reserved);
    return reserved;
  }
  auto* row = reinterpret_cast<std::byte*>(chunk.cpuAddress);
  for (u32 offset = 0; offset < pieceBytes; offset += elementBytes) std::ranges::copy(element, row + offset);
  Subresource& source = staging->GetResource()->SubresourceAt(0);
  const u64 sourceOffset = source.Layout().offset + chunk.offset;
  const bool predicated = record.flags.Has(ClearFlag::Predicated);
  const BlitPath path = MemoryMovePath(predicated);
  Flags<MemoryCopyFlag> flags;
  flags.Set(MemoryCopyFlag::Predicated, predicated);
  for (const ddi::Box& box : boxes) {
    const u32 rowBytes = (box.right - box.left) * elementBytes;
    for (u32 slice = 0; slice < box.back - box.front; ++slice) {
      for (u32 y = 0; y < box.bottom - box.top; ++y) {
        for (u32 done = 0; done < rowBytes; done += pieceBytes) {
          const bool copied = Blits()->CopyMemory(
              *rows.allocation, rows.At(box, y, slice, elementBytes) + done, *source.Allocation(), sourceOffset,
              std::min(pieceBytes, rowBytes - done), flags, path, BlitEngineSlot::Main, &subresource, &source);
          if (!copied) return HResult::Fail;
        }
      }
    }
  }
  return HResult::Ok;
}

// A tiled layout is filled by a dispatch that writes the packed element through an image descriptor, its bits as the
// channels of the raw format of its size. A volume is filled slice by slice, each described as a slice of an array in
// the volume's own tiling, as its copies are.
HResult CoreDevice::FillTiledSurface(Subresource& subresource, const ClearRecord& record) {
  const std::optional<PackedElement> element = PackElement(Device().Formats()[record.format], record);
  const std::optional<BlitFormat> raw = element ? RawFormatOf(element->size) : std::nullopt;
  const SubresourceLayout& layout = subresource.Layout();
  const bool volume = subresource.Owner().Desc().dimension == ResourceDimension::Texture3D;
  if (!raw || (!volume && std::max(layout.alignedDepth, 1u) != 1)) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  std::array<u32, 4> packed{};
  const u32 channelBytes = std::min(element->size, u32(sizeof(u32)));
  for (u32 channel = 0; channel * channelBytes < element->size; ++channel) {
    std::memcpy(&packed[channel], element->bytes.data() + channel * channelBytes, channelBytes);
  }
  BlitSurface image = Blits()->DescribeSubresource(subresource);
  image.format = *raw;
  const ddi::Box whole = layout.WholeBox();
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  for (const ddi::Box& box : boxes) {
    if (box.right <= box.left || box.bottom <= box.top) continue;
    const BlitRect rect{i32(box.left), i32(box.top), i32(box.right), i32(box.bottom)};
    const u32 slices = volume ? box.back - box.front : 1;
    for (u32 slice = 0; slice < slices; ++slice) {
      if (volume) {
        image.depth = 1;
        image.sliceOffset = box.front + slice;
      }
      if (Blits()->FillRectangle(image, rect, packed, record.flags.Has(ClearFlag::Predicated)) != BlitResult::Ok) {
        return HResult::Fail;
      }
    }
  }
  return HResult::Ok;
}

namespace {

// A depth-stencil resource whose stencil lies in a plane of its own, one byte to a texel, in rows as many bytes long
// as the depth plane's are elements.
bool HasStencilPlane(const Subresource& subresource) {
  const Resource& resource = subresource.Owner();
  return resource.HasBind(BindFlag::DepthStencil) && resource.Desc().planeCount > 1;
}

template <typename Byte>
MappedBox<Byte> StencilPlane(Byte* depthPlane, const SubresourceLayout& layout, const ddi::Box& box) {
  return {depthPlane + layout.plane1Offset, box, layout.pitch, layout.pitch * layout.alignedHeight};
}

// The stencil plane of a copy between depth-stencil subresources goes with the depth plane.
void CopyStencilPlane(const BlitRecord& record, void* target, const void* origin) {
  CpuCopyBox(StaticFormatInfo(DxgiFormat::R8Uint),
             StencilPlane(static_cast<std::byte*>(target), record.destination->Layout(), record.destinationBox),
             StencilPlane(static_cast<const std::byte*>(origin), record.source->Layout(), record.sourceBox),
             record.flags.Has(BlitRecordFlag::OverlapInPlace));
}

// A multisampled subresource in rows stores each of its samples as a plane of rows, one after another; the planes it
// stores are those that both its sample count and its size hold.
u64 SamplePlaneBytes(const Subresource& subresource, const Mapping& mapping) {
  return u64{mapping.rowPitch} * subresource.Layout().alignedHeight;
}

u32 SamplePlanes(const Subresource& subresource, const Mapping& mapping) {
  const u64 plane = SamplePlaneBytes(subresource, mapping);
  const u32 samples = std::max(subresource.Owner().Desc().sampleCount, 1u);
  return plane == 0 ? 1 : u32(std::clamp<u64>(subresource.Layout().size / plane, 1, samples));
}

// One plane of a mapped subresource, whose elements lie where its tile-mode entry puts them, or rows of plain memory
// of one sample (a row pitch not 0). A copy may take a part of each element: `partOffset` bytes into elements of
// `elementBytes` (0: elements of the bytes copied).
struct AddressedPlane {
  std::byte* base = nullptr;
  const BlitSurface& surface;
  u32 rowPitch = 0;
  u32 elementBytes = 0;
  u32 partOffset = 0;
};

// Every element is read before any is written, so that overlapping boxes of one subresource copy as a move. Each
// stored sample of an element goes to the same sample of its new place. False where either layout has no such element.
bool CopyAddressedPlane(const BlitClient& tiling, u32 elementBytes, const AddressedPlane& to, const ddi::Box& toBox,
                        const AddressedPlane& from, const ddi::Box& fromBox) {
  const u32 width = toBox.right - toBox.left, height = toBox.bottom - toBox.top, depth = toBox.back - toBox.front;
  const u32 samples = std::max(std::min(to.surface.Fragments(), from.surface.Fragments()), 1u);
  std::vector<std::byte> elements(u64{width} * height * depth * samples * elementBytes);
  const auto walk = [&](const AddressedPlane& plane, const ddi::Box& box, auto move) {
    const u32 stride = plane.elementBytes != 0 ? plane.elementBytes : elementBytes;
    std::byte* element = elements.data();
    for (u32 z = 0; z < depth; ++z) {
      for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
          for (u32 sample = 0; sample < samples; ++sample, element += elementBytes) {
            const std::optional<u64> offset =
                plane.rowPitch != 0 ? std::optional(u64{box.top + y} * plane.rowPitch + u64{box.left + x} * stride)
                                    : tiling.ElementOffset(plane.surface, stride * 8,
                                                           {box.left + x, box.top + y, box.front + z, sample});
            if (!offset) return false;
            move(plane.base + *offset + plane.partOffset, element);
          }
        }
      }
    }
    return true;
  };
  return walk(from, fromBox, [&](std::byte* at, std::byte* element) { std::memcpy(element, at, elementBytes); }) &&
         walk(to, toBox, [&](std::byte* at, std::byte* element) { std::memcpy(at, element, elementBytes); });
}

// Of a subresource whose depth-stencil format keeps both in each element, as a resource that is no depth-stencil target
// keeps them: the byte of the element that holds the stencil.
std::optional<u32> InterleavedStencilByte(const FormatTable& formats, const Subresource& subresource) {
  const FormatInfo& format = formats[subresource.Owner().Desc().format];
  if (HasStencilPlane(subresource) || !format.Has(FormatFlag::Depth) || !format.Has(FormatFlag::Stencil)) {
    return std::nullopt;
  }
  return format.channels[kGreen].firstBit / 8;
}

// Between a depth-stencil target, whose depth and stencil lie in planes of their own, and a subresource that keeps
// both in each element (a staging copy): the depth codes are the low bytes of each element and of the depth plane's
// element, the stencil plane's bytes the element's stencil byte.
bool CopyBetweenPlanesAndElements(const FormatTable& formats, const BlitClient& tiling, const BlitRecord& record,
                                  AddressedPlane to, AddressedPlane from) {
  const bool toElements = !HasStencilPlane(*record.destination);
  const Subresource& planar = toElements ? *record.source : *record.destination;
  const Subresource& interleaved = toElements ? *record.destination : *record.source;
  AddressedPlane& elements = toElements ? to : from;
  AddressedPlane& planes = toElements ? from : to;
  const FormatInfo& format = formats[interleaved.Owner().Desc().format];
  const u32 depthBytes = DivRoundUp(u32{format.channels[kRed].width}, 8u);
  elements.elementBytes = format.bitsPerElement / 8;
  planes.elementBytes = std::max(formats[planar.Owner().Desc().planeFormats[0]].bitsPerElement / 8, 1u);
  if (!CopyAddressedPlane(tiling, depthBytes, to, record.destinationBox, from, record.sourceBox)) return false;
  elements.partOffset = *InterleavedStencilByte(formats, interleaved);
  planes.base += planar.Layout().plane1Offset;
  planes.elementBytes = 0;
  return CopyAddressedPlane(tiling, 1, to, record.destinationBox, from, record.sourceBox);
}

}  // namespace

// Subresources of which either lies in a tiling (a depth-stencil target) are copied element by element where their
// tile-mode entries put them, the stencil plane with the depth plane.
HResult CoreDevice::CpuCopyAddressed(const BlitRecord& record, std::byte* target, std::byte* origin) {
  // Rows of the staging buffer are the rows of one slice of the source box.
  const bool rows = record.flags.Has(BlitRecordFlag::RawSource) && record.sourceMemory &&
                    record.sourceBox.back - record.sourceBox.front == 1;
  if (!Blits() || !Blits()->Library() || record.flags.Has(BlitRecordFlag::TileInBuffer) || !record.source ||
      (record.flags.Has(BlitRecordFlag::RawSource) && !rows)) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  Subresource& destination = *record.destination;
  const BlitSurface to = Blits()->DescribeSubresource(destination), from = Blits()->DescribeSubresource(*record.source);
  const u32 rowPitch = rows ? record.sourceMemory->rowPitch : 0;
  const FormatTable& formats = Device().Formats();
  const BlitClient& tiling = *Blits();
  const bool planesAndElements =
      !rows && ((HasStencilPlane(destination) && InterleavedStencilByte(formats, *record.source)) ||
                (HasStencilPlane(*record.source) && InterleavedStencilByte(formats, destination)));
  if (planesAndElements) {
    return CopyBetweenPlanesAndElements(formats, tiling, record, {target, to}, {origin, from}) ? HResult::Ok
                                                                                               : HResult::Fail;
  }
  const u32 elementBytes = std::max(formats[destination.Layout().format].bitsPerElement / 8, 1u);
  bool copied = CopyAddressedPlane(tiling, elementBytes, {target, to}, record.destinationBox, {origin, from, rowPitch},
                                   record.sourceBox);
  if (copied && !rows && HasStencilPlane(destination) && HasStencilPlane(*record.source)) {
    copied = CopyAddressedPlane(tiling, 1, {target + destination.Layout().plane1Offset, to}, record.destinationBox,
                                {origin + record.source->Layout().plane1Offset, from}, record.sourceBox);
  }
  return copied ? HResult::Ok : HResult::Fail;
}

HResult CoreDevice::CpuCopyRegion(const BlitRecord& record) {
  Subresource& destination = *record.destination;
  if (destination.Owner().IsTiled() || (record.source && record.source->Owner().IsTiled())) {
    return CopyTiledRegion(record);
  }
  // The CPU cannot read a predicate that only the GPU knows.
  if (IsPredicated() && record.flags.Has(BlitRecordFlag::Predicated)) {
    ReportNotImplemented(Device());
    return HResult::NotImplemented;
  }
  const bool tileCopy = record.flags.Has(BlitRecordFlag::TileInBuffer) && record.bufferTile;
  const bool fromBuffer = tileCopy && record.flags.Has(BlitRecordFlag::BufferIsSource);
  Mapping target = destination.Map(MapLock(destination));
  if (tileCopy && !fromBuffer) target = AtBufferTile(target, *record.bufferTile);
  Mapping origin;
  bool sourceMapped = false;
  if (fromBuffer) {
    origin = AtBufferTile(record.source->Map(MapLock(*record.source)), *record.bufferTile);
    sourceMapped = true;
  } else if (record.flags.Has(BlitRecordFlag::RawSource) && record.sourceMemory) {
    origin = {reinterpret_cast<void*>(record.sourceMemory->cpuAddress), record.sourceMemory->rowPitch, 0};
  } else if (record.source == &destination) {
    origin = target;
  } else {
    origin = record.source->Map(MapLock(*record.source));
    sourceMapped = true;
  }
  HResult result = HResult::Fail;
  const bool addressed =
      destination.Layout().IsTiled() || (record.source && !fromBuffer && record.source->Layout().IsTiled());
  if (target.data && origin.data && addressed) {
    result = CpuCopyAddressed(record, static_cast<std::byte*>(target.data), static_cast<std::byte*>(origin.data));
  } else if (target.data && origin.data) {
    const Subresource& formatted = tileCopy && !fromBuffer ? *record.source : destination;
    const FormatInfo& format = Device().Formats()[formatted.Layout().format];
    const bool betweenSubresources = !tileCopy && !record.flags.Has(BlitRecordFlag::RawSource);
    const u32 samples =
        betweenSubresources ? std::min(SamplePlanes(destination, target), SamplePlanes(*record.source, origin)) : 1;
    for (u32 sample = 0; sample < samples; ++sample) {
      CpuCopyBox(format,
                 {static_cast<std::byte*>(target.data) + sample * SamplePlaneBytes(destination, target),
                  record.destinationBox, target.rowPitch, target.depthPitch},
                 {static_cast<const std::byte*>(origin.data) + sample * SamplePlaneBytes(*record.source, origin),
                  record.sourceBox, origin.rowPitch, origin.depthPitch},
                 record.flags.Has(BlitRecordFlag::OverlapInPlace));
    }
    if (betweenSubresources && HasStencilPlane(destination) && HasStencilPlane(*record.source)) {
      CopyStencilPlane(record, target.data, origin.data);
    }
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

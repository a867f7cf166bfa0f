// A resource's tile record, from the layouts that its memory planning gave its subresources.
#include "driver/device/blit_record.h"
#include "driver/device/core_device.h"
#include "driver/device/subresource.h"
#include "driver/formats/format_info.h"
#include "driver/formats/format_table.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

// The elements of one tile, in the squarest power-of-two shape, wider than high.
struct TileShape {
  u32 width;
  u32 height;
};

TileShape StandardTileShape(u32 bitsPerElement) {
  const u32 elements = kTileBytes / std::max(bitsPerElement / 8, 1u);
  const u32 width = 1u << DivRoundUp(Log2(elements), 2u);
  return {width, elements / width};
}

// What a subresource's hook is told when its tiles are first accessed.
constexpr u32 kTiledAccess = 3;

}  // namespace

// A tile's texels, cut to its subresource at the right and bottom edges.
ddi::Box TileRecord::TileBox(const TileCoordinate& tile, const SubresourceLayout& layout) const {
  return {tile.x * tileWidth_,
          tile.y * tileHeight_,
          0,
          std::min((tile.x + 1) * tileWidth_, layout.width),
          std::min((tile.y + 1) * tileHeight_, layout.height),
          1};
}

void TileRecord::EnterSubresource(u32 subresource) {
  if (subresource >= entered_.size() || entered_[subresource]) return;
  entered_[subresource] = true;
  if (owner_) owner_->SubresourceAt(subresource).ModeOffHook(kTiledAccess);
}

// Each tile's 64 KB of data are its rows, one after the other; an edge tile's box is cut to its subresource.
HResult TileRecord::UpdateTiles(const TileCoordinate& start, const TileRegionSize& size, const void* data) {
  if (!owner_ || !data) return HResult::InvalidArg;
  QOR_TRY(CheckPackedTailRegion(start, &size));
  const FormatInfo& format = device_.Device().Formats()[owner_->Desc().format];
  const u32 bytesPerColumn = format.bitsPerElement / (format.flags.Has(FormatFlag::BlockCompressed) ? 32 : 8);
  const u32 rowPitch = tileWidth_ * bytesPerColumn;
  const auto* bytes = static_cast<const std::byte*>(data);
  u64 offset = 0;
  ForEachRegionTile(start, size, [&](const TileCoordinate& tile) {
    Subresource& subresource = owner_->SubresourceAt(tile.subresource);
    const ddi::Box box = TileBox(tile, subresource.Layout());
    subresource.Upload(box, bytes + offset, rowPitch, kTileBytes, true, 0);
    offset += kTileBytes;
  });
  return HResult::Ok;
}

// A tile's rows lie in the buffer at its full width; an edge tile is cut to its subresource, so that nothing past
// the subresource is read or written.
HResult TileRecord::CopyTiles(const TileCoordinate& start, const TileRegionSize& size, Resource& buffer, u64 offset,
                              bool toTiles) {
  if (!owner_ || buffer.SubresourceCount() == 0) return HResult::InvalidArg;
  QOR_TRY(CheckPackedTailRegion(start, &size));
  Subresource& memory = buffer.SubresourceAt(0);
  const u64 bufferBytes = memory.Layout().size;
  const u64 tiles = size.useBox ? u64{size.width} * size.height * std::max<u32>(size.depth, 1) : size.tileCount;
  if (offset > bufferBytes || tiles * kTileBytes > bufferBytes - offset) return HResult::InvalidArg;
  const FormatInfo& format = device_.Device().Formats()[owner_->Desc().format];
  const u32 bytesPerColumn = format.bitsPerElement / (format.flags.Has(FormatFlag::BlockCompressed) ? 32 : 8);
  BufferTile place{offset, tileWidth_ * bytesPerColumn};
  ForEachRegionTile(start, size, [&](const TileCoordinate& tile) {
    Subresource& subresource = owner_->SubresourceAt(tile.subresource);
    const ddi::Box box = TileBox(tile, subresource.Layout());
    const ddi::Box packed{0, 0, 0, box.right - box.left, box.bottom - box.top, 1};
    BlitRecord blit{.flags = BlitRecordFlag::Copy | BlitRecordFlag::Predicated | BlitRecordFlag::TileInBuffer,
                    .bufferTile = &place};
    if (toTiles) {
      blit.destination = &subresource;
      blit.destinationBox = box;
      blit.source = &memory;
      blit.sourceBox = packed;
      blit.flags.Set(BlitRecordFlag::BufferIsSource);
    } else {
      blit.destination = &memory;
      blit.destinationBox = packed;
      blit.source = &subresource;
      blit.sourceBox = box;
    }
    device_.BlitResource(blit);
    place.offset += kTileBytes;
  });
  return HResult::Ok;
}

HResult Resource::InitTileRecord() {
  const ResourceDesc& desc = *desc_;
  if (SubresourceCount() == 0) return HResult::OutOfMemory;
  TileGeometry geometry;
  geometry.buffer = desc.dimension == ResourceDimension::Buffer;
  geometry.mipCount = desc.mipLevels;
  geometry.arraySize = desc.arraySize;
  geometry.sampleCount = desc.sampleCount;
  geometry.blockCompressed = device_->Device().Formats()[desc.format].flags.Has(FormatFlag::BlockCompressed);
  // A layout whose tiles are pages of their own says their shape; the rows of any other are cut into tiles.
  const SubresourceLayout& first = SubresourceAt(0).Layout();
  const TileShape shape =
      first.pageWidth != 0 ? TileShape{first.pageWidth, first.pageHeight} : StandardTileShape(desc.bitsPerElement);
  geometry.layoutTileWidth = shape.width;
  geometry.layoutTileHeight = shape.height;
  if (SubresourceCount() < desc.mipLevels * desc.arraySize || !geometry.mips.Resize(desc.mipLevels) ||
      !geometry.subresources.Resize(SubresourceCount())) {
    return HResult::OutOfMemory;
  }
  for (u32 mip = 0; mip < desc.mipLevels; ++mip) {
    const SubresourceLayout& layout = SubresourceAt(mip).Layout();
    geometry.mips[mip] = {layout.width, layout.pitch, layout.alignedHeight};
  }
  for (u32 index = 0; index < SubresourceCount(); ++index) {
    const Subresource& subresource = SubresourceAt(index);
    geometry.subresources[index] = {subresource.GpuAddress(), subresource.Layout().size};
  }
  if (GpuAllocation* allocation = SubresourceAt(0).Allocation()) {
    geometry.reservedRange = allocation;
    geometry.baseGpuAddress = allocation->GetBaseGpuAddress();
  }
  if (!tiles_) tiles_ = MakeOwned<TileRecord>(*device_, this, IsLargeTiled());
  return tiles_ ? tiles_->Init(std::move(geometry)) : HResult::OutOfMemory;
}

u32 Resource::TilePoolAllocationCount() const { return tiles_ && tiles_->Pool() ? tiles_->Pool()->ChunkCount() : 0; }

// Commands that touch a tiled resource reach its memory through the pool's chunks.
void Resource::ReferenceTilePool(SubmissionStream& stream, u32 kind, u32 flags) {
  if (!tiles_ || !tiles_->Pool()) return;
  tiles_->Pool()->ReferenceAllocationList(static_cast<CmdStream&>(stream), {ReferenceKind(kind), ReferenceKind(flags)});
}

}  // namespace qor

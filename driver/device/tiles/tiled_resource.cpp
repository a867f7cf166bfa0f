// A resource's tile record, from the layouts that its memory planning gave its subresources.
#include "driver/blit/core/blit_surface.h"
#include "driver/device/blit_client/blit_client.h"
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

// The elements of a 64 KB page of a tiled layout: a box of them, wherever the tiling puts its bytes.
struct PageBox {
  u32 width = 1;
  u32 height = 1;
  u32 depth = 1;
};

// Finds where a tiled layout puts its elements, page by page.
class LayoutPages {
 public:
  LayoutPages(const BlitClient& blits, Subresource& subresource, u32 bitsPerElement)
      : blits_(blits), surface_(blits.DescribeSubresource(subresource)), bits_(bitsPerElement) {
    // A multisampled layout stores the samples (or fragments) of each element beside it, in the element's page.
    const SubresourceLayout& layout = subresource.Layout();
    const u64 elements = u64{layout.pitch} * layout.alignedHeight * std::max(layout.alignedDepth, 1u);
    storedSamples_ = elements != 0 ? u32(std::max<u64>(layout.sliceSize * 8 / (elements * bits_), 1)) : 1;
  }

  std::optional<u64> PageOf(u32 x, u32 y, u32 slice, u32 sample = 0) const {
    const std::optional<u64> offset = blits_.ElementOffset(surface_, bits_, {x, y, slice, sample});
    return offset ? std::optional(*offset / kTileBytes) : std::nullopt;
  }

  // The box of the page of the first element, as far as it reaches along each axis; nothing unless it is one page.
  std::optional<PageBox> FirstPage(const SubresourceLayout& layout) const {
    const std::optional<u64> first = PageOf(0, 0, 0);
    if (!first) return std::nullopt;
    PageBox box;
    while (box.width < layout.pitch && PageOf(box.width, 0, 0) == first) ++box.width;
    while (box.height < layout.alignedHeight && PageOf(0, box.height, 0) == first) ++box.height;
    while (box.depth < layout.alignedDepth && PageOf(0, 0, box.depth) == first) ++box.depth;
    if (u64{box.width} * box.height * box.depth * storedSamples_ * bits_ / 8 != kTileBytes) return std::nullopt;
    return box;
  }

  // The page of each tile of a mip, or nothing where a tile's corners lie in different pages or two tiles share one.
  bool Locate(const PageBox& tile, u32 across, u32 down, u32 deep, Vector<u32>& pages) const {
    Vector<bool> taken;
    for (u32 z = 0; z < deep; ++z) {
      for (u32 y = 0; y < down; ++y) {
        for (u32 x = 0; x < across; ++x) {
          const std::optional<u64> page = PageOf(x * tile.width, y * tile.height, z * tile.depth);
          const std::optional<u64> far =
              PageOf((x + 1) * tile.width - 1, (y + 1) * tile.height - 1, (z + 1) * tile.depth - 1, storedSamples_ - 1);
          if (!page || page != far || *page >= kUnmappedTile) return false;
          if (*page >= taken.size() && !taken.Resize(*page + 1)) return false;
          if (taken[*page] || !pages.PushBack(u32(*page))) return false;
          taken[*page] = true;
        }
      }
    }
    return true;
  }

 private:
  const BlitClient& blits_;
  const BlitSurface surface_;
  const u32 bits_;
  u32 storedSamples_ = 1;
};

}  // namespace

// A tile's texels, cut to its subresource at the right, bottom and back edges.
ddi::Box TileRecord::TileBox(const TileCoordinate& tile, const SubresourceLayout& layout) const {
  const u32 layer = LayerOf(tile);
  return {tile.x * tileWidth_,
          tile.y * tileHeight_,
          layer * tileDepth_,
          std::min((tile.x + 1) * tileWidth_, layout.width),
          std::min((tile.y + 1) * tileHeight_, layout.height),
          std::min((layer + 1) * tileDepth_, std::max(layout.depth, 1u))};
}

// The bytes of a tile's slices, each of its rows.
u32 TileRecord::TileSlicePitch(u32 rowPitch) const { return rowPitch * (tileHeight_ / TexelsPerElementSide()); }

void TileRecord::EnterSubresource(u32 subresource) {
  if (owner_ && subresource < SubresourceCount()) owner_->SubresourceAt(subresource).ExpandWhole();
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
    subresource.Upload(box, bytes + offset, rowPitch, geometry_.volume ? TileSlicePitch(rowPitch) : kTileBytes, true,
                       0);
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
  const u32 rowPitch = tileWidth_ * bytesPerColumn;
  BufferTile place{offset, rowPitch, geometry_.volume ? TileSlicePitch(rowPitch) : u32(kTileBytes)};
  ForEachRegionTile(start, size, [&](const TileCoordinate& tile) {
    Subresource& subresource = owner_->SubresourceAt(tile.subresource);
    const ddi::Box box = TileBox(tile, subresource.Layout());
    const ddi::Box packed{0, 0, 0, box.right - box.left, box.bottom - box.top, box.back - box.front};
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
    geometry.mips[mip] = {layout.width, layout.pitch, layout.alignedHeight, std::max(layout.alignedDepth, 1u)};
  }
  geometry.volume = desc.dimension == ResourceDimension::Texture3D;
  if (first.IsTiled() && !geometry.buffer) LocateTiles(geometry);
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

// A tiled layout keeps each tile in a 64 KB page of its own: a box of texels, in a volume as deep as the page's share
// of its tiling's slices, and the pages of a mip follow the tiling's order (a thick tiling keeps the layers of one
// macro tile in neighbouring pages). A mip whose tiles are not such pages, and every smaller one, lies in the packed
// tail, whose pages are mapped as its bytes come: where the tiling spreads the bytes of a page over more than one box
// of texels (the paged depth tiling of chips whose macro tiles of depth are larger than a page), that is every mip.
void Resource::LocateTiles(TileGeometry& geometry) {
  const ResourceDesc& desc = *desc_;
  const FormatInfo& format = device_->Device().Formats()[desc.format];
  const BlitClient* blits = device_->Blits();
  const std::optional<PageBox> tile =
      blits ? LayoutPages(*blits, SubresourceAt(0), format.bitsPerElement).FirstPage(SubresourceAt(0).Layout())
            : std::nullopt;
  geometry.firstUntiledMip = 0;
  if (!tile) return;
  geometry.pageShaped = true;
  geometry.layoutTileWidth = tile->width;
  geometry.layoutTileHeight = tile->height;
  geometry.layoutTileDepth = tile->depth;
  const u32 blockScale = geometry.blockCompressed ? 4 : 1;
  geometry.firstUntiledMip = desc.mipLevels;
  for (u32 mip = 0; mip < desc.mipLevels; ++mip) {
    const SubresourceLayout& layout = SubresourceAt(mip).Layout();
    TiledMipLayout& tiles = geometry.mips[mip];
    if (layout.pitch < tile->width || layout.alignedHeight < tile->height || tiles.alignedDepth < tile->depth) break;
    const u32 across = u32(DivRoundUp(u64{layout.width}, u64{tile->width} * blockScale));
    const LayoutPages pages(*blits, SubresourceAt(mip), format.bitsPerElement);
    if (!pages.Locate(*tile, across, layout.alignedHeight / tile->height, tiles.alignedDepth / tile->depth,
                      tiles.tilePages)) {
      tiles.tilePages.Clear();
      geometry.firstUntiledMip = mip;
      break;
    }
  }
}

u32 Resource::TilePoolAllocationCount() const { return tiles_ && tiles_->Pool() ? tiles_->Pool()->ChunkCount() : 0; }

// Commands that touch a tiled resource reach its memory through the pool's chunks.
void Resource::ReferenceTilePool(SubmissionStream& stream, u32 kind, u32 flags) {
  if (!tiles_ || !tiles_->Pool()) return;
  tiles_->Pool()->ReferenceAllocationList(static_cast<CmdStream&>(stream), {ReferenceKind(kind), ReferenceKind(flags)});
}

}  // namespace qor

// Describing the driver's subresources to the blit library, and the library's operations on views.
#include "driver/device/blit_client/blit_client.h"

#include "common/bits.h"
#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_operation.h"
#include "driver/blit/core/blit_requests.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/device/blit_client/format_map.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/services/containers/vector.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

constexpr u32 kBlockTexels = 4;
// What a subresource's first mip is told before the library reads it.
constexpr u32 kAccessForRead = 3;

}  // namespace

// A linear layout is the library's linear-aligned tile mode; a tiled one names its entry of the tile-mode table.
BlitSurface BlitClient::DescribeSubresource(Subresource& subresource) const {
  const SubresourceLayout& layout = subresource.Layout();
  const FormatInfo& format = device_.Device().Formats()[layout.format];
  const bool blocks = format.Has(FormatFlag::BlockCompressed);
  const auto elements = [&](u32 texels) { return blocks ? DivRoundUp(texels, kBlockTexels) : texels; };
  BlitSurface surface;
  surface.memory = {subresource.Allocation(), subresource.GpuAddress()};
  surface.subresource = &subresource;
  surface.width = elements(layout.width);
  // An element holds two pixels, so a row's last pixel needs a whole one.
  if (IsPixelPairFormat(layout.format)) surface.width = AlignUp(surface.width, 2u);
  surface.height = elements(layout.height);
  // Both eyes of a stereo pair lie in one surface, the right one below the left.
  if (subresource.Owner().IsFramePackedStereo()) surface.height += elements(layout.rightEyeRows);
  // Only a volume's layout counts slices as depth; an array's slices are subresources of their own.
  if (subresource.Owner().Desc().dimension == ResourceDimension::Texture3D) surface.depth = std::max(layout.depth, 1u);
  surface.pitch = layout.pitch;
  surface.alignedHeight = layout.alignedHeight;
  surface.sampleCount = std::max(subresource.Owner().Desc().sampleCount, 1u);
  surface.format = ToBlitFormat(layout.format);
  surface.tileMode = ToBlitTileMode(layout.tileMode);
  surface.tileIndex = layout.IsTiled() ? layout.tileIndex : library_->Tiling().FindLinearTileIndex();
  surface.tileBits = layout.swizzles[0];
  return surface;
}

std::optional<u64> BlitClient::ElementOffset(const BlitSurface& surface, u32 bitsPerElement,
                                             const ElementCoord& coord) const {
  if (!library_) return std::nullopt;
  return library_->Tiling().ElementOffset(surface, bitsPerElement, coord);
}

// One side is plain rows of memory, which the dispatch walks while it reads or writes the other through an image.
BlitResult BlitClient::CopyRectangle(BlitSurface& target, BlitRect to, BlitSurface& source, BlitRect from,
                                     bool predicated, BlitEngineSlot slot) {
  BlitEngineContext* engine = Context(slot);
  if (!library_ || !engine || !to.HasSizeOf(from)) return BlitResult::Invalid;
  engine->SetPredicated(predicated);
  BlitOperation op = library_->NewOperation(*engine, BlitKind::Copy);
  op.flags |= BlitFlag::NeedsCompute;
  op.drawOptions |= BlitDrawOption::BufferImageCopy;
  op.sources = {&source, 1};
  op.targets = {&target, 1};
  op.sourceRects = {&from, 1};
  op.destRects = {&to, 1};
  return Execute(op, slot);
}

BlitResult BlitClient::FillRectangle(BlitSurface& target, BlitRect rect, const PackedBlitColor& value,
                                     bool predicated) {
  BlitEngineContext* engine = Context(BlitEngineSlot::Main);
  if (!library_ || !engine) return BlitResult::Invalid;
  engine->SetPredicated(predicated);
  BlitOperation op = library_->NewOperation(*engine, BlitKind::Fill);
  op.flags |= BlitFlag::NeedsCompute | BlitFlag::ClearColor | BlitFlag::PackedColor;
  op.packedColor = value;
  op.targets = {&target, 1};
  op.destRects = {&rect, 1};
  return Execute(op);
}

// Level l of slice s is the view's mip l of its slice s, at l + levels x s; a volume's level is one surface of all its
// slices.
bool BlitClient::GenerateMips(const ViewObject& view) {
  const ViewDesc& desc = view.Desc();
  Resource& resource = view.GetResource();
  const u32 mips = resource.Desc().mipLevels;
  Vector<BlitSurface> surfaces;
  if (!library_ || !surfaces.Resize(desc.mipCount * desc.sliceCount)) return false;
  for (u32 slice = 0; slice < desc.sliceCount; ++slice) {
    const u32 first = (desc.firstSlice + slice) * mips + desc.firstMip;
    resource.SubresourceAt(first).ModeOffHook(kAccessForRead);
    for (u32 level = 0; level < desc.mipCount; ++level) {
      Subresource& subresource = resource.SubresourceAt(first + level);
      surfaces[level + desc.mipCount * slice] = DescribeSubresource(subresource);
    }
  }
  // Each level is drawn from the one above it under the device's predicate, if one is bound.
  Flags<BlitMipFlag> flags = BlitMipFlag::Bilinear;
  flags.Set(BlitMipFlag::Predicated, device_.IsPredicated());
  BlitMipRequest request{.flags = flags,
                         .slicesPerLevel = desc.sliceCount,
                         .levelCount = desc.mipCount,
                         .surfaces = {surfaces.data(), surfaces.size()}};
  if (device_.Device().Formats()[desc.format].Has(FormatFlag::Srgb)) {
    request.flags |= BlitMipFlag::SrgbRead | BlitMipFlag::SrgbWrite;
  }
  return RunGenerateMips(request) == BlitResult::Ok;
}

}  // namespace qor

// Clears of depth and stencil. The CPU writes into both planes the codes that the depth target reads: depth as 16- or
// 24-bit unsigned normalised values or as floats, one element to a texel, and stencil as one byte to a texel in its
// own plane, whose rows are as many elements long as the depth plane's. A linear plane is written row by row; a
// depth-tiled one (that of every depth-stencil target) where its tile-mode entry puts each element, which both planes
// share. The blit library clears depth only by drawing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver/blit/client/blit_client.h"
#include "driver/blit/core/blit_device.h"
#include "driver/device/core_device.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/formats/hw_format.h"
#include "driver/front/ddi_device.h"
#include "driver/hwl/resource/hwl_resource.h"

namespace qor {
namespace {

constexpr u32 kUnorm16Max = (1u << 16) - 1;
constexpr u32 kUnorm24Max = (1u << 24) - 1;

// What the depth target stores for `depth`; NaN clears to 0, as the target's own conversion does.
struct DepthCode {
  u32 value = 0;
  u32 bytes = 0;
};

DepthCode EncodeDepth(HwDepthFormat format, float depth) {
  const auto unorm = [&](u32 max) {
    return std::isnan(depth) ? 0u : u32(std::nearbyint(std::clamp(double(depth), 0.0, 1.0) * max));
  };
  switch (format) {
    case HwDepthFormat::Unorm16: return {unorm(kUnorm16Max), 2};
    case HwDepthFormat::Unorm24: return {unorm(kUnorm24Max), 4};
    case HwDepthFormat::Float32: return {std::bit_cast<u32>(depth), 4};
    case HwDepthFormat::Invalid: break;
  }
  return {};
}

bool IsLinear(const SubresourceLayout& layout) {
  const DriverTileMode mode = DriverTileMode(layout.tileMode);
  return !layout.IsTiled() && (mode == DriverTileMode::LinearAligned || mode == DriverTileMode::LinearGeneral);
}

// The texels of one plane of a mapped subresource: in rows, or, with a tiling, where the plane's tile-mode entry puts
// them.
struct PlaneTexels {
  std::byte* base = nullptr;
  u32 elementBytes = 0;
  u64 rowPitch = 0;
  u64 slicePitch = 0;
  const BlitTiling* tiling = nullptr;
  BlitSurface surface;

  // Null where the layout has no such element.
  std::byte* At(u32 x, u32 y, u32 slice) const {
    if (!tiling) return base + u64{x} * elementBytes + u64{y} * rowPitch + slice * slicePitch;
    const std::optional<u64> offset = tiling->ElementOffset(surface, elementBytes * 8, {x, y, slice});
    return offset ? base + *offset : nullptr;
  }
};

void Fill(const PlaneTexels& plane, const ddi::Box& box, u32 value) {
  for (u32 z = box.front; z < box.back; ++z) {
    for (u32 y = box.top; y < box.bottom; ++y) {
      if (!plane.tiling) {
        std::byte* row = plane.At(box.left, y, z);
        for (u32 x = box.left; x < box.right; ++x)
          std::memcpy(row + u64{x - box.left} * plane.elementBytes, &value, plane.elementBytes);
        continue;
      }
      for (u32 x = box.left; x < box.right; ++x) {
        if (std::byte* texel = plane.At(x, y, z)) std::memcpy(texel, &value, plane.elementBytes);
      }
    }
  }
}

}  // namespace

// The CPU reaches no tiled resource's memory, which lies wherever its tiles are mapped.
void HwlSubresource::ClearHook(const ClearRecord& record) {
  if (!Owner().HasBind(BindFlag::DepthStencil)) return Subresource::ClearHook(record);
  if (Owner().IsTiled()) return ReportNotImplemented(Device().Device());
  const BlitDevice* library = Device().Blits() ? Device().Blits()->Library() : nullptr;
  if (!IsLinear(Layout()) && (!library || !library->Tiling().HasEntry(Layout().tileIndex)))
    return ReportNotImplemented(Device().Device());
  ClearDepthStencilOnCpu(record);
}

void HwlSubresource::ClearDepthStencilOnCpu(const ClearRecord& record) {
  const SubresourceLayout& layout = Layout();
  const DepthCode depth = EncodeDepth(ToHwDepthFormat(record.format), std::bit_cast<float>(record.values[0]));
  const bool clearsDepth = record.Aspects().Has(DepthStencilAspect::Depth) && depth.bytes != 0;
  const bool clearsStencil = record.Aspects().Has(DepthStencilAspect::Stencil) && Owner().Desc().planeCount > 1;
  if (!clearsDepth && !clearsStencil) return;
  const Mapping mapping = Map({});
  if (!mapping.data) return Unmap();
  const bool linear = IsLinear(layout);
  const BlitTiling* tiling = linear ? nullptr : &Device().Blits()->Library()->Tiling();
  auto* const base = static_cast<std::byte*>(mapping.data);
  PlaneTexels depthPlane{.base = base,
                         .elementBytes = depth.bytes,
                         .rowPitch = mapping.rowPitch,
                         .slicePitch = layout.sliceSize,
                         .tiling = tiling};
  PlaneTexels stencilPlane{.base = base + layout.plane1Offset,
                           .elementBytes = 1,
                           .rowPitch = layout.pitch,
                           .slicePitch = u64{layout.pitch} * layout.alignedHeight,
                           .tiling = tiling};
  if (tiling) depthPlane.surface = stencilPlane.surface = Device().Blits()->DescribeSubresource(*this);
  const u32 slices = std::max(layout.depth, 1u);
  const ddi::Box whole{0, 0, 0, layout.width, layout.height, slices};
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  for (const ddi::Box& given : boxes) {
    const ddi::Box box{given.left,
                       given.top,
                       given.front,
                       std::min(given.right, layout.width),
                       std::min(given.bottom, layout.height),
                       std::min(given.back, slices)};
    if (box.left >= box.right) continue;
    if (clearsDepth) Fill(depthPlane, box, depth.value);
    if (clearsStencil) Fill(stencilPlane, box, record.values[1] & 0xFF);
  }
  Unmap();
}

}  // namespace qor

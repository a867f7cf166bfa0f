// Clears of depth and stencil. The layered road lays both planes out linearly, and the CPU writes into them the codes
// that the depth target reads: depth as 16- or 24-bit unsigned normalised values or as floats, one element to a
// texel, and stencil as one byte to a texel in its own plane, whose rows are as many bytes long as the depth plane's
// are elements. The blit library clears depth only by drawing, and a depth target needs a depth tiling.
#include <algorithm>
#include <cmath>
#include <cstring>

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

}  // namespace

// The CPU reaches no tiled memory, and the blit library draws depth only into a depth tiling.
void HwlSubresource::ClearHook(const ClearRecord& record) {
  if (!Owner().HasBind(BindFlag::DepthStencil)) return Subresource::ClearHook(record);
  if (Owner().IsTiled() || !IsLinear(Layout())) return ReportNotImplemented(Device().Device());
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
  auto* const depthPlane = static_cast<std::byte*>(mapping.data);
  std::byte* const stencilPlane = depthPlane + layout.plane1Offset;
  const u64 stencilSlice = u64{layout.pitch} * layout.alignedHeight;
  const u8 stencil = u8(record.values[1]);
  const ddi::Box whole{0, 0, 0, layout.width, layout.height, std::max(layout.depth, 1u)};
  const std::span<const ddi::Box> boxes =
      record.boxCount == 0 ? std::span(&whole, 1) : std::span(record.boxes, record.boxCount);
  for (const ddi::Box& box : boxes) {
    const u32 right = std::min(box.right, layout.width), bottom = std::min(box.bottom, layout.height);
    if (box.left >= right) continue;
    for (u32 z = box.front; z < std::min(box.back, whole.back); ++z) {
      for (u32 y = box.top; y < bottom; ++y) {
        if (clearsDepth) {
          std::byte* row = depthPlane + z * layout.sliceSize + u64{y} * mapping.rowPitch;
          for (u32 x = box.left; x < right; ++x) std::memcpy(row + u64{x} * depth.bytes, &depth.value, depth.bytes);
        }
        if (clearsStencil) {
          std::byte* row = stencilPlane + z * stencilSlice + u64{y} * layout.pitch;
          std::memset(row + box.left, stencil, right - box.left);
        }
      }
    }
  }
  Unmap();
}

}  // namespace qor

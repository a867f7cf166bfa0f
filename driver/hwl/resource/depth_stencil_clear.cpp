// Clears of depth and stencil go to the blit library, which draws them into the depth target: the depth plane and,
// for a resource that keeps one, the stencil plane after it, both in the depth tiling that they share.
#include "driver/blit/core/blit_types.h"
#include "driver/device/core_device.h"
#include "driver/device/layer.h"
#include "driver/front/ddi_device.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/resource/hwl_resource.h"

namespace qor {

void HwlSubresource::ClearHook(const ClearRecord& record) {
  if (!Owner().HasBind(BindFlag::DepthStencil)) return Subresource::ClearHook(record);
  // The depth tiling does not keep each 64 KiB tile of a tiled resource in a page of its own, so the tiles' mappings
  // do not say where its texels lie.
  if (Owner().IsTiled()) return ReportNotImplemented(Device().Device());
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  if (!client || !client->Library()) return Device().Device().SetError(HResult::Fail);
  // No depth-stencil resource keeps metadata here, so nothing is cleared there.
  const BlitResult result = client->ClearSubresource(*this, record, false, false);
  if (result == BlitResult::OutOfMemory) return Device().Device().SetError(HResult::OutOfMemory);
  if (result != BlitResult::Ok) Device().Device().SetError(HResult::Fail);
}

}  // namespace qor

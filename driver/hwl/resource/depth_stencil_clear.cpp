// Clears of depth and stencil go to the blit library, which draws them into the depth target: the depth plane and,
// for a resource that keeps one, the stencil plane after it, both in the depth tiling that they share.
#include "driver/blit/core/blit_types.h"
#include "driver/device/core_device.h"
#include "driver/device/layer.h"
#include "driver/front/ddi_device.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"

namespace qor {

void HwlSubresource::ClearHook(const ClearRecord& record) {
  if (!Owner().HasBind(BindFlag::DepthStencil)) return Subresource::ClearHook(record);
  // The depth tiling does not keep each 64 KiB tile of a tiled resource in a page of its own, so the tiles' mappings
  // do not say where its texels lie.
  if (Owner().IsTiled()) return ReportNotImplemented(Device().Device());
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  if (!client || !client->Library()) return Device().Device().SetError(HResult::Fail);
  // The hierarchical depth keeps the clear values for the registers. The library is not told where the metadata
  // lies, so it writes every texel and the metadata stays expanded: a fast clear there would only bar its CPU path.
  bool fastDepth = false, fastStencil = false;
  const bool fast = hierDepth_ && hierDepth_->PrepareClear(record, fastDepth, fastStencil);
  const BlitResult result = client->ClearSubresource(*this, record, false, false);
  if (result == BlitResult::OutOfMemory) return Device().Device().SetError(HResult::OutOfMemory);
  if (result != BlitResult::Ok) return Device().Device().SetError(HResult::Fail);
  // A fast clear leaves the texels to the metadata, which the views that shaders read may not heed.
  if (fast && Owner().HasBind(BindFlag::ShaderResource)) static_cast<HwlDevice&>(Device()).ExpandBoundViewsBeforeUse();
  if (ClearsWhole(record)) fastCleared_ = fast;
  if (metadataEnabled_) UpdateState();
}

}  // namespace qor

// Clears of a subresource go to the blit library, which draws them into the target: depth and stencil into the depth
// plane and, for a resource that keeps one, the stencil plane after it, both in the depth tiling that they share;
// colours into the target as its colour-buffer format quantises them.
#include "driver/blit/core/blit_types.h"
#include "driver/device/core_device.h"
#include "driver/device/layer.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/services/ddi_device.h"

namespace qor {
namespace {

void ReportClearResult(CoreDevice& device, BlitResult result) {
  if (result == BlitResult::OutOfMemory) return device.Device().SetError(HResult::OutOfMemory);
  if (result != BlitResult::Ok) device.Device().SetError(HResult::Fail);
}

}  // namespace

void HwlSubresource::ClearHook(const ClearRecord& record) {
  if (!Owner().HasBind(BindFlag::DepthStencil)) return ClearColor(record);
  // The clear draws through the resource's own addresses, which reach the memory mapped under its tiles wherever the
  // depth tiling puts each texel.
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  if (!client || !client->Library()) return Device().Device().SetError(HResult::Fail);
  // A fast clear leaves the texels as they are and marks each slice of the hierarchical depth cleared, to the values
  // that the registers then hold.
  bool fastDepth = false, fastStencil = false;
  bool fast = hierDepth_ && hierDepth_->PrepareClear(record, fastDepth, fastStencil);
  const BlitResult result = client->ClearSubresource(*this, record, fastDepth, fastStencil);
  if (result != BlitResult::Ok) return ReportClearResult(Device(), result);
  fast = fast && hierDepth_->FastCleared();
  // A fast clear leaves the texels to the metadata, which the views that shaders read may not heed.
  if (fast && Owner().HasBind(BindFlag::ShaderResource)) static_cast<HwlDevice&>(Device()).ExpandBoundViewsBeforeUse();
  if (ClearsWhole(record)) fastCleared_ = fast;
  if (metadataEnabled_) UpdateState();
}

// Buffers are cleared as memory, tiled resources through their tiles' mappings, and formats that no colour buffer
// writes (blocks, and those of the video planes that the library does not split) by their packed texels. A whole
// clear that the colour metadata can take leaves the texels as they are and marks every block of the clear mask
// cleared: the colour block then writes the clear words into them when it first reads or writes the target.
void HwlSubresource::ClearColor(const ClearRecord& record) {
  const Resource& resource = Owner();
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  const bool blocks = Device().Device().Formats()[record.format].Has(FormatFlag::BlockCompressed);
  if (!client || !client->Library() || resource.Desc().dimension == ResourceDimension::Buffer || resource.IsTiled() ||
      blocks) {
    return Subresource::ClearHook(record);
  }
  // The texels of the boxes alone are written; a clear still in the metadata would later be laid over them.
  if (ClearPending() && !ClearsWhole(record)) ExpandWhole();
  HwlColorMeta* meta = ColorMeta();
  bool fast = meta && meta->PrepareClear(record);
  const BlitResult result = client->ClearSubresourceRects(*this, record, fast);
  if (result == BlitResult::NotSupported) {
    if (ClearPending()) ExpandWhole();
    return Subresource::ClearHook(record);
  }
  if (result != BlitResult::Ok) return ReportClearResult(Device(), result);
  if (fast && resource.HasBind(BindFlag::ShaderResource)) static_cast<HwlDevice&>(Device()).ExpandBoundViewsBeforeUse();
  if (ClearsWhole(record)) fastCleared_ = fast;
  if (metadataEnabled_) UpdateState();
}

}  // namespace qor

// What a subresource of the hardware layer keeps beside its texels: the choice of compression metadata, the
// metadata objects, and the state of its last clear.
#include "driver/blit/core/blit_types.h"
#include "driver/front/ddi_device.h"
#include "driver/front/settings/settings_block.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"

namespace qor {

HwlSubresource::~HwlSubresource() = default;

// A depth target keeps hierarchical depth. A colour target laid out in macro tiles keeps a clear mask where the
// samplers do not read it compressed. No fragment mask is kept, so a multisampled depth target that shaders read keeps
// its hierarchical depth alone, and the shaders read each of its samples where it lies.
void HwlSubresource::DecideCompressionMetadata() {
  const auto& resource = static_cast<const HwlResource&>(Owner());
  const SettingsBlock& settings = Device().Settings();
  const TileMode mode = ToAddrTileMode(DriverTileMode(Layout().tileMode));
  if (settings.newPacketSet) shaderReadable_ = resource.IsMetadataEligible(mode);
  if (resource.HasBind(BindFlag::DepthStencil)) {
    metadataEnabled_ = settings.hierDepthEnable;
  } else {
    DecideColorMetadata(mode);
  }
}

// The colour targets laid out in tiles are single-sampled ones that keep their colour compressed and that the samplers
// read expanded: a clear mask is all they keep.
void HwlSubresource::DecideColorMetadata(TileMode mode) {
  const auto& resource = static_cast<const HwlResource&>(Owner());
  if (resource.KeepsColorMetadata() && IsMacroTiled(mode) && !shaderReadable_)
    metadataEnabled_ = Device().Settings().fragmentMaskEnable;
}

HResult HwlSubresource::InitHardware() {
  DecideCompressionMetadata();
  expandState_ = Owner().HasBind(BindFlag::DepthStencil) ? ExpandState::None : ExpandState::Both;
  if (!metadataEnabled_) return HResult::Ok;
  QOR_TRY(MakeMetadataObjects());
  auto& resource = static_cast<HwlResource&>(Owner());
  if (clearMask_) resource.AllowFastColorClears();
  return HResult::Ok;
}

HResult HwlSubresource::MakeMetadataObjects() {
  auto& device = static_cast<HwlDevice&>(Device());
  if (Owner().HasBind(BindFlag::DepthStencil)) {
    hierDepth_.reset(New<HwlHierDepthMeta>(device, *this));
    if (!hierDepth_) return HResult::OutOfMemory;
    return hierDepth_->Init();
  }
  clearMask_.reset(New<HwlClearMaskMeta>(device, *this));
  if (!clearMask_) return HResult::OutOfMemory;
  return clearMask_->Init();
}

bool HwlSubresource::ClearsWhole(const ClearRecord& record) const {
  if (record.boxCount == 0) return true;
  const ddi::Box& box = record.boxes[0];
  return record.boxCount == 1 && box.left == 0 && box.top == 0 && box.right >= Layout().width &&
         box.bottom >= Layout().height;
}

// Hierarchical depth keeps its planes compressed until an expansion; a clear mask only a fast clear.
void HwlSubresource::UpdateState() {
  if (expandState_ == ExpandState::None) return;
  const bool multisampled = Owner().Desc().sampleCount > 1;
  if (!Owner().HasBind(BindFlag::DepthStencil) && !multisampled && !fastCleared_) return;
  expandState_ = ExpandState::None;
}

// A pass of the drawing path needs more room than the smallest command buffers hold. The CPU then writes a fast
// colour clear into the texels, after which the clear mask counts every block as its texels.
void HwlSubresource::Expand(ExpandPlanes planes) {
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  BlitResult result = client ? client->ExpandSubresource(*this, planes) : BlitResult::Invalid;
  if (result == BlitResult::Failed && clearMask_ && fastCleared_) {
    result = client->ClearTexelsOnCpu(*this, clearMask_->LastClear());
    if (result == BlitResult::Ok && Failed(clearMask_->MarkExpanded())) result = BlitResult::Failed;
  }
  if (result == BlitResult::OutOfMemory) Device().Device().SetError(HResult::OutOfMemory);
  if (result != BlitResult::Ok && result != BlitResult::OutOfMemory) Device().Device().SetError(HResult::Fail);
  fastCleared_ = false;
}

u32 HwlSubresource::PrepareMap(Flags<LockFlag> lock, u32& rowPitch, u32& depthPitch) {
  if (fastCleared_ && !lock.Has(LockFlag::Discard)) ExpandWhole();
  return Subresource::PrepareMap(lock, rowPitch, depthPitch);
}

bool HwlSubresource::SamplersReadItsClear() const {
  return shaderReadable_ && !(hierDepth_ && hierDepth_->HierFlags().Has(HierDepthFlag::UncommonDepthClear));
}

void HwlSubresource::ExpandForRead(ExpandPlanes planes) {
  if (expandState_ == ExpandState::Both) return;
  Expand(planes);
  constexpr u32 kDepth = ToUnderlying(ExpandState::Depth), kStencil = ToUnderlying(ExpandState::Stencil);
  u32 state = ToUnderlying(expandState_);
  if (planes != ExpandPlanes::Stencil) state |= kDepth;
  if (planes != ExpandPlanes::Depth) state |= kStencil;
  expandState_ = ExpandState(state);
}

void HwlSubresource::CopyClearState(const Subresource& copied) {
  const auto& source = static_cast<const HwlSubresource&>(copied);
  fastCleared_ = source.fastCleared_;
  if (!fastCleared_) return;
  if (hierDepth_ && source.hierDepth_) hierDepth_->RestoreClearValues(*source.hierDepth_);
  if (ColorMeta() && source.ColorMeta()) ColorMeta()->TakeClear(*source.ColorMeta());
}

}  // namespace qor

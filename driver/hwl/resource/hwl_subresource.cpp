// What a subresource of the hardware layer keeps beside its texels: the choice of compression metadata, the
// metadata objects, and the state of its last clear.
#include "driver/blit/core/blit_types.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

HwlSubresource::~HwlSubresource() = default;

// A depth target keeps hierarchical depth. A colour target laid out in macro tiles keeps colour metadata where it has
// several samples, where the samplers do not read it compressed, or where its blocks are kept compressed. No depth
// target keeps a fragment mask unless the shaders read samples through them.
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

void HwlSubresource::DecideColorMetadata(TileMode mode) {
  const auto& resource = static_cast<const HwlResource&>(Owner());
  if (!resource.KeepsColorMetadata() || !IsMacroTiled(mode)) return;
  const bool compressible = resource.HardwareWords().flags.Has(HwResourceFlag::ColorCompression) && !shaderReadable_;
  if (resource.Desc().sampleCount > 1 || compressible || resource.KeepsCompressedBlocks(mode))
    metadataEnabled_ = Device().Settings().fragmentMaskEnable;
}

HResult HwlSubresource::InitHardware() {
  expandState_ = Owner().HasBind(BindFlag::DepthStencil) ? ExpandState::None : ExpandState::Both;
  if (!metadataEnabled_) return HResult::Ok;
  QOR_TRY(MakeMetadataObjects());
  if (fragmentMask_) fragmentMask_->SetResolved(expandState_ != ExpandState::None);
  auto& resource = static_cast<HwlResource&>(Owner());
  const bool compressible = resource.HardwareWords().flags.Has(HwResourceFlag::ColorCompression);
  if (compressible && ((clearMask_ && !shaderReadable_) || compressedColor_)) resource.AllowFastColorClears();
  return HResult::Ok;
}

HResult HwlSubresource::MakeMetadataObjects() {
  auto& device = static_cast<HwlDevice&>(Device());
  if (!Owner().HasBind(BindFlag::DepthStencil)) return MakeColorMetadataObjects();
  hierDepth_.reset(New<HwlHierDepthMeta>(device, *this));
  if (!hierDepth_) return HResult::OutOfMemory;
  QOR_TRY(hierDepth_->Init());
  // Shaders that read the samples through fragment masks read a depth target's too.
  const SettingsBlock& settings = Device().Settings();
  if (!Owner().HasBind(BindFlag::ShaderResource) || Owner().Desc().sampleCount <= 1 ||
      !settings.readFragmentMasksInShaders || settings.setting359 != 1)
    return HResult::Ok;
  fragmentMask_.reset(New<HwlFragmentMaskMeta>(device, *this));
  if (!fragmentMask_) return HResult::OutOfMemory;
  return fragmentMask_->Init();
}

// A multisampled target keeps a clear mask and a fragment mask, a single-sampled one a clear mask unless its blocks
// are kept compressed. Compressed blocks are optional: a layout that the addressing cannot give drops them.
HResult HwlSubresource::MakeColorMetadataObjects() {
  auto& device = static_cast<HwlDevice&>(Device());
  const auto& resource = static_cast<const HwlResource&>(Owner());
  const bool compressed = resource.KeepsCompressedBlocks(ToAddrTileMode(DriverTileMode(Layout().tileMode)));
  const bool multisampled = resource.Desc().sampleCount > 1;
  if (multisampled || !compressed) {
    clearMask_.reset(New<HwlClearMaskMeta>(device, *this));
    if (!clearMask_) return HResult::OutOfMemory;
    QOR_TRY(clearMask_->Init());
  }
  if (multisampled) {
    fragmentMask_.reset(New<HwlFragmentMaskMeta>(device, *this));
    if (!fragmentMask_) return HResult::OutOfMemory;
    QOR_TRY(fragmentMask_->Init());
  }
  if (!compressed) return HResult::Ok;
  compressedColor_.reset(New<HwlCompressedColorMeta>(device, *this));
  if (!compressedColor_) return HResult::OutOfMemory;
  const HResult result = compressedColor_->Init();
  if (result == HResult::Fail) {
    compressedColor_.reset();
    return HResult::Ok;
  }
  return result;
}

HwlColorMeta* HwlSubresource::ColorMeta() const {
  if (compressedColor_) return compressedColor_.get();
  return clearMask_.get();
}

void HwlSubresource::ResolveFragmentMetadata() {
  if (!fragmentMask_ || fragmentMask_->Resolved()) return;
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  const BlitResult result = client ? client->ExpandSlices(*this) : BlitResult::Invalid;
  if (result == BlitResult::OutOfMemory) Device().Device().SetError(HResult::OutOfMemory);
  if (result != BlitResult::Ok && result != BlitResult::OutOfMemory) Device().Device().SetError(HResult::Fail);
  fragmentMask_->SetResolved(true);
}

// A box of a volume covers it whole only from its first slice to its last.
bool HwlSubresource::ClearsWhole(const ClearRecord& record) const {
  if (record.boxCount == 0) return true;
  const ddi::Box& box = record.boxes[0];
  const bool everySlice = Owner().Desc().dimension != ResourceDimension::Texture3D ||
                          (box.front == 0 && box.back >= std::max(Layout().depth, 1u));
  return record.boxCount == 1 && box.left == 0 && box.top == 0 && box.right >= Layout().width &&
         box.bottom >= Layout().height && everySlice;
}

// Hierarchical depth and the fragment mask keep what the GPU writes compressed until an expansion; a clear mask and
// compressed blocks only a fast clear.
void HwlSubresource::UpdateState() {
  if (expandState_ == ExpandState::None && !(fragmentMask_ && fragmentMask_->Resolved())) return;
  const bool multisampled = Owner().Desc().sampleCount > 1;
  if (!Owner().HasBind(BindFlag::DepthStencil) && !multisampled && !fastCleared_ &&
      !(compressedColor_ && compressedColor_->ClearEligible()))
    return;
  if (fragmentMask_) fragmentMask_->SetResolved(false);
  expandState_ = ExpandState::None;
}

void HwlSubresource::Expand(ExpandPlanes planes) {
  auto* client = static_cast<HwlBlitClient*>(Device().Blits());
  BlitResult result = client ? client->ExpandSubresource(*this, planes) : BlitResult::Invalid;
  if (result == BlitResult::Failed && ColorMeta() && fastCleared_ && ExpandColorOnCpu(*client)) result = BlitResult::Ok;
  if (result == BlitResult::OutOfMemory) Device().Device().SetError(HResult::OutOfMemory);
  if (result != BlitResult::Ok && result != BlitResult::OutOfMemory) Device().Device().SetError(HResult::Fail);
  if (clearMask_) clearMask_->ForgetClear();
  if (fragmentMask_) fragmentMask_->SetResolved(true);
  if (compressedColor_) compressedColor_->ForgetClear();
  fastCleared_ = false;
}

// A pass of the drawing path needs more room than the smallest command buffers hold. The CPU then does what the pass
// would have the colour block do: where the metadata still holds the clear, it writes the clear into the texels and
// counts every block as its texels. Where a slice was read or written since the clear, the colour block has done so
// already, and its texels hold what was drawn over the clear.
bool HwlSubresource::ExpandColorOnCpu(HwlBlitClient& client) {
  const HwlColorMeta& meta = *ColorMeta();
  const bool volume = Owner().Desc().dimension == ResourceDimension::Texture3D;
  const u32 slices = volume ? std::max(Layout().depth, 1u) : 1;
  bool written = false;
  for (u32 slice = 0; slice < slices; ++slice) {
    const std::optional<bool> holdsClear = meta.HoldsClear(slice);
    if (!holdsClear) return false;
    if (!*holdsClear) continue;
    if (client.ClearTexelsOnCpu(*this, meta.LastClear(), slice) != BlitResult::Ok) return false;
    written = true;
  }
  return !written || !Failed(MarkColorMetadataExpanded());
}

HResult HwlSubresource::MarkColorMetadataExpanded() {
  if (clearMask_) QOR_TRY(clearMask_->MarkExpanded());
  if (compressedColor_) QOR_TRY(compressedColor_->MarkExpanded());
  return HResult::Ok;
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

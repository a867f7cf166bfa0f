// What the core device tells the kernel-mode driver about displays, and what it answers about them.
#include <utility>

#include "driver/device/core_device.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {

void CoreDevice::InitDisplayState() {
  const bool canShowStereo = Device().GetAdapter().Caps().caps.HasAll(AdapterCap::Stereo | AdapterCap::DisplayEscapes);
  Flags<DisplayStateFlag> state;
  state.Set(DisplayStateFlag::Flag0, Settings().initialDisplayFlag1);
  state.Set(DisplayStateFlag::Stereo, Settings().stereoEnable && canShowStereo);
  (void)SetDisplayState(state);
}

// The device works whether or not the kernel-mode driver takes note.
HResult CoreDevice::SetDisplayState(Flags<DisplayStateFlag> state) {
  displayState_ = state;
  DisplayStateEscape escape{.state = state};
  Flags<EscapeFlag> flags;
  flags.Set(EscapeFlag::HardwareAccess, state.Has(DisplayStateFlag::Stereo));
  return Device().SendEscape(&escape, flags);
}

void CoreDevice::SendPrimaryEscape(bool present) {
  AnnouncePrimaryEscape escape{.value = present};
  (void)Device().SendEscape(&escape, EscapeFlag::HardwareAccess);
}

// A shared device announces no first primary, but its last one all the same.
void CoreDevice::AddPrimary() {
  if (primaryCount_++ != 0 || IsShared()) return;
  if (!Settings().primaryEscapeDisable) SendPrimaryEscape(!Settings().primaryEscapeClearsFlag);
  hasPrimaries_ = true;
  Flags<DisplayStateFlag> state = displayState_;
  state.Set(DisplayStateFlag::Flag1, Settings().presentDisplayFlag0);
  state.Set(DisplayStateFlag::Flag0, Settings().presentDisplayFlag1);
  (void)SetDisplayState(state);
}

void CoreDevice::RemovePrimary() {
  if (primaryCount_ == 0 || --primaryCount_ != 0) return;
  DestroyCoreResource(std::exchange(outputScratch_, nullptr));
  if (!Settings().primaryEscapeDisable) SendPrimaryEscape(false);
  hasPrimaries_ = false;
  Flags<DisplayStateFlag> state = displayState_.Without(DisplayStateFlag::Flag1);
  state.Set(DisplayStateFlag::Flag0, Settings().initialDisplayFlag1);
  (void)SetDisplayState(state);
}

void CoreDevice::AnnounceDisplayFlag(DisplayStateFlag flag, bool on) {
  (void)SetDisplayState(on ? displayState_ | flag : displayState_.Without(flag));
}

// The library's bits 0 and 1 are the announced word's bits 1 and 0; its bits 2 and 3 stay with the device.
HResult CoreDevice::SetSiblingStateFlags(u32 flags) {
  Flags<DisplayStateFlag> state = displayState_;
  state.Set(DisplayStateFlag::Flag1, (flags & 1) != 0);
  state.Set(DisplayStateFlag::Flag0, (flags & 2) != 0);
  siblingKeptFlags_ = ExtractBits(flags, 2, 2);
  return SetDisplayState(state);
}

u32 CoreDevice::SiblingStateFlags(u32 flags) const {
  flags &= ~0xFFu;
  flags |= u32{memory_->Paging().IsEnabled()} << 3;
  flags |= u32{displayState_.Has(DisplayStateFlag::Flag1)} << 4 | u32{displayState_.Has(DisplayStateFlag::Flag0)} << 5;
  return flags | siblingKeptFlags_ << 6;
}

HResult CoreDevice::GetGammaCaps(GammaCaps& caps) {
  caps = {};
  return HResult::Ok;
}

HResult CoreDevice::CheckPresentDurationSupport(u32 source, u32 duration, PresentDurations& closest) {
  PresentDurationEscape escape{.source = source, .duration = duration};
  QOR_TRY(Device().SendEscape(&escape));
  closest = {escape.closestSmaller, escape.closestLarger};
  return HResult::Ok;
}

HResult CoreDevice::GetMultiplaneOverlayCaps(u32 /*source*/, u32& maxPlanes) {
  maxPlanes = 0;
  return HResult::Ok;
}

// The device has no overlays: a group offers no planes and no stereo. The overlay word stays as the caller gave it,
// which from the DXGI entry is 0.
HResult CoreDevice::GetMultiplaneOverlayGroupCaps(u32 /*source*/, u32 /*group*/, OverlayGroupCaps& caps) {
  caps.maxPlanes = 0;
  caps.maxStretch = 4.0f;
  caps.maxShrink = 0.25f;
  caps.stereoCaps = 0;
  return HResult::Ok;
}

}  // namespace qor

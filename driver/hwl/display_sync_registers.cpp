// Writing the register lists with which the kernel-mode driver keeps a group of displays in step.
#include "driver/hwl/hwl_device.h"

namespace qor {
namespace {

enum ListKind : u32 { kRelease = 0, kHold = 1, kAwaitClear = 5, kAwaitSet = 6 };

constexpr u32 kRepeats = 3;
constexpr u32 kUpdateDwords = 4;
constexpr u32 kWaitPollInterval = 1000;

void WaitFor(HwlCmdBuffer& stream, const SyncRegisterWrite& write) {
  pm4::PacketFormat format = stream.Format();
  format.pollInterval = kWaitPollInterval;
  StreamWriter<pm4::PacketWriter>(stream, format, pm4::kWaitDwords, 0, SubStream::Main)
      .Wait({.address = write.reg, .reference = write.value ? write.mask : 0, .mask = write.mask, .isRegister = true},
            pm4::Stage::Executor, stream.Predicate());
}

// The last entry of a list that awaits something names what to wait for.
void WriteRegisterList(HwlCmdBuffer& stream, const DisplaySync& group, ListKind kind) {
  const std::span<const SyncRegisterWrite> list = group.RegisterList(kind);
  if (list.empty()) return;
  const bool awaits = kind == kAwaitClear || kind == kAwaitSet;
  const std::span<const SyncRegisterWrite> updates = list.first(list.size() - awaits);
  stream.Reserve(u32(updates.size()) * kRepeats * kUpdateDwords + pm4::kWaitDwords);
  for (const SyncRegisterWrite& write : updates) {
    for (u32 i = 0; i < kRepeats; ++i) stream.WriteRegisterUpdate(write.reg, write.value, write.mask);
  }
  if (awaits) WaitFor(stream, list.back());
}

}  // namespace

void HwlDevice::ApplyDisplayState(DisplaySyncEvent event) {
  const auto write = [this](ListKind kind) { WriteRegisterList(Commands(), DisplayGroup(), kind); };
  const bool isOn = DisplayGroup().IsOn();
  if (event == DisplaySyncEvent::On && !isOn) write(kHold);
  if (event == DisplaySyncEvent::Off && isOn) write(kRelease);
  if (event == DisplaySyncEvent::Present && isOn) {
    Commands().FlushCaches();
    for (ListKind kind : {kAwaitSet, kRelease, kAwaitClear}) write(kind);
  }
  // A suspended group lets the frames in flight drain to the one three back.
  constexpr u32 kSuspendFramesBack = 3;
  if (event == DisplaySyncEvent::Suspend && isOn) WaitForRecentFrame(kSuspendFramesBack);
}

}  // namespace qor

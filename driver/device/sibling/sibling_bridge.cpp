#include "driver/device/sibling/sibling_bridge.h"

#include <algorithm>

#include "driver/device/core_device.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/adapter.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"

namespace qor {
namespace {

// The modes whose preambles the library's commands must not find open.
constexpr StreamModes kModesClosedForSibling = StreamMode::Registers | StreamMode::Profiler;

template <typename Packet>
HResult SendEventEscape(const CoreDevice& device, Packet& packet) {
  return device.Device().SendEscape(&packet);
}

}  // namespace

MmdDeviceBridge* CoreDevice::GetSiblingDevice() {
  const LockGuard guard(siblingLock_);
  if (!sibling_) {
    sibling_ = MmdDeviceBridge::Create(*this);
    polledSibling_ = sibling_.get();
  }
  return sibling_.get();
}

void CoreDevice::PollSiblingEvents() {
  if (MmdDeviceBridge* bridge = polledSibling_.load()) bridge->PollTimer();
}

Owned<MmdDeviceBridge> MmdDeviceBridge::Create(CoreDevice& device) {
  Owned<MmdDeviceBridge> bridge = MakeOwned<MmdDeviceBridge>(device);
  if (bridge && Failed(bridge->Init())) bridge.reset();
  return bridge;
}

HResult MmdDeviceBridge::Init() {
  SiblingCreateRecord record{.context = this, .mainStream = device_.Stream(EngineType::Main)};
  record.callbacks = kSiblingCallbacks;
  funcs_ = {};
  const HResult result = device_.Device().GetAdapter().LoadSiblingDevice(record, &funcs_);
  if (Succeeded(result)) RegisterEvents();
  streamUseCount_ = {};
  return result;
}

MmdDeviceBridge::~MmdDeviceBridge() {
  UnregisterEvents();
  if (auto* destroy = Entry<SiblingDestroyDevice>(SiblingEntry::DestroyDevice); destroy && Handle()) {
    destroy(Handle());
    funcs_.device = nullptr;
  }
}

void MmdDeviceBridge::RegisterEvents() {
  const u32 pollMs = device_.Settings().kernelEventPollMs;
  if (!device_.Device().GetAdapter().Has(AdapterCap::KernelEvents) || pollMs == 0) return;
  auto* list = Entry<SiblingListEvents>(SiblingEntry::ListEvents);
  if (!list) return;
  const SiblingEventListRequest request;
  SiblingEventList reply;
  (void)list(Handle(), &request, &reply);
  // The library's count is not bounded by its record, nor by ours.
  eventCount_ = std::min({reply.count, SiblingEventList::kCapacity, kMaxEvents});
  std::copy_n(reply.ids.begin(), eventCount_, eventIds_.begin());
  if (eventCount_ == 0) return;

  (void)pollTimeout_.Start(pollMs);
  KernelEventIdsEscape registration(KernelEventCode::Register);
  registration.count = eventCount_;
  std::ranges::copy(EventIds(), registration.ids.begin());
  if (Failed(SendEventEscape(device_, registration))) {
    eventCount_ = 0;
    return;
  }
  DeliverEvents(EventIds());
}

void MmdDeviceBridge::UnregisterEvents() {
  if (eventCount_ == 0) return;
  KernelEventIdsEscape unregistration(KernelEventCode::Unregister);
  unregistration.count = eventCount_;
  std::ranges::copy(EventIds(), unregistration.ids.begin());
  (void)SendEventEscape(device_, unregistration);
  eventCount_ = 0;
}

void MmdDeviceBridge::DeliverEvents(std::span<const u32> ids) {
  auto* deliver = Entry<SiblingDeliverEvent>(SiblingEntry::DeliverEvent);
  for (u32 id : ids) {
    KernelEventReadEscape read;
    read.id = id;
    if (Failed(SendEventEscape(device_, read)) || !deliver) continue;
    const SiblingEvent event{.id = id, .data = read.data};
    const SiblingEventListRequest second;
    (void)deliver(Handle(), &event, &second);
  }
}

void MmdDeviceBridge::PollTimer() {
  if (eventCount_ == 0 || !pollTimeout_.Expired()) return;
  pollTimeout_.Restart();
  KernelEventPollEscape poll;
  if (Failed(SendEventEscape(device_, poll))) return;
  // The kernel-mode driver's count is not bounded by the reply.
  DeliverEvents(std::span(poll.ids).first(std::min<u32>(poll.count, KernelEventPollEscape::kCapacity)));
}

void MmdDeviceBridge::EnterSiblingMode() {
  if (modeSwitched_) return;
  CmdStream& stream = device_.MainStream();
  savedModes_ = stream.RequiredModes();
  stream.SetRequiredModes({});
  stream.InvalidatePreambles(stream.EmittedModes() & kModesClosedForSibling);
  modeSwitched_ = true;
}

void MmdDeviceBridge::LeaveSiblingMode() {
  if (!modeSwitched_) return;
  CmdStream& stream = device_.MainStream();
  if (stream.RequiredModes() != savedModes_) stream.SetRequiredModes(savedModes_);
  modeSwitched_ = false;
}

// The library's views stand where the driver's would in the records it reads.
ViewObject* MmdDeviceBridge::SiblingViewOf(const ViewObject* view) const {
  const auto found = std::ranges::find(views_, view, &SiblingView::view);
  return view && found != views_.end() ? static_cast<ViewObject*>(found->siblingView) : nullptr;
}

bool MmdDeviceBridge::AddSiblingView(const ViewObject& view, void* siblingView) {
  return views_.PushBack({&view, siblingView});
}

void MmdDeviceBridge::RemoveSiblingView(const ViewObject& view) {
  const auto found = std::ranges::find(views_, &view, &SiblingView::view);
  if (found == views_.end()) return;
  views_.Erase(size_t(found - views_.begin()));
}

void MmdDeviceBridge::EnterSiblingModeFor(const CmdStream* stream) {
  if (stream && stream == device_.Stream(EngineType::Main)) EnterSiblingMode();
}

}  // namespace qor

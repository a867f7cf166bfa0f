// The top layer of every device. It collects the packets that tools hand to the driver disguised as priorities.
#pragma once

#include <optional>

#include "driver/device/layer.h"
#include "driver/services/containers/ptr_queue.h"

namespace qor {

class PacketQueueLayer final : public DdiLayer {
 public:
  // "QORX". With this priority, what stands in the place of the resource is a packet.
  static constexpr u32 kPacketTag = 0x58524F51;

  using DdiLayer::DdiLayer;

  PtrQueue<void>& Packets() { return packets_; }
  void OverrideNextTopology(u32 topology) { nextTopology_ = topology; }

  HResult ResetState() override {
    nextTopology_.reset();
    while (!packets_.Empty()) packets_.Pop();
    return HResult::Ok;
  }

  HResult SetResourcePriority(Resource* resource, u32 priority) override {
    if (priority != kPacketTag) return Below(LayerOp::SetResourcePriority).SetResourcePriority(resource, priority);
    return !resource || packets_.Push(resource) ? HResult::Ok : HResult::OutOfMemory;
  }

  void SetPrimitiveTopology(u32 topology) override {
    Below(LayerOp::SetPrimitiveTopology).SetPrimitiveTopology(std::exchange(nextTopology_, {}).value_or(topology));
  }

 private:
  PtrQueue<void> packets_;
  std::optional<u32> nextTopology_;
};

}  // namespace qor

// A second core device on the test's DDI device, without the hardware layer's state, so that its streams hold only
// what the test writes.
#pragma once

#include <gtest/gtest.h>

#include "driver/hwl/hwl_device.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/adapter.h"
#include "driver/services/settings/settings_block.h"
#include "host/gpu/gpu.h"
#include "tests/support/core_fixture.h"

namespace qor::test {

// Its preamble sets the instance count to the modes, and it closes them with an event.
struct BareDevice : HwlDevice {
  using HwlDevice::HwlDevice;
  ~BareDevice() override { FinishStreams(); }

  HResult InitHardwareLayer() override { return HResult::Ok; }
  bool PrepareSubStreams(CmdStream& stream, StreamModes modes, StreamRoom room) override {
    EXPECT_TRUE(stream.RequiredModes().Empty() && stream.InPreamble());
    room.dwords[0] += writesPreambles ? 2 : 0;
    if (!stream.ReserveAllSubStreams(room).Empty()) return false;
    if (writesPreambles) HwlCmdBuffer::From(stream).SetInstanceCount(modes.Bits());
    return true;
  }
  void OnStreamPreamble(CmdStream& stream, StreamModes) override {
    if (writesPreambles) HwlCmdBuffer::From(stream).WriteEventWrite(pm4::Event::StopStatistics);
  }
  void ApplyDisplayState(DisplaySyncEvent) override {}
  void TrimHardwareCaches() override {}
  HResult QueryExtraEngineSupport(EnableExtraEngineArgs&) override { return extraEngineAnswer; }

  bool writesPreambles = false;
  HResult extraEngineAnswer = HResult::Ok;  // the hardware layer's: False leaves the engine to the core device
};

class StreamBench : public CoreDriver {
 public:
  using Words = std::vector<u32>;

  explicit StreamBench(const host::ChipProfile& chip = host::DefaultChipProfile()) : CoreDriver(chip) {
    EXPECT_EQ(CreateDevice(), HResult::Ok);
    Core().Flush(0);
    Settings().stateTrackingEnable = false;
    kernel.SetSubmissionObserver([this](const gpu::Submission& submission) {
      Words& words = submissions.emplace_back(submission.commands.sizeInBytes / sizeof(u32));
      EXPECT_TRUE(kernel.ReadGpuMemory(submission.commands.address, std::as_writable_bytes(std::span(words))));
    });
  }
  ~StreamBench() {
    allocations_.clear();
    device.reset();
    kernel.SetSubmissionObserver({});
  }

  AdapterCapsBlock& Caps() { return const_cast<AdapterCapsBlock&>(Device().GetAdapter().Caps()); }
  // Makes every stream write into the kernel's command buffer.
  void RefuseChunks() { const_cast<AdapterChipBlock&>(Device().GetAdapter().Chip()).lowChunkAlignments = {}; }

  // Settings may be changed until this is called. The allocations of a device opened before go with it.
  HwlCmdBuffer& Open() {
    allocations_.clear();
    device.emplace(Device());
    EXPECT_EQ(device->Init(), HResult::Ok);
    device->Flush(0);
    submissions.clear();
    return HwlCmdBuffer::From(device->MainStream());
  }

  GpuAllocation* Allocate(Flags<AllocationFlag> flags = {}) {
    const AllocationDescriptor descriptor{.size = 4096,
                                          .alignment = 256,
                                          .flags = flags | AllocationFlag::CpuVisible,
                                          .segments = {MemorySegment::SystemCached}};
    return allocations_.emplace_back(CreateAllocation(device->Memory(), descriptor)).get();
  }
  // Waits for the GPU.
  static std::span<u32> Contents(GpuAllocation* allocation) {
    allocation->WaitUntilIdle();
    return {static_cast<u32*>(allocation->Map()), 1024};
  }

  std::optional<BareDevice> device;
  std::vector<Words> submissions;

 private:
  std::vector<AllocationPtr> allocations_;
};

}  // namespace qor::test

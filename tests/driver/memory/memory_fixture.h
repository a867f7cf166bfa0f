// A memory manager of its own on a real device, with command streams and resources that the test controls.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "driver/device/device_objects.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/vid_mem_manager.h"
#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"

namespace qor::test {

// Its work completes only when the test says so or the CPU waits for it.
struct FakeStream final : SubmissionStream {
  u32 OpenFenceId() const override { return open; }
  bool IsFenceComplete(u32 id) override {
    // Asking again and again about a submitted buffer stands for a CPU wait: the 201st question
    // completes everything submitted. Questions about the open buffer do not count, as no wait
    // could end before it is flushed.
    if (id != open && ++polls > kPollsOfAWait) Complete();
    return id <= completed;
  }
  void FlushForAllocation() override { ++open; }
  void FlushForWait() override { ++open; }
  bool SetOfferPriority(u32, OfferPriority priority) override {
    offer = priority;
    return true;
  }
  void Complete() {
    // The open buffer is never completed: with 3 open, 2 becomes the last completed one.
    completed = open - 1;
    polls = 0;
  }

  static constexpr u32 kPollsOfAWait = 200;
  u32 open = 2;
  u32 completed = 1;
  u32 polls = 0;
  OfferPriority offer = OfferPriority::None;
};

// Answers from fields that a test fills in, and keeps the subresources given a record index in the
// order of the calls.
struct FakeResource final : Resource {
  FakeResource() : Resource(nullptr, desc, false) {}

  ResourceTraits Traits() const override { return traits; }
  SubresourceTraits TraitsOf(u32) const override { return layout; }
  void SetRecordIndex(u32 subresource, u32) override { recorded.push_back(subresource); }
  void ReferenceTilePool(SubmissionStream&, u32, u32) override {}
  HResult ComputeLayout(const SubresourceRequest&, SurfaceLayout&) override { return HResult::Fail; }
  size_t SubresourceObjectSize() const override { return 0; }
  Subresource* ConstructSubresource(void*, SubresourceLayout&, u32) override { return nullptr; }

  ResourceDesc desc;
  ResourceTraits traits;
  SubresourceTraits layout;
  std::vector<u32> recorded;
};

class MemoryTest : public testing::Test, public CoreDriver {
 protected:
  explicit MemoryTest(const host::ChipProfile& chip = host::DefaultChipProfile()) : CoreDriver(chip) {
    // Set before CreateDevice, so that the device starts with it.
    Settings().maintenancePeriodMs = 0;
    EXPECT_EQ(CreateDevice(), HResult::Ok);
    streams.Set(0, &stream);
  }

  // Settings may be changed until this is first called.
  VidMemManager& Manager() {
    if (!manager) {
      manager.emplace(Device(), streams);
      manager->InitResidency();
      manager->StartDeferredRelease();
      // Counted after the manager's own setup, so that KernelObjects reports only what came later.
      // Before the first call of Manager the baseline is 0 and every live object would count.
      objectsAtStart_ = kernel.LiveObjects().size();
    }
    return *manager;
  }

  // The segments are packed four bits each, the lowest first: 0x31 prefers visible local memory,
  // then cached system memory.
  static AllocationDescriptor Request(u64 size = 1000, Flags<AllocationFlag> flags = {}, u32 segments = 0x31) {
    AllocationDescriptor descriptor;
    descriptor.size = size;
    descriptor.alignment = 256;
    descriptor.flags = flags;
    descriptor.segments = UnpackSegmentList(segments);
    return descriptor;
  }
  AllocationPtr Create(const AllocationDescriptor& descriptor = Request()) {
    return CreateAllocation(Manager(), descriptor);
  }
  // Marks the allocation as used by the buffer now open, in the slot where the constructor put the
  // stream.
  void Reference(GpuAllocation& allocation) { allocation.SetStreamStamp(0, stream.open); }
  size_t KernelObjects() const { return kernel.LiveObjects().size() - objectsAtStart_; }

  FakeStream stream;
  StreamSet streams;
  // Declared after the streams that it is built over, so it is destroyed before them.
  std::optional<VidMemManager> manager;

 private:
  size_t objectsAtStart_ = 0;
};

}  // namespace qor::test

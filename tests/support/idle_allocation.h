// An allocation of a test's own that no stream has seen and the GPU never uses: a test adds what it records.
#pragma once

#include "driver/memory/gpu_allocation.h"

namespace qor::test {

class IdleAllocation : public GpuAllocation {
 public:
  bool IsBusy() override { return false; }
  void WaitUntilIdle() override {}
  bool IsReferencedByOpenStream() const override { return false; }
  void FlushReferencingStreams() override {}
  bool TrackStreamReference(u32, u32, u32&) override { return false; }
  u32 GetStreamStamp(u32) const override { return 0; }
  void SetStreamStamp(u32, u32) override {}
};

}  // namespace qor::test

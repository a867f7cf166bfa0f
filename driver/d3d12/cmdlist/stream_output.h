// The buffers that a command list streams vertices into.
#pragma once

#include "driver/d3d12/cmdlist/user_data.h"

namespace qor {

// While a buffer is bound the hardware keeps its filled size, and the copy in memory is stale.
class StreamOutput {
 public:
  explicit StreamOutput(CommandStreams& list) : list_(list) {}

  void Reset() { targets_ = {}; }
  void SetTargets(u32 first, std::span<const ddi::StreamOutputView> targets);
  // Writes the descriptors of `count` buffers from `first` into their table; their strides and sizes depend on the
  // pipeline.
  void Describe(const HwlZuGfxPso& pipeline, UserData& userData, u32 first = 0,
                u32 count = kStreamOutBufferCount) const;

  bool IsTarget(GpuAddress buffer) const;
  void SaveFilledSizes();
  void LoadFilledSizes();
  // Sets the filled size that `filledSize` holds, also while its buffer is bound and the hardware keeps it.
  void WriteFilledSize(GpuAddress filledSize, u32 byteCount);

 private:
  CommandStreams& list_;
  std::array<StreamOutTarget, kStreamOutBufferCount> targets_{};  // a null address is no target
};

}  // namespace qor

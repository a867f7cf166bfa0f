// The helpers through whose staging buffers CPU data reaches GPU surfaces: one for the main stream, and one for the
// upload streams where the device has them.
#pragma once

#include <array>
#include <optional>

#include "driver/blit/client/blit_client.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/stream_desc.h"
#include "driver/memory/stream_set.h"

namespace qor {

// The shape of one stream's staging buffer.
struct StagingDesc {
  static constexpr u32 kSmallestSize = 0x10000;

  u32 size = 0;
  u32 minimumTail = 0;  // a rest smaller than this is not worth a part of an upload
  Flags<MapFlag> mapFlags;
};

class TextureCopyHelper {
 public:
  const std::optional<StagingDesc>& Staging(EngineType engine) const { return staging_[ToUnderlying(engine)]; }

 protected:
  // A buffer that renames gets fresh memory when it is full, and need not wait for the GPU.
  void AddStaging(EngineType engine, u32 size, u32 minimumTail, bool renames);

 private:
  std::array<std::optional<StagingDesc>, kStreamCount> staging_;
};

class StreamCopyHelper final : public TextureCopyHelper {
 public:
  explicit StreamCopyHelper(const CoreDevice& device);
};

class EngineCopyHelper final : public TextureCopyHelper {
 public:
  // The device has its upload streams and its blit client.
  explicit EngineCopyHelper(CoreDevice& device);

  HResult Init();
  // Clears it, on any thread.
  [[nodiscard]] bool FillFirstWord(GpuAllocation& allocation, Flags<FillFlag> flags);

 private:
  CoreDevice& device_;
};

}  // namespace qor

// The stream-out buffers: how far each is filled, and how many vertices a wave may write into them.
#pragma once

#include "host/gpu/graphics/vertex_stage.h"

namespace qor::gpu {

inline constexpr u32 kStreams = 4, kStreamOutBuffers = 4;

class StreamOut {
 public:
  // `filled` is how far each buffer is filled, in dwords; the draw moves it on, and counts the primitives.
  StreamOut(const Registers& registers, std::array<u32, kStreamOutBuffers>& filled,
            std::array<StreamOutStatistics, kStreams>& statistics);

  bool Writes(u32 stream) const { return BuffersOf(stream) != 0; }
  // Whether the stream's primitives reach the rasterizer.
  bool IsRasterized(u32 stream) const;
  // The inputs of a wave of `primitives` primitives of `size` vertices of the stream. A primitive is written whole
  // or not at all, to every buffer of its stream, and those that do not fit are dropped; the wave is told how many
  // vertices it may write, and they count as written.
  StreamOutInputs Reserve(u32 stream, u32 primitives, u32 size);

 private:
  u32 BuffersOf(u32 stream) const;
  // One of the buffer's registers, from its size.
  // Buffer 0's register `first`, of the given buffer.
  u32 Register(u32 buffer, ContextReg first) const;

  const Registers& registers_;
  std::array<u32, kStreamOutBuffers>& filled_;
  std::array<StreamOutStatistics, kStreams>& statistics_;
};

}  // namespace qor::gpu

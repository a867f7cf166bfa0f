#include "host/gpu/graphics/stream_out.h"

#include <algorithm>

namespace qor::gpu {
namespace {

constexpr BitField kEnabledStreams{0, 4}, kRasterizedStream{4, 3}, kRasterizedMask{8, 4}, kUsesMask{31};
constexpr BitField kStrideDwords{0, 10};
constexpr u32 kBuffersPerStream = 4;
// Of the configuration that a wave gets.
constexpr BitField kVertexCount{16, 7}, kStream{24, 2};

}  // namespace

StreamOut::StreamOut(const Registers& registers, std::array<u32, kStreamOutBuffers>& filled,
                     std::array<StreamOutStatistics, kStreams>& statistics)
    : registers_(registers), filled_(filled), statistics_(statistics) {}

bool StreamOut::IsRasterized(u32 stream) const {
  const u32 config = registers_(ContextReg::StreamOutConfig);
  return kUsesMask.Get(config) ? kRasterizedMask.Get(config) >> stream & 1 : kRasterizedStream.Get(config) == stream;
}

u32 StreamOut::BuffersOf(u32 stream) const {
  if (!(kEnabledStreams.Get(registers_(ContextReg::StreamOutConfig)) >> stream & 1)) return 0;
  return ExtractBits(registers_(ContextReg::StreamOutBuffers), kBuffersPerStream * stream, kBuffersPerStream);
}

u32 StreamOut::Register(u32 buffer, ContextReg first) const { return registers_(reg::StreamOutReg(first, buffer)); }

StreamOutInputs StreamOut::Reserve(u32 stream, u32 primitives, u32 size) {
  StreamOutInputs inputs{.configuration = kStream(stream)};
  inputs.offsets = filled_;
  const u32 buffers = BuffersOf(stream);
  if (buffers == 0) return inputs;
  u32 fits = primitives;
  for (u32 buffer : SetBits(buffers)) {
    const u32 dwords = Register(buffer, ContextReg::StreamOutSize),
              stride = kStrideDwords.Get(Register(buffer, ContextReg::StreamOutStride));
    const u32 room = dwords - std::min(dwords, filled_[buffer]);
    if (stride != 0) fits = std::min(fits, room / (stride * size));
  }
  for (u32 buffer : SetBits(buffers))
    filled_[buffer] += fits * size * kStrideDwords.Get(Register(buffer, ContextReg::StreamOutStride));
  statistics_[stream].needed += primitives;
  statistics_[stream].written += fits;
  kVertexCount.Set(inputs.configuration, fits * size);
  return inputs;
}

}  // namespace qor::gpu

/*
 * Shares out the stream-out buffers among waves. Reserve hands each wave the current fill levels
 * as its offsets, works out how many whole primitives fit, and moves the levels on at once, so
 * waves must reserve in drawing order. The levels and statistics belong to the caller and must
 * outlive the object.
 */
#include "host/gpu/graphics/stream_out.h"

#include <algorithm>

#include "common/register_fields.h"

namespace qor::gpu {
namespace {

namespace stream_out_config = reg::stream_out_config;

// Of the configuration that a wave gets.
constexpr BitField kVertexCount{16, 7}, kStream{24, 2};

}  // namespace

StreamOut::StreamOut(const Registers& registers, std::array<u32, kStreamOutBuffers>& filled,
                     std::array<StreamOutStatistics, kStreams>& statistics)
    : registers_(registers), filled_(filled), statistics_(statistics) {}

bool StreamOut::IsRasterized(u32 stream) const {
  const u32 config = registers_(ContextReg::StreamOutConfig);
  using namespace stream_out_config;
  return kUsesMask.Get(config) ? kRasterizedStreams.Get(config) >> stream & 1 : kRasterizedStream.Get(config) == stream;
}

u32 StreamOut::BuffersOf(u32 stream) const {
  if (!(stream_out_config::kEnabledStreams.Get(registers_(ContextReg::StreamOutConfig)) >> stream & 1)) return 0;
  return reg::stream_out_buffers::OfStream(stream).Get(registers_(ContextReg::StreamOutBuffers));
}

u32 StreamOut::Register(u32 buffer, ContextReg first) const { return registers_(reg::StreamOutReg(first, buffer)); }

StreamOutInputs StreamOut::Reserve(u32 stream, u32 primitives, u32 size) {
  StreamOutInputs inputs{.configuration = kStream(stream)};
  // Copied before the levels move, as the wave starts writing where the previous one ended.
  inputs.offsets = filled_;
  const u32 buffers = BuffersOf(stream);
  if (buffers == 0) return inputs;
  u32 fits = primitives;
  for (u32 buffer : SetBits(buffers)) {
    const u32 dwords = Register(buffer, ContextReg::StreamOutSize),
              stride = reg::stream_out_stride::kDwords.Get(Register(buffer, ContextReg::StreamOutStride));
    // Clamped, because a level beyond the size would wrap around. With 1000 dwords, 900 filled and
    // a stride of 8, four triangles of 24 dwords fit.
    const u32 room = dwords - std::min(dwords, filled_[buffer]);
    if (stride != 0) fits = std::min(fits, room / (stride * size));
  }
  // A separate pass, since the fullest buffer limits all of them.
  for (u32 buffer : SetBits(buffers))
    filled_[buffer] += fits * size * reg::stream_out_stride::kDwords.Get(Register(buffer, ContextReg::StreamOutStride));
  statistics_[stream].needed += primitives;
  statistics_[stream].written += fits;
  kVertexCount.Set(inputs.configuration, fits * size);
  return inputs;
}

}  // namespace qor::gpu

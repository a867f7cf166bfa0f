// Register data of buffer and image accesses.
#include "host/gpu/shader/lane_data.h"

#include "host/gpu/small_float.h"

namespace qor::gpu {

// The spans own nothing, so the object must not outlive the lanes they refer to.
LaneData::LaneData(Wave& wave, const Instruction& inst)
    : inst_(inst),
      packsHalves_(wave.machine.generation == Generation::Gen16),
      data_(wave.Vector(inst.data[0])),
      results_(wave.VectorForWrite(inst.dst, true)) {}

Texel LaneData::Dwords(u32 lane) const {
  Texel dwords = {};
  // Channels without a data register stay 0.
  for (u32 i = 0; i < data_.size(); ++i) dwords[i] = data_[i][lane];
  return dwords;
}

Texel LaneData::Channels(u32 lane, const TexelFormat& format) const {
  const Texel dwords = Dwords(lane);
  if (!inst_.halves) return dwords;
  Texel channels;
  for (u32 i = 0; i < 4; ++i) {
    // When halves are packed, channel 3 is the high half of dword 1; otherwise it is the low half
    // of dword 3.
    const u16 half = u16(packsHalves_ ? dwords[i / 2] >> i % 2 * 16 : dwords[i]);
    // Widening follows the number format: the half 0xFFFF becomes -1 for `Sint` and 65535 for
    // other integer formats.
    channels[i] = !format.IsInteger()                   ? FloatBits(float(FromHalf(half)))
                  : format.number == NumberFormat::Sint ? i16(half)
                                                        : half;
  }
  return channels;
}

void LaneData::SetDwords(u32 lane, const Texel& dwords) {
  for (u32 i = 0; i < results_.size(); ++i) {
    // The status takes the last result register: with three registers, two get data and the third
    // gets 0.
    results_[i][lane] = inst_.returnsStatus && i + 1 == results_.size() ? 0 : dwords[i];
  }
}

void LaneData::SetChannels(u32 lane, const Texel& channels, const TexelFormat& format) {
  SetDwords(lane, RegisterDwords(channels, format));
}

Texel LaneData::RegisterDwords(const Texel& channels, const TexelFormat& format) const {
  if (!inst_.halves) return channels;
  Texel dwords = {};
  for (u32 i = 0; i < 4; ++i) {
    // Integers are cut to their low 16 bits, not saturated.
    const u32 half = format.IsInteger() ? u16(channels[i]) : ToHalf(FloatFromBits(channels[i]));
    dwords[packsHalves_ ? i / 2 : i] |= half << (packsHalves_ ? i % 2 * 16 : 0);
  }
  return dwords;
}

}  // namespace qor::gpu

// Moves one lane's data between its registers and the form that memory accesses work with.
#pragma once

#include "host/gpu/shader/wave.h"
#include "host/gpu/surface/texel_format.h"

namespace qor::gpu {

class LaneData {
 public:
  LaneData(Wave& wave, const Instruction& inst);

  // The dwords of the data registers, or their channels, widened if the instruction moves halves.
  Texel Dwords(u32 lane) const;
  Texel Channels(u32 lane, const TexelFormat& format) const;

  // Writes as many as the instruction has result registers for, and a status of 0 if it asks for one.
  void SetDwords(u32 lane, const Texel& dwords);
  void SetChannels(u32 lane, const Texel& channels, const TexelFormat& format);

  // What the result registers would hold: the channels as halves where the instruction moves halves.
  Texel RegisterDwords(const Texel& channels, const TexelFormat& format) const;

 private:
  const Instruction& inst_;
  bool packsHalves_;
  std::span<const Lanes> data_;
  std::span<Lanes> results_;
};

}  // namespace qor::gpu

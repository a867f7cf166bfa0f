// The memory that a queue's shaders use besides their resources, and the table of descriptors through which they find
// it.
#pragma once

#include "driver/d3d12/device/engine_slots.h"
#include "driver/d3d12/device/gpu_memory.h"
#include "driver/d3d12/pipeline/stage.h"

namespace qor {

class HwlZuDevice;
namespace pm4 {
class PacketWriter;
}

// Rings begin without memory and only grow.
class HwlZuShaderRingSet {
 public:
  HwlZuShaderRingSet(const HwlZuDevice& device, EngineKind engine) : device_(device), engine_(engine) {}

  Status Init();

  bool Covers(const RingRequirements& needs) const;
  // The GPU must not be using the rings. A failure changes nothing.
  Status Grow(const RingRequirements& needs);
  // The table's address for every stage, and the registers that describe the rings.
  void WriteRegisters(pm4::PacketWriter& out) const;

 private:
  enum Ring : u32 {
    kComputeScratch,
    kGraphicsScratch,
    kExport,
    kGeometry,
    kFactors,
    kHull,
    kSamplePositions,
    kRingCount
  };

  u64 BytesOf(Ring ring, const RingRequirements& needs) const;
  u32 CurrentBytes(Ring ring) const { return u32(BytesOf(ring, covered_)); }
  u32 ScratchWord(Ring ring, u32 dwordsPerThread) const;
  Status Allocate(Ring ring, u64 bytes, GpuMemory& memory) const;
  void WriteTable(std::byte* table) const;

  const HwlZuDevice& device_;
  const EngineKind engine_;
  RingRequirements covered_;
  GpuMemory table_;
  std::array<GpuMemory, kRingCount> rings_;
};

}  // namespace qor

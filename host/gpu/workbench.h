// A GPU without packets or a driver, on which tests run machine code. Everything here throws a Fault when the GPU
// stops.
//
//   Workbench bench(Generation::Gen15);
//   Wave& wave = bench.NewWave(code);
//   wave.VgprForWrite(0)[lane] = 7;
//   wave.RunToEnd();
//   EXPECT_EQ(wave.Vgpr(1)[lane], 8);
#pragma once

#include <deque>

#include "host/gpu/gpu.h"
#include "host/gpu/shader/dispatch.h"

namespace qor::gpu {

class Workbench {
 public:
  // Every register, single-precision denormals flushed and the others kept, as the driver sets things up.
  static constexpr u32 kDefaultResourceWord1 =
      reg::program_resources1::kVectorGranules(63) | reg::program_resources1::kScalarGranules(12) |
      reg::program_resources1::kFloatMode(0xC0) | reg::program_resources1::kClampNanToZero(1);

  explicit Workbench(Generation generation);

  // Copies the words into new GPU memory, with unmapped addresses on both sides.
  u64 Upload(std::span<const u32> words);
  std::vector<u32> Download(u64 address, u32 dwords) const;

  // The descriptor of a raw buffer, or with a stride of a structured one.
  std::array<u32, 4> BufferDescriptor(u64 address, u32 bytes, u32 stride = 0) const;
  // The descriptor of a new scratch ring, and the value of Stage::scratchRing that goes with it.
  std::pair<std::array<u32, 4>, u32> NewScratchRing(u32 kilobytesPerWave, u32 waves = 16);

  // A wave at the start of `code` with all lanes live and 32 KB of shared memory. Machine::FinishWork replays the
  // waves that have run since it was last called.
  Wave& NewWave(std::span<const u32> code, u32 resourceWord1 = kDefaultResourceWord1,
                PipelineStage stage = PipelineStage::Compute);

  Machine machine;

 private:
  std::deque<std::vector<u32>> allocations_;
  std::deque<Program> programs_;
  std::deque<Wave> waves_;
  u64 nextAddress_ = 0x1'0000'0000;
};

}  // namespace qor::gpu

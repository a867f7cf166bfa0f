// What the GPU counts as it runs shaders: the instructions that waves issue, by class, and the time that the timing
// model (host/gpu/shader/timeline.cpp) gives each dispatch and draw, with its waves running side by side on the
// compute units.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "common/types.h"

namespace qor::gpu {

enum class IssueClass : u8 {
  ScalarAlu,
  VectorAlu,
  Transcendental,
  QuarterRate,  // 32-bit integer multiplies and double-precision operations
  ScalarMemory,
  VectorMemory,
  SharedMemory,
  Export,
  Branch,
  Wait,
};
inline constexpr size_t kIssueClassCount = size_t(IssueClass::Wait) + 1;

// The length of a shader's code, the registers up to the highest that it names, and the scratch memory that its
// stage gives each wave.
struct ShaderSize {
  u32 codeBytes = 0;
  u32 vectorRegisters = 0;
  u32 scalarRegisters = 0;
  u32 scratchBytes = 0;
};

// The time of one dispatch or draw.
struct WorkTiming {
  u64 cycles = 0;             // From its start until its last wave ends.
  u64 stallCycles = 0;        // Of those cycles, the ones in which waves were resident but no SIMD issued.
  u32 wavesPerSimd = 0;       // The most waves that were resident at once on one SIMD.
  std::vector<u64> programs;  // The addresses of the code that its waves ran.
};

// Of one shader, or summed over several: the instructions and sizes by shader, the time by the dispatches and draws
// that ran them.
struct ShaderStatistics {
  u64 Instructions() const;
  ShaderStatistics& operator+=(const ShaderStatistics& other);
  void AddTime(const WorkTiming& work);

  std::array<u64, kIssueClassCount> instructions = {};  // Over all waves.
  u64 cycles = 0;
  u64 stallCycles = 0;
  u32 wavesPerSimd = 0;
  ShaderSize size;
};

struct Statistics {
  // Over the shaders whose code starts in [first, end), and the dispatches and draws that ran any of them.
  ShaderStatistics Sum(u64 first = 0, u64 end = ~u64{0}) const;

  std::map<u64, ShaderStatistics> shaders;  // By the address of their code.
  std::vector<WorkTiming> work;
};

}  // namespace qor::gpu

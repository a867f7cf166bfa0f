// What the GPU counts as it runs shaders: the instructions that waves issue, by class, and the cycles that a small
// latency model gives them (host/gpu/shader/cost_model.cpp). Waves are summed, not overlapped, so the cycles are a
// cost, not a time.
#pragma once

#include <array>
#include <map>

#include "common/types.h"

namespace qor::gpu {

enum class IssueClass : u8 {
  ScalarAlu,
  VectorAlu,
  Transcendental,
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

// Of one shader, or summed over several.
struct ShaderStatistics {
  u64 Instructions() const;
  ShaderStatistics& operator+=(const ShaderStatistics& other);

  std::array<u64, kIssueClassCount> instructions = {};  // Over all waves.
  u64 cycles = 0;
  u64 stallCycles = 0;  // Of those cycles, the ones spent waiting for a result or for room in a counter.
  ShaderSize size;
};

struct Statistics {
  // Over the shaders whose code starts in [first, end).
  ShaderStatistics Sum(u64 first = 0, u64 end = ~u64{0}) const;

  std::map<u64, ShaderStatistics> shaders;  // By the address of their code.
};

}  // namespace qor::gpu

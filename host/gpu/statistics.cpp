/*
 * Adds up shader statistics over a range of code addresses. Statistics::Sum first merges the
 * entries of the shaders in the range, then adds the time of the runs that used them. Counts and
 * times accumulate, whereas waves per SIMD keeps the largest value.
 */
#include "host/gpu/statistics.h"

#include <algorithm>
#include <numeric>

namespace qor::gpu {

u64 ShaderStatistics::Instructions() const { return std::accumulate(instructions.begin(), instructions.end(), u64{0}); }

ShaderStatistics& ShaderStatistics::operator+=(const ShaderStatistics& other) {
  for (size_t i = 0; i < kIssueClassCount; ++i) instructions[i] += other.instructions[i];
  cycles += other.cycles;
  stallCycles += other.stallCycles;
  wavesPerSimd = std::max(wavesPerSimd, other.wavesPerSimd);
  size.codeBytes += other.size.codeBytes;
  size.vectorRegisters += other.size.vectorRegisters;
  size.scalarRegisters += other.size.scalarRegisters;
  size.scratchBytes += other.size.scratchBytes;
  return *this;
}

void ShaderStatistics::AddTime(const WorkTiming& work) {
  cycles += work.cycles;
  stallCycles += work.stallCycles;
  wavesPerSimd = std::max(wavesPerSimd, work.wavesPerSimd);
}

ShaderStatistics Statistics::Sum(u64 first, u64 end) const {
  ShaderStatistics sum;
  // The range is half open: a shader that starts at `end` is left out.
  for (auto shader = shaders.lower_bound(first); shader != shaders.end() && shader->first < end; ++shader) {
    sum += shader->second;
  }
  for (const WorkTiming& run : work) {
    // A run with several programs in the range adds its time once.
    if (std::ranges::any_of(run.programs, [&](u64 address) { return address >= first && address < end; })) {
      sum.AddTime(run);
    }
  }
  return sum;
}

}  // namespace qor::gpu

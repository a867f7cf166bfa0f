/*
 * Keeps the code and the thread group size of each pass program, in the enum's order because both
 * expand programs.def, and turns thread counts into group counts.
 */
#include "driver/d3d12/passes/programs.h"

#include <cmath>

#include "common/bits.h"

namespace qor {
namespace {

#include "generated/pass_program_code.inc"

struct ProgramInfo {
  std::span<const u32> code;
  u32 groupWidth, groupHeight;
};

constexpr ProgramInfo kPrograms[] = {
#define QOR_PROGRAM(name, source, stage, x, y, macros) {k##name##Code, x, y},
#include "driver/d3d12/passes/programs/programs.def"
#undef QOR_PROGRAM
};

constexpr u32 kMaxGroupsAcross = 65535;

}  // namespace

std::span<const u32> CodeOf(PassProgram program) { return kPrograms[ToUnderlying(program)].code; }

Extent3D ComputeGroupCounts(PassProgram program, Extent3D threads) {
  const ProgramInfo& info = kPrograms[ToUnderlying(program)];
  const u32 across = DivRoundUp(threads.width, info.groupWidth);
  if (across <= kMaxGroupsAcross) return {across, DivRoundUp(threads.height, info.groupHeight), threads.depth};
  const double side = std::sqrt(across);
  // For 70000 groups the root is about 264.6, which gives 265 by 264. That is 69960 and too few,
  // so one more row is added.
  const u32 width = u32(std::ceil(side)), height = u32(side);
  return {width, height + (width * height < across), threads.depth};
}

u32 FoldedRowWidth(PassProgram program, u32 threads) {
  return ComputeGroupCounts(program, {threads}).width * kPrograms[ToUnderlying(program)].groupWidth;
}

}  // namespace qor

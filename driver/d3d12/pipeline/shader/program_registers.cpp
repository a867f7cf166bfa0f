/*
 * Packs a compiled program's register counts and float modes into a single register word.
 */
#include "driver/d3d12/pipeline/shader/program_registers.h"

#include "compiler/api/shader_result.h"
#include "driver/d3d12/device/gpu_settings.h"
#include "driver/pm4/register_fields.h"

namespace qor {

u32 ProgramResourceWord1(const HwlZuSettings& settings, const sc::SCProgramResult& program, u32 highestInputVgpr) {
  using namespace pm4::program_resources1;
  constexpr u32 kVccRegisters = 2;
  const u32 sgprCount = settings.fixedScalarRegisterCount ? kFixedScalarRegisterCount : program.sgprCount;
  // Both counts are stored as granules less one: 5 vector registers give (5 - 1) / 4 = 1, and 94
  // scalar ones give 95 / 8 = 11.
  return kVectorGranules(program.vgprCount == 0 ? 0 : (program.vgprCount - 1) / 4) |
         kScalarGranules((sgprCount + kVccRegisters - 1) / 8) | kFloatMode(program.floatMode) | kClampNanToZero(true) |
         kIeeeMode(program.ieeeMode) | kHighestInputVgpr(highestInputVgpr);
}

}  // namespace qor

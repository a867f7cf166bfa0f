/*
 * Packs a compiled program's register counts and modes into one register word.
 */
#include "driver/shader/program_word.h"

#include "compiler/api/shader_result.h"
#include "driver/pm4/register_fields.h"

namespace qor {

u32 ProgramResourceWord(const sc::SCProgramResult& program, u32 highestInputVgpr) {
  using namespace pm4::program_resources1;
  constexpr u32 kVccRegisters = 2;
  // Both fields hold blocks minus one: 5 vector registers give 4 / 4 = 1, and 14 scalar ones plus
  // 2 give 15 / 8 = 1.
  return kVectorGranules(program.vgprCount == 0 ? 0 : (program.vgprCount - 1) / 4) |
         kScalarGranules((program.sgprCount + kVccRegisters - 1) / 8) | kFloatMode(program.floatMode) |
         kClampNanToZero(true) | kIeeeMode(program.ieeeMode) | kHighestInputVgpr(highestInputVgpr);
}

}  // namespace qor

/*
 * Turns what a client knows of its chip and settings into the compiler's option words and
 * generation code.
 */
#include "driver/shader/compile_options.h"

#include "compiler/api/entry.h"

namespace qor {

sc::SCOptionWords MakeCompileOptions(const CompileOptionRequest& request) {
  using namespace sc;
  SCOptionWords words{};
  SCSetOptimizationLevel(words, request.level);
  SCSetOptionBit(words, SCOption_PAVA_SAMPLEG_CUBEMAP_GRAD);
  SCSetOptionBit(words, SCOption_TAMU_USE_MUBUF_FOR_RAW_BUFFERS);
  const bool aboveFirstFamily = request.chip.family != ChipFamily::F110;
  // The test is for any family but F110, where both flags are cleared.
  SCSetOptionBit(words, SCOption_TAMU_DISABLE_INDEXED_RESOURCE_TYPE_CHECK, aboveFirstFamily);
  SCSetOptionBit(words, SCOption_TAMU_DS_OFFSET_FOLDING, aboveFirstFamily);
  // Applied last, so a choice can undo a flag set above, and the later of two choices for one flag
  // wins.
  for (const CompileOptionChoice& choice : request.choices) SCSetOptionBit(words, choice.flag, choice.on);
  return words;
}

u32 CompilerGenerationOf(ChipId chip) { return sc::SCGetChipGeneration(i32(chip.family), i32(chip.revision)); }

}  // namespace qor

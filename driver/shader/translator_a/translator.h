// Translates a DXBC program to QORIL, for the shaders of the layered device road.
#pragma once

#include <span>

#include "driver/shader/translator_a/translation_result.h"
#include "driver/shader/translator_b/translator.h"

namespace qor {

struct TranslatorOptions {
  u32 precisionMode = 0;          // 2: no precise marks; 1: the program's permission to refactor is not passed on
  u32 msaaLoadMode = 0;           // 1 or 2: multisample loads read the sample's fragment through the fragment mask
  u32 msaaLoadResourceLimit = 0;  // mode 2 applies to resource registers below this
  u32 multiplyMode = 0;           // 1 or 2: unsigned multiply-adds, 2: also signed ones, take 24-bit factors
  bool sampleRateInterpolation = false;  // pixel inputs are interpolated at each sample
  u32 typedUavDeclMode = 0;              // 0: typed views are declared in one token, else in two
  bool replaceFirstMsaaLoad = false;     // the first texel load becomes a test of its sample's coverage
  bool debugArrayMode = false;           // temporaries and thread ids live in one indexable array
  bool recordSampleSites = false;        // every sample goes through a temporary, and its place is recorded
  bool emitDebugInfo = false;            // a line program and the text of the register mapping are made
  bool minPrecision = false;             // values of minimum precision take 16-bit opcodes
};

// Null when the program is refused or the heap is exhausted. The program is not trusted. A refusal for a fault of the
// program says why in `refusal`, which stays empty otherwise.
Owned<IlTranslationResult> TranslateShader(const TranslatorOptions& options, std::span<const u32> program,
                                           RefusalText* refusal = nullptr);

}  // namespace qor

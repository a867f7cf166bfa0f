// Companion shaders: copies of a translated pixel shader, rewritten at the places its patch records mark, that the
// hardware layer compiles for one variant of the shader.
#pragma once

#include "driver/shader/translator_a/translation_result.h"

namespace qor {

enum class CompanionKind : u32 {
  OutputAlphaScale = 1,  // scales the w of each written output by a factor from the primitive coordinate
  SampleSplit = 6,       // splits the samples of chosen samplers into one instruction for each component
};

// A kind outside 1 to 6 gives an empty result, without tokens, as does a generator that finds no memory. Null without
// a source, for the kinds 2 to 5, whose rewrites this driver does not have, and when the rewritten program finds no
// memory or the records do not fit the program. SampleSplit takes the mask of the samplers whose samples are split.
Owned<IlTranslationResult> CreateCompanionShader(u32 kind, const IlTranslationResult* source, const u32* parameter);

}  // namespace qor

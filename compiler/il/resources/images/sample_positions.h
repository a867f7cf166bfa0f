// Where the samples of a pixel lie. The driver keeps a table of positions, with a row for each pattern.
#pragma once

#include "compiler/il/translate/operands.h"

namespace qor::sc {

struct SCSamplePattern {
  SCIlSource count;
  SCIlSource firstPosition;  // In the table.
};

// The pattern of the render targets.
SCSamplePattern LoadRasterizerSamples(SCIlTranslationContext& context);

// The sample's offset from the centre in x and y, and zero in z and w. All zero for a sample that is not there.
SCIlSymbol* LoadSamplePosition(SCIlTranslationContext& context, const SCSamplePattern& pattern,
                               const SCIlSource& sample);

}  // namespace qor::sc

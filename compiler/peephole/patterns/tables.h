// The tables of the pattern library, each of one group of patterns.
#pragma once

#include <span>

#include "compiler/peephole/rule.h"

namespace qor::sc {

std::span<const SCPatternRule> ShiftMaskRules();      // 229-236: shift pairs and the masks around them.
std::span<const SCPatternRule> ShiftAmountRules();    // 237-242: shift amounts and funnel halves.
std::span<const SCPatternRule> ConstantShiftRules();   // 243-249: shifts of constants.
std::span<const SCPatternRule> BitFieldExtractRules(); // 264-271: bit-field extracts from shifts and masks.
std::span<const SCPatternRule> ExtractMergeRules();    // 272-281: shifts and extracts merged.
std::span<const SCPatternRule> MultiplyShiftRules();  // 471, 473: multiplies by a power of two.

}  // namespace qor::sc

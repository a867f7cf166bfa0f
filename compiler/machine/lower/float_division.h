// The hardware has reciprocals, and helpers for a correctly rounded quotient, but no float division. Each function
// replaces a division macro, or turns it into the last instruction of its sequence.
#pragma once

#include <optional>

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// The denormal modes of the three groups of steps of a correctly rounded division, and the instruction's own mode
// that they follow from once the modes that leave the sources open are settled. Unset is a step without a mode of its
// own.
struct DivFloatModes {
  DenormMode scale = DenormMode::Unset;   // The steps that read the sources.
  DenormMode refine = DenormMode::Unset;  // Those in between.
  DenormMode finish = DenormMode::Unset;  // Those that round the result.
  DenormMode settled = DenormMode::Unset;
};

// Only the divisions that are expanded into such steps have them.
std::optional<DivFloatModes> GetDivFloatModes(const SCMachineInstValu& inst);

void ExpandDivF16(SCMachineInstValu& inst);
void ExpandDivIeeeF16(SCMachineInstValu& inst);
void ExpandPackedDivF16(SCMachineInstValu& inst);

// For all five single-precision macros.
void ExpandDivF32(SCMachineInstValu& inst);

void ExpandDivF64(SCMachineInstValu& inst);

// The square roots with IEEE accuracy, which no generation has either.
void ExpandSqrtIeeeF32(SCMachineInstValu& inst);
void ExpandSqrtIeeeF64(SCMachineInstValu& inst);

}  // namespace qor::sc

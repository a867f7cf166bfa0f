// What the routines for images share.
#pragma once

#include "compiler/select/selector.h"

namespace qor::sc {

// Makes source 0: the texel offsets, the bias, the reference value, the gradients, the coordinates and the level.
void BuildImageAddress(SCSelector& s, const SCInst* inst, SCMachineInstImage& image);
void SelectQuadSwizzleDerivative(SCSelector& s, const SCInst* inst);
// Reads a field of the descriptor of the instruction's resource, which takes `size` bytes.
SCMachineInst* EmitDescriptorField(SCSelector& s, const SCInst* inst, u32 size, DescriptorField field);
// The same of the descriptor that the sources of `reader` give, which already has them.
SCMachineInst* EmitFieldOfDescriptor(SCSelector& s, const SCMachineInst* reader, u32 size, DescriptorField field);

}  // namespace qor::sc

// The hardware reads a descriptor whole, from SGPRs. Selection may leave one in VGPRs, different in each lane, or only
// point to it; and some fields must be changed on the way.
#pragma once

#include "compiler/machine/ir/inst.h"

namespace qor::sc {

// These three may move the instruction into a loop over the descriptors of the lanes. The first two answer whether
// the instruction changed; the field read always replaces the instruction.
bool PrepareBufferDescriptor(SCMachineInstBuffer& inst);
bool PrepareImageDescriptors(SCMachineInstImage& inst);
void ExpandDescriptorBfe(SCMachineInstDescriptorBfe& inst);

// Where the stride would scale the range of a scalar buffer access; whether it did.
bool ClearScalarBufferStride(SCMachineInst& inst);

}  // namespace qor::sc

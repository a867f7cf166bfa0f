// Sources that the hardware takes from SGPRs, when the value is in VGPRs and may differ from lane to lane.
#pragma once

#include "compiler/machine/ir/builder.h"

namespace qor::sc {

// Makes the source read the first active lane's value. The reads go to `where`; the last one, or their merge, is
// returned. `made`, when given, is emptied and receives what was made, in order.
SCMachineInst* ReadVgprIntoSgprs(SCMachineInst* inst, u32 index, MachineBuilder where,
                                 SCArenaVector<SCMachineInst*>* made = nullptr);
inline SCMachineInst* ReadVgprIntoSgprs(SCMachineInst* inst, u32 index) {
  return ReadVgprIntoSgprs(inst, index, MachineBuilder::Before(inst));
}

// The lanes in which the first `dwords` of the two are equal; null for none.
SCMachineInst* BuildWideEqualityMask(MachineBuilder where, MachineSrc a, MachineSrc b, u32 dwords);

// Moves the instruction into a loop that runs it once for each value that the source has among the lanes. False, and
// nothing changes, unless the source is a VGPR.
bool BuildWaterfallLoop(SCMachineInst* inst, u32 index);

// If the source holds the address of a descriptor, or its offset in the instruction's table, loads the descriptor.
// False if the source is the descriptor already.
bool LoadIndirectDescriptor(SCMachineInst* inst, u32 index, u32 descriptorBytes);

}  // namespace qor::sc

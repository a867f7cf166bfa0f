// A phi of lane masks would take all bits from one path, although lanes arrive on several.
#pragma once

#include "compiler/machine/ir/operand.h"

namespace qor::sc {

class SCMachineInst;

// Where copies of the instruction's results can stand: right behind it, past the phis or the entry's inputs among
// which it stands. Null is the end of its block.
SCMachineInst* FirstAfterDefinition(const SCMachineInst& def);

// The moves and selects that stand behind a definition as copies of its results: a search for an earlier copy walks
// over them.
bool IsCopyBehindDefinition(const SCMachineInst& inst);

// The mask's truth in each lane, zero or all ones, in a VGPR: right behind the definition, where the lanes that the
// mask speaks for are active. A second request finds it there, among the values of the other masks that the block's
// entry defines.
SCMachineInst* LaneMaskToVgpr(SCMachineSrcSlot mask);

// Makes it a phi of per-lane truth values in VGPRs, from which a compare rebuilds the mask.
void LowerLaneMaskPhi(SCMachineInst& phi);

}  // namespace qor::sc

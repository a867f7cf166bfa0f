// A phi of lane masks would take all bits from one path, although lanes arrive on several.
#pragma once

namespace qor::sc {

class SCMachineInst;

// Makes it a phi of per-lane truth values in VGPRs, from which a compare rebuilds the mask.
void LowerLaneMaskPhi(SCMachineInst& phi);

}  // namespace qor::sc

// The choice of lane masks that live in VCC.
#pragma once

namespace qor::sc {

class SCCfg;

// Compares, carry-out additions, selects and carry-in additions have short encodings that read or write their mask in
// VCC. Within each straight run of blocks, the mask with the most uses whose readers all lie in the run, and that
// nothing else writing VCC interrupts before its last reader, moves into VCC. Runs after exec-mask lowering, on virtual
// registers; changes only the destinations that it chooses.
void AssignVccToLaneMasks(SCCfg& cfg);

}  // namespace qor::sc

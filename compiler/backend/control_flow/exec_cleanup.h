// What exec-mask lowering leaves redundant: branches to where the wave goes anyway, EXEC values that nothing reads,
// and the saves of EXEC that the hardware's save-exec forms make in one instruction.
#pragma once

namespace qor::sc {

class SCCfg;

// Runs right after exec-mask lowering on virtual registers, and again after register allocation with `late` set.
// Before allocation it leaves alone every block with other than one predecessor, since what the allocator puts at the
// end of a predecessor or the start of a join runs with the EXEC that is there; and it removes no write of EXEC,
// since the allocator takes the blocks that write EXEC for those where waiting lanes are taken up again.
void CleanUpExec(SCCfg& cfg, bool late);

}  // namespace qor::sc

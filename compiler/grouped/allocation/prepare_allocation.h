// The build step of each allocation iteration of the earlier generations: the interference graph, built again and
// again while registers merge through its union-find table, those that feed the channels of one operand that the
// hardware reads from one register, and the two sides of plain moves. A coalesced move is switched off and handed
// back; operands whose feeding registers cannot merge read a copy of their own.
#pragma once

#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCChannelLiveness;
class SCInst;
class SCRegisterColorer;
class SCShaderUnit;

struct SCAllocationBuild {
  SCRegisterColorer& graph;
  SCChannelLiveness& liveness;
  SCShaderUnit& unit;
  // The previous iteration failed to colour: only moves whose registers can still be coloured are coalesced.
  bool strict = false;
  // Only the graph is built, and no more merging is done from here on.
  bool buildOnly = false;
  // What the moves coalesced away go to: phi copies first, the others second.
  SCArenaVector<SCInst*>& coalescedPhiCopies;
  SCArenaVector<SCInst*>& coalescedMoves;
  // Of those, the moves that opened a clause.
  SCArenaVector<SCInst*>& clauseOpeners;
};

void PrepareAllocation(const SCAllocationBuild& build);

// After a colouring failed, the moves that coalescing took away come back, the last first. The group of one that
// opened a clause opens it again from its first live member, and the arithmetic group after it, which took the clause
// start over, no longer opens one.
void RestoreCoalescedMoves(std::span<SCInst* const> moves, std::span<SCInst* const> clauseOpeners);

// A move of `def`'s channels that `inst` reads into a new temporary, placed before the group of `inst`.
SCInst* InsertCopyForUse(SCInst* inst, SCInst* def, SCShaderUnit& unit);

// Whether the hardware reads every channel of each source of `inst` from one register.
bool ReadsSourcesFromOneRegister(const SCInst& inst);

}  // namespace qor::sc

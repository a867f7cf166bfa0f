// The build step of each allocation iteration of the earlier generations: the interference graph, built again and
// again while registers merge through its union-find table, those that feed the channels of one operand that the
// hardware reads from one register, and the two sides of plain moves. A coalesced move is switched off and handed
// back; operands whose feeding registers cannot merge read a copy of their own.
#pragma once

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
};

void PrepareAllocation(const SCAllocationBuild& build);

// A move of `def`'s channels that `inst` reads into a new temporary, placed before the group of `inst`.
SCInst* InsertOperandCopy(SCInst* inst, SCInst* def, SCShaderUnit& unit);

// Whether the hardware reads every channel of each source of `inst` from one register.
bool ReadsSourcesFromOneRegister(const SCInst& inst);

}  // namespace qor::sc

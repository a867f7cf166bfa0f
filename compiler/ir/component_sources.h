// Follows one component of a value back through partial writes and moves.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;

struct ComponentDef {
  SCInst* def;  // Null if nothing writes the component.
  u32 component;
};

// The instruction whose value `inst` keeps in the channels that it does not write: the array that an array store
// writes into, or else the extra source. Null where it keeps none.
SCInst* GetKeptValueDef(const SCInst* inst);
// Whether the instruction, or one whose value it partly keeps, computes the channel.
bool IsChannelWrittenInChain(const SCInst* inst, u32 channel);
// The live instruction that computes the component of `inst`. Moves that were removed are looked through.
ComponentDef FindComponentSource(SCInst* inst, u32 component);

}  // namespace qor::sc

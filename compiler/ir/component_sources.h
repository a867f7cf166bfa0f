// Follows one component of a value back through partial writes and moves.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCInst;

struct ComponentDef {
  SCInst* def;  // Null if nothing writes the component.
  u32 component;
};

// Whether the instruction, or one whose value it partly keeps, computes the channel.
bool IsChannelWrittenInChain(const SCInst* inst, u32 channel);
// The live instruction that computes the component of `inst`. Moves that were removed are looked through.
ComponentDef FindComponentSource(SCInst* inst, u32 component);

}  // namespace qor::sc

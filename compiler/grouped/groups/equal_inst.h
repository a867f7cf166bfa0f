// The instructions that a block keeps for others to share: a lookup that answers an equal one, or keeps the new one.
#pragma once

#include <array>

namespace qor::sc {

class SCInst;

// The first entry equal to `inst`, or `inst` itself, which takes the first free entry if there is one.
SCInst* FindEqualInstruction(std::array<SCInst*, 32>& table, SCInst& inst);

}  // namespace qor::sc

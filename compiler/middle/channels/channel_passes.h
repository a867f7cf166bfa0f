// The passes that fit vector instructions to the channels that are really used, in the order in which they run.
#pragma once

#include <functional>

#include "common/types.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;

// Splits each phi into a chain of four pieces, one for each channel. Then either every channel of a per-channel
// operation apart, or its w apart from the rest, or, with neither, 16-bit operations into halves that pack.
// EliminateDeadChannels must follow.
void SplitVectorInsts(SCShaderUnit& unit, bool splitEveryChannel = false, bool splitOffW = false);

// Narrows each destination to the channels that a root needs, points each source at the nearest instruction that writes
// what it reads, and joins the pieces of a phi that are read together. From here on the unit keeps def-use lists. What
// is left writing nothing is for EliminateDeadInsts to remove.
void EliminateDeadChannels(SCShaderUnit& unit);

// Joins 16-bit operations and phis of neighbouring channels.
void FuseChannelPairs(SCShaderUnit& unit);

// What the target tells the reassignment of channels.
struct ScalarChannelRules {
  // Where not, the values of the scalar unit take x to z.
  bool scalarUnitWritesW = true;
  // Whether the client streams the output of this id out to memory as well, from the channels where it is.
  std::function<bool(u32 outputId)> isStreamedOut = [](u32) { return false; };
};

// On the earlier generations: spreads the values that write one channel over the four, in each block towards the
// channel with the fewest live values, and rewrites their readers to match. A value keeps its channel when it must
// share a register with one that cannot move, or when an array access, a view's write or an output that is streamed
// out reads it.
void ReassignScalarChannels(SCShaderUnit& unit, const ScalarChannelRules& rules = {});

// Puts the constant of a commutative instruction second.
void CanonicalizeSrcOrder(SCInst* inst);

}  // namespace qor::sc

// Simplifies, numbers and, where it can, removes one instruction.
#pragma once

#include <span>

#include "compiler/core/arena_vector.h"

namespace qor::sc {

class SCInst;
class SCShaderUnit;
class SCSimplifyContext;
class SCValueNumbering;
struct SCNumberingCounts;

// The sources must be linked to numbered definitions. The result is what readers are to read: the instruction itself,
// or a dominating one with its values, which has taken its place or, without value simplification, is read instead.
SCInst* SimplifyInstruction(SCValueNumbering& numbering, SCInst* inst);

// Simplifies the instruction where it stands and numbers it, but looks for no earlier instruction with its values: for
// a walk that does not follow the dominator tree. Like the above, it keeps no uses of the instruction's sources. The
// walk also names, removes and looks past writes of fixed registers, which the above leaves to it; an instruction
// removed so is not numbered.
void SimplifyInPlace(SCValueNumbering& numbering, SCInst* inst);

// The above, with the uses of what the instruction reads, and of what the instructions that the simplifiers put next
// to it read, counted again (or their user lists made again). `srcDefs` is scratch space.
void SimplifyInPlaceCountingUses(SCValueNumbering& numbering, SCInst* inst, SCArenaVector<SCInst*>& srcDefs);

// Whether the compiler's limit lets the walk take out one more instruction or phi whose values an earlier definition
// has, and the count that the limit is compared with.
bool MayRemoveRedundant(const SCShaderUnit& unit);
void CountRemoval(SCNumberingCounts& counts, const SCInst* inst);

// A per-channel operation that writes w beside other channels leaves w alone to an instruction of its own; a write of
// the memory ring stays whole. The simplifier does it under the option that keeps w apart.
void SplitWChannel(SCSimplifyContext& context);

// Makes the uses of the instruction's definitions agree with its sources, given the definitions it read before.
void RecountSrcUses(SCInst* inst, std::span<SCInst* const> before);

}  // namespace qor::sc

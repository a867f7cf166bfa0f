// The target's post-order pass of the earlier generations' optimiser, and the merging of ifs that test one condition.
#pragma once

namespace qor::sc {

class SCOptimizerHooks;
class SCShaderUnit;

// Offers every instruction that a root needs, after its sources, to the target and to the merging of writes of one
// fixed register; with option 15 an add of a value to itself becomes a scaled move first. Then merges ifs.
void RunPostOrderTargetPass(SCShaderUnit& unit, SCOptimizerHooks& hooks);

// Moves the arms of an if into those of a later if that tests the same condition, where nothing between the two and
// nothing that the first if's footer computes is read before the second if ends. Needs the unit's user lists.
void MergeIfsWithSameCondition(SCShaderUnit& unit);

}  // namespace qor::sc

// The optimiser of the earlier generations' middle end: the option-gated passes that run on a unit after the first
// clean-up of its graph, in one fixed order.
#pragma once

#include "common/types.h"

namespace qor::sc {

class SCCompiler;
class SCInst;
class SCShaderUnit;

// What the target adds to the optimiser's run.
class SCOptimizerHooks {
 public:
  virtual ~SCOptimizerHooks() = default;
  // After the first value numbering and its clean-ups, in compute shaders.
  virtual void AfterComputeNumbering(SCShaderUnit& unit) = 0;
  // After the optimisations of the first value numbering, on every unit.
  virtual void AfterOptimization(SCShaderUnit& unit) = 0;
  // Before if conversion, in pixel shaders.
  virtual void BeforePixelIfConversion(SCCompiler& compiler) = 0;
  // Whether the target has the resource instructions whose resource or sampler comes from an index source.
  virtual bool SupportsIndexedResources() const = 0;
  // May rewrite an instruction that the post-order pass reaches after its sources.
  virtual void VisitInst(SCInst* inst, SCShaderUnit& unit) = 0;
  // May rewrite source k of `user`, which `def` defines, as copy propagation reaches it. True when it did.
  virtual bool RewriteUse(SCInst* user, u32 k, SCInst* def, SCShaderUnit& unit) = 0;
};

// Runs the passes; the unit no longer keeps user lists afterwards.
void RunOptimizerPasses(SCShaderUnit& unit, SCOptimizerHooks& hooks);

// Converts counted loops; when any was, the instructions and blocks that this leaves over are removed. Whether it
// changed anything.
bool RunWalkAndCleanup(SCShaderUnit& unit);
// Reduces the strength of induction-variable products; when any was, the values are numbered again and the
// instructions left over removed.
void RunWalkAndRenumber(SCShaderUnit& unit);
// With option 20, merges equal computations across the unit and moves them where they serve all their readers. Only
// when the exit is the program's last block.
void RunFinalNumberingWalk(SCShaderUnit& unit);
// Rebuilds the address of every memory access whose address arithmetic the simplifier takes apart, as the numbering
// walk does access by access: the scaled base first and the constant last.
void NormalizeMemoryAddresses(SCShaderUnit& unit);
// When nothing loads from a scratch array any more, the last instruction that sets one up is removed, one per call;
// a geometry shader keeps it in its root set. Marks the unit as reading scratch arrays when a load is left.
void DropUnusedSmbDef(SCShaderUnit& unit);

}  // namespace qor::sc

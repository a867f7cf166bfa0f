// Follows one component of a value back through partial writes and moves.
#include "compiler/ir/component_sources.h"

#include "compiler/ir/inst.h"

namespace qor::sc {

// Traces a component to the instruction that computes it. Where the mask omits the component, the
// walk goes on to the kept value; at a removed move, it goes through the swizzle.
SCInst* GetKeptValueDef(const SCInst* inst) {
  constexpr u32 kStoredArraySrc = 3;
  if (!inst->Has(OpTrait::MemoryStore)) return inst->GetExtraSrcDef();
  return inst->numSrcs >= kStoredArraySrc ? inst->GetSrcDef(kStoredArraySrc) : nullptr;
}

bool IsChannelWrittenInChain(const SCInst* inst, u32 channel) {
  while (inst && !inst->mask.Computed().Has(channel)) inst = inst->GetExtraSrcDef();
  return inst != nullptr;
}

ComponentDef FindComponentSource(SCInst* inst, u32 component) {
  while (inst) {
    if (!inst->mask.Computed().Has(component)) {
      inst = GetKeptValueDef(inst);
    } else if (inst->IsLive()) {
      break;
    } else if (inst->Has(OpTrait::MoveLike)) {
      // Read the swizzle before stepping: with yxzw, x of the move is y of its source.
      component = inst->GetSwizzle(1)[component];
      inst = inst->GetSrcDef(1);
    } else {
      inst = nullptr;
    }
  }
  return {inst, component};
}

}  // namespace qor::sc

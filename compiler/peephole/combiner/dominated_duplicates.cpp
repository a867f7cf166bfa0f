// Removes what an instruction of a dominating block computes already, by the combiner's value numbers, walking the
// dominator tree with a scope of the values of the blocks above.
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {
namespace {

bool HasUsableNumber(const SCValueKey* key) {
  return key && key->number != kNoValue && key->number != kPendingValue && key->number != kRemovedDefValue;
}

// The key by which the walk looks the instruction up, if it has one.
const SCValueKey* ScopeKeyOf(const SCMachineInst* inst) {
  if (!HasVirtualRegDst(inst) && !HasMemTokenDst(inst)) return nullptr;
  const SCValueKey* const key = GetDstValueKey(inst);
  return HasUsableNumber(key) && key->dst == inst->GetDst(0) ? key : nullptr;
}

}  // namespace

// Most numbers belong to one instruction alone, which has no duplicate to find and is none: the walk looks up only the
// numbers of more than one.
SCPeepholeCombiner::SharedNumbers SCPeepholeCombiner::FindSharedNumbers() const {
  SharedNumbers shared{.lowest = nextConstant_, .bits = SCBitVector(arena_, u32(nextValue_ - nextConstant_ + 1))};
  SCBitVector seen(arena_, shared.bits.size());
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      const SCValueKey* const key = ScopeKeyOf(inst);
      if (!key) continue;
      const u32 bit = u32(key->number - shared.lowest);
      if (bit >= seen.size()) {
        shared.any = true;
      } else if (!seen.Insert(bit)) {
        shared.bits.Set(bit);
        shared.any = true;
      }
    }
  }
  return shared;
}

bool SCPeepholeCombiner::IsDominatedDuplicate(SCMachineInst* inst, const SCValueKey& earlier) const {
  SCMachineInst* const first = earlier.inst;
  if (first == inst || !first->IsLinked() || first->GetDst(0) != earlier.dst) return false;
  if (MustKeepInst(inst) && !(inst->IsPhi() && first->Block() == inst->Block())) return false;
  if (inst->Has(MachineInstFlag::Needed)) return false;
  if (inst->IsKept() && !IsStoreAfterInTokenChain(first, inst)) return false;
  if (first->GetNumDsts() != inst->GetNumDsts()) return false;
  for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
    const SCMachineOperand* const ours = inst->GetDst(i);
    const SCMachineOperand* const theirs = first->GetDst(i);
    if (!ours != !theirs || (ours && (ours->size != theirs->size || ours->kind != theirs->kind))) return false;
  }
  return true;
}

bool SCPeepholeCombiner::NumberBlockInScope(SCMachineBlock* block, const SharedNumbers& shared,
                                            SCValueNumberTable& scope, SCArenaVector<SCValueKey*>& entered) {
  bool removed = false;
  for (SCMachineInst* inst : block->Insts()) {
    const SCValueKey* const scopeKey = ScopeKeyOf(inst);
    if (!scopeKey || !shared.Has(scopeKey->number)) continue;
    if (!inst->IsPhi() && (MustKeepInst(inst) || inst->IsImage())) continue;
    SCValueKey* const key = GetDstValueKey(inst);
    if (SCValueKey* const* found = scope.Find(key)) {
      if (IsDominatedDuplicate(inst, **found)) {
        SCMachineInst* const first = (*found)->inst;
        for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
          if (SCMachineOperand* dst = inst->GetDst(i)) {
            ForwardAndRemove(dst, first->GetDst(i), 0, first->GetDst(i)->size, SrcExtension::None, arena_);
          }
        }
        removed = true;
      }
      continue;
    }
    scope.Insert(key);
    entered.push_back(key);
  }
  return removed;
}

void SCPeepholeCombiner::RemoveDominatedDuplicates() {
  const SharedNumbers shared = FindSharedNumbers();
  // Where every instruction holds a number of its own, none has a duplicate to find.
  const bool removed = shared.any && RemoveInDominatorOrder(shared);
  // The readers of what went read the instruction that stays. Where nothing went and the walk left every source at the
  // end of its records, no reader has anywhere to go.
  if (removed || !sourcesSettled_) ForwardAllSources(cfg_);
}

bool SCPeepholeCombiner::RemoveInDominatorOrder(const SharedNumbers& shared) {
  SCValueNumberTable scope(arena_);
  SCArenaVector<SCValueKey*> entered(arena_);
  struct Frame {
    SCMachineBlock* block;
    u32 enteredBefore;
    SCMachineBlock* nextChild;
  };
  SCArenaVector<Frame> stack(arena_);
  bool removed = false;
  cfg_.NextVisitEpoch();
  for (SCFunctionRegion* function : cfg_.functions) {
    SCMachineBlock* const root = function->header;
    if (!root || root->IsVisited()) continue;
    const auto enter = [&](SCMachineBlock* block) {
      block->MarkVisited();
      stack.push_back({block, entered.size(), block->dom.firstChild});
      removed |= NumberBlockInScope(block, shared, scope, entered);
    };
    enter(root);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      SCMachineBlock* child = frame.nextChild;
      while (child && child->IsVisited()) child = child->dom.nextSibling;
      if (child) {
        frame.nextChild = child->dom.nextSibling;
        enter(child);
        continue;
      }
      while (entered.size() > frame.enteredBefore) scope.Erase(entered.pop_back());
      stack.pop_back();
    }
  }
  return removed;
}

}  // namespace qor::sc

// Removes what an instruction of a dominating block computes already, by the combiner's value numbers, walking the
// dominator tree with a scope of the values of the blocks above.
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {

// The walk notes each instruction once, after its visit in the valid table. Later steps may remove one that it noted,
// or move one into a block that it has still to visit, which leaves a number noted as shared that is not; but none
// gives an instruction a key.
void SCPeepholeCombiner::CheckHeldNumbers() const {
  HeldNumbers now(arena_);
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      const SCValueKey* const key = ScopeKeyOf(inst);
      if (!key) continue;
      now.Note(key->number);
      if (now.IsShared(key->number) && !heldNumbers_.IsShared(key->number)) {
        compiler_.Fail(SCError::Internal, "an instruction holds a value number that the walk did not note");
      }
    }
  }
}

bool SCPeepholeCombiner::IsDominatedDuplicate(SCMachineInst* inst, const SCValueKey& earlier) const {
  SCMachineInst* const first = earlier.inst;
  if (first == inst || !first->IsLinked() || first->GetDst(0) != earlier.dst) return false;
  if (MustKeepInst(inst) && !(inst->IsPhi() && first->Block() == inst->Block())) return false;
  if (inst->Has(MachineInstFlag::Needed)) return false;
  // Of the inputs that the graph registers, only a store that writes again what the store before it in the order of its
  // memory wrote goes; the mark that dead-code elimination starts from keeps nothing.
  if (cfg_.HoldsOperand(inst) && !IsStoreAfterInTokenChain(first, inst)) return false;
  if (first->GetNumDsts() != inst->GetNumDsts()) return false;
  for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
    const SCMachineOperand* const ours = inst->GetDst(i);
    const SCMachineOperand* const theirs = first->GetDst(i);
    if (!ours != !theirs || (ours && (ours->size != theirs->size || ours->kind != theirs->kind))) return false;
  }
  return true;
}

const SCValueKey* SCPeepholeCombiner::RepeatedStoreKey(const SCMachineInst* inst) const {
  if (!IsBufferStoreWithToken(inst)) return nullptr;
  const i32 token = FindLastMemTokenSrc(inst);
  const SCMachineInst* const earlier = token >= 0 ? inst->GetSrcDef(u32(token)) : nullptr;
  if (!earlier || !IsStoreAfterInTokenChain(earlier, inst)) return nullptr;
  const SCValueKey* const ours = ScopeKeyOf(inst);
  const SCValueKey* const theirs = ScopeKeyOf(earlier);
  if (!ours || !theirs || FindLastMemTokenSrc(earlier) != token) return nullptr;
  // The keys differ in the memory that the stores find, which the later one reads from the earlier.
  const bool sameStore =
      ours->opcode == theirs->opcode && ours->dstKind == theirs->dstKind && ours->dstSize == theirs->dstSize &&
      ours->dstIndex == theirs->dstIndex && std::ranges::equal(ours->attributes, theirs->attributes) &&
      ours->srcs.size() == theirs->srcs.size() && !ours->differsFromEvery && !theirs->differsFromEvery;
  if (!sameStore) return nullptr;
  for (u32 i = 0; i < ours->srcs.size(); ++i) {
    if (i != u32(token) && ours->srcs[i] != theirs->srcs[i]) return nullptr;
  }
  return theirs;
}

bool SCPeepholeCombiner::NumberBlockInScope(SCMachineBlock* block, SCValueNumberTable& scope,
                                            SCArenaVector<SCScopedKey>& entered) {
  bool removed = false;
  for (SCMachineInst* inst : block->Insts()) {
    const SCValueKey* const scopeKey = ScopeKeyOf(inst);
    if (!scopeKey) continue;
    const bool shared = heldNumbers_.IsShared(scopeKey->number);
    if (!shared && !inst->IsStore()) continue;
    if (!inst->IsPhi() && (MustKeepInst(inst) || inst->IsImage())) continue;
    const auto removeFor = [&](const SCValueKey& earlier) {
      SCMachineInst* const first = earlier.inst;
      for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
        if (SCMachineOperand* dst = inst->GetDst(i)) {
          ForwardAndRemove(dst, first->GetDst(i), 0, first->GetDst(i)->size, SrcExtension::None, arena_);
        }
      }
      removed = true;
    };
    if (const SCValueKey* const repeated = RepeatedStoreKey(inst); repeated && IsDominatedDuplicate(inst, *repeated)) {
      removeFor(*repeated);
      continue;
    }
    if (!shared) continue;
    SCValueKey* const key = GetDstValueKey(inst);
    SCValueKey* hidden = nullptr;
    if (SCValueKey* const* found = scope.Find(key)) {
      if (IsDominatedDuplicate(inst, **found)) {
        removeFor(**found);
        continue;
      }
      // One that stays is what the blocks that it dominates find, until the walk leaves its block.
      hidden = *found;
      scope.Erase(hidden);
    }
    scope.Insert(key);
    entered.push_back({key, hidden});
  }
  return removed;
}

void SCPeepholeCombiner::RemoveDominatedDuplicates() {
  if constexpr (kCheckedBuild) CheckHeldNumbers();
  // Where every instruction holds a number of its own, none has a duplicate to find but a store that repeats another.
  const bool removed = (heldNumbers_.AnyShared() || heldStores_) && RemoveInDominatorOrder();
  // The readers of what went read the instruction that stays. Where nothing went and the walk left every source at the
  // end of its records, no reader has anywhere to go.
  if (removed || !sourcesSettled_) ForwardAllSources(cfg_);
}

bool SCPeepholeCombiner::RemoveInDominatorOrder() {
  SCValueNumberTable scope(arena_);
  SCArenaVector<SCScopedKey> entered(arena_);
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
      removed |= NumberBlockInScope(block, scope, entered);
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
      while (entered.size() > frame.enteredBefore) {
        const SCScopedKey left = entered.pop_back();
        scope.Erase(left.key);
        if (left.hidden) scope.Insert(left.hidden);
      }
      stack.pop_back();
    }
  }
  return removed;
}

}  // namespace qor::sc

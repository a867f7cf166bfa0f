// Global value numbering and code motion over the combiner's value numbers.
#include "compiler/peephole/combiner/code_motion.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/region.h"

namespace qor::sc {
namespace {

using enum MachineOp;

bool SameSinglePredecessor(const SCMachineInst* a, const SCMachineInst* b) {
  const SCMachineBlock* const x = a->Block();
  const SCMachineBlock* const y = b->Block();
  return x->preds.size() == 1 && y->preds.size() == 1 && x->preds[0] == y->preds[0];
}

}  // namespace

SCCodeMotion::SCCodeMotion(SCCfg& cfg)
    : cfg_(cfg),
      compiler_(cfg.Compiler()),
      arena_(compiler_.PassArena()),
      values_(arena_),
      constantValues_(arena_),
      users_(arena_) {}

void SCCodeMotion::BuildDominatorQuery() { dominators_ = &GetDomTree(cfg_).query; }

SCCodeMotionInfo& SCCodeMotion::NewInfo(SCMachineInst* inst) {
  SCInstAnnotation* const annotation = arena_.NewUncleared<SCInstAnnotation>();
  inst->passData = annotation;
  return annotation->motion;
}

SCMachineBlock* SCCodeMotion::PlacementOf(SCMachineInst* inst) {
  const SCInstAnnotation* const annotation = AnnotationOf(inst);
  SCMachineBlock* const placement = annotation ? annotation->motion.placement : nullptr;
  return placement ? placement : inst->Block();
}

bool SCCodeMotion::Dominates(const SCMachineBlock* a, const SCMachineBlock* b) const {
  return a == b || (dominators_ && dominators_->Dominates(a, b));
}

bool SCCodeMotion::MayReplace(SCMachineInst* earlier, SCMachineInst* inst) const {
  const bool dominates = Dominates(earlier->Block(), inst->Block());
  if (compiler_.IsOptionEnabled(Option::MachineValueNumbering)) {
    return HasMemTokenDst(inst) ? IsStoreAfterInTokenChain(earlier, inst) : dominates;
  }
  if (!compiler_.IsOptionEnabled(Option::GlobalCodeMotion)) return false;
  if (HasMemTokenDst(inst)) return IsStoreAfterInTokenChain(earlier, inst);
  if (!IsResourceLoad(inst)) return dominates;
  return dominates || SameSinglePredecessor(earlier, inst);
}

// The earlier instruction goes to the block that both arms leave from, where all its sources are known already.
bool SCCodeMotion::HoistForSibling(SCMachineInst* earlier, SCMachineInst* inst) {
  if (!dominators_ || earlier->IsPhi() || MustKeepInst(earlier)) return false;
  SCMachineBlock* target = dominators_->NearestCommonDominator(earlier->Block(), inst->Block());
  if (target) target = AwayFromWholeQuads(target, earlier->Block(), target);
  if (!target || !IsBlockExecutable(target) || !MayMoveTo(earlier, target)) return false;
  earlier->Unlink();
  target->InsertBeforeTerminators(earlier);
  InfoOf(earlier).hoistBlock = target;
  liftedForSiblings_ = true;
  return true;
}

bool SCCodeMotion::MergeInto(SCMachineInst* earlier, SCMachineInst* inst, SCPeepholeCombiner&) {
  const u32 count = inst->GetNumDsts();
  if (earlier->GetNumDsts() != count) return false;
  for (u32 i = 0; i < count; ++i) {
    const SCMachineOperand* const ours = inst->GetDst(i);
    const SCMachineOperand* const theirs = earlier->GetDst(i);
    if (!ours != !theirs || (ours && (ours->size != theirs->size || ours->kind != theirs->kind))) return false;
  }
  if (!Dominates(earlier->Block(), inst->Block()) && !HoistForSibling(earlier, inst)) return false;
  for (u32 i = 0; i < count; ++i) {
    if (SCMachineOperand* dst = inst->GetDst(i)) {
      ForwardAndRemove(dst, earlier->GetDst(i), 0, earlier->GetDst(i)->size, SrcExtension::None, arena_);
    }
  }
  return true;
}

// Forwarding finds nothing more where the sources are current. Checked builds forward anyway, and fail if it finds
// something.
bool SCCodeMotion::ForwardAgain(SCMachineInst* inst, bool sourcesCurrent) {
  if (!sourcesCurrent) return ForwardSources(inst);
  if constexpr (kCheckedBuild) {
    if (ForwardSources(inst)) compiler_.Fail(SCError::Internal, "a source that forwarding had settled moved on");
  }
  return false;
}

bool SCCodeMotion::PostVisit(SCMachineInst* inst, SCPeepholeCombiner& combiner, bool sourcesCurrent) {
  SCCodeMotionInfo& info = InfoOf(inst);
  info.sequence = nextSequence_++;

  if (!HasVirtualRegDst(inst) && !HasMemTokenDst(inst)) {
    ForwardAgain(inst, sourcesCurrent);
    if (inst->IsKill() && !info.placement) info.placement = inst->Block();
    return false;
  }
  // Until forwarding gives the instruction other sources, this stays the answer.
  const bool mustKeep = MustKeepInst(inst);
  if (mustKeep && !inst->IsPhi()) {
    ForwardAgain(inst, sourcesCurrent);
    return false;
  }

  SCValueKey* const key = GetDstValueKey(inst);
  const bool numbered =
      key && key->number != kNoValue && key->number != kPendingValue && key->number != kRemovedDefValue;
  SCValueKey* representative = nullptr;
  if (numbered) {
    SCValueKey*& holder = KeyOfNumber(key->number);
    representative = holder;
    if (!holder) holder = key;  // Most values are new.
  }
  if (representative) {
    SCMachineInst* const earlier = representative->inst;
    const bool blocked = (inst->IsKept() && !IsBufferStoreWithToken(inst)) || inst->Has(MachineInstFlag::Needed) ||
                         (mustKeep && !(inst->IsPhi() && earlier->Block() == inst->Block()));
    if (earlier != inst && earlier->IsLinked() && earlier->GetDst(0) == representative->dst && !blocked &&
        MayReplace(earlier, inst) && MergeInto(earlier, inst, combiner)) {
      return true;
    }
    if (!inst->IsPhi() && !Dominates(earlier->Block(), inst->Block())) {
      if (inst->IsBuffer() && inst->IsStore()) key->number = combiner.NewValueNumber();
      KeyOfNumber(key->number) = key;
    }
  }
  const bool forwarded = ForwardAgain(inst, sourcesCurrent);
  if (!info.placement && !(forwarded ? MustKeepInst(inst) : mustKeep)) ScheduleEarly(inst);
  return false;
}

SCMachineBlock* SCCodeMotion::PlacementBound(const SCMachineInst* inst, SCPlacementHook::Bound bound) const {
  SCPlacementHook* const hook = compiler_.placementHook;
  return hook && inst->Has(MachineInstFlag::AsksPlacement) ? hook->Place(*inst, bound) : nullptr;
}

// The deepest block, in the dominator tree, in which a source is placed.
void SCCodeMotion::ScheduleEarly(SCMachineInst* inst) {
  SCCodeMotionInfo& info = InfoOf(inst);
  SCMachineBlock* const block = inst->Block();
  if (block->IsFunctionEntry() || !dominators_ || inst->IsKill()) {
    info.placement = block;
    return;
  }
  SCMachineBlock* earliest = region_ ? region_->header : nullptr;
  if (SCMachineBlock* const bound = PlacementBound(inst, SCPlacementHook::Bound::Earliest)) earliest = bound;
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    if (IsReferenceOperand(slot.operand) || !slot.operand->def) continue;
    SCMachineBlock* const place = PlacementOf(slot.operand->def);
    if (!earliest || dominators_->GetDepth(place) > dominators_->GetDepth(earliest)) earliest = place;
  }
  info.placement = earliest && !earliest->flags.Has(MachineBlockFlag::WholeQuad) ? earliest : nullptr;
}

}  // namespace qor::sc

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

// The access that the last memory token of an instruction comes from; none for one that follows no access.
const SCMachineInst* LastAccessBefore(const SCMachineInst* inst) {
  const i32 token = FindLastMemTokenSrc(inst);
  return token < 0 ? nullptr : inst->GetSrcDef(u32(token));
}

constexpr u32 kPendingCapacity = 2;

}  // namespace

bool WritesWhatOutlivesTheLane(const SCMachineInst* inst) {
  return inst->IsStore() || inst->IsAtomic() || inst->IsExport() || inst->Is(Call) || HasMemTokenDst(inst);
}

SCCodeMotion::SCCodeMotion(SCCfg& cfg)
    : cfg_(cfg),
      compiler_(cfg.Compiler()),
      arena_(compiler_.PassArena()),
      values_(arena_),
      constantValues_(arena_),
      users_(arena_),
      pending_(arena_) {
  pending_.reserve(kPendingCapacity);
}

void SCCodeMotion::BuildDominatorQuery() { dominators_ = &GetDomTree(cfg_).query; }

SCCodeMotionInfo& SCCodeMotion::NewInfo(SCMachineInst* inst) {
  SCInstAnnotation* const annotation = arena_.NewRecord<SCInstAnnotation>();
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
  if (HasMemTokenDst(inst)) {
    if (IsStoreAfterInTokenChain(earlier, inst)) return true;
    // Arms that one block leaves to, which find memory as the same access left it.
    if (!SameSinglePredecessor(earlier, inst)) return false;
    return LastAccessBefore(inst) == LastAccessBefore(earlier);
  }
  if (!IsResourceLoad(inst)) return dominates;
  return dominates || SameSinglePredecessor(earlier, inst);
}

// Equal numbers do not make equal sources one instruction: only a load or a store becomes its equal of a sibling arm.
// Each source must be defined above the block, or be lifted there or higher: one that an earlier merge lifts already,
// or one of the arm that the pass lifts with it, as its readers' latest block then lies above the arms. A source rises
// only where its own sources allow, and not when it is kept in place, runs for the lanes of the arm alone (a lane
// crossing), or writes what outlives the lane. An interpolation rises to the block above the arms outside a loop.
// `reaching` holds the sources found to reach already, or that rise where their own sources reach: each is asked once,
// however many readers it has in the arm. The chain of sources is walked from a list, as it may be as long as the arm.
bool SCCodeMotion::SourcesReach(const SCMachineInst* inst, const SCMachineBlock* block,
                                SCHashSet<const SCMachineInst*>& reaching) {
  SCArenaVector<const SCMachineInst*> readers(arena_);
  readers.push_back(inst);
  while (!readers.empty()) {
    const SCMachineInst* const reader = readers.back();
    readers.pop_back();
    for (const SCMachineSrcSlot& slot : reader->Srcs()) {
      if (IsReferenceOperand(slot.operand) || !slot.operand->def) continue;
      SCMachineInst* const def = slot.operand->def;
      if (!def->IsLinked() || def->IsTerminator()) return false;
      if (Dominates(def->Block(), block) || reaching.Contains(def)) continue;
      const SCInstAnnotation* const annotation = AnnotationOf(def);
      if (annotation && annotation->motion.hoistBlock && Dominates(annotation->motion.hoistBlock, block)) continue;
      if (!MayRiseWithReader(def) || !Dominates(PlacementOf(def), block) ||
          (def->IsInterp() && !InterpolationRisesTo(def, block))) {
        return false;
      }
      reaching.Insert(def);
      readers.push_back(def);
    }
  }
  return true;
}

bool SCCodeMotion::MayRiseWithReader(const SCMachineInst* def) const {
  // A kill removes the lanes of its own arm alone, and a call runs where the program calls it: neither is lifted.
  return !def->IsPhi() && !def->IsKill() && !def->Is(Callrtn) && !WritesWhatOutlivesTheLane(def) &&
         !HasLaneFlags(def) && !MustKeepInst(def);
}

// Interpolation goes up to its readers' latest block only where the block with the fewest loops around it, between that
// one and its earliest, lies outside every loop; otherwise the pass keeps it in its block, below its readers.
// A block of whole quads there would send it to a neighbour: it stays then too.
bool SCCodeMotion::InterpolationRisesTo(SCMachineInst* interp, const SCMachineBlock* block) {
  const SCMachineBlock* const stop = PlacementOf(interp)->Idom();
  const SCMachineBlock* best = block;
  for (const SCMachineBlock* c = block; c && c != stop; c = c->Idom()) {
    if (LoopNesting(c) < LoopNesting(best)) best = c;
  }
  return !best->flags.Has(MachineBlockFlag::WholeQuad) && !best->InnermostLoop();
}

// The sources that SourcesReach found in the arm are noted for the block above it, as the instruction they serve. One
// of the block above the arms itself, which runs whole quads so that `place` lies before it, is noted for `place`: its
// readers need it there, and noted for its own block it would stay, as nothing that it dominates asks it to rise. A
// source noted for a block at or above the one it needs now, and its own sources with it, is not walked again.
void SCCodeMotion::LiftSourcesTo(const SCMachineInst* inst, SCMachineBlock* place, SCMachineBlock* above) {
  SCArenaVector<const SCMachineInst*> readers(arena_);
  readers.push_back(inst);
  while (!readers.empty()) {
    const SCMachineInst* const reader = readers.back();
    readers.pop_back();
    for (const SCMachineSrcSlot& slot : reader->Srcs()) {
      if (IsReferenceOperand(slot.operand) || !slot.operand->def) continue;
      SCMachineInst* const def = slot.operand->def;
      if (Dominates(def->Block(), place)) continue;
      SCMachineBlock* const needed = Dominates(def->Block(), above) ? place : above;
      SCCodeMotionInfo& info = InfoOf(def);
      if (info.hoistBlock && Dominates(info.hoistBlock, needed)) continue;
      info.hoistBlock = info.hoistBlock ? dominators_->NearestCommonDominator(info.hoistBlock, needed) : needed;
      readers.push_back(def);
    }
  }
}

// The earlier instruction must come to dominate the later one's block, whose readers now read it: the block above
// both is noted for the pass, which lifts it there or higher. Until then those readers lie beside their definition.
bool SCCodeMotion::NoteSiblingReaders(SCMachineInst* earlier, SCMachineInst* inst) {
  SCCodeMotionInfo& info = InfoOf(earlier);
  SCMachineBlock* const needed = info.hoistBlock ? info.hoistBlock : earlier->Block();
  SCMachineBlock* const above = dominators_->NearestCommonDominator(needed, inst->Block());
  // A block of whole quads gives the pass a neighbour in its place, which must still come before every reader.
  SCMachineBlock* const place = above ? AwayFromWholeQuads(above, earlier->Block(), above) : nullptr;
  SCHashSet<const SCMachineInst*> reaching(arena_);
  if (!place || !IsBlockExecutable(place) || !SourcesReach(earlier, place, reaching)) return false;
  LiftSourcesTo(earlier, place, above);
  info.hoistBlock = above;
  liftedForSiblings_ = true;
  return true;
}

// The results are taken over one for one: as many of them, of the same sizes and kinds.
bool SCCodeMotion::MergeInto(SCMachineInst* earlier, SCMachineInst* inst, SCPeepholeCombiner&) {
  const u32 count = inst->GetNumDsts();
  if (earlier->GetNumDsts() != count) return false;
  for (u32 i = 0; i < count; ++i) {
    const SCMachineOperand* const ours = inst->GetDst(i);
    const SCMachineOperand* const theirs = earlier->GetDst(i);
    if (!ours != !theirs || (ours && (ours->size != theirs->size || ours->kind != theirs->kind))) return false;
  }
  // A phi stays at the head of its block: it can serve no block that its own does not dominate.
  const bool dominates = Dominates(earlier->Block(), inst->Block());
  if (!dominates && (!dominators_ || earlier->IsPhi() || !NoteSiblingReaders(earlier, inst))) return false;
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
  // Each destination starts with an empty forward record. One that already has a record keeps it: a relative write
  // forwards its element destinations in the same visit, and a value that an earlier one became is marked a target.
  for (u32 i = 0; i < inst->GetNumDsts(); ++i) {
    SCMachineOperand* const dst = inst->GetDst(i);
    if (dst && !ForwardRecordOf(dst)) SetForwardRecord(dst, arena_.NewRecord<SCForwardRecord>(), arena_);
  }
  SCCodeMotionInfo& info = InfoOf(inst);
  info.sequence = nextSequence_++;

  if (!HasVirtualRegDst(inst) && !HasMemTokenDst(inst)) {
    ForwardAgain(inst, sourcesCurrent);
    if (inst->IsKill() && !info.placement) ScheduleEarly(inst);
    return false;
  }
  // Until forwarding gives the instruction other sources, this stays the answer.
  const bool mustKeep = MustKeepInst(inst);
  if (mustKeep && !inst->IsPhi()) {
    ForwardAgain(inst, sourcesCurrent);
    return false;
  }

  // No number, a pending one or that of a removed definer names no value: the instruction finds nothing and is not
  // stored.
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
    // A phi is never merged: it stays whatever its value, and is numbered only to let its readers merge.
    const bool blocked =
        (cfg_.HoldsOperand(inst) && !IsBufferStoreWithToken(inst)) || inst->Has(MachineInstFlag::Needed) || mustKeep;
    // The earlier value can serve only where the earliest block that its sources allow lies above the later one, and
    // only while the key is still the first result of a linked instruction: a removed or rewritten one serves nobody.
    const bool reachable = Dominates(PlacementOf(earlier), inst->Block());
    if (earlier != inst && earlier->IsLinked() && earlier->GetDst(0) == representative->dst && !blocked && reachable &&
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
  if (block->IsFunctionEntry() || !dominators_) {
    info.placement = block;
    return;
  }
  SCMachineBlock* earliest = region_ ? region_->header : nullptr;
  if (SCMachineBlock* const bound = PlacementBound(inst, SCPlacementHook::Bound::Earliest)) earliest = bound;
  // Outside every function that the walk knows, the sources alone bound a rise from above.
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    if (IsReferenceOperand(slot.operand) || !slot.operand->def) continue;
    SCMachineBlock* const place = PlacementOf(slot.operand->def);
    // What another function's entry defines is there before the main function's entry.
    const bool fromFunctionEntry = earliest && place->IsFunctionEntry() && earliest->IsMainEntry();
    if (!earliest || fromFunctionEntry || dominators_->GetDepth(place) > dominators_->GetDepth(earliest)) {
      earliest = place;
    }
  }
  // With neither, the instruction has no earliest block, and rises no higher than its own.
  if (!earliest) {
    info.placement = nullptr;
    return;
  }
  if (inst->IsKill() && earliest != block) earliest = KillPlacement(inst, earliest);
  info.placement = earliest && !earliest->flags.Has(MachineBlockFlag::WholeQuad) ? earliest : nullptr;
}

// Where a kill tests the condition of the if above it, it kills there the lanes that it kills in its block only when it
// kills every lane of the arm that it lies in, or lies where the lanes of both arms meet.
bool SCCodeMotion::KillsLanesOfItsArm(const SCMachineInst* kill, const SCMachineInst& branch) const {
  const SCMachineBlock* const block = kill->Block();
  const SCMachineBlock* const header = branch.Block();
  for (u32 arm = 0; arm < header->succs.size() && arm < 2; ++arm) {
    const SCMachineBlock* const first = header->succs[arm];
    if (first == block->region->exit || !Dominates(first, block)) continue;
    // The lanes whose bit is set take the first arm of if_th_bit1 and the second of if_th_bit0.
    if (!branch.Is(IfThBit0, IfThBit1)) return false;
    const bool setLanes = branch.Is(IfThBit1) == (arm == 0);
    return kill->Is(Killnz) == setLanes;
  }
  return true;
}

// A kill in the first block of its region stays there. Deeper in, it kills the same lanes higher up where every lane
// that reaches it got there through its block: when its block lies on every way to the function's exit, out of loops
// up to its region's header; and when it tests the condition of its region's if, which every lane of the arm has, up
// to where that condition is computed, out of loops up to the header of the region around the if.
SCMachineBlock* SCCodeMotion::KillPlacement(const SCMachineInst* kill, SCMachineBlock* earliest) const {
  SCMachineBlock* const block = kill->Block();
  SCRegion* const region = block->region;
  if (!region || region->header == block) return block;
  SCMachineBlock* const header = region->header;
  const SCMachineInst* const branch = header->IsIfHeader() ? header->GetBranch() : nullptr;
  const SCMachineOperand* const condition = branch ? branch->GetSrc(0) : nullptr;
  const bool testsCondition = condition && kill->GetSrc(0) == condition && KillsLanesOfItsArm(kill, *branch);
  if (!block->DominatesFunctionExit() && !testsCondition) return block;
  SCMachineBlock* best = block;
  SCMachineBlock* stop = header;
  if (testsCondition) {
    const SCRegion* const around = header->region ? header->region->parent : nullptr;
    const SCMachineInst* const def = condition->def;
    best = def && def->Block()->region == around ? def->Block() : header->Idom();
    if (!best || dominators_->GetDepth(best) < dominators_->GetDepth(earliest)) best = earliest;
    stop = around ? around->header : nullptr;
  }
  for (SCMachineBlock* c = block; c; c = c->Idom()) {
    if (LoopNesting(c) < LoopNesting(best)) best = c;
    if (c == stop || c == earliest) break;
  }
  return best;
}

}  // namespace qor::sc

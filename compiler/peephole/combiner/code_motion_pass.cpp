// The walk of code motion: from the exits towards the entry, each instruction that may move goes to the block of least
// loop nesting between the latest block that still dominates its users and the earliest that its sources allow.
#include "compiler/core/compiler.h"
#include "compiler/core/hash_table.h"
#include "compiler/core/worklist_pass.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/peephole/combiner/code_motion.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// A source that reads what an instruction defines: anything but an immediate or a reference to a block or a function.
// A symbol reference may have a definer too, and its reader must stay below it.
bool MayHaveDefiner(const SCMachineOperand* operand) {
  using enum OperandKind;
  return operand && operand->kind != Immediate && operand->kind != BlockRef && operand->kind != FunctionRef;
}

bool ReadsResultOf(const SCMachineInst* user, const SCMachineInst* inst) {
  return std::ranges::any_of(user->Srcs(), [&](const SCMachineSrcSlot& slot) {
    return MayHaveDefiner(slot.operand) && slot.operand->def == inst;
  });
}

u32 SequenceOf(const SCMachineInst* inst) {
  const SCInstAnnotation* const annotation = AnnotationOf(inst);
  return annotation ? annotation->motion.sequence : SCCodeMotionInfo::kNoSequence;
}

bool WasMoved(const SCMachineInst* inst) {
  const SCInstAnnotation* const annotation = AnnotationOf(inst);
  return annotation && annotation->motion.moved;
}

// An image or buffer load, or an access in the chain of memory tokens: what sinks of these leaves a loop.
bool SinksOutOfLoopsOnly(const SCMachineInst* inst) {
  return (inst->IsLoad() && (inst->IsImage() || inst->IsBuffer())) || HasMemTokenDst(inst);
}

bool IsUnusedInterpolationMerge(const SCMachineInst* inst, const SCCodeMotionInfo* info) {
  if (!inst->Is(Merge) || (info && info->lastUser != SCCodeMotionInfo::kNoUser)) return false;
  return std::ranges::all_of(inst->Srcs(), [](const SCMachineSrcSlot& slot) {
    return slot.operand && slot.operand->IsVgpr() && slot.operand->def && slot.operand->def->IsInterp();
  });
}

// The components of the successor graph, each after every component that it leads to, so that the readers of a value
// have their places before the value takes its own; the blocks of a cycle from its last in layout back to its first.
class SCMotionOrder final : public SCWorklistPass<SCMachineBlock> {
 public:
  SCMotionOrder(const SCCfg& cfg, SCArena& arena) : SCWorklistPass(arena), order(arena), cfg_(cfg), layout_(arena) {}

  SCArenaVector<SCMachineBlock*> order;

 protected:
  void Init() override {
    number.assign(cfg_.BlockCount(), 0);
    leader.assign(cfg_.BlockCount(), nullptr);
    layout_.assign(cfg_.BlockCount(), 0);
    componentCounter = cfg_.BlockCount();
    u32 position = 0;
    for (const SCMachineBlock* block : cfg_.Blocks()) layout_[block->Id()] = position++;
  }

  void VisitAll() override {
    for (SCMachineBlock* block : cfg_.Blocks()) {
      if (NumberOf(block) == 0) Visit(block);
    }
  }

  void OnComponent() override {
    if (component.size() >= 2) {
      std::ranges::sort(component, [&](const SCMachineBlock* a, const SCMachineBlock* b) {
        return layout_[a->Id()] > layout_[b->Id()];
      });
    }
    for (SCMachineBlock* block : component) order.push_back(block);
  }

  bool IsEdgeFollowed(const SCMachineBlock*, u32) const override { return true; }
  i32 FirstEdge(const SCMachineBlock* /*block*/) const override { return 0; }
  i32 LastEdge(const SCMachineBlock* block) const override { return i32(block->succs.size()) - 1; }
  SCMachineBlock* EdgeTarget(const SCMachineBlock* block, u32 edge) const override { return block->succs[edge]; }

 private:
  const SCCfg& cfg_;
  SCArenaVector<u32> layout_;
};

}  // namespace

std::span<SCMachineBlock* const> SCCodeMotion::WalkOrder() {
  SCMotionOrder* const walk = arena_.New<SCMotionOrder>(cfg_, arena_);
  walk->Run();
  return walk->order;
}

// The depth of the loops around the block's region. A loop's header is asked through its footer's region, which is the
// loop's own; the exit, which the loop's region also holds, counts as inside it.
u32 SCCodeMotion::LoopNesting(const SCMachineBlock* block) const {
  SCRegion* const region = block->IsLoopHeader() ? block->region->As<SCLoopRegion>()->footer->region : block->region;
  return region ? region->GetLoopDepth() : 0;
}

// Only these ask for their readers: those that may move, and interpolation merges, which go when nothing reads them.
// Checked builds record every reader, for the check that the others' readers are in blocks below them.
bool SCCodeMotion::NeedsReaders(const SCMachineInst* inst) const {
  return kCheckedBuild || inst->Is(Merge) || inst->IsKill() || MaySink(inst) || MayRise(inst);
}

void SCCodeMotion::RecordUses(SCMachineInst* inst) {
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    if (!MayHaveDefiner(slot.operand) || !slot.operand->def || !NeedsReaders(slot.operand->def)) continue;
    SCCodeMotionInfo& def = InfoOf(slot.operand->def);
    if (def.lastUser != SCCodeMotionInfo::kNoUser && users_[def.lastUser].inst == inst) continue;
    users_.push_back({inst, def.lastUser});
    def.lastUser = users_.size() - 1;
  }
}

// The nearest common dominator of the places where the results are read, and of the block that the readers of merged
// instructions need.
SCMachineBlock* SCCodeMotion::ScheduleLate(SCMachineInst* inst) {
  SCCodeMotionInfo& info = InfoOf(inst);
  SCMachineBlock* late = info.hoistBlock;
  if (SCMachineBlock* const bound = PlacementBound(inst, SCPlacementHook::Bound::Latest)) {
    late = dominators_->NearestCommonDominator(late, bound);
  }
  // Each reader still reads what it did when it was recorded: from then on instructions only move.
  for (u32 link = info.lastUser; link != SCCodeMotionInfo::kNoUser; link = users_[link].previous) {
    SCMachineInst* const user = users_[link].inst;
    if (!user->IsLinked() || user->Is(Callrtn)) continue;
    assert(ReadsResultOf(user, inst) && "a recorded reader no longer reads the instruction");
    if (!user->IsPhi()) {
      late = dominators_->NearestCommonDominator(late, user->Block());
      continue;
    }
    // A phi reads each source at the end of the block it comes from: a predecessor, or for a function's entry a call
    // site.
    for (u32 i = 0; i < user->GetNumSrcSlots(); ++i) {
      const SCMachineOperand* const src = user->GetSrc(i);
      if (!MayHaveDefiner(src) || src->def != inst) continue;
      SCMachineBlock* const from = user->Block()->IncomingBlock(i);
      if (!from) compiler_.Fail(SCError::Internal, "a phi has a source that no block leads to");
      late = dominators_->NearestCommonDominator(late, from);
    }
  }
  return late;
}

// The sources are defined above the target, and the target comes before every read of the results. (What a block of
// whole quads computes for each lane never moves: its helper lanes would lose it. See MustKeepInst.)
bool SCCodeMotion::MayMoveTo(const SCMachineInst* inst, const SCMachineBlock* target) const {
  for (const SCMachineSrcSlot& slot : inst->Srcs()) {
    if (!MayHaveDefiner(slot.operand)) continue;
    const SCMachineInst* const def = slot.operand->def;
    if (!def && IsReferenceOperand(slot.operand)) continue;  // A symbol that nothing defines.
    if (!def || !def->IsLinked() || def->IsTerminator() || !Dominates(def->Block(), target)) return false;
  }
  return true;
}

// Before the branch of the target and after what the instruction reads; the first of the instructions that the walk
// moves there later comes first. Null where no such place is before every reader.
SCMachineInst* SCCodeMotion::FindHoistPlace(const SCMachineInst* inst, SCMachineBlock* target, bool& atEnd) const {
  SCMachineInst* place = target->GetFirstTerminator();
  const u32 sequence = SequenceOf(inst);
  for (SCMachineInst* prev = place ? place->Prev() : target->GetLastInst();
       prev && !prev->IsPhi() && SequenceOf(prev) != SCCodeMotionInfo::kNoSequence && SequenceOf(prev) > sequence;
       prev = prev->Prev()) {
    place = prev;
  }
  bool afterPlace = false;
  for (const SCMachineInst* other : target->Insts()) {
    if (other == place) afterPlace = true;
    if (afterPlace && ReadsResultOf(inst, other)) return nullptr;
    if (!afterPlace && ReadsResultOf(other, inst)) return nullptr;
  }
  atEnd = place == nullptr;
  return place;
}

// An interpolation goes before its first reader in the block, after what the walk moved there that came later in the
// program; anything else, and an interpolation that reaches the end of the shader, to the head of the block, after the
// phis, where a load has the most time before it is read.
SCMachineInst* SCCodeMotion::FindSinkPlace(const SCMachineInst* inst, SCMachineBlock* target) const {
  const bool atHead = inst->Is(VInterpMovF32) && compiler_.interpolationPlacement.movesGoToTheHead;
  if (!inst->IsInterp() || atHead || target == cfg_.MainExit()) return target->GetFirstNonPhi();
  SCMachineInst* place = target->GetFirstTerminator();
  for (SCMachineInst* other : target->Insts()) {
    if (!other->IsPhi() && ReadsResultOf(other, inst)) {
      place = other;
      break;
    }
  }
  const u32 sequence = SequenceOf(inst);
  for (SCMachineInst* prev = place ? place->Prev() : target->GetLastInst();
       prev && !prev->IsPhi() && WasMoved(prev) && SequenceOf(prev) != SCCodeMotionInfo::kNoSequence &&
       SequenceOf(prev) > sequence;
       prev = prev->Prev()) {
    place = prev;
  }
  return place;
}

// Interpolation goes down to its latest block, where its inputs are read, unless a loop would repeat it there.
SCMachineBlock* SCCodeMotion::InterpolationTarget(SCMachineBlock* home, SCMachineBlock* late, SCMachineBlock* target,
                                                  SCMachineBlock* best) const {
  if (!target || target->InnermostLoop()) return home;
  if (!compiler_.interpolationPlacement.keepsToTheExitPath || !best || best == home) return late;
  while (best->Idom() && !best->DominatesFunctionExit()) best = best->Idom();
  const bool lateOnExitPath = late->DominatesFunctionExit();
  return lateOnExitPath && dominators_->GetDepth(best) <= dominators_->GetDepth(late) ? late : best;
}

// Every reader is in a block that the instruction's own dominates, so the latest block is the instruction's own or one
// below it, and a move would sink the instruction. Only a bound of the placement hook moves the latest block, and only
// the block that the instruction was lifted to above sibling arms counts as no sinking. Without either, an instruction
// that may not sink stays where it is, and its readers need not be walked.
bool SCCodeMotion::MayRise(const SCMachineInst* inst) const {
  if (compiler_.placementHook && inst->Has(MachineInstFlag::AsksPlacement)) return true;
  const SCInstAnnotation* const annotation = liftedForSiblings_ ? AnnotationOf(inst) : nullptr;
  return annotation && annotation->motion.hoistBlock;
}

// Below its block, an instruction runs no less often, except out of a loop: loads may leave one whose later turns do
// not read them. Once the back end has unrolled loops, all of them stay.
bool SCCodeMotion::MaySink(const SCMachineInst* inst) const {
  // A scalar load goes down to its readers at any nesting; one that follows an access goes down past no write.
  if (inst->IsInterp() || inst->Is(Undefined) || inst->Is(SLoadDwordx)) return true;
  if (compiler_.counters.unrolledMachineLoops > 0) return false;
  return (inst->IsLoad() && (inst->IsImage() || inst->IsBuffer())) || HasMemTokenDst(inst);
}

// A block that runs whole quads receives nothing: a loop that it heads gives its first block instead, any other such
// block the block before it. Null where that neighbour would not come before every reader, or runs whole quads too.
SCMachineBlock* SCCodeMotion::AwayFromWholeQuads(SCMachineBlock* best, const SCMachineBlock* home,
                                                 const SCMachineBlock* late) const {
  if (!best->flags.Has(MachineBlockFlag::WholeQuad)) return best;
  const bool headsLoopAbove = best->IsLoopHeader() && Dominates(best, home);
  const SCMachineBlock::BlockVector& neighbours = headsLoopAbove ? best->succs : best->preds;
  SCMachineBlock* const neighbour = GetFirstListEntry(neighbours);
  const bool receives = neighbour && !neighbour->flags.Has(MachineBlockFlag::WholeQuad);
  return receives && Dominates(neighbour, late) ? neighbour : nullptr;
}

// A lane that a kill removes stops writing there: the kill rises past nothing that writes memory or output on a way
// from its new place to its old one. Those ways run through the blocks laid out from the one to the other, and through
// the whole of each loop around the kill that the new place is outside.
bool SCCodeMotion::RisesPastWrites(const SCMachineInst* kill, const SCMachineBlock* target) const {
  const SCMachineBlock* last = kill->Block();
  for (const SCLoopRegion* loop = last->InnermostLoop(); loop; loop = loop->parent->Enclosing<SCLoopRegion>()) {
    if (!loop->Contains(target) && loop->exit && loop->exit->Prev()) last = loop->exit->Prev();
    if (!loop->parent) break;
  }
  for (const SCMachineBlock* block = target; block; block = block->Next()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst != kill && WritesWhatOutlivesTheLane(inst)) return true;
    }
    if (block == last) break;
  }
  return false;
}

// A scalar load that follows an access reads what the program has written by then: below a store after it, it would
// read what that store wrote. The ways from the load down to the head of the target run through the rest of its block
// and the blocks laid out from there to the target, and through the whole of each loop around the load that the target
// is outside, whose later rounds run after it.
bool SCCodeMotion::SinksPastWrites(const SCMachineInst* load, const SCMachineBlock* target) const {
  if (FindLastMemTokenSrc(load) < 0) return false;
  const SCMachineBlock* first = load->Block();
  bool fromItsBlockStart = false;
  for (const SCLoopRegion* loop = first->InnermostLoop(); loop; loop = loop->parent->Enclosing<SCLoopRegion>()) {
    if (!loop->Contains(target)) {
      first = loop->header;
      fromItsBlockStart = true;
    }
    if (!loop->parent) break;
  }
  for (const SCMachineBlock* block = first; block && block != target; block = block->Next()) {
    const bool afterLoad = block == load->Block() && !fromItsBlockStart;
    for (const SCMachineInst* inst = afterLoad ? load->Next() : block->GetFirstInst(); inst; inst = inst->Next()) {
      if (inst != load && WritesWhatOutlivesTheLane(inst)) return true;
    }
  }
  return false;
}

// A kill goes to the block that its placement found, above its own, once something reads what it leaves.
void SCCodeMotion::MoveKill(SCMachineInst* kill) {
  SCCodeMotionInfo& info = InfoOf(kill);
  SCMachineBlock* const home = kill->Block();
  if (info.moved || !ScheduleLate(kill)) return;
  SCMachineBlock* const target = info.placement ? info.placement : home;
  if (target == home || !IsBlockExecutable(target) || !MayMoveTo(kill, target) || MustKeepInst(kill) ||
      RisesPastWrites(kill, target)) {
    return;
  }
  bool atEnd = false;
  SCMachineInst* const place = FindHoistPlace(kill, target, atEnd);
  if (!place && !atEnd) return;
  info.moved = true;
  kill->Unlink();
  target->InsertBefore(place, kill);
}

// An instruction that serves readers in arms beside its own cannot stay: they read it where it does not reach.
void SCCodeMotion::Stay(const SCMachineInst* inst, const SCCodeMotionInfo& info) const {
  if (info.hoistBlock && !Dominates(inst->Block(), info.hoistBlock)) {
    compiler_.Fail(SCError::Internal, "an instruction that serves the arms beside its own could not rise above them");
  }
}

void SCCodeMotion::MoveIfBetter(SCMachineInst* inst) {
  if (!inst->IsLinked() || inst->IsPhi()) return;
  if (inst->IsKill()) {
    MoveKill(inst);
    return;
  }
  SCMachineBlock* const home = inst->Block();
  // Asked before the instruction's record is read: most instructions go no further. What moved passed this before.
  const bool maySink = MaySink(inst);
  if (!maySink && !MayRise(inst)) {
    if constexpr (kCheckedBuild) {
      const SCMachineBlock* const late = ScheduleLate(inst);
      if (late && !Dominates(home, late)) compiler_.Fail(SCError::Internal, "a reader above the block it reads from");
    }
    return;
  }
  SCCodeMotionInfo& info = InfoOf(inst);
  if (info.moved) return;
  const bool lifts = info.hoistBlock && !Dominates(home, info.hoistBlock);
  SCMachineBlock* const late = ScheduleLate(inst);
  if (!late) return Stay(inst, info);
  SCMachineBlock* const early = info.placement ? info.placement : home;

  // One lifted above sibling arms for their readers has its latest block above its own, and may rise further, out of a
  // loop that its sources do not change in.
  const bool sinks = Dominates(home, late);
  if (sinks && !maySink) return;

  // Up from the latest block to the earliest. A block that the earliest does not dominate lies above what the sources
  // or the client allow: where the earliest does not lie above the latest, no block of the walk counts and the latest
  // stands.
  SCMachineBlock* best = late;
  SCMachineBlock* const stop = early->Idom();
  for (SCMachineBlock* c = late; c && c != stop; c = c->Idom()) {
    if (LoopNesting(c) < LoopNesting(best) && Dominates(early, c)) best = c;
  }
  best = AwayFromWholeQuads(best, home, late);
  SCMachineBlock* target = best;
  if (!best && (IsForwardTarget(inst) || !Dominates(home, late))) target = info.placement;
  if (inst->IsInterp()) target = InterpolationTarget(home, late, target, best);
  // A load of an image or buffer, or an access in the chain of memory tokens, sinks only out of a loop: to a block
  // with fewer loops around its region, where a loop's header is inside its own loop. A constant scalar load reads
  // what no store changes: it goes down to its readers at any nesting.
  if (sinks && SinksOutOfLoopsOnly(inst) && !inst->Is(SLoadDwordx) &&
      (!target || target->GetLoopDepth() >= home->GetLoopDepth())) {
    return;
  }
  // The earliest block counts where the sources may go, not where they stay: one lifted for sibling arms rises no
  // further than its sources, but at least to where their readers need it, or before it where that runs whole quads.
  if (lifts && target && !MayMoveTo(inst, target)) {
    SCMachineBlock* const needed = AwayFromWholeQuads(late, home, late);
    if (needed && MayMoveTo(inst, needed)) target = needed;
  }
  if (!target || target == home || target->flags.Has(MachineBlockFlag::WholeQuad) || !IsBlockExecutable(target) ||
      !MayMoveTo(inst, target)) {
    return Stay(inst, info);
  }
  // Asked last: most instructions have found no better block by now, and the tests above only read.
  if (MustKeepInst(inst)) return Stay(inst, info);

  if (inst->Is(SLoadDwordx) && Dominates(home, target) && SinksPastWrites(inst, target)) return Stay(inst, info);

  SCMachineInst* place = nullptr;
  bool atEnd = false;
  if (Dominates(home, target)) {
    place = FindSinkPlace(inst, target);
    atEnd = place == nullptr;
  } else {
    place = FindHoistPlace(inst, target, atEnd);
    if (!place && !atEnd) return Stay(inst, info);
  }
  info.moved = true;
  inst->Unlink();
  target->InsertBefore(place, inst);
}

// Lifted for the readers of sibling arms and not moved yet.
bool SCCodeMotion::AwaitsItsLift(const SCMachineInst* inst) const {
  if (!inst->IsLinked() || inst->IsPhi() || inst->IsKill()) return false;
  const SCInstAnnotation* const annotation = liftedForSiblings_ ? AnnotationOf(inst) : nullptr;
  if (!annotation || annotation->motion.moved) return false;
  const SCMachineBlock* const hoist = annotation->motion.hoistBlock;
  return hoist && !Dominates(inst->Block(), hoist);
}

// An instruction lifted for the readers of sibling arms finds the sources that it shares with theirs above the arms:
// they were lifted for them too, and rise first, theirs before them. The chain is walked from a list, as it may be as
// long as an arm.
void SCCodeMotion::MoveWithLiftedSources(SCMachineInst* inst, SCArenaVector<SCPendingLift>& pending) {
  pending.clear();
  pending.push_back({inst, 0});
  while (!pending.empty()) {
    SCMachineInst* const current = pending.back().inst;
    const u32 source = pending.back().nextSource;
    if (source < current->GetNumSrcSlots() && AwaitsItsLift(current)) {
      ++pending.back().nextSource;
      const SCMachineOperand* const operand = current->Srcs()[source].operand;
      if (!IsReferenceOperand(operand) && operand->def) pending.push_back({operand->def, 0});
      continue;
    }
    pending.pop_back();
    MoveIfBetter(current);
  }
}

void SCCodeMotion::Run() {
  if (!dominators_) BuildDominatorQuery();

  SCArenaVector<SCMachineBlock*> blocks(arena_);
  for (SCMachineBlock* block : WalkOrder()) {
    if (IsBlockExecutable(block)) blocks.push_back(block);
  }
  // The sweep below meets a loop header's phis after the blocks of the loop, whose values they read round the back
  // edge: a merge that they read has a reader that the sweep has not recorded yet.
  SCHashSet<const SCMachineInst*> readByPhis(arena_);
  for (SCMachineBlock* block : blocks) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (!inst->IsPhi()) break;
      for (const SCMachineSrcSlot& slot : inst->Srcs()) {
        if (!IsReferenceOperand(slot.operand) && slot.operand->def && slot.operand->def->Is(Merge)) {
          readByPhis.Insert(slot.operand->def);
        }
      }
    }
  }
  for (SCMachineBlock* block : blocks) {
    for (SCMachineInst* inst : block->Insts().EarlyReversed()) {
      const SCInstAnnotation* const annotation = AnnotationOf(inst);
      const SCCodeMotionInfo* const info = annotation ? &annotation->motion : nullptr;
      if (IsUnusedInterpolationMerge(inst, info) && !readByPhis.Contains(inst)) {
        inst->Unlink();
      } else if (inst->Is(Callrtn)) {
        ForwardSources(inst);
      } else {
        // Nothing has moved yet.
        assert(!WasMoved(inst) && "an instruction moved before the walk");
        RecordUses(inst);
      }
    }
  }
  // Lifting an instruction lifts the sources it shares with sibling arms first, which may be any of those before it.
  SCArenaVector<SCMachineInst*> insts(arena_);
  SCArenaVector<SCPendingLift> pending(arena_);
  for (SCMachineBlock* block : blocks) {
    insts.clear();
    for (SCMachineInst* inst : block->Insts().EarlyReversed()) insts.push_back(inst);
    for (SCMachineInst* inst : insts) MoveWithLiftedSources(inst, pending);
  }
}

}  // namespace qor::sc

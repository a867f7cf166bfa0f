// Global value numbering with code motion: while the combiner walks, an instruction equal to one seen earlier in a
// block that dominates it, or equal to a resource load of a sibling block, becomes that instruction; afterwards a walk
// from the exits moves each instruction that may move to the block of least loop nesting between its earliest and
// latest place.
#pragma once

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/peephole/combiner/combiner.h"

namespace qor::sc {

// A store, atomic, export, call or access in the chain of memory tokens: what it writes stays after its lane stops.
bool WritesWhatOutlivesTheLane(const SCMachineInst* inst);

// A reader of an instruction's results, and the one recorded before it.
struct SCCodeMotionUser {
  SCMachineInst* inst;
  u32 previous;
};

// An instruction whose sources are being lifted before it, and the next of them to lift.
struct SCPendingLift {
  SCMachineInst* inst;
  u32 nextSource;
};

class SCCodeMotion {
 public:
  explicit SCCodeMotion(SCCfg& cfg);

  // After the combiner numbered the instruction in its valid table. True if it became an earlier instruction.
  // `sourcesCurrent`: the combiner's forwarding left every source at the end of its records, and nothing was forwarded
  // or changed in the instruction since.
  bool PostVisit(SCMachineInst* inst, SCPeepholeCombiner& combiner, bool sourcesCurrent);

  void SetCurrentRegion(SCRegion* region) { region_ = region; }
  // Most instructions read one or two results.
  void ReserveValues(u32 instCount) {
    values_.reserve(instCount);
    users_.reserve(2 * instCount);
  }

  // Writes the dominator links of the blocks, or keeps them where the graph has not changed since they were written.
  void BuildDominatorQuery();
  const SCDomTreeQuery* DominatorQuery() const { return dominators_; }

  // Some instruction serves readers in blocks that its own does not dominate, until the pass lifts it.
  bool AwaitsLifts() const { return liftedForSiblings_; }

  // Moves what may move.
  void Run();
  // The blocks in the order in which their instructions are moved.
  std::span<SCMachineBlock* const> WalkOrder();

 private:
  SCCodeMotionInfo& InfoOf(SCMachineInst* inst) {
    SCInstAnnotation* const annotation = AnnotationOf(inst);
    return annotation ? annotation->motion : NewInfo(inst);
  }
  SCCodeMotionInfo& NewInfo(SCMachineInst* inst);
  // The key that holds the number in the walk's values: null where none does yet.
  SCValueKey*& KeyOfNumber(SCValueNumber number) {
    return number < 0 ? Slot(constantValues_, u32(-number)) : Slot(values_, u32(number));
  }
  // A new number is most often the next one, and takes one slot more.
  static SCValueKey*& Slot(SCArenaVector<SCValueKey*>& keys, u32 index) {
    if (index == keys.size()) return keys.emplace_back(nullptr);
    return keys.At(index);
  }
  bool ForwardAgain(SCMachineInst* inst, bool sourcesCurrent);
  SCMachineBlock* PlacementOf(SCMachineInst* inst);
  bool Dominates(const SCMachineBlock* a, const SCMachineBlock* b) const;
  bool MayReplace(SCMachineInst* earlier, SCMachineInst* inst) const;
  bool MergeInto(SCMachineInst* earlier, SCMachineInst* inst, SCPeepholeCombiner& combiner);
  bool SourcesReach(const SCMachineInst* inst, const SCMachineBlock* block, SCHashSet<const SCMachineInst*>& reaching);
  bool MayRiseWithReader(const SCMachineInst* def) const;
  bool InterpolationRisesTo(SCMachineInst* interp, const SCMachineBlock* block);
  void LiftSourcesTo(const SCMachineInst* inst, SCMachineBlock* place, SCMachineBlock* above);
  bool NoteSiblingReaders(SCMachineInst* earlier, SCMachineInst* inst);
  void ScheduleEarly(SCMachineInst* inst);
  SCMachineBlock* KillPlacement(const SCMachineInst* kill, SCMachineBlock* earliest) const;
  bool KillsLanesOfItsArm(const SCMachineInst* kill, const SCMachineInst& branch) const;
  bool RisesPastWrites(const SCMachineInst* kill, const SCMachineBlock* target) const;
  bool SinksPastWrites(const SCMachineInst* load, const SCMachineBlock* target) const;
  SCMachineBlock* PlacementBound(const SCMachineInst* inst, SCPlacementHook::Bound bound) const;

  // The pass.
  void RecordUses(SCMachineInst* inst);
  SCMachineBlock* ScheduleLate(SCMachineInst* inst);
  bool MaySink(const SCMachineInst* inst) const;
  bool MayRise(const SCMachineInst* inst) const;
  bool NeedsReaders(const SCMachineInst* inst) const;
  void MoveIfBetter(SCMachineInst* inst);
  bool AwaitsItsLift(const SCMachineInst* inst) const;
  void MoveWithLiftedSources(SCMachineInst* inst, SCArenaVector<SCPendingLift>& pending);
  void Stay(const SCMachineInst* inst, const SCCodeMotionInfo& info) const;
  void MoveKill(SCMachineInst* kill);
  SCMachineInst* FindHoistPlace(const SCMachineInst* inst, SCMachineBlock* target, bool& atEnd) const;
  SCMachineInst* FindSinkPlace(const SCMachineInst* inst, SCMachineBlock* target) const;
  SCMachineBlock* InterpolationTarget(SCMachineBlock* home, SCMachineBlock* late, SCMachineBlock* target,
                                      SCMachineBlock* best) const;
  bool MayMoveTo(const SCMachineInst* inst, const SCMachineBlock* target) const;
  SCMachineBlock* AwayFromWholeQuads(SCMachineBlock* best, const SCMachineBlock* home,
                                     const SCMachineBlock* late) const;
  u32 LoopNesting(const SCMachineBlock* block) const;

  SCCfg& cfg_;
  SCCompiler& compiler_;
  SCArena& arena_;
  // The values that the walk has seen, each under the first instruction that holds it, by number: the numbers are
  // handed out one after another, so the newest lie at the end. A number that is not settled yet, which equals every
  // number, finds nothing here: as a key of a table that compares numbers that way, it would make the instruction any
  // unrelated value of its bucket.
  SCArenaVector<SCValueKey*> values_;
  SCArenaVector<SCValueKey*> constantValues_;  // By minus the number.
  SCArenaVector<SCCodeMotionUser> users_;      // The readers of every instruction, each list linked from its latest.
  // Room for two instructions, made with the object and kept for the walks that share it: nothing here reads it.
  SCArenaVector<SCMachineInst*> pending_;
  SCDomTreeQuery* dominators_ = nullptr;
  SCRegion* region_ = nullptr;
  bool liftedForSiblings_ = false;  // Some instruction has a hoistBlock.
  u32 nextSequence_ = 1;
};

}  // namespace qor::sc

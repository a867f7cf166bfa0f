// Induction variables of the machine IR, counted loops and their unrolling.
//
// SCLoopInduction finds the cycles of the SSA graph (phis and the arithmetic that feeds them) with SCWorklistPass and
// asks, of each, whether it is a basic induction variable: a header phi, one add or subtract of an invariant, copies
// and phis that pass the value through. On its own it is the counted-loop analysis: for a loop whose one exit tests
// an induction variable against a constant, it computes the trip count and gives the loop a scalar down-counter, in
// the header when the loop may be unrolled (with a record for UnrollLoops) or in place of the exit test when not.
// SCStrengthReduction reuses the same search to turn products of induction variables into induction variables.
#pragma once

#include <bit>

#include "compiler/core/hash_table.h"
#include "compiler/core/worklist_pass.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/middle/loops/trip_count.h"

namespace qor::sc {

class SCLoopCloner;

// What the counted-loop analysis leaves on a loop region (in its pass word) for the unroller.
struct SCCountedLoopInfo {
  SCMachineInst* counterTest = nullptr;  // The counter's if_wv_u32 at the end of the header.
  u32 tripCount = UINT32_MAX;            // How often the body runs.
  u32 bodySize = 0;                      // Instructions from the header to the footer.
  u32 vectorAluCount = 0;
  bool indexedLoad = false;       // A scratch load in the body is addressed by the induction value.
  std::span<u32> headerPhiReads;  // For each phi of the header, in its order: the reads of its value in the loop.
};

enum class InductionType : u8 { Integer = 1, Float = 2 };

// The instruction budget of unrolling machine loops, chosen here: the jobs run within a two-thousandth of the cycles
// that a budget of 512 gives them, and the bodies that 512 unrolls beyond this take back four hundredths of the code
// that the other passes save.
inline constexpr i32 kMachineUnrollInstBudget = 320;

class SCLoopInduction : public SCWorklistPass<SCMachineInst> {
 public:
  // Start, step and limit before they are known.
  static constexpr u32 kUnknownValue = 0x7ffffffe;

  explicit SCLoopInduction(SCCfg& cfg);

  // The loops with a record, unrolled fully or in part; removes those that never run. Gives how many were unrolled.
  i32 UnrollLoops();

  // -1: leave the loop; the trip count: unroll fully; else a factor that divides it.
  i32 UnrollFactor(const SCLoopRegion& loop, u32 bodySize, u32 vectorAluCount, u32 tripCount, bool indexedLoad) const;

  // The iterations that the exit test lets the body run, or -1 when it would need more than 4096 steps or is not
  // known. `continueWhileTrue`: the loop goes on while the compare holds.
  i32 ComputeTripCountInt(bool continueWhileTrue) const;
  i32 ComputeTripCountFloat(bool continueWhileTrue) const;

  u32 RewrittenLoops() const { return rewrittenLoops_; }

  // Filled by the exit-test analysis; open so that tests can describe a loop directly.
  SCMachineInst* stepInst = nullptr;
  SCMachineInst* headerPhi = nullptr;
  SCMachineInst* exitBranch = nullptr;
  u32 startValue = kUnknownValue;
  u32 stepValue = kUnknownValue;
  u32 limitValue = kUnknownValue;
  InductionType valueType = InductionType::Integer;
  bool testAfterStep = false;  // The test reads the value after this iteration's step.
  bool testsAsFloat = false;   // An integer induction converted to f32 is tested against a float limit.
  bool compareIsSet = false;   // The test is a compare, not the step itself.
  bool testInverted = false;   // The branch takes its first arm when the test fails.
  SCCompareCond compareKind = SCCompareCond::False;
  u32 limitOperand = 2;  // The limit's 1-based place among the compare's operands.
  bool compareOnStepped = false;
  bool compareOnOther = false;

 protected:
  // The search over the SSA graph, every block in reverse postorder: edge k of an instruction leads to the definition
  // of source n-1-k, so that source 0, pushed last, is entered first.
  void OnComponent() override;
  bool IsEdgeFollowed(const SCMachineInst* inst, u32 edge) const override;
  void VisitAll() override;
  i32 FirstEdge(const SCMachineInst* /*inst*/) const override { return 0; }
  i32 LastEdge(const SCMachineInst* inst) const override { return i32(inst->GetNumSrcSlots()) - 1; }
  SCMachineInst* EdgeTarget(const SCMachineInst* inst, u32 edge) const override;
  void Init() override;
  void AddToComponent(SCMachineInst* inst, u32 index, u32 count) override;

  // Questions about instructions and loops.
  virtual bool IsStepOp(const SCMachineInst* inst) const;
  virtual bool IsCopy(const SCMachineInst* inst) const;
  virtual bool IsHeaderPhi(const SCMachineInst* inst) const;
  virtual bool IsSelfPhi(const SCMachineInst* inst) const;
  virtual bool IsLoopExitPhi(const SCMachineInst* inst) const;
  virtual bool IsIfJoinPhi(const SCMachineInst* inst) const;
  // A phi that passes on a value of the cycle unchanged.
  virtual bool IsTransparentPhi(const SCMachineInst* inst) const {
    return IsSelfPhi(inst) || IsLoopExitPhi(inst) || IsIfJoinPhi(inst);
  }
  virtual bool AcceptHeaderPhi(SCMachineInst* phi);
  virtual bool IsSrcImmediate(const SCMachineInst* inst, u32 index) const { return inst->IsSrcImmediate(index); }
  virtual bool IsLoopInvariant(const SCMachineInst* def, const SCMachineInst* phi) const;
  // The trip count reads compare classes rather than plain kinds.
  virtual bool UsesCompareClasses() const { return true; }
  virtual SCMachineInst* GetSrcDef(const SCMachineInst* inst, u32 index) const;
  virtual u32 GetNumSrcs(const SCMachineInst* inst) const { return inst->GetNumFixedSrcs(); }
  virtual LoopCompareClass GetCompareClass(SCCompareCond kind) const;
  virtual bool IsStepSubtract() const;

  bool IsInductionComponent();
  bool CheckInductionMember(SCMachineInst* inst);

  // The exit-test analysis; each false leaves the loop alone.
  bool AnalyseStart();
  bool AnalyseStep();
  bool AnalyseExitTest(SCMachineInst* branch, SCMachineBlock* testBlock, bool& leftOnElse, bool recordsBindings);
  bool FindExitTest(SCLoopRegion& loop);
  bool HasEffectsBeforeTest(const SCLoopRegion& loop) const;

  // The counter and the record.
  bool RewriteCountedLoop(bool leftOnElse);
  SCMachineInst* InsertLoopCounter(u32 count, SCCompareCond kind, SCMachineBlock* block);
  bool HasWorkAfterExitTest(const SCMachineInst* ignored = nullptr) const;
  std::span<u32> CountHeaderPhiReads(const SCLoopRegion& loop) const;
  bool IsReadOutside(const SCLoopRegion& loop, const SCMachineInst* phi) const;

  SCMachineInst* FollowCopies(SCMachineInst* inst) const;
  SCLoopRegion* HeaderLoop() const;
  bool Dominates(const SCMachineBlock* a, const SCMachineBlock* b) const;

  SCCompiler& compiler_;
  SCCfg& cfg_;
  SCArena& arena_;
  std::span<SCMachineBlock* const> domPostOrder;  // Of the dominator tree's search.
  SCDomTreeQuery* domQuery = nullptr;
  SCLoopCloner* loopHelper = nullptr;
  SCMachineBlock* exitTarget = nullptr;     // The break block by which the loop is left.
  SCMachineBlock* exitTestBlock = nullptr;  // The header of the if that holds the exit test.
  SCMachineBlock* header = nullptr;         // Of `headerPhi`.
  bool negatedByScalarNot = false;
  bool viaSelectChain = false;
  SCMachineInst* compareInst = nullptr;  // The compare behind a select chain.
  SCMachineOperand* startOperand = nullptr;
  u32 rewrittenLoops_ = 0;

 private:
  SCTripCountTest DescribeTest() const;
  bool AnalyseLimit(SCMachineInst* limitDef, u32 limitIndex, SCMachineInst* compare, u32 limitDword,
                    bool recordsBindings, u32& limit);
};

// Products of an induction variable and an invariant become induction variables of their own, which step by the
// product: j = i * c is replaced by j = phi(start * c, j + step * c).
class SCStrengthReduction : public SCLoopInduction {
 public:
  explicit SCStrengthReduction(SCCfg& cfg);

 protected:
  void Init() override;
  void OnComponent() override;

 private:
  // An operand, as one source slot reads it. Operands compare by identity.
  struct Factor {
    SCMachineOperand* operand;
    u16 size;
    u16 offset;
    bool operator==(const Factor&) const = default;
  };
  struct Key {
    MachineOp opcode;
    Factor a;
    Factor b;
    bool operator==(const Key&) const = default;
    u64 Hash() const;
  };
  // The values that the header phi of a cycle takes, when they are known to stay within the narrow multiplies.
  struct CycleFacts {
    bool isInteger = false;
    bool isCounted = false;  // The loop's trip count is known.
    bool fits24 = false;     // Every value is below 2^24, unsigned.
    bool fitsI24 = false;    // Every value is within the signed 24-bit range.
    bool fits16 = false;
    bool fitsI16 = false;
  };

  bool CanReduce(SCMachineInst* inst, u32& ivSide);
  void ReplaceWithReduced(SCMachineInst* inst, u32 ivSide);
  SCMachineInst* Reduce(MachineOp opcode, Factor a, Factor b);
  Factor Apply(MachineOp opcode, Factor a, Factor b, SCMachineBlock* loopHeader, bool scalar);
  SCMachineInst* InductionBehind(const SCMachineOperand* operand) const;
  bool IsInvariantFor(const SCMachineOperand* operand, SCMachineInst* leader) const;
  bool ValuesFit(SCMachineInst* leader, MachineOp opcode, const SCMachineOperand* invariant) const;
  bool CanCarry(const SCMachineInst* leader, const SCMachineOperand* factor) const;
  void NoteCycleRange();
  void PlaceApplied(SCMachineInst* inst, Factor a, Factor b, SCMachineBlock* loopHeader);

  SCHashMap<Key, Factor> memo_;  // What each product is: the value of a new cycle, or of an instruction before it.
  SCHashMap<const SCMachineInst*, CycleFacts> facts_;  // By leader.
};

// Copies blocks and the values in them, for unrolling and for the reshaping of a counted loop's exit. Each
// transformation is one epoch: a clone link of an older epoch counts as no clone.
class SCLoopCloner {
 public:
  explicit SCLoopCloner(SCCfg& cfg);

  bool UnrollLoop(SCLoopRegion& loop, const SCCountedLoopInfo& info, u32 copies, bool full);
  void RemoveLoopBody(SCLoopRegion& loop, const SCCountedLoopInfo& info);
  // Takes the loop's own exit away: the break by `end` goes. With `peel`, what the loop runs before its test runs
  // once more after the loop.
  void RotateExit(SCLoopRegion& loop, SCMachineBlock* testBlock, SCMachineBlock* end, bool peel);

 private:
  struct BlockClone {
    u32 epoch = 0;
    SCMachineBlock* clone = nullptr;
  };
  void CloneBlocks(SCMachineBlock* after, SCMachineBlock* first, SCMachineBlock* last, SCMachineBlock* skip);
  void SetBlockClone(SCMachineBlock* block, SCMachineBlock* clone);
  SCMachineBlock* GetBlockClone(const SCMachineBlock* block) const;
  void SetOperandClone(SCMachineOperand* operand, SCMachineSrcSlot clone);
  // The slot that reads the operand's value in the copy made last; the slot itself where it has no copy.
  SCMachineSrcSlot CurrentValue(SCMachineSrcSlot slot) const;
  bool IsCloned(const SCMachineOperand* operand) const;
  void RemapSources(SCMachineInst* inst);
  void CloneRegion(SCRegion* region, SCRegion* copiesRegion);
  void AddCallSite(SCMachineBlock* site, SCMachineBlock* clone);
  void LeaveByTheOtherWay(SCMachineBlock* exit, SCMachineBlock* end);
  void SubstituteHeaderPhis(SCMachineBlock* first, SCMachineBlock* last);
  void RetireHeaderPhis();
  void DissolveLoop(SCLoopRegion& loop, SCMachineBlock* last);
  void AddGrowth(SCLoopRegion& loop, SCMachineBlock* first, SCMachineBlock* last, const SCCountedLoopInfo& info);
  void UnlinkInst(SCMachineInst* inst);
  void ReplaceReaders(std::span<const std::pair<const SCMachineOperand*, SCMachineSrcSlot>> replacements);

  SCCfg& cfg_;
  SCArena& arena_;
  SCMachineBlock* loopHeader_ = nullptr;
  u32 epoch_ = 1;
  SCArenaVector<BlockClone> blockClones_;  // By block id.
  // The value of each operand in the copy made last; it counts while the block that defines the operand has a clone.
  SCHashMap<const SCMachineOperand*, SCMachineSrcSlot> operandClones_;
  SCArenaVector<SCMachineBlock*> copyMap_;  // By block id: the clones of the copy in progress, for regions.
};

// The passes.
void ReduceStrength(SCCompiler& compiler);
void CountAndUnrollLoops(SCCompiler& compiler);

}  // namespace qor::sc

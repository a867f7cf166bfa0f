// The pass that applies the rewrite patterns to a shader: it tries every instruction as the root of each pattern filed
// under its opcode, applies the match of the greatest benefit, and tries again what the rewrite touched, until nothing
// changes or the budget of rewrites is spent.
#pragma once

#include <optional>
#include <string_view>

#include "compiler/core/bit_vector.h"
#include "compiler/machine/ir/use_map.h"
#include "compiler/peephole/pattern.h"

namespace qor::sc {

class SCCfg;
class SCDivergenceAnalysis;
class SCPatternMatcherPass;

// What a pattern's condition and action see of one match.
class SCPatternMatch {
 public:
  SCPatternMatch(SCPatternMatcherPass& matcher, const SCPeepholePattern& pattern, u32 permutation)
      : cost(pattern.cost), permutation(permutation), matcher_(&matcher), pattern_(&pattern) {}

  SCCompiler& Compiler() const;
  SCPatternMatcherPass& Matcher() const { return *matcher_; }
  const SCPeepholePattern& Pattern() const { return *pattern_; }

  // The instruction matched by a match template, or made for a replacement template.
  SCMachineInst* Inst(const SCMachineInst* tmpl) const;
  // Sources 0 and 1 of the template were matched exchanged.
  bool IsSwapped(const SCMachineInst* tmpl) const;
  // The operand bound to a template operand, with the offset and size of the slot it was bound in.
  SCMachineSrcSlot Bound(const SCMachineOperand* tmplOperand) const;

  // By the names of a rule in the compact form.
  SCMachineInst* Inst(std::string_view name) const;
  SCMachineSrcSlot Slot(std::string_view name) const;
  SCMachineOperand* Value(std::string_view name) const { return Slot(name).operand; }
  u64 U64(std::string_view name) const { return Value(name)->value; }
  u32 U32(std::string_view name) const { return u32(U64(name)); }
  // Writes the immediate of the replacement that the rule names, as `bytes` bytes (0: the size of its slot).
  void Set(std::string_view name, u64 value, u16 bytes = 0) const;

  const SCUseMap& Uses() const;
  bool IsDivergent(const SCMachineInst* inst) const;

  i32 cost;                // The pattern's, less the instructions of the match that must stay.
  i32 appliedBenefit = 0;  // What the rewrite saved: the deleted instructions less the new ones.
  i32 alternative = -1;    // The opcode alternative that the match chose.
  u32 permutation;         // Bit k: the k-th commutative instruction of the walk is matched with sources exchanged.

 private:
  SCPatternMatcherPass* matcher_;
  const SCPeepholePattern* pattern_;
};

// What the conditions and actions of rules call it.
using Match = SCPatternMatch;

// The matcher's record on a result of the shader, in its passData: it holds nothing yet, and stands in place of what
// an earlier pass left there.
struct SCMatchValueNote {};

class SCPatternMatcherPass {
 public:
  explicit SCPatternMatcherPass(SCCompiler& compiler);

  // True if work was left when the budget ran out; the pipeline does not ask.
  bool Run();

  // --- The steps of Run, and what tests drive on their own. ---

  void Init();
  void ScalarizeUniformPhis();
  void MatchAll();
  void FixPhiUses();

  // Chooses and applies the best pattern rooted at the instruction; the benefit of what was applied.
  i32 TryRoot(SCMachineInst* root, u32 iteration);
  // The structure of the pattern, then its condition.
  bool Match(SCPatternMatch& match, SCMachineInst* root);
  void Apply(SCPatternMatch& match, SCMachineInst* root, u32 iteration);

  // Only the pattern of this number is tried; by default every one filed under the root's opcode.
  void RestrictTo(u32 patternNumber) { only_ = patternNumber; }

  SCCompiler& Compiler() const { return compiler_; }
  const SCPatternRegistry& Registry() const { return registry_; }
  SCUseMap& Uses() { return uses_; }
  bool IsDivergent(const SCMachineInst* inst) const;
  u32 AppliedCount() const { return appliedCount_; }

  // The bindings of the current match.
  SCMachineInst*& BoundInst(const SCMachineInst* tmpl) { return instBindings_[tmpl->Id()]; }
  SCMachineSrcSlot& BoundOperand(const SCPatternOperand& operand) { return operandBindings_[operand.id]; }
  bool IsSwapped(const SCMachineInst* tmpl) const { return swapped_.Test(tmpl->Id()); }

 private:
  // First in, first out.
  struct InstQueue {
    explicit InstQueue(SCArena& arena) : insts(arena) {}
    bool empty() const { return head == insts.size(); }
    u32 size() const { return insts.size() - head; }
    void Push(SCMachineInst* inst) { insts.push_back(inst); }
    SCMachineInst* Pop() { return insts[head++]; }
    void Clear() {
      insts.clear();
      head = 0;
    }
    SCArenaVector<SCMachineInst*> insts;
    u32 head = 0;
  };

  static bool IsDeleted(const SCMachineInst* inst) { return !inst->IsLinked(); }
  void AnnotateDst(SCMachineOperand* dst);
  void AnnotateDsts(SCMachineInst* inst);

  i32 ProcessQueue(InstQueue& queue, u32 count, u32 iteration);
  // What the structural match would test first of the root's sources and of their definers' sources, without bindings:
  // false when it must fail.
  bool CanMatchSources(const SCPeepholePattern& pattern, const SCMachineInst* root, bool swapped) const;
  // Those of the sources of a root's source's definer, with the root's sources matched exchanged or not.
  static bool CanMatchDefinerSources(std::span<const SCDefinerSourceCheck> checks, const SCMachineInst* definer,
                                     const SCMachineInst* root, bool rootSwapped);
  bool MatchOpcode(SCPatternMatch& match, const SCMachineInst* inst, const SCMachineInst* tmpl);
  bool MatchDsts(SCPatternMatch& match, SCMachineInst* inst, const SCMachineInst* tmpl);
  bool BindSources(SCPatternMatch& match, SCMachineInst* inst, const SCMachineInst* tmpl, bool swapped);
  bool BindSameValue(const SCPatternOperand& descriptor, SCMachineSrcSlot slot, bool readsPart, bool& alreadyBound);
  // Binds again what the match bound, after another try of its pattern wrote over the bindings.
  void Rebind(SCPatternMatch& match, SCMachineInst* root);
  bool IsRelaxedFloatAllowed() const;

  // Apply and its clean-up.
  SCMachineInst* BuildReplacement(SCPatternMatch& match, const SCMachineInst* tmpl);
  void BindReplacementDst(SCMachineInst* inst, const SCMachineInst* tmpl, u32 index);
  void BindReplacementSrc(SCMachineInst* inst, const SCMachineInst* tmpl, u32 index);
  void CarryModifiers(SCMachineInst* inst, u32 index, const SCMachineInst* tmpl, const SCMachineInst* from,
                      u32 fromIndex);
  void PlaceNewInsts(SCMachineInst* reference, bool inheritNeeded);
  void Cleanup(const SCPeepholePattern& pattern, SCMachineInst* matched, u32 iteration);
  void ForwardIntoSrc(SCMachineInst* inst, u32 index, bool& changed);
  void SweepDeadCandidates(SCPatternMatch& match);
  void Delete(SCMachineInst* inst);
  void UpdateDivergence(SCMachineInst* inst);

  // Uniform phis.
  SCMachineInst* ConvertToScalar(SCMachineInst* inst, u32 index, SCMachineBlock* block, SCMachineInst* before);
  bool HasScalarUse(const SCMachineInst* inst) const;
  static u32 CountVectorSrcs(const SCMachineInst* inst);
  void RepairPhi(SCMachineInst* phi);
  void RevertPhi(SCMachineInst* phi, bool hasScalarUse);

  SCCompiler& compiler_;
  SCCfg& cfg_;
  SCArena& arena_;
  SCPatternRegistry& registry_;
  // Kept by the registry.
  SCArenaVector<SCMachineInst*>& instBindings_;       // By template number.
  SCArenaVector<SCMachineSrcSlot>& operandBindings_;  // By operand id: the operand and the slot it was bound in.
  SCBitVector& swapped_;                              // By template number.
  SCBitVector seen_;                                  // By instruction id: reached by the first sweep.
  SCArenaVector<const SCMachineInst*> templateStack_;
  SCArenaVector<SCMachineInst*> cleanupStack_;
  SCArenaVector<SCMachineInst*> deadCandidates_;
  SCArenaVector<SCMachineInst*> deleted_;
  SCArenaVector<SCMachineInst*> placement_;
  SCArenaVector<SCUse> useScratch_;
  InstQueue retry_;
  InstQueue unprofitable_;
  SCUseMap uses_;
  SCDivergenceAnalysis* divergence_ = nullptr;
  std::optional<u32> only_;
  u32 instCount_ = 0;
  u32 appliedCount_ = 0;
  u32 budget_ = 0;
};

// The pass of the pipeline.
void RunPatternMatcher(SCCompiler& compiler);

}  // namespace qor::sc

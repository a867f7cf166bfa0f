// The pattern matcher pass: the order in which roots are tried, the choice among patterns and the structural match.
#include "compiler/peephole/matcher.h"

#include "compiler/backend/analysis/divergence.h"
#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/peephole/registry.h"

namespace qor::sc {
namespace {

// Each rewrite may enable others; four for each instruction that the shader had bounds pathological inputs.
constexpr double kRewritesPerInst = 4.0;

bool AreEqualImmediates(const SCMachineOperand* a, const SCMachineOperand* b) {
  return a->IsImmediate() && b->IsImmediate() && a->value == b->value;
}

const SCPatternOperand& DescriptorOf(const SCMachineOperand* tmplOperand) {
  const SCPatternOperand* const descriptor = PatternOperandOf(tmplOperand);
  assert(descriptor && "a template operand without a descriptor");
  return *descriptor;
}

// Every test of the structural match asks this, so it is kept small enough to be inlined.
inline bool AcceptOperand(const SCMachineOperand* matched, const SCMachineOperand* tmplOperand) {
  const SCPatternOperand& descriptor = DescriptorOf(tmplOperand);
  if (!matched) return descriptor.Has(PatternOperandFlag::Optional);
  if (descriptor.Has(PatternOperandFlag::ExactImmediate)) return AreEqualImmediates(matched, tmplOperand);
  return descriptor.AcceptsKind(matched->kind);
}

// A source that reads a part of a result of the match reads it from the template's offset, for the template's size
// or, where the template lets it, for fewer bytes.
bool ReadsTemplatePart(SCMachineSrcSlot slot, SCMachineSrcSlot part, bool mayBeShorter) {
  return slot.offset == part.offset &&
         (mayBeShorter ? slot.size != 0 && slot.size <= part.size : slot.size == part.size);
}

}  // namespace

// --- The match context ---

SCCompiler& SCPatternMatch::Compiler() const { return matcher_->Compiler(); }
SCMachineInst* SCPatternMatch::Inst(const SCMachineInst* tmpl) const { return matcher_->BoundInst(tmpl); }
bool SCPatternMatch::IsSwapped(const SCMachineInst* tmpl) const { return matcher_->IsSwapped(tmpl); }
const SCUseMap& SCPatternMatch::Uses() const { return matcher_->Uses(); }
bool SCPatternMatch::IsDivergent(const SCMachineInst* inst) const { return matcher_->IsDivergent(inst); }

SCMachineSrcSlot SCPatternMatch::Bound(const SCMachineOperand* tmplOperand) const {
  return matcher_->BoundOperand(DescriptorOf(tmplOperand));
}

// --- The pass ---

SCPatternMatcherPass::SCPatternMatcherPass(SCCompiler& compiler)
    : compiler_(compiler),
      cfg_(compiler.Cfg()),
      arena_(compiler.PassArena()),
      registry_(GetPatternRegistry(compiler)),
      instBindings_(registry_.Bindings().insts),
      operandBindings_(registry_.Bindings().operands),
      swapped_(registry_.Bindings().swapped),
      seen_(arena_, compiler.counters.machineInst),
      templateStack_(arena_),
      cleanupStack_(arena_),
      deadCandidates_(arena_),
      deleted_(arena_),
      placement_(arena_),
      useScratch_(arena_),
      retry_(arena_),
      unprofitable_(arena_),
      uses_(arena_) {
  registry_.FindUnbuildablePatterns(compiler_.Isa());
}

bool SCPatternMatcherPass::Run() {
  Init();
  ScalarizeUniformPhis();
  MatchAll();
  FixPhiUses();
  // The instructions stay allocated in the compile's arena; nothing refers to them once they are out of their blocks.
  deleted_.clear();
  return !retry_.empty();
}

void SCPatternMatcherPass::Init() {
  instCount_ = 0;
  for (const SCMachineBlock* block : cfg_.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      AnnotateDsts(inst);
      ++instCount_;
    }
  }
  uses_.Build(cfg_);
  divergence_ = arena_.New<SCDivergenceAnalysis>(compiler_, uses_);
  divergence_->Run();
}

// What an earlier pass left on a result is not the matcher's to read.
void SCPatternMatcherPass::AnnotateDst(SCMachineOperand* dst) { dst->passData = arena_.New<SCMatchValueNote>(); }

void SCPatternMatcherPass::AnnotateDsts(SCMachineInst* inst) {
  for (SCMachineOperand* dst : inst->Dsts()) {
    if (dst) AnnotateDst(dst);
  }
}

bool SCPatternMatcherPass::IsDivergent(const SCMachineInst* inst) const { return divergence_->IsDivergent(*inst); }

void SCPatternMatcherPass::UpdateDivergence(SCMachineInst* inst) { divergence_->UpdateInst(*inst); }

void SCPatternMatcherPass::MatchAll() {
  budget_ = u32(instCount_ * kRewritesPerInst);
  SCMachineBlock::BlockVector order(arena_);
  CollectRegionsPostOrder(EdgeSet::Ordinary, cfg_, order);
  retry_.Clear();
  for (u32 i = order.size(); i-- > 0;) {
    for (SCMachineInst* inst : order[i]->Insts().Early()) {
      if (inst->Id() < seen_.size()) seen_.Set(inst->Id());
      TryRoot(inst, 0);
    }
  }
  u32 iteration = 0;
  for (u32 pending = retry_.size(); pending > 0 && appliedCount_ < budget_; pending = retry_.size()) {
    ++iteration;
    const u32 unprofitable = unprofitable_.size();
    ProcessQueue(unprofitable_, unprofitable, iteration);
    unprofitable_.Clear();
    ProcessQueue(retry_, pending, iteration);
  }
  if (compiler_.IsOptionEnabled(Option::ReleasePatternMemory)) ReleasePatternRegistry(compiler_);
}

i32 SCPatternMatcherPass::ProcessQueue(InstQueue& queue, u32 count, u32 iteration) {
  i32 benefit = 0;
  for (; count > 0 && !queue.empty(); --count) {
    SCMachineInst* const inst = queue.Pop();
    if (!IsDeleted(inst)) benefit += TryRoot(inst, iteration);
  }
  return benefit;
}

i32 SCPatternMatcherPass::TryRoot(SCMachineInst* root, u32 iteration) {
  if (appliedCount_ >= budget_) return 0;
  std::optional<SCPatternMatch> best;
  bool bestRebound = false;
  const bool rootCommutative = root->Info().Has(MachineOpTrait::Commutative);
  const auto definerOf = [root](u32 index) {
    const SCMachineOperand* const operand = index < root->GetNumSrcSlots() ? root->GetSrc(index) : nullptr;
    const bool isDefined = IsRegisterOrToken(operand) && operand->def && !IsDeleted(operand->def);
    return isDefined ? operand->def->Opcode() : MachineOp::None;
  };
  for (const SCCandidate& candidate : registry_.FindCandidates(SCRootShape::Of(*root, {definerOf(0), definerOf(1)}))) {
    if (only_ && candidate.number != *only_) continue;
    if (best && candidate.cost < best->cost) continue;
    if (candidate.minIteration > iteration) {
      retry_.Push(root);
      continue;
    }
    // Match would find this only once the whole structure has matched.
    if (registry_.IsUnbuildable(candidate.number)) continue;
    if (candidate.rootTest && !candidate.rootTest(*root)) continue;
    if (!candidate.MayHoldImmediate(*root, rootCommutative)) {
      assert(!CanMatchSources(*candidate.pattern, root, false) &&
             !(rootCommutative && CanMatchSources(*candidate.pattern, root, true)) &&
             "a candidate passed over for its immediate passes the checks of the root's sources");
      continue;
    }
    const SCPeepholePattern* const pattern = candidate.pattern;
    // The root's sources are matched exchanged in the odd permutations when the root is commutative.
    const bool straight = CanMatchSources(*pattern, root, false);
    const bool exchanged = rootCommutative && CanMatchSources(*pattern, root, true);
    if (!straight && !exchanged) continue;
    for (u32 permutation = 0; permutation < 1u << pattern->commutativeCount; ++permutation) {
      if (!(rootCommutative && (permutation & 1) != 0 ? exchanged : straight)) continue;
      SCPatternMatch match(*this, *pattern, permutation);
      if (Match(match, root) && (!best || match.cost > best->cost)) {
        best = match;
        bestRebound = false;
        break;
      }
      // A pattern filed twice under one opcode, as its own alternative and as another's twin, is tried twice: the
      // second try writes over the bindings of the best match with those of what it tried.
      if (best && pattern == &best->Pattern()) bestRebound = true;
    }
  }
  if (!best) return 0;
  if (best->cost < 0) {
    unprofitable_.Push(root);
    return 0;
  }
  // Each pattern has bindings of its own, so those of the best match are there unless its pattern was tried again.
  if (bestRebound) Rebind(*best, root);
  Apply(*best, root, iteration);
  return best->appliedBenefit;
}

// The match is the same for the same permutation, so it binds again what it bound the first time.
void SCPatternMatcherPass::Rebind(SCPatternMatch& match, SCMachineInst* root) {
  SCPatternMatch again(*this, match.Pattern(), match.permutation);
  if (!Match(again, root) || again.cost != match.cost || again.alternative != match.alternative) {
    compiler_.Fail(SCError::Internal, "a pattern matched a root once and not again");
  }
}

bool SCPatternMatcherPass::IsRelaxedFloatAllowed() const {
  return compiler_.Builder().restrictsRewrites || compiler_.IsOptionEnabled(Option::NonIeeeMath);
}

bool SCPatternMatcherPass::Match(SCPatternMatch& match, SCMachineInst* root) {
  const SCPeepholePattern& pattern = match.Pattern();
  if (pattern.Has(PatternFlag::RelaxedFloat) && !IsRelaxedFloatAllowed()) return false;
  if (!MatchOpcode(match, root, pattern.root)) return false;
  BoundInst(pattern.root) = root;
  for (u32 id = pattern.firstOperandId; id < pattern.operandIdEnd; ++id) operandBindings_[id] = {};

  templateStack_.clear();
  templateStack_.push_back(pattern.root);
  u32 commutativeIndex = 0;
  while (!templateStack_.empty()) {
    const SCMachineInst* const tmpl = templateStack_.back();
    templateStack_.pop_back();
    SCMachineInst* const inst = BoundInst(tmpl);
    if (!MatchDsts(match, inst, tmpl)) return false;
    bool swapped = false;
    if (inst->Info().Has(MachineOpTrait::Commutative)) swapped = match.permutation >> commutativeIndex++ & 1;
    if (!BindSources(match, inst, tmpl, swapped)) return false;
  }

  for (const SCMachineInst* tmpl : pattern.targets) {
    const SCPatternInstInfo& info = PatternInfo(tmpl);
    const u32 j = info.NumAlternatives() > 1 ? u32(match.alternative) : 0;
    if (!compiler_.Isa().SupportsOpcode(info.Alternative(*tmpl, j))) return false;
  }
  return pattern.Condition(match);
}

// The tests of the root's own sources come first: they are cheap, and refuse most patterns.
bool SCPatternMatcherPass::CanMatchSources(const SCPeepholePattern& pattern, const SCMachineInst* root,
                                           bool swapped) const {
  // The slot of the root that template source j is matched against.
  const auto slotOf = [swapped](u32 j) { return j < 2 && swapped ? 1 - j : j; };
  const std::span<const SCRootSourceCheck> checks = pattern.rootChecks;
  for (u32 i = 0; i < checks.size(); ++i) {
    const SCMachineOperand* const operand = root->GetSrc(i);
    const SCRootSourceCheck& check = checks[slotOf(i)];
    if (!check.test.Accepts(operand)) return false;
    if (check.sameAs >= 0) {
      // An absent source binds nothing, so it proves nothing either way.
      const SCMachineOperand* const earlier = root->GetSrc(slotOf(u32(check.sameAs)));
      if (operand && earlier && operand != earlier && !AreEqualImmediates(operand, earlier)) return false;
    }
  }
  for (u32 i = 0; i < checks.size(); ++i) {
    const SCRootSourceCheck& check = checks[slotOf(i)];
    if (!check.checksDefiner) continue;
    const SCMachineOperand* const operand = root->GetSrc(i);
    if (!IsRegisterOrToken(operand) || !operand->def || IsDeleted(operand->def)) return false;
    if (std::ranges::find(check.definerOpcodes, operand->def->Opcode()) == check.definerOpcodes.end()) return false;
    if (!CanMatchDefinerSources(check.definerSources, operand->def, root, swapped)) return false;
  }
  return true;
}

// The sources of a commutative definer may be matched straight or exchanged: the permutation decides.
bool SCPatternMatcherPass::CanMatchDefinerSources(std::span<const SCDefinerSourceCheck> checks,
                                                  const SCMachineInst* definer, const SCMachineInst* root,
                                                  bool rootSwapped) {
  const auto rootSource = [&](u32 j) { return root->GetSrc(j < 2 && rootSwapped ? 1 - j : j); };
  const auto passes = [&](bool swapped) {
    for (u32 k = 0; k < checks.size(); ++k) {
      const SCMachineOperand* const operand = definer->GetSrc(k < 2 && swapped ? 1 - k : k);
      const SCDefinerSourceCheck& check = checks[k];
      if (!check.test.Accepts(operand)) return false;
      if (check.sameAsRoot < 0) continue;
      const SCMachineOperand* const rootOperand = rootSource(u32(check.sameAsRoot));
      if (operand && rootOperand && operand != rootOperand && !AreEqualImmediates(operand, rootOperand)) return false;
    }
    return true;
  };
  return passes(false) || (definer->Info().Has(MachineOpTrait::Commutative) && passes(true));
}

bool SCPatternMatcherPass::MatchOpcode(SCPatternMatch& match, const SCMachineInst* inst, const SCMachineInst* tmpl) {
  if (match.Pattern().Has(PatternFlag::RelaxedFloat) && compiler_.Builder().RequiresExactFloat(inst)) return false;
  const SCPatternInstInfo& info = PatternInfo(tmpl);
  const auto accepts = [&](MachineOp alternative) {
    if (inst->Opcode() == alternative) return inst->MatchesPattern(tmpl, info.wildcards);
    const MachineOp counterpart = AcceptedCounterpart(*tmpl, alternative);
    // The twin is held to the template's instruction flags too: an essential instruction is no rewrite's to remove.
    return inst->Opcode() == counterpart && counterpart != MachineOp::ScOpUnknown &&
           inst->MatchesPatternFlags(tmpl, info.wildcards);
  };
  const u32 count = info.NumAlternatives();
  if (count > 1 && match.alternative >= 0) return accepts(info.Alternative(*tmpl, u32(match.alternative)));
  for (u32 j = 0; j < count; ++j) {
    if (!accepts(info.Alternative(*tmpl, j))) continue;
    if (count > 1) match.alternative = i32(j);
    return true;
  }
  return false;
}

bool SCPatternMatcherPass::MatchDsts(SCPatternMatch& match, SCMachineInst* inst, const SCMachineInst* tmpl) {
  bool mustStay = false;
  for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) {
    const SCMachineOperand* const tmplDst = tmpl->GetDst(d);
    SCMachineOperand* const matched = inst->GetDst(d);
    if (!AcceptOperand(matched, tmplDst)) return false;
    const SCPatternOperand& descriptor = DescriptorOf(tmplDst);
    if (matched && !descriptor.Has(PatternOperandFlag::TakenOver) && uses_.HasMoreUses(matched, descriptor.maxUses)) {
      mustStay = true;
    }
    BoundOperand(descriptor) = {matched, u16(matched ? matched->size : 0), 0};
  }
  if (mustStay) match.cost -= i32(inst->GetCost());
  return true;
}

bool SCPatternMatcherPass::BindSameValue(const SCPatternOperand& descriptor, SCMachineSrcSlot slot, bool readsPart,
                                         bool& alreadyBound) {
  const SCPatternOperand& first = descriptor.reference ? DescriptorOf(descriptor.reference) : descriptor;
  SCMachineSrcSlot& bound = BoundOperand(first);
  alreadyBound = bound.operand != nullptr;
  if (!alreadyBound) {
    bound = slot;
    return true;
  }
  const bool sameValue = bound.operand == slot.operand || AreEqualImmediates(bound.operand, slot.operand);
  if (readsPart) return sameValue;
  const u32 offset = descriptor.requiredOffset != SCPatternOperand::kAny ? descriptor.requiredOffset : bound.offset;
  const u32 size = descriptor.requiredSize != SCPatternOperand::kAny ? descriptor.requiredSize : bound.size;
  return sameValue && slot.offset == offset && slot.size == size;
}

bool SCPatternMatcherPass::BindSources(SCPatternMatch& match, SCMachineInst* inst, const SCMachineInst* tmpl,
                                       bool swapped) {
  swapped_.Set(tmpl->Id(), swapped);
  const SCPatternInstInfo& info = PatternInfo(tmpl);
  for (u32 i = 0; i < tmpl->GetNumSrcSlots(); ++i) {
    const SCMachineSrcSlot slot = inst->GetSrcSlot(i);
    const u32 j = i < 2 && swapped ? 1 - i : i;
    const SCMachineOperand* const tmplOperand = tmpl->GetSrc(j);
    const SCPatternOperand& descriptor = DescriptorOf(tmplOperand);
    const bool readsPart = info.partReads >> j & 1;
    if (!AcceptOperand(slot.operand, tmplOperand)) return false;
    if (slot.operand) {
      if (descriptor.requiredOffset != SCPatternOperand::kAny && slot.offset != descriptor.requiredOffset) {
        return false;
      }
      if (descriptor.requiredSize != SCPatternOperand::kAny && slot.size != descriptor.requiredSize) return false;
      if (readsPart && !ReadsTemplatePart(slot, tmpl->GetSrcSlot(j), info.shorterPartReads >> j & 1)) return false;
      if (!inst->SrcModifiersMatch(i, tmpl, j, info.wildcards)) return false;
    }
    if (descriptor.Has(PatternOperandFlag::SameValue)) {
      bool alreadyBound = false;
      if (!BindSameValue(descriptor, slot, readsPart, alreadyBound)) return false;
      if (alreadyBound) continue;
    }
    BoundOperand(descriptor) = slot;
    if (!descriptor.Has(PatternOperandFlag::Internal)) continue;
    if (!IsRegisterOrToken(slot.operand) || !slot.operand->def) return false;
    SCMachineInst* const definer = slot.operand->def;
    const SCMachineInst* const producer = tmplOperand->def;
    if (IsDeleted(definer) || !MatchOpcode(match, definer, producer)) return false;
    BoundInst(producer) = definer;
    templateStack_.push_back(producer);
  }
  return true;
}

// A shader whose rewrites outlast the budget has rules that undo one another; the pass stops there, which is sound.
void RunPatternMatcher(SCCompiler& compiler) { SCPatternMatcherPass(compiler).Run(); }

}  // namespace qor::sc

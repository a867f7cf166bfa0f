// Applying a match: the replacement is built from its templates and the bindings, placed, completed by the pattern's
// action, and what the rewrite left without uses is removed.
#include "compiler/backend/cleanup/copy_forwarding.h"
#include "compiler/core/compiler.h"
#include "compiler/core/debug_info_map.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/peephole/matcher.h"

namespace qor::sc {
namespace {

i32 NewRegisterOfKind(SCCompiler& compiler, OperandKind kind) {
  using enum OperandKind;
  const bool isCounted = kind == VirtualVgpr || kind == VirtualSgpr || kind == LaneMask || kind == VirtualM0;
  return isCounted ? NewVirtualRegister(compiler, kind) : -1;
}

}  // namespace

void SCPatternMatcherPass::Apply(SCPatternMatch& match, SCMachineInst* root, u32 iteration) {
  const SCPeepholePattern& pattern = match.Pattern();
  match.appliedBenefit = 0;
  deadCandidates_.clear();
  placement_.clear();
  // A new instruction's cost is taken once its operands are bound: the cost of a move or a merge depends on what it
  // reads, and the benefit is what the deleted instructions cost less what the new ones cost.
  for (const SCMachineInst* tmpl : pattern.targets) {
    SCMachineInst* const inst = BuildReplacement(match, tmpl);
    match.appliedBenefit -= i32(inst->GetCost());
  }
  PlaceNewInsts(root, root->Has(MachineInstFlag::Needed));
  pattern.Action(match);
  ++appliedCount_;

  // Every new instruction gets its own divergence, in order, before the matched ones are looked at again: a value
  // built from per-lane inputs must stay per lane for the readers that the clean-up queues. The new instructions are
  // no roots of their own; what is tried again is what the match read and what reads its results.
  for (const SCMachineInst* tmpl : pattern.targets) UpdateDivergence(BoundInst(tmpl));
  for (const SCMachineInst* tmpl : pattern.sources) {
    SCMachineInst* const matched = BoundInst(tmpl);
    UpdateDivergence(matched);
    retry_.Push(matched);
    Cleanup(pattern, matched, iteration);
  }
  SweepDeadCandidates(match);
}

SCMachineInst* SCPatternMatcherPass::BuildReplacement(SCPatternMatch& match, const SCMachineInst* tmpl) {
  SCMachineInst* const inst = tmpl->CreateEmptyCopy(&compiler_.AttemptArena());
  const SCPatternInstInfo& info = PatternInfo(tmpl);
  if (info.NumAlternatives() > 1) inst->SetOpcode(info.Alternative(*tmpl, u32(match.alternative)));
  placement_.push_back(inst);
  BoundInst(tmpl) = inst;
  for (u32 d = 0; d < tmpl->GetNumDsts(); ++d) BindReplacementDst(inst, tmpl, d);
  // Sources that only a binding supplies have no slot in the template.
  const u32 srcCount = std::max(tmpl->GetNumSrcSlots(), info.bindingInsts->size());
  for (u32 s = 0; s < srcCount; ++s) BindReplacementSrc(inst, tmpl, s);
  return inst;
}

void SCPatternMatcherPass::BindReplacementDst(SCMachineInst* inst, const SCMachineInst* tmpl, u32 index) {
  const SCMachineOperand* const tmplDst = tmpl->GetDst(index);
  if (!tmplDst) return;
  const SCPatternOperand& descriptor = *PatternOperandOf(tmplDst);
  if (!descriptor.Has(PatternOperandFlag::SameValue)) {
    SCMachineOperand* const dst =
        inst->SetDst(index, tmplDst->kind, NewRegisterOfKind(compiler_, tmplDst->kind), tmplDst->size);
    AnnotateDst(dst);
    BoundOperand(descriptor) = {dst, dst->size, 0};
    return;
  }
  const SCPatternOperand& continued = *PatternOperandOf(descriptor.reference);
  SCMachineOperand* const value = BoundOperand(continued).operand;
  if (!value && continued.Has(PatternOperandFlag::Optional)) return;
  if (!value) compiler_.Fail(SCError::Internal, "a replacement continues a value that the match did not bind");
  SCMachineInst* const previous = value->def;
  // The new instruction is placed where the value's writer stands in its block: a value written by no instruction,
  // or by one in no block (a shared operand's table), has no such place.
  if (!previous || !previous->Block()) {
    compiler_.Fail(SCError::Internal, "a replacement continues a value that no instruction of the function writes");
  }
  deadCandidates_.push_back(previous);
  inst->SetDstOperand(index, value);
  // What the graph registers as kept, and the kept mark, go with the result to the instruction that now writes it.
  if (cfg_.HoldsOperand(previous)) {
    cfg_.RemoveOperand(previous);
    cfg_.AddOperand(inst);
  }
  if (previous->IsKept()) {
    previous->SetKept(false);
    inst->SetKept();
  }
  cfg_.DebugInfo().TransferRecords(previous->Id(), inst->Id(), /*eraseSource=*/false);
  BoundOperand(descriptor) = {value, value->size, 0};
  PlaceNewInsts(previous, previous->Has(MachineInstFlag::Needed));
}

void SCPatternMatcherPass::BindReplacementSrc(SCMachineInst* inst, const SCMachineInst* tmpl, u32 index) {
  const SCPatternInstInfo& info = PatternInfo(tmpl);
  const SCMachineSrcSlot tmplSlot = tmpl->GetSrcSlot(index);
  const SCPatternOperand* const descriptor = PatternOperandOf(tmplSlot.operand);
  const SCMachineInst* const bindingInst = index < info.bindingInsts->size() ? (*info.bindingInsts)[index] : nullptr;

  if (descriptor && descriptor->Has(PatternOperandFlag::ExactImmediate)) {
    inst->CopySrcFrom(index, index, tmpl);
    return;
  }
  if (!bindingInst) {
    if (!descriptor) return;
    SCMachineOperand* const value = BoundOperand(*descriptor).operand;
    if (!value) return;
    inst->SetSrc(index, value);
    SCMachineSrcSlot& slot = inst->MutableSrcSlot(index);
    slot.offset = tmplSlot.offset;
    if (tmplSlot.size != 0) slot.size = tmplSlot.size;
    if (IsRegisterOrToken(value)) uses_.AddUse(value, {inst, index});
    return;
  }
  SCMachineInst* const matched = BoundInst(bindingInst);
  const u32 k = (*info.bindingIndices)[index];
  const u32 matchedIndex = k < 2 && IsSwapped(bindingInst) ? 1 - k : k;
  const SCPatternOperand* const source = PatternOperandOf(bindingInst->GetSrc(k));
  const SCMachineSrcSlot slot = matched->GetSrcSlot(matchedIndex);
  // An optional source that the match lacks is left out, modifiers and all.
  if (!slot.operand && source && source->Has(PatternOperandFlag::Optional)) return;
  if (slot.operand) {
    inst->SetSrcPart(index, slot.operand, slot.offset, slot.size);
    if (IsRegisterOrToken(slot.operand)) uses_.AddUse(slot.operand, {inst, index});
  }
  if (source && source->Has(PatternOperandFlag::CarryModifiers)) {
    CarryModifiers(inst, index, tmpl, matched, matchedIndex);
  }
}

void SCPatternMatcherPass::CarryModifiers(SCMachineInst* inst, u32 index, const SCMachineInst* tmpl,
                                          const SCMachineInst* from, u32 fromIndex) {
  SCMachineInstValu* const valu = inst->AsValu();
  if (!valu) return;
  const SCMachineInstValu* const source = from->AsValu();
  const SCMachineInstValu& own = *tmpl->AsValu();
  valu->SetSrcNeg(index, (source && source->GetSrcNeg(fromIndex)) != own.GetSrcNeg(index));
  valu->SetSrcAbs(index, (source && source->GetSrcAbs(fromIndex)) || own.GetSrcAbs(index));
  // How the slot widens a source that is narrower than the instruction reads; the template's where the match reads
  // the source whole.
  SrcExtension select = from->ClassifySrcWidth(fromIndex);
  if (select == SrcExtension::None) select = tmpl->ClassifySrcWidth(index);
  valu->UpdateSrcWidthMask(index, select);
  inst->FoldImmediateSourceModifiers(index);
}

void SCPatternMatcherPass::PlaceNewInsts(SCMachineInst* reference, bool inheritNeeded) {
  for (SCMachineInst* inst : placement_) {
    reference->Block()->InsertBefore(reference, inst);
    inst->origin = reference->origin;
    if (inheritNeeded) inst->flags.Set(MachineInstFlag::Needed);
  }
  placement_.clear();
}

void SCPatternMatcherPass::ForwardIntoSrc(SCMachineInst* inst, u32 index, bool& changed) {
  SCMachineOperand* const before = inst->GetSrc(index);
  changed = ForwardCopiesIntoSource(inst, index);
  if (!changed) return;
  if (IsRegisterOrToken(before)) uses_.RemoveUse(before, {inst, index});
  if (SCMachineOperand* const after = inst->GetSrc(index); IsRegisterOrToken(after)) uses_.AddUse(after, {inst, index});
  if (IsRegisterOrToken(before) && before->def && uses_.UsesOf(before).empty()) deadCandidates_.push_back(before->def);
}

void SCPatternMatcherPass::Cleanup(const SCPeepholePattern& pattern, SCMachineInst* matched, u32 iteration) {
  cleanupStack_.clear();
  cleanupStack_.push_back(matched);
  while (!cleanupStack_.empty()) {
    SCMachineInst* const inst = cleanupStack_.back();
    cleanupStack_.pop_back();
    for (u32 s = 0; s < inst->GetNumSrcSlots(); ++s) {
      const SCMachineOperand* const src = inst->GetSrc(s);
      if (pattern.Has(PatternFlag::RequeueDefinitions) && IsRegisterOrToken(src) && src->def) retry_.Push(src->def);
      bool changed = false;
      ForwardIntoSrc(inst, s, changed);
    }
    for (SCMachineOperand* const dst : inst->Dsts()) {
      if (!dst) continue;
      const auto uses = uses_.UsesOf(dst);
      useScratch_.assign(uses);
      for (const SCUse use : useScratch_) {
        bool changed = false;
        ForwardIntoSrc(use.inst, use.srcIndex, changed);
        if (changed) cleanupStack_.push_back(use.inst);
        const bool unseen = use.inst->Id() < seen_.size() && !seen_.Test(use.inst->Id());
        if (iteration != 0 || !unseen) retry_.Push(use.inst);
      }
    }
  }
}

void SCPatternMatcherPass::SweepDeadCandidates(SCPatternMatch& match) {
  while (!deadCandidates_.empty()) {
    SCMachineInst* const inst = deadCandidates_.back();
    deadCandidates_.pop_back();
    // Besides what the graph registers, an instruction with the kept mark stays: a store or an atomic has no reader
    // of its result and must not go for that.
    if (!inst || IsDeleted(inst) || inst->IsKept() || cfg_.HoldsOperand(inst) || uses_.HasAnyUse(inst)) continue;
    match.appliedBenefit += i32(inst->GetCost());
    Delete(inst);
  }
}

void SCPatternMatcherPass::Delete(SCMachineInst* inst) {
  for (u32 s = 0; s < inst->GetNumSrcSlots(); ++s) {
    SCMachineOperand* const src = inst->GetSrc(s);
    if (!IsRegisterOrToken(src)) continue;
    uses_.RemoveUse(src, {inst, s});
    deadCandidates_.push_back(src->def);
  }
  inst->Unlink();
  deleted_.push_back(inst);
}

}  // namespace qor::sc

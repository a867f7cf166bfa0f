// The induction-variable questions and the analysis of a counted loop's exit test.
#include "compiler/backend/loops/loop_induction.h"

#include "compiler/core/compiler.h"
#include "compiler/ir/unit/usage_recording.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

// Immediates, block, function and symbol references name something other than a computed value, so
// GetSrcDef reports no definition for them. A null operand is refused too, which lets callers ask
// about an empty slot.
bool IsValueSource(const SCMachineOperand* operand) {
  return operand && operand->kind != OperandKind::Immediate && operand->kind != OperandKind::BlockRef &&
         operand->kind != OperandKind::FunctionRef && operand->kind != OperandKind::SymbolRef;
}

bool IsImmediate(const SCMachineInst* inst, u32 index, u32 value) {
  return inst->IsSrcImmediate(index) && inst->GetSrc(index)->Imm32() == value;
}

// The six kinds pair off, so negating twice gives the first kind back. Anything else, such as
// False, comes back unchanged.
Cond Negated(Cond kind) {
  switch (kind) {
    case Cond::Eq: return Cond::Ne;
    case Cond::Ne: return Cond::Eq;
    case Cond::Gt: return Cond::Le;
    case Cond::Le: return Cond::Gt;
    case Cond::Ge: return Cond::Lt;
    case Cond::Lt: return Cond::Ge;
    default: return kind;
  }
}

// The exponent bits are all ones and the mantissa is not zero: 0x7fc00000 is a NaN, while
// infinity, 0x7f800000, is not. The sign bit plays no part.
bool IsNan(u32 bits) { return (bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0; }

}  // namespace

SCLoopInduction::SCLoopInduction(SCCfg& cfg)
    : SCWorklistPass(cfg.Compiler().PassArena()),
      compiler_(cfg.Compiler()),
      cfg_(cfg),
      arena_(cfg.Compiler().PassArena()) {}

// ---- The search

// Not from a call, nor from the lane mask of a v_cndmask; a source that nothing defines, as an input register, leads
// nowhere.
bool SCLoopInduction::IsEdgeFollowed(const SCMachineInst* inst, u32 edge) const {
  const u32 index = inst->GetNumSrcSlots() - 1 - edge;
  const SCMachineOperand* const operand = inst->GetSrc(index);
  if (!operand || operand->IsImmediate() || inst->Is(Call) || (inst->Is(VCndmaskB32) && index == 0)) return false;
  // Slots at or past GetNumSrcs, by default the count of fixed sources, are not followed. A
  // subclass can change that count to widen or narrow the search.
  return index < GetNumSrcs(inst) && operand->def;
}

// The mirrored index has to match the one in IsEdgeFollowed, or the search would check one source
// and enter another.
SCMachineInst* SCLoopInduction::EdgeTarget(const SCMachineInst* inst, u32 edge) const {
  return inst->GetSrcDef(inst->GetNumSrcSlots() - 1 - edge);
}

void SCLoopInduction::VisitAll() {
  const std::span<SCMachineBlock* const> postOrder = domPostOrder;
  for (auto block = postOrder.rbegin(); block != postOrder.rend(); ++block) {
    for (SCMachineInst* inst : (*block)->Insts().Early()) {
      // A number of zero means not yet reached. Instructions that an earlier search came to
      // through their uses already have one and are not searched again.
      if (NumberOf(inst) == 0) Visit(inst);
    }
  }
}

void SCLoopInduction::AddToComponent(SCMachineInst* inst, u32 index, u32 count) {
  // OnComponent and IsInductionComponent look for the header phi in component[0], so the base
  // class is told here whether this member is one.
  AddToHeadedComponent(inst, index, count, IsHeaderPhi(inst));
}

void SCLoopInduction::Init() {
  for (SCMachineBlock* block : cfg_.Blocks()) {
    // The loop region's pass word is where the counted-loop record is kept, so a pointer left
    // there by another pass must not survive into this one.
    if (block->IsLoopHeader()) block->region->passData = nullptr;
    block->passData = nullptr;
    for (SCMachineInst* inst : block->Insts()) {
      inst->passData = nullptr;
      for (SCMachineOperand* dst : inst->Dsts()) {
        if (dst) dst->passData = nullptr;
      }
    }
  }
  // The dominator tree is fetched once per object; a second Init keeps the query and the post
  // order it already has.
  if (!domQuery) {
    const SCDomTreeView tree = GetDomTree(cfg_);
    domQuery = &tree.query;
    domPostOrder = tree.postOrder;
  }
  // Both tables are sized by the instruction counter as it stands now. Zero in `number` is what
  // VisitAll takes for unvisited.
  number.assign(compiler_.counters.machineInst, 0);
  leader.assign(compiler_.counters.machineInst, nullptr);
  componentCounter = compiler_.counters.machineInst;
  loopHelper = arena_.New<SCLoopCloner>(cfg_);
}

// ---- Questions

bool SCLoopInduction::IsStepOp(const SCMachineInst* inst) const {
  if (inst->Is(SAddI32, SAddU32, SSubI32, SSubU32)) return true;
  const SCMachineInstValu* const valu = inst->AsValu();
  if (!valu) return false;
  // A clamped add sticks at the end of its range, and start + n * step would no longer give the
  // value of pass n.
  if (inst->Is(VAddI32, VAddU32, VSubI32, VSubU32)) return !valu->clamp;
  // An output modifier changes the sum after the addition, so the difference between two passes
  // would not be the step.
  if (inst->Is(VAddF32, VSubF32)) return !valu->HasOutputModifiers();
  // With a second destination the instruction also yields a carry; only the form whose single
  // result is the sum counts as a step.
  if (inst->Is(VAddCoU32, VSubCoU32)) return inst->GetNumDsts() == 1 && !valu->clamp;
  return false;
}

// A move of an immediate is a copy as well, one with no definition behind it. Callers that walk
// back through copies therefore test IsSrcImmediate(0) before they go on.
bool SCLoopInduction::IsCopy(const SCMachineInst* inst) const {
  if (inst->GetNumFixedSrcs() != 1 || inst->GetNumDsts() != 1 || inst->GetNumSrcSlots() != 1) return false;
  // Where the sizes differ, only part of the value is passed on, or more than was read.
  if (!inst->GetDst() || inst->GetDst()->size != inst->GetSrcSlot(0).size) return false;
  if (inst->Is(SMovB32, SMovB64, Merge)) return true;
  if (!inst->Is(VMovB32)) return false;
  const SCMachineInstValu& valu = inst->Cast<SCMachineInstValu>();
  // Negation, absolute value, an output modifier or a narrow read with extension would each change
  // the bits on the way through.
  return !valu.HasOutputModifiers() && !valu.GetSrcNeg(0) && !valu.GetSrcAbs(0) &&
         inst->ClassifySrcWidth(0) == SrcExtension::None;
}

bool SCLoopInduction::IsHeaderPhi(const SCMachineInst* inst) const {
  // Source 0 is the value on entry and source 1 the value on the way back. A phi that takes itself
  // on the way back never changes, and is left to IsSelfPhi.
  return inst->IsPhi() && inst->GetNumSrcSlots() == 2 && inst->Block()->IsLoopHeader() && inst->GetSrcDef(1) != inst;
}

bool SCLoopInduction::IsSelfPhi(const SCMachineInst* inst) const {
  return inst->IsPhi() && inst->Block()->IsLoopHeader() && inst->GetSrcDef(1) == inst;
}

bool SCLoopInduction::IsLoopExitPhi(const SCMachineInst* inst) const {
  // The definition must exist before the two are compared: two immediates, say 1 and 2, both have
  // a null definition and would otherwise look equal.
  return inst->IsPhi() && inst->GetNumSrcSlots() == 2 && inst->Block()->IsLoopExit() && inst->GetSrcDef(0) &&
         inst->GetSrcDef(0) == inst->GetSrcDef(1);
}

bool SCLoopInduction::IsIfJoinPhi(const SCMachineInst* inst) const {
  return inst->IsPhi() && inst->GetNumSrcSlots() == 2 && inst->Block()->IsIfJoin() && inst->GetSrcDef(0) &&
         inst->GetSrcDef(0) == inst->GetSrcDef(1);
}

bool SCLoopInduction::AcceptHeaderPhi(SCMachineInst* phi) {
  const OperandKind kind = phi->GetDstKind();
  // This is a range test over the enumerators from LdsToken to Token27, so it depends on their
  // order in OperandKind. Phis of those kinds carry no number to count with.
  if (kind >= OperandKind::LdsToken && kind <= OperandKind::Token27) return false;
  headerPhi = phi;
  header = phi->Block();
  return true;
}

bool SCLoopInduction::Dominates(const SCMachineBlock* a, const SCMachineBlock* b) const {
  return domQuery->Dominates(a, b);
}

// A value is invariant when its block dominates the loop header and is not the header itself,
// since the header runs on each pass. Copies made inside the loop are looked through: a move in
// the body of a value computed before the loop still counts, as does a move of an immediate. A
// null definition is not invariant, so callers test for immediates first.
bool SCLoopInduction::IsLoopInvariant(const SCMachineInst* def, const SCMachineInst* phi) const {
  if (!def) return false;
  const auto dominatesLoop = [&](const SCMachineInst* inst) {
    return inst->Block() != phi->Block() && Dominates(inst->Block(), phi->Block());
  };
  if (dominatesLoop(def)) return true;
  while (IsCopy(def)) {
    if (IsSrcImmediate(def, 0)) return true;
    const SCMachineInst* const next = def->GetSrcDef(0);
    if (!next) break;
    def = next;
  }
  return dominatesLoop(def);
}

SCMachineInst* SCLoopInduction::GetSrcDef(const SCMachineInst* inst, u32 index) const {
  const SCMachineOperand* const operand = inst->GetSrc(index);
  return IsValueSource(operand) ? operand->def : nullptr;
}

LoopCompareClass SCLoopInduction::GetCompareClass(SCCompareCond kind) const {
  using enum LoopCompareClass;
  // The type comes from the instruction that really compares. By default that is what defines the
  // branch's condition; behind a select chain it is compareInst. With a scalar not in between, the
  // definition is the not, typed Bits, so one more step back reaches the compare and the kind is
  // negated: not (a < b) is read as a >= b.
  const SCMachineInst* typed = exitBranch ? exitBranch->GetSrcDef(0) : nullptr;
  if (viaSelectChain) {
    typed = compareInst;
  } else if (negatedByScalarNot && typed && typed->Info().srcType == DataType::Bits) {
    typed = typed->GetSrcDef(0);
    kind = Negated(kind);
  }
  const DataType type = typed ? typed->Info().srcType : DataType::Bits;
  const u32 k = ToUnderlying(kind);
  // Equality does not depend on the sign, so all types but Float share one pair of classes. The
  // arithmetic ties the order of LoopCompareClass to that of SCCompareCond; neither can be
  // reordered alone.
  if (kind == Cond::Eq || kind == Cond::Ne) return LoopCompareClass((type == DataType::Float ? 0 : 8) + k - 1);
  if (k < ToUnderlying(Cond::Gt) || k > ToUnderlying(Cond::Le)) return Unknown;
  // The four ordered kinds must lie together from Gt to Le, in the same order within each class
  // group: Gt gives 0, so a float compare becomes FloatGt.
  const u32 order = k - ToUnderlying(Cond::Gt);
  switch (type) {
    case DataType::Float: return LoopCompareClass(ToUnderlying(FloatGt) + order);
    case DataType::Uint: return LoopCompareClass(ToUnderlying(UnsignedGt) + order);
    case DataType::Int: return LoopCompareClass(ToUnderlying(SignedGt) + order);
    default: return Unknown;
  }
}

bool SCLoopInduction::IsStepSubtract() const {
  return stepInst && stepInst->Is(SSubI32, SSubU32, VSubCoU32, VSubF32, VSubI32, VSubU32);
}

// Besides answering, this records stepInst, and headerPhi through AcceptHeaderPhi. Both must be
// null when the first member of a component is checked, which OnComponent sees to.
bool SCLoopInduction::CheckInductionMember(SCMachineInst* inst) {
  const SCMachineInst* const first = component[0];
  const auto isInvariant = [&](u32 index) {
    return IsSrcImmediate(inst, index) || IsLoopInvariant(GetSrcDef(inst, index), first);
  };
  if (!inst->IsPhi() && !IsCopy(inst)) {
    // A second add or subtract in the cycle refuses it, since only one step per pass is described.
    if (stepInst) return false;
    // One side must come from the cycle and the other be invariant, in either order. For i + i
    // neither order works, as the other side is itself in the cycle.
    for (const u32 side : {0u, 1u}) {
      const SCMachineInst* const def = GetSrcDef(inst, side);
      if (IsSrcImmediate(inst, side) || !def || !IsInComponent(def) || !isInvariant(1 - side)) continue;
      stepInst = inst;
      return true;
    }
    return false;
  }
  // A second header phi refuses the cycle; the first is accepted and remembered by the same
  // condition.
  if (IsHeaderPhi(inst) && (headerPhi || !AcceptHeaderPhi(inst))) return false;
  for (u32 index = 0; index < inst->GetNumSrcSlots(); ++index) {
    if (IsSrcImmediate(inst, index)) continue;
    const SCMachineInst* const def = GetSrcDef(inst, index);
    // A phi or copy may mix in values from outside the cycle only if they are invariant.
    if (!(def && IsInComponent(def)) && !isInvariant(index)) return false;
  }
  return true;
}

bool SCLoopInduction::IsInductionComponent() {
  // The smallest induction cycle has two members, the header phi and its step.
  if (component.size() < 2 || !component[0] || !IsHeaderPhi(component[0])) return false;
  for (SCMachineInst* member : component) {
    const bool known = IsStepOp(member) || IsCopy(member) || IsHeaderPhi(member) || IsTransparentPhi(member);
    if (!known || !CheckInductionMember(member)) return false;
  }
  // A cycle of phis and copies alone passes every member check but has no step.
  return stepInst != nullptr;
}

SCMachineInst* SCLoopInduction::FollowCopies(SCMachineInst* inst) const {
  while (inst && IsCopy(inst) && !inst->IsSrcImmediate(0) && inst->GetSrcDef(0)) inst = inst->GetSrcDef(0);
  // The walk ends on a copy of an immediate or of a source without definition, and returns that
  // copy itself. The result is null only for a null input.
  return inst;
}

SCLoopRegion* SCLoopInduction::HeaderLoop() const { return header ? header->region->As<SCLoopRegion>() : nullptr; }

// ---- The counted-loop analysis

void SCLoopInduction::OnComponent() {
  // These belong to one component. Left over from the last one, they would make
  // CheckInductionMember refuse the first step and header phi it meets.
  stepInst = headerPhi = nullptr;
  header = nullptr;
  if (component.size() < 2 || !component[0] || !IsHeaderPhi(component[0])) return;
  // Members are labelled with their header phi before the induction test, so the leader is also
  // known for cycles that fail it.
  for (SCMachineInst* member : component) LeaderOf(member) = component[0];
  if (!IsInductionComponent()) return;

  SCLoopRegion* const loop = HeaderLoop();
  // One way back and one exit edge mean that a single test decides how often the body runs.
  if (!loop || loop->footer->preds.size() > 1 || loop->CountExitEdges() != 1) return;
  // The order matters: AnalyseExitTest compares against the startOperand and uses the step and
  // value type found here. It also flips the testInverted that FindExitTest sets, and may replace
  // startValue.
  if (!AnalyseStart() || !AnalyseStep() || !FindExitTest(*loop)) return;
  bool leftOnElse = false;
  if (AnalyseExitTest(exitBranch, exitTestBlock, leftOnElse, true) && RewriteCountedLoop(leftOnElse)) {
    ++rewrittenLoops_;
  }
}

// The exit test is the header of the if around the loop's one break.
bool SCLoopInduction::FindExitTest(SCLoopRegion& loop) {
  SCMachineBlock* const exit = loop.exit;
  if (exit->preds.size() != 2) return false;
  // The copies of the body take each header phi's value on entry and on the way back.
  for (const SCMachineInst* phi = loop.header->GetFirstInst(); phi && phi->IsPhi(); phi = phi->Next()) {
    if (phi->GetNumSrcSlots() != 2 || !phi->GetSrc(0) || !phi->GetSrc(1)) return false;
  }
  SCMachineBlock* breakBlock = exit->GetPred(0);
  // The break block may be either predecessor of the exit, so the second is tried when the first
  // is not one.
  if (breakBlock && !breakBlock->IsBreakBlock()) breakBlock = exit->GetPred(1);
  // Work on the way out would be lost with the break.
  if (!breakBlock || !breakBlock->IsBreakBlock() || breakBlock->GetFirstInst()) return false;
  SCRegion* const around = breakBlock->region;
  // The if must sit directly in the loop. A break nested deeper would also depend on the
  // conditions around it.
  if (!around || !around->IsIfThen() || around->parent != &loop) return false;
  SCMachineBlock* const test = around->header;
  exitBranch = test->GetBranch();
  if (!exitBranch) return false;
  testInverted = exitBranch->Is(IfThBit0);
  if (loop.header->GetSucc(0) != test) {
    // A test that does not directly follow the header must dominate the footer, or some passes
    // could go round without reaching it.
    if (!Dominates(test, loop.footer) || !exitBranch->GetSrcDef(0)) return false;
  }
  exitTestBlock = test;
  return !exit->GetFirstInst() && !HasEffectsBeforeTest(loop);
}

// What runs before the test runs once more than the body: it may compute values, but touch nothing else.
bool SCLoopInduction::HasEffectsBeforeTest(const SCLoopRegion& loop) const {
  // The walk follows block layout from the header's first successor up to and including the test
  // block, so it relies on the blocks before the test being laid out in between.
  for (const SCMachineBlock* block = loop.header->GetSucc(0); block; block = block->Next()) {
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst == exitBranch) continue;
      const auto dsts = inst->Dsts();
      const bool definesToken = std::any_of(dsts.begin(), dsts.end(),
                                            [](const SCMachineOperand* dst) { return dst && dst->IsMemoryToken(); });
      if (inst->IsKept() || definesToken || inst->IsStore() || inst->IsAtomic()) return true;
    }
    if (block == exitTestBlock) break;
  }
  return false;
}

bool SCLoopInduction::AnalyseStart() {
  SCMachineOperand* const start = headerPhi->GetSrc(0);
  if (start->IsImmediate()) {
    startOperand = start;
  } else {
    SCMachineInst* inst = start->def;
    while (inst && IsCopy(inst) && !inst->IsSrcImmediate(0) && inst->GetSrcDef(0)) inst = inst->GetSrcDef(0);
    if (inst && IsCopy(inst) && inst->IsSrcImmediate(0)) {
      startOperand = inst->GetSrc(0);
    } else {
      // The operand is kept in one normal form: the immediate behind the copies, else the
      // destination of the first definition that is not a copy, else the bare operand.
      // AnalyseLimit compares it by identity.
      startOperand = inst ? inst->GetDst() : start;
    }
  }
  // For a start that is not an immediate startValue is not written here. AnalyseLimit then either
  // refuses the loop or sets it to 0.
  if (startOperand && startOperand->IsImmediate()) startValue = startOperand->Imm32();
  return true;
}

bool SCLoopInduction::AnalyseStep() {
  stepValue = kUnknownValue;
  const u32 side = stepInst->IsSrcImmediate(0) ? 0 : stepInst->IsSrcImmediate(1) ? 1 : 2;
  // The step must be an immediate. K - i is refused because it flips the sign of the value on each
  // pass rather than moving it by a fixed amount.
  if (side == 2 || (IsStepSubtract() && side == 0)) return false;
  const u32 immediate = stepInst->GetSrc(side)->Imm32();
  switch (stepInst->Info().srcType) {
    case DataType::Int:
    case DataType::Uint:
      valueType = InductionType::Integer;
      // A subtraction becomes the addition of the two's complement: i - 4 has the step 0xFFFFFFFC,
      // which wraps to the same result in 32 bits.
      stepValue = IsStepSubtract() ? u32(-i64(immediate)) : immediate;
      return true;
    case DataType::Float: {
      const SCMachineInstValu& valu = stepInst->Cast<SCMachineInstValu>();
      constexpr u32 kSign = 0x80000000u;
      // The modifiers are folded into the bits, absolute value before negation. Subtracting -|x|
      // with x = -2.0 goes from 0xC0000000 to 0x40000000, back to 0xC0000000 by the negation, and
      // ends at 0x40000000: a step of +2.0.
      u32 bits = immediate;
      if (valu.GetSrcAbs(side)) bits &= ~kSign;
      if (valu.GetSrcNeg(side)) bits ^= kSign;
      if (IsStepSubtract()) bits ^= kSign;
      valueType = InductionType::Float;
      stepValue = bits;
      return true;
    }
    default: return false;
  }
}

// The limit K of the exit test, when the limit side has one of the shapes that give a known count.
bool SCLoopInduction::AnalyseLimit(SCMachineInst* limitDef, u32 limitIndex, SCMachineInst* compare, u32 limitDword,
                                   bool recordsBindings, u32& limit) {
  const bool startIsImmediate = startOperand && startOperand->IsImmediate();
  // No definition means either an immediate written in the compare or a source that nothing
  // defines; the latter is refused. A constant limit is of use only with a constant start.
  if (!limitDef) {
    if (!compare->IsSrcImmediate(limitIndex) || !startIsImmediate) return false;
    limit = compare->GetSrc(limitIndex)->Imm32();
    return true;
  }
  if (IsCopy(limitDef) && limitDef->IsSrcImmediate(0)) {
    if (!startIsImmediate) return false;
    limit = limitDef->GetSrc(0)->Imm32();
    return true;
  }

  SCMachineInst* load = limitDef;
  if (load->Is(VMovB32) && !load->IsSrcImmediate(0) && load->GetSrcDef(0)) {
    // The dword is taken again from the slot that the move reads: a byte offset of 8 is dword 2 of
    // the load.
    limitDword = load->GetSrcSlot(0).offset / 4;
    load = load->GetSrcDef(0);
  }
  if (load->Is(SBufferLoadDwordx)) {
    // A bound that the client supplies: the loop stays as it is, but the client learns what the code reads.
    const SCMachineInst* const descriptor = load->GetSrcDef(0);
    // The slot stays empty when the descriptor has neither of the two shapes below, and then
    // nothing is recorded.
    std::optional<i32> slot;
    if (descriptor && descriptor->Is(InitOpnd)) {
      slot = i32(descriptor->Cast<SCMachineInstInitValue>().inputSlot);
    } else if (descriptor && descriptor->Is(SLoadDwordx) && descriptor->IsSrcImmediate(1)) {
      // An immediate offset of 32 gives slot 2.
      slot = i32(descriptor->GetSrc(1)->Imm32()) / 16;
    }
    if (recordsBindings && slot && load->IsSrcImmediate(1)) {
      const i32 index = i32(load->GetSrc(1)->Imm32()) / 16;
      AddStageBindingEntry(compiler_.Result().usage,
                           {.slot = u32(*slot), .index = u32(index), .select = limitDword, .flag = 0});
    }
    return false;
  }

  // start + K against start + n * step: the two sums wrap alike, so a test of equality counts the passes from 0 to K.
  // An ordered test depends on where the start lies, and a sum that wraps past the top lets no pass through.
  if (load->Is(VAddCoU32, VAddI32, VAddU32, SAddI32, SAddU32)) {
    if (const Cond kind = compare->GetCondition(); kind != Cond::Eq && kind != Cond::Ne) return false;
    const u32 immediateSide = load->IsSrcImmediate(1) ? 1 : load->IsSrcImmediate(0) ? 0 : 2;
    if (immediateSide == 2) return false;
    SCMachineOperand* other = load->GetSrc(1 - immediateSide);
    while (other && !other->IsImmediate() && other->def && IsCopy(other->def)) other = other->def->GetSrc(0);
    // Both sides were followed back through copies, so the same value is the same operand here.
    // Any other base leaves the distance unknown.
    if (other != startOperand) return false;
    limit = load->GetSrc(immediateSide)->Imm32();
    // The start is taken out of both sides. For i from s, stepping by 4 until i equals s + 12, the
    // count runs from 0 to 12 and takes three steps.
    startValue = 0;
    return true;
  }
  return false;
}

bool SCLoopInduction::AnalyseExitTest(SCMachineInst* branch, SCMachineBlock* testBlock, bool& leftOnElse,
                                      bool recordsBindings) {
  // testInverted is not reset here: it comes in with the sense of the branch, and each stage below
  // that looks through a reversed test flips it.
  negatedByScalarNot = viaSelectChain = false;
  compareInst = nullptr;
  SCMachineInst* c = branch->GetSrcDef(0);
  if (!c) return false;
  while (IsCopy(c) && c->GetSrcDef(0)) c = c->GetSrcDef(0);

  if (c->Is(SNotB64)) {
    SCMachineInst* const compare = c->GetSrcDef(0);
    if (!compare || compare->GetCondition() == Cond::False || compare->GetNumFixedSrcs() != 2) return false;
    negatedByScalarNot = true;
    c = compare;
  }

  // A compare of a lane mask that was made a value: v_cmp_eq (v_and (v_cndmask (v_cmp_i32 ...), 1), 0).
  if (c->Is(VCmpU32) && c->GetCondition() == Cond::Eq) {
    // The value is on the side opposite the zero; 2 stands for no zero on either side.
    const u32 valueSide = IsImmediate(c, 1, 0) ? 0 : IsImmediate(c, 0, 0) ? 1 : 2;
    const SCMachineOperand* const value = valueSide < 2 ? c->GetSrc(valueSide) : nullptr;
    SCMachineInst* const masked = value && value->IsVgpr() ? value->def : nullptr;
    SCMachineInst* const select =
        masked && masked->Is(VAndB32) && IsImmediate(masked, 1, 1) ? masked->GetSrcDef(0) : nullptr;
    SCMachineInst* const compare = select && select->Is(VCndmaskB32) ? select->GetSrcDef(0) : nullptr;
    if (compare && compare->Is(VCmpI32)) {
      const SCMachineInst* const d0 = compare->GetSrcDef(0);
      const SCMachineInst* const d1 = compare->GetSrcDef(1);
      // Only a phi against an immediate is taken, in either order. Other compares leave c as it
      // was.
      const bool shaped =
          (compare->IsSrcImmediate(0) && d1 && d1->IsPhi()) || (compare->IsSrcImmediate(1) && d0 && d0->IsPhi());
      if (shaped) {
        compareInst = compare;
        // The outer test asks whether the value is 0, which turns the sense of the inner compare
        // round.
        testInverted = !testInverted;
        compareKind = compare->GetCondition();
        viaSelectChain = true;
        c = compare;
      }
    }
  }

  const bool isCompare = c->GetCondition() != Cond::False && c->GetNumFixedSrcs() == 2;
  const bool isMaskTest = c->Is(SAndB32, VAndB32);
  if (!IsStepOp(c) && !isMaskTest && !isCompare) return false;

  // A loop-exit flag: a phi that starts as a constant and is set by a compare.
  compareOnStepped = compareOnOther = false;
  bool flagPhi = false;
  SCMachineInst* substitute = nullptr;
  if (SCMachineInst* const phi = c->IsSrcImmediate(0) ? nullptr : c->GetSrcDef(0); phi && phi->IsPhi()) {
    SCMachineInst* const initial = phi->GetSrcDef(0);
    if (initial && initial->Is(VMovB32) && initial->IsSrcImmediate(0) && c->GetCondition() == Cond::Eq &&
        IsImmediate(c, 1, 0)) {
      flagPhi = true;
      if (phi != headerPhi) {
        compareOnStepped = true;
        // A flag that starts at the very value tested for, 0, would pass the test before any
        // compare had set it, so the loop is left alone.
        if (initial->GetSrc(0)->Imm32() == c->GetSrc(1)->Imm32()) {
          compareOnOther = true;
          return false;
        }
      }
      SCMachineInst* const setter = phi->GetSrcDef(1);
      // The flag becomes all ones where the compare holds and 0 where it does not. Testing it for
      // 0 is therefore the compare reversed, and the analysis goes on with the compare itself.
      if (setter && setter->Is(VCndmaskB32) && IsImmediate(setter, 1, 0) && IsImmediate(setter, 2, 0xFFFFFFFF)) {
        SCMachineInst* const compare = setter->GetSrcDef(0);
        if (compare && compare->IsCompare()) {
          testInverted = !testInverted;
          c = compare;
          substitute = headerPhi;
        }
      }
    }
  }

  // The two sides of the test, each followed back through what passes its value on.
  SCMachineInst* ends[2] = {};
  SCMachineInst* conversions[2] = {};
  u32 dwords[2] = {};
  for (const u32 side : {0u, 1u}) {
    // An immediate side keeps a null end, which AnalyseLimit reads as a limit written in the
    // compare.
    if (c->IsSrcImmediate(side)) continue;
    SCMachineInst* def = GetSrcDef(c, side);
    u32 dword = c->GetSrcSlot(side).offset / 4;
    // The walk stops at a move of an immediate instead of passing it, so that AnalyseLimit can
    // read the constant from it.
    while (def && (IsCopy(def) || def->Is(VCvtF32I32) || IsTransparentPhi(def)) && !def->IsSrcImmediate(0)) {
      if (def->Is(VCvtF32I32)) conversions[side] = def;
      dword = def->GetSrcSlot(0).offset / 4;
      if (!def->GetSrcDef(0)) break;
      def = def->GetSrcDef(0);
    }
    ends[side] = def;
    dwords[side] = dword;
  }
  u32 ivSide = 0;
  // Side 0 is preferred when both sides lead into the cycle. If neither does, the test says
  // nothing about this induction variable.
  if (!(ends[0] && IsInComponent(ends[0]))) {
    if (!(ends[1] && IsInComponent(ends[1]))) return false;
    ivSide = 1;
  }
  const u32 limitSide = 1 - ivSide;
  limitOperand = limitSide + 1;

  u32 limit = 0;
  if (!AnalyseLimit(ends[limitSide], limitSide, c, dwords[limitSide], recordsBindings, limit)) return false;

  const SCMachineInst* const tested = substitute ? substitute : ends[ivSide];
  // A test that leads back to the header phi sees the value before the step, as in i < n; one that
  // ends at the step's result sees i + step.
  testAfterStep = !flagPhi && (c == stepInst || tested != headerPhi);
  // Ordered compares with a NaN never hold, so such a limit bounds nothing.
  if (valueType == InductionType::Float && IsNan(limit)) return false;

  if (c == stepInst) {
    // The branch tests the step's own result, so the condition is the branch's, the limit is 0,
    // and DescribeTest applies no negation.
    compareKind = branch->GetCondition();
    compareIsSet = false;
  } else {
    if (isMaskTest) {
      // Counting up by one from 0, i & 8 is zero for 0 to 7 and first non-zero at 8, so the test
      // acts as i >= 8. A larger step could jump over the bit.
      if (valueType != InductionType::Integer || stepValue != 1) return false;
      compareKind = Cond::Ge;
    } else {
      compareKind = c->GetCondition();
    }
    compareIsSet = true;
  }

  // A converted counter keeps the float limit: no single integer bound stands for it under every compare (i <= 10.5
  // is i <= 10, i < 10.5 is i < 11), and past 2^24 the conversion rounds.
  testsAsFloat = c != stepInst && valueType == InductionType::Integer && conversions[ivSide];
  if (c == stepInst) {
    limitValue = 0;
  } else if (valueType == InductionType::Float || testsAsFloat) {
    limitValue = limit;
  } else {
    // A single-bit mask tested on a counter that steps by one is a bound.
    if (isMaskTest && (limit & (limit - 1)) != 0) return false;
    limitValue = limit;
  }

  // Which arm leaves: the loop may be left when the test fails, on the else side.
  SCMachineBlock* const elseSucc = testBlock->GetElseSucc();
  SCMachineBlock* const thenSucc = testBlock->GetSucc(0);
  SCMachineBlock* taken = nullptr;
  // leftOnElse goes in and out: an else arm that leads to the break sets it, otherwise the
  // caller's choice picks the arm to check.
  if (elseSucc && elseSucc->GetSucc(0) && elseSucc->GetSucc(0)->IsBreakBlock()) {
    leftOnElse = true;
    taken = elseSucc;
  } else {
    taken = leftOnElse ? elseSucc : thenSucc;
  }
  // The arm that leaves must be empty and go straight to the break block, so that no work hangs on
  // the way out.
  if (!taken || taken->GetFirstInst() || !taken->GetSucc(0) || !taken->GetSucc(0)->IsBreakBlock()) return false;
  exitTarget = taken->GetSucc(0);
  exitTestBlock = testBlock;
  return true;
}

SCTripCountTest SCLoopInduction::DescribeTest() const {
  // The description does not hold valueType, so whoever asks for a trip count must choose the
  // integer or the float form to suit it.
  return {
      .startValue = startValue,
      .stepValue = stepValue,
      .limitValue = limitValue,
      .code = UsesCompareClasses() ? u32(GetCompareClass(compareKind)) : u32(ToUnderlying(compareKind)),
      .rawCodes = !UsesCompareClasses(),
      .limitOperand = limitOperand,
      .testAfterStep = testAfterStep,
      .testsAsFloat = testsAsFloat,
      .negate = compareIsSet && testInverted,
      // The test sees the value after this iteration's step, so the body runs at least once.
      .testsStepped = compareOnStepped && !compareOnOther,
  };
}

i32 SCLoopInduction::ComputeTripCountInt(bool continueWhileTrue) const {
  return CountTripsInt(DescribeTest(), continueWhileTrue);
}

i32 SCLoopInduction::ComputeTripCountFloat(bool continueWhileTrue) const {
  return CountTripsFloat(DescribeTest(), continueWhileTrue);
}

}  // namespace qor::sc

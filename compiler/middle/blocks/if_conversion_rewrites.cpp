// The two rewrites that turn an if whose arms only compute values into straight-line code: its condition becomes a
// compare that writes a value, and each phi of its footer a select on that value. Both re-make the instruction in its
// own record, so every reader of the old instruction reads the new one untouched.
#include "compiler/middle/blocks/if_conversion_rewrites.h"

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

struct CompareForm {
  IrOp op;
  bool swapped;  // a < b is b > a.
};

// Float compares give 1.0 or 0.0, integer ones all ones or zero. Zero and NonZero test equality. A branch on not-equal
// is taken for a NaN, which only the unordered compare, with all ones, says as well.
constexpr CompareForm CompareFormOf(Condition condition) {
  using enum Condition;
  switch (condition) {
    case FEq: return {IrOp::FSetEq, false};
    case FNe: return {IrOp::FNe, false};
    case FGt: return {IrOp::FSetGt, false};
    case FGe: return {IrOp::FSetGe, false};
    case FLt: return {IrOp::FSetGt, true};
    case FLe: return {IrOp::FSetGe, true};
    case Zero:
    case IEq: return {IrOp::IEq, false};
    case NonZero:
    case INe: return {IrOp::INe, false};
    case IGt: return {IrOp::IGt, false};
    case IGe: return {IrOp::IGe, false};
    case ILt: return {IrOp::IGt, true};
    case ILe: return {IrOp::IGe, true};
    case UGt: return {IrOp::UGt, false};
    case UGe: return {IrOp::UGe, false};
    case ULt: return {IrOp::UGt, true};
    case ULe: return {IrOp::UGe, true};
    case None: break;
  }
  return {IrOp::None, false};
}

// The operand as it reads its value; a phi has no modifiers.
SCInstOperand ReadOperand(const SCInst* inst, u32 k) {
  SCInstOperand operand = inst->Operand(k);
  operand.abs = inst->GetSrcAbs(k);
  operand.neg = inst->GetSrcNeg(k);
  return operand;
}

// Source k reads as `operand` did, through its definition or as its literal.
void PlaceOperand(SCInst* inst, u32 k, const SCInstOperand& operand) {
  inst->SetOperandFrom(k, {.symbol = operand.symbol, .regNum = operand.regNum, .regType = operand.regType});
  inst->SetSrcDef(k, operand.def);
  inst->Operand(k).swizzle = operand.swizzle;
  inst->Operand(k).abs = operand.abs;
  inst->Operand(k).neg = operand.neg;
}

// Takes the instruction out of its block, with every operand released, for it to be re-made under another opcode.
void Strip(SCInst* inst) {
  if (inst->Block() && inst->IsLinked()) inst->Block()->DetachInst(inst);
  for (const u32 k : inst->Srcs()) inst->ResetOperand(k);
  inst->numSrcs = 0;
  inst->Clear(InstFlag::HasExtraSrc);
}

// Re-made under `op`: its own value in `mask`, with the opcode's sources still to be set. A phi's marks as a
// declaration go: the new instruction computes in a slot and writes its value, and what it reads stays live to it.
void Remake(SCInst* inst, IrOp op, ChannelMask mask, u32 numSrcs) {
  inst->SetOpcode(op);
  inst->Clear(InstFlag::Slotless | InstFlag::WritesNothing);
  inst->numSrcs = numSrcs;
  inst->mask = mask;
  inst->outputScale = 0;
  inst->modes = {};
  inst->Clear(InstFlag::Clamp);
}

// A literal's component seen as a select's condition: a float select tests for either zero, an integer one for the
// bits 0.
bool LiteralChoosesFirstArm(u32 bits, bool integer) { return (integer ? bits : bits & 0x7FFFFFFF) != 0; }

}  // namespace

void RebuildConditionAsCompare(SCInst* inst) {
  const CompareForm form = CompareFormOf(inst->GetCompareCondition());
  assert(form.op != IrOp::None);
  // An if that tests one value compares it with zero.
  SCInstOperand a = ReadOperand(inst, 1);
  SCInstOperand b = inst->GetNumFixedSrcs() >= 2 ? ReadOperand(inst, 2) : SCInstOperand{};
  const bool testsZero = inst->GetNumFixedSrcs() < 2;
  if (SCBlock* const block = inst->Block()) {
    if (auto* const header = block->As<SCIfHeaderBlock>(); header && header->condition == inst) {
      header->condition = nullptr;
    }
  }
  Strip(inst);
  Remake(inst, form.op, ChannelMask::Of(kX), 2);
  inst->SetDstToOwnTemp();
  if (form.swapped) std::swap(a, b);
  const u32 zeroSrc = form.swapped ? 1 : 2;
  for (const u32 k : {1u, 2u}) {
    if (testsZero && k == zeroSrc) {
      inst->SetSwizzle(k, Swizzle::Identity());
      inst->SetSrcLiteral(k, IntLiteral(0));
    } else {
      PlaceOperand(inst, k, k == 1 ? a : b);
    }
  }
}

void PhiToSelect(SCInst* phi, SCInst* condition, Swizzle swizzle, bool integer) {
  SCShaderUnit& unit = phi->Unit();
  const SCInstOperand a = ReadOperand(phi, 1), b = ReadOperand(phi, 2);
  const u32 uses = phi->GetUseCount();
  const SCInstOperand dst = phi->Dst();
  const ChannelMask mask = phi->mask;
  const bool needed = phi->Has(InstFlag::Needed);
  Strip(phi);

  SCInst* dropped = nullptr;
  const u32 selector = swizzle[kX];
  if (condition->IsLiteral() && selector < kNumChannels && condition->IsDeclChannelSet(selector)) {
    const bool first = LiteralChoosesFirstArm(condition->Literal().components[selector].value, integer);
    Remake(phi, IrOp::Mov, mask, 1);
    PlaceOperand(phi, 1, first ? a : b);
    dropped = first ? b.def : a.def;
  } else {
    Remake(phi, integer ? IrOp::Select : IrOp::FSelectEq, mask, 3);
    phi->SetSrcDefCounted(1, condition);
    phi->SetSwizzle(1, swizzle);
    PlaceOperand(phi, 3, a);
    PlaceOperand(phi, 2, b);
  }
  phi->SetOperandFrom(0, dst);
  phi->SetUseCount(uses);
  phi->Set(InstFlag::Needed, needed);
  if (!dropped) return;
  // Without use lists the released operand took nothing away.
  if (!unit.KeepsUses()) dropped->UncountUse();
  dropped->DeleteIfUnused();
}

}  // namespace qor::sc

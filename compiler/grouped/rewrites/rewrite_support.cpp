/*
 * Answers questions about an instruction's sources and relinks them on behalf of the rewrites. The
 * literal tests ask for a source's value at the positions that count for the opcode, and the
 * definition tests accept a source only if its definition writes what is read. The relinking
 * functions change the definition and the operand's register fields together, so that both name
 * the same value.
 */
#include "compiler/grouped/rewrites/rewrite_support.h"

namespace qor::sc {

bool WritesIndexedPastItsBase(const SCInst* inst) {
  const SCIlSymbol* const symbol = inst->GetDstSymbol();
  return symbol && symbol->IsIndexed() && symbol->indexBase != 0;
}

ChannelSet LiteralPositions(const SCInst* inst) { return IsScalarUnitOp(inst) ? kChannelsX : inst->WrittenChannels(); }

// Literals known on only some written channels are rejected, so a caller may read each written
// channel of the result unchecked.
std::optional<ConstantVector> CoveringLiteral(const SCInst* inst, u32 k) {
  const ChannelSet positions = inst->WrittenChannels();
  std::optional<ConstantVector> values = inst->GetSrcLiteralValues(k, positions);
  if (!values || !values->known.HasAll(positions)) return std::nullopt;
  return values;
}

ConstantVector Splatted(u32 value) {
  ConstantVector values;
  for (const u32 channel : kAllChannels) values.Set(channel, value);
  return values;
}

IrOp SetCompareOf(const SCCompiler& compiler, const SCInst* compare) {
  switch (compare->GetCompareCondition()) {
    case Condition::FEq: return IrOp::FSetEq;
    case Condition::FNe: return AllowsFloatRefactoring(compiler, compare) ? IrOp::FSetNe : IrOp::None;
    case Condition::FGt: return IrOp::FSetGt;
    case Condition::FGe: return IrOp::FSetGe;
    default: return IrOp::None;
  }
}

// Compares bits, whatever the literal's kind: 0 matches integer zero and 0.0, but not -0.0.
bool ReadsLiteral(const SCInst* inst, u32 k, u32 value) {
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, LiteralPositions(inst));
  return literal && literal->value == value;
}

bool ReadsLiteralOfKind(const SCInst* inst, u32 k, LiteralKind kind, u32 value) {
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, LiteralPositions(inst));
  return literal && literal->kind == kind && literal->value == value;
}

bool IsCoveredByDef(const SCInst* inst, u32 k) { return inst->GetSrcDef(k) && inst->SrcReadsOnlyDefinedChannels(k); }

SCInst* CoveringDefOf(const SCInst* inst, u32 k, IrOp op) {
  SCInst* const def = inst->GetSrcDef(k);
  return def && def->Is(op) && IsCoveredByDef(inst, k) ? def : nullptr;
}

// `def` must not be null. Modifiers are cleared, so a caller that needs the old sign saves it
// first and sets it again, as ShareInnerNode does.
void LinkSrc(SCInst* inst, u32 k, SCInst* def, Swizzle swizzle) {
  inst->SetSrcDef(k, def);
  SCInstOperand& src = inst->Operand(k);
  src.symbol = nullptr;
  src.regType = def->DstType();
  src.regNum = def->Dst().regNum;
  src.swizzle = swizzle;
  src.abs = src.neg = false;
}

void TakeSrc(SCInst* inst, u32 k, const SCInst* from, u32 j, Swizzle outer) {
  // A copy, so the operand stays intact when `from` is `inst` itself and k equals j.
  const SCInstOperand taken = from->Operand(j);
  inst->SetSrcDef(k, taken.def);
  inst->SetOperandFrom(k, taken);
  inst->SetSwizzle(k, ComposeSwizzle(taken.swizzle, outer));
}

// TakeSrc also brings in the modifiers of source j; they are overwritten here, so a caller must
// account for them separately.
void ReadThrough(SCInst* inst, u32 k, const SCInst* from, u32 j) {
  const SCInstOperand own = inst->Operand(k);
  TakeSrc(inst, k, from, j, own.swizzle);
  inst->Operand(k).abs = own.abs;
  inst->Operand(k).neg = own.neg;
}

namespace {

// With y = 5 and w = 7 written, the result is 5, 5, 5, 7; with nothing written it is all zeros.
LiteralVector Components(const SCInst* inst, const ConstantVector& values, LiteralKind kind) {
  const ChannelSet written = inst->WrittenChannels();
  const u32 first = written.Empty() ? 0 : values.values[written.First()];
  LiteralVector components;
  for (const u32 position : kAllChannels) {
    components[position] = {kind, written.Has(position) ? values.values[position] : first};
  }
  return components;
}

void SetLiteral(SCInst* inst, u32 k, const LiteralVector& components) {
  // Fetched before the reset drops the link, and forgotten last, when this operand no longer
  // counts as a reader.
  SCInst* const old = inst->GetSrcDef(k);
  inst->ResetOperand(k);
  inst->SetSwizzle(k, Swizzle::IdentityOn(inst->WrittenChannels()));
  inst->SetSrcLiteral(k, components);
  Forget(old);
}

}  // namespace

void SetIntLiteral(SCInst* inst, u32 k, const ConstantVector& values) {
  SetLiteral(inst, k, Components(inst, values, LiteralKind::Integer));
}

void SetFloatLiteral(SCInst* inst, u32 k, const ConstantVector& values) {
  SetLiteral(inst, k, Components(inst, values, LiteralKind::Float));
}

u32 NumOperationSrcs(const SCInst* inst) {
  // For variable counts, numSrcs includes an extra source holding the previous value, if there is
  // one.
  return inst->Has(OpTrait::VariableSrcs) ? inst->numSrcs : inst->GetNumFixedSrcs();
}

}  // namespace qor::sc

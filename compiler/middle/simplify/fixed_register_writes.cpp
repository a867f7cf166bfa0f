// Writes of fixed registers: a move into an output register chosen by a constant index names that register, a fixed
// write that repeats the fixed write it reads goes, and a source looks past fixed writes that are gone.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/simplifiers.h"

namespace qor::sc {
namespace {

// Writes the register that the next instruction carries over, as an index register or a carry does.
bool IsChainedFixedWrite(const SCInst* inst) {
  return inst->Is(IrOp::SecondaryResult) && inst->Has(InstFlag::TargetDstReg);
}

void NameOutputRegister(SCSimplifyContext& context, u32 number) {
  SCInst* const move = context.Inst();
  SCInst* const index = move->GetSrcDef(2);
  move->SetOperandReg(0, RegType::Temp, i32(number));
  move->Set(InstFlag::TargetDstReg);
  move->RemoveSurplusSrc(index);
  if (!context.Unit().KeepsUses()) index->UncountUse();
  if (!move->Has(InstFlag::Root)) context.Unit().FindOrAddInst(move);
}

}  // namespace

std::optional<u32> KnownOutputIndex(SCValueNumbering& numbering, const SCInst* write) {
  const SCInst* const index = write->GetSrcDef(2);
  SCInst* const value = index ? index->GetSrcDef(1) : nullptr;
  const u32 selector = value ? index->GetSwizzle(1)[kX] : Swizzle::kUnused;
  if (selector >= kNumChannels) return std::nullopt;
  const ValueNumber number = numbering.ValuesOf(value).numbers[selector];
  if (!IsConstant(number)) return std::nullopt;
  // The index is what the index instruction makes of the constant, modifiers included.
  return index->ApplySrcModifiers(1, kX, numbering.Table().BitsOf(number), sizeof(u32));
}

void RelinkSrcPastFixedWrites(SCShaderUnit&, SCInst* inst, u32 k, SCInst* def) {
  SCInst* current = def;
  while (current && !current->IsLive()) {
    SCInst* const written = current->GetSrcDef(1);
    if (written && written->Dst().regNum == current->Dst().regNum) {
      current = written;
      break;
    }
    current = current->GetSrcDef(2);
  }
  if (current && current != def) inst->SetSrcDef(k, current);
}

bool SimplifyFixedRegisterWrites(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (inst->IsIndexedOutputWrite()) {
    if (const std::optional<u32> number = KnownOutputIndex(context.Numbering(), inst)) {
      NameOutputRegister(context, *number);
    }
    return true;
  }
  if (IsChainedFixedWrite(inst)) {
    if (const SCInst* const written = inst->GetSrcDef(1); written && written->Has(InstFlag::TargetDstReg)) {
      inst->Remove();
      return true;
    }
  }
  return RelinkSrcsPastRemovedFixedWrites(context.Unit(), inst);
}

bool RelinkSrcsPastRemovedFixedWrites(SCShaderUnit& unit, SCInst* inst) {
  bool relinked = false;
  for (const u32 k : inst->Srcs()) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!def || !IsChainedFixedWrite(def) || def->IsLive() || !def->HasExtraSrc()) continue;
    RelinkSrcPastFixedWrites(unit, inst, k, def);
    relinked |= inst->GetSrcDef(k) != def;
  }
  return relinked;
}

}  // namespace qor::sc

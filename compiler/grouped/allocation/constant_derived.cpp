/*
 * Walks the blocks of a unit and flags live instructions whose values can be recomputed from
 * constants. Each test starts at depth one and follows source definitions backwards, so a chain
 * qualifies only if every definition it follows does. Loads are judged by their operands first,
 * and ALU instructions by their fixed sources.
 */
#include "compiler/grouped/allocation/constant_derived.h"

#include "common/one_of.h"
#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

constexpr u32 kAddressSrc = 2;
constexpr u32 kIndexSrc = 3;

bool IsFixedKind(RegType type) { return InfoOf(type).flags.HasAny(RegTypeFlag::Constant | RegTypeFlag::Fixed); }

// A literal defines channel x of the value that source k reads.
bool ReadsLiteralX(const SCInst& inst, u32 k) {
  const SCInst* const def = inst.GetSrcDef(k);
  return inst.IsSrcConstantKind(k) && def && def->IsLiteral() && def->IsDeclChannelSet(kX);
}

// A source of a fixed kind is constant unless an index chooses what it reads, as it does for a loop-indexed constant
// read, which must then be a declaration of the constant cache.
bool IsConstantSource(const SCInst& inst, u32 k) {
  // Without a defining instruction, the operand's own register type decides.
  const SCInst* const def = inst.GetSrcDef(k);
  const RegType type = def ? def->DstType() : inst.GetSrcType(k);
  if (InfoOf(type).indexing == RegIndexing::None) return true;
  return def && IsDeclaration(*def) && IsOneOf(def->DstType(), RegType::Kc, RegType::KcAl);
}

bool MarkIfConstantLoad(SCInst& inst) {
  if (!HasConstantOperands(inst)) return false;
  inst.Set(InstFlag::Rematerialisable);
  return true;
}

}  // namespace

bool HasConstantOperands(const SCInst& inst) {
  if (!inst.IsSrcConstantKind(kAddressSrc)) return false;
  // No operand is left over to be an index. With two fixed sources and an extra one, numSrcs is 3
  // and 2 + 1 >= 3 holds, so the extra source is not taken for an index.
  if (inst.GetNumFixedSrcs() + (inst.HasExtraSrc() ? 1 : 0) >= inst.numSrcs) return true;
  if (inst.IsSrcConstantKind(kIndexSrc)) return true;
  const SCInst* const index = inst.GetSrcDef(kIndexSrc);
  // Looks one definition back only; the count check keeps source 2 from being read where it does
  // not exist.
  return index && index->numSrcs >= kAddressSrc && index->IsSrcConstantKind(kAddressSrc);
}

bool IsConstantDerived(u32 depth, SCInst& inst) {
  // With a limit of 3, depths 1 and 2 pass and 3 fails. This bound also ends the recursion if
  // definitions form a cycle.
  if (i32(depth) >= inst.Unit().Compiler().limits.rematerializationDepth) return false;
  if (inst.Has(OpTrait::MemoryLoad)) {
    if (inst.Is(IrOp::LoadConstant)) {
      // The mark stays on the load even if the instruction that reads it is rejected later.
      if (MarkIfConstantLoad(inst)) return true;
    } else if (ReadsLiteralX(inst, kAddressSrc)) {
      return true;
    }
  }
  if (!inst.Has(OpTrait::AluClass) || inst.Has(OpTrait::LdsRead)) return false;
  for (u32 k = 1; k <= inst.GetNumFixedSrcs(); ++k) {
    if (!IsFixedKind(inst.GetSrcType(k))) {
      if (!inst.IsFlaggedTypeDst()) continue;
      SCInst* const def = inst.GetSrcDef(k);
      if (inst.Has(InstFlag::PhiCopy) || !def || !IsConstantDerived(depth + 1, *def)) return false;
    } else if (!IsConstantSource(inst, k)) {
      return false;
    }
  }
  return true;
}

void MarkConstantDerived(SCShaderUnit& unit) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && IsConstantDerived(1, *inst)) inst->Set(InstFlag::Rematerialisable);
    }
  }
}

}  // namespace qor::sc

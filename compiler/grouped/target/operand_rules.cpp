// Which literals, swizzles and operands the earlier generations' instructions can take.
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
SCInst* SCTargetClassic::FindLiteralForSwizzle(SCShaderUnit& unit, const ConstantVector& values, Swizzle swizzle) {
  if (swizzle == Swizzle::Unused()) return nullptr;
  return unit.literals.FindOrCreateFloat(values, swizzle.UsedPositions());
}

// An address read at source 2 may be any value; otherwise memory, unordered-access and output instructions read
// registers that hold values, and an output takes no modifier.
bool SCTargetClassic::IsOperandKindAllowed(const SCInst* inst, u32 k, const SCInst* def, bool abs, bool neg) {
  if (k == 2 && (inst->Has(OpTrait::MemoryLoad) || inst->Is(IrOp::StoreArray))) return true;
  if (!inst->Has(OpTrait::MemAccess) && !inst->Has(OpTrait::UavWrite)) {
    if (!inst->IsOutputWrite()) return true;
    if (abs || neg) return false;
  }
  return InfoOf(def->DstType()).Has(RegTypeFlag::Value);
}

// Without the feature, an array load takes only the channel of a literal address that the literal defines; a slot of
// the spilled values is no literal.
bool SCTargetClassic::IsOperandFoldable(const SCInst* inst) const {
  if (!inst->Is(IrOp::LoadArray) || HasFeatureP()) return true;
  if (!(featureFlags & kFeatureBit4)) return false;
  const SCInst* const address = inst->GetSrcDef(2);
  const i32 channel = inst->GetSwizzle(2).UniformSelector();
  if (!address || channel < 0 || address->DstType() == RegType::SpillSlot) return false;
  return address->IsDeclChannelSet(u32(channel));
}

}  // namespace qor::sc

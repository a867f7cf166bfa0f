// The scalar/vector chips' limits and operand rules that the shared floors apply.
#include "compiler/ir/target_rules.h"

#include "compiler/ir/unit/block.h"

namespace qor::sc {
namespace {

// Judges operands by opcode traits and register types, sorts float literals into a few special
// values or General, and estimates block size. The functions keep no state; only
// ClassifyFloatLiteral changes an argument, filling the channels its caller does not use.
FloatLiteralClass ClassOf(u32 bits) {
  // Bit patterns are compared, so -0.0 is General, not Zero.
  switch (bits) {
    case FloatBits(0.0f): return FloatLiteralClass::Zero;
    case FloatBits(1.0f): return FloatLiteralClass::One;
    case FloatBits(1.5f): return FloatLiteralClass::OneAndAHalf;
    default: return FloatLiteralClass::General;
  }
}

}  // namespace

i32 SCTargetRules::GetSpecialRegNumber(RegType type) {
  return type == RegType::ThreadIdInGroup || type == RegType::FlatThreadIdInGroup ? 0 : 1;
}

std::optional<i32> SCTargetRules::GetSpecialRegNumber(RegType type, u32 channel) {
  if (!kChannelsXYZ.Has(channel)) return std::nullopt;
  return GetSpecialRegNumber(type);
}

bool SCTargetRules::IsSrcLegal(const SCInst* inst, u32 k, const SCInst* def, bool abs, bool neg) {
  // The modifiers are float operations.
  if ((abs || neg) && (inst->IsOutputWrite() || inst->Has(TargetOpFlag::Integer))) return false;
  // Tested before the register rule below, so source 2 of these instructions passes whatever
  // defines it.
  if (k == 2 && (inst->Has(OpTrait::MemoryLoad) || inst->Is(IrOp::StoreArray, IrOp::UavLoad))) return true;
  const bool needsRegister = inst->Has(OpTrait::MemAccess) || inst->Has(OpTrait::UavWrite) || inst->IsOutputWrite();
  return !needsRegister || InfoOf(def->DstType()).Has(RegTypeFlag::Value);
}

std::optional<FloatLiteralClass> SCTargetRules::ClassifyFloatLiteral(ConstantVector& values, ChannelSet positions) {
  if (positions.Empty() || !values.known.HasAll(positions)) return std::nullopt;

  const u32 first = values.values[positions.First()];
  bool isUniform = true;
  for (const u32 position : positions) isUniform &= values.values[position] == first;
  // With x and y both 1.0, z and w become 1.0 and the class is One; with 1.0 and 2.0 they become 0
  // and the class is General.
  for (const u32 position : ~positions) values.Set(position, isUniform ? first : 0);
  return isUniform ? ClassOf(first) : FloatLiteralClass::General;
}

u32 SCTargetRules::GetBlockCost(const SCBlock* block) {
  u32 accesses = 0, channels = 0;
  for (const SCInst* const inst : block->Insts()) {
    if (inst->Has(OpTrait::MemAccess)) ++accesses;
    if (inst->Has(OpTrait::AluClass)) channels += inst->WrittenChannels().Count();
  }
  // The division rounds down: at four channels to a vector, 2 accesses and 7 written channels cost
  // 2 + 1 = 3.
  return accesses + channels / kNumChannels;
}

}  // namespace qor::sc

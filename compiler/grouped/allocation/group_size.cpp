#include "compiler/grouped/allocation/group_size.h"

#include <algorithm>

#include "common/grouped/hardware_codes.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Slots of the operations that fill a whole group, or a pair of slots.
constexpr u32 kWholeGroupSlots = 4;
constexpr u32 kSlotPairSlots = 2;

bool IsLiteralCarrying(const SCInst* def) {
  return def && def->IsLiteral() &&
         (def->DstType() == RegType::Literal || def->DstType() == RegType::FloatLiteral ||
          def->DstType() == RegType::ImmConstBuffer);
}

// Whether the hardware encodes the value without a literal word for this reader.
bool IsInlineConstant(const SCInst& reader, LiteralComponent literal) {
  if ((reader.Has(OpTrait::MoveLike) && literal.kind == LiteralKind::Integer) || reader.Has(TargetOpFlag::Integer)) {
    const i32 value = i32(literal.value);
    return value >= -1 && value <= 1;
  }
  const u32 bits = literal.value;
  if (bits == 0 || bits == FloatBits(1.0f) || bits == FloatBits(0.5f)) return true;
  return TakesNegatedInlines(reader) && (bits == FloatBits(-1.0f) || bits == FloatBits(-0.5f));
}

// A read that still goes across the clause boundary needs the copy that its repair will place; a repaired one reads
// that copy.
bool HasCrossClauseRead(const SCInst& inst) {
  for (u32 k = 1; k <= inst.numSrcs; ++k) {
    if (inst.Operand(k).readsAcrossClause) return true;
  }
  return false;
}

bool IsFifthSlotOnly(const SCInst& inst) {
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(inst.Opcode())));
  return row && row->IsFifthSlotOnly();
}

bool IsHalfPairWritten(ChannelSet written) { return !written.HasAny(kChannelsXY) || !written.HasAny(kChannelsZW); }

}  // namespace

u32 GetInstSlotCost(const SCInst& inst) {
  const SelectionClass selection = TargetInfoOf(inst.Opcode()).selectionClass;
  if (selection == SelectionClass::Composite) return kWholeGroupSlots;
  if (inst.Is(IrOp::Op358, IrOp::DMul, IrOp::DFma, IrOp::InterpXY, IrOp::InterpZW)) return kWholeGroupSlots;
  if (selection == SelectionClass::Double) return kSlotPairSlots;
  if (inst.GetEffectiveCategory() == OpCategory::Lds) return 1;
  if (inst.Is(IrOp::CountLowerLanes, IrOp::CountLanes)) {
    return IsHalfPairWritten(inst.WrittenChannels()) ? kSlotPairSlots : kWholeGroupSlots;
  }
  return inst.WrittenChannels().Count();
}

u32 GetGroupSlotCount(const SCInst* groupStart, bool countMarked) {
  bool marked = false;
  for (const SCInst* inst = groupStart; inst && !inst->IsMarker(); inst = inst->Next()) {
    marked |= countMarked && inst->IsLive() && inst->Has(InstFlag::ReadsAcrossClause);
    if (!inst->Has(InstFlag::JoinNext)) break;
  }
  u32 slots = 0;
  ChannelSet taken;
  std::array<u32, kMaxGroupLiterals> literals{};
  u32 numLiterals = 0;
  // The literal that the program image fills in takes a place of its own.
  const SCInst* const relocatable = groupStart->Unit().classic.relocatableLiteral;
  bool readsRelocatable = false;
  for (const SCInst* inst = groupStart; inst && !inst->IsMarker(); inst = inst->Next()) {
    const bool counts = inst->IsLive() && !inst->Has(InstFlag::WritesNothing) && inst->Has(OpTrait::AluClass);
    if (counts) {
      // A channel's operation in the fifth slot still holds its channel's slot: where no member took that slot, its
      // filler word is one more. An operation that only the fifth slot runs goes there unmarked.
      const ChannelSet written = inst->WrittenChannels();
      const bool fifthOnly = IsFifthSlotOnly(*inst);
      if (!inst->Has(InstFlag::TransPlaced) && !fifthOnly) {
        taken |= written;
      } else if (written.Count() == 1 && !taken.HasAll(written) && (fifthOnly || inst->IsPurePerChannel())) {
        ++slots;
      }
      slots += GetInstSlotCost(*inst);
      if (marked && HasCrossClauseRead(*inst)) ++slots;
      const u32 numSrcs = inst->Has(OpTrait::VariableSrcs) ? inst->numSrcs : inst->GetNumFixedSrcs();
      for (u32 k = 1; k <= numSrcs; ++k) {
        const SCInst* const def = inst->GetSrcDef(k);
        readsRelocatable |= def && def == relocatable;
        if (!IsLiteralCarrying(def)) continue;
        for (const u32 position : inst->GetSwizzle(k).UsedPositions()) {
          const u32 selector = inst->GetSwizzle(k)[position];
          if (selector >= kNumChannels || !def->IsDeclChannelSet(selector)) continue;
          const LiteralComponent literal = def->Literal().components[selector];
          if (IsInlineConstant(*inst, literal)) continue;
          const auto end = literals.begin() + numLiterals;
          if (std::find(literals.begin(), end, literal.value) == end && numLiterals < kMaxGroupLiterals) {
            literals[numLiterals++] = literal.value;
          }
        }
      }
    }
    if (!inst->Has(InstFlag::JoinNext)) break;
  }
  return slots + (numLiterals + u32(readsRelocatable) + 1) / 2;
}

}  // namespace qor::sc

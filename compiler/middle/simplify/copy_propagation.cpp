// A reader of a move comes to read what the move reads: the swizzles compose and the source modifiers combine, and the
// move goes once nothing reads it.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/move_rewrites.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

struct Modifiers {
  bool abs = false;
  bool neg = false;
  bool operator==(const Modifiers&) const = default;
};

// A phi passes values on as they are: its operands' modifiers read as absent.
Modifiers ModifiersOf(const SCInst* inst, u32 k) {
  if (inst->IsPhi()) return {};
  return {inst->GetSrcAbs(k), inst->GetSrcNeg(k)};
}

bool HasModifier(const SCInst* inst, u32 k) { return ModifiersOf(inst, k) != Modifiers(); }

// -|v| when both: the absolute value applies first, so an outer one swallows an inner negate.
Modifiers Combine(Modifiers outer, Modifiers inner) {
  if (outer.abs) return {true, outer.neg};
  return {inner.abs, outer.neg != inner.neg};
}

bool IsBelowLimit(const SCShaderUnit& unit) { return unit.movePropagations < unit.Compiler().limits.copyPropagations; }

// The move's destination names a register whose class indexes nothing.
bool HasPlainRegisterDst(const SCInst* move) {
  return !move->Has(InstFlag::DstIsSymbol) || InfoOf(move->DstType()).indexing == RegIndexing::None;
}

// One byte per channel, x lowest: how the channel sets compare as numbers.
u32 ChannelBytes(ChannelSet channels) {
  u32 bytes = 0;
  for (const u32 channel : channels) bytes |= 1u << (8 * channel);
  return bytes;
}

// Operand k reads `def` in place of what it read, and the use goes with it.
void MoveUse(SCInst* user, u32 k, SCInst* def) {
  SCInst* const old = user->GetSrcDef(k);
  const bool keepsLists = user->Unit().KeepsUses();
  user->SetSrcDefCounted(k, def);
  if (!keepsLists && old) old->UncountUse();
}

// A value that its user's block must hold itself: an index register written in another block is copied next to the
// user.
SCInst* LocalIndexDef(SCInst* def, SCInst* user) {
  if (!def || !def->IsIndexRegDst() || def->Block() == user->Block()) return def;
  SCInst* const copy = def->Clone();
  copy->SetOperandReg(0, def->DstType(), i32(copy->Id()));
  user->Block()->InsertBefore(user, copy);
  if (user->Unit().KeepsUses()) {
    copy->AddSrcUses();
  } else if (SCInst* const source = copy->GetSrcDef(1)) {
    source->CountUse();
  }
  return copy;
}

// M writes some channels over e, and e writes others over the value d that M copies: M's value is e's.
bool CollapsePartialWritePair(SCInst* user, u32 k, SCInst* move, SCShaderUnit& unit) {
  if (!move->HasExtraSrc() || !move->GetSwizzle(1).IsIdentity()) return false;
  if (move->HasExtraState() || HasModifier(move, 1) || move->HasSpecialDstChannel() || !IsBelowLimit(unit)) {
    return false;
  }
  SCInst* const previous = move->GetLastSrcDef();
  if (!previous || !(move->WrittenChannels() & previous->WrittenChannels()).Empty()) return false;
  if (!previous->HasExtraSrc() || previous->GetLastSrcDef() != move->GetSrcDef(1)) return false;

  ++unit.movePropagations;
  const bool readsAsExtraSrc =
      k > user->GetNumSrcsBeforeExtra() && user->HasExtraSrc() && user->GetLastSrcDef() == move;
  const u32 operand = readsAsExtraSrc ? user->numSrcs : k;
  MoveUse(user, operand, previous);
  move->DeleteIfUnused();
  return true;
}

// The user's extra source is a whole copy of d: the user keeps d's channels directly, and a user that is a move of the
// same value takes the move's channels into its own mask.
bool PropagateIntoExtraSrc(SCInst* user, SCInst* move, SCShaderUnit& unit) {
  if (!user->HasExtraSrc() || user->GetLastSrcDef() != move || move->HasExtraSrc()) return false;
  if (move->HasExtraState() || HasModifier(move, 1) || move->HasSpecialDstChannel()) return false;
  if (!HasPlainRegisterDst(move) || !move->GetSwizzle(1).IsIdentity() || !IsBelowLimit(unit)) return false;
  SCInst* const source = move->GetSrcDef(1);
  if (!source || !source->IsFlaggedTypeDst()) return false;

  ++unit.movePropagations;
  const bool isOnlyUse = move->GetUseCount() == 1;
  const bool absorbs = isOnlyUse && user->Has(OpTrait::MoveLike) && user->GetSrcDef(1) == source &&
                       user->Has(InstFlag::Clamp) == move->Has(InstFlag::Clamp) &&
                       user->outputScale == move->outputScale && ModifiersOf(user, 1) == ModifiersOf(move, 1);
  if (absorbs) {
    user->mask.Add(move->WrittenChannels());
    Swizzle swizzle = user->GetSwizzle(1);
    for (u32 position = 0; position < kNumChannels; ++position) {
      if (swizzle[position] == Swizzle::kUnused) swizzle.Set(position, move->GetSwizzle(1)[position]);
    }
    user->SetSwizzle(1, swizzle);
    const bool keepsLists = unit.KeepsUses();
    user->RemoveExtraSrc();
    if (!keepsLists) move->UncountUse();
    move->DeleteIfUnused();
    return true;
  }
  MoveUse(user, user->numSrcs, source);
  move->DeleteIfUnused();
  return true;
}

// Where the move writes no channel, it passes its previous value through; the swizzle through which the user would see
// d in those channels comes from there.
std::optional<Swizzle> SwizzleThroughMove(const SCInst* user, u32 k, const SCInst* move) {
  Swizzle swizzle = move->GetSwizzle(1);
  if (!move->HasExtraSrc()) return swizzle;
  const SCInst* const source = move->GetSrcDef(1);
  const SCInst* const previous = move->GetLastSrcDef();
  const ChannelSet written = move->WrittenChannels();
  if (previous == source && (move->IsPhi() || !HasModifier(move, 1))) {
    for (const u32 channel : ~written) swizzle.Set(channel, channel);
    return swizzle;
  }
  if (!previous || !previous->Has(OpTrait::MoveLike) || previous->GetSrcDef(1) != source) return std::nullopt;
  if (ModifiersOf(previous, 1) != ModifiersOf(move, 1) || previous->HasExtraState()) return std::nullopt;
  for (const u32 channel : user->GetSwizzle(k).ChannelsRead() & ~written) {
    if (!previous->mask.Writes(channel) || previous->mask[channel] != ChannelWrite::Computed) return std::nullopt;
    swizzle.Set(channel, previous->GetSwizzle(1)[channel]);
  }
  if (user->IsPhi() && !swizzle.IsIdentity()) return std::nullopt;
  return swizzle;
}

bool PropagateIntoSrc(SCInst* user, u32 k, SCInst* move, SCShaderUnit& unit, bool& changed) {
  if (move->HasExtraState() || move->HasSpecialDstChannel() || !HasPlainRegisterDst(move)) return false;
  const SCInst* const source = move->GetSrcDef(1);
  if (user->IsPhi()) {
    if (!move->GetSwizzle(1).IsIdentity() || !source || !source->IsFlaggedTypeDst() || HasModifier(move, 1)) {
      return false;
    }
  }
  const bool readsMemoryAddress = k == 2 && user->Is(IrOp::LoadArray, IrOp::StoreArray, IrOp::LoadConstant);
  const bool readsResource = user->Has(OpTrait::TexResource) || user->Has(OpTrait::BufResource);
  if (readsResource && !readsMemoryAddress && InfoOf(move->GetSrcType(1)).Has(RegTypeFlag::Constant)) return false;
  if (!IsBelowLimit(unit) || user->GetSrcDef(k) != move) return false;

  const std::optional<Swizzle> swizzle = SwizzleThroughMove(user, k, move);
  if (!swizzle) return false;
  if (!move->HasExtraSrc() && user->Has(InstFlag::TargetDstReg) &&
      ChannelBytes(move->WrittenChannels()) < ChannelBytes(user->GetSwizzle(k).ChannelsRead())) {
    user->mask = move->mask;
  }
  if (!ForwardMoveIntoSrc(user, k, move, *swizzle, unit)) return false;
  changed = true;
  return true;
}

}  // namespace

bool ForwardMoveIntoSrc(SCInst* user, u32 k, SCInst* move, Swizzle swizzle, SCShaderUnit& unit) {
  if (move->Has(InstFlag::Root) || user->Is(IrOp::InputList)) return false;
  const Swizzle composed = ComposeSwizzle(swizzle, user->GetSwizzle(k));
  SCInst* source = move->GetSrcDef(1);
  if (!SCTarget::IsSrcSwizzleLegal(user, k, composed)) return false;
  const Modifiers modifiers = Combine(ModifiersOf(user, k), ModifiersOf(move, 1));
  if (!SCTarget::IsSrcLegal(user, k, source, modifiers.abs, modifiers.neg)) return false;

  ++unit.movePropagations;
  source = LocalIndexDef(source, user);
  MoveUse(user, k, source);
  for (const u32 surplus : OperandIndices{move->GetNumFixedSrcs() + 1, move->GetNumSrcsBeforeExtra()}) {
    SCInst* const def = move->GetSrcDef(surplus);
    if (user->InsertSrcBeforeExtra(def) != 0 && !unit.KeepsUses() && def) def->CountUse();
  }
  SCInstOperand& operand = user->Operand(k);
  operand.swizzle = composed;
  operand.abs = modifiers.abs;
  operand.neg = modifiers.neg;
  move->DeleteIfUnused();
  return true;
}

bool PropagateMoveIntoUser(SCInst* user, u32 k, SCInst* move, SCShaderUnit& unit, bool& changed) {
  if (!move->Has(OpTrait::MoveLike) || !InfoOf(move->DstType()).Has(RegTypeFlag::Value)) return false;
  if (CollapsePartialWritePair(user, k, move, unit) ||
      (k > user->GetNumSrcsBeforeExtra() && PropagateIntoExtraSrc(user, move, unit))) {
    changed = true;
    return true;
  }
  if (k > user->GetNumSrcsBeforeExtra()) return false;
  return PropagateIntoSrc(user, k, move, unit, changed);
}

}  // namespace qor::sc

// A move is made unnecessary by pushing what it does into the instruction that defines its source: its output
// modifiers, its source modifiers, a broadcast swizzle, and at last the whole definition, re-made in the move's place.
// After the first three a move is, where they applied, a plain identity copy that the last step or copy propagation
// removes.
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/move_rewrites.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

bool IsMove(const SCInst* inst) { return inst->Has(OpTrait::MoveLike); }

bool HasSourceModifier(const SCInst* move) { return !move->IsPhi() && move->HasSrcModifier(1); }

// The instruction and the previous values it builds on, while each has one.
SCArenaVector<SCInst*> PreviousValueChain(SCInst* first, SCArena& arena) {
  SCArenaVector<SCInst*> chain(arena);
  for (SCInst* member = first; member; member = member->HasExtraSrc() ? member->GetLastSrcDef() : nullptr) {
    chain.push_back(member);
  }
  return chain;
}

// The clamp of a move clamps a float; on an integer opcode it would saturate the integer instead.
bool TakesFloatClamp(const SCInst* inst, const SCShaderUnit& unit) {
  const TargetOpInfo& info = TargetInfoOf(inst->Opcode());
  return unit.StageTarget().IsResultClampLegal(inst->Opcode()) &&
         !info.flags.HasAny(TargetOpFlag::Integer | TargetOpFlag::IntegerResult);
}

// Either zero, of either sign.
bool IsLiteralZeroAt(const SCInst* inst, u32 k, u32 channel) {
  const std::optional<LiteralComponent> value = inst->GetSrcLiteral(k, ChannelSet::Of(channel));
  return value && inst->GetSrcType(k) != RegType::SpillSlot && (value->value & 0x7FFFFFFF) == 0;
}

bool IsLiteralZero(const SCInst* inst, u32 k) {
  for (const u32 channel : inst->WrittenChannels()) {
    if (!IsLiteralZeroAt(inst, k, channel)) return false;
  }
  return true;
}

// An add of which, in every written channel, at most one source is not a literal zero.
bool IsAddWithOneNonZeroSrc(const SCInst* inst) {
  if (!inst->Is(IrOp::FAdd)) return false;
  for (const u32 channel : inst->WrittenChannels()) {
    if (!IsLiteralZeroAt(inst, 1, channel) && !IsLiteralZeroAt(inst, 2, channel)) return false;
  }
  return true;
}

bool CanAbsorbSrcModifiers(const SCInst* inst) {
  using enum IrOp;
  return IsAddWithOneNonZeroSrc(inst) || inst->Is(FMulLegacy, FSelectEq, FSelectGe, FSelectGt, Mov, RcpClamp) ||
         inst->Is(RcpLegacy, Rcp);
}

// Folds -v or |v| or -|v| into one source of the definition. The absolute value applies first.
void ApplyModifiersTo(SCInst* inst, u32 k, bool abs, bool neg) {
  SCInstOperand& operand = inst->Operand(k);
  if (abs) {
    operand.abs = true;
    operand.neg = neg;
  } else if (neg) {
    operand.neg = !operand.neg;
  }
}

// An add's literal zero keeps its sign: the add is its other source, whatever the sign of the zero.
void ApplyModifiersToAddSource(SCInst* inst, u32 k, bool abs, bool neg) {
  if (abs) {
    inst->Operand(k).abs = true;
    inst->Operand(k).neg = neg && !IsLiteralZero(inst, k);
  } else if (neg && !IsLiteralZero(inst, k)) {
    inst->Operand(k).neg = !inst->Operand(k).neg;
  }
}

// |v| of a value that is never negative is the value itself.
void ApplyToSingleSource(SCInst* inst, bool abs, bool neg) {
  if (abs && !neg && inst->Src1IsNonNegativeFloatLiteral()) {
    inst->Operand(1).neg = false;
    return;
  }
  ApplyModifiersTo(inst, 1, abs, neg);
}

// -(a * b) = (-a) * b and |a * b| = |a| * |b|; a select passes its chosen source; an add with one non-zero source is
// that source.
void AbsorbModifiers(SCInst* inst, bool abs, bool neg) {
  if (inst->GetNumSrcsBeforeExtra() == 1) return ApplyToSingleSource(inst, abs, neg);
  if (inst->Is(IrOp::FMulLegacy)) {
    ApplyModifiersTo(inst, 1, abs, neg);
    if (abs) ApplyModifiersTo(inst, 2, true, false);
    return;
  }
  if (inst->Is(IrOp::FAdd)) {
    for (const u32 k : {1u, 2u}) ApplyModifiersToAddSource(inst, k, abs, neg);
    return;
  }
  for (const u32 k : {2u, 3u}) ApplyModifiersTo(inst, k, abs, neg);
}

// The instruction of the chain from `first` that writes `channel`, if every one met on the way can take the modifiers.
SCInst* FindModifierTaker(SCInst* first, u32 channel) {
  for (SCInst* inst = first; inst; inst = inst->HasExtraSrc() ? inst->GetLastSrcDef() : nullptr) {
    if (!IsChannelWise(inst) || inst->GetUseCount() != 1 || inst->Has(InstFlag::Clamp)) return nullptr;
    if (!CanAbsorbSrcModifiers(inst)) return nullptr;
    if (inst->mask.Writes(channel)) return inst;
  }
  return nullptr;
}

// Of a definition whose channels all get one value, the move's broadcast is the definition written wider.
void WidenReplicatedDef(SCInst* move) {
  const Swizzle swizzle = move->GetSwizzle(1);
  if (move->WritesSingleChannel() && swizzle.IsIdentity()) return;
  SCInst* const def = move->GetSrcDef(1);
  if (!def || !swizzle.IsUniform() || swizzle[kW] != Swizzle::kUnused || def->GetUseCount() != 1) return;
  const TargetOpInfo& info = TargetInfoOf(def->Opcode());
  if (!info.Has(TargetOpFlag::Replicated) || !info.Has(TargetOpFlag::Pure) || info.Has(TargetOpFlag::Reduction)) return;
  def->mask = move->mask;
  move->SetSwizzle(1, Swizzle::IdentityOn(move->WrittenChannels()));
}

// Under an if, an instruction whose result depends on the lanes that run it may not be narrowed.
bool IsClearOfIfHeaders(const SCInst* inst, const SCShaderUnit& unit) {
  if (!inst->Has(OpTrait::ImplicitDerivatives) && !inst->Has(OpTrait::QuadDerivative)) return true;
  for (const SCBlock* block = inst->Block(); block && block != unit.Entry(); block = block->idom) {
    if (block->IsIfHeader()) return false;
  }
  return true;
}

}  // namespace

void SinkOutputModifiers(SCInst* move, SCShaderUnit& unit) {
  const i32 scale = move->outputScale;
  const bool clamps = move->Has(InstFlag::Clamp);
  if (scale == 0 && !clamps) return;
  const SCArenaVector<SCInst*> chain = PreviousValueChain(move->GetSrcDef(1), unit.Compiler().PassArena());
  if (chain.empty()) return;
  bool allClamp = true, noneClamps = true, allScale = true;
  for (const SCInst* const member : chain) {
    if (!IsChannelWise(member) || member->GetUseCount() != 1) return;
    allClamp &= TakesFloatClamp(member, unit);
    noneClamps &= !member->Has(InstFlag::Clamp);
    allScale &= unit.StageTarget().SupportsOutputScale(member->outputScale + scale, member->Opcode());
  }
  if (clamps && !allClamp) return;
  if (scale != 0 && (!noneClamps || !allScale)) return;

  // clamp(-v) is not -clamp(v): a negated source keeps the clamp on the move.
  const bool movesClamp = clamps && !HasSourceModifier(move);
  for (SCInst* const member : chain) {
    member->outputScale = i8(member->outputScale + scale);
    if (movesClamp) member->Set(InstFlag::Clamp);
  }
  move->outputScale = 0;
  if (movesClamp) move->Clear(InstFlag::Clamp);
}

bool FoldSrcModifiersIntoDef(SCInst* move, SCShaderUnit& unit) {
  const bool abs = !move->IsPhi() && move->GetSrcAbs(1);
  const bool neg = !move->IsPhi() && move->GetSrcNeg(1);
  if (abs || neg) {
    const Swizzle swizzle = move->GetSwizzle(1);
    SCArenaVector<SCInst*> takers(unit.Compiler().PassArena());
    for (const u32 channel : move->mask.Computed()) {
      SCInst* const taker = FindModifierTaker(move->GetSrcDef(1), swizzle[channel]);
      if (!taker) return false;
      if (std::find(takers.begin(), takers.end(), taker) == takers.end()) takers.push_back(taker);
    }
    for (SCInst* const taker : takers) AbsorbModifiers(taker, abs, neg);
    move->Operand(1).abs = move->Operand(1).neg = false;
  }
  WidenReplicatedDef(move);
  return true;
}

void PushBroadcastSwizzleIntoDef(SCInst* move, SCShaderUnit& unit) {
  if (!unit.Compiler().IsOptionEnabled(Option::SplitOffW)) return;
  const Swizzle broadcast = move->GetSwizzle(1);
  if (HasSourceModifier(move) || move->HasExtraSrc() || !broadcast.IsUniform()) return;
  SCInst* const def = move->GetSrcDef(1);
  if (!def || !IsChannelWise(def) || def->HasExtraSrc() || def->WritesSingleChannel()) return;
  if (!IsClearOfIfHeaders(def, unit)) return;

  SCInst* narrowed = def;
  if (def->GetUseCount() != 1) {
    narrowed = def->Clone();
    def->Block()->InsertAfter(def, narrowed);
    narrowed->SetDstToOwnTemp();
    narrowed->AddSrcUses();
    if (!unit.KeepsUses()) {
      for (const u32 k : narrowed->Srcs()) {
        if (SCInst* const source = narrowed->GetSrcDef(k)) source->CountUse();
      }
    }
  }
  narrowed->mask = move->mask;
  for (const u32 k : narrowed->Srcs()) narrowed->SetSwizzle(k, ComposeSwizzle(def->GetSwizzle(k), broadcast));
  if (move->GetUseCount() == 1) {
    if (move->Has(InstFlag::Clamp)) narrowed->Set(InstFlag::Clamp);
    move->Clear(InstFlag::Clamp);
    const i32 scale = move->outputScale + narrowed->outputScale;
    if (unit.StageTarget().SupportsOutputScale(scale, move->Opcode())) {
      narrowed->outputScale = i8(scale);
      move->outputScale = 0;
    }
  }
  move->SetSwizzle(1, Swizzle::IdentityOn(move->WrittenChannels()));
  if (narrowed != def) {
    const bool keepsLists = unit.KeepsUses();
    move->SetSrcDef(1, narrowed);
    if (!keepsLists) {
      def->UncountUse();
      narrowed->CountUse();
    }
  }
}

namespace {

// Every channel that the previous value writes, the move's extra source reads.
bool ExtraSrcCoversDefChannels(const SCInst* move, const SCInst* previous) {
  const Swizzle swizzle = move->GetSwizzle(move->numSrcs);
  for (const u32 channel : previous->WrittenChannels()) {
    if (swizzle[channel] == Swizzle::kUnused) return false;
  }
  return true;
}

// Whether an instruction between the two writes memory, which the fetch would read afterwards.
bool IsMemoryWrittenBetween(const SCInst* fetch, const SCInst* move) {
  for (const SCInst* inst = fetch->Next(); inst && inst != move; inst = inst->Next()) {
    if (InfoOf(inst->DstType()).symbolClass == SymbolClass::Memory || inst->Has(OpTrait::UavWrite)) return true;
  }
  return false;
}

// A move that only passes the fetch on, in the fetch's block, can be the fetch itself.
bool MayTakeFetchsPlace(const SCInst* move, const SCInst* fetch) {
  const SCInst* const previous = move->GetExtraSrcDef();
  if (previous && (!previous->HasResultSwizzle() || !ExtraSrcCoversDefChannels(move, previous))) return false;
  if (move->HasSrcModifier(1) || move->Has(InstFlag::Clamp) || move->outputScale != 0) return false;
  return move->GetUseCount() == 1 && fetch->Block() == move->Block() && !IsMemoryWrittenBetween(fetch, move);
}

// The move becomes the fetch, where the move stands. A descriptor that only the fetch reads comes along.
void TakeFetchsPlace(SCInst* move, SCInst* fetch) {
  const std::optional<SCInstOperand> previous =
      move->HasExtraSrc() ? std::optional(move->Operand(move->numSrcs)) : std::nullopt;
  move->ReplaceContentsWith(fetch);
  if (previous) move->RestoreExtraSrc(*previous);
  for (const u32 k : move->Srcs()) {
    SCInst* const def = move->GetSrcDef(k);
    if (def && def->Is(IrOp::FetchDescriptor) && def->GetUseCount() == 1) move->Block()->InsertBefore(move, def);
  }
}

}  // namespace

// The reader's swizzle goes into the fetch's result swizzle: the fetch then writes each channel where it is read.
bool PushSwizzleIntoResultSwizzle(SCInst* inst, u32 k, SCShaderUnit& unit) {
  const SCCompiler& compiler = unit.Compiler();
  if (compiler.UsesScalarVectorBackend() || !compiler.IsOptionEnabled(Option::PushSwizzles)) return false;
  SCInst* const fetch = inst->GetSrcDef(k);
  if (inst->Is(IrOp::IfCompare) || !fetch || !fetch->HasResultSwizzle() || fetch->GetUseCount() != 1 ||
      fetch->HasExtraSrc()) {
    return false;
  }
  Swizzle swizzle = inst->GetSwizzle(k);
  if (!swizzle.IsIdentity()) {
    // An array read is a memory word, which brings each channel of the element into the same channel of its register.
    if (fetch->Is(IrOp::LoadArray)) return false;
    const Swizzle result = ComposeSwizzle(fetch->GetResultSwizzle(), swizzle);
    fetch->SetResultSwizzle(result);
    fetch->mask = ChannelMask(result.UsedPositions());
    swizzle = Swizzle::IdentityOn(result.UsedPositions());
  }
  if (IsMove(inst) && MayTakeFetchsPlace(inst, fetch)) {
    TakeFetchsPlace(inst, fetch);
    return true;
  }
  inst->SetSwizzle(k, swizzle);
  return true;
}

// The move's single-use definition is re-made in the move's place, writing the move's channel directly.
bool FoldMoveIntoDef(SCInst* move, SCShaderUnit&, bool& changed) {
  if (!InfoOf(move->DstType()).Has(RegTypeFlag::Value) || !IsMove(move) || !move->IsSrcUnmodified(1)) return false;
  if (move->HasSpecialDstChannel()) return false;
  if (move->Has(InstFlag::DstIsSymbol) && InfoOf(move->DstType()).indexing != RegIndexing::None) return false;
  SCInst* const def = move->GetSrcDef(1);
  if (!def || def->HasExtraSrc() || !IsChannelWise(def) || def->GetUseCount() != 1 || def->Has(InstFlag::Root)) {
    return false;
  }
  if (def->DstType() == RegType::Shared || (IsMove(def) && def->DstType() == RegType::SharedIndexed)) return false;
  if (!def->WritesSingleChannel() || !move->WritesSingleChannel()) return false;
  // Re-made in the move's place, it runs where the move runs: on other lanes, for one that reads its neighbours'.
  const bool readsNeighbours = def->Has(OpTrait::ImplicitDerivatives) || def->Has(OpTrait::QuadDerivative);
  if (readsNeighbours && def->Block() != move->Block()) return false;

  const u32 from = def->WrittenChannels().First();
  const u32 to = move->WrittenChannels().First();
  if (move->GetSwizzle(1)[to] != from) return false;
  // A reduction or a replicated result is the same value in every channel, whichever channel its sources are read in.
  const bool movesChannel =
      !TargetInfoOf(def->Opcode()).flags.HasAny(TargetOpFlag::Reduction | TargetOpFlag::Replicated);
  for (const u32 k : def->Srcs()) {
    if (!movesChannel) break;
    const u32 selector = def->GetSwizzle(k)[from];
    Swizzle moved = Swizzle::Unused();
    if (selector != Swizzle::kUnused) moved.Set(to, selector);
    def->SetSwizzle(k, moved);
  }
  const std::optional<SCInstOperand> previous =
      move->HasExtraSrc() ? std::optional(move->Operand(move->numSrcs)) : std::nullopt;
  const ChannelMask mask = move->mask;
  move->ReplaceContentsWith(def);
  move->mask = mask;
  if (previous) move->RestoreExtraSrc(*previous);
  changed = false;
  return true;
}

bool SimplifyMoveInst(SCInst* move, SCShaderUnit& unit, bool& changed) {
  if (!IsMove(move)) return false;
  SinkOutputModifiers(move, unit);
  FoldSrcModifiersIntoDef(move, unit);
  PushBroadcastSwizzleIntoDef(move, unit);
  const bool tookResultSwizzle = PushSwizzleIntoResultSwizzle(move, 1, unit);
  return FoldMoveIntoDef(move, unit, changed) || tookResultSwizzle;
}

}  // namespace qor::sc

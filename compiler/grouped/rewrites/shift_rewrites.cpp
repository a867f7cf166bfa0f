// Shifts by literal amounts: merged into one shift, a mask or a bit-field extract, and a base shifted for several
// address computations shifted once.
#include <vector>

#include "compiler/core/hash.h"
#include "compiler/core/sort.h"
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/unit/block.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

constexpr u32 kShiftMask = 31;
constexpr u32 kBitsPerWord = 32;

std::optional<ConstantVector> Amounts(const SCInst* inst) { return CoveringLiteral(inst, 2); }

u32 AmountAt(const ConstantVector& amounts, const SCInst* reader, u32 channel) {
  return amounts.values[reader->GetSwizzle(1)[channel]] & kShiftMask;
}

// A shift of source 1 by literal amounts, read whole by `inst`: its definition when it is one.
SCInst* LiteralShiftAt(const SCInst* inst, std::initializer_list<IrOp> ops) {
  SCInst* const shift = inst->GetSrcDef(1);
  if (!shift || !IsCoveredByDef(inst, 1) || inst->HasSrcModifier(1)) return nullptr;
  if (std::none_of(ops.begin(), ops.end(), [&](IrOp op) { return shift->Is(op); })) return nullptr;
  if (shift->HasSrcModifier(1) || shift->HasExtraState() || !Amounts(shift)) return nullptr;
  return shift;
}

bool IsCombinablePair(IrOp outer, IrOp inner) {
  return outer == inner || (outer == IrOp::UShr && inner == IrOp::Shl) || (outer == IrOp::Shl && inner == IrOp::UShr) ||
         (outer == IrOp::Shl && inner == IrOp::IShr);
}

// op(sop(x, b), a): one shift by a + b, or, for a shift and its inverse by one amount, a mask.
bool CombineShifts(SCCompiler&, SCInst* inst) {
  const std::optional<ConstantVector> outer = Amounts(inst);
  SCInst* const shift = LiteralShiftAt(inst, {IrOp::IShr, IrOp::UShr, IrOp::Shl});
  if (IsScalarUnitOp(inst) || !outer || !shift || !IsCombinablePair(inst->Opcode(), shift->Opcode())) return false;
  const ConstantVector inner = *Amounts(shift);
  const bool sameOp = shift->Is(inst->Opcode());
  if (sameOp && shift->GetUseCount() > 1) return false;

  ConstantVector combined;
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 a = outer->values[channel] & kShiftMask;
    const u32 b = AmountAt(inner, inst, channel);
    if (!sameOp) {
      if (a != b) return false;
      combined.Set(channel, a);
      continue;
    }
    // A count of 32 or more would wrap; only the arithmetic shift saturates at 31.
    if (a + b > kShiftMask && !inst->Is(IrOp::IShr)) return false;
    combined.Set(channel, std::min(a + b, kShiftMask));
  }

  TakeSrc(inst, 1, shift, 1, inst->GetSwizzle(1));
  if (sameOp) {
    SetIntLiteral(inst, 2, combined);
  } else {
    // A shift and its inverse by n keep the bits that neither pushes out, on each channel by its own n: the low 32 - n
    // when the right shift comes last, otherwise the high ones.
    const bool keepsLow = inst->Is(IrOp::UShr);
    ConstantVector masks;
    bool shifts = false;
    for (const u32 channel : inst->WrittenChannels()) {
      const u32 n = combined.values[channel];
      const u32 low = u32((u64{1} << (kBitsPerWord - n)) - 1);
      masks.Set(channel, keepsLow ? low : low << n);
      shifts |= n != 0;
    }
    if (!shifts) {
      SCInst* const amounts = inst->GetSrcDef(2);
      inst->ChangeOpcode(IrOp::Mov);
      Forget(amounts);
    } else {
      inst->ChangeOpcode(IrOp::And);
      SetIntLiteral(inst, 2, masks);
    }
  }
  Forget(shift);
  return true;
}

// shr(shl(x, t), s) with s >= t: the s - t.. bits of x, 32 - s wide.
bool ShiftPairToExtract(SCCompiler&, SCInst* inst) {
  const IrOp extract = inst->Is(IrOp::IShr) ? IrOp::IBitExtract : IrOp::UBitExtract;
  const std::optional<ConstantVector> right = Amounts(inst);
  SCInst* const left = LiteralShiftAt(inst, {IrOp::Shl});
  if (!SCTarget::SupportsOpcode(extract) || IsScalarUnitOp(inst) || !right || !left) return false;
  const ConstantVector leftAmounts = *Amounts(left);
  ConstantVector offsets, widths;
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 s = right->values[channel] & kShiftMask;
    const u32 t = AmountAt(leftAmounts, inst, channel);
    if (s < t || s == 0) return false;
    offsets.Set(channel, s - t);
    widths.Set(channel, kBitsPerWord - s);
  }
  inst->ChangeOpcode(extract);
  TakeSrc(inst, 1, left, 1, inst->GetSwizzle(1));
  SetIntLiteral(inst, 2, offsets);
  SetIntLiteral(inst, 3, widths);
  Forget(left);
  return true;
}

// shl(and(shr(x, s), m), s) -> and(x, m << s); shl(and(x, m), t) -> shl(x, t) when m keeps what survives the shift.
bool ShlOfMaskedShrToMask(SCCompiler&, SCInst* inst) {
  const std::optional<ConstantVector> amounts = Amounts(inst);
  SCInst* const masked = inst->GetSrcDef(1);
  if (IsScalarUnitOp(inst) || !amounts || !masked || !masked->Is(IrOp::And) || !IsCoveredByDef(inst, 1) ||
      inst->HasSrcModifier(1) || masked->HasSrcModifier(1) || masked->HasExtraState()) {
    return false;
  }
  const std::optional<ConstantVector> masks = CoveringLiteral(masked, 2);
  if (!masks) return false;

  SCInst* const shift = LiteralShiftAt(masked, {IrOp::IShr, IrOp::UShr});
  if (shift) {
    const ConstantVector right = *Amounts(shift);
    ConstantVector shifted;
    bool matches = true;
    for (const u32 channel : inst->WrittenChannels()) {
      const u32 position = inst->GetSwizzle(1)[channel];
      const u32 s = AmountAt(right, masked, position);
      matches &= s == (amounts->values[channel] & kShiftMask);
      shifted.Set(channel, masks->values[position] << s);
    }
    if (matches) {
      const Swizzle outer = ComposeSwizzle(masked->GetSwizzle(1), inst->GetSwizzle(1));
      inst->ChangeOpcode(IrOp::And);
      TakeSrc(inst, 1, shift, 1, outer);
      SetIntLiteral(inst, 2, shifted);
      Forget(masked);
      return true;
    }
  }

  for (const u32 channel : inst->WrittenChannels()) {
    const u32 t = amounts->values[channel] & kShiftMask;
    const u32 m = masks->values[inst->GetSwizzle(1)[channel]];
    if (u32(i32(m << t) >> t) != 0xFFFFFFFF) return false;
  }
  TakeSrc(inst, 1, masked, 1, inst->GetSwizzle(1));
  Forget(masked);
  return true;
}

// ---- Sharing one shift of a base

bool IsScaling(const SCInst* inst) {
  return inst && inst->Is(IrOp::IMul, IrOp::UMul, IrOp::UMul24, IrOp::IMul24, IrOp::Shl);
}

// The source of `inst` that reads a literal on its one written channel, at the scalar position where it has one.
std::optional<u32> LiteralSrcOf(const SCInst* inst) {
  for (const u32 k : {2u, 1u}) {
    const ChannelSet positions = IsScalarUnitOp(inst) ? ChannelSet::Of(k == 2 ? kX : kW) : inst->WrittenChannels();
    if (inst->GetSrcLiteral(k, positions)) return k;
  }
  return std::nullopt;
}

std::optional<u32> LiteralValueOf(const SCInst* inst, u32 k) {
  const ChannelSet positions = IsScalarUnitOp(inst) ? ChannelSet::Of(k == 2 ? kX : kW) : inst->WrittenChannels();
  const std::optional<LiteralComponent> literal = inst->GetSrcLiteral(k, positions);
  return literal ? std::optional<u32>(literal->value) : std::nullopt;
}

// Swaps sources 1 and 2; a scalar-unit instruction moves their selectors between positions 0 and 3 too.
void SwapSrcs(SCInst* inst) {
  inst->SwapOperands(1, 2);
  if (!IsScalarUnitOp(inst)) return;
  for (const u32 k : {1u, 2u}) inst->SetSwizzle(k, PlaceFirstSelector(inst->GetSwizzle(k), k));
}

// A scaling with one user and its literal in source 2. A shift's literal must be its amount: it does not commute.
bool NormaliseScaling(SCInst* scaling) {
  if (!IsScaling(scaling) || !HasSingleUse(scaling)) return false;
  const std::optional<u32> k = LiteralSrcOf(scaling);
  if (!k || (*k == 1 && scaling->Is(IrOp::Shl))) return false;
  if (*k == 1) SwapSrcs(scaling);
  return true;
}

constexpr u32 kFactorBits24 = 24;

// The literal of a scaling that also takes the shift left by `amount` after it: (i * c) << s = i * (c << s), and
// (i << c) << s = i << (c + s). None where that one scaling would differ: a shift of 32 or more, or a factor that
// leaves the 24 bits a 24-bit multiply reads.
std::optional<u32> ShiftedFactor(const SCInst* scaling, u32 amount) {
  const u32 c = *LiteralValueOf(scaling, 2);
  switch (scaling->Opcode()) {
    case IrOp::Shl: {
      const u32 total = (c & kShiftMask) + amount;
      return total <= kShiftMask ? std::optional(total) : std::nullopt;
    }
    case IrOp::UMul24: {
      const u64 factor = u64{Bits<0, kFactorBits24>(c)} << amount;
      return factor >> kFactorBits24 == 0 ? std::optional(u32(factor)) : std::nullopt;
    }
    case IrOp::IMul24: {
      const i64 factor = i64{SignExtend(c, kFactorBits24)} * (i64{1} << amount);
      const i64 limit = i64{1} << (kFactorBits24 - 1);
      return factor >= -limit && factor < limit ? std::optional(u32(factor)) : std::nullopt;
    }
    default: return c << amount;
  }
}

void SetShiftedFactor(SCInst* scaling, u32 amount) {
  ConstantVector factor;
  const u32 value = *ShiftedFactor(scaling, amount);
  for (const u32 channel : kAllChannels) factor.Set(channel, value);
  SetIntLiteral(scaling, 2, factor);
}

bool IsShiftOf(const SCInst* inst, u32 amount) {
  const std::optional<u32> value = inst->Is(IrOp::Shl) ? LiteralValueOf(inst, 2) : std::nullopt;
  return value && (*value & kShiftMask) == amount;
}

struct ShiftedUse {
  SCInst* shift;   // The shift left that gets the shared base.
  SCInst* scaled;  // Of an addition: its other source.
  bool scaledHasLiteral;
  u32 readChannel;
};

SCInst* SoleUser(const SCInst* inst) {
  return HasSingleUse(inst) && !inst->users.empty() ? inst->users.front() : nullptr;
}

}  // namespace

Flags<AtUseResult> ShiftRightSimplifyAtUse(const AtUseSite& site) {
  if (!site.compiler.IsOptionEnabled(Option::IntegerAlgebra)) return kNoChange;
  const bool rewrote = CombineShifts(site.compiler, site.inst) || ShiftPairToExtract(site.compiler, site.inst);
  return rewrote ? kRunAgain : kNoChange;
}

Flags<AtUseResult> ShiftLeftSimplifyAtUse(const AtUseSite& site) {
  if (!site.compiler.IsOptionEnabled(Option::IntegerAlgebra)) return kNoChange;
  const bool rewrote = CombineShifts(site.compiler, site.inst) || ShlOfMaskedShrToMask(site.compiler, site.inst);
  return rewrote ? kRunAgain : kNoChange;
}

bool ShareShiftedBase(SCCompiler&, SCInst* inst) {
  const std::optional<u32> amountValue = LiteralValueOf(inst, 2);
  SCInst* const sum = inst->GetSrcDef(1);
  if (inst->mask.SingleChannel() < 0 || !amountValue || !sum || !sum->Is(IrOp::IAdd) || !HasSingleUse(sum)) {
    return false;
  }
  const u32 amount = *amountValue & kShiftMask;
  if (!NormaliseScaling(sum->GetSrcDef(2))) {
    if (!NormaliseScaling(sum->GetSrcDef(1))) return false;
    SwapSrcs(sum);
  }
  if (!ShiftedFactor(sum->GetSrcDef(2), amount)) return false;
  SCInst* const base = sum->GetSrcDef(1);
  const Swizzle baseSwizzle = sum->GetSwizzle(1);
  if (!base || base->GetUseCount() < 3) return false;

  std::vector<ShiftedUse> uses;
  SCInst* earliest = inst;
  std::vector<SCInst*> users;
  users.reserve(base->users.size());
  for (SCInst* const user : base->users) users.push_back(user);
  SCSortPointers(std::span(users), [](const SCInst* a, const SCInst* b) { return CompareKeys64(a->Id(), b->Id()); });
  users.erase(std::unique(users.begin(), users.end()), users.end());
  for (SCInst* const user : users) {
    if (user == sum || user == inst || user->mask.SingleChannel() < 0) continue;
    ShiftedUse shifted{};
    if (IsShiftOf(user, amount) && user->GetSrcDef(1) == base && HasSingleUse(user)) {
      shifted.shift = user;
    } else if (user->Is(IrOp::IAdd) && HasSingleUse(user)) {
      const u32 k = user->GetSrcDef(1) == base ? 1 : 2;
      SCInst* const shift = SoleUser(user);
      if (user->GetSwizzle(k) != baseSwizzle || !shift || !IsShiftOf(shift, amount)) continue;
      SCInst* const other = user->GetSrcDef(3 - k);
      bool hasLiteral = false;
      if (IsScaling(other) && HasSingleUse(other)) {
        if (!NormaliseScaling(other)) continue;
        hasLiteral = ShiftedFactor(other, amount).has_value();  // Else it is shifted by an instruction of its own.
      }
      shifted = {shift, other, hasLiteral, u32(std::max(user->GetSwizzle(3 - k).FirstUsedSelector(), 0))};
    } else {
      continue;
    }
    if (!earliest->Dominates(shifted.shift) && !shifted.shift->Dominates(earliest)) return false;
    if (shifted.shift->Dominates(earliest)) earliest = shifted.shift;
    uses.push_back(shifted);
  }
  if (uses.size() + 1 < 3) return false;

  SCShaderUnit& unit = inst->Unit();
  SCInst* const shared = SCCreateInst(unit, IrOp::Shl);
  shared->SetDstToOwnTemp();
  shared->mask = ChannelMask(sum->GetSrcRegChannelsRead(1));
  LinkSrc(shared, 1, base, baseSwizzle);
  ConstantVector amounts;
  for (const u32 channel : kAllChannels) amounts.Set(channel, amount);
  SetIntLiteral(shared, 2, amounts);
  earliest->Block()->InsertBefore(earliest, shared);

  const i32 sharedChannel = shared->WrittenChannels().Empty() ? 0 : i32(shared->WrittenChannels().First());
  for (const ShiftedUse& use : uses) {
    SCInst* const shift = use.shift;
    const u32 written = u32(shift->mask.SingleChannel());
    Swizzle read = Swizzle::Unused();
    read.Set(written, u32(sharedChannel));
    if (!use.scaled) {
      SCInst* const amountsDef = shift->GetSrcDef(2);
      shift->ChangeOpcode(IrOp::Mov);
      LinkSrc(shift, 1, shared, read);
      Forget(amountsDef);
      continue;
    }
    SCInst* const bypassed = shift->GetSrcDef(1);
    SCInst* const amountsDef = shift->GetSrcDef(2);
    shift->ChangeOpcode(IrOp::IAdd);
    LinkSrc(shift, 1, shared, read);
    Swizzle scaledRead = Swizzle::Unused();
    scaledRead.Set(written, use.readChannel);
    if (use.scaledHasLiteral) {
      SetShiftedFactor(use.scaled, amount);
      LinkSrc(shift, 2, use.scaled, scaledRead);
    } else {
      SCInst* const scaled = SCCreateInst(unit, IrOp::Shl);
      scaled->SetDstToOwnTemp();
      scaled->mask = use.scaled->mask;
      LinkSrc(scaled, 1, use.scaled, Swizzle::Replicate(use.readChannel).RestrictedTo(scaled->WrittenChannels()));
      SetIntLiteral(scaled, 2, amounts);
      shift->Block()->InsertBefore(shift, scaled);
      LinkSrc(shift, 2, scaled, scaledRead);
    }
    Forget(amountsDef);
    Forget(bypassed);
  }
  // The address computation that started the search is one of them.
  SCInst* const amountsDef = inst->GetSrcDef(2);
  SCInst* const scaling = sum->GetSrcDef(2);
  const u32 written = u32(inst->mask.SingleChannel());
  Swizzle read = Swizzle::Unused();
  read.Set(written, u32(sharedChannel));
  SetShiftedFactor(scaling, amount);
  Swizzle scaledRead = Swizzle::Unused();
  scaledRead.Set(written, u32(std::max(sum->GetSwizzle(2).FirstUsedSelector(), 0)));
  inst->ChangeOpcode(IrOp::IAdd);
  LinkSrc(inst, 1, shared, read);
  LinkSrc(inst, 2, scaling, scaledRead);
  Forget(amountsDef);
  Forget(sum);
  return true;
}

}  // namespace qor::sc

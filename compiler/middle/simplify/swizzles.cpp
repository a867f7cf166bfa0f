// Chooses among the channels of a source that hold the same value.
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

// The pixel dies if a tested channel is negative. No other constant matters, and one negative is as good as several.
void PruneKilledChannels(SCSimplifyContext& context) {
  SCInst* const kill = context.Inst();
  const ConstantVector constants = GetSrcConstants(context, 1, kill->mask.Computed());
  bool hasNegative = false;
  for (const u32 channel : constants.known) {
    const float value = FloatFromBits(constants.values[channel]);
    const bool isNegative = value < 0 && !IsDenormal(constants.values[channel]);
    if (value >= 0 || (isNegative && std::exchange(hasNegative, true))) {
      kill->mask.Remove(ChannelSet::Of(channel));
      kill->Operand(1).swizzle.Set(channel, Swizzle::kUnused);
    }
  }
}

bool HoldSameValue(const SCChannelValues& values, u32 a, u32 b) {
  return a < kNumChannels && b < kNumChannels && values.numbers[a] != kNoValue &&
         values.numbers[a] == values.numbers[b];
}

// Each position reads the first channel of the definition that has its value.
Swizzle CanonicalSwizzle(const SCSimplifyContext& context, u32 k) {
  const SCInstOperand src = context.Src(k);
  const SCChannelValues& values = context.Numbering().ValuesOf(src.def);
  Swizzle swizzle = src.swizzle;
  for (const u32 position : context.Inst()->GetSrcChannelUsage(k)) {
    for (const u32 channel : src.def->mask.Computed()) {
      if (!HoldSameValue(values, channel, src.swizzle[position])) continue;
      swizzle.Set(position, channel);
      break;
    }
  }
  return swizzle;
}

// A move that rearranges equal values does nothing, and can be forwarded once it says so.
void RestoreIdentitySwizzle(SCSimplifyContext& context) {
  SCInst* const move = context.Inst();
  const SCInstOperand src = context.Src(1);
  const ChannelSet channels = move->mask.Computed();
  if (!src.def || !src.def->IsFlaggedTypeDst() || !src.def->WrittenChannels().HasAll(channels)) return;
  // Each channel of these costs a slow instruction of its own.
  if (TargetInfoOf(src.def->Opcode()).selectionClass == SelectionClass::Transcendental) return;

  const SCChannelValues& values = context.Numbering().ValuesOf(src.def);
  for (const u32 channel : channels) {
    if (!HoldSameValue(values, channel, src.swizzle[channel])) return;
  }
  move->SetSwizzle(1, Swizzle::IdentityOn(channels));
}

// saturate(x) == x if x lies in [0, 1], but for the sign of zero.
void DropClampOfUnitRange(SCSimplifyContext& context) {
  SCInst* const move = context.Inst();
  if (!move->Has(InstFlag::Clamp) || move->Has(InstFlag::Precise) || move->outputScale != 0 || move->GetSrcNeg(1))
    return;
  for (const u32 channel : move->mask.Computed()) {
    if (context.SrcClasses(1, channel).range != RangeClass::Unit) return;
  }
  move->Clear(InstFlag::Clamp);
}

}  // namespace

void CanonicalizeSrcSwizzles(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (inst->Is(IrOp::TexKill)) PruneKilledChannels(context);
  if (inst->Has(OpTrait::MemAccess) || NamesItsSrcs(inst)) return;
  if (!inst->IsFlaggedTypeDst() && !inst->Is(IrOp::IfCompare) && !inst->IsOutputWrite()) return;

  for (const u32 k : inst->FixedSrcs()) {
    const SCInst* const def = inst->GetSrcDef(k);
    if (!def || !def->IsFlaggedTypeDst() || !InfoOf(def->DstType()).Has(RegTypeFlag::Reswizzle)) continue;
    const Swizzle swizzle = CanonicalSwizzle(context, k);
    if (SCTarget::IsSrcSwizzleLegal(inst, k, swizzle)) inst->SetSwizzle(k, swizzle);
  }
}

void SimplifyMoveSwizzleAndSaturate(SCSimplifyContext& context) {
  if (!context.Inst()->Has(OpTrait::MoveLike) || !MayRewrite(context)) return;
  RestoreIdentitySwizzle(context);
  DropClampOfUnitRange(context);
}

}  // namespace qor::sc

// Chooses among the channels of a source that hold the same value.
#include <array>
#include <optional>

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

// The value that source k has at each read position, found once for the questions below: the instruction does not
// change while its swizzle is chosen.
using PositionValues = std::array<ValueNumber, kNumChannels>;

PositionValues ReadSrcValues(const SCSimplifyContext& context, u32 k, ChannelSet read) {
  PositionValues values;
  values.fill(kNoValue);
  for (const u32 position : read) values[position] = context.SrcValue(k, position);
  return values;
}

// The channel of the definition that holds the one value that every read position of source k has, or kUnused when
// the positions disagree or none has a value.
u32 FindUniformSrcChannel(const SCSimplifyContext& context, u32 k, ChannelSet read, const PositionValues& values) {
  ValueNumber common = kNoValue;
  for (const u32 position : read) {
    const ValueNumber value = values[position];
    if (value == kNoValue) continue;
    if (common != kNoValue && value != common) return Swizzle::kUnused;
    common = value;
  }
  if (common == kNoValue) return Swizzle::kUnused;

  const SCInst* const inst = context.Inst();
  const u32 position = read.First();
  const auto holds = [&](u32 channel) { return context.SrcValueThrough(k, position, channel) == common; };
  for (const u32 channel : inst->GetSrcDef(k)->mask.Computed()) {
    if (holds(channel)) return channel;
  }
  for (const u32 channel : inst->mask.Computed()) {
    const u32 selector = inst->GetSwizzle(k)[channel];
    if (selector < kNumChannels && holds(selector)) return selector;
  }
  return Swizzle::kUnused;
}

// A source read at one position, through the first channel that its definition computes, has neither a lower position
// nor an earlier channel that could hold its value, so the choice below keeps that one selector: alone, or, in a scalar
// layout, in every position once the value is known. Only a scalar layout asks for the value, and only where asking
// numbers nothing, so the tables stay as the full choice would leave them.
std::optional<Swizzle> KeptSelector(const SCSimplifyContext& context, u32 k, ChannelSet read) {
  const SCInst* const inst = context.Inst();
  // One position, told without counting: this build's count of bits is a library call.
  const bool readsOnePosition = !read.Empty() && read == ChannelSet::Of(read.First());
  if (!readsOnePosition || inst->HasSrcModifier(k)) return std::nullopt;
  const SCInst* const def = inst->GetSrcDef(k);
  const Swizzle current = inst->GetSwizzle(k);
  const u32 selector = current[read.First()];
  const ChannelSet computed = def->mask.Computed();
  if (computed.Empty() || selector != computed.First() || !context.Numbering().IsNumbered(def)) return std::nullopt;
  if (!inst->HasScalarLayout()) return current.RestrictedTo(read);
  return context.SrcValue(k, read.First()) != kNoValue ? Swizzle::Replicate(selector) : current;
}

// Equal values are read through equal selectors: all of them through one channel of the definition when they are
// one value, else each through the selector of the first lower position that has its value.
Swizzle ChooseSwizzle(const SCSimplifyContext& context, u32 k, ChannelSet read) {
  const SCInst* const inst = context.Inst();
  const Swizzle current = inst->GetSwizzle(k);
  const PositionValues values = ReadSrcValues(context, k, read);
  const u32 uniform = FindUniformSrcChannel(context, k, read, values);
  Swizzle swizzle = uniform < kNumChannels ? Swizzle::Replicate(uniform) : current;
  // A scalar layout reads its sources at fixed positions, whatever the channels it writes.
  if (!inst->HasScalarLayout()) swizzle = swizzle.RestrictedTo(read);
  if (uniform < kNumChannels) return swizzle;

  for (const u32 position : read) {
    const ValueNumber value = values[position];
    if (value == kNoValue) continue;
    for (const u32 lower : read& ChannelSet::FirstN(position)) {
      if (values[lower] != value || current[lower] == swizzle[position]) continue;
      swizzle.Set(position, current[lower]);
      break;
    }
  }
  return swizzle;
}

// Checked builds make the whole choice where the kept selector stands for it, and fail if it differs: the values it
// asks for are numbered already, so it changes nothing.
Swizzle CanonicalSwizzle(const SCSimplifyContext& context, u32 k) {
  const ChannelSet read = context.Inst()->GetSrcChannelUsage(k);
  const std::optional<Swizzle> kept = KeptSelector(context, k, read);
  if (!kept) return ChooseSwizzle(context, k, read);
  if constexpr (kCheckedBuild) {
    if (ChooseSwizzle(context, k, read) != *kept) {
      context.Unit().Compiler().Fail(SCError::Internal, "a kept swizzle selector differs from the full choice");
    }
  }
  return *kept;
}

// The earlier generations' targets also let their fetches and kills read canonical swizzles.
bool ReswizzlesFetches(const SCSimplifyContext& context) {
  return !context.Unit().Compiler().UsesScalarVectorBackend();
}

bool MayReswizzleSrcs(const SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (NamesItsSrcs(inst)) return false;
  if (inst->Is(IrOp::TexKill)) return ReswizzlesFetches(context);
  const bool writesValue = inst->IsFlaggedTypeDst() || inst->Is(IrOp::IfCompare) || inst->IsOutputWrite();
  return writesValue && (!inst->Has(OpTrait::MemAccess) || ReswizzlesFetches(context));
}

bool MayReswizzleSrc(const SCSimplifyContext& context, u32 k) {
  const SCInst* const def = context.Inst()->GetSrcDef(k);
  if (!def || !def->IsFlaggedTypeDst() || !InfoOf(def->DstType()).Has(RegTypeFlag::Reswizzle)) return false;
  // Such a phi's values say nothing about its channels yet.
  return !def->IsPhi() || !SCValueNumbering::HasUnkeyedValues(def);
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

// Out of line: most instructions are no moves, and then need no frame for it.
[[gnu::noinline]] void SimplifyMove(SCSimplifyContext& context) {
  RestoreIdentitySwizzle(context);
  DropClampOfUnitRange(context);
}

}  // namespace

void CanonicalizeSrcSwizzles(SCSimplifyContext& context) {
  SCInst* const inst = context.Inst();
  if (inst->Is(IrOp::TexKill)) PruneKilledChannels(context);
  if (!MayReswizzleSrcs(context)) return;

  for (const u32 k : inst->FixedSrcs()) {
    if (!MayReswizzleSrc(context, k)) continue;
    const Swizzle swizzle = CanonicalSwizzle(context, k);
    if (swizzle != inst->GetSwizzle(k) && SCTarget::IsSrcSwizzleLegal(inst, k, swizzle)) inst->SetSwizzle(k, swizzle);
  }
}

void SimplifyMoveSwizzleAndSaturate(SCSimplifyContext& context) {
  if (context.Inst()->Has(OpTrait::MoveLike) && MayRewrite(context)) SimplifyMove(context);
}

}  // namespace qor::sc

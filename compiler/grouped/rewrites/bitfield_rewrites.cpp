// A right shift by literal amounts that feeds a bit-field extract moves into the extract's offsets:
// extract(shift(x, s), o, w) = extract(x, o + s, w) while s + o + w is at most 32.
#include "compiler/grouped/rewrites/opcode_rewrites.h"

namespace qor::sc {
namespace {

constexpr u32 kAmountMask = 31;
constexpr u32 kBitsPerWord = 32;

// The literal amounts that source k reads on the written channels; 0 on the others.
std::optional<ConstantVector> LiteralAmounts(const SCInst* inst, u32 k) {
  const SCInst* const literal = inst->GetSrcDef(k);
  if (!literal || !literal->IsLiteral()) return std::nullopt;
  std::optional<ConstantVector> values = inst->GetSrcLiteralValues(k, inst->WrittenChannels());
  if (!values) return std::nullopt;
  for (const u32 channel : ~values->known) values->Set(channel, 0);
  return values;
}

// Follows moves without modifiers or extra state that write `channel`; the definition reached, and its channel.
SCInst* FollowPlainMoves(SCInst* inst, u32& channel) {
  for (;;) {
    SCInst* const def = inst->GetSrcDef(1);
    if (!def) return inst;
    if (!def->Is(IrOp::Mov) || def->HasSrcModifier(1) || def->HasExtraState() || !def->mask.Writes(channel)) return def;
    channel = def->GetSwizzle(1)[channel];
    inst = def;
  }
}

struct ExtractFields {
  ConstantVector offsets;
  ConstantVector widths;
};

// The new offsets o + s and the widths, or nothing when a field would reach past bit 31. A position whose selector
// is the constant 0 or 1 reads no channel of the shift and keeps its offset.
std::optional<ExtractFields> ShiftedFields(const SCInst* inst, const ConstantVector& shifts,
                                           const std::array<u32, kNumChannels>& shiftChannel) {
  const std::optional<ConstantVector> offsets = LiteralAmounts(inst, 2);
  const std::optional<ConstantVector> widths = LiteralAmounts(inst, 3);
  if (!offsets || !widths) return std::nullopt;
  ExtractFields fields;
  for (const u32 channel : kAllChannels) {
    fields.offsets.Set(channel, 0);
    fields.widths.Set(channel, 0);
  }
  for (const u32 channel : inst->WrittenChannels()) {
    const u32 selector = shiftChannel[channel];
    const u32 s = selector < kNumChannels ? shifts.values[selector] & kAmountMask : 0;
    const u32 o = offsets->values[channel] & kAmountMask;
    const u32 w = widths->values[channel] & kAmountMask;
    if (s + o + w > kBitsPerWord) return std::nullopt;
    fields.offsets.Set(channel, o + s);
    fields.widths.Set(channel, w);
  }
  return fields;
}

void WriteFields(SCInst* inst, SCInst* value, Swizzle swizzle, const ExtractFields& fields) {
  inst->SetSrcDef(1, value);
  inst->Operand(1).regType = value->DstType();
  inst->Operand(1).regNum = value->Dst().regNum;
  inst->SetSwizzle(1, swizzle);
  for (const u32 k : {2u, 3u}) {
    SCInst* const old = inst->GetSrcDef(k);
    inst->ResetOperand(k);
    inst->Operand(k).abs = inst->Operand(k).neg = false;
    inst->SetSwizzle(k, Swizzle::IdentityOn(inst->WrittenChannels()));
    const ConstantVector& values = k == 2 ? fields.offsets : fields.widths;
    inst->SetSrcLiteral(k, {IntLiteral(values.values[kX]), IntLiteral(values.values[kY]), IntLiteral(values.values[kZ]),
                            IntLiteral(values.values[kW])});
    Forget(old);
  }
}

bool FoldShiftIntoSignedBitfield(SCInst* inst) {
  SCInst* const shift = inst->GetSrcDef(1);
  if (!shift || !shift->Is(IrOp::IShr) || !IsCoveredByDef(inst, 1) || !shift->GetSrcDef(1)) return false;
  const std::optional<ConstantVector> shifts = LiteralAmounts(shift, 2);
  if (!shifts) return false;
  std::array<u32, kNumChannels> shiftChannel{};
  for (const u32 channel : inst->WrittenChannels()) shiftChannel[channel] = inst->GetSwizzle(1)[channel];
  const std::optional<ExtractFields> fields = ShiftedFields(inst, *shifts, shiftChannel);
  if (!fields) return false;
  WriteFields(inst, shift->GetSrcDef(1), ComposeSwizzle(shift->GetSwizzle(1), inst->GetSwizzle(1)), *fields);
  Forget(shift);
  return true;
}

// The unsigned extract looks through plain moves to its shift. What it read before is left to dead-code removal.
bool FoldShiftIntoUnsignedBitfield(SCInst* inst) {
  if (!IsCoveredByDef(inst, 1) || inst->WrittenChannels().Empty()) return false;
  std::array<u32, kNumChannels> channels{};
  SCInst* shift = nullptr;
  for (const u32 channel : inst->WrittenChannels()) {
    channels[channel] = inst->GetSwizzle(1)[channel];
    SCInst* const reached = FollowPlainMoves(inst, channels[channel]);
    if (shift && reached != shift) return false;
    shift = reached;
  }
  if (!shift->Is(IrOp::UShr) || !shift->GetSrcDef(1)) return false;
  // A channel that the shift leaves alone holds its previous value; a constant selector reads no channel of it.
  for (const u32 channel : inst->WrittenChannels()) {
    if (channels[channel] < kNumChannels && !shift->mask.Writes(channels[channel])) return false;
  }
  const std::optional<ConstantVector> shifts = LiteralAmounts(shift, 2);
  if (!shifts) return false;
  const std::optional<ExtractFields> fields = ShiftedFields(inst, *shifts, channels);
  if (!fields) return false;
  Swizzle swizzle = Swizzle::Unused();
  if (inst->GetSrcDef(1) == shift) {
    swizzle = ComposeSwizzle(shift->GetSwizzle(1), inst->GetSwizzle(1));
  } else {
    for (const u32 channel : inst->WrittenChannels()) swizzle.Set(channel, shift->GetSwizzle(1)[channels[channel]]);
  }
  WriteFields(inst, shift->GetSrcDef(1), swizzle, *fields);
  return true;
}

}  // namespace

Flags<AtUseResult> BitfieldExtractSimplifyAtUse(const AtUseSite& site) {
  if (!site.compiler.IsOptionEnabled(Option::IntegerAlgebra)) return kNoChange;
  const bool folded = site.inst->Is(IrOp::IBitExtract) ? FoldShiftIntoSignedBitfield(site.inst)
                                                       : FoldShiftIntoUnsignedBitfield(site.inst);
  return folded ? kChanged : kNoChange;
}

}  // namespace qor::sc

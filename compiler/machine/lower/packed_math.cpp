// Splits packed instructions into their halves.
#include "compiler/machine/lower/packed_math.h"

#include "compiler/machine/ir/perm_selector.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// Only the short encodings can write part of a register.
enum class Join { InPlace, Perm };

// A row gives the instruction that computes one half and the way the two results become one
// register. The plain opcode is usually the 16-bit one, but the medians map to 32-bit ones, for
// which EmitHalf extends the sources. An opcode with a new row is also accepted by
// IsSplitWhenUnsupported unless it is excluded there.
struct PackedForm {
  MachineOp packed, plain;
  Join join;
};

// clang-format off
constexpr PackedForm kPackedForms[] = {
    {VPkAddF16,     VAddF16,     Join::InPlace},  {VPkMulF16,     VMulF16,     Join::InPlace},
    {VPkMaxF16,     VMaxF16,     Join::InPlace},  {VPkMinF16,     VMinF16,     Join::InPlace},
    {VPkRcpF16,     VRcpF16,     Join::InPlace},  {VPkRsqF16,     VRsqF16,     Join::InPlace},
    {VPkSinF16,     VSinF16,     Join::InPlace},  {VPkCosF16,     VCosF16,     Join::InPlace},
    {VPkCeilF16,    VCeilF16,    Join::InPlace},  {VPkFloorF16,   VFloorF16,   Join::InPlace},
    {VPkFractF16,   VFractF16,   Join::InPlace},  {VPkTruncF16,   VTruncF16,   Join::InPlace},
    {VPkRndneF16,   VRndneF16,   Join::InPlace},  {VPkSqrtF16,    VSqrtF16,    Join::InPlace},
    {VPkMadMixF16,  VMadMixF16,  Join::InPlace},  {VPkAshrrevI16, VAshrrevI16, Join::InPlace},
    {VPkLshrrevB16, VLshrrevB16, Join::InPlace},  {VPkLshlrevB16, VLshlrevB16, Join::InPlace},
    {VPkAddU16,     VAddU16,     Join::InPlace},  {VPkSubU16,     VSubU16,     Join::InPlace},
    {VPkMaxI16,     VMaxI16,     Join::InPlace},  {VPkMaxU16,     VMaxU16,     Join::InPlace},
    {VPkMinI16,     VMinI16,     Join::InPlace},  {VPkMinU16,     VMinU16,     Join::InPlace},
    {VPkMulLoU16,   VMulLoU16,   Join::InPlace},  {VPkMulLoI16,   VMulLoI16,   Join::Perm},
    {VPkFmaF16,     VFmaF16,     Join::Perm},     {VPkMadF16,     VMadF16,     Join::Perm},
    {VPkAddI16,     VAddI16,     Join::Perm},     {VPkSubI16,     VSubI16,     Join::Perm},
    {VPkMadI16,     VMadI16,     Join::Perm},     {VPkMadU16,     VMadU16,     Join::Perm},
    {VPkMed3I16,    VMed3I32,    Join::Perm},     {VPkMed3U16,    VMed3U32,    Join::Perm},
    {VPkDivF16,     VDivF16,     Join::Perm},     {VPkDivIeeeF16, VDivIeeeF16, Join::Perm},
};
// clang-format on

const PackedForm* FindForm(const SCMachineInst& inst) {
  for (const PackedForm& form : kPackedForms) {
    if (inst.Is(form.packed)) return &form;
  }
  return nullptr;
}

// For callers that already know the opcode is in the table: a missing row ends in the failure
// call, which does not return, so the reference is always valid.
const PackedForm& FormOf(const SCMachineInst& inst) {
  if (const PackedForm* const form = FindForm(inst)) return *form;
  FailWithoutExpansion(inst);
}

// `size` bytes of source `index`, extended as asked, with its modifiers; those of an immediate go into its value.
void NarrowSource(SCMachineInst* inst, u32 index, u32 size, SrcExtension extension) {
  const MachineSrc old = Src(inst, index);
  MachineSrc narrow = Part(old, 0, size, extension);
  narrow.neg = old.neg;
  narrow.abs = old.abs;
  narrow.StoreIn(inst, index);
  inst->FoldImmediateSourceModifiers(index);
}

// Half 0 gathers the even sources and half 1 the odd ones: for three operands the high half takes
// sources 1, 3 and 5 as its 0, 1 and 2. The packed instruction is only read, so it can be asked
// for both halves before it is replaced.
SCMachineInstValu* EmitHalf(MachineBuilder& b, const SCMachineInstValu& packed, u32 half) {
  SCMachineInstValu* const plain = b.Emit(FormOf(packed).plain)->AsValu();
  plain->CopyModesFrom(packed);
  for (u32 i = 0; 2 * i < packed.GetNumFixedSrcs(); ++i) Src(&packed, 2 * i + half).StoreIn(plain, i);
  // The medians work on 32 bits, so their sources are extended.
  if (packed.Is(VPkMed3I16, VPkMed3U16)) {
    // The extension must match the comparison. 0xFFFF is -1 to the signed median and has to stay
    // below 1, while to the unsigned one it is 65535. The low 16 bits of the 32-bit median are
    // then the half's result.
    const SrcExtension extension = packed.Is(VPkMed3I16) ? SrcExtension::Sign : SrcExtension::Zero;
    for (u32 i = 0; i < plain->GetNumFixedSrcs(); ++i) {
      // A source of a single byte keeps its own size and extension, since two bytes would reach
      // past it.
      if (plain->GetSrcSlot(i).size >= 2) NarrowSource(plain, i, 2, extension);
    }
  }
  return plain;
}

// The low half has to be emitted first, because the high one takes its result as an input: it
// writes bytes 2 and 3 and keeps the low half's bytes below them. The second instruction therefore
// holds the whole packed result and alone replaces the original.
void SplitPackedHighHalf(SCMachineInstValu& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  SCMachineInstValu* const low = EmitHalf(b, inst, 0);
  SCMachineInstValu* const high = EmitHalf(b, inst, 1);
  high->SetPartialDst(2, 2, MachineSrc(low).slot);
  if (inst.Is(VPkAshrrevI16, VPkLshrrevB16, VPkLshlrevB16)) {
    // The count is in the low byte.
    for (SCMachineInst* const shift : {low, high}) NarrowSource(shift, 0, 1, SrcExtension::Zero);
  }
  b.Replace(&inst, high);
}

// True for a permute that repeats the low half of its source 1 in both halves. The selector may be
// an immediate or come through one s_mov_b32; one reached by a longer chain is not recognized. A
// null definition answers false, which FoldBroadcastSources relies on.
bool BroadcastsLowHalf(const SCMachineInst* def) {
  if (!def || !def->Is(VPermB32) || def->GetSrcSlot(1).size < 2) return false;
  const SCMachineOperand* selector = def->GetSrc(2);
  if (selector->def && selector->def->Is(SMovB32)) selector = selector->def->GetSrc(0);
  return selector->IsImmediate() && selector->Imm32() == perm::HalfSelector(perm::kSrc1, perm::kSrc1);
}

// --- Bytes in the high bytes of 16-bit halves ---
//
// With a zero low byte below it, a byte added, subtracted or compared as a 16-bit value saturates at the byte's own
// limits and orders as the byte does.

struct Packed8Form {
  MachineOp packed, wide;
  // Where false, the wide instruction runs without a clamp: a minimum or maximum is one of its
  // operands and cannot leave the byte's range.
  bool copiesClamp;
};

// Signed 100 + 100 becomes 0x6400 + 0x6400, which clamps to 0x7FFF, and its high byte is 127.
// Without the clamp the sum is 0xC800, whose high byte 0xC8 is the wrapped byte sum.
constexpr Packed8Form kPacked8Forms[] = {
    {VPkAddI8, VPkAddI16, true},  {VPkAddU8, VPkAddU16, true},  {VPkSubI8, VPkSubI16, true},
    {VPkSubU8, VPkSubU16, true},  {VPkMaxI8, VPkMaxI16, false}, {VPkMinI8, VPkMinI16, false},
    {VPkMaxU8, VPkMaxU16, false}, {VPkMinU8, VPkMinU16, false},
};

constexpr u32 kSecondOperand = 4;
// Source 1 fills the low two bytes of the result, so the permutes that use these selectors take
// the result for bytes 0 and 1 second and the one for bytes 2 and 3 first.
constexpr u32 kHighBytes = perm::Selector(perm::kSrc1 + 1, perm::kSrc1 + 3, perm::kSrc0 + 1, perm::kSrc0 + 3);
constexpr u32 kLowBytes = perm::Selector(perm::kSrc1, perm::kSrc1 + 2, perm::kSrc0, perm::kSrc0 + 2);

MachineSrc Byte(const SCMachineInst& inst, u32 index, SrcExtension extension = SrcExtension::Zero) {
  return Part(Src(&inst, index), 0, 1, extension);
}

MachineSrc Half(const SCMachineInst* inst, u32 half) { return Part(inst, 2 * half, 2); }

// Bytes `first` and `first + 1` in the high bytes of the two halves.
SCMachineInst* EmitSpread(MachineBuilder& b, const SCMachineInst& inst, u32 first) {
  constexpr u32 kSpread = perm::Selector(perm::kZero, perm::kSrc0, perm::kZero, perm::kSrc1);
  return b.Emit(VPermB32, Byte(inst, first), Byte(inst, first + 1), kSpread);
}

SCMachineInst* EmitPackedOp(MachineBuilder& b, MachineOp opcode, const SCMachineInst* x, const SCMachineInst* y) {
  return b.Emit(opcode, Half(x, 0), Half(x, 1), Half(y, 0), Half(y, 1));
}

SCMachineInst* EmitNegation(MachineBuilder& b, const SCMachineInst* x) {
  return b.Emit(VPkSubI16, Imm16(0), Imm16(0), Half(x, 0), Half(x, 1));
}

// Pair 0 works on sources 0, 1 and 4, 5, pair 1 on 2, 3 and 6, 7.
void ExpandPacked8Binary(SCMachineInstValu& inst, const Packed8Form& form) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  SCMachineInst* results[2];
  for (const u32 pair : {0, 1}) {
    auto* const x = EmitSpread(b, inst, 2 * pair);
    auto* const y = EmitSpread(b, inst, kSecondOperand + 2 * pair);
    results[pair] = EmitPackedOp(b, form.wide, x, y);
    results[pair]->AsValu()->clamp = form.copiesClamp && inst.clamp;
  }
  b.Replace(&inst, b.Emit(VPermB32, results[1], results[0], kHighBytes));
}

// The byte -5 is spread as 0xFB00 and negated to 0x0500; the signed maximum picks the latter, and
// its high byte is 5.
void ExpandPackedAbsI8(SCMachineInstValu& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  SCMachineInst* results[2];
  for (const u32 pair : {0, 1}) {
    auto* const x = EmitSpread(b, inst, 2 * pair);
    results[pair] = EmitPackedOp(b, VPkMaxI16, x, EmitNegation(b, x));
  }
  b.Replace(&inst, b.Emit(VPermB32, results[1], results[0], kHighBytes));
}

// Products of bytes extended to 16 bits are exact there; the clamp is a median with the byte's limits.
void ExpandPackedMul8(SCMachineInstValu& inst) {
  // The signedness chooses the extension, the multiply and the median together. The largest
  // magnitudes still fit: -128 * -128 = 16384 and 255 * 255 = 65025.
  const bool isSigned = inst.Is(VPkMulI8);
  const SrcExtension extension = isSigned ? SrcExtension::Sign : SrcExtension::Zero;
  const MachineOp multiply = isSigned ? VPkMulLoI16 : VPkMulLoU16;
  MachineBuilder b = MachineBuilder::Before(&inst);
  SCMachineInst* results[2];
  for (const u32 pair : {0, 1}) {
    const u32 first = 2 * pair;
    results[pair] =
        b.Emit(multiply, Byte(inst, first, extension), Byte(inst, first + 1, extension),
               Byte(inst, kSecondOperand + first, extension), Byte(inst, kSecondOperand + first + 1, extension));
  }
  if (inst.clamp) {
    // The signed constant holds 0x007F = 127 in its low half and 0xFF80 = -128 in its high half;
    // the unsigned one holds 255 and 0.
    constexpr u32 kSignedLimits = 0xFF80007F, kUnsignedLimits = 0x000000FF;  // Upper, lower in each half.
    auto* const limits = b.Emit(VMovB32, isSigned ? kSignedLimits : kUnsignedLimits);
    const MachineSrc upper = Part(limits, 0, 2, extension), lower = Part(limits, 2, 2, extension);
    for (SCMachineInst*& result : results) {
      // Both halves share the limits, hence each is passed twice. An unsigned 20 * 20 = 400
      // becomes 255 here; unclamped, 0x0190 would leave 0x90.
      result = b.Emit(isSigned ? VPkMed3I16 : VPkMed3U16, Half(result, 0), Half(result, 1), upper, upper, lower, lower);
    }
  }
  // Unlike in the spread forms, the bytes were extended in place, so the result is in the low byte
  // of each half.
  b.Replace(&inst, b.Emit(VPermB32, results[1], results[0], kLowBytes));
}

}  // namespace

void ExpandPacked8(SCMachineInstValu& inst) {
  if (inst.Is(VPkAbsI8)) return ExpandPackedAbsI8(inst);
  if (inst.Is(VPkMulI8, VPkMulU8)) return ExpandPackedMul8(inst);
  for (const Packed8Form& form : kPacked8Forms) {
    if (inst.Is(form.packed)) return ExpandPacked8Binary(inst, form);
  }
  FailWithoutExpansion(inst);
}

// The instruction is turned into the maximum itself, so its result stays where its users read it
// and nothing is replaced. Sources 0 and 1 remain x, and the negation, emitted in front, becomes
// the second operand.
void ExpandPackedAbsI16(SCMachineInstValu& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const negated = b.Emit(VPkSubI16, Imm16(0), Imm16(0), Src(&inst, 0), Src(&inst, 1));
  inst.SetOpcode(VPkMaxI16);
  Half(negated, 0).StoreIn(&inst, 2);
  Half(negated, 1).StoreIn(&inst, 3);
}

// The divisions keep their rows because the split functions look up the plain opcode there.
bool IsSplitWhenUnsupported(const SCMachineInst& inst) { return FindForm(inst) && !inst.Is(VPkDivF16, VPkDivIeeeF16); }

bool HasConstantHalf(const SCMachineInstValu& inst) {
  bool isConstant[2] = {true, true};
  // Even slots decide for the low half and odd ones for the high half; one source that is not an
  // immediate rules its half out. With immediates in slots 0, 2 and 3 and a register in slot 1,
  // the low half is constant and the answer is true.
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) isConstant[i % 2] &= inst.IsSrcImmediate(i);
  return isConstant[0] || isConstant[1];
}

bool FoldBroadcastSources(SCMachineInstValu& inst) {
  bool folded = false;
  for (u32 low = 0; low + 1 < inst.GetNumSrcSlots(); low += 2) {
    const SCMachineInst* const broadcast = inst.GetSrcDef(low);
    // Both halves of the operand must read the same permute; two sources without a definition
    // compare equal too, but are then turned down by the null test.
    if (broadcast != inst.GetSrcDef(low + 1) || !BroadcastsLowHalf(broadcast)) continue;
    for (const u32 index : {low, low + 1}) {
      const MachineSrc old = Src(&inst, index);
      // Since the permute's halves are equal, its bytes 2 and 3 are bytes 0 and 1 of the source: a
      // high half at offset 2 is read at offset 0, a single byte at offset 3 at offset 1. The size
      // is capped at the two bytes that are repeated.
      MachineSrc direct = Part(Src(broadcast, 1), old.slot.offset % 2, std::min<u32>(old.slot.size, 2), old.extension);
      direct.neg = old.neg;
      direct.abs = old.abs;
      direct.StoreIn(&inst, index);
      // The permute's source may be an immediate, which the operand now reads directly, so its
      // modifiers have to go into the value.
      inst.FoldImmediateSourceModifiers(index);
    }
    folded = true;
  }
  return folded;
}

// Both plain instructions leave their result in the low half of a register of its own, and the
// permute puts the one given first on top. Neither depends on the other, unlike in
// SplitPackedHighHalf.
SCMachineInst* SplitPackedWithPerm(SCMachineInstValu& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  SCMachineInst* const low = EmitHalf(b, inst, 0);
  SCMachineInst* const high = EmitHalf(b, inst, 1);
  return b.Replace(&inst, b.Emit(VPermB32, high, low, perm::JoinHalves(0, 0)));
}

// The table row decides, and an opcode without one fails in FormOf before anything is emitted.
void SplitPacked(SCMachineInstValu& inst) {
  if (FormOf(inst).join == Join::InPlace) return SplitPackedHighHalf(inst);
  SplitPackedWithPerm(inst);
}

}  // namespace qor::sc

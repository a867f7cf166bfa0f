// The forms that no generation has, taken apart.
#include "compiler/machine/lower/unserved_forms.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/isa/evaluate/soft_float.h"
#include "compiler/machine/isa/isa_generation.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;

constexpr u32 kHalfBits = 16;
constexpr u32 kHalfBytes = 2;
constexpr u32 kHalfSign = 0x8000;
constexpr u32 kHalfMagnitude = 0x7FFF;

struct Multiply16Form {
  MachineOp op, wide;
  bool isSigned;
};
constexpr Multiply16Form kMultiply16Forms[] = {
    {VMadI32I16, VMadI32I24, true},
    {VMadU32U16, VMadU32U24, false},
};

// The product alone is the multiply-add of the same signedness with a zero addend.
constexpr std::pair<MachineOp, MachineOp> kProduct16MultiplyAdds[] = {{VMulI32I16, VMadI32I16},
                                                                      {VMulU32U16, VMadU32U16}};

const Multiply16Form& Multiply16FormOf(const SCMachineInst& inst) {
  for (const Multiply16Form& form : kMultiply16Forms) {
    if (inst.Is(form.op)) return form;
  }
  FailWithoutExpansion(inst);
}

// Three-operand forms that compute outer(inner(a, b), c).
struct FusedPair {
  MachineOp op, inner, outer;
};
constexpr FusedPair kFusedPairs[] = {
    {VXadU32, VXorB32, VAddU32},      {VAdd3U32, VAddU32, VAddU32},   {VOr3B32, VOrB32, VOrB32},
    {VAndOrB32, VAndB32, VOrB32},     {VLshlOrB32, VLshlB32, VOrB32}, {VLshlAddU32, VLshlB32, VAddU32},
    {VAddLshlU32, VAddU32, VLshlB32},
};

// The three-operand forms of 16 bits, in the two-operand ones of their type.
enum class Reduction { Minimum, Maximum, Median };
struct ThreeOperand16Form {
  MachineOp op, min, max;
  Reduction reduction;
};
constexpr ThreeOperand16Form kThreeOperand16Forms[] = {
    {VMin3U16, VMinU16, VMaxU16, Reduction::Minimum}, {VMin3I16, VMinI16, VMaxI16, Reduction::Minimum},
    {VMin3F16, VMinF16, VMaxF16, Reduction::Minimum}, {VMax3U16, VMinU16, VMaxU16, Reduction::Maximum},
    {VMax3I16, VMinI16, VMaxI16, Reduction::Maximum}, {VMax3F16, VMinF16, VMaxF16, Reduction::Maximum},
    {VMed3U16, VMinU16, VMaxU16, Reduction::Median},  {VMed3I16, VMinI16, VMaxI16, Reduction::Median},
    {VMed3F16, VMinF16, VMaxF16, Reduction::Median},
};

const ThreeOperand16Form& ThreeOperand16FormOf(const SCMachineInst& inst) {
  for (const ThreeOperand16Form& form : kThreeOperand16Forms) {
    if (inst.Is(form.op)) return form;
  }
  FailWithoutExpansion(inst);
}

// Only the generation with every opcode lets these into the machine IR; elsewhere they are a fault of ours.
void RequireEveryOpcode(const SCMachineInst& inst) {
  if (!inst.Compiler().Isa().SupportsOpcode(inst.Opcode())) FailWithoutExpansion(inst);
}

// A source of a mixed multiply-add as a single-precision value, its sign modifiers left to the multiply-add.
MachineSrc WidenedSource(MachineBuilder& b, const SCMachineInstValu& mix, u32 i) {
  const SCMachineSrcSlot slot = mix.GetSrcSlot(i);
  if (slot.size != kHalfBytes) return slot;
  if (slot.operand->IsImmediate()) {
    const u16 half = u16(slot.operand->Imm32() >> 8 * (slot.offset % 4));
    return MachineSrc(HalfToHostFloat(half));
  }
  // The widening is exact: a half's denormals are normal single-precision values.
  SCMachineInstValu& widen = *b.Emit(VCvtF32F16, slot)->AsValu();
  widen.denormMode = DenormMode::AnyDstKeepSrc;
  return &widen;
}

}  // namespace

void ExpandMixedMultiplyAdd(SCMachineInstValu& inst) {
  RequireEveryOpcode(inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  const MachineSrc a = WidenedSource(b, inst, 0);
  const MachineSrc x = WidenedSource(b, inst, 1);
  const MachineSrc c = WidenedSource(b, inst, 2);
  SCMachineInstValu& sum = *b.Emit(VMadF32, a, x, c)->AsValu();
  sum.denormMode = inst.denormMode;
  for (u32 i = 0; i < 3; ++i) {
    sum.SetSrcNeg(i, inst.GetSrcNeg(i));
    sum.SetSrcAbs(i, inst.GetSrcAbs(i));
  }
  if (inst.Is(VMadMixF32)) {
    sum.roundMode = inst.roundMode;
    return ReplaceWithOutputModifiers(b, inst, &sum);
  }
  SCMachineInstValu& narrow = *b.Emit(VCvtF16F32, &sum)->AsValu();
  narrow.roundMode = inst.roundMode;
  narrow.halfResultMode = inst.halfResultMode;
  // The high half of a packed one writes its half into what the low half made.
  if (inst.HasPartialDst()) {
    narrow.SetPartialDst(inst.dstOffset, inst.dstWidth, inst.GetSrcSlot(u32(inst.PreservedSrcIndex())));
    narrow.dstUnused = inst.dstUnused;
  }
  ReplaceWithOutputModifiers(b, inst, &narrow);
}

// No generation encodes a product or a multiply-add of halves: the halves are extended and go to the 24-bit forms.
void ExpandMultiply16(SCMachineInstValu& inst) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  for (const auto& [product, multiplyAdd] : kProduct16MultiplyAdds) {
    if (!inst.Is(product)) continue;
    SCMachineInstValu& sum = *b.Emit(multiplyAdd, Src(&inst, 0), Src(&inst, 1), 0)->AsValu();
    sum.clamp = inst.clamp;
    b.Replace(&inst, &sum);
    return ExpandMultiply16(sum);
  }
  const Multiply16Form& form = Multiply16FormOf(inst);
  const MachineOp extract = form.isSigned ? VBfeI32 : VBfeU32;
  auto* const x = b.Emit(extract, Src(&inst, 0), 0, kHalfBits);
  auto* const y = b.Emit(extract, Src(&inst, 1), 0, kHalfBits);
  SCMachineInst* const product = b.Emit(form.wide, x, y, Src(&inst, 2));
  // A product of halves fits in 32 bits, signed or not, so with nothing added the clamp changes nothing.
  const bool addsNothing = inst.IsSrcImmediate(2) && inst.GetSrc(2)->Imm32() == 0;
  if (addsNothing) inst.clamp = false;
  // The wide form clamps the same result, where the hardware can; the early lowering that emulates it has run.
  if (inst.clamp && !product->AsValu()->SupportsClampNatively()) FailWithoutExpansion(inst);
  ReplaceWithOutputModifiers(b, inst, product);
}

void ExpandThreeOperand16(SCMachineInstValu& inst) {
  RequireEveryOpcode(inst);
  if (inst.HasOutputModifiers()) FailWithoutExpansion(inst);
  const ThreeOperand16Form& form = ThreeOperand16FormOf(inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  const auto emit = [&](MachineOp op, MachineSrc x, MachineSrc y) {
    SCMachineInst* const made = b.Emit(op, x, y);
    made->AsValu()->CopyModesFrom(inst);
    return made;
  };
  const MachineSrc x = Src(&inst, 0), y = Src(&inst, 1), z = Src(&inst, 2);
  if (form.reduction != Reduction::Median) {
    const MachineOp op = form.reduction == Reduction::Minimum ? form.min : form.max;
    return void(b.Replace(&inst, emit(op, emit(op, x, y), z)));
  }
  // med3(x, y, z) == max(min(x, y), min(max(x, y), z)) where every source is a number.
  SCMachineInst* const low = emit(form.min, x, y);
  SCMachineInst* const median = emit(form.max, low, emit(form.min, emit(form.max, x, y), z));
  if (inst.Info().dstType != DataType::Float) return void(b.Replace(&inst, median));
  // With a NaN among them, the median of floats is their minimum, as v_med3_f32's is.
  const auto isNan = [&](MachineSrc v) { return b.Compare(VCmpF16, SCCompareCond::Ne, v, v); };
  SCMachineInst* const unordered = b.EmitMask(SOrB64, b.EmitMask(SOrB64, isNan(x), isNan(y)), isNan(z));
  SCMachineInst* const minimum = emit(form.min, low, z);
  b.Replace(&inst, b.Emit(VCndmaskB32, unordered, median, minimum));
}

void ExpandFusedPair(SCMachineInstValu& inst) {
  RequireEveryOpcode(inst);
  if (inst.clamp) FailWithoutExpansion(inst);
  const auto form = std::ranges::find(kFusedPairs, inst.Opcode(), &FusedPair::op);
  if (form == std::end(kFusedPairs)) FailWithoutExpansion(inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  const auto emit = [&](MachineOp op, MachineSrc x, MachineSrc y) {
    SCMachineInst* const result = b.Emit(op, x, y);
    return result->IsShift() ? UseShiftFormOfGeneration(result) : result;
  };
  SCMachineInst* const inner = emit(form->inner, Src(&inst, 0), Src(&inst, 1));
  b.Replace(&inst, emit(form->outer, inner, Src(&inst, 2)));
}

void ExpandScalarShiftAdd(SCMachineInst& inst) {
  RequireEveryOpcode(inst);
  const u32 shift = ToUnderlying(inst.Opcode()) - ToUnderlying(SLshl1AddU32) + 1;
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const shifted = b.Emit(SLshlB32, Src(&inst, 0), shift);
  b.Replace(&inst, b.Emit(SAddU32, shifted, Src(&inst, 1)));
}

void ExpandPackHalves(SCMachineInstValu& inst) {
  RequireEveryOpcode(inst);
  if (inst.clamp || inst.omod != OutputModifier::None) FailWithoutExpansion(inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  // A half read with its float modifiers: they only touch its sign.
  const auto half = [&](u32 i) {
    MachineSrc value = Part(Src(&inst, i), 0, kHalfBytes);
    if (inst.GetSrcAbs(i)) value = b.Emit(VAndB32, value, kHalfMagnitude);
    if (inst.GetSrcNeg(i)) value = b.Emit(VXorB32, value, kHalfSign);
    return value;
  };
  const MachineSrc low = half(0);
  const MachineSrc high = half(1);
  SCMachineInst* const shifted = UseShiftFormOfGeneration(b.Emit(VLshlB32, high, kHalfBits));
  b.Replace(&inst, b.Emit(VOrB32, low, shifted));
}

void ExpandScalarPack(SCMachineInst& inst) {
  RequireEveryOpcode(inst);
  constexpr u32 kLowHalf = 0xFFFF;
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const low = b.Emit(SAndB32, Src(&inst, 0), kLowHalf);
  auto* const high = b.Emit(SLshlB32, Src(&inst, 1), kHalfBits);
  b.Replace(&inst, b.Emit(SOrB32, low, high));
}

// The vector unit computes it in every lane alike; the scalar comes from the first.
void ExpandScalarMultiplyHigh(SCMachineInst& inst) {
  RequireEveryOpcode(inst);
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const product = b.Emit(inst.Is(SMulHiI32) ? VMulHiI32 : VMulHiU32, Src(&inst, 0), Src(&inst, 1));
  b.Replace(&inst, b.Emit(VReadfirstlaneB32, product));
}

}  // namespace qor::sc

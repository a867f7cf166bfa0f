// Each is the plain instruction, and selects for the special cases.
#include "compiler/machine/lower/legacy_floats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/bits.h"
#include "compiler/machine/lower/lowering_visitor.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using Cond = SCCompareCond;

// The bits of the mask that v_cmp_class takes.
constexpr u32 kNan = 0b11, kNegativeInfinity = 1 << 2, kNegativeNormal = 1 << 3, kNegativeDenormal = 1 << 4,
              kNegativeZero = 1 << 5, kPositiveZero = 1 << 6;

// The plain instruction takes the output modifier and the clamp, so a result that a select puts in the place of its
// own gets them here: the instruction would have applied them to it.
template <typename Float>
Float Modified(const SCMachineInstValu& inst, Float result) {
  result = std::ldexp(result, ToUnderlying(inst.omod));  // The modifier is a power of two.
  return inst.clamp ? std::clamp(result, Float(0), Float(1)) : result;
}

void ExpandWithResultAtZero(SCMachineInstValu& inst, MachineOp plain, float resultAtZero) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const result = b.Emit(plain, Src(&inst, 0));
  CopyOutputModifiers(inst, result);
  auto* const isZero = b.Compare(VCmpF32, Cond::Eq, Src(&inst, 0), 0);
  b.Replace(&inst, b.Emit(VCndmaskB32, isZero, result, Modified(inst, resultAtZero)));
}

}  // namespace

void ExpandClampedReciprocal(SCMachineInstValu& inst, MachineOp plain) {
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const result = b.Emit(plain, Src(&inst, 0));
  ReplaceWithOutputModifiers(b, inst, b.Emit(VMed3F32, result, -FLT_MAX, FLT_MAX));
}

void ExpandLegacyReciprocal(SCMachineInstValu& inst, MachineOp plain) { ExpandWithResultAtZero(inst, plain, 0); }

void ExpandLogClamp(SCMachineInstValu& inst) { ExpandWithResultAtZero(inst, VLogF32, -FLT_MAX); }

// The bound is not the largest double: its high dword is the largest single.
void ExpandRsqClampF64(SCMachineInstValu& inst) {
  constexpr u64 kBound = u64{std::bit_cast<u32>(FLT_MAX)} << 32 | UINT32_MAX;
  const u64 positiveBound = std::bit_cast<u64>(Modified(inst, std::bit_cast<double>(kBound)));
  const u64 negativeBound = std::bit_cast<u64>(Modified(inst, -std::bit_cast<double>(kBound)));
  MachineBuilder b = MachineBuilder::Before(&inst);
  auto* const result = b.Emit(VRsqF64, Src(&inst, 0));
  CopyOutputModifiers(inst, result);
  auto* const isNegativeZero = b.Compare(VCmpClassF64, Cond::Class, Src(&inst, 0), kNegativeZero);
  auto* low = b.Emit(VCndmaskB32, isNegativeZero, Lo(result), Low32(negativeBound));
  auto* high = b.Emit(VCndmaskB32, isNegativeZero, Hi(result), High32(negativeBound));
  auto* const isPositiveZero = b.Compare(VCmpClassF64, Cond::Class, Src(&inst, 0), kPositiveZero);
  low = b.Emit(VCndmaskB32, isPositiveZero, low, Low32(positiveBound));
  high = b.Emit(VCndmaskB32, isPositiveZero, high, High32(positiveBound));
  ReplaceWithHalves(b, inst, low, high);
}

// The exponent of a specular term, power * log(angle), or the lowest float where no light falls.
void ExpandMullit(SCMachineInstValu& inst) {
  constexpr u32 kBadLogarithm = kNan | kNegativeInfinity | kNegativeDenormal;
  constexpr u32 kNotPositive = kBadLogarithm | kNegativeNormal | kNegativeZero | kPositiveZero;
  const MachineSrc logarithm = Src(&inst, 1), light = Src(&inst, 2);
  const float dark = Modified(inst, -FLT_MAX);
  MachineBuilder b = MachineBuilder::Before(&inst);
  SCMachineInst* result = b.Emit(VMulLegacyF32, Src(&inst, 0), logarithm);
  result->AsValu()->CopyModesFrom(inst);
  result = b.Emit(VCndmaskB32, b.Compare(VCmpF32, Cond::Eq, logarithm, -FLT_MAX), result, dark);
  result = b.Emit(VCndmaskB32, b.Compare(VCmpClassF32, Cond::Class, logarithm, kBadLogarithm), result, dark);
  result = b.Emit(VCndmaskB32, b.Compare(VCmpClassF32, Cond::Class, light, kNotPositive), result, dark);
  b.Replace(&inst, result);
}

}  // namespace qor::sc

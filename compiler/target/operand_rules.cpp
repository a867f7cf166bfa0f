// Which operands, modifiers and literals the hardware's instructions can take.
#include <cassert>

#include "compiler/core/compiler.h"
#include "compiler/ir/unit/block.h"
#include "compiler/machine/ir/attributes.h"
#include "compiler/machine/ir/opcodes.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

bool SaturatesInteger(IrOp op, u32 generation) {
  using enum IrOp;
  // clang-format off
  switch (op) {
    case IAdd: case UAdd: case ISub: case USub: case UMul24: case UMad24: case IMul24: case IMad24:
      return true;
    case SadU8: case SadHiU8: case SadU16: case SadU32: case MaskedSadU8: case QuadSadU16: case MaskedQuadSadU16:
    case MaskedQuadSadU32: case UMad64: case IMad64: case UAdd16: case USub16: case UMul16: case IMul16: case UMad16:
    case IMad16: case IAdd16: case ISub16: case IAdd8: case ISub8: case IMul8: case UAdd8: case USub8: case UMul8:
      return generation >= 15;
    default:
      return false;
  }
  // clang-format on
}

bool IsFloatToHalf(IrOp op) { return op >= IrOp::FToHTowardZero && op <= IrOp::FToHUp; }

// The float results that the output modifier scales, and the conversions to half precision, whose results the
// modifier scales too. Any other result takes no scale, not even 0.
bool TakesOutputScale(const TargetOpInfo& info, IrOp op) {
  const bool computesFloat =
      info.Has(TargetOpFlag::Alu) && !info.flags.HasAny(TargetOpFlag::Integer | TargetOpFlag::IntegerResult);
  return computesFloat || IsFloatToHalf(op);
}

// The option under which the hardware keeps the denormal results of the precision that the opcode computes in, which
// the output modifier would flush. A double converted to single precision gives a single-precision result.
Option KeepsDenormalsOf(const TargetOpInfo& info, IrOp op) {
  if (info.Is64Bit() && op != IrOp::DToF) return Option::KeepDenormals64;
  return IsFloatToHalf(op) ? Option::KeepDenormals16 : Option::KeepDenormals32;
}

}  // namespace

bool SCTarget::SupportsOpcode(IrOp op) {
  const TargetOpInfo& info = TargetInfoOf(op);
  return info.machineOp != MachineOp::None || info.Has(TargetOpFlag::HasPackedForm);
}

CompareOpcode SCTarget::GetCompareOpcode(Relation relation, bool isInteger) {
  switch (relation) {
    case Relation::Ne: return {isInteger ? IrOp::INe : IrOp::FNe, false};
    case Relation::Eq: return {isInteger ? IrOp::IEq : IrOp::FEq, false};
    case Relation::Ge:
    case Relation::Le: return {isInteger ? IrOp::IGe : IrOp::FGe, relation == Relation::Le};
    case Relation::Gt:
    case Relation::Lt: return {isInteger ? IrOp::IGt : IrOp::FGt, relation == Relation::Lt};
  }
  return {IrOp::None, false};
}

bool SCTarget::IsResultClampLegal(IrOp op) const {
  const Flags<TargetOpFlag> flags = TargetInfoOf(op).flags;
  const bool computesFloat =
      flags.Has(TargetOpFlag::Alu) && !flags.HasAny(TargetOpFlag::Integer | TargetOpFlag::IntegerResult);
  return computesFloat || SaturatesInteger(op, compiler_.Generation());
}

// The hardware halves, doubles or quadruples a result, but not while it keeps denormal results, which the options of
// a precision ask for. The fused multiply-adds never scale theirs; the others do not under the option that makes them
// fused.
bool SCTarget::SupportsOutputScale(i32 scale, IrOp op) const {
  const TargetOpInfo& info = TargetInfoOf(op);
  const bool takesScale = TakesOutputScale(info, op);
  if (takesScale && compiler_.IsOptionEnabled(KeepsDenormalsOf(info, op))) return false;
  if (op == IrOp::Fma) return false;
  if ((op == IrOp::FMad || op == IrOp::FMadLegacy) && compiler_.IsOptionEnabled(Option::FmaForMad)) return false;
  return takesScale && op != IrOp::Op358 && IsInlineValueAllowed(scale);
}

bool SCTarget::IsSrcSwizzleLegal(const SCInst* inst, u32 k, Swizzle swizzle) {
  const bool isLiteral = inst->Operand(k).regType == RegType::Literal;
  switch (inst->Opcode()) {
    case IrOp::RingWrite: return k == 1 ? swizzle.IsIdentity() : k != 2 || swizzle == kXXXX;
    case IrOp::StoreArray: return k == 1 ? swizzle == Swizzle::Identity() : k != 2 || isLiteral || swizzle[kX] == kX;
    case IrOp::LoadArray: return k != 2 || swizzle == kXXXX || (isLiteral && swizzle.IsUniform());
    default: break;
  }
  if (!inst->Has(OpTrait::UavWrite)) return true;
  for (const u32 i : inst->FixedSrcs()) {
    if (!inst->GetSwizzle(i).IsIdentity()) return false;
  }
  return true;
}

bool SCTarget::SrcDefInInstGroup(u32 k, const SCInst* inst) {
  const SCInst* const def = inst->GetSrcDef(k);
  for (const SCInst* member = inst;; member = member->Prev()) {
    if (member->IsLive() && member == def) return true;
    const SCInst* const previous = member->Prev();
    if (!previous || previous->IsMarker() || !previous->Has(InstFlag::JoinNext)) return false;
  }
}

void SCTarget::SelectUpperChannelSwizzle(SCInst& inst) {
  const u32 k = inst.Is(IrOp::MovBarycentric) ? 1 : 2;
  const SCInst* const def = inst.GetSrcDef(k);
  assert(def);
  const bool isUpperPair = def->Has(OpTrait::InputDeclaration) && def->mask.Written() == kChannelsZW;
  if (isUpperPair) inst.SetSwizzle(k, Swizzle(kZ, kW, kZ, kW));
}

InterpolationMode SCTarget::SelectInterpolationMode(InterpolationFlags flags) {
  using enum InterpolationMode;
  if (flags.noPerspective) return flags.atSample ? LinearSample : flags.atCenter ? LinearCenter : LinearCentroid;
  if (flags.atSample) return PerspectiveSample;
  return flags.atCenter ? PerspectiveCenter : flags.pullModel ? PullModel : PerspectiveCentroid;
}

// The earlier generations count a loop by a compare of the counter, or by the counter's add itself; the scalar/vector
// back end counts no loop whose test is not masked.
bool SCTarget::ClaimCountedLoopExit(const SCCompiler& compiler, const SCInst* branch) {
  if (compiler.UsesScalarVectorBackend() || !branch->Is(IrOp::IfTest)) return false;
  const SCInst* tested = branch->GetSrcDef(1);
  if (tested && tested->IsPhi()) tested = tested->GetSrcDef(2);
  using enum IrOp;
  return tested && tested->Is(FSetEq, FSetGt, FSetGe, FSetNe, FMaskEq, FMaskGt, FMaskGe, FMaskNe, FEq, FGt, FGe, FNe,
                              IEq, IGt, IGe, UGt, UGe, INe, FAdd, FAdd50, IAdd);
}

}  // namespace qor::sc

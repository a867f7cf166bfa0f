// Turns constant sources into literals, and drops the modifiers that the sign of a source makes idle.
#include "common/one_of.h"
#include "compiler/core/compiler.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

bool TakesLiterals(const SCInst* inst) {
  if (NamesItsSrcs(inst) || inst->Has(InstFlag::PinnedDst)) return false;
  return inst->IsFlaggedTypeDst() || inst->Is(IrOp::IfTest, IrOp::IfCompare);
}

// The element index of an array access, and the operand that names the array: its state for a load, its destination
// for a store.
constexpr u32 kArrayIndexSrc = 2;

const SCInstOperand& ArrayOperand(const SCInst* access) { return access->Operand(access->Is(IrOp::LoadArray) ? 1 : 0); }

// An array whose element at a known index lies outside it cannot live in registers: the element's register would be
// another array's or another value's. No array of this attempt is then placed in registers.
void KeepArraysInMemoryIfPastTheirEnd(SCSimplifyContext& context, u32 k, const ConstantVector& index) {
  const SCInst* const access = context.Inst();
  if (!access->Is(IrOp::LoadArray, IrOp::StoreArray) || k != kArrayIndexSrc) return;
  const SCInstOperand& array = ArrayOperand(access);
  const RegType type = array.def ? array.def->DstType() : array.regType;
  const i32 number = array.def ? array.def->Dst().regNum : array.regNum;
  if (type != RegType::Array) return;

  SCShaderUnit& unit = context.Unit();
  const i64 size = number >= 0 && u32(number) < unit.arrays.size() ? unit.arrays[u32(number)].size : 0;
  const i64 element = i32(index.values[kX]);
  if (element < 0 || element > size - 1) unit.Compiler().Retry().Settings().promoteScratchArrays = false;
}

void ReadLiteralInstead(SCSimplifyContext& context, u32 k) {
  SCInst* const inst = context.Inst();
  const SCInst* const def = inst->GetSrcDef(k);
  if (!def || !def->IsFlaggedTypeDst()) return;
  const ChannelSet usage = inst->GetSrcChannelUsage(k);
  if (usage.Empty()) return;
  // Most sources are not constants, and the first position read tells, before the resource and the sampler are
  // looked for. Without modifiers, reading a value makes no constant that the table lacks, so asking at one position
  // first leaves the table as the full question would.
  const auto isResourceOrSampler = [&] {
    return i32(k) == inst->GetResourceSrcIndex() || i32(k) == inst->GetSamplerSrcIndex();
  };
  // The resource and the sampler were never asked for: the question numbers nothing only where the definition has
  // its values already, which checked builds confirm.
  if constexpr (kCheckedBuild) {
    if (!inst->HasSrcModifier(k) && isResourceOrSampler() && !context.Numbering().IsNumbered(def)) {
      context.Unit().Compiler().Fail(SCError::Internal,
                                     "the question for a constant would number a resource or sampler");
    }
  }
  if (!inst->HasSrcModifier(k) && !context.SrcConstant(k, usage.First())) return;
  if (isResourceOrSampler()) return;
  const ConstantVector constants = GetSrcConstants(context, k, usage);
  if (constants.known != usage) return;

  const SCInstOperand before = context.Src(k);
  inst->SetOperandFrom(k, context.Literal(constants));
  if (!SCTarget::IsSrcLegal(inst, k, inst->GetSrcDef(k), false, false) ||
      !SCTarget::IsSrcSwizzleLegal(inst, k, inst->GetSwizzle(k))) {
    inst->SetOperandFrom(k, before);
    return;
  }
  KeepArraysInMemoryIfPastTheirEnd(context, k, constants);
}

// Where floats must be exact, a class that includes zero does not tell the sign bit.
void DropIdleModifiers(SCSimplifyContext& context, u32 k) {
  SCInstOperand& src = context.Inst()->Operand(k);
  if (GetDirectSourceNumberKind(context.Inst(), k) != NumberKind::Float) return;
  const bool abs = std::exchange(src.abs, false), neg = std::exchange(src.neg, false);

  bool isPositive = true, isNegative = true, isZero = !context.IsExact();
  for (const u32 position : context.Inst()->GetSrcChannelUsage(k)) {
    const SignClass sign = context.SrcClasses(k, position).sign;
    isPositive &=
        sign == SignClass::Positive || (!context.IsExact() && IsOneOf(sign, SignClass::Zero, SignClass::NonNegative));
    isNegative &= sign == SignClass::Negative;
    isZero &= sign == SignClass::Zero;
  }
  // -0 == 0, and -|x| == x if x < 0
  if (isZero || (isNegative && abs && neg)) return;
  // |x| == x if x > 0
  src.abs = abs && !isPositive;
  src.neg = neg;
}

}  // namespace

void SimplifySrcModifiers(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (!MayRewrite(context)) return;
  const bool takesLiterals = TakesLiterals(inst);
  for (const u32 k : OperandIndices{1, std::min(inst->GetNumFixedSrcs(), inst->GetNumSrcsBeforeExtra())}) {
    if (takesLiterals) ReadLiteralInstead(context, k);
    if (inst->HasSrcModifier(k)) DropIdleModifiers(context, k);
  }
}

}  // namespace qor::sc

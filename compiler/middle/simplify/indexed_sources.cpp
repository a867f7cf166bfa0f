// Indexed accesses to inputs and outputs whose index turns out to be a constant.
#include "compiler/ir/evaluate.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "compiler/middle/simplify/source_queries.h"

namespace qor::sc {
namespace {

bool IsIndexedInputAccess(const SCInst* access) {
  return access && access->DstType() == RegType::InputIndexed && access->IsIndexRegDst();
}

// The register that an access reaches, if that is known.
std::optional<i32> FindIndexedRegister(SCValueNumbering& numbering, SCInst* access) {
  if (!IsIndexedInputAccess(access)) return std::nullopt;
  const std::optional<u32> index = SCSimplifyContext(numbering, access).SrcConstant(1, kX);
  if (!index) return std::nullopt;
  const SecondaryResultPayload form = access->SecondaryResult();
  const IrOp conversion = form.isIntegerIndex ? IrOp::Mov : form.roundsIndex ? IrOp::FToIRound : IrOp::FToIFloor;
  return i32(access->indexBase + *Evaluate(conversion, *index));
}

// The second source of the access lists the inputs that it can reach. An index out of range reads the first. Out of
// line: nearly every source is turned away before it, and then needs no frame for it.
[[gnu::noinline]] void ResolveIndexedInput(SCSimplifyContext& context, u32 k) {
  SCInst* const inst = context.Inst();
  SCInst* const access = inst->GetSrcDef(k);
  const std::optional<i32> number = FindIndexedRegister(context.Numbering(), access);
  const SCInst* const list = number ? access->GetSrcDef(2) : nullptr;
  if (!list || !list->Is(IrOp::InputList) || list->numSrcs == 0) return;

  u32 entry = 1;
  for (const u32 i : list->Srcs()) {
    if (list->GetSrcDef(i)->Dst().regNum == *number) entry = i;
  }
  SCInstOperand& src = inst->Operand(k);
  src = {.def = list->GetSrcDef(entry),
         .swizzle = ComposeSwizzle(list->GetSwizzle(entry), src.swizzle),
         .abs = src.abs,
         .neg = src.neg};
}

// The instruction is the new value of one output that the write may hit: what was written, or what it held before.
void ResolveIndexedOutput(SCSimplifyContext& context) {
  const SCInst* const output = context.Inst();
  const SCInst* const write = output->GetSrcDef(1);
  if (write->DstType() != RegType::OutputIndexed || !output->HasExtraSrc()) return;
  const std::optional<i32> number = FindIndexedRegister(context.Numbering(), write->GetSrcDef(2));
  if (!number || write->HasExtraState()) return;
  const bool isHit = *number == i32(output->indexBase);
  context.ReplaceWith(IrOp::Mov, {isHit ? write->Operand(1) : context.Read(output->GetExtraSrcDef())});
  context.Inst()->Clear(InstFlag::Slotless | InstFlag::WritesNothing);
}

}  // namespace

void ResolveIndexedSrcs(SCSimplifyContext& context) {
  const SCInst* const inst = context.Inst();
  if (!MayRewrite(context)) return;
  if (inst->ReadsIndexedOutput()) return ResolveIndexedOutput(context);
  for (const u32 k : inst->FixedSrcs()) {
    if (IsIndexedInputAccess(inst->GetSrcDef(k))) ResolveIndexedInput(context, k);
  }
}

}  // namespace qor::sc

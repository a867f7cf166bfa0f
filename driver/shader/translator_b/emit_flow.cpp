// Control flow that tests a condition, and barriers.
#include "driver/shader/translator_b/emitters.h"

namespace qor::translator {
namespace {

// DXBC keeps the sense of the test in a bit of the instruction, while here each sense is an opcode
// of its own, so a row pairs the two.
struct ConditionalForm {
  DxbcOp dxbc;
  IlOp onZero, onNonZero;
};

constexpr ConditionalForm kForms[] = {
    {DxbcOp::If, IlOp::IfZero, IlOp::IfNonZero},
    {DxbcOp::BreakC, IlOp::BreakZero, IlOp::BreakNonZero},
    {DxbcOp::ContinueC, IlOp::ContinueZero, IlOp::ContinueNonZero},
    {DxbcOp::RetC, IlOp::RetZero, IlOp::RetNonZero},
    {DxbcOp::CallC, IlOp::CallZero, IlOp::CallNonZero},
    {DxbcOp::Discard, IlOp::DiscardZero, IlOp::DiscardNonZero},
};

}  // namespace

void EmitConditional(DxbcConversionContext& context, const DxbcInst& inst) {
  // The result of the search is dereferenced unchecked, so an opcode sent here must have a row in
  // kForms.
  const ConditionalForm& form = *std::ranges::find(kForms, inst.opcode, &ConditionalForm::dxbc);
  IlInst record(inst.Get(dxbc::opcode_token::kTestsNonZero) ? form.onNonZero : form.onZero);
  record.Src(TranslateSrcOperand(context, inst[0]));
  // A call also names its target, which goes in as a plain number after the condition, not as a
  // source operand.
  if (inst.opcode == DxbcOp::CallC) record.Word(inst[1].Register());
  context.Write(record);
}

void EmitSync(DxbcConversionContext& context, const DxbcInst& inst) {
  using namespace dxbc::opcode_token;
  // Any nonzero value of the UAV field sets the same single flag, so the record does not tell
  // those values apart.
  context.Write(IlInst(IlOp::Sync)
                    .Control(il::sync::kThreads(inst.Get(kSyncThreads)) |
                             il::sync::kSharedMemory(inst.Get(kSyncSharedMemory)) |
                             il::sync::kUavMemory(inst.Get(kSyncUavMemory) != 0)));
}

}  // namespace qor::translator

// The wave's active mask read into a register: two moves in an ALU clause of their own, inside a push and the pop
// after the clause, so that every lane of the wave, active or not, takes the value.
#include "compiler/core/compiler.h"
#include "compiler/grouped/emission/code_generator.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The mask's low half goes to x, its high half to y.
constexpr grouped::AluSelector kMaskHalves[] = {grouped::AluSelector::ActiveMaskLow,
                                                grouped::AluSelector::ActiveMaskHigh};

}  // namespace

void SCCodeGeneratorClassic::VisitSpecialValues(SCInst& inst) {
  const i32 reg = DestRegisterOf(inst);
  if (reg < 0) compiler_.Fail(SCError::Internal, "the active mask read into no register");
  CloseClause();
  ForgetSlotRegisters();

  // The push lands past the clause, whose pop-after undoes it.
  const u32 push = EmitPushWord(false);
  fields_.Set(Cf()[push], WordField::CfPixelStageFlag, 1);
  fields_.Set(Cf()[push], WordField::CfAddress, push + 2);

  for (u32 half = 0; half < std::size(kMaskHalves); ++half) {
    SCWord word = 0;
    fields_.Set(word, WordField::AluSrc0Select, u32(kMaskHalves[half]));
    fields_.Set(word, WordField::AluDstReg, u32(reg));
    fields_.Set(word, WordField::AluDstChan, half);
    fields_.Set(word, WordField::AluWriteFlag, 1);
    fields_.Set(word, WordField::AluOpcode, HwOpcodeOf(IrOp::Mov));
    fields_.Set(word, WordField::AluLast, half + 1 == std::size(kMaskHalves));
    Alu().push_back(word);
  }
  NoteRegister(reg);
  stackDepth -= i32(StackUnits().push);
  pushDepth -= i32(StackUnits().push);

  SCWord clause = 0;
  fields_.Set(clause, WordField::CfAluCode, u32(grouped::AluClauseCode::PopAfter));
  fields_.Set(clause, WordField::CfAluAddress, u32(aluWordBase));
  fields_.Set(clause, WordField::CfAluCount, std::size(kMaskHalves) - 1);
  fields_.Set(clause, WordField::CfBarrier, 1);
  fields_.Set(clause, WordField::CfAnyBlockFlag, inst.Has(InstFlag::Collected) || anyBlockFlag_);
  aluWordBase += std::size(kMaskHalves);
  AppendCf(clause);
  ++stats_.aluClauseCount;
  ++aluGroupTotal;
}

}  // namespace qor::sc

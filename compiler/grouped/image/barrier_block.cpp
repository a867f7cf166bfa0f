// A barrier of the threads of a group. Where a group has more waves than run at once, the waves take turns through
// a counter in a register: each wave in turn counts itself in and loops until all have, so that no wave passes the
// barrier before the group's last one reaches it.
#include <cstring>

#include "compiler/core/compiler.h"
#include "compiler/grouped/image/program_builder.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// Index modes of the counter's relative reads and writes: by the loop index when the group's waves do not all run
// at once, else by the wave's own index.
constexpr u32 kIndexByLoop = 6;
constexpr u32 kIndexByWave = 5;
constexpr u32 kPredicateSelect = 3;
constexpr u32 kCounterBankSwizzle = 5;
constexpr u32 kZero = u32(grouped::AluSelector::Zero);
constexpr u32 kOne = u32(grouped::AluSelector::One);
constexpr u32 kLiteral = u32(grouped::AluSelector::Literal);

// The barrier opcodes whose instruction carries a payload word.
bool HasBarrierPayload(IrOp op) { return op == IrOp::Fence || op == IrOp::ReadClock || op == IrOp::ReadRealTime; }

}  // namespace

u32 SCClassicProgramBuilder::AluCodeOf(IrOp op) const {
  const grouped::CodeRow* const row = grouped::FindCodeForMiddleOpcode(ToUnderlying(op));
  if (!row || row->unit != grouped::CodeUnit::Alu)
    compiler_.Fail(SCError::Unsupported, "an ALU operation without a code");
  return row->code;
}

u64 SCClassicProgramBuilder::AluWord(IrOp op, std::initializer_list<std::pair<WordField, u32>> fields) const {
  u64 word = 0;
  SetField(word, WordField::AluOpcode, encoding_, AluCodeOf(op));
  for (const auto& [field, value] : fields) SetField(word, field, encoding_, value);
  return word;
}

void SCClassicProgramBuilder::PushAccounting() {
  stackDepth += i32(units_.push);
  pushDepth += i32(units_.push);
  maxStackDepth = std::max(maxStackDepth, baseStackDepth + stackDepth);
  maxLocalStackDepth = std::max(maxLocalStackDepth, stackDepth);
  maxExtraStackUnits = std::max(maxExtraStackUnits, i32(units_.extraOutsideLoop));
}

u64 SCClassicProgramBuilder::AluClauseWord(AluClauseCode code, u32 words) {
  u64 clause = 0;
  SetCf(clause, WordField::CfAluCode, u32(code));
  SetCf(clause, WordField::CfAluAddress, u32(aluWordBase));
  SetCf(clause, WordField::CfAluCount, words - 1);
  SetCf(clause, WordField::CfBarrier, 1);
  aluWordBase += i32(words);
  return clause;
}

void SCClassicProgramBuilder::EmitBarrierBlock(SCBarrierBlock& block) {
  using enum WordField;
  SCInst& barrier = *block.barrier;
  CloseClause();
  ForgetSlotRegisters();
  // Both clock reads are selected as one instruction. The meeting sequence below would take the timer's selects for
  // the registers of its counter, and a real-time read would leave its destination unwritten.
  if (barrier.Has(OpTrait::Timer)) {
    EmitInst(barrier);
    CloseGroup();
    return;
  }
  u32 payload = 0;
  std::memcpy(&payload, barrier.payload.data(), sizeof payload);
  if (HasBarrierPayload(barrier.Opcode()) && payload != 0) EmitInst(barrier);

  const u32 wave = target_.GetWaveSize();
  const i32 wavesPerGroup = i32(DivRoundUp(compiler_.Unit().compute.Shape().Product(), wave));
  const bool takesTurns = wavesPerGroup < ComputeResidentWaves();
  const u32 x = EncodeAluSourceSelector(barrier, 1, kX);
  const u32 y = EncodeAluSourceSelector(barrier, 1, kY);
  const u32 z = EncodeAluSourceSelector(barrier, 1, kZ);
  const u32 loop = LoopConstantIndex();
  const u32 counter = target_.GetReservedRegistersA();
  const u32 index = takesTurns ? kIndexByLoop : kIndexByWave;
  SCArenaVector<u64>& alu = main_.alu;

  // The first clause pushes the lanes whose z is set and jumps past the whole barrier when there are none.
  alu.push_back(AluWord(IrOp::Op213, {{AluSrc0Select, z},
                                      {AluSrc0Chan, 2},
                                      {AluSrc1Select, kZero},
                                      {AluUpdatePred, 1},
                                      {AluUpdateExec, 1},
                                      {AluLast, 1}}));
  ++groupSizeHistogram[0];
  PushAccounting();
  AppendCf(AluClauseWord(AluClauseCode::PushBefore, 1));
  u64 skip = PlainWord(CfCode::Jump);
  SetCf(skip, CfPopCount, 1);
  SetCf(skip, CfAddress, CfCount() + 8);
  AppendCf(skip);
  PushAccounting();
  u64 push = PlainWord(CfCode::Push);
  SetCf(push, CfAddress, CfCount() + 1);
  AppendCf(push);

  const u64 turn = AluWord(IrOp::Op190, {{AluSrc0Select, y}, {AluSrc0Chan, 1}, {AluSrc1Select, kZero}, {AluLast, 1}});
  if (takesTurns) alu.push_back(turn);
  alu.push_back(AluWord(IrOp::Not, {{AluWriteFlag, 1},
                                    {AluDstReg, x},
                                    {AluSrc0Select, counter},
                                    {AluSrc0Rel, 1},
                                    {AluIndexMode, index},
                                    {AluSrc1Select, kZero},
                                    {AluBankSwizzle, kCounterBankSwizzle}}));
  alu.push_back(AluWord(IrOp::Op92, {{AluWriteFlag, 1},
                                     {AluDstReg, counter},
                                     {AluDstRel, 1},
                                     {AluDstChan, 1},
                                     {AluIndexMode, index},
                                     {AluSrc0Select, counter},
                                     {AluSrc0Rel, 1},
                                     {AluSrc0Chan, 1},
                                     {AluSrc1Select, kOne},
                                     {AluSrc1Chan, 1},
                                     {AluBankSwizzle, kCounterBankSwizzle},
                                     {AluUpdatePred, 1},
                                     {AluUpdateExec, 1},
                                     {AluLast, 1}}));
  alu.push_back(AluWord(IrOp::Mov, {{AluWriteFlag, 1},
                                    {AluDstReg, counter},
                                    {AluDstRel, 1},
                                    {AluIndexMode, index},
                                    {AluSrc0Select, x},
                                    {AluSrc1Select, kZero},
                                    {AluPredSel, kPredicateSelect}}));
  alu.push_back(AluWord(IrOp::Mov, {{AluWriteFlag, 1},
                                    {AluDstReg, counter},
                                    {AluDstRel, 1},
                                    {AluDstChan, 1},
                                    {AluIndexMode, index},
                                    {AluSrc0Select, kLiteral},
                                    {AluSrc1Select, kZero},
                                    {AluPredSel, kPredicateSelect},
                                    {AluLast, 1}}));
  alu.push_back(FloatBits(float(wavesPerGroup)));
  alu.push_back(AluWord(IrOp::Mov, {{AluWriteFlag, 1}, {AluDstReg, x}, {AluSrc0Select, x}, {AluLast, 1}}));
  AppendCf(AluClauseWord(AluClauseCode::Clause, takesTurns ? 7 : 6));

  u64 otherwise = PlainWord(CfCode::Else);
  SetCf(otherwise, CfAddress, CfCount() + 4);
  AppendCf(otherwise);
  NoteLoopPush(units_.loop);
  u64 start = PlainWord(CfCode::LoopStartConstant);
  SetCf(start, CfConditionConstant, loop);
  SetCf(start, CfAddress, CfCount() + 3);
  AppendCf(start);

  // Inside the loop: the wave breaks out once the counter has reached its x.
  if (takesTurns) alu.push_back(turn);
  alu.push_back(AluWord(IrOp::Op216, {{AluIndexMode, index},
                                      {AluSrc0Select, counter},
                                      {AluSrc0Rel, 1},
                                      {AluSrc1Select, x},
                                      {AluBankSwizzle, kCounterBankSwizzle},
                                      {AluUpdatePred, 1},
                                      {AluUpdateExec, 1},
                                      {AluLast, 1}}));
  AppendCf(AluClauseWord(AluClauseCode::BreakAfter, takesTurns ? 2 : 1));
  stackDepth -= i32(units_.loop);
  u64 end = PlainWord(CfCode::LoopEnd);
  SetCf(end, CfConditionConstant, loop);
  SetCf(end, CfAddress, CfCount() - 1);
  AppendCf(end);
  stackDepth -= i32(2 * units_.push);
  pushDepth -= i32(2 * units_.push);
  u64 pop = PlainWord(CfCode::Pop);
  SetCf(pop, CfPopCount, 2);
  SetCf(pop, CfAddress, CfCount() + 1);
  AppendCf(pop);
}

}  // namespace qor::sc

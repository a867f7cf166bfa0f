// The walk that renames, numbers and simplifies: what it records of the unit, and the constants that it writes where
// they enter a loop.
#include "compiler/cfg/binding/binding.h"
#include "compiler/ir/unit/block_kinds.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr std::string_view kNumbering = "BuildSsaAndNumberValues";

u32 CountInsts(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) count += block->CountInsts();
  return count;
}

// The size of the function is the numbering's guess of its values; the pass arena takes chunks as before afterwards.
TEST(SsaWalk, TheEntryHoldsTheSizeOfItsFunction) {
  Program program;
  program.Emit(IAdd, program.R(1), {program.Input(0), {program.Input(1), kYYYY}});
  program.Emit(IMul, program.R(2), {program.R(1), program.R(1)});
  program.Output(program.R(2));
  program.EndMain();
  CleanupBlocks(program.unit);
  const u32 insts = CountInsts(program.unit);
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(program.unit.Entry()->GetInstCount(), insts);
  EXPECT_EQ(program.compiler->PassArena().MinChunkPayload(), SCArena::kMinChunkPayload);
}

// A move that goes in favour of the value it copies leaves its mark of being needed on that value.
TEST(SsaWalk, AForwardedMovePassesItsNeedToTheValue) {
  for (const bool isNeeded : {false, true}) {
    Program program;
    SCInst* const sum = program.Emit(IAdd, program.R(1), {program.Input(0), {program.Input(1), kYYYY}});
    SCInst* const move = program.Emit(Mov, program.R(2), {program.R(1)});
    move->Set(InstFlag::Needed, isNeeded);
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    EXPECT_FALSE(move->IsLive());
    EXPECT_EQ(sum->Has(InstFlag::Needed), isNeeded);
  }
}

// What a register defined before the program runs holds stays behind its move; any other value goes in its place,
// whether the renaming names it or not.
TEST(SsaWalk, AMoveGoesUnlessItCopiesARegisterDefinedBeforeTheProgram) {
  const std::pair<RegType, bool> rows[] = {
      {RegType::Temp, true}, {RegType::FloatConst, false}, {RegType::UserData, true}};
  for (const auto& [type, isForwarded] : rows) {
    SCOPED_TRACE(int(type));
    Program program;
    SCIlSymbol* const value = program.build.Symbol(type, 3);
    SCInst* const def = program.build.AppendTo(program.unit.Entry(), program.build.NewInst(IrOp::RegisterInput, value));
    SCInst* const move = program.Emit(Mov, program.R(2), {value});
    SCInst* const output = program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    EXPECT_EQ(output->GetSrcDef(1), isForwarded ? def : move) << PrintUnit(program.unit);
  }
}

// A negated constant is read as the negated literal: the sign of a 64-bit value is in its high word, that of a half
// in bit 15.
TEST(SsaWalk, ModifiersOfAConstantGoIntoTheLiteralByTheSizeOfWhatIsRead) {
  struct Row {
    IrOp op;
    u32 bits;
    u32 x, y;  // What the positions read afterwards.
  };
  const Row rows[] = {
      {FAdd, FloatBits(2.0f), 0xC0000000, 0xC0000000},
      {DAdd, 0x40000000, 0x40000000, 0xC0000000},
      {HAdd, 0x4000, 0xC000, 0xC000},
  };
  for (const Row& row : rows) {
    Program program;
    SCIlSource constant = IntLiteral(row.bits);
    constant.neg = true;
    SCInst* const add = program.Emit(row.op, program.R(1), {program.Input(0), constant});
    program.Output(program.R(1));
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering)) << PrintInst(add);
    ASSERT_TRUE(add->IsLive() && add->Is(row.op)) << PrintUnit(program.unit);
    // The constant comes first.
    EXPECT_FALSE(add->HasSrcModifier(1)) << PrintInst(add);
    EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kX)), IntLiteral(row.x)) << PrintInst(add);
    EXPECT_EQ(add->GetSrcLiteral(1, ChannelSet::Of(kY)), IntLiteral(row.y)) << PrintInst(add);
  }
}

// How the body of the loop below comes to its footer.
enum class BodyEnd {
  Falls,         // The footer's one predecessor is the end of the body.
  MayContinue,   // A continue before the end: the footer merges the two.
  EndsContinue,  // Only a continue goes round.
};

// r2 = 7 at the head of the body, and the test of the break after it: the constant that goes round the back edge is
// written again where the body comes to the footer, or in the footer where it merges a continue, not carried there in
// a register. Without value simplification it is carried, and so is a constant that a hardware register holds.
TEST(SsaWalk, AConstantThatGoesRoundALoopIsWrittenOnTheBackEdge) {
  struct Row {
    bool simplifies;
    bool isInRegister;
    BodyEnd end;
  };
  const Row rows[] = {
      {true, false, BodyEnd::Falls},       {false, false, BodyEnd::Falls},       {true, true, BodyEnd::Falls},
      {true, false, BodyEnd::MayContinue}, {false, false, BodyEnd::MayContinue}, {true, false, BodyEnd::EndsContinue},
      {true, true, BodyEnd::EndsContinue},
  };
  for (const auto [simplifies, isInRegister, end] : rows) {
    SCOPED_TRACE(testing::Message() << simplifies << isInRegister << int(end));
    Program program;
    program.compiler->Options().Set(Option::SimplifyValues, simplifies);
    program.Emit(Mov, program.R(2), {program.Input(1)});
    program.Emit(Mov, program.R(3), {program.Input(0)});
    SCLoopHeaderBlock* const loop = program.build.OpenLoop();
    program.Emit(IAdd, program.R(3), {program.R(3), program.R(2)});
    program.Emit(Mov, program.R(2), {IntLiteral(7)})->Set(InstFlag::TargetDstReg, isInRegister);
    program.If(SCIlSource(program.R(3)));
    program.build.BreakLoop();
    program.build.CloseIf();
    if (end != BodyEnd::Falls) {
      program.If(SCIlSource(program.Input(4)));
      program.build.ContinueLoop();
      program.build.CloseIf();
    }
    if (end == BodyEnd::MayContinue) program.Emit(IAdd, program.R(3), {program.R(3), IntLiteral(1)});
    if (end == BodyEnd::EndsContinue) program.build.BreakLoop();
    program.build.CloseLoop();
    program.Output(program.R(3));
    program.EndMain();
    BindPartialWrites(program.unit);
    // -3 + 3 goes round once, with one added where there is no continue; then 7 is added and the loop is left.
    const u32 continues = end == BodyEnd::EndsContinue;
    const auto input = [&](u32 number, u32) { return number == 0 ? u32(-3) : number == 4 ? continues : 3u; };
    const u32 result = end == BodyEnd::MayContinue ? 8u : 7u;
    ASSERT_EQ(Interpreter(input).Run(program.unit)[0], result);
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    EXPECT_EQ(Interpreter(input).Run(program.unit)[0], result);

    const SCBlock* const latch = end == BodyEnd::Falls ? loop->footer->preds[0] : loop->footer;
    u32 constantsInLatch = 0;
    for (const SCInst* const inst : latch->Insts()) {
      constantsInLatch += inst->Is(Mov) && inst->GetSrcLiteral(1, kChannelsX) == IntLiteral(7);
    }
    EXPECT_EQ(constantsInLatch, simplifies && !isInRegister ? 1u : 0u) << PrintUnit(program.unit);
  }
}

// Constants in two channels of a register that goes round the back edge are written there by a move each, the second
// keeping what the first wrote and the first the register's other channels: the phi reads the second, and every move
// is read.
TEST(SsaWalk, ConstantsInTwoChannelsGoRoundALoopInAMoveEach) {
  Program program;
  program.Emit(Mov, program.R(2), {program.Input(1)});
  program.Emit(Mov, program.R(3), {program.Input(0)});
  SCLoopHeaderBlock* const loop = program.build.OpenLoop();
  program.Emit(IAdd, program.R(3), {program.R(3), program.R(2)});
  program.Emit(Mov, {program.R(2), kChannelsX}, {IntLiteral(7)});
  program.Emit(Mov, {program.R(2), ChannelSet::Of(kY)}, {IntLiteral(8)});
  program.If(SCIlSource(program.R(3)));
  program.build.BreakLoop();
  program.build.CloseIf();
  program.build.CloseLoop();
  program.Output(program.R(3));
  program.EndMain();
  BindPartialWrites(program.unit);
  // -3 + 3 goes round once; then 7, 8 and the 3s are added and the loop is left.
  const auto input = [](u32 number, u32) { return number == 0 ? u32(-3) : 3u; };
  const std::vector<u32> result{7, 8, 3, 3};
  ASSERT_EQ(Interpreter(input).Run(program.unit), result);
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(Interpreter(input).Run(program.unit), result);

  const SCBlock* const latch = loop->footer->preds[0];
  std::vector<const SCInst*> constantMoves;
  for (const SCInst* const inst : latch->Insts()) {
    if (inst->Is(Mov) && inst->GetSrcDef(1) && inst->GetSrcDef(1)->IsLiteral()) constantMoves.push_back(inst);
  }
  ASSERT_EQ(constantMoves.size(), 2u) << PrintUnit(program.unit);
  EXPECT_EQ(constantMoves[0]->WrittenChannels(), kChannelsX) << PrintUnit(program.unit);
  EXPECT_EQ(constantMoves[1]->WrittenChannels(), ChannelSet::Of(kY)) << PrintUnit(program.unit);
  EXPECT_EQ(constantMoves[1]->GetExtraSrcDef(), constantMoves[0]) << PrintUnit(program.unit);
  ASSERT_TRUE(constantMoves[0]->GetExtraSrcDef()) << PrintUnit(program.unit);
  EXPECT_FALSE(constantMoves[0]->GetExtraSrcDef()->IsLiteral()) << PrintUnit(program.unit);
  bool isReadByAPhi = false;
  for (const SCInst* const phi : loop->Insts()) {
    if (!phi->IsPhi()) break;
    for (const u32 k : phi->Srcs()) isReadByAPhi |= phi->GetSrcDef(k) == constantMoves[1];
  }
  EXPECT_TRUE(isReadByAPhi) << PrintUnit(program.unit);
}

// A phi at the head of a loop is a value of its own while its back edge is not known: r3 * 2 at the head of the body is
// not r3 * 2 before the loop, which reads what r3 was on entry, and the body's product is not merged into the earlier
// one.
TEST(SsaWalk, AValueAtTheHeadOfALoopIsNotTakenForItsValueOnEntry) {
  Program program;
  program.Emit(Mov, program.R(3), {program.Input(0)});
  program.Emit(IMul, program.R(5), {program.R(3), IntLiteral(2)});
  program.Emit(Mov, program.R(4), {IntLiteral(0)});
  program.Emit(Mov, program.R(6), {IntLiteral(0)});
  program.build.OpenLoop();
  program.Emit(IMul, program.R(4), {program.R(3), IntLiteral(2)});
  program.Emit(IAdd, program.R(3), {program.R(3), IntLiteral(1)});
  program.Emit(IEq, program.R(6), {program.R(3), IntLiteral(3)});
  program.If(SCIlSource(program.R(6)));
  program.build.BreakLoop();
  program.build.CloseIf();
  program.build.CloseLoop();
  program.Output(program.R(4));
  program.Output(program.R(5));
  program.EndMain();
  BindPartialWrites(program.unit);
  // The last round starts with r3 = 2.
  const auto input = [](u32, u32) { return 0u; };
  const std::vector<u32> result{4, 4, 4, 4, 0, 0, 0, 0};
  ASSERT_EQ(Interpreter(input).Run(program.unit), result);
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(Interpreter(input).Run(program.unit), result) << PrintUnit(program.unit);
  // Each product is a shift by now.
  EXPECT_EQ(program.Count(Shl), 2u) << PrintUnit(program.unit);
}

}  // namespace
}  // namespace qor::sc

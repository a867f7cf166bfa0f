// SSA destruction: the copies on each edge do what the phis did, also where they exchange values.
#include "compiler/middle/ssa/leave_ssa.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

u32 CountPhiCopies(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->Has(InstFlag::PhiCopy);
  }
  return count;
}

TEST(LeaveSsa, KeepsTheResultsOfRandomPrograms) {
  u32 copies = 0;
  for (u32 seed = 0; seed < 300; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_TRUE(KeepsResults(program.unit,
                             [&] { ASSERT_EQ(program.compiler->Try([&] { LeaveSsa(program.unit); }), SCError::None); }))
        << "seed " << seed;
    EXPECT_FALSE(program.unit.IsSsaForm());
    EXPECT_EQ(program.unit.phiCopies, CountPhiCopies(program.unit)) << "seed " << seed;
    copies += CountPhiCopies(program.unit);
  }
  EXPECT_GT(copies, 0u);
}

// r0 and r1 change places on every round of a loop, whole or in x alone: the back edge needs a temporary.
TEST(LeaveSsa, AnExchangeOnAnEdgeGoesThroughATemporary) {
  for (const ChannelSet exchanged : {kAllChannels, kChannelsX}) {
    SCOPED_TRACE(exchanged == kAllChannels ? "whole registers" : "x alone");
    Program program(SCStage::Compute, 14);
    SCIlTranslationContext& build = program.build;
    // Of registers that hold nothing else.
    program.Input(5);
    program.Emit(IrOp::IAdd, {program.R(0), exchanged}, {program.R(5), program.R(5)});
    program.Emit(IrOp::ISub, {program.R(1), exchanged}, {program.R(5), IntLiteral(1)});
    program.OpenLoopOfRounds(3);
    program.Emit(IrOp::Mov, {program.R(2), exchanged}, {program.R(0)});
    program.Emit(IrOp::Mov, {program.R(0), exchanged}, {program.R(1)});
    program.Emit(IrOp::Mov, {program.R(1), exchanged}, {program.R(2)});
    build.CloseLoop();
    program.Output(program.R(0), exchanged);
    program.Output(program.R(1), exchanged);
    ASSERT_TRUE(program.RunMiddleEnd());
    // Where the moves of parts stay, the phis are made to read each other on the back edge.
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (SCInst* const phi : block->Insts()) {
        if (!phi->IsPhi() || phi->numSrcs != 2) continue;
        const SCInst* const move = phi->GetSrcDef(2);
        if (move->Is(IrOp::Mov) && move->GetSrcDef(1)->IsPhi()) phi->SetSrcDef(2, move->GetSrcDef(1));
      }
    }
    const u32 before = CountPhiCopies(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit, [&] { LeaveSsa(program.unit); }));
    // A temporary is a register that no value names: its number is one of the compiler's temporaries, below zero,
    // where a value's register is its own id.
    const auto isTemporary = [](const SCInst* inst) {
      return inst->Has(InstFlag::PhiCopy) && !inst->Has(InstFlag::TargetDstReg) && inst->Dst().regNum < 0;
    };
    u32 temporaries = 0;
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        temporaries += isTemporary(inst);
        if (inst->Has(InstFlag::PhiCopy) && !isTemporary(inst)) {
          EXPECT_GE(inst->Dst().regNum, 0);
        }
      }
    }
    EXPECT_EQ(before, 0u);
    EXPECT_GE(temporaries, 1u) << PrintUnit(program.unit);
    // The temporary is written whole, each channel of the value where it has one and else its first.
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!isTemporary(inst)) continue;
        EXPECT_EQ(inst->Dst().regType, RegType::Temp);
        EXPECT_EQ(inst->WrittenChannels(), kAllChannels) << PrintUnit(program.unit);
        const Swizzle expected = exchanged == kAllChannels ? Swizzle::Identity() : Swizzle::Replicate(kX);
        EXPECT_EQ(inst->GetSwizzle(1), expected) << PrintUnit(program.unit);
      }
    }
    EXPECT_EQ(program.unit.phiCopyTemporaries, temporaries);
    EXPECT_EQ(program.unit.phiCopies, CountPhiCopies(program.unit));
  }
}

// Two calls of one subroutine that reads r0, which each sets before its call: the entry's phi takes r0 from each call,
// and each call block ends with the copy of its own value into the phi's register.
TEST(LeaveSsa, EachCallCopiesItsValueIntoThePhiOfTheSubroutinesEntry) {
  Program program(SCStage::Compute, 14);
  SCIlTranslationContext& build = program.build;
  program.Input(1);
  auto* const entry = program.unit.NewBlock<SCSubrEntryBlock>(0);
  for (const u32 value : {5u, 9u}) {
    program.Emit(IrOp::Mov, {program.R(0)}, {IntLiteral(value)});
    auto* const call = program.unit.NewBlock<SCCallBlock>(0);
    call->callee = entry;
    entry->callers.push_back(call);
    build.ContinueIn(call);
    build.NewSimpleBlock();
    program.Output(program.R(1));
  }
  program.EndMain();
  build.ContinueIn(entry);
  build.NewSimpleBlock();
  program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), program.R(1)});
  build.ContinueIn(entry->exit = program.unit.NewBlock<SCSubrExitBlock>(entry));
  ASSERT_TRUE(program.RunMiddleEnd());

  // What each call hands the entry's phis, by the call's place among the entry's callers.
  std::vector<std::vector<std::pair<const SCInst*, const SCInst*>>> expected(entry->callers.size());
  for (SCInst* const phi : entry->Insts()) {
    if (!phi->IsPhi() || !phi->IsLive()) continue;
    for (u32 i = 0; i < entry->callers.size(); ++i) {
      const SCInst* const value = phi->GetSrcDef(i + 1);
      if (value && value != phi && value->IsFlaggedTypeDst()) expected[i].emplace_back(phi, value);
    }
  }
  ASSERT_FALSE(expected[0].empty()) << PrintUnit(program.unit);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { LeaveSsa(program.unit); }));
  for (u32 i = 0; i < entry->callers.size(); ++i) {
    std::vector<std::pair<const SCInst*, const SCInst*>> copied;
    for (const SCInst* const inst : EdgeCodeBlock(entry->callers[i])->Insts()) {
      if (!inst->Has(InstFlag::PhiCopy)) continue;
      for (const auto& [phi, value] : expected[i]) {
        if (inst->Dst().regNum == phi->Dst().regNum && inst->GetSrcDef(1) == value) copied.emplace_back(phi, value);
      }
    }
    const auto byPhi = [](const auto& a, const auto& b) { return a.first->Id() < b.first->Id(); };
    std::ranges::sort(copied, byPhi);
    std::ranges::sort(expected[i], byPhi);
    EXPECT_EQ(copied, expected[i]) << "call " << i << "\n" << PrintUnit(program.unit);
  }
}

// A phi of a loop's header that takes its own value back on the back edge needs no copy there; the other phi of the
// header still gets its copy.
TEST(LeaveSsa, APhiThatTakesItsOwnValueBackGetsNoCopy) {
  Program program(SCStage::Compute, 14);
  SCIlTranslationContext& build = program.build;
  program.Input(0);
  program.Input(1);
  program.OpenLoopOfRounds(3);
  program.Emit(IrOp::IAdd, {program.R(0)}, {program.R(0), IntLiteral(1)});
  program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(1), IntLiteral(2)});
  build.CloseLoop();
  program.Output(program.R(0));
  program.Output(program.R(1));
  ASSERT_TRUE(program.RunMiddleEnd());
  std::vector<SCInst*> phis;
  for (const SCBlock* const block : program.unit.Blocks()) {
    if (!block->IsLoopHeader()) continue;
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsPhi() && inst->IsLive() && inst->WrittenChannels() == kAllChannels) phis.push_back(inst);
    }
  }
  ASSERT_EQ(phis.size(), 2u) << PrintUnit(program.unit);
  SCInst* const kept = phis[0];
  kept->SetSrcDef(2, kept);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { LeaveSsa(program.unit); }));
  const SCBlock* const backEdge = EdgeCodeBlock(kept->Block()->GetPred(1));
  u32 intoKept = 0, intoOther = 0;
  for (const SCInst* const inst : backEdge->Insts()) {
    if (!inst->Has(InstFlag::PhiCopy)) continue;
    intoKept += inst->Dst().regNum == kept->Dst().regNum;
    intoOther += inst->Dst().regNum == phis[1]->Dst().regNum;
  }
  EXPECT_EQ(intoKept, 0u) << PrintUnit(program.unit);
  EXPECT_EQ(intoOther, 1u) << PrintUnit(program.unit);
}

// Every assignment of three registers from three, on each round of a loop: permutations, chains, in which a copy can
// go only once the one that reads its register went, and fan-outs. The copies on the back edge do what the phis did.
TEST(LeaveSsa, EveryParallelCopyOfThreeRegistersKeepsItsValues) {
  constexpr i32 kRegisters = 3;
  for (u32 map = 0; map < 27; ++map) {
    const std::array<i32, kRegisters> from = {i32(map % 3), i32(map / 3 % 3), i32(map / 9)};
    SCOPED_TRACE(testing::Message() << from[0] << from[1] << from[2]);
    Program program(SCStage::Compute, 14);
    SCIlTranslationContext& build = program.build;
    for (i32 r = 0; r < kRegisters; ++r) program.Input(r);
    program.OpenLoopOfRounds(3);
    for (i32 r = 0; r < kRegisters; ++r) program.Emit(IrOp::Mov, {program.R(10 + r)}, {program.R(from[r])});
    for (i32 r = 0; r < kRegisters; ++r) program.Emit(IrOp::Mov, {program.R(r)}, {program.R(10 + r)});
    build.CloseLoop();
    for (i32 r = 0; r < kRegisters; ++r) program.Output(program.R(r));
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_TRUE(KeepsResults(
        program.unit, [&] { ASSERT_EQ(program.compiler->Try([&] { LeaveSsa(program.unit); }), SCError::None); }));
  }
}

// r5 is first written inside the loop: on the edge into the loop its phi takes an undefined value, which no copy
// moves, while the back edge still moves what the round wrote.
TEST(LeaveSsa, AnUndefinedValueIsNotCopiedIntoAPhi) {
  Program program(SCStage::Compute, 14);
  SCIlTranslationContext& build = program.build;
  program.Input(0);
  program.OpenLoopOfRounds(3);
  program.Emit(IrOp::IAdd, {program.R(5)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::Mov, {program.R(0)}, {program.R(5)});
  build.CloseLoop();
  program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  u32 undefinedOperands = 0;
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsPhi() || !inst->IsLive()) continue;
      for (u32 src = 1; src <= inst->numSrcs; ++src) {
        const SCInst* const def = inst->GetSrcDef(src);
        undefinedOperands += def && def->Opcode() == IrOp::Undefined;
      }
    }
  }
  ASSERT_GT(undefinedOperands, 0u) << PrintUnit(program.unit);
  ASSERT_EQ(program.compiler->Try([&] { LeaveSsa(program.unit); }), SCError::None);
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Has(InstFlag::PhiCopy)) continue;
      EXPECT_NE(inst->GetSrcDef(1)->Opcode(), IrOp::Undefined) << PrintUnit(program.unit);
    }
  }
  EXPECT_GT(CountPhiCopies(program.unit), 0u);
  EXPECT_EQ(program.unit.phiCopies, CountPhiCopies(program.unit));
}

// A store in a loop makes the state of the memory a phi of the loop's header: no register holds that state, and no
// copy moves it, while the loads after the loop still read what the last round stored.
TEST(LeaveSsa, TheStateOfAMemoryIsNotCopiedIntoAPhi) {
  Program program(SCStage::Compute, 14);
  SCIlTranslationContext& build = program.build;
  SCIlSymbol* const array = build.Symbol(RegType::Array, 0);
  program.Input(0);
  program.OpenLoopOfRounds(3);
  program.Emit(IrOp::IAdd, {program.R(0)}, {program.R(0), IntLiteral(1)});
  SCInst* const store = build.NewInst(IrOp::StoreArray, {array, kAllChannels}, {program.R(0), IntLiteral(16)});
  store->AppendSrc(array);
  build.Append(store);
  build.CloseLoop();
  program.Emit(IrOp::LoadArray, program.R(1), {array, IntLiteral(16)});
  program.Output(program.R(1));
  ASSERT_TRUE(program.RunMiddleEnd());
  u32 memoryPhis = 0;
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) memoryPhis += inst->IsPhi() && inst->DstType() == RegType::Array;
  }
  ASSERT_GT(memoryPhis, 0u) << PrintUnit(program.unit);
  ASSERT_TRUE(KeepsResults(program.unit, [&] { LeaveSsa(program.unit); }));
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      EXPECT_FALSE(inst->Has(InstFlag::PhiCopy) && inst->DstType() == RegType::Array) << PrintUnit(program.unit);
    }
  }
}

}  // namespace
}  // namespace qor::sc

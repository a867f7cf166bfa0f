// The earlier generations' optimiser keeps what programs compute, does the rewrites its options ask for, and leaves
// the unit without user lists.
#include "compiler/middle/optimizer_passes.h"

#include "tests/compiler/middle/loops/counted_loop_programs.h"

namespace qor::sc {
namespace {

class RecordedHooks : public SCOptimizerHooks {
 public:
  void AfterComputeNumbering(SCShaderUnit& /*unit*/) override { calls.push_back("compute"); }
  void AfterOptimization(SCShaderUnit& /*unit*/) override { calls.push_back("optimization"); }
  void BeforePixelIfConversion(SCCompiler& /*compiler*/) override { calls.push_back("pixel"); }
  bool SupportsIndexedResources() const override { return true; }
  void VisitInst(SCInst* /*inst*/, SCShaderUnit& /*unit*/) override {}
  bool RewriteUse(SCInst* /*user*/, u32 /*k*/, SCInst* /*def*/, SCShaderUnit& /*unit*/) override { return false; }

  std::vector<std::string> calls;
};

// The options that the optimiser reads, each off unless it is listed.
void ChooseOptions(Program& program, std::initializer_list<Option> on) {
  for (const Option option : {Option::BranchCodeMotion, Option::RemoveTrivialPhis, Option::LoopInduction,
                              Option::UnrollAfterNumbering, Option::IfConversion, Option::GlobalCodeMotion}) {
    program.compiler->Options().Clear(option);
  }
  for (const Option option : on) program.compiler->Options().Set(option);
}

testing::AssertionResult OptimizesKeepingResults(Program& program, RecordedHooks& hooks) {
  if (testing::AssertionResult built = program.RunMiddleEnd(); !built) return built;
  program.unit.flags.Set(UnitFlag::KeepsUses);
  if (testing::AssertionResult kept = KeepsResults(
          program.unit,
          [&] {
            ASSERT_EQ(program.compiler->Try([&] { RunOptimizerPasses(program.unit, hooks); }), SCError::None)
                << program.compiler->LastFailure();
            ASSERT_EQ(VerifyUnit(program.unit), "");
          });
      !kept) {
    return kept;
  }
  if (program.unit.KeepsUses()) return testing::AssertionFailure() << "the unit still keeps user lists";
  return testing::AssertionSuccess();
}

u32 Count(const SCShaderUnit& unit, bool (*test)(const SCBlock*)) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) count += test(block);
  return count;
}
bool IsIf(const SCBlock* block) { return block->IsIfHeader(); }
bool IsRepeatLoop(const SCBlock* block) {
  const auto* const loop = block->As<SCLoopHeaderBlock>();
  return loop && loop->isRepeat;
}

TEST(OptimizerPasses, KeepTheResultsOfRandomPrograms) {
  for (u32 seed = 0; seed < 200; ++seed) {
    Program program(seed % 2 ? SCStage::Pixel : SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ChooseOptions(program, {Option::BranchCodeMotion, Option::RemoveTrivialPhis, Option::LoopInduction,
                            Option::UnrollAfterNumbering, Option::IfConversion, Option::GlobalCodeMotion});
    RecordedHooks hooks;
    ASSERT_TRUE(OptimizesKeepingResults(program, hooks)) << "seed " << seed;
  }
}

// The second numbering run starts from the program as the first left it and keeps what the programs compute; without
// the first it does not run.
TEST(OptimizerPasses, NumberValuesASecondTimeOnlyAfterTheFirst) {
  for (u32 seed = 0; seed < 40; ++seed) {
    std::array<std::string, 2> printed;
    for (const bool second : {false, true}) {
      Program program(seed % 2 ? SCStage::Pixel : SCStage::Compute, 14);
      RandomProgramWriter(program, seed).Run();
      ChooseOptions(program, {Option::LoopInduction, Option::IfConversion});
      program.compiler->Options().Set(Option::SecondValueNumbering, second);
      RecordedHooks hooks;
      ASSERT_TRUE(OptimizesKeepingResults(program, hooks)) << "seed " << seed;
      printed[second] = PrintUnit(program.unit);
    }
    EXPECT_EQ(printed[0], printed[1]) << "seed " << seed;
    Program program(seed % 2 ? SCStage::Pixel : SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ChooseOptions(program, {Option::BranchCodeMotion, Option::LoopInduction});
    program.compiler->Options().Set(Option::SecondValueNumbering);
    RecordedHooks hooks;
    ASSERT_TRUE(OptimizesKeepingResults(program, hooks)) << "seed " << seed << ", numbered twice";
  }
}

TEST(OptimizerPasses, CallTheTargetsHooksByStage) {
  const struct {
    SCStage stage;
    bool numbersValues;
    std::vector<std::string> calls;
  } cases[] = {
      {SCStage::Compute, false, {"optimization"}},
      {SCStage::Compute, true, {"compute", "optimization"}},
      {SCStage::Pixel, true, {"optimization", "pixel"}},
      {SCStage::Vertex, false, {"optimization"}},
  };
  for (const auto& c : cases) {
    Program program(c.stage, 14);
    program.Input(0);
    program.Emit(IrOp::IAdd, {program.R(1)}, {program.R(0), IntLiteral(1)});
    program.Output(program.R(1));
    ChooseOptions(program, {});
    program.compiler->Options().Set(Option::BranchCodeMotion, c.numbersValues);
    RecordedHooks hooks;
    ASSERT_TRUE(OptimizesKeepingResults(program, hooks));
    EXPECT_EQ(hooks.calls, c.calls) << u32(c.stage) << " " << c.numbersValues;
  }
}

// acc = acc * 3 + i for i from 0 to 9, and then r3 = r2 != 0 ? acc : r1.
void BuildCountedLoopAndChoice(Program& program) {
  for (const i32 number : {0, 1, 2}) program.Input(number);
  program.Emit(IrOp::Mov, {program.R(4), kChannelsX}, {{program.R(0), kXXXX}});
  const SCIlSource i = OpenCountedLoop(program, 5, kX, 0, 10);
  program.Emit(IrOp::IMul, {program.R(4), kChannelsX}, {{program.R(4), kXXXX}, IntLiteral(3)});
  program.Emit(IrOp::IAdd, {program.R(4), kChannelsX}, {{program.R(4), kXXXX}, i});
  CloseCountedLoop(program, i, 1);
  program.If(program.R(2), Condition::NonZero);
  program.Emit(IrOp::Mov, {program.R(3), kChannelsX}, {{program.R(4), kXXXX}});
  program.build.OpenElse();
  program.Emit(IrOp::Mov, {program.R(3), kChannelsX}, {{program.R(1), kXXXX}});
  program.build.CloseIf();
  program.Output({program.R(3), kXXXX}, kChannelsX);
}

// The loop that the counting makes is unrolled only where the loops in SSA form may be.
TEST(OptimizerPasses, CountLoopsAndConvertIfsOnlyWithTheirOptions) {
  const struct {
    std::initializer_list<Option> on;
    u32 repeatLoops;
    u32 ifs;
  } cases[] = {
      {{}, 0, 2},
      {{Option::LoopInduction}, 1, 1},  // The break's if goes with the loop's test.
      {{Option::IfConversion}, 0, 1},
      {{Option::LoopInduction, Option::IfConversion, Option::GlobalCodeMotion}, 1, 0},
      {{Option::LoopInduction, Option::UnrollMachineLoops}, 0, 1},
      {{Option::LoopInduction, Option::UnrollMachineLoops, Option::IfConversion}, 0, 0},
  };
  for (const auto& c : cases) {
    Program program(SCStage::Compute, 14);
    BuildCountedLoopAndChoice(program);
    program.compiler->Options().Clear(Option::UnrollMachineLoops);
    ChooseOptions(program, c.on);
    RecordedHooks hooks;
    ASSERT_TRUE(OptimizesKeepingResults(program, hooks));
    EXPECT_EQ(Count(program.unit, IsRepeatLoop), c.repeatLoops) << PrintUnit(program.unit);
    EXPECT_EQ(Count(program.unit, IsIf), c.ifs) << PrintUnit(program.unit);
    if (std::ranges::find(c.on, Option::LoopInduction) == c.on.end()) continue;
    for (const SCBlock* block = program.unit.Exit(); block; block = block->idom) {
      EXPECT_TRUE(block->flags.Has(BlockFlag::AlwaysExecuted)) << block->Id();
    }
  }
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// Normalises the addresses of a program that the middle end has numbered, and checks that its results stay.
void NormalizeKeepingResults(Program& program) {
  ASSERT_TRUE(KeepsResults(program.unit, [&] {
    ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
        << program.compiler->LastFailure();
  }));
}

// Numbers a program without simplification, lets `held` stand in a hardware register and normalises the addresses;
// answers the address that the program's one data-share read then takes.
const SCInst* AddressOfTheReadNormalized(Program& program, SCInst* held) {
  program.compiler->Options().Clear(Option::SimplifyValues);
  if (!program.RunMiddleEnd()) return nullptr;
  held->Set(InstFlag::TargetDstReg);
  EXPECT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
      << program.compiler->LastFailure();
  const std::vector<SCInst*> reads = program.Find(IrOp::LdsRead);
  EXPECT_EQ(reads.size(), 1u) << PrintUnit(program.unit);
  return reads.size() == 1 ? reads[0]->GetSrcDef(1) : nullptr;
}

// An index of the data share known to be narrow, as a clamped one is: its products may take the fast multiply.
SCIlSource NarrowIndex(Program& program) {
  return program.build.ComputeScalar(IrOp::And, {SCIlSource(program.Input(0), kYYYY), IntLiteral(0xFFFF)});
}

// Reads of the data share at (i + d) * 12, numbered without simplification: the unit-wide normalisation rebuilds each
// address as the scaled index plus the constant, and the programs compute what they did.
TEST(OptimizerPasses, MemoryAddressesAreRebuiltWithTheConstantLast) {
  Program program;
  SCIlTranslationContext& build = program.build;
  const SCIlSource index = NarrowIndex(program);
  for (u32 i = 0; i < 6; ++i)
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(12 * i), IntLiteral(100 + i)});
  for (u32 distance = 1; distance < 4; ++distance) {
    const SCIlSource element = build.ComputeScalar(
        IrOp::IMul, {build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(distance)}), IntLiteral(12)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
  }
  program.compiler->Options().Clear(Option::SimplifyValues);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_EQ(program.Count(IrOp::IMul24), 0u) << PrintUnit(program.unit);
  ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
  u32 rebuilt = 0;
  for (const SCBlock* const block : program.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Is(IrOp::LdsRead)) continue;
      const SCInst* const address = inst->GetSrcDef(1);
      ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
      rebuilt += address->GetSrcDef(1) && address->GetSrcDef(1)->Is(IrOp::IMul24);
    }
  }
  EXPECT_EQ(rebuilt, 3u) << PrintUnit(program.unit);
}

// The accesses of a block are taken from the last to the first: each scaled base goes right after the base, so the
// first read's shift ends up first and the last read's product after it.
TEST(OptimizerPasses, MemoryAddressesAreRebuiltFromTheLastAccessToTheFirst) {
  Program program;
  SCIlTranslationContext& build = program.build;
  const SCIlSource index = NarrowIndex(program);
  for (u32 i = 0; i < 8; ++i)
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(4 * i), IntLiteral(100 + i)});
  for (const auto& [distance, scale] : {std::pair{1u, 4u}, std::pair{1u, 12u}}) {
    const SCIlSource element = build.ComputeScalar(
        IrOp::IMul, {build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(distance)}), IntLiteral(scale)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
  }
  program.compiler->Options().Clear(Option::SimplifyValues);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
  const std::vector<SCInst*> bases = program.Find(IrOp::And);
  ASSERT_EQ(bases.size(), 1u) << PrintUnit(program.unit);
  const SCInst* const first = bases[0]->Next();
  EXPECT_TRUE(first->Is(IrOp::Shl) && first->GetSrcDef(1) == bases[0]) << PrintUnit(program.unit);
  EXPECT_TRUE(first->Next()->Is(IrOp::IMul24) && first->Next()->GetSrcDef(1) == bases[0]) << PrintUnit(program.unit);
}

// (i + 1) * 12 wraps around to 4 for i = 0x2AAAAAAA, which 24 bits of i + 1 would scale to 0xFC000004: an index of
// no known bound keeps the exact multiply, and reads what it did.
TEST(OptimizerPasses, AWideIndexOfTheDataShareKeepsItsExactProduct) {
  for (const bool isNarrow : {false, true}) {
    SCOPED_TRACE(isNarrow ? "narrow" : "wide");
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(4), IntLiteral(77)});
    const SCIlSource index = isNarrow ? NarrowIndex(program) : SCIlSource(program.Input(0), kYYYY);
    const SCIlSource element =
        build.ComputeScalar(IrOp::IMul, {build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(1)}), IntLiteral(12)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    Machine machine = RandomMachine(0, program.unit);
    machine.registerInput = [](u32, u32) { return 0x2AAAAAAAu; };
    const Outcome before = RunOn(program.unit, machine);
    ASSERT_TRUE(before.refusal.empty()) << Describe(before);
    ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
        << program.compiler->LastFailure();
    EXPECT_EQ(RunOn(program.unit, machine), before)
        << Describe(RunOn(program.unit, machine)) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(IrOp::IMul24), isNarrow ? 1u : 0u) << PrintUnit(program.unit);
  }
}

// An OR adds its constant only where the shifted value leaves those bits clear: ((i << 2) | 3) + 4 reads i * 4 + 7,
// and ((i << 1) | 3) + 4 is left as it stands, however far the sum goes on.
TEST(OptimizerPasses, AnAddressWhoseOrOverlapsItsConstantIsLeftAsItStands) {
  for (const u32 shift : {1u, 2u}) {
    SCOPED_TRACE(shift);
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource index(program.Input(0), kYYYY);
    const SCIlSource bits =
        build.ComputeScalar(IrOp::Or, {build.ComputeScalar(IrOp::Shl, {index, IntLiteral(shift)}), IntLiteral(3)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {build.ComputeScalar(IrOp::IAdd, {bits, IntLiteral(4)})}));
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    const std::vector<SCInst*> reads = program.Find(IrOp::LdsRead);
    ASSERT_EQ(reads.size(), 1u);
    const SCInst* const before = reads[0]->GetSrcDef(1);
    ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
    const SCInst* const address = reads[0]->GetSrcDef(1);
    if (shift == 1) {
      EXPECT_EQ(address, before) << PrintUnit(program.unit);
    } else {
      ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
      EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(7)) << PrintUnit(program.unit);
      EXPECT_TRUE(address->GetSrcDef(1)->Is(IrOp::Shl)) << PrintUnit(program.unit);
    }
  }
}

// A read of the data share at (i + 5) * 12 + 8 is rebuilt as i * 12 + 68; where a hardware register holds i + 5, the
// walk stops at it: the register's value is scaled right after it is made, and 8 added.
TEST(OptimizerPasses, AnAddressWalkStopsAtAValueInAHardwareRegister) {
  for (const bool isFixed : {false, true}) {
    SCOPED_TRACE(isFixed ? "in a hardware register" : "a value");
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource index = NarrowIndex(program);
    const SCIlSource moved = build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(5)});
    SCInst* const fixed = moved.symbol->GetFirstDef();
    const SCIlSource element =
        build.ComputeScalar(IrOp::IAdd, {build.ComputeScalar(IrOp::IMul, {moved, IntLiteral(12)}), IntLiteral(8)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    if (isFixed) fixed->Set(InstFlag::TargetDstReg);
    ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
    const std::vector<SCInst*> reads = program.Find(IrOp::LdsRead);
    ASSERT_EQ(reads.size(), 1u);
    const SCInst* const address = reads[0]->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(isFixed ? 8 : 68)) << PrintUnit(program.unit);
    const SCInst* const scaled = address->GetSrcDef(1);
    ASSERT_TRUE(scaled && scaled->Is(IrOp::IMul24)) << PrintUnit(program.unit);
    EXPECT_EQ(scaled->GetSrcLiteral(2, kChannelsX), IntLiteral(12));
    if (isFixed) {
      EXPECT_EQ(scaled->GetSrcDef(1), fixed) << PrintUnit(program.unit);
      EXPECT_EQ(scaled->Prev(), fixed) << PrintUnit(program.unit);
    } else {
      EXPECT_TRUE(scaled->GetSrcDef(1)->Is(IrOp::And)) << PrintUnit(program.unit);
    }
  }
}

// A hardware register holds i, and the data share is read at (i + 5) * 12 + 8 or at (i + 5) + 8: the walk goes into
// the sum and ends at i, so that the address is i scaled right after it is made, or a copy of i made there, plus 68
// or 13.
TEST(OptimizerPasses, ASumOfAValueInAHardwareRegisterEndsTheWalkAtTheValue) {
  for (const bool isScaled : {true, false}) {
    SCOPED_TRACE(isScaled ? "scaled" : "unscaled");
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource index = NarrowIndex(program);
    SCInst* const fixed = index.symbol->GetFirstDef();
    const SCIlSource moved = build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(5)});
    const SCIlSource scaled = isScaled ? build.ComputeScalar(IrOp::IMul, {moved, IntLiteral(12)}) : moved;
    const SCIlSource element = build.ComputeScalar(IrOp::IAdd, {scaled, IntLiteral(8)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    fixed->Set(InstFlag::TargetDstReg);
    ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
    const std::vector<SCInst*> reads = program.Find(IrOp::LdsRead);
    ASSERT_EQ(reads.size(), 1u);
    const SCInst* const address = reads[0]->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(isScaled ? 68 : 13)) << PrintUnit(program.unit);
    const SCInst* const base = address->GetSrcDef(1);
    ASSERT_TRUE(base && base->Is(isScaled ? IrOp::IMul24 : IrOp::Mov)) << PrintUnit(program.unit);
    EXPECT_EQ(base->GetSrcDef(1), fixed) << PrintUnit(program.unit);
    EXPECT_EQ(base->Prev(), fixed) << PrintUnit(program.unit);
  }
}

// A read of the data share at (3 * 4) * 2 + 8 or (3 + 4) * 2 + 8, numbered without simplification: a literal is no
// base, and the walk ends at the product or the sum of two, which is scaled where it is made. Nothing joins the
// literals of the entry block.
TEST(OptimizerPasses, AnAddressTermOfTwoLiteralsIsTheBase) {
  for (const IrOp op : {IrOp::IMul, IrOp::IAdd}) {
    SCOPED_TRACE(u32(op));
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource term = build.ComputeScalar(op, {IntLiteral(3), IntLiteral(4)});
    const SCIlSource scaled = build.ComputeScalar(IrOp::IMul, {term, IntLiteral(2)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {build.ComputeScalar(IrOp::IAdd, {scaled, IntLiteral(8)})}));
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
    for (const SCInst* const inst : program.unit.Entry()->Insts()) {
      EXPECT_TRUE(inst->IsLiteral()) << PrintUnit(program.unit);
    }
    const std::vector<SCInst*> reads = program.Find(IrOp::LdsRead);
    ASSERT_EQ(reads.size(), 1u);
    const SCInst* const address = reads[0]->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(8)) << PrintUnit(program.unit);
    const SCInst* const base = address->GetSrcDef(1);
    ASSERT_TRUE(base && base->Is(IrOp::Shl)) << PrintUnit(program.unit);
    EXPECT_TRUE(base->GetSrcDef(1)->Is(op)) << PrintUnit(program.unit);
  }
}

// A store to the element ((i << 2) + 12) >> 2 where a hardware register holds i: the element is i + 3, and i is read
// through a copy made right after it.
TEST(OptimizerPasses, AStoresAddressIsRebuiltFromACopyOfAValueInAHardwareRegister) {
  Program program;
  SCIlTranslationContext& build = program.build;
  const SCIlSource index = build.ComputeScalar(IrOp::And, {program.Input(0), IntLiteral(0xFF)});
  SCInst* const fixed = index.symbol->GetFirstDef();
  const SCIlSource bytes =
      build.ComputeScalar(IrOp::IAdd, {build.ComputeScalar(IrOp::Shl, {index, IntLiteral(2)}), IntLiteral(12)});
  const SCIlSource element = build.ComputeScalar(IrOp::UShr, {bytes, IntLiteral(2)});
  SCInst* const store = build.Emit(IrOp::UavStore, build.Symbol(RegType::Uav), {program.R(0), element});
  program.compiler->Options().Clear(Option::SimplifyValues);
  ASSERT_TRUE(program.RunMiddleEnd());
  fixed->Set(InstFlag::TargetDstReg);
  ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
      << program.compiler->LastFailure();
  const SCInst* address = store->GetSrcDef(2);
  while (address && address->Is(IrOp::Mov) && address->HasExtraSrc()) address = address->GetExtraSrcDef();
  ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
  EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(3)) << PrintUnit(program.unit);
  const SCInst* const copy = address->GetSrcDef(1);
  ASSERT_TRUE(copy && copy->Is(IrOp::Mov) && copy->GetSrcDef(1) == fixed) << PrintUnit(program.unit);
  EXPECT_EQ(copy->Prev(), fixed) << PrintUnit(program.unit);
}

// A read of a view at the element ((i << 2) + 12) >> 2 counts bytes as a store does: the unit-wide normalisation
// rebuilds it as i + 3, and the read gives what it gave. So it is when an index chooses the view.
TEST(OptimizerPasses, AViewReadsAddressIsRebuiltAsAnElement) {
  for (const bool isIndexed : {false, true}) {
    SCOPED_TRACE(isIndexed ? "indexed" : "direct");
    Program program;
    SCIlTranslationContext& build = program.build;
    SCIlSymbol* const view = build.Symbol(RegType::Uav, 0);
    program.unit.uavs.At(0).kind = ResourceKind::Raw;
    program.unit.uavs.At(1).kind = ResourceKind::Raw;
    const SCIlSource index = build.ComputeScalar(IrOp::And, {program.Input(0), IntLiteral(0xFF)});
    const SCIlSource bytes =
        build.ComputeScalar(IrOp::IAdd, {build.ComputeScalar(IrOp::Shl, {index, IntLiteral(2)}), IntLiteral(12)});
    const SCIlSource element = build.ComputeScalar(IrOp::UShr, {bytes, IntLiteral(2)});
    SCInst* const load = isIndexed
                             ? build.NewInst(IrOp::UavLoad, {program.R(4), kChannelsX}, {view, element, IntLiteral(1)})
                             : build.NewInst(IrOp::UavLoad, {program.R(4), kChannelsX}, {view, element});
    load->SetResourceSlot(0);
    load->Uav().isIndexed = isIndexed;
    build.Append(load);
    program.Output({program.R(4), kXXXX}, kChannelsX);
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_EQ(load->GetNumFixedSrcs(), isIndexed ? 3u : 2u);
    ASSERT_TRUE(load->GetSrcDef(2)->Is(IrOp::UShr)) << PrintUnit(program.unit);
    // The test machine does not choose views at run time.
    if (isIndexed) {
      ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None);
      EXPECT_EQ(VerifyUnit(program.unit), "");
    } else {
      ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));
    }
    // The channel x of the address, past the moves that give it its other channels.
    const SCInst* address = load->GetSrcDef(2);
    while (address && address->Is(IrOp::Mov) && address->HasExtraSrc()) address = address->GetExtraSrcDef();
    while (address && address->Is(IrOp::Mov)) address = address->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(3)) << PrintUnit(program.unit);
    EXPECT_TRUE(address->GetSrcDef(1)->Is(IrOp::And)) << PrintUnit(program.unit);
  }
}

// Only moves and additions may stand between a store's element and the shift that makes it of the bytes: an element
// ((i << 2) + 12) >> 2 less 1 is left as it stands.
TEST(OptimizerPasses, AStoresElementLessAConstantIsLeftAsItStands) {
  Program program;
  SCIlTranslationContext& build = program.build;
  const SCIlSource index = build.ComputeScalar(IrOp::And, {program.Input(0), IntLiteral(0xFF)});
  const SCIlSource bytes =
      build.ComputeScalar(IrOp::IAdd, {build.ComputeScalar(IrOp::Shl, {index, IntLiteral(2)}), IntLiteral(12)});
  const SCIlSource element =
      build.ComputeScalar(IrOp::ISub, {build.ComputeScalar(IrOp::UShr, {bytes, IntLiteral(2)}), IntLiteral(1)});
  SCInst* const store = build.Emit(IrOp::UavStore, build.Symbol(RegType::Uav), {program.R(0), element});
  program.compiler->Options().Clear(Option::SimplifyValues);
  ASSERT_TRUE(program.RunMiddleEnd());
  const SCInst* const before = store->GetSrcDef(2);
  ASSERT_TRUE(before->Is(IrOp::ISub)) << PrintUnit(program.unit);
  ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
      << program.compiler->LastFailure();
  EXPECT_EQ(store->GetSrcDef(2), before) << PrintUnit(program.unit);
}

// A store to the element b >> 2 of a byte address b that scales i twice: each scaling, from the outer in, must keep
// the two low bits apart, a shift by at least two and a multiply of a scale below four or a multiple of it.
TEST(OptimizerPasses, AByteAddressScaledTwiceIsRebuiltOnlyWhereEachScalingKeepsTheShiftedBits) {
  struct Case {
    const char* name;
    IrOp inner;
    u32 innerFactor;
    IrOp outer;
    u32 outerFactor;
    bool isRebuilt;
  };
  const Case cases[] = {
      {"(i * 5) * 4 is i * 5 elements", IrOp::IMul, 5, IrOp::IMul, 4, true},
      {"(i * 4) * 5 has the scale 5 when 4 comes", IrOp::IMul, 4, IrOp::IMul, 5, false},
      {"(i << 1) << 2: the inner shift is by one", IrOp::Shl, 1, IrOp::Shl, 2, false},
      {"(i << 2) << 1: the outer shift is by one", IrOp::Shl, 2, IrOp::Shl, 1, false},
      {"(i << 3) * 3 is i * 6 elements", IrOp::Shl, 3, IrOp::IMul, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    SCIlTranslationContext& build = program.build;
    const SCIlSource index = build.ComputeScalar(IrOp::And, {program.Input(0), IntLiteral(0xFF)});
    const SCIlSource inner = build.ComputeScalar(c.inner, {index, IntLiteral(c.innerFactor)});
    const SCIlSource bytes = build.ComputeScalar(c.outer, {inner, IntLiteral(c.outerFactor)});
    const SCIlSource element = build.ComputeScalar(IrOp::UShr, {bytes, IntLiteral(2)});
    SCInst* const store = build.Emit(IrOp::UavStore, build.Symbol(RegType::Uav), {program.R(0), element});
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
        << program.compiler->LastFailure();
    EXPECT_EQ(!store->GetSrcDef(2)->Is(IrOp::UShr), c.isRebuilt) << PrintUnit(program.unit);
  }
}

// A program that reads the data share at (l + i) + 4, where l is loaded from a buffer into R2 and `makeIndex` makes i
// right after the load; gives the load.
template <class MakeIndex>
SCInst* ReadDataShareAtALoadPlusAnIndex(Program& program, MakeIndex makeIndex) {
  SCIlTranslationContext& build = program.build;
  build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
  SCInst* const load = program.Emit(IrOp::BufferLoad, program.R(2), {program.Input(0)});
  const SCIlSource index = makeIndex();
  const SCIlSource sum = build.ComputeScalar(IrOp::IAdd, {{program.R(2), kXXXX}, index});
  program.Output(build.ComputeScalar(IrOp::LdsRead, {build.ComputeScalar(IrOp::IAdd, {sum, IntLiteral(4)})}));
  return load;
}

// Runs the middle end, puts `inHardwareRegister`'s result in a hardware register and normalizes the addresses; gives
// the rebuilt sum that the one read adds 4 to, null where there is none (a failure is recorded).
const SCInst* RebuiltSumOfTheRead(Program& program, SCInst* inHardwareRegister) {
  program.compiler->Options().Clear(Option::SimplifyValues);
  if (!program.RunMiddleEnd()) {
    ADD_FAILURE() << "the middle end failed";
    return nullptr;
  }
  inHardwareRegister->Set(InstFlag::TargetDstReg);
  EXPECT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
      << program.compiler->LastFailure();
  const std::vector<SCInst*> reads = program.Find(IrOp::LdsRead);
  if (reads.size() != 1) {
    ADD_FAILURE() << reads.size() << " reads of the data share";
    return nullptr;
  }
  const SCInst* const address = reads[0]->GetSrcDef(1);
  if (!address || !address->Is(IrOp::IAdd) || address->GetSrcLiteral(2, kChannelsX) != IntLiteral(4)) {
    ADD_FAILURE() << "the read's address is no sum with 4\n" << PrintUnit(program.unit);
    return nullptr;
  }
  const SCInst* const rebuilt = address->GetSrcDef(1);
  EXPECT_TRUE(rebuilt && rebuilt->Is(IrOp::IAdd)) << PrintUnit(program.unit);
  return rebuilt && rebuilt->Is(IrOp::IAdd) ? rebuilt : nullptr;
}

// A read of the data share at (l + i) + 4, where l is loaded from a buffer into a hardware register: l is set aside,
// the address is rebuilt from i, and l is added from a copy made right after the load.
TEST(OptimizerPasses, ALoadedPartOfAnAddressInAHardwareRegisterIsAddedFromACopy) {
  Program program;
  SCInst* const load = ReadDataShareAtALoadPlusAnIndex(program, [&] { return SCIlSource(program.Input(1), kYYYY); });
  const SCInst* const rebuilt = RebuiltSumOfTheRead(program, load);
  ASSERT_TRUE(rebuilt && rebuilt->GetSrcDef(1)->Is(IrOp::RegisterInput)) << PrintUnit(program.unit);
  const SCInst* const copy = rebuilt->GetSrcDef(2);
  ASSERT_TRUE(copy && copy->Is(IrOp::Mov) && copy->GetSrcDef(1) == load) << PrintUnit(program.unit);
  EXPECT_EQ(copy->Prev(), load) << PrintUnit(program.unit);
}

// A read of the data share at (l + i) + 4, where l is loaded from a buffer and a hardware register holds i: l is set
// aside all the same, and i is read from a copy made right after it.
TEST(OptimizerPasses, ALoadedPartOfAnAddressIsSetAsideBesideAValueInAHardwareRegister) {
  Program program;
  SCInst* fixed = nullptr;
  SCInst* const load = ReadDataShareAtALoadPlusAnIndex(program, [&] {
    const SCIlSource index =
        program.build.ComputeScalar(IrOp::And, {SCIlSource(program.Input(1), kYYYY), IntLiteral(0xFF)});
    fixed = index.symbol->GetFirstDef();
    return index;
  });
  const SCInst* const rebuilt = RebuiltSumOfTheRead(program, fixed);
  ASSERT_TRUE(rebuilt);
  const SCInst* const copy = rebuilt->GetSrcDef(1);
  EXPECT_EQ(rebuilt->GetSrcDef(2), load) << PrintUnit(program.unit);
  ASSERT_TRUE(copy && copy->Is(IrOp::Mov) && copy->GetSrcDef(1) == fixed) << PrintUnit(program.unit);
  EXPECT_EQ(copy->Prev(), fixed) << PrintUnit(program.unit);
}

// A read of the data share at (l + i) - 4, where l is loaded from a buffer and a hardware register holds i: the
// subtraction ends the sum of the address, so nothing is set aside, and l + i is the base, read where it is.
TEST(OptimizerPasses, ALoadedPartOfAnAddressIsSetAsideOnlyFromItsSum) {
  Program program;
  SCIlTranslationContext& build = program.build;
  build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
  program.Emit(IrOp::BufferLoad, program.R(2), {program.Input(0)});
  const SCIlSource index = build.ComputeScalar(IrOp::And, {SCIlSource(program.Input(1), kYYYY), IntLiteral(0xFF)});
  SCInst* const fixed = index.symbol->GetFirstDef();
  const SCIlSource sum = build.ComputeScalar(IrOp::IAdd, {{program.R(2), kXXXX}, index});
  SCInst* const base = sum.symbol->GetFirstDef();
  program.Output(build.ComputeScalar(IrOp::LdsRead, {build.ComputeScalar(IrOp::ISub, {sum, IntLiteral(4)})}));
  const SCInst* const address = AddressOfTheReadNormalized(program, fixed);
  ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
  EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(u32(-4))) << PrintUnit(program.unit);
  EXPECT_EQ(address->GetSrcDef(1), base) << PrintUnit(program.unit);
  EXPECT_EQ(program.Count(IrOp::Mov), 0u) << "no copy of i\n" << PrintUnit(program.unit);
}

// A read of the data share at (h - 4) + 8, where a hardware register holds h: the subtraction leads into h all the
// same, so the address is h + 4, read where h is, without a copy; where h is i + 5 the walk goes on into it, and the
// address is i + 9.
TEST(OptimizerPasses, ASubtractionLeadsIntoAValueInAHardwareRegister) {
  for (const bool isSum : {false, true}) {
    SCOPED_TRACE(isSum ? "h = i + 5" : "h = i");
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource index = NarrowIndex(program);
    const SCIlSource held = isSum ? build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(5)}) : index;
    SCInst* const fixed = held.symbol->GetFirstDef();
    const SCIlSource less = build.ComputeScalar(IrOp::ISub, {held, IntLiteral(4)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {build.ComputeScalar(IrOp::IAdd, {less, IntLiteral(8)})}));
    const SCInst* const address = AddressOfTheReadNormalized(program, fixed);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    EXPECT_EQ(address->GetSrcLiteral(2, kChannelsX), IntLiteral(isSum ? 9 : 4)) << PrintUnit(program.unit);
    EXPECT_EQ(address->GetSrcDef(1), isSum ? index.symbol->GetFirstDef() : fixed) << PrintUnit(program.unit);
    EXPECT_EQ(program.Count(IrOp::Mov), 0u) << "no copy\n" << PrintUnit(program.unit);
  }
}

// A read of the data share at (i + 1) * 12 into x of a register takes what the register held as its last source:
// the numbering then leaves the address as it stands, and the unit-wide normalisation rebuilds it as the scaled index
// plus 12. A read into a value of its own has its address rebuilt while it is numbered.
TEST(OptimizerPasses, TheNumberingRebuildsOnlyAnAddressThatIsTheReadsLastSource) {
  for (const bool intoPart : {false, true}) {
    SCOPED_TRACE(intoPart ? "into part of a register" : "into a value of its own");
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource element = build.ComputeScalar(
        IrOp::IMul, {build.ComputeScalar(IrOp::IAdd, {NarrowIndex(program), IntLiteral(1)}), IntLiteral(12)});
    SCInst* read = nullptr;
    if (intoPart) {
      program.Emit(IrOp::Mov, {program.R(7), ChannelMask::Of(kY)}, {program.Input(1)});
      read = program.Emit(IrOp::LdsRead, {program.R(7), kChannelsX}, {element});
      program.Output(program.R(7), kChannelsXY);
    } else {
      const SCIlSource value = build.ComputeScalar(IrOp::LdsRead, {element});
      read = value.symbol->GetFirstDef();
      program.Output(value);
    }
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_EQ(read->HasExtraSrc(), intoPart) << PrintUnit(program.unit);
    const auto isRebuilt = [&] {
      const SCInst* const address = read->GetSrcDef(1);
      return address && address->Is(IrOp::IAdd) &&
             (address->GetSrcLiteral(1, kChannelsX) == IntLiteral(12) ||
              address->GetSrcLiteral(2, kChannelsX) == IntLiteral(12));
    };
    EXPECT_EQ(isRebuilt(), !intoPart) << PrintUnit(program.unit);
    ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
        << program.compiler->LastFailure();
    EXPECT_TRUE(isRebuilt()) << PrintUnit(program.unit);
  }
}

// The rebuilt address of an access that the at-use rewrites leave alone is left alone too: the scaled base and the
// addition take the access's mark, and the base keeps its own.
TEST(OptimizerPasses, ARebuiltAddressIsAsNeededAsItsAccess) {
  for (const bool needed : {false, true}) {
    SCOPED_TRACE(needed ? "needed" : "not needed");
    Program program;
    SCIlTranslationContext& build = program.build;
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(24), IntLiteral(7)});
    const SCIlSource index = NarrowIndex(program);
    const SCIlSource element =
        build.ComputeScalar(IrOp::IMul, {build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(1)}), IntLiteral(12)});
    const SCIlSource value = build.ComputeScalar(IrOp::LdsRead, {element});
    value.symbol->GetFirstDef()->Set(InstFlag::Needed, needed);
    program.Output(value);
    program.compiler->Options().Clear(Option::SimplifyValues);
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_EQ(program.compiler->Try([&] { NormalizeMemoryAddresses(program.unit); }), SCError::None)
        << program.compiler->LastFailure();
    const SCInst* read = nullptr;
    for (const SCBlock* const block : program.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->Is(IrOp::LdsRead)) read = inst;
      }
    }
    ASSERT_TRUE(read) << PrintUnit(program.unit);
    const SCInst* const address = read->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    const SCInst* const scaled = address->GetSrcDef(1);
    ASSERT_TRUE(scaled && scaled->Is(IrOp::IMul24)) << PrintUnit(program.unit);
    EXPECT_EQ(address->Has(InstFlag::Needed), needed);
    EXPECT_EQ(scaled->Has(InstFlag::Needed), needed);
    EXPECT_FALSE(scaled->GetSrcDef(1)->Has(InstFlag::Needed)) << "the base";
  }
}

// Reads of the data share at (i + d) * 12 in the two arms of an if and in a loop: the index scaled is computed once,
// beside the index, where every read of it shares it; only the additions of the constants stay with the reads.
TEST(OptimizerPasses, AScaledBaseOfAddressesIsComputedOnceBesideTheBase) {
  Program program;
  SCIlTranslationContext& build = program.build;
  for (u32 i = 0; i < 8; ++i)
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(12 * i), IntLiteral(100 + i)});
  const SCIlSource index = NarrowIndex(program);
  program.Input(1);
  const auto read = [&](u32 distance) {
    const SCIlSource element = build.ComputeScalar(
        IrOp::IMul, {build.ComputeScalar(IrOp::IAdd, {index, IntLiteral(distance)}), IntLiteral(12)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
  };
  program.If(program.R(1));
  read(1);
  build.OpenElse();
  read(2);
  build.CloseIf();
  program.OpenLoopOfRounds(3);
  read(3);
  build.CloseLoop();
  program.compiler->Options().Clear(Option::SimplifyValues);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));

  const SCInst* scaled = nullptr;
  u32 reads = 0;
  for (const SCInst* const inst : program.Find(IrOp::LdsRead)) {
    if (!inst->IsLive()) continue;
    ++reads;
    const SCInst* const address = inst->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd) && address->Block() == inst->Block()) << PrintUnit(program.unit);
    if (!scaled) scaled = address->GetSrcDef(1);
    EXPECT_EQ(address->GetSrcDef(1), scaled) << PrintUnit(program.unit);
  }
  EXPECT_EQ(reads, 3u);
  ASSERT_TRUE(scaled && scaled->Is(IrOp::IMul24)) << PrintUnit(program.unit);
  EXPECT_TRUE(scaled->GetSrcDef(1)->Is(IrOp::And)) << PrintUnit(program.unit);
  EXPECT_EQ(scaled->GetSrcDef(1)->Next(), scaled) << PrintUnit(program.unit);
}

// Normalizes the addresses of a program whose two LDS reads add a scaled phi to their offsets, keeping its results,
// and gives the one scaled base that both reads share and the phi that it scales. Nothing bounds a phi's value, so
// the product is the exact one.
void NormalizeSharedScaledPhi(Program& program, const SCInst*& scaled, const SCInst*& phi) {
  program.compiler->Options().Clear(Option::SimplifyValues);
  ASSERT_TRUE(program.RunMiddleEnd());
  ASSERT_NO_FATAL_FAILURE(NormalizeKeepingResults(program));

  std::vector<const SCInst*> bases;
  for (const SCInst* const inst : program.Find(IrOp::LdsRead)) {
    if (!inst->IsLive()) continue;
    const SCInst* const address = inst->GetSrcDef(1);
    ASSERT_TRUE(address && address->Is(IrOp::IAdd)) << PrintUnit(program.unit);
    bases.push_back(address->GetSrcDef(1));
  }
  ASSERT_EQ(bases.size(), 2u);
  EXPECT_EQ(bases[0], bases[1]) << PrintUnit(program.unit);
  ASSERT_TRUE(bases[0] && bases[0]->Is(IrOp::IMul)) << PrintUnit(program.unit);
  scaled = bases[0];
  phi = scaled->GetSrcDef(1);
  ASSERT_TRUE(phi && phi->IsPhi()) << PrintUnit(program.unit);
}

// A loop's counter as the base: its phi is in the loop's header, so the counter scaled is computed at the top of the
// loop's body, which every read in the loop follows.
TEST(OptimizerPasses, AScaledCounterOfALoopIsComputedAtTheTopOfItsBody) {
  Program program;
  SCIlTranslationContext& build = program.build;
  for (u32 i = 0; i < 8; ++i)
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(12 * i), IntLiteral(100 + i)});
  program.Input(1);
  SCIlSymbol* const counter = build.Compute(IrOp::Mov, kAllChannels, {IntLiteral(3)});
  SCIlSymbol* const sum = build.Compute(IrOp::Mov, kAllChannels, {IntLiteral(0)});
  build.OpenLoop();
  const auto read = [&](u32 distance) {
    const SCIlSource element = build.ComputeScalar(
        IrOp::IMul,
        {build.ComputeScalar(IrOp::IAdd, {SCIlSource(counter, kXXXX), IntLiteral(distance)}), IntLiteral(12)});
    program.Emit(IrOp::IAdd, {sum, kChannelsX}, {sum, build.ComputeScalar(IrOp::LdsRead, {element})});
  };
  program.If(program.R(1));
  read(1);
  build.OpenElse();
  read(2);
  build.CloseIf();
  program.Emit(IrOp::ISub, {counter, kChannelsX}, {counter, IntLiteral(1)});
  program.If(counter, Condition::Zero);
  build.BreakLoop();
  build.CloseIf();
  build.CloseLoop();
  program.Output(sum);
  const SCInst* scaled = nullptr;
  const SCInst* phi = nullptr;
  ASSERT_NO_FATAL_FAILURE(NormalizeSharedScaledPhi(program, scaled, phi));
  ASSERT_TRUE(phi->Block()->IsLoopHeader()) << PrintUnit(program.unit);
  EXPECT_EQ(scaled->Block(), phi->Block()->GetSucc(0)) << PrintUnit(program.unit);
  EXPECT_EQ(scaled->Prev(), scaled->Block()->BeginMarker()) << PrintUnit(program.unit);
}

// The base as a phi of an if's footer, which holds phis alone: the scaled base goes to the top of the block after it.
TEST(OptimizerPasses, AScaledPhiOfAnIfIsComputedInTheBlockAfterItsFooter) {
  Program program;
  SCIlTranslationContext& build = program.build;
  for (u32 i = 0; i < 8; ++i)
    build.Emit(IrOp::LdsWrite, build.Symbol(RegType::Lds), {IntLiteral(12 * i), IntLiteral(100 + i)});
  program.Input(0);
  program.Input(1);
  program.If(program.R(1));
  program.Emit(IrOp::LdsWrite, {build.Symbol(RegType::Lds), kChannelsX}, {IntLiteral(0), program.R(0)});
  program.Emit(IrOp::IAdd, {program.R(2), kChannelsX}, {SCIlSource(program.R(0), kXXXX), IntLiteral(1)});
  build.OpenElse();
  program.Emit(IrOp::And, {program.R(2), kChannelsX}, {SCIlSource(program.R(0), kYYYY), IntLiteral(3)});
  build.CloseIf();
  for (const u32 distance : {1u, 2u}) {
    const SCIlSource element = build.ComputeScalar(
        IrOp::IMul,
        {build.ComputeScalar(IrOp::IAdd, {SCIlSource(program.R(2), kXXXX), IntLiteral(distance)}), IntLiteral(12)});
    program.Output(build.ComputeScalar(IrOp::LdsRead, {element}));
  }
  const SCInst* scaled = nullptr;
  const SCInst* phi = nullptr;
  ASSERT_NO_FATAL_FAILURE(NormalizeSharedScaledPhi(program, scaled, phi));
  ASSERT_TRUE(phi->Block()->IsIfFooter()) << PrintUnit(program.unit);
  EXPECT_EQ(scaled->Block(), phi->Block()->FindSimpleOrExitSucc()) << PrintUnit(program.unit);
  EXPECT_EQ(scaled->Prev(), scaled->Block()->BeginMarker()) << PrintUnit(program.unit);
}

// Two set-ups of scratch arrays, and a load from one when `loads`: the set-ups stay while a load is left, else the
// last one goes with each call; a geometry shader keeps it among its roots.
TEST(OptimizerPasses, AScratchArraySetUpGoesOnceNothingLoadsFromIt) {
  for (const auto& [stage, loads] :
       {std::pair{SCStage::Compute, false}, {SCStage::Geometry, false}, {SCStage::Compute, true}}) {
    SCOPED_TRACE(testing::Message() << u32(stage) << (loads ? " with a load" : ""));
    Program program(stage, 6);
    SCBlock* const entry = program.unit.Entry();
    const auto setUp = [&](i32 array) {
      SCInst* const inst = SCCreateInst(program.unit, IrOp::Mov);
      inst->SetOperandReg(0, RegType::Array, array);
      inst->Set(InstFlag::DstIsSymbol);
      inst->SetOperandReg(1, RegType::IntLiteral, 0);
      inst->numSrcs = 1;
      entry->InsertBefore(entry->EndMarker(), inst);
      program.unit.FindOrAddInst(inst);
      return inst;
    };
    SCInst* const first = setUp(1);
    SCInst* const last = setUp(2);
    if (loads) {
      SCInst* const load = SCCreateInst(program.unit, IrOp::LoadArray);
      load->SetDstToOwnTemp();
      entry->InsertBefore(entry->EndMarker(), load);
    }
    const auto inRoots = [&](const SCInst* inst) {
      return std::find(program.unit.Roots().begin(), program.unit.Roots().end(), inst) != program.unit.Roots().end();
    };

    DropUnusedSmbDef(program.unit);
    EXPECT_EQ(program.unit.flags.Has(UnitFlag::ReadsScratchArrays), loads);
    EXPECT_TRUE(first->IsLive());
    EXPECT_EQ(last->IsLive(), loads);
    EXPECT_EQ(last->Has(InstFlag::Root), loads);
    EXPECT_EQ(inRoots(last), loads || stage == SCStage::Geometry);
    DropUnusedSmbDef(program.unit);
    EXPECT_EQ(first->IsLive(), loads);
  }
}

}  // namespace
}  // namespace qor::sc

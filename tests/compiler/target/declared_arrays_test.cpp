// When the retry lifts the register limits, the registers that a program declares near the top of the register file
// are gathered into an array, and the program reads them from there with the same results.
#include <gtest/gtest.h>

#include <set>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
using namespace earlier;

// The sum of SumOfInputs into o0; then o1 = v0 * v[last] where the sum's x is not 0, else v0 + v[last]: each arm reads
// v0 and v[last] in a block of its own.
std::vector<u32> SumThenChoice(u32 inputs) {
  std::vector<u32> program = SumOfInputs(inputs);
  program.resize(program.size() - 1);  // the end
  test::IlBuilder arms(SCStage::Pixel);
  arms.Add(Opcode::IfNonZero, {Temp(0, kXxxx)})
      .Add(Opcode::Mul, {Output(1), Input(0), Input(inputs - 1)})
      .Add(Opcode::Else)
      .Add(Opcode::Add, {Output(1), Input(0), Input(inputs - 1)})
      .Add(Opcode::EndIf);
  const std::vector<u32> tail = arms.Finish();
  program.insert(program.end(), tail.begin() + il::kHeaderTokens, tail.end());
  return program;
}

struct Arrayed {
  u32 definitions = 0;
  std::vector<u32> groupSizes;
  u32 reads = 0;
};

Arrayed CountArrayForms(const SCShaderUnit& unit) {
  Arrayed found;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      found.definitions += inst->Is(IrOp::SymbolDef) && inst->DstType() == RegType::Array;
      if (inst->Is(IrOp::StoreArray)) found.groupSizes.push_back(inst->Memory().groupRegisters);
      found.reads += inst->Is(IrOp::LoadArray);
    }
  }
  return found;
}

// The random machines that a program runs on before and after a change.
constexpr u32 kSeeds = 8;

void LiftLimits(TestCompiler& compiler, u32 registerPool) {
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = registerPool;
  compiler.Enable(Option::Option145);
}

// A unit of the compiler's stage whose entry block declares `inputs` registers, with a register pool of `pool`.
SCShaderUnit& UnitWithInputs(TestCompiler& compiler, u32 pool, u32 inputs) {
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = pool;
  compiler.Restart(compiler->Stage());
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  if (unit.Stage() == SCStage::Compute) unit.compute.groupSize = {64, 1, 1};
  for (u32 k = 0; k < inputs; ++k) {
    SCInst* const input = SCCreateInst(unit, IrOp::RegisterInput);
    input->SetDstToOwnTemp();
    unit.Entry()->AppendInst(input);
  }
  unit.StageTarget().AssignEntryCopyRegisters(unit);
  return unit;
}

// Twenty inputs near a limit of 32: one array, a store of 16 and one of 4, and one read of each input in the block,
// v0 read once for both of its uses, with the optimiser and without. The exports are what they were.
TEST(DeclaredArrays, InputsNearTheLimitAreReadFromOneArrayWithTheSameResults) {
  constexpr u32 kInputs = 20;
  const std::vector<u32> program = SumOfInputs(kInputs);
  for (const auto& [generation, optimised] : {std::pair{1u, false}, {6u, false}, {1u, true}, {6u, true}}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << (optimised ? " optimised" : ""));
    TestCompiler compiler(generation, SCStage::Pixel);
    LiftLimits(compiler, 32);
    if (!optimised) compiler.Disable(Option::OptimizerPasses);
    ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(before[0].refusal, "") << PrintUnit(compiler->Unit());

    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    EXPECT_TRUE(unit.Has(UnitFlag::DeclaredRegistersArrayed));
    const Arrayed found = CountArrayForms(unit);
    EXPECT_EQ(found.definitions, 1u) << PrintUnit(unit);
    EXPECT_EQ(found.groupSizes, (std::vector<u32>{16, 4})) << PrintUnit(unit);
    EXPECT_EQ(found.reads, kInputs) << PrintUnit(unit);
    EXPECT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit));
  }
}

// A register that nothing declares, between declared ones, still takes its element: the group stores the range from
// its first register, and reads only the declarations; every declaration keeps its own element.
TEST(DeclaredArrays, AnUndeclaredRegisterAmongTheDeclaredKeepsItsElement) {
  TestCompiler compiler(6, SCStage::Pixel);
  SCShaderUnit& unit = UnitWithInputs(compiler, 8, 3);
  std::vector<SCInst*> inputs;
  for (SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->Is(IrOp::RegisterInput)) inputs.push_back(inst);
  }
  ASSERT_EQ(inputs.size(), 3u);
  const i32 first = inputs[0]->Dst().regNum;
  inputs[1]->Dst().regNum = first + 2;  // first + 1 is declared by none
  inputs[2]->Dst().regNum = first + 3;
  ASSERT_EQ(compiler->Try([&] { unit.ArrayDeclaredRegisters(); }), SCError::None) << compiler->LastFailure();
  const SCInst* group = nullptr;
  for (const SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->IsLive() && inst->Is(IrOp::StoreArray)) group = inst;
  }
  ASSERT_NE(group, nullptr) << PrintUnit(unit);
  EXPECT_EQ(group->Memory().groupRegisters, 4u);
  ASSERT_EQ(group->GetNumSrcsBeforeExtra(), 4u) << PrintUnit(unit);
  for (u32 k = 0; k < inputs.size(); ++k) EXPECT_EQ(group->GetSrcDef(2 + k), inputs[k]) << k;
}

// Each block reads a declared register from the array once, however often it uses it: an arm of the if that keeps
// its own code reads v0 and v[last] again, for itself, with the optimiser and without.
TEST(DeclaredArrays, EachBlockReadsWhatItUsesOnce) {
  constexpr u32 kInputs = 20;
  const std::vector<u32> program = SumThenChoice(kInputs);
  for (const bool optimised : {false, true}) {
    SCOPED_TRACE(optimised ? "optimised" : "");
    TestCompiler compiler(6, SCStage::Pixel);
    LiftLimits(compiler, 32);
    if (!optimised) compiler.Disable(Option::OptimizerPasses);
    ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    u32 blocksReadingV0 = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      std::set<u32> read;
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || !inst->Is(IrOp::LoadArray)) continue;
        const u32 index = inst->GetSrcLiteral(2, kChannelsX).value().value;
        EXPECT_TRUE(read.insert(index).second) << "v" << index << " twice in B" << block->Id() << PrintUnit(unit);
      }
      blocksReadingV0 += read.contains(0);
    }
    EXPECT_EQ(blocksReadingV0, 2u) << PrintUnit(unit);
    EXPECT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit));
  }
}

// Declarations that end 16 or more below the limit, or a retry that keeps the limits, leave the program alone.
TEST(DeclaredArrays, LeavesDeclarationsFarBelowTheLimitOrWithoutTheLiftedLimits) {
  const std::vector<u32> program = SumOfInputs(4);
  for (const bool lifts : {true, false}) {
    SCOPED_TRACE(lifts);
    TestCompiler compiler(6, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = lifts ? 21 : 16;
    if (lifts) compiler.Enable(Option::Option145);
    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    EXPECT_FALSE(compiler->Unit().Has(UnitFlag::DeclaredRegistersArrayed));
    EXPECT_EQ(CountArrayForms(compiler->Unit()).reads, 0u);
  }
}

// More declared registers than the register file holds fail the compile of a vertex or pixel program; the
// declarations of the other stages are never gathered, so theirs are left as they are.
TEST(DeclaredArrays, MoreDeclaredRegistersThanTheLimitFailOnlyWhereArraysAreMade) {
  for (const auto& [stage, error] : {std::pair{SCStage::Vertex, SCError::InputRegisterLimit},
                                     {SCStage::Pixel, SCError::InputRegisterLimit},
                                     {SCStage::Geometry, SCError::None},
                                     {SCStage::Compute, SCError::None},
                                     {SCStage::Hull, SCError::None},
                                     {SCStage::Domain, SCError::None}}) {
    SCOPED_TRACE(testing::Message() << "stage " << u32(stage));
    TestCompiler compiler(6, stage);
    SCShaderUnit& unit = UnitWithInputs(compiler, 2, 3);
    EXPECT_EQ(compiler->Try([&] { unit.ArrayDeclaredRegisters(); }), error) << compiler->LastFailure();
    if (error != SCError::None) {
      EXPECT_EQ(compiler->LastFailure(), "InputRegisterLimit: more declared registers than the register file");
    } else {
      EXPECT_FALSE(unit.Has(UnitFlag::DeclaredRegistersArrayed));
      EXPECT_EQ(CountArrayForms(unit).groupSizes.size(), 0u);
    }
  }
}

// A vertex program whose inputs take the alternative layout puts them at the registers of that range, in order; a
// range from register 0 starts at the first input register instead.
TEST(DeclaredArrays, AlternativeInputLayoutRenumbersTheDeclarations) {
  for (const auto& [low, first] : {std::pair{5, 5u}, {0, SCTargetClassic::kFixedValueC}}) {
    SCOPED_TRACE(testing::Message() << "range from " << low);
    TestCompiler compiler(6, SCStage::Vertex);
    SCShaderUnit& unit = UnitWithInputs(compiler, 8, 3);
    unit.io.flags.Set(IoRangeFlag::AlternativeInputLayout);
    unit.io.alternativeInputs = {.low = low, .high = low + 2};
    ASSERT_EQ(compiler->Try([&] { unit.ArrayDeclaredRegisters(); }), SCError::None) << compiler->LastFailure();
    ASSERT_TRUE(unit.Has(UnitFlag::DeclaredRegistersArrayed)) << compiler->ClassicTarget().GetMaxTempRegisters();
    std::vector<i32> numbers;
    for (const SCInst* const inst : unit.Entry()->Insts()) {
      if (inst->Is(IrOp::RegisterInput)) numbers.push_back(inst->Dst().regNum);
      if (inst->Is(IrOp::StoreArray)) {
        EXPECT_EQ(inst->Memory().groupRegisters, 3u);
      }
    }
    EXPECT_EQ(numbers, (std::vector<i32>{i32(first), i32(first) + 1, i32(first) + 2}));
    EXPECT_EQ(CountArrayForms(unit).groupSizes.size(), 1u);
  }
}

// A read through an indexed input reads the array at the index instead, broadcasting the index's second channel, and
// the indexed read that nothing uses any more goes.
TEST(DeclaredArrays, IndexedInputsAreReadFromTheArrayAtTheirIndex) {
  TestCompiler compiler(6, SCStage::Pixel);
  SCShaderUnit& unit = UnitWithInputs(compiler, 8, 3);
  SCInst* const index = SCCreateInst(unit, IrOp::Mov);
  index->SetDstToOwnTemp();
  unit.Entry()->AppendInst(index);
  SCInst* const indexed = SCCreateInst(unit, IrOp::Mov);
  indexed->SetDstReg(RegType::InputIndexed, 0);
  indexed->SetSrcDefCounted(1, index);
  indexed->SetSwizzle(1, Swizzle::Identity());
  indexed->Clear(InstFlag::Root);  // nothing else keeps it
  unit.Entry()->AppendInst(indexed);
  SCInst* const user = SCCreateInst(unit, IrOp::Mov);
  user->SetDstToOwnTemp();
  user->SetSrcDefCounted(1, indexed);
  unit.Entry()->AppendInst(user);

  ASSERT_EQ(compiler->Try([&] { unit.ArrayDeclaredRegisters(); }), SCError::None) << compiler->LastFailure();
  const SCInst* const read = user->GetSrcDef(1);
  ASSERT_TRUE(read && read->Is(IrOp::LoadArray)) << PrintUnit(unit);
  EXPECT_EQ(read->GetSrcDef(2), index);
  EXPECT_EQ(read->GetSwizzle(2), Swizzle::Replicate(kY));
  EXPECT_FALSE(indexed->IsLive()) << PrintUnit(unit);
}

}  // namespace
}  // namespace qor::sc

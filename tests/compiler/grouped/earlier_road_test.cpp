// QORIL programs of the earlier generations go through translation, the grouped middle end and the target's stage
// passes, and compute there what they computed when translated.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/grouped/ring_layout.h"
#include "compiler/cfg/symbol_builder.h"
#include "compiler/core/retry_strategy.h"
#include "compiler/grouped/emission/code_gen_driver.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/pipeline/pipeline.h"
#include "host/grouped/executor.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/grouped/group_checker.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/compiler/middle/unit_queries.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;
namespace exec = grouped::exec;

// Interface generation codes 1 and 6 are generations 1 and 6.
constexpr u32 kEarlierGenerations[] = {1, 6};
// The registers that the waves of a thread group share, which the client states.
constexpr u32 kRegisterPool = 64;
// The random machines that a program runs on before and after a change.
constexpr u32 kSeeds = 16;
// Each of those generations, with the optimiser and without it.
constexpr std::pair<u32, bool> kGenerationsAndLevels[] = {{1, true}, {6, true}, {1, false}, {6, false}};

// The client's register pool, and without the optimiser no optimising pass.
void GiveThePool(TestCompiler& compiler, bool optimised = true) {
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  if (!optimised) compiler.Disable(Option::OptimizerPasses);
}

// The client's record of the stage, which the compile writes the stage's descriptor into.
std::unique_ptr<SCClassicStageResult> HandInARecord(TestCompiler& compiler) {
  auto record = std::make_unique<SCClassicStageResult>();
  compiler.result.classicStage = record.get();
  return record;
}

// Runs `check` on a compiler of `stage` for each of those generations and levels, with the client's pool.
template <typename Check>
void ForEachGenerationAndLevel(SCStage stage, Check&& check) {
  for (const auto& [generation, optimised] : kGenerationsAndLevels) {
    SCOPED_TRACE(testing::Message() << "generation " << generation << (optimised ? " optimised" : ""));
    TestCompiler compiler(generation, stage);
    GiveThePool(compiler, optimised);
    check(compiler, generation, optimised);
  }
}

using namespace earlier;

// A constant read of the unit and its one reader.
using ReadAndReader = std::pair<SCInst*, SCInst*>;

// Every constant read of the unit, with the instruction that reads it.
std::vector<ReadAndReader> ConstantReads(SCShaderUnit& unit) {
  std::vector<ReadAndReader> reads;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      for (const u32 k : inst->Srcs()) {
        SCInst* const load = inst->GetSrcDef(k);
        if (load && load->Is(IrOp::LoadConstant)) reads.emplace_back(load, inst);
      }
    }
  }
  return reads;
}

// Turning each read into a declaration for its reader keeps what the unit computes.
void ExpectDeclarationsKeepResults(TestCompiler& compiler, SCShaderUnit& unit,
                                   const std::vector<ReadAndReader>& reads) {
  EXPECT_TRUE(KeepsResults(unit, [&] {
    for (const auto& [load, reader] : reads) {
      ASSERT_EQ(compiler->Try([&] { SCTargetClassic::MakeConstantAddressDecl(reader, load, unit, false); }),
                SCError::None)
          << compiler->LastFailure();
    }
  }));
}

// A pixel program with two interpolated inputs, a perspective and a linear one:
//   o0 = v0 * cb0[0] + v1;  o1 = v1 - v0.
std::vector<u32> PixelProgram() {
  const auto input = [](il::Interpolation mode) {
    return (il::io::kUsage(il::Usage::Generic) | il::io::kInterpolation(mode)) >> il::InstToken::kOpcode.count;
  };
  return test::IlBuilder(SCStage::Pixel)
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])}, input(il::Interpolation::Linear))
      .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 1, IlDst(0)[1])}, input(il::Interpolation::NoPerspective))
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::Mad,
           {Output(0), IlOperand(il::RegType::Input, 0, kXyzw), Constant(0), IlOperand(il::RegType::Input, 1, kXyzw)})
      .Add(Opcode::Add, {Output(1), IlOperand(il::RegType::Input, 1, kXyzw),
                         IlOperand(il::RegType::Input, 0, kXyzw | il::SrcModifier::kNegateAll)})
      .Finish();
}

TEST(QorilStageRegTypeMap, MapsEachCodeByStage) {
  using il::RegType;
  struct Row {
    SCStage stage;
    RegType code;
    std::optional<sc::RegType> type;
  };
  const Row rows[] = {
      {SCStage::Vertex, RegType::Temp, sc::RegType::Temp},
      {SCStage::Vertex, RegType::Output, sc::RegType::StageIo},
      {SCStage::Pixel, RegType::Output, sc::RegType::Color},
      {SCStage::Geometry, RegType::Output, sc::RegType::GsOutput},
      {SCStage::Hull, RegType::InstanceId, sc::RegType::PhaseInstanceId},
      {SCStage::Geometry, RegType::InstanceId, sc::RegType::GsInstanceId},
      {SCStage::Pixel, RegType::InstanceId, std::nullopt},
      {SCStage::Vertex, RegType::PrimitiveCoord, std::nullopt},
      {SCStage::Pixel, RegType::PrimitiveCoord, sc::RegType::PrimitiveCoord},
      {SCStage::Compute, RegType::LineStipple, std::nullopt},
      {SCStage::Pixel, RegType::LineStipple, sc::RegType::LineStipple},
      {SCStage::Domain, RegType(QorilStageRegTypeMap::kNumCodes), std::nullopt},
      {SCStage::Pixel, RegType(0xFF), std::nullopt},
  };
  for (const u32 generation : kEarlierGenerations) {
    TestCompiler compiler(generation);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", stage " << ToUnderlying(row.stage)
                                      << ", code " << u32(row.code));
      compiler->SetStage(row.stage);
      EXPECT_EQ(QorilStageRegTypeMap::Of(compiler->Stage()).Map(row.code), row.type);
    }
  }
}

// What the translation leaves and what reaches the code generator compute the same exports, with the optimiser and
// without. The optimiser reads the constants at fixed addresses through the constant cache.
TEST(EarlierRoad, ProgramsKeepTheirResultsThroughTheStagesBeforeCodeGeneration) {
  const std::vector<u32> program = FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    for (const bool optimised : {true, false}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (optimised ? ", optimised" : ""));
      TestCompiler compiler(generation, SCStage::Vertex);
      if (!optimised) compiler.Disable(Option::OptimizerPasses);
      ASSERT_EQ(compiler.RunThrough(program, "MarkInputSymbols"), SCError::None) << compiler->LastFailure();
      const std::vector<Outcome> translated = Outcomes(compiler->Unit(), kSeeds);
      for (const Outcome& outcome : translated) {
        ASSERT_EQ(outcome.refusal, "") << PrintUnit(compiler->Unit());
        ASSERT_EQ(outcome.exports.size(), 2 * kNumChannels);
      }

      ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
      const SCShaderUnit& unit = compiler->Unit();
      EXPECT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), translated, unit));
      u32 cacheReads = 0, bufferReads = 0;
      for (const SCBlock* const block : unit.Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          if (!inst->IsLive()) continue;
          cacheReads += inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::Kc;
          bufferReads += inst->Is(IrOp::LoadConstant);
        }
      }
      EXPECT_EQ(cacheReads != 0, optimised) << PrintUnit(unit);
      EXPECT_EQ(bufferReads == 0, optimised) << PrintUnit(unit);
    }
  }
}

// A write to an output that a register chooses stays a write through the index register, which reaches each thread's
// own output: the binding gives each output of the range a value that the write may have hit, in the output's own
// register, and the program exports what it would with output 3 named, c1 there and c0 in the others.
// A fetch that chooses its resource and its sampler through the index registers, loaded with known indices, becomes
// the fetch of the resource and the sampler that they name, and the loads of the index registers go with the indices.
TEST(EarlierRoad, AFetchThroughKnownIndicesLeavesNoIndexLoads) {
  ForEachGenerationAndLevel(SCStage::Pixel, [&](TestCompiler& compiler, u32, bool) {
    ASSERT_EQ(compiler.RunThrough(IndexedTextureProgram(1), "PlaceBarrierBeforeExit"), SCError::None)
        << compiler->LastFailure();
    u32 fetches = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        EXPECT_FALSE(inst->Has(OpTrait::IndexedResource)) << PrintUnit(compiler->Unit());
        EXPECT_NE(inst->DstType(), RegType::ResourceIndex) << PrintUnit(compiler->Unit());
        EXPECT_NE(inst->DstType(), RegType::Ar) << PrintUnit(compiler->Unit());
        fetches += inst->Has(OpTrait::TexResource);
      }
    }
    EXPECT_EQ(fetches, 2u);
  });
}

TEST(EarlierRoad, AnOutputThatARegisterChoosesIsWrittenThroughTheIndex) {
  using il::OperandToken;
  const IlWords indexed{OperandToken(il::RegType::Output, 0).Word() | OperandToken::kHasOffset(1) |
                            OperandToken::kIndexMode(il::IndexMode::Relative),
                        OperandToken(il::RegType::Temp, 0).Word(), 1};
  const auto writing = [](const IlWords& output) {
    test::IlBuilder builder = VertexProgramWithOutputs(4);
    builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), {2, 2, 2, 2}});
    for (u32 k = 0; k < 4; ++k) builder.Add(Opcode::Mov, {Output(k), Constant(0)});
    builder.Add(Opcode::Mov, {IlOperand(il::RegType::Temp, 0, IlDst(0)[1]), Literal(0)});
    return builder.Add(Opcode::Mov, {output, Constant(1)}).Finish();
  };
  const std::vector<u32> program = writing(indexed), named = writing(Output(3));
  ForEachGenerationAndLevel(SCStage::Vertex, [&](TestCompiler& compiler, u32, bool) {
    ASSERT_EQ(compiler.RunThrough(named, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> expected = Outcomes(compiler->Unit(), kSeeds);

    ASSERT_EQ(compiler.RunThrough(program, "BindPartialWrites"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& bound = compiler->Unit();
    std::vector<std::pair<u32, i32>> expanded;
    u32 writes = 0;
    for (const SCBlock* const block : bound.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive()) continue;
        writes += inst->IsIndexedOutputWrite();
        if (inst->ReadsIndexedOutput()) expanded.emplace_back(inst->indexBase, inst->GetDstSymbol()->hwReg);
      }
    }
    EXPECT_EQ(writes, 1u) << PrintUnit(bound);
    EXPECT_EQ(expanded, (std::vector<std::pair<u32, i32>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}})) << PrintUnit(bound);

    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    EXPECT_TRUE(SameOutcomes(Outcomes(compiler->Unit(), kSeeds), expected, compiler->Unit()));
    EXPECT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
  });
}

// An input of a vertex that a register chooses is read through the index register from the input registers, which
// the binding lists in order: the program exports what it would with input 2 named.
TEST(EarlierRoad, AVertexInputThatARegisterChoosesIsReadFromTheListedRegisters) {
  using il::OperandToken;
  const IlWords indexed{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kHasModifier(1) |
                            OperandToken::kHasOffset(1) | OperandToken::kIndexMode(il::IndexMode::Relative),
                        il::SrcModifier().Word(), OperandToken(il::RegType::Temp, 0).Word(), 1};
  const auto reading = [](const IlWords& input) {
    test::IlBuilder builder = VertexProgramWithOutputs(2);
    for (u32 k = 0; k < 3; ++k) {
      builder.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, k, IlDst(0)[1])}, u32(il::Usage::Generic));
    }
    builder.Add(Opcode::DclLiteral, {DeclaredLiteral(0), {1, 1, 1, 1}});
    builder.Add(Opcode::Mov, {Output(0), Input(0)});
    builder.Add(Opcode::Mov, {IlOperand(il::RegType::Temp, 0, IlDst(0)[1]), Literal(0)});
    return builder.Add(Opcode::Mov, {Output(1), input}).Finish();
  };
  const std::vector<u32> program = reading(indexed), named = reading(Input(2));
  ForEachGenerationAndLevel(SCStage::Vertex, [&](TestCompiler& compiler, u32, bool) {
    ASSERT_EQ(compiler.RunThrough(named, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> expected = Outcomes(compiler->Unit(), kSeeds);

    ASSERT_EQ(compiler.RunThrough(program, "RebaseIndexedRegisters"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& bound = compiler->Unit();
    EXPECT_LT(bound.io.vertexInputArray, 0) << "no copy in memory";
    ASSERT_NE(bound.io.vertexInputList, nullptr) << PrintUnit(bound);
    std::vector<i32> listed;
    for (const u32 k : bound.io.vertexInputList->Srcs()) {
      listed.push_back(bound.io.vertexInputList->GetOperandSymbol(k)->hwReg);
    }
    const i32 first = bound.io.vertexInputShift;
    EXPECT_EQ(listed, (std::vector<i32>{first, first + 1, first + 2})) << PrintUnit(bound);

    ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    EXPECT_TRUE(SameOutcomes(Outcomes(compiler->Unit(), kSeeds), expected, compiler->Unit()));
    EXPECT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
  });
}

// A constant read that the cache is to serve keeps the order in which it brought the element's channels: the order
// that a move's simplification pushed into the read reaches the reads of the declaration that replaces it.
TEST(EarlierRoad, AConstantReadRebuiltForTheCacheKeepsItsChannelOrder) {
  const std::vector<u32> program = VertexProgramWithOutputs(2)
                                       .Add(Opcode::Add, {Output(0), Constant(1), Constant(0)})
                                       .Add(Opcode::Mov, {Output(1), Constant(2)})
                                       .Finish();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.Disable(Option::ConstantCache);
    ASSERT_EQ(compiler.RunThrough(program, "BuildSsaAndNumberValues"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    std::vector<ReadAndReader> reads = ConstantReads(unit);
    std::erase_if(reads, [](const ReadAndReader& read) { return !read.first->GetSrcDef(1); });
    ASSERT_EQ(reads.size(), 3u) << PrintUnit(unit);
    for (const auto& [load, reader] : reads) load->SetResultSwizzle({kZ, kX, kW, kY});
    ExpectDeclarationsKeepResults(compiler, unit, reads);
  }
}

// A read that names its buffer by the symbol alone, with no instruction that defines it, becomes a declaration that
// names the buffer so, in either form: in the read's place, or as a declaration that a move reads in another order.
TEST(EarlierRoad, AConstantReadWithoutABufferDefinitionBecomesADeclaration) {
  const std::vector<u32> program = VertexProgramWithOutputs(2)
                                       .Add(Opcode::Add, {Output(0), Constant(1), Constant(0)})
                                       .Add(Opcode::Mov, {Output(1), Constant(2)})
                                       .Finish();
  for (const bool reordered : {false, true}) {
    SCOPED_TRACE(reordered ? "read in another order" : "read in order");
    TestCompiler compiler(kEarlierGenerations[0], SCStage::Vertex);
    compiler.Disable(Option::ConstantCache);
    ASSERT_EQ(compiler.RunThrough(program, "BuildSsaAndNumberValues"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    const std::vector<ReadAndReader> reads = ConstantReads(unit);
    ASSERT_FALSE(reads.empty()) << PrintUnit(unit);
    for (const auto& [load, reader] : reads) {
      if (load->GetSrcDef(1)) load->ReleaseSrc(1);
      if (reordered) load->SetResultSwizzle({kZ, kX, kW, kY});
    }
    ExpectDeclarationsKeepResults(compiler, unit, reads);
  }
}

// A fold asked for by a user that reads no source of the declaration splits nothing off and gives the declaration.
TEST(EarlierRoad, AFoldForAUserThatDoesNotReadTheDeclarationGivesTheDeclaration) {
  const std::vector<u32> program = VertexProgramWithOutputs(2)
                                       .Add(Opcode::Add, {Output(0), Constant(1), Constant(0)})
                                       .Add(Opcode::Mov, {Output(1), Constant(2)})
                                       .Finish();
  TestCompiler compiler(kEarlierGenerations[0], SCStage::Vertex);
  compiler.Disable(Option::ConstantCache);
  ASSERT_EQ(compiler.RunThrough(program, "BuildSsaAndNumberValues"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  SCInst* load = nullptr;
  SCInst* other = nullptr;  // An instruction that does not read the load.
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::LoadConstant)) load = inst;  // The last one, which the second export reads.
      if (inst->Is(IrOp::FAdd)) other = inst;
    }
  }
  ASSERT_TRUE(load && other) << PrintUnit(unit);
  SCInst* result = nullptr;
  ASSERT_EQ(compiler->Try([&] { result = SCTargetClassic::MakeConstantAddressDecl(other, load, unit, true); }),
            SCError::None)
      << compiler->LastFailure();
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->Is(IrOp::SecondaryResult) && result->DstType() == RegType::Kc) << PrintUnit(unit);
  for (const u32 k : other->Srcs()) EXPECT_NE(other->GetSrcDef(k), result);
}

// These generations have no descriptor tables: a read through a range names the buffer of its register, and a
// register chosen at run time is loaded into the index register that chooses a buffer, any of which may be read.
TEST(EarlierRoad, ReadsThroughRangesNameTheBuffersOfTheirRegisters) {
  for (const u32 generation : kEarlierGenerations) {
    TestCompiler compiler(generation, SCStage::Vertex);
    ASSERT_EQ(compiler.RunThrough(RangeReadsProgram(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::multiset<u32> buffers;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        EXPECT_FALSE(inst->Is(IrOp::FetchDescriptor351)) << PrintUnit(compiler->Unit());
        if (inst->Is(IrOp::LoadConstant)) buffers.insert(inst->Memory().buffer);
      }
    }
    EXPECT_EQ(buffers, (std::multiset<u32>{1, 1, 2, 3}));
    EXPECT_EQ(compiler->Result().usage.constantBuffers, 0b1110u);

    const std::vector<u32> chosenAtRunTime = test::IlBuilder(SCStage::Vertex)
                                                 .Add(Opcode::DclConstantBuffer, {RangeDeclaration(2, 3, 4)})
                                                 .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
                                                 .Add(Opcode::Mov, {Output(0), RangeRead(2, 1, 0, true)})
                                                 .Finish();
    ASSERT_EQ(compiler.RunThrough(chosenAtRunTime, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst* read = nullptr;
    const SCInst* selector = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        read = inst->Is(IrOp::LoadConstant) ? inst : read;
        selector = inst->Is(IrOp::FetchDescriptor) ? inst : selector;
      }
    }
    ASSERT_TRUE(read && selector) << PrintUnit(compiler->Unit());
    EXPECT_EQ(selector->GetDstSymbol(), read->Operand(1).symbol);
    EXPECT_EQ(selector->DstType(), RegType::ResourceIndex);
    EXPECT_EQ(selector->Dst().regNum, 1);
    EXPECT_EQ(compiler->Result().usage.constantBuffers, LowMask(15));
  }
}

// The road hands back an image, with the optimiser and without: it ends with its one end mark, and the executor takes
// it whole.
TEST(EarlierRoad, HandsBackAnImageThatTheExecutorTakes) {
  const std::vector<u32> program = FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    GiveThePool(compiler);
    for (const bool optimised : {true, false}) {
      if (!optimised) compiler.Disable(Option::OptimizerPasses);
      ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      ASSERT_NE(compiler.result.code, nullptr);
      const std::optional<exec::ProgramImage> image =
          exec::LocateAreas(generation, compiler.Code(), compiler.result.statistics.vgprs);
      ASSERT_TRUE(image) << "no end mark in the image";
      EXPECT_FALSE(exec::Check(*image)) << optimised;
    }
  }
}

// Selection counts the groups by their words, and the descriptor's mean group width is theirs.
TEST(EarlierRoad, TheDescriptorWeighsTheGroupsThatSelectionCounted) {
  const std::vector<u32> program = FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    GiveThePool(compiler);
    ASSERT_EQ(compiler.RunThrough(program, "SelectClassicInstructions"), SCError::None) << compiler->LastFailure();
    const std::array<u32, 5>& groups = compiler->Unit().classic.fetchCounts;
    u32 total = 0, words = 0;
    for (u32 k = 0; k < groups.size(); ++k) {
      total += groups[k];
      words += (k + 1) * groups[k];
    }
    ASSERT_GT(total, 0u) << "selection made groups";

    SCClassicStageResult result{};
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FillStageDescriptor(result); }), SCError::None)
        << compiler->LastFailure();
    EXPECT_FLOAT_EQ(result.common.meanFetchWidth, float(words) / float(total));
  }
}

// A program that compiled goes to the retry strategy, which may start the compile again for a smaller program: only
// where the back end left something that the size variant could give up, and never on a wave of one thread.
// Selection adds what it saved of the control flow to the unit's counts.
TEST(EarlierRoad, TheRetryStrategyWeighsAProgramThatCompiled) {
  const std::vector<u32> program = NestedFlowProgram();
  struct Case {
    i32 backEndCount;
    u32 waveSize;
    SCError error;
  };
  const Case cases[] = {{0, 64, SCError::None}, {1, 64, SCError::Restart}, {1, 1, SCError::None}};
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", left " << c.backEndCount << ", wave "
                                      << c.waveSize);
      TestCompiler compiler(generation, SCStage::Vertex);
      GiveThePool(compiler);
      compiler.clientState[u32(SCClientStateWord::WaveSize)] = c.waveSize;
      ASSERT_EQ(compiler.RunThrough(program, "AllocateClassicRegisters"), SCError::None) << compiler->LastFailure();
      compiler->Retry().Settings().backEndCount = c.backEndCount;
      EXPECT_EQ(compiler->Try([&] { SelectClassicInstructions(*compiler); }), c.error) << compiler->LastFailure();
      const bool restarts = c.error == SCError::Restart;
      EXPECT_EQ(compiler->Retry().AttemptIndex(), restarts ? 1u : 0u);
      if (restarts) {
        EXPECT_EQ(compiler->Retry().Settings().kind, SCAttemptKind::SizeVariant);
        continue;
      }
      const SCClassicFlowCounts& counts = compiler->Unit().classic.flowCounts;
      EXPECT_GT(counts.aluGroups, 0u);
      EXPECT_GT(counts.foldedFlowWords + counts.mergedPops, 0u) << "the loops' ifs fold into their clauses";
    }
  }
}

std::string Describe(const std::array<const SCInst*, 5>& group) {
  std::string text;
  for (const SCInst* inst : group) text += inst ? PrintInst(inst) + "\n" : "-\n";
  return text;
}

// Every block of a scheduled unit is in groups that issue by the independent checker, the last instruction of each
// block ends its group, and the clause temporaries and reserved registers are published. How many groups hold more
// than one instruction.
u32 CheckScheduledGroups(u32 generation, const SCShaderUnit& unit) {
  EXPECT_TRUE(unit.Has(UnitFlag::BundlesScheduled));
  const SCBitVector& published = unit.classic.groupRegisters;
  EXPECT_TRUE(published.size() > 0 && published.Test(published.size() - 1)) << "the reserved registers are published";
  u32 sharedGroups = 0;
  for (const SCBlock* block : unit.Blocks()) {
    if (!block->HasBodyInsts()) continue;
    EXPECT_FALSE(block->EndMarker()->Prev()->Has(InstFlag::JoinNext)) << "a group runs past its block";
    std::array<const SCInst*, 5> previous{};
    for (const auto& group : group_check::GroupsOf(*block)) {
      EXPECT_TRUE(group_check::GroupFits(generation, group, previous)) << Describe(group) << "after\n"
                                                                       << Describe(previous) << PrintUnit(unit);
      const SCInst* const misreading = group_check::MemberReadingItsGroup(group);
      EXPECT_EQ(misreading, nullptr) << PrintInst(misreading) << " in\n" << Describe(group) << PrintUnit(unit);
      sharedGroups += std::set(group.begin(), group.end()).size() > 2;  // Two instructions and no slot.
      previous = group;
    }
  }
  return sharedGroups;
}

// Runs the program on through the bundle scheduler, whose groups must issue, and expects it to compute `before`
// still. The count of groups that instructions share.
u32 ScheduleKeeping(TestCompiler& compiler, std::span<const u32> program, u32 generation,
                    const std::vector<Outcome>& before) {
  const SCError scheduled = compiler.RunThrough(program, "ScheduleBundles");
  EXPECT_EQ(scheduled, SCError::None) << compiler->LastFailure() << PrintUnit(compiler->Unit());
  if (scheduled != SCError::None) return 0;
  const SCShaderUnit& unit = compiler->Unit();
  const u32 sharedGroups = CheckScheduledGroups(generation, unit);
  EXPECT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit, true));
  return sharedGroups;
}

// The bundle scheduler orders every block of a program into groups that issue by the independent checker, marks
// every instruction of a group but its last, and the program computes what it computed before.
TEST(EarlierRoad, ScheduledProgramsIssueTheirGroupsAndKeepTheirResults) {
  const std::vector<u32> program = FlowProgram();
  ForEachGenerationAndLevel(SCStage::Vertex, [&](TestCompiler& compiler, u32 generation, bool) {
    ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    EXPECT_GT(ScheduleKeeping(compiler, program, generation, before), 0u) << "no two instructions issue together";
  });
}

// The blocks ordered first for few live registers, as the pre-pass of the bundle scheduler does, still compute what
// they computed, and the scheduler forms its groups from that order.
TEST(EarlierRoad, BlocksOrderedForRegistersAreScheduledAndKeepTheirResults) {
  for (const std::vector<u32>& program : {FlowProgram(), NestedFlowProgram()}) {
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << "generation " << generation);
      TestCompiler compiler(generation, SCStage::Vertex);
      GiveThePool(compiler);
      ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
      SCShaderUnit& unit = compiler->Unit();
      const std::vector<Outcome> before = Outcomes(unit, kSeeds);
      ASSERT_TRUE(KeepsResults(unit, [&] { OrderBlocksForRegisterNeed(unit); }));
      ASSERT_EQ(compiler->Try([&] { ScheduleBundles(unit); }), SCError::None) << compiler->LastFailure();
      CheckScheduledGroups(generation, unit);
      EXPECT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit));
    }
  }
}

// An if whose arms export nothing but a constant read is scheduled whole, on both generations, optimised or not.
TEST(EarlierRoad, ArmsThatExportAConstantAreScheduled) {
  const std::vector<u32> program = ConstantChoiceProgram();
  ForEachGenerationAndLevel(SCStage::Vertex, [&](TestCompiler& compiler, u32 generation, bool) {
    ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
    ScheduleKeeping(compiler, program, generation, Outcomes(compiler->Unit(), kSeeds));
  });
}

// Point size, render-target index and viewport index leave together in x, z and w of one export, with the values that
// the program wrote.
// A vertex program whose point size, layer and viewport index each write x alone.
std::vector<u32> ScalarOutputsProgram() {
  const IlWords output = IlOperand(il::RegType::Output, 1, IlDst(0, il::kMaskX)[1]);
  const IlWords layer = IlOperand(il::RegType::Output, 2, IlDst(0, il::kMaskX)[1]);
  const IlWords viewport = IlOperand(il::RegType::Output, 3, IlDst(0, il::kMaskX)[1]);
  return test::IlBuilder(SCStage::Vertex)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::DclOutput, {output}, u32(il::Usage::PointSize))
      .Add(Opcode::DclOutput, {layer}, u32(il::Usage::RenderTargetIndex))
      .Add(Opcode::DclOutput, {viewport}, u32(il::Usage::ViewportIndex))
      .Add(Opcode::Mov, {Output(0), Constant(0)})
      .Add(Opcode::Mov, {output, Constant(1, kXxxx)})
      .Add(Opcode::Mov, {layer, Constant(1, kYyyy)})
      .Add(Opcode::Mov, {viewport, Constant(1, kZzzz)})
      .Finish();
}

// Bits of the descriptor that the tests read.
constexpr u32 kPointSizeInX = 1u << 16, kEdgeFlagInY = 1u << 17;
constexpr u32 kExportsDepth = 1u << 0, kExportsStencil = 1u << 1, kExportsSampleMask = 1u << 8 | 1u << 12;

TEST(EarlierRoad, ScalarVertexOutputsLeaveInOneExport) {
  const std::vector<u32> program = ScalarOutputsProgram();
  const auto sortedExports = [](const SCShaderUnit& unit) {
    std::vector<u32> words = RunOn(unit, RandomMachine(7, unit)).exports;
    std::sort(words.begin(), words.end());
    return words;
  };
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
    const std::vector<u32> written = sortedExports(compiler->Unit());
    ASSERT_EQ(written.size(), 9u) << PrintUnit(compiler->Unit());  // The two indices are parameters too.

    ASSERT_EQ(compiler.RunThrough(program, "MarkInputSymbols"), SCError::None) << compiler->LastFailure();
    const StageOutputs& outputs = compiler->Unit().outputs;
    ASSERT_NE(outputs.pointSize, nullptr);
    EXPECT_EQ(outputs.renderTargetIndex, outputs.pointSize);
    EXPECT_EQ(outputs.viewportIndex, outputs.pointSize);
    EXPECT_EQ(outputs.pointSize->WrittenChannels(), ChannelSet::Of(kX, kZ, kW));
    EXPECT_EQ(sortedExports(compiler->Unit()), written) << PrintUnit(compiler->Unit());

    // The descriptor says that the point size leaves in x of its export, and that no edge flag leaves in y.
    SCClassicStageResult result{};
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FillStageDescriptor(result); }), SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(result.vertex.exportControl & (kPointSizeInX | kEdgeFlagInY), kPointSizeInX);
  }
}

// A vertex program that writes a point size, a viewport index and an edge flag exports every one of them.
TEST(EarlierRoad, TheEdgeFlagKeepsTheViewportIndexThatSharesItsExport) {
  constexpr auto kEdgeFlag = il::RegType(55);
  const IlWords edgeFlag = IlOperand(kEdgeFlag, 0, IlDst(0, il::kMaskX)[1]);
  const IlWords pointSize = IlOperand(il::RegType::Output, 1, IlDst(0, il::kMaskX)[1]);
  const IlWords viewport = IlOperand(il::RegType::Output, 2, IlDst(0, il::kMaskX)[1]);
  test::IlBuilder builder(SCStage::Vertex);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position));
  builder.Add(Opcode::DclOutput, {pointSize}, u32(il::Usage::PointSize));
  builder.Add(Opcode::DclOutput, {viewport}, u32(il::Usage::ViewportIndex));
  builder.Add(Opcode::Mov, {Output(0), Constant(0)});
  builder.Add(Opcode::Mov, {pointSize, Constant(1, kXxxx)});
  builder.Add(Opcode::Mov, {viewport, Constant(1, kZzzz)});
  builder.Add(Opcode::Mov, {edgeFlag, Constant(1, kYyyy)});
  const std::vector<u32> program = builder.Finish();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
    std::vector<u32> expected = RunOn(compiler->Unit(), RandomMachine(7, compiler->Unit())).exports;
    ASSERT_EQ(compiler.RunThrough(program, "MarkInputSymbols"), SCError::None) << compiler->LastFailure();
    std::vector<u32> exported = RunOn(compiler->Unit(), RandomMachine(7, compiler->Unit())).exports;
    std::sort(exported.begin(), exported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(exported, expected) << PrintUnit(compiler->Unit());
  }
}

// A vertex program's edge flag leaves in y of the point-size export, which is made for it where the program writes no
// point size.
TEST(EarlierRoad, TheEdgeFlagLeavesInTheExportOfThePointSize) {
  constexpr auto kEdgeFlag = il::RegType(55);
  const IlWords edgeFlag = IlOperand(kEdgeFlag, 0, IlDst(0, il::kMaskX)[1]);
  const IlWords pointSize = IlOperand(il::RegType::Output, 1, IlDst(0, il::kMaskX)[1]);
  for (const bool writesPointSize : {false, true}) {
    test::IlBuilder builder(SCStage::Vertex);
    builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position));
    if (writesPointSize) builder.Add(Opcode::DclOutput, {pointSize}, u32(il::Usage::PointSize));
    builder.Add(Opcode::Mov, {Output(0), Constant(0)});
    if (writesPointSize) builder.Add(Opcode::Mov, {pointSize, Constant(1, kXxxx)});
    builder.Add(Opcode::Mov, {edgeFlag, Constant(1, kYyyy)});
    const std::vector<u32> program = builder.Finish();
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << "point size " << writesPointSize << ", generation " << generation);
      TestCompiler compiler(generation, SCStage::Vertex);
      ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
      const std::vector<u32> written = RunOn(compiler->Unit(), RandomMachine(7, compiler->Unit())).exports;
      ASSERT_FALSE(written.empty());

      ASSERT_EQ(compiler.RunThrough(program, "MarkInputSymbols"), SCError::None) << compiler->LastFailure();
      const StageOutputs& outputs = compiler->Unit().outputs;
      ASSERT_NE(outputs.pointSize, nullptr) << PrintUnit(compiler->Unit());
      EXPECT_EQ(outputs.edgeFlag, outputs.pointSize);
      EXPECT_EQ(outputs.pointSize->DstType(), RegType::PointSize);
      EXPECT_EQ(outputs.pointSize->WrittenChannels(), writesPointSize ? kChannelsXY : ChannelSet::Of(kY))
          << PrintUnit(compiler->Unit());
      std::vector<u32> exported = RunOn(compiler->Unit(), RandomMachine(7, compiler->Unit())).exports;
      std::vector<u32> expected = written;
      std::sort(exported.begin(), exported.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(exported, expected) << PrintUnit(compiler->Unit());

      SCClassicStageResult result{};
      ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FillStageDescriptor(result); }), SCError::None)
          << compiler->LastFailure();
      EXPECT_EQ(result.vertex.exportControl & (kPointSizeInX | kEdgeFlagInY),
                kEdgeFlagInY | (writesPointSize ? kPointSizeInX : 0u));
    }
  }
}

// The stages of tessellation export their vertices as a vertex program does: the edge flag of a hull or domain
// program leaves in y of the point-size export too. These chips translate neither stage's patch reads, so the unit
// of a vertex program stands in for the stage's own.
TEST(EarlierRoad, TheEdgeFlagOfATessellationStageLeavesInTheExportOfThePointSize) {
  constexpr auto kEdgeFlag = il::RegType(55);
  const IlWords edgeFlag = IlOperand(kEdgeFlag, 0, IlDst(0, il::kMaskX)[1]);
  const IlWords pointSize = IlOperand(il::RegType::Output, 1, IlDst(0, il::kMaskX)[1]);
  test::IlBuilder builder(SCStage::Vertex);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position));
  builder.Add(Opcode::DclOutput, {pointSize}, u32(il::Usage::PointSize));
  builder.Add(Opcode::Mov, {Output(0), Constant(0)});
  builder.Add(Opcode::Mov, {pointSize, Constant(1, kXxxx)});
  builder.Add(Opcode::Mov, {edgeFlag, Constant(1, kYyyy)});
  const std::vector<u32> program = builder.Finish();
  for (const SCStage stage : {SCStage::Hull, SCStage::Domain}) {
    for (const u32 generation : kEarlierGenerations) {
      SCOPED_TRACE(testing::Message() << "stage " << u32(stage) << ", generation " << generation);
      TestCompiler compiler(generation, SCStage::Vertex);
      ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
      const SCInst* const edgeFlagWrite = compiler->Unit().outputs.edgeFlag;
      ASSERT_NE(edgeFlagWrite, nullptr);
      const SCIlSymbol* const edgeFlagValue = edgeFlagWrite->GetOperandSymbol(1);

      compiler->SetStage(stage);
      ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().RunPhaseHook(); }), SCError::None)
          << compiler->LastFailure();
      const StageOutputs& outputs = compiler->Unit().outputs;
      ASSERT_NE(outputs.pointSize, nullptr) << PrintUnit(compiler->Unit());
      EXPECT_EQ(outputs.edgeFlag, outputs.pointSize);
      EXPECT_FALSE(edgeFlagWrite->IsLive());
      EXPECT_EQ(outputs.pointSize->WrittenChannels(), kChannelsXY) << PrintUnit(compiler->Unit());
      // y of the export takes the edge flag's value.
      const SCIlSymbol* const packed = outputs.pointSize->GetOperandSymbol(1);
      const auto writesY = [&](const SCInst* def) { return def->WrittenChannels().Has(kY); };
      const auto yDef = std::find_if(packed->Defs().begin(), packed->Defs().end(), writesY);
      ASSERT_NE(yDef, packed->Defs().end()) << PrintUnit(compiler->Unit());
      EXPECT_EQ((*yDef)->GetOperandSymbol(1), edgeFlagValue) << PrintUnit(compiler->Unit());
    }
  }
}

// Interpolated inputs reach a pixel program's exports as they were read, through the target's pixel-stage step, the
// inputs' binding, the middle end and the bundle scheduler, with the optimiser and without. The hardware delivers
// the inputs interpolated, so their reads stay reads of the declarations.
TEST(EarlierRoad, PixelProgramsKeepTheirResultsThroughTheScheduler) {
  const std::vector<u32> program = PixelProgram();
  ForEachGenerationAndLevel(SCStage::Pixel, [&](TestCompiler& compiler, u32 generation, bool) {
    ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
    const SCIlSymbol* const linear = compiler->Unit().symbols.Find(RegType::StageIo, 1);
    ASSERT_NE(linear, nullptr);
    EXPECT_TRUE(linear->input.interpolation[kX].noPerspective);
    const std::vector<Outcome> translated = Outcomes(compiler->Unit(), kSeeds);
    for (const Outcome& outcome : translated) {
      ASSERT_EQ(outcome.refusal, "") << PrintUnit(compiler->Unit());
      ASSERT_EQ(outcome.exports.size(), 2 * kNumChannels);
    }
    for (const char* pass : {"RunPhaseHook", "InterpolateInputs", "MarkInputSymbols", "ReassignScalarChannels"}) {
      ASSERT_EQ(compiler.RunThrough(program, pass), SCError::None) << pass << ": " << compiler->LastFailure();
      EXPECT_EQ(Outcomes(compiler->Unit(), kSeeds), translated) << pass << "\n" << PrintUnit(compiler->Unit());
    }

    ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None)
        << compiler->LastFailure() << PrintUnit(compiler->Unit());
    const SCShaderUnit& unit = compiler->Unit();
    CheckScheduledGroups(generation, unit);
    EXPECT_EQ(Outcomes(unit, kSeeds), translated) << PrintUnit(unit);
    // Each input has a register of its own and a record for the stage before, with its interpolation.
    const auto& inputs = compiler->ClassicTarget().state.inputs;
    ASSERT_EQ(inputs.count, 2u);
    EXPECT_NE(inputs.entries[0].regByte, inputs.entries[1].regByte);
    EXPECT_EQ(inputs.entries[0].id, 0u);
    EXPECT_FALSE(inputs.entries[0].flagD);
    EXPECT_EQ(inputs.entries[1].id, 1u);
    EXPECT_TRUE(inputs.entries[1].flagD) << "no perspective";
    EXPECT_EQ(inputs.entries[1].mask, kAllChannels);
    ASSERT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
    EXPECT_TRUE(exec::LocateAreas(generation, compiler.Code(), compiler.result.statistics.vgprs))
        << "no end mark in the image";
  });
}

// Depth and sample mask leave in x and z of one export, and the descriptor names what the program writes; the values
// stay. Depth alone keeps its export as it is.
// A pixel program that writes a colour and the depth, and the sample mask when asked.
std::vector<u32> DepthProgram(bool writesSampleMask) {
  const IlWords depth = IlOperand(il::RegType::Depth, 0, IlDst(0, il::kMaskX)[1]);
  const IlWords sampleMask = IlOperand(il::RegType::OutputCoverage, 0, IlDst(0, il::kMaskX)[1]);
  test::IlBuilder builder(SCStage::Pixel);
  builder.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::Mov, {Output(0), Constant(0)})
      .Add(Opcode::Mov, {depth, Constant(1, kXxxx)});
  if (writesSampleMask) builder.Add(Opcode::Mov, {sampleMask, Constant(1, kYyyy)});
  return builder.Finish();
}

TEST(EarlierRoad, DepthAndSampleMaskLeaveInOneExport) {
  const auto sortedExports = [](const SCShaderUnit& unit) {
    std::vector<u32> words = RunOn(unit, RandomMachine(5, unit)).exports;
    std::sort(words.begin(), words.end());
    return words;
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const bool writesSampleMask : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (writesSampleMask ? " with a mask" : ""));
      const std::vector<u32> program = DepthProgram(writesSampleMask);
      TestCompiler compiler(generation, SCStage::Pixel);
      GiveThePool(compiler);
      ASSERT_EQ(compiler.RunThrough(program, "CleanupBlocks"), SCError::None) << compiler->LastFailure();
      const std::vector<u32> written = sortedExports(compiler->Unit());
      ASSERT_EQ(written.size(), writesSampleMask ? 6u : 5u) << PrintUnit(compiler->Unit());

      ASSERT_EQ(compiler.RunThrough(program, "MarkInputSymbols"), SCError::None) << compiler->LastFailure();
      const StageOutputs& outputs = compiler->Unit().outputs;
      ASSERT_NE(outputs.depth, nullptr);
      EXPECT_EQ(outputs.sampleMask, writesSampleMask ? outputs.depth : nullptr);
      EXPECT_EQ(outputs.depth->WrittenChannels(), writesSampleMask ? ChannelSet::Of(kX, kZ) : ChannelSet::Of(kX));
      EXPECT_EQ(sortedExports(compiler->Unit()), written) << PrintUnit(compiler->Unit());

      SCClassicStageResult result{};
      ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().FillStageDescriptor(result); }), SCError::None)
          << compiler->LastFailure();
      EXPECT_EQ(result.pixel.pixelUnitFlags & (kExportsDepth | kExportsStencil | kExportsSampleMask),
                kExportsDepth | (writesSampleMask ? kExportsSampleMask : 0));
      EXPECT_EQ(result.pixel.inputControlBits & 1u, 1u);
    }
  }
}

// A whole compile through the entry writes the stage's descriptor into the record that the client hands in with its
// result: the form of the stage, the registers of the finished program, its outputs, the groups that selection counted
// and the stage's own words.
TEST(EarlierRoad, TheCompileWritesTheDescriptorIntoTheClientsRecord) {
  struct Case {
    SCStage stage;
    std::vector<u32> program;
    SCClassicResultForm form;
  };
  const Case cases[] = {
      {SCStage::Vertex, ScalarOutputsProgram(), SCClassicResultForm::VertexLike},
      {SCStage::Pixel, DepthProgram(true), SCClassicResultForm::Pixel},
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", stage " << u32(c.stage));
      TestCompiler compiler(generation, c.stage);
      GiveThePool(compiler);
      const auto record = HandInARecord(compiler);
      ASSERT_EQ(compiler.Compile(c.program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      ASSERT_EQ(compiler.result.classicStage, record.get());

      EXPECT_EQ(record->form, c.form);
      EXPECT_GT(record->common.meanFetchWidth, 0.0f);
      if (c.stage == SCStage::Vertex) {
        EXPECT_GT(record->vertex.gprCount, 0u);
        EXPECT_EQ(record->vertex.exportControl & (kPointSizeInX | kEdgeFlagInY), kPointSizeInX);
        EXPECT_EQ(record->vertex.outputs.count, 2u);  // The position, and the vector that the other three share.
      } else {
        EXPECT_GT(record->pixel.gprCount, 0u);
        EXPECT_EQ(record->pixel.pixelUnitFlags & (kExportsDepth | kExportsStencil | kExportsSampleMask),
                  kExportsDepth | kExportsSampleMask);
      }
    }
  }
}

// The descriptor tells whether the vertex program reads its vertex id.
TEST(EarlierRoad, TheDescriptorSaysWhetherTheVertexIdIsRead) {
  const auto readingInputOf = [](il::Usage usage) {
    return test::IlBuilder(SCStage::Vertex)
        .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskX)[1])}, u32(usage))
        .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
        .Add(Opcode::Mov, {Output(0), Input(0, kXxxx)})
        .Finish();
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const il::Usage usage : {il::Usage::VertexId, il::Usage::Generic}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", usage " << u32(usage));
      TestCompiler compiler(generation, SCStage::Vertex);
      GiveThePool(compiler);
      const auto record = HandInARecord(compiler);
      ASSERT_EQ(compiler.Compile(readingInputOf(usage)), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
      EXPECT_EQ(record->vertex.commonFlag, usage == il::Usage::VertexId);
    }
  }
}

// A chain of one-channel work beside a parameter that the test turns into a dot product, since value numbering
// expands the dot products that translation makes:
//   r.x = cb0[0].x * cb0[2].x + cb0[1].x;  r.y = r.x * cb0[1].y;  r.z = r.y * cb0[1].z;  o0 = r;  o1 = cb0[3].
std::vector<u32> ChainProgram() {
  return test::IlBuilder(SCStage::Vertex)
      .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
      .Add(Opcode::DclOutput, {Output(1)}, u32(il::Usage::Generic))
      .Add(Opcode::Mov, {IlDst(0), Constant(2)})
      .Add(Opcode::Mad, {IlDst(0, il::kMaskX), Constant(0), Constant(2), Constant(1)})
      .Add(Opcode::Mul, {IlDst(0, il::kMaskY), Temp(0, kXxxx), Constant(1)})
      .Add(Opcode::Mul, {IlDst(0, il::kMaskZ), Temp(0, kYyyy), Constant(1)})
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Add(Opcode::Mov, {Output(1), Constant(3)})
      .Finish();
}

u32 CountOpcode(const SCShaderUnit& unit, IrOp op) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->IsLive() && inst->Is(op);
  }
  return count;
}

// The parameter becomes a dot product of cb0[3] with cb0[3].wzyx plus one channel of cb0[3], computed in the block
// of the loads: x * w + y * z + z for `Dot2AddLegacy`, x * w + y * z + z * y + w for `Op159`. The addend's swizzle is
// the identity, so a piece that read it at another position than the reduction does would add another channel.
void ExportADotProduct(SCShaderUnit& unit, IrOp op) {
  SCInst* const parameter = [&] {
    for (SCInst* const inst : unit.Exit()->Insts()) {
      if (inst->Is(IrOp::Export) && inst->Io().channels[kX].usage == ChannelUsage::Generic) return inst;
    }
    return static_cast<SCInst*>(nullptr);
  }();
  ASSERT_NE(parameter, nullptr) << PrintUnit(unit);
  SCInst* load = parameter->GetSrcDef(1);
  while (load->Is(IrOp::Mov)) load = load->GetSrcDef(1);
  ASSERT_TRUE(load->Is(IrOp::LoadConstant)) << PrintUnit(unit);
  SCInst* const dot = SCCreateInst(unit, op);
  dot->SetDstToOwnTemp();
  dot->mask = kAllChannels;
  for (const auto& [k, swizzle] :
       {std::pair{1u, Swizzle::Identity()}, {2u, Swizzle(kW, kZ, kY, kX)}, {3u, Swizzle::Identity()}}) {
    dot->SetSrcDef(k, load);
    dot->SetSwizzle(k, swizzle);
  }
  load->Block()->AppendInst(dot);
  parameter->SetSrcDef(1, dot);
  parameter->SetSwizzle(1, Swizzle::Identity());
}

// Small whole numbers, whose sums are exact in any order.
std::vector<Outcome> WholeNumberOutcomes(const SCShaderUnit& unit) {
  std::vector<Outcome> outcomes;
  for (u32 seed = 0; seed < kSeeds; ++seed) {
    Machine machine = RandomMachine(seed, unit);
    const auto random = machine.constant;
    machine.constant = [random](u32 buffer, u32 dword) { return FloatBits(float(random(buffer, dword) % 17) - 8); };
    outcomes.push_back(RunOn(unit, machine));
  }
  return outcomes;
}

// A dot product that finds too few slots left in a group gives its last product and its addend to a piece that fits,
// and the rest follows as a smaller reduction of the piece's result. The exports stay as they were.
TEST(EarlierRoad, ADotProductGivesAProductToAGroupWithSlotsLeft) {
  const std::vector<u32> program = ChainProgram();
  struct Case {
    IrOp dot;
    IrOp scheduled;  // What the scheduler sees of it: the group legalisation writes a two-term dot product with its
                     // addend as products of pairs, the addend one more product by 1.
  };
  for (const Case& c : {Case{IrOp::Dot2AddLegacy, IrOp::DotPairsLegacy}, Case{IrOp::Op159, IrOp::Op159}}) {
    for (const auto& [generation, rewrites] : kGenerationsAndLevels) {
      SCOPED_TRACE(testing::Message() << InfoOf(c.dot).name << " on generation " << generation
                                      << (rewrites ? " rewriting" : ""));
      TestCompiler compiler(generation, SCStage::Vertex);
      GiveThePool(compiler);
      // The dot product reads a constant that the unoptimised program loads: the optimiser reads it through the
      // constant cache instead, where no load is left to read.
      compiler.Disable(Option::OptimizerPasses);
      if (!rewrites) compiler.Disable(Option::ScheduleRewritesOperations);
      ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
      SCShaderUnit& unit = compiler->Unit();
      ExportADotProduct(unit, c.dot);
      const std::vector<Outcome> before = WholeNumberOutcomes(unit);
      ASSERT_EQ(before[0].refusal, "") << PrintUnit(unit);

      ASSERT_EQ(compiler->Try([&] { ScheduleBundles(unit); }), SCError::None)
          << compiler->LastFailure() << PrintUnit(unit);
      CheckScheduledGroups(generation, unit);
      EXPECT_EQ(CountOpcode(unit, c.scheduled), rewrites ? 0u : 1u) << PrintUnit(unit);
      ASSERT_TRUE(SameOutcomes(WholeNumberOutcomes(unit), before, unit, true));
    }
  }
}

// The emits of a geometry program count the ring dwords of the vertices that they write, an element for each output,
// and where an emit may be reached more often than the program declares (in an if or a loop), it first kills the
// thread once the ring holds the declared number of vertices. The program then goes on to its groups, with the
// optimiser and without, and they compute what the program computed before; with the optimiser, the one
// constant-cache read that both the if and the second vertex read leaves a read in each block that reads it.
TEST(EarlierRoad, GeometryEmitsStopWhenTheRingHoldsTheDeclaredVertices) {
  constexpr u32 kOutputs = 1;
  ForEachGenerationAndLevel(SCStage::Geometry, [&](TestCompiler& compiler, u32 generation, bool) {
    ASSERT_EQ(compiler.RunThrough(GeometryProgram(), "RunPhaseHook"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    u32 emits = 0;
    for (const SCBlock* block : unit.Blocks()) {
      for (const SCInst* inst : block->Insts()) {
        if (!inst->Is(IrOp::Emit)) continue;
        ++emits;
        const SCInst* const kill = inst->Prev();
        ASSERT_TRUE(kill->Is(IrOp::UKillGe)) << PrintUnit(unit);
        EXPECT_EQ(kill->Operand(1).symbol, inst->Next()->Operand(1).symbol) << "the kill reads the vertex counter";
        const SCInst* const limit = kill->GetOperandSymbol(2)->GetFirstDef();
        ASSERT_TRUE(limit && limit->IsLiteral()) << PrintUnit(unit);
        EXPECT_EQ(limit->Literal().components[kX].value,
                  kOutputs * grouped::kRingLayout.outputDwords * kGeometryMaxVertices)
            << PrintUnit(unit);
        EXPECT_TRUE(inst->Next()->Is(IrOp::IAdd)) << PrintUnit(unit);
      }
    }
    EXPECT_EQ(emits, 2u);

    ASSERT_EQ(compiler.RunThrough(GeometryProgram(), "ReassignScalarChannels"), SCError::None)
        << compiler->LastFailure();
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(before[0].refusal, "") << PrintUnit(compiler->Unit());
    ASSERT_FALSE(before[0].ring.empty()) << "the vertices are in the ring";
    ScheduleKeeping(compiler, GeometryProgram(), generation, before);
    // The whole compile gets past the scheduler to an image, whose end mark is on the control flow's last word,
    // before the ALU words start: the if's folded else is an ALU word, which has no end mark. (The images run in
    // their own tests.)
    ASSERT_EQ(compiler.Compile(GeometryProgram()), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
    const std::optional<exec::ProgramImage> image =
        exec::LocateAreas(generation, compiler.Code(), compiler.result.statistics.vgprs);
    ASSERT_TRUE(image) << "no end mark in the image";
    const grouped::Encoding encoding = grouped::EncodingOfGeneration(generation);
    for (u32 word = 0; 8 * word < image->controlFlowEnd; ++word) {
      const exec::ControlWord decoded = exec::DecodeControlWord(
          encoding, std::span<const u32, grouped::kCfWordDwords>(image->dwords.subspan(2 * word, 2)));
      if (decoded.wordClass != exec::WordClass::AluClause) continue;
      EXPECT_GE(decoded.address * grouped::kAddressUnitBytes, image->controlFlowEnd) << "word " << word;
    }
  });
}

// These generations have the first output stream alone: a program that declares another is refused by name, and an
// emit to another emits nothing, while one to the first emits.
TEST(EarlierRoad, AStreamBesideTheFirstIsRefusedByNameAndItsEmitsAreSkipped) {
  constexpr u32 kSecondStream = 1;
  const auto program = [](bool declares, u32 stream) {
    test::IlBuilder builder(SCStage::Geometry);
    if (declares) builder.Add(Opcode::DclStream, {}, 0).Add(Opcode::DclStream, {}, kSecondStream);
    return builder.Add(Opcode::DclMaxOutputVertices, {}, kGeometryMaxVertices)
        .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
        .Add(Opcode::Mov, {Output(0), Constant(0)})
        .Add(Opcode::EmitStream, {}, stream)
        .Finish();
  };
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler refused(generation, SCStage::Geometry);
    GiveThePool(refused);
    EXPECT_EQ(refused.Compile(program(true, kSecondStream)), SCResultCode::Unsupported);
    EXPECT_EQ(SCDescribeLastFailure(*refused),
              "Unsupported: an output stream other than the first on the earlier generations");

    for (const auto& [stream, emits] : {std::pair{kSecondStream, 0u}, {0u, 1u}}) {
      TestCompiler compiler(generation, SCStage::Geometry);
      ASSERT_EQ(compiler.RunThrough(program(false, stream), "TranslateProgram"), SCError::None)
          << compiler->LastFailure();
      u32 emitted = 0;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        for (const SCInst* const inst : block->Insts()) emitted += inst->Is(IrOp::Emit);
      }
      EXPECT_EQ(emitted, emits) << "stream " << stream;
    }
  }
}

// Near the top of the control-flow stack an if goes to predicate mode, whose lowering folds its condition into the
// predicate-mode register through opcodes that no code stands for: the compile fails by name, where it once handed
// back words that nothing gives a meaning. The loop before it, also in predicate mode, needs none of those.
TEST(EarlierRoad, AnIfInPredicateModeIsRefusedByName) {
  constexpr u32 kStackUnits = 2;
  const std::vector<u32> program = FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    GiveThePool(compiler);
    compiler.clientState[u32(SCClientStateWord::HardwareStackSize)] = kStackUnits;
    EXPECT_EQ(compiler.Compile(program), SCResultCode::Unsupported);
    EXPECT_THAT(SCDescribeLastFailure(*compiler),
                testing::MatchesRegex("Unsupported: Op(22[1-4]|91|4[3-6]) has no encoding on the earlier generations"));
  }
}

// A geometry program's copy program needs a buffer of its own: a result record without its place fails the compile
// for want of one, where the client once was handed no descriptor to fill.
TEST(EarlierRoad, AGeometryProgramWithNoPlaceForItsCopyProgramFails) {
  const std::vector<u32> program = GeometryProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Geometry);
    GiveThePool(compiler);
    compiler.input.program = program;
    SCShaderResult result{};
    result.codeBuffer = &compiler.code;
    result.dataBuffer = &compiler.data;
    EXPECT_EQ(SCCompileShader(&*compiler, &compiler.input, &result), SCResultCode::OutOfMemory);
    EXPECT_EQ(SCDescribeLastFailure(*compiler), "OutOfMemory: no output buffer");
  }
}

// A geometry program finds each vertex of its triangle at the ring offset that its own channel of the offset
// registers holds (x, y and w of the first), one offset to a channel, and the registers of a vertex four dwords apart.
// With its vertex and register both chosen at run time, the program then goes on to its groups, with the optimiser
// and without, and they compute what the program computed before.
TEST(EarlierRoad, GeometryProgramsReadTheirVerticesInTheRing) {
  constexpr u32 kOffsets[] = {1000, 2000, 3000};
  constexpr u32 kPlacesOfOffsets[] = {kX, kY, kW};
  Machine placed;
  placed.systemInput = [&](const SCInst& input, u32 channel) {
    if (input.Dst().regNum != 0) return 0u;
    for (u32 vertex = 0; vertex < std::size(kOffsets); ++vertex) {
      if (kPlacesOfOffsets[vertex] == channel) return kOffsets[vertex];
    }
    return 0u;
  };
  placed.inputRing = [](u32 dword) { return FloatBits(float(dword)); };
  placed.constant = [](u32, u32 dword) { return dword == kY ? 1u : 2u; };  // vertex 2, register 1
  const auto positions = [&](const SCShaderUnit& unit) {
    const Outcome outcome = RunOn(unit, placed);
    std::vector<float> xs;
    for (const auto& [dword, element] : outcome.ring) xs.push_back(FloatFromBits(element[kX].value_or(0)));
    return xs;
  };
  const std::vector<float> expected = {1000 + 1004, 2000 + 2004, 3000 + 3004, 3004};

  ForEachGenerationAndLevel(SCStage::Geometry, [&](TestCompiler& compiler, u32 generation, bool) {
    ASSERT_EQ(compiler.RunThrough(VertexReadingProgram(), "ReassignScalarChannels"), SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(positions(compiler->Unit()), expected) << PrintUnit(compiler->Unit());
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(before[0].refusal, "") << PrintUnit(compiler->Unit());

    ScheduleKeeping(compiler, VertexReadingProgram(), generation, before);
    EXPECT_EQ(positions(compiler->Unit()), expected) << PrintUnit(compiler->Unit());
    EXPECT_EQ(compiler.Compile(VertexReadingProgram()), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
  });
}

// The size of a raw buffer is in bytes and that of a structured one in elements, where the earlier generations'
// descriptors count dwords: 40 dwords are 160 bytes, and 20 elements of 8 bytes. The program goes on to its groups,
// with the optimiser and without, and they compute what the program computed before.
TEST(EarlierRoad, BufferSizesAreInBytesOrElements) {
  constexpr u32 kRecords = 40, kStrideBytes = kBufferSizesStrideBytes;
  const std::vector<u32> program = BufferSizesProgram();
  Machine placed;
  placed.descriptorField = [](i32, DescriptorField field) {
    return field.dword == descriptor_field::kBufferRecordCount.dword ? kRecords : 0;
  };
  const std::vector<u32> expected = {4 * kRecords, kRecords * 4 / kStrideBytes, 0, 0};

  ForEachGenerationAndLevel(SCStage::Vertex, [&](TestCompiler& compiler, u32 generation, bool) {
    ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(RunOn(compiler->Unit(), placed).exports, expected) << PrintUnit(compiler->Unit());
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(before[0].refusal, "") << PrintUnit(compiler->Unit());

    ScheduleKeeping(compiler, program, generation, before);
    EXPECT_EQ(RunOn(compiler->Unit(), placed).exports, expected) << PrintUnit(compiler->Unit());
    EXPECT_EQ(compiler.Compile(program), SCResultCode::Ok) << SCDescribeLastFailure(*compiler);
  });
}

// The position of a multisampled texture's sample lies in the pattern whose first entry y of the texture's element of
// the sample-information buffer names. These chips have no query of a texture's count of samples, which the position
// needs, and the compile fails naming it.
TEST(EarlierRoad, ATexturesSamplePositionFailsForWantOfItsCountOfSamples) {
  constexpr u32 kInfoBuffer = 2, kTexture = 3;
  const u32 query = il::query::kResource(kTexture) >> il::InstToken::kOpcode.count;
  const std::vector<u32> program = test::IlBuilder(SCStage::Pixel)
                                       .Add(Opcode::DclResource, {Returning(il::ReturnFormat::Float)},
                                            ResourceControl(kTexture, il::Dimension::Texture2DMs))
                                       .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Color))
                                       .Add(Opcode::SamplePos, {IlDst(0), Constant(0, kXxxx)}, query)
                                       .Add(Opcode::Mov, {Output(0), Temp(0)})
                                       .Finish();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    GiveThePool(compiler);
    compiler.clientState[u32(SCClientStateWord::SampleInfoConstBuffer)] = kInfoBuffer;
    ASSERT_EQ(compiler.RunThrough(program, "BuildSsaAndNumberValues"), SCError::None) << compiler->LastFailure();
    std::vector<u32> patternElements;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        const SCInst* const buffer = inst->GetSrcDef(1);
        if (!inst->Is(IrOp::LoadConstant) || !buffer || buffer->Dst().regNum != i32(kInfoBuffer)) continue;
        const SCInst* const element = inst->GetSrcDef(2);
        if (element && element->Is(IrOp::Literal)) patternElements.push_back(element->Literal().components[kX].value);
      }
    }
    EXPECT_EQ(patternElements, std::vector<u32>{kTexture}) << PrintUnit(compiler->Unit());
    EXPECT_EQ(compiler.Compile(program), SCResultCode::Unsupported);
    EXPECT_EQ(compiler->LastFailure(), "Unsupported: SampleInfo has no encoding on the earlier generations");
  }
}

// The descriptor counts the registers of the thread up to the highest temporary that a value or a declared input
// holds, and passes on the generator's count of the registers that the program uses.
TEST(EarlierRoad, TheDescriptorCountsTheRegistersThatTheProgramHolds) {
  struct Case {
    SCStage stage;
    std::vector<u32> program;
  };
  const Case cases[] = {{SCStage::Vertex, ChainProgram()}, {SCStage::Pixel, PixelProgram()}};
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", stage " << u32(c.stage));
      TestCompiler compiler(generation, c.stage);
      GiveThePool(compiler);
      const auto record = HandInARecord(compiler);
      ASSERT_EQ(compiler.RunThrough(c.program, "SelectClassicInstructions"), SCError::None) << compiler->LastFailure();

      const SCShaderUnit& unit = compiler->Unit();
      const i32 temporaries = i32(compiler->ClassicTarget().GetMaxTempRegisters());
      i32 highest = -1;
      const auto& inputs = compiler->ClassicTarget().state.inputs;
      for (const SCClassicIoDeclaration& declared : std::span(inputs.entries).first(inputs.count)) {
        if (i32(declared.reg) < temporaries) highest = std::max(highest, i32(declared.reg));
      }
      for (const SCBlock* const block : unit.Blocks()) {
        for (const SCInst* const inst : block->Insts()) {
          if (!inst->IsLive() || inst->IsMarker() || !inst->IsFlaggedTypeDst()) continue;
          if (inst->Dst().regNum < temporaries) highest = std::max(highest, inst->Dst().regNum);
        }
      }
      const u8 gprCount = c.stage == SCStage::Pixel ? record->pixel.gprCount : record->vertex.gprCount;
      EXPECT_EQ(gprCount, highest + 1) << PrintUnit(unit);
      const u32 registers = compiler.result.statistics.vgprs;
      EXPECT_GE(registers, u32(highest + 1));
      EXPECT_EQ(record->common.maxTempCount, i32(registers));
      EXPECT_EQ(record->common.tempCountsDiv8, (std::array<i32, 3>{i32(registers / 8), 0, 0}));
    }
  }
}

// A geometry program that emits one vertex of a position and `parameters` parameters, each in its own register.
std::vector<u32> GeometryOutputsProgram(u32 parameters) {
  test::IlBuilder builder(SCStage::Geometry);
  builder.Add(Opcode::DclMaxOutputVertices, {}, 1).Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position));
  for (u32 k = 1; k <= parameters; ++k) builder.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  for (u32 k = 0; k <= parameters; ++k) builder.Add(Opcode::Mov, {Output(k), Constant(k)});
  return builder.Add(Opcode::Emit).Finish();
}

// The geometry descriptor counts the registers of the copy program apart from the main program's: the copy program
// reads the ring into the registers after the ring address, at most seven in one clause, and a clause of parameters
// reuses the registers of the clause before it.
TEST(EarlierRoad, TheGeometryDescriptorCountsTheCopyProgramsRegisters) {
  struct Case {
    u32 parameters;
    i32 copyRegisters;
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& c : {Case{2, 4}, Case{8, 8}}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.parameters << " parameters");
      TestCompiler compiler(generation, SCStage::Geometry);
      GiveThePool(compiler);
      const auto record = HandInARecord(compiler);
      ASSERT_EQ(compiler.Compile(GeometryOutputsProgram(c.parameters)), SCResultCode::Ok)
          << SCDescribeLastFailure(*compiler);

      ASSERT_EQ(record->form, SCClassicResultForm::Geometry);
      EXPECT_EQ(record->geometry.maxTempCountB, c.copyRegisters);
      EXPECT_EQ(record->geometry.tempCountsBDiv8, (std::array<i32, 3>{c.copyRegisters / 8, 0, 0}));
      EXPECT_EQ(record->common.maxTempCount, i32(compiler.result.statistics.vgprs)) << "the main program's";
    }
  }
}

// A compute program that puts values into the memory its group shares and reads them back for a dot product, as a
// tiled matrix product does: a row vector read at once, and the four scalars of a column, each read on its own. Each
// thread has 32 bytes from a = 32t:
//   lds[a] = cb0[0];  lds[a + 16 + 4k] = cb0[1].k;  u0[4t] = sum over k of lds[a].k * lds[a + 16 + 4k].
std::vector<u32> SharedDotProgram() {
  const IlWords shared = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  const IlWords sharedRow = IlOperand(il::RegType::Memory, 0, IlDst(0)[1]);
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  const IlWords thread = IlOperand(il::RegType::ThreadId, 0, kXxxx);
  constexpr u32 kThreads = 64, kThreadBytes = 32, kColumnBytes = 16;
  enum : u32 { kAddress, kSum, kColumn, kRow };
  test::IlBuilder builder(SCStage::Compute);
  builder.Add(Opcode::DclThreadGroup, {{kThreads, 1, 1}}, 3)
      .Add(Opcode::DclSharedRaw, {{kThreads * kThreadBytes}}, 0)
      .Add(Opcode::DclUavStructured, {{earlier::kElementBytes}}, 0)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {kThreadBytes, 4, 0, 0}})
      .Add(Opcode::DclLiteral,
           {DeclaredLiteral(1), {kColumnBytes, kColumnBytes + 4, kColumnBytes + 8, kColumnBytes + 12}})
      .Add(Opcode::IMul, {IlDst(kAddress, il::kMaskX), thread, Literal(0, kXxxx)})
      .Add(Opcode::IMul, {IlDst(kAddress, il::kMaskY), thread, Literal(0, kYyyy)})
      .Add(Opcode::SharedStore, {sharedRow, Temp(kAddress, kXxxx), Temp(kAddress, kXxxx), Constant(0)}, 0);
  // The address of column scalar k in x of its register.
  const auto columnAt = [&](u32 k) {
    builder.Add(Opcode::IAdd, {IlDst(kColumn, il::kMaskX), Temp(kAddress, kXxxx), Literal(1, k * 0x1111)});
  };
  for (u32 k = 0; k < 4; ++k) {
    columnAt(k);
    builder.Add(Opcode::SharedStore, {shared, Temp(kColumn, kXxxx), Temp(kColumn, kXxxx), Constant(1, k * 0x1111)}, 0);
  }
  builder.Add(Opcode::SharedLoad, {IlDst(kRow), Temp(kAddress, kXxxx), Temp(kAddress, kXxxx)}, 0);
  for (u32 k = 0; k < 4; ++k) {
    columnAt(k);
    builder.Add(Opcode::SharedLoad, {IlDst(kColumn, il::kMaskX), Temp(kColumn, kXxxx), Temp(kColumn, kXxxx)}, 0);
    const IlWords row = Temp(kRow, k * 0x1111), column = Temp(kColumn, kXxxx);
    if (k == 0) {
      builder.Add(Opcode::Mul, {IlDst(kSum, il::kMaskX), row, column});
    } else {
      builder.Add(Opcode::Mad, {IlDst(kSum, il::kMaskX), row, column, Temp(kSum, kXxxx)});
    }
  }
  // The byte in u0's element, in z.
  return builder.Add(Opcode::Mov, {IlDst(kAddress, il::kMaskZ), Literal(0, kZzzz)})
      .Add(Opcode::UavStructuredStore, {memory, Temp(kAddress, kY | kZ << 4), Temp(kSum, kXxxx)}, 0)
      .Finish();
}

// The values that shared-memory reads put in the queue are taken out in the order of the reads. A reader of the
// queue that the scheduler places once a read's value has arrived goes into a group of a later cycle than the group
// open when the value of an earlier read was taken: a multiply-add that takes the second value straight from the
// queue must not join the group of the move that took the first, whose result it reads. At level 0 the groups also
// hold sources whose selectors name no channel.
TEST(EarlierRoad, AQueueReaderNeverJoinsTheGroupOfAValueThatItReads) {
  const std::vector<u32> program = SharedDotProgram();
  enum class Level { Driver, NoOptimiser, Zero };
  // Generations 1 to 4 have no memory that the threads of a group share.
  for (const u32 generation : {5u, 6u}) {
    for (const Level level : {Level::Driver, Level::NoOptimiser, Level::Zero}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", level " << int(level));
      TestCompiler compiler(generation, SCStage::Compute);
      GiveThePool(compiler, level != Level::NoOptimiser);
      if (level == Level::Zero) compiler.UseLevel0();
      ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
      const std::vector<Outcome> before = WholeNumberOutcomes(compiler->Unit());
      ASSERT_EQ(before[0].refusal, "") << PrintUnit(compiler->Unit());
      ASSERT_FALSE(before[0].global.empty()) << "the sum is stored";

      // The checked build's verifier sees a group member that reads a member after it.
      ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None)
          << compiler->LastFailure() << PrintUnit(compiler->Unit());
      CheckScheduledGroups(generation, compiler->Unit());
      ASSERT_TRUE(SameOutcomes(WholeNumberOutcomes(compiler->Unit()), before, compiler->Unit(), true));
    }
  }
}

// Generations 1 to 4 have no memory that the threads of a group share: a program that declares some is refused for
// that reason, and on the later ones it fits.
TEST(EarlierRoad, SharedMemoryIsRefusedWhereTheChipHasNone) {
  const std::vector<u32> program = SharedDotProgram();
  for (const u32 generation : {1u, 4u, 5u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Compute);
    GiveThePool(compiler);
    if (generation <= 4) {
      EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::ScratchLimit);
      EXPECT_EQ(compiler->LastFailure(), "ScratchLimit: no memory that threads share on this chip");
    } else {
      EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    }
  }
}

// What a whole program declares, a fence that orders shared memory outside the compute stage and a float constant are
// answered by these chips' own target: the early depth test is the hardware's affair, the wave size the client's, no
// stage runs before a hull stage, and the float constants are the constant file's. A wave size other than the
// client's is refused, and so is a float constant chosen through an address register, by name.
TEST(EarlierRoad, ProgramDeclarationsAndFencesAreAnsweredByTheirOwnTarget) {
  using namespace il::sync;
  const auto fenced = [](SCStage stage) {
    test::IlBuilder builder(stage);
    if (stage == SCStage::Geometry) builder.Add(Opcode::DclMaxOutputVertices, {}, 1);
    builder.Add(Opcode::DclOutput, {Output(0)}, u32(stage == SCStage::Pixel ? il::Usage::Color : il::Usage::Position))
        .Add(Opcode::Sync, {}, kSharedMemory(1) >> il::InstToken::kOpcode.count)
        .Add(Opcode::Mov, {Output(0), Constant(0)});
    if (stage == SCStage::Geometry) builder.Add(Opcode::Emit);
    return builder.Finish();
  };
  const std::vector<u32> earlyDepth =
      test::IlBuilder(SCStage::Pixel)
          .Add(Opcode::DclGlobalFlags, {}, il::global::kEarlyDepthStencil(1) >> il::InstToken::kOpcode.count)
          .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Color))
          .Add(Opcode::Mov, {Output(0), Constant(0)})
          .Finish();
  const auto floatConstant = [](bool byAddress) {
    using il::OperandToken;
    const u32 token = OperandToken(il::RegType::FloatConst, 3).Word() | OperandToken::kHasModifier(1);
    const IlWords read = byAddress ? IlWords{token | OperandToken::kIndexMode(il::IndexMode::AddressRelative), kXyzw,
                                             il::address::kRegister(0)}
                                   : IlWords{token, kXyzw};
    return test::IlBuilder(SCStage::Pixel)
        .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Color))
        .Add(Opcode::Add, {Output(0), read, Constant(0)})
        .Finish();
  };
  struct Case {
    const char* name;
    SCStage stage;
    std::vector<u32> program;
    SCError error;
  };
  const Case cases[] = {
      {"a fence in a vertex program", SCStage::Vertex, fenced(SCStage::Vertex), SCError::None},
      {"a fence in a geometry program", SCStage::Geometry, fenced(SCStage::Geometry), SCError::None},
      {"a fence in a pixel program", SCStage::Pixel, fenced(SCStage::Pixel), SCError::None},
      {"the early depth test", SCStage::Pixel, earlyDepth, SCError::None},
      {"the client's wave size", SCStage::Vertex, FencedProgram(), SCError::None},
      {"another wave size", SCStage::Vertex, FencedProgram(kClientWaveSize / 2), SCError::WaveSizeMismatch},
      {"a float constant", SCStage::Pixel, floatConstant(false), SCError::None},
      {"a float constant through an address register", SCStage::Pixel, floatConstant(true), SCError::Unsupported},
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << test.name);
      TestCompiler compiler(generation, test.stage);
      GiveThePool(compiler);
      ASSERT_EQ(compiler.clientState[u32(SCClientStateWord::WaveSize)], kClientWaveSize);
      const SCError error = compiler.RunThrough(test.program, "SelectClassicInstructions");
      EXPECT_EQ(error, test.error) << compiler->LastFailure();
    }
  }
}

// A float constant read through an address register loads an index register from the address channel, with the
// register that the read starts at, and the read names the loaded index. The bundle scheduler loads it through an
// index slot with the load of a float index, for which the earlier generations' words have no code, and the compile
// says so by name.
TEST(EarlierRoad, AFloatConstantThroughAnAddressRegisterLoadsAnIndexRegister) {
  using il::OperandToken;
  const u32 token = OperandToken(il::RegType::FloatConst, 3).Word() | OperandToken::kHasModifier(1) |
                    OperandToken::kIndexMode(il::IndexMode::AddressRelative);
  const IlWords read = {token, kXyzw, il::address::kRegister(1) | il::address::kChannel(kZ)};
  const std::vector<u32> program = test::IlBuilder(SCStage::Pixel)
                                       .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Color))
                                       .Add(Opcode::Mov, {IlOperand(il::RegType::Address, 1, IlDst(0)[1]), Constant(1)})
                                       .Add(Opcode::Add, {Output(0), read, Constant(0)})
                                       .Finish();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    GiveThePool(compiler);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCInst* load = nullptr;
    const SCInst* add = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::ConstIndexed) load = inst;
        if (inst->Is(IrOp::FAdd)) add = inst;
      }
    }
    ASSERT_NE(load, nullptr) << PrintUnit(compiler->Unit());
    EXPECT_EQ(load->GetDstSymbol()->indexBase, 3);
    EXPECT_EQ(load->GetSrcType(1), RegType::Address);
    EXPECT_EQ(load->Operand(1).regNum, 1);
    EXPECT_EQ(load->GetSwizzle(1), kZZZZ);
    EXPECT_EQ(load->GetSrcType(2), RegType::FloatConst);
    EXPECT_EQ(load->Operand(2).regNum, 3);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetSrcType(1), RegType::ConstIndexed) << PrintUnit(compiler->Unit());

    EXPECT_EQ(compiler.RunThrough(program, "SelectClassicInstructions"), SCError::Unsupported);
    EXPECT_THAT(std::string(compiler->LastFailure()), testing::HasSubstr("Op161 has no encoding"));
  }
}

// Structured stores of one dword each, their addresses a base register and a declared byte offset: a store of the
// dword after the last one joins it, into one store that writes both; one after a load of either kind, or from another
// base, stands alone, and writes the channel of its dword in the element (it once wrote x, over the first store's
// dword). So does one whose address register was given another base since the first store, and one a part of a dword
// from the last, whose channels a join would move onto the dwords of the last store's byte (both once joined). A store
// of the whole element between them ends the joining, which would write the first store's dword after it, and so does
// the bounds check, which may drop either store. A store past its element of four dwords goes by dword, and joins
// nothing. A view of eight-dword elements is addressed by dword, and its stores join alike: one 16 bytes on stands
// alone and is joined by the next.
TEST(EarlierRoad, StructuredStoresOfNeighbouringDwordsJoin) {
  const std::vector<ChannelSet> kSeparateByDword = {kChannelsX, kChannelsX};
  struct Case {
    const char* name;
    u32 secondOffset;
    std::vector<ChannelSet> stores;
    // A view of eight-dword elements is addressed by dword, where a store that stands alone writes from its own dword.
    std::vector<ChannelSet> storesByDword;
    bool loadBetween = false;
    // A raw load reads the same memory.
    bool rawLoadBetween = false;
    bool baseChanged = false;
    // The second store's address register is the first one's, its x moved from another base.
    bool addressRebased = false;
    u32 firstOffset = 0;
    u32 secondMask = il::kMaskX;
    bool wholeBetween = false;
    bool checksBounds = false;
    // A third store, the dword after the second.
    bool third = false;
  };
  const Case cases[] = {
      {.name = "next dword", .secondOffset = 4, .stores = {kChannelsXY}, .storesByDword = {kChannelsXY}},
      {.name = "a dword further",
       .secondOffset = 8,
       .stores = {ChannelSet::Of(kX, kZ)},
       .storesByDword = {ChannelSet::Of(kX, kZ)}},
      {.name = "after a load",
       .secondOffset = 4,
       .stores = {kChannelsX, ChannelSet::Of(kY)},
       .storesByDword = kSeparateByDword,
       .loadBetween = true},
      {.name = "after a raw load",
       .secondOffset = 4,
       .stores = {kChannelsX, ChannelSet::Of(kY)},
       .storesByDword = kSeparateByDword,
       .rawLoadBetween = true},
      {.name = "another base through the same address register",
       .secondOffset = 4,
       .stores = {kChannelsX, ChannelSet::Of(kY)},
       .storesByDword = {kChannelsX, ChannelSet::Of(kY)},
       .addressRebased = true,
       .secondMask = il::kMaskY},
      // Two bytes on from the last store is no whole number of dwords: the second store's y writes the dword after
      // its own, where a join would write it next to the first store's.
      {.name = "a store at a byte that is no dword",
       .secondOffset = 8,
       .stores = {kChannelsX, ChannelSet::Of(kW)},
       .storesByDword = {kChannelsX, ChannelSet::Of(kY)},
       .firstOffset = 6,
       .secondMask = il::kMaskY},
      {.name = "another base in the same register",
       .secondOffset = 4,
       .stores = {kChannelsX, ChannelSet::Of(kY)},
       .storesByDword = kSeparateByDword,
       .baseChanged = true},
      // Past an element of four dwords, the store goes by dword.
      {.name = "16 bytes on", .secondOffset = 16, .stores = kSeparateByDword, .storesByDword = kSeparateByDword},
      {.name = "16 bytes on, then the dword after it",
       .secondOffset = 16,
       .stores = {kChannelsX, kChannelsX, kChannelsX},
       .storesByDword = {kChannelsX, kChannelsXY},
       .third = true},
      {.name = "after a whole store",
       .secondOffset = 4,
       .stores = {kChannelsX, kAllChannels, ChannelSet::Of(kY)},
       .storesByDword = {kChannelsX, kAllChannels, kChannelsX},
       .wholeBetween = true},
      {.name = "under the bounds check",
       .secondOffset = 4,
       .stores = {kChannelsX, ChannelSet::Of(kY)},
       .storesByDword = kSeparateByDword,
       .checksBounds = true},
  };
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  for (const u32 strideBytes : {16u, 32u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(strideBytes);
      const std::vector<ChannelSet>& expected = strideBytes == 16 ? c.stores : c.storesByDword;
      test::IlBuilder builder(SCStage::Compute);
      builder.Add(Opcode::DclUavStructured, {{strideBytes}}, 2)
          .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {c.firstOffset, c.secondOffset, c.secondOffset + 4, 0}})
          .Add(Opcode::Mov, {IlDst(0, il::kMaskX), Constant(0, kXxxx)})
          .Add(Opcode::Mov, {IlDst(1, il::kMaskX), Temp(0, kXxxx)})
          .Add(Opcode::Mov, {IlDst(1, il::kMaskY), Literal(0, kXxxx)})
          .Add(Opcode::UavStructuredStore, {memory, Temp(1, 0x0010), Constant(1, kXxxx)}, 2);
      if (c.loadBetween) builder.Add(Opcode::UavStructuredLoad, {IlDst(4), Temp(1, 0x0010)}, 2);
      if (c.rawLoadBetween) builder.Add(Opcode::UavRawLoad, {IlDst(4), Temp(1, kXxxx)}, 2);
      if (c.baseChanged) builder.Add(Opcode::Mov, {IlDst(0, il::kMaskX), Constant(3, kXxxx)});
      if (c.wholeBetween) {
        builder.Add(Opcode::UavStructuredStore,
                    {IlOperand(il::RegType::Memory, 0, IlDst(0)[1]), Temp(1, 0x0010), Constant(4, kXyzw)}, 2);
      }
      const IlWords second = IlOperand(il::RegType::Memory, 0, IlDst(0, c.secondMask)[1]);
      if (c.addressRebased) {
        builder.Add(Opcode::Mov, {IlDst(6, il::kMaskX), Constant(3, kXxxx)})
            .Add(Opcode::Mov, {IlDst(1, il::kMaskX), Temp(6, kXxxx)})
            .Add(Opcode::UavStructuredStore, {second, Temp(1, 0x0010), Constant(2, kXxxx)}, 2);
      } else {
        builder.Add(Opcode::Mov, {IlDst(3, il::kMaskX), Temp(0, kXxxx)})
            .Add(Opcode::Mov, {IlDst(3, il::kMaskY), Literal(0, kYyyy)})
            .Add(Opcode::UavStructuredStore, {second, Temp(3, 0x0010), Constant(2, kXxxx)}, 2);
      }
      if (c.third) {
        builder.Add(Opcode::Mov, {IlDst(5, il::kMaskX), Temp(0, kXxxx)})
            .Add(Opcode::Mov, {IlDst(5, il::kMaskY), Literal(0, kZzzz)})
            .Add(Opcode::UavStructuredStore, {memory, Temp(5, 0x0010), Constant(5, kXxxx)}, 2);
      }
      for (const u32 generation : kEarlierGenerations) {
        SCOPED_TRACE(generation);
        TestCompiler compiler(generation, SCStage::Compute);
        if (c.checksBounds) compiler.Enable(Option::EnableUavBoundsCheckInShader);
        ASSERT_EQ(compiler.RunThrough(builder.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
        std::vector<ChannelSet> stores;
        for (const SCBlock* block : compiler->Unit().Blocks()) {
          for (const SCInst* inst : block->Insts()) {
            if (!inst->Is(IrOp::StoreArray)) continue;
            stores.push_back(inst->WrittenChannels());
            // A joined store writes more than one channel, and not all four. Its data: the last store's value, then
            // the new one's in the channel of its dword.
            if (inst->WrittenChannels().Count() < 2 || inst->WrittenChannels() == kAllChannels) continue;
            const SCInstList& defs = inst->GetOperandSymbol(1)->Defs();
            ASSERT_EQ(defs.size(), 2u) << PrintUnit(compiler->Unit());
            EXPECT_EQ(defs.back()->WrittenChannels(), inst->WrittenChannels() - kChannelsX);
            EXPECT_EQ(defs.back()->GetSwizzle(1).ChannelsRead(), kChannelsX);
          }
        }
        EXPECT_EQ(stores, expected) << PrintUnit(compiler->Unit());
      }
    }
  }
}

// Loads of a view of four-dword elements: one from an element's first dword reads by element; one of two dwords at
// another known dword, or one at a byte that the program computes, reads by dword, the computed one through a select
// that sends a byte past the element out of every view; and one past the element reaches no view.
TEST(EarlierRoad, LoadsThatTheirElementCannotHoldReadByDword) {
  constexpr u32 kPastEveryView = 0xFFFFFFF0;
  const std::vector<u32> program =
      test::IlBuilder(SCStage::Compute)
          .Add(Opcode::DclUavStructured, {{earlier::kElementBytes}}, 0)
          .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 4, 20, 0}})
          .Add(Opcode::Mov, {IlDst(1), Constant(0)})
          .Add(Opcode::UavStructuredLoad, {IlDst(2), ElementAt(0, kX, kX)}, 0)
          .Add(Opcode::UavStructuredLoad, {IlDst(3, il::kMaskX | il::kMaskY), Literal(0, kX | kY << 4)}, 0)
          .Add(Opcode::UavStructuredLoad, {IlDst(4), Temp(1, kX | kY << 4)}, 0)
          .Add(Opcode::UavStructuredLoad, {IlDst(5), Literal(0, kX | kZ << 4)}, 0)
          .Finish();
  struct Load {
    bool dwordUnits;
    bool guarded;
    bool pastEveryView;
    bool operator==(const Load&) const = default;
  };
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Compute);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::vector<Load> loads;
    for (const SCBlock* block : compiler->Unit().Blocks()) {
      for (const SCInst* inst : block->Insts()) {
        if (!inst->Is(IrOp::LoadArray)) continue;
        const SCIlSymbol* const address = inst->GetOperandSymbol(2);
        ASSERT_TRUE(address && !address->Defs().empty());
        const SCInst* const first = address->GetFirstDef();
        loads.push_back(
            {.dwordUnits = inst->Memory().dwordUnits,
             .guarded = address->Defs().back()->Is(IrOp::Select),
             .pastEveryView =
                 first->IsLiteral() && first->Literal().components[inst->GetSwizzle(2)[kX]].value == kPastEveryView});
      }
    }
    EXPECT_EQ(loads, (std::vector<Load>{
                         {false, false, false}, {true, false, false}, {true, true, false}, {true, false, true}}))
        << PrintUnit(compiler->Unit());
  }
}

// A view load or store after a precise prefix is precise; the prefix holds for the one instruction after it.
TEST(EarlierRoad, ViewAccessesAfterAPrecisePrefixArePrecise) {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  constexpr u32 kMarked = il::kMaskX;
  const std::vector<u32> program =
      test::IlBuilder(SCStage::Compute)
          .Add(Opcode::DclGlobalFlags, {}, 1)
          .Add(Opcode::DclUavStructured, {{earlier::kElementBytes}}, 0)
          .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 1, 2, 3}})
          .Add(Opcode::Precise, {}, kMarked)
          .Add(Opcode::UavStructuredLoad, {IlDst(1), ElementAt(0, kX, kX)}, 0)
          .Add(Opcode::Precise, {}, kMarked)
          .Add(Opcode::UavStructuredStore, {memory, ElementAt(0, kY, kX), Temp(1, kXxxx)}, 0)
          .Add(Opcode::UavStructuredLoad, {IlDst(2), ElementAt(0, kZ, kX)}, 0)
          .Add(Opcode::UavStructuredStore, {memory, ElementAt(0, kW, kX), Temp(2, kXxxx)}, 0)
          .Finish();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Compute);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    std::vector<bool> precise;
    for (const SCBlock* block : compiler->Unit().Blocks()) {
      for (const SCInst* inst : block->Insts()) {
        if (inst->Is(IrOp::LoadArray, IrOp::StoreArray)) precise.push_back(inst->Has(InstFlag::Precise));
      }
    }
    EXPECT_EQ(precise, (std::vector<bool>{true, true, false, false})) << PrintUnit(compiler->Unit());
  }
}

// A compute program of a group of `threads` that stores a sum at its thread's element, with `between` before the store.
std::vector<u32> GroupProgram(u32 threads, const std::function<void(test::IlBuilder&)>& between) {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  test::IlBuilder builder(SCStage::Compute);
  builder.Add(Opcode::DclThreadGroup, {{threads, 1, 1}}, 3)
      .Add(Opcode::DclUavStructured, {{earlier::kElementBytes}}, 0)
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {2, 0, 0, 0}})
      .Add(Opcode::IShl, {IlDst(0, il::kMaskX), IlOperand(il::RegType::ThreadId, 0, kXxxx), Literal(0, kXxxx)})
      .Add(Opcode::Mov, {IlDst(0, il::kMaskY), Literal(0, kYyyy)})
      .Add(Opcode::Add, {IlDst(1, il::kMaskX), Constant(0, kXxxx), Constant(1, kYyyy)});
  between(builder);
  return builder.Add(Opcode::UavStructuredStore, {memory, Temp(0, kX | kY << 4), Temp(1, kXxxx)}, 0).Finish();
}

// A compute program stores, at its thread's dword, a value that it computes; the store reaches the groups after the
// memory state that it extends, with the optimiser and without.
TEST(EarlierRoad, ComputeProgramsStoreThroughTheirMemory) {
  const std::vector<u32> program = GroupProgram(64, [](test::IlBuilder&) {});
  ForEachGenerationAndLevel(SCStage::Compute, [&](TestCompiler& compiler, u32 generation, bool) {
    // The checked build's verifier sees that the store comes after the memory's previous state.
    ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
    u32 stores = 0;
    for (const SCBlock* block : compiler->Unit().Blocks()) {
      for (const SCInst* inst : block->Insts()) stores += inst->Is(IrOp::StoreArray);
    }
    EXPECT_EQ(stores, 1u) << PrintUnit(compiler->Unit());
    CheckScheduledGroups(generation, compiler->Unit());
  });
}

// Under the bounds check, each view access reads its index through a select that gives -16 at or past the limit in
// the driver's buffer, and the program still compiles.
TEST(EarlierRoad, TheBoundsCheckSendsAnIndexPastTheLimitOutOfEveryView) {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  const std::vector<u32> program =
      test::IlBuilder(SCStage::Compute)
          .Add(Opcode::DclUavStructured, {{earlier::kElementBytes}}, 0)
          .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 1, 2, 3}})
          .Add(Opcode::UavStructuredLoad, {IlDst(1), ElementAt(0, kX, kX)}, 0)
          .Add(Opcode::UavStructuredStore, {memory, ElementAt(0, kY, kX), Temp(1, kXxxx)}, 0)
          .Finish();
  const std::vector<u32> stored = GroupProgram(64, [](test::IlBuilder& builder) {
    builder.Add(Opcode::UavStructuredLoad, {IlDst(2), Temp(0, kX | kY << 4)}, 0);
  });
  for (const u32 generation : kEarlierGenerations) {
    for (const bool checks : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (checks ? " checked" : ""));
      TestCompiler compiler(generation, SCStage::Compute);
      if (checks) compiler.Enable(Option::EnableUavBoundsCheckInShader);
      ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
      u32 accesses = 0, guarded = 0;
      for (const SCBlock* block : compiler->Unit().Blocks()) {
        for (const SCInst* inst : block->Insts()) {
          if (!inst->Is(IrOp::LoadArray, IrOp::StoreArray)) continue;
          ++accesses;
          const SCInst* const select = inst->GetOperandSymbol(2)->Defs().back();
          if (!select->Is(IrOp::Select)) continue;
          const SCInst* const test = select->GetOperandSymbol(1)->GetFirstDef();
          EXPECT_TRUE(test->Is(IrOp::UGe));
          EXPECT_TRUE(test->GetOperandSymbol(2)->GetFirstDef()->Is(IrOp::LoadConstant)) << PrintUnit(compiler->Unit());
          ++guarded;
        }
      }
      EXPECT_EQ(accesses, 2u);
      EXPECT_EQ(guarded, checks ? 2u : 0u) << PrintUnit(compiler->Unit());

      TestCompiler whole(generation, SCStage::Compute);
      if (checks) whole.Enable(Option::EnableUavBoundsCheckInShader);
      GiveThePool(whole, false);
      EXPECT_EQ(whole.RunThrough(stored, "ScheduleBundles"), SCError::None) << whole->LastFailure();
    }
  }
}

// The unit notes which barriers of global memory it needs: a store of "G" memory the one of writes, a load of it the
// one of reads where the target reads it by a fetch of its own, and not where a control word reads it.
TEST(EarlierRoad, TheUnitNotesTheBarriersThatItsGlobalMemoryAccessesNeed) {
  const IlWords memory = IlOperand(il::RegType::Memory, 0, IlDst(0, il::kMaskX)[1]);
  const auto build = [&](bool stores) {
    test::IlBuilder builder(SCStage::Compute);
    builder.Add(Opcode::DclUavStructured, {{earlier::kElementBytes}}, 0)
        .Add(Opcode::DclLiteral, {DeclaredLiteral(0), {0, 1, 2, 3}})
        .Add(Opcode::UavStructuredLoad, {IlDst(1), ElementAt(0, kX, kX)}, 0);
    if (stores) builder.Add(Opcode::UavStructuredStore, {memory, ElementAt(0, kY, kX), Temp(1, kXxxx)}, 0);
    return builder.Finish();
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const bool stores : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (stores ? ", stores" : ""));
      TestCompiler compiler(generation, SCStage::Compute);
      ASSERT_EQ(compiler.RunThrough(build(stores), "RunPhaseHook"), SCError::None) << compiler->LastFailure();
      const SCShaderUnit& unit = compiler->Unit();
      EXPECT_EQ(unit.classic.writesGlobalMemory, stores);
      EXPECT_EQ(unit.classic.readsGlobalMemory, compiler->StageTarget().WidensMemoryLoad());
    }
  }
}

// A compute unit of the earlier generations that declares `views` views.
SCShaderUnit& ComputeUnitWithViews(TestCompiler& compiler, u32 views) {
  compiler.Restart(SCStage::Compute);
  CreateShaderUnit(*compiler);
  SCShaderUnit& unit = compiler->Unit();
  unit.uavs.resize(views);
  return unit;
}

// A counted write of a view at the end of the program.
SCInst* AppendCountedWrite(SCShaderUnit& unit, i32 view) {
  SCInst* const write =
      SCCreateInst(unit, IrOp::Uav388, unit.symbols.GetOrCreate(RegType::Uav, view), {IntLiteral(0), IntLiteral(1)});
  write->Uav().resource = view;
  SCSymbolBuilder::AtEnd(unit.Exit()->Prev()).Insert(write);
  return write;
}

// A counted view write stays only where the unit records a count for its view, and asks for no barrier.
TEST(EarlierRoad, ACountedViewWriteGoesWhereItsViewCountsNothing) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Compute);
    SCShaderUnit& unit = ComputeUnitWithViews(compiler, 2);
    unit.uavs[1].resourceCount = 2;
    const std::array<SCInst*, 2> writes{AppendCountedWrite(unit, 0), AppendCountedWrite(unit, 1)};
    ASSERT_EQ(compiler->Try([&] { compiler->StageTarget().RunPhaseHook(); }), SCError::None) << compiler->LastFailure();
    EXPECT_FALSE(writes[0]->IsLive());
    EXPECT_TRUE(writes[1]->IsLive());
    EXPECT_EQ(writes[1]->Block(), unit.Exit()->Prev());
    EXPECT_FALSE(unit.classic.writesGlobalMemory);
    EXPECT_FALSE(unit.classic.readsGlobalMemory);
  }
}

// A counted write of a view that the program does not declare has no count to read: it fails the compile by name, and
// is not erased as a write of nothing.
TEST(EarlierRoad, ACountedWriteOfAnUndeclaredViewFailsTheCompile) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Compute);
    AppendCountedWrite(ComputeUnitWithViews(compiler, 1), 3);
    EXPECT_EQ(compiler->Try([&] { compiler->StageTarget().RunPhaseHook(); }), SCError::InvalidShader);
  }
}

// With the client's vertex mode 2, the vertex stage passes the primitive id on as one more parameter.
TEST(EarlierRoad, PassesThePrimitiveIdOnWhenTheClientAsks) {
  const std::vector<u32> program = FlowProgram();
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::VertexStateMode)] = 2;
    ASSERT_EQ(compiler.RunThrough(program, "RunPhaseHook"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const SCIlSymbol* const parameter = unit.symbols.Find(RegType::StageIo, unit.outputs.highestRegister);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(unit.outputs.highestRegister, 2);
    EXPECT_EQ(parameter->GetDefInst()->Io().channels[kX].usage, ChannelUsage::PrimitiveId);
  }
}

// In the first pixel mode the primitive id would come beside the hardware's barycentrics, which no program of the
// translation declares: a pixel program of that mode goes through as it is.
TEST(EarlierRoad, APixelProgramOfTheFirstModeWithoutBarycentricsKeepsItsInputs) {
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::PixelStateMode)] = 1;
    EXPECT_EQ(compiler.RunThrough(PixelProgram(), "RunPhaseHook"), SCError::None) << compiler->LastFailure();
  }
}

std::vector<u32> SyncProgram(u32 threads, u32 sync) {
  return GroupProgram(threads,
                      [&](test::IlBuilder& b) { b.Add(Opcode::Sync, {}, sync >> il::InstToken::kOpcode.count); });
}

// A hull program of triangles with three control points in and out, and the phases that `phases` adds.
std::vector<u32> HullProgram(const std::function<void(test::IlBuilder&)>& phases) {
  test::IlBuilder builder(SCStage::Hull);
  builder.Add(Opcode::DclInputControlPoints, {}, 3)
      .Add(Opcode::DclOutputControlPoints, {}, 3)
      .Add(Opcode::DclTessDomain, {}, u32(il::TessDomain::Triangle))
      .Add(Opcode::DclTessPartitioning, {}, u32(il::TessPartitioning::Integer))
      .Add(Opcode::DclTessOutputPrimitive, {}, u32(il::TessOutputPrimitive::TriangleCw));
  phases(builder);
  return builder.Finish();
}

// A phase of `opcode` that writes cb0[0] to output 0 of `usage`, when one is given.
auto Phase(il::Opcode opcode, std::optional<il::Usage> usage) {
  return [=](test::IlBuilder& b) {
    b.Add(opcode);
    if (usage) b.Add(Opcode::DclOutput, {Output(0)}, u32(*usage)).Add(Opcode::Mov, {Output(0), Constant(0)});
    b.Add(Opcode::EndPhase);
  };
}

// What the translation of synchronisation and tessellation asks of the chips' target either compiles on these
// generations or is refused by name. A barrier among several waves once failed inside the compiler, or compiled to
// words that counted the waves in through the memory that it orders; a barrier of the whole dispatch and every hull
// program asked a question of the later generations' target, which these do not have; a sleep, a trap and a wake-up,
// which their words do not have, became barriers among the waves. A barrier of a group of one wave is dropped.
TEST(EarlierRoad, SynchronisationAndTessellationCompileOrAreRefusedByName) {
  using namespace il::sync;
  constexpr const char* kCompiles = "";
  const auto with = [](il::Opcode opcode, bool takesLiteral) {
    return GroupProgram(128, [=](test::IlBuilder& b) {
      if (takesLiteral) {
        b.Add(opcode, {Literal(0, kXxxx)});
      } else {
        b.Add(opcode);
      }
    });
  };
  const std::vector<u32> atomic = GroupProgram(64, [](test::IlBuilder& b) {
    b.Add(Opcode::UavAtomicIAdd, {Temp(0, kX | kY << 4), Temp(1, kXxxx)}, 0);
  });
  const auto domain = [](const IlWords& value) {
    return test::IlBuilder(SCStage::Domain)
        .Add(Opcode::DclInputControlPoints, {}, 3)
        .Add(Opcode::DclTessDomain, {}, u32(il::TessDomain::Triangle))
        .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Position))
        .Add(Opcode::Mov, {Output(0), value})
        .Finish();
  };
  constexpr const char* kGroupBarrier =
      "Unsupported: a barrier among the waves of a group has no form on the earlier generations";
  constexpr const char* kPatchRing = "UnsupportedGeneration: no ring of patches on these chips";
  constexpr const char* kFactorRing = "UnsupportedGeneration: no ring of tessellation factors on these chips";
  struct Case {
    const char* name;
    SCStage stage;
    std::vector<u32> program;
    const char* failure;
  };
  const Case cases[] = {
      {"a barrier of a group of one wave", SCStage::Compute, SyncProgram(64, kThreads(1)), kCompiles},
      {"a barrier of two waves", SCStage::Compute, SyncProgram(128, kThreads(1)), kGroupBarrier},
      {"a barrier of four waves that orders the views", SCStage::Compute, SyncProgram(256, kThreads(1) | kUavMemory(1)),
       kGroupBarrier},
      {"a barrier of the whole dispatch", SCStage::Compute, SyncProgram(128, kThreads(1) | kAllWaves(1)),
       "Unsupported: a barrier of the whole dispatch has no form on the earlier generations"},
      {"a fence of the semaphores' memory", SCStage::Compute, SyncProgram(128, kGds(1)), kCompiles},
      {"a fence of the views within the group", SCStage::Compute, SyncProgram(128, kGroupScope(1) | kUavMemory(1)),
       kCompiles},
      {"a sleep", SCStage::Compute, with(Opcode::Sleep, true), kCompiles},
      {"a trap", SCStage::Compute, with(Opcode::Trap, true), kCompiles},
      {"a wake-up", SCStage::Compute, with(Opcode::Wakeup, false), kCompiles},
      {"an atomic add to a view", SCStage::Compute, atomic,
       "Unsupported: UavAtomicIAdd has no form on the earlier generations"},
      {"a hull program of declarations", SCStage::Hull, HullProgram([](test::IlBuilder&) {}), kPatchRing},
      {"an empty control-point phase", SCStage::Hull, HullProgram(Phase(Opcode::HsControlPointPhase, std::nullopt)),
       kPatchRing},
      {"a control point written", SCStage::Hull, HullProgram(Phase(Opcode::HsControlPointPhase, il::Usage::Generic)),
       "UnsupportedGeneration: no patch index on these chips"},
      {"a fork phase", SCStage::Hull, HullProgram(Phase(Opcode::HsForkPhase, il::Usage::EdgeTessFactor)), kFactorRing},
      {"a join phase after a control-point phase", SCStage::Hull, HullProgram([](test::IlBuilder& b) {
         Phase(Opcode::HsControlPointPhase, std::nullopt)(b);
         Phase(Opcode::HsJoinPhase, il::Usage::EdgeTessFactor)(b);
       }),
       kFactorRing},
      {"a domain program of a constant", SCStage::Domain, domain(Constant(0)), kCompiles},
      {"a domain program of its point", SCStage::Domain, domain(IlOperand(il::RegType::DomainPoint, 0, kXyzw)),
       kCompiles},
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& test : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << test.name);
      TestCompiler compiler(generation, test.stage);
      GiveThePool(compiler);
      const SCError error = compiler.RunThrough(test.program, "SelectClassicInstructions");
      EXPECT_EQ(compiler->LastFailure(), std::string_view(test.failure));
      if (error != SCError::None) continue;
      // No instruction of the program met the waves.
      ASSERT_EQ(compiler.RunThrough(test.program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
      EXPECT_EQ(compiler->Unit().barrierCount, 0u) << PrintUnit(compiler->Unit());
    }
  }
}

// r1.x = cb0[1].y < cb0[0].x;  if (r1.x) { r2 = cb0[2] + cb0[3], then `longer` more products } else r2 = cb0[2] *
// cb0[3]; o0 = cb0[0];  o1 = r2.
// With `elseLoads` false the else-arm reads no constant: r2 = r1.x + r1.x.
std::vector<u32> DiamondProgram(u32 longer, bool elseLoads = true) {
  test::IlBuilder builder = VertexProgramWithOutputs(2);
  builder.Add(Opcode::Lt, {IlDst(1, il::kMaskX), Constant(1, kYyyy), Constant(0, kXxxx)})
      .Add(Opcode::IfNonZero, {Temp(1, kXxxx)})
      .Add(Opcode::Add, {IlDst(2), Constant(2), Constant(3)});
  for (u32 k = 0; k < longer; ++k) builder.Add(Opcode::Mul, {IlDst(2), Temp(2), Constant(k % 4)});
  return builder.Add(Opcode::Else)
      .Add(elseLoads ? Opcode::Mul : Opcode::Add,
           {IlDst(2), elseLoads ? Constant(2) : Temp(1, kXxxx), elseLoads ? Constant(3) : Temp(1, kXxxx)})
      .Add(Opcode::EndIf)
      .Add(Opcode::Mov, {Output(0), Constant(0)})
      .Add(Opcode::Mov, {Output(1), Temp(2)})
      .Finish();
}

// A small if runs both arms and selects by its test where the compiler's flatten mode asks for it: always, or where
// the longer arm has at most the threshold's instructions past two, or where the header says so whatever the cost.
// The exports stay as they were.
TEST(EarlierRoad, DiamondsRunBothArmsWhereTheFlattenModeAndTheirCostAllow) {
  constexpr auto kByCost = SCFlattenMode(1);
  struct Case {
    const char* name;
    SCFlattenMode mode;
    u32 longer;
    u32 threshold;
    bool anyway;
    bool flattens;
  };
  const Case cases[] = {
      {"off", SCFlattenMode::Off, 0, 8, true, false},
      {"always, a long arm", SCFlattenMode::Always, 6, 0, false, true},
      // The then-arm reads two constants and adds them: three instructions, and `longer` more.
      {"short arms", kByCost, 0, 1, false, true},
      {"an arm past the threshold", kByCost, 3, 3, false, false},
      {"an arm at the threshold", kByCost, 3, 4, false, true},
      {"past the threshold, flattened anyway", kByCost, 3, 3, true, true},
  };
  for (const u32 generation : kEarlierGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.name);
      TestCompiler compiler(generation, SCStage::Vertex);
      GiveThePool(compiler);
      ASSERT_EQ(compiler.RunThrough(DiamondProgram(c.longer), "SimplifyCfg"), SCError::None) << compiler->LastFailure();
      SCShaderUnit& unit = compiler->Unit();
      ASSERT_EQ(CountIfs(unit), 1u) << PrintUnit(unit);
      compiler->limits.flattenMode = c.mode;
      compiler->limits.flattenThreshold = c.threshold;
      for (SCBlock* const block : unit.Blocks()) {
        if (block->IsIfHeader()) block->flags.Set(BlockFlag::FlattenAnyway, c.anyway);
      }
      const std::vector<Outcome> before = Outcomes(unit, kSeeds);
      ASSERT_EQ(compiler->Try([&] { SCTargetClassic::RunFlattenPass(unit); }), SCError::None)
          << compiler->LastFailure();
      EXPECT_EQ(CountIfs(unit), c.flattens ? 0u : 1u) << PrintUnit(unit);
      EXPECT_EQ(Outcomes(unit, kSeeds), before) << PrintUnit(unit);
    }
  }
}

// Arms that a kill could leave, or of which only one reaches memory, keep their branch unless the header asks for
// flattening or its branch is one that refuses sinking, where the cost alone decides.
TEST(EarlierRoad, DiamondsThatKillOrReachMemoryOnOneSideKeepTheirBranch) {
  constexpr auto kByCost = SCFlattenMode(1);
  struct Case {
    const char* name;
    SCFlattenMode mode;
    bool elseLoads;
    BlockFlag thenFlags;
    BlockFlag headerFlags;
    bool accepted;
  };
  const BlockFlag none{};
  const Case cases[] = {
      {"both arms read memory", kByCost, true, none, none, true},
      {"a kill in an arm, always", SCFlattenMode::Always, true, BlockFlag::HasKill, none, false},
      {"one arm reads memory, always", SCFlattenMode::Always, false, none, none, true},
      {"one arm reads memory", kByCost, false, none, none, false},
      {"one arm reads memory, flattened anyway", kByCost, false, none, BlockFlag::FlattenAnyway, true},
      {"one arm reads memory, a branch that refuses sinking", kByCost, false, none, BlockFlag::SinkingRefused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestCompiler compiler(6, SCStage::Vertex);
    GiveThePool(compiler);
    ASSERT_EQ(compiler.RunThrough(DiamondProgram(0, c.elseLoads), "SimplifyCfg"), SCError::None)
        << compiler->LastFailure();
    compiler->limits.flattenMode = c.mode;
    compiler->limits.flattenThreshold = 16;
    SCIfHeaderBlock* const header = FirstIf(compiler->Unit());
    ASSERT_NE(header, nullptr);
    header->flags.Set(c.headerFlags);
    header->thenBlock->flags.Set(c.thenFlags);
    EXPECT_EQ(SCTargetClassic::MayFlattenDiamond(*header), c.accepted) << PrintUnit(compiler->Unit());
  }
}

// The oldest chips have no window position under the option: a program that reads it is refused while it is read.
TEST(EarlierRoad, TheOldestChipsRefuseAProgramReadingTheWindowPositionUnderTheOption) {
  constexpr auto kWindowPosition = il::RegType(22);
  const std::vector<u32> program = test::IlBuilder(SCStage::Pixel)
                                       .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
                                       .Add(Opcode::Mov, {Output(0), IlOperand(kWindowPosition, 0, kXyzw)})
                                       .Finish();
  for (const u32 generation : {1u, 6u}) {
    for (const bool option : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (option ? ", with the option" : ""));
      TestCompiler compiler(generation, SCStage::Pixel);
      if (option) compiler.Enable(Option::ErrorOnDoubleMemexp);
      EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"),
                option && generation == 1 ? SCError::UnsupportedOpcode : SCError::None)
          << compiler->LastFailure();
    }
  }
}

// Under the same option their table refuses the instructions of doubles.
TEST(EarlierRoad, TheOldestChipsRefuseAProgramOfDoublesUnderTheOption) {
  for (const u32 generation : {1u, 6u}) {
    for (const bool option : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (option ? ", with the option" : ""));
      TestCompiler compiler(generation, SCStage::Vertex);
      if (option) compiler.Enable(Option::ErrorOnDoubleMemexp);
      EXPECT_EQ(compiler.RunThrough(DoubleArithmeticProgram(), "TranslateProgram"),
                option && generation == 1 ? SCError::UnsupportedOpcode : SCError::None)
          << compiler->LastFailure();
    }
  }
}

// The sample index moves to w of a declaration of its own, read per sample with the perspective of the declaration
// that named it.
TEST(EarlierRoad, TheSampleIndexIsReadPerSampleWithTheDeclaredPerspective) {
  for (const il::Interpolation interpolation : {il::Interpolation::Constant, il::Interpolation::NoPerspective}) {
    SCOPED_TRACE(testing::Message() << "interpolation " << u32(interpolation));
    const std::vector<u32> program =
        test::IlBuilder(il::ShaderType::Pixel)
            .Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0, il::kMaskY)[1])},
                 InputControl(il::Usage::SampleIndex, interpolation))
            .Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
            .Add(Opcode::Mov, {Output(0), Input(0, kYyyy)})
            .Finish();
    TestCompiler compiler(6, SCStage::Pixel);
    ASSERT_EQ(compiler.RunThrough(program, "RunPhaseHook"), SCError::None) << compiler->LastFailure();
    const SCInst* split = nullptr;
    for (const SCInst* const inst : compiler->Unit().Entry()->Insts()) {
      if (inst->IsLive() && inst->Is(IrOp::PixelInput) && inst->WrittenChannels() == ChannelSet::Of(kW) &&
          inst->Io().channels[kW].usage == ChannelUsage::SampleIndex) {
        split = inst;
      }
    }
    ASSERT_NE(split, nullptr) << PrintUnit(compiler->Unit());
    EXPECT_TRUE(split->Io().interpolation.atSample);
    EXPECT_EQ(split->Io().interpolation.noPerspective, interpolation == il::Interpolation::NoPerspective);
    EXPECT_FALSE(split->Io().interpolation.pullModel);
    EXPECT_FALSE(split->Has(InstFlag::TargetDstReg));
  }
}

// After the way out of SSA form the road refuses a program whose peak of live values is more than its registers stand
// for, at the compiler's factor a register, unless the retries have already made it as small as it can be.
TEST(EarlierRoad, AProgramTooLargeForItsRegistersIsRefusedAfterLeavingSsa) {
  const SCPass* check = nullptr;
  for (const SCPhase& phase : EarlierGenerationPhases()) {
    for (const SCPass& pass : phase.passes) check = pass.name == "CheckProgramSize" ? &pass : check;
  }
  ASSERT_NE(check, nullptr);
  for (const u32 generation : kEarlierGenerations) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    GiveThePool(compiler);
    ASSERT_EQ(compiler.RunThrough(DiamondProgram(0), "CheckProgramSize"), SCError::None) << compiler->LastFailure();
    compiler->limits.programSizeFactor = 0;
    EXPECT_EQ(compiler->Try([&] { check->run(*compiler); }), SCError::ProgramTooLarge);
    ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::ProgramTooLarge));
    ASSERT_FALSE(compiler->Retry().ChecksProgramSize());
    EXPECT_EQ(compiler->Try([&] { check->run(*compiler); }), SCError::None) << compiler->LastFailure();
  }
}

}  // namespace
}  // namespace qor::sc

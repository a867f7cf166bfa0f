// Selection of a whole earlier-generation unit, block by block, into one image: the driver walks the blocks, each
// block's kind picks its control flow, and the image that reaches the client's buffer runs on the executor.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/api/classic_result.h"
#include "compiler/grouped/emission/code_gen_driver.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "host/grouped/executor.h"
#include "tests/compiler/grouped/decoder.h"
#include "tests/compiler/grouped/emission_bench.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

namespace exec = grouped::exec;

constexpr i32 kInputReg = 0;
constexpr i32 kValueReg = 1;
constexpr u32 kLanes = 16;

// A vertex unit in hardware registers: the input in register 0, an if on its x, each arm writing register 1, and the
// position export of register 1 in the exit block.
struct UnitBench {
  explicit UnitBench(u32 generation) : compiler(generation, SCStage::Vertex) {
    compiler.clientState[u32(SCClientStateWord::WaveSize)] = 64;
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    compiler.Restart(SCStage::Vertex);
    CreateShaderUnit(compiler);
    unit = compiler->shader.unit;
    unit->flags.Set(UnitFlag::SsaForm);
  }

  SCInst* Value(IrOp op, i32 reg, SCBlock& block, std::initializer_list<SCInst*> sources, float literal) {
    SCInst* const inst = SCCreateInst(*unit, op);
    inst->SetDst(unit->NewTempSymbol(), kAllChannels);
    inst->Dst().regNum = reg;
    u32 k = 1;
    for (SCInst* source : sources) inst->SetSrcDef(k++, source);
    if (k <= inst->GetNumFixedSrcs()) inst->SetSrcLiteralF32(k, literal, literal, literal, literal);
    block.AppendInst(inst);
    return inst;
  }

  // x > 0 ? input + 1 : input * 2, exported as the position.
  void BuildIfElse() {
    SCInst* const input = Value(IrOp::RegisterInput, kInputReg, *unit->Entry(), {}, 0);
    SCInst* const branch = SCCreateInst(*unit, IrOp::IfCompare);
    branch->Branch().condition = Condition::FGt;
    branch->SetSrcDef(1, input);
    branch->SetSwizzle(1, kXXXX);
    branch->SetSrcLiteralF32(2, 0, 0, 0, 0);
    SCIfHeaderBlock& header = *unit->NewBlock<SCIfHeaderBlock>(branch, nullptr);
    SCBlock& otherwise = *unit->NewBlock();
    header.elseBlock = &otherwise;
    header.AddEdge(&otherwise);
    header.thenBlock->AddEdge(header.footer);
    otherwise.AddEdge(header.footer);
    unit->Entry()->AddEdge(&header);
    header.footer->AddEdge(unit->Exit());
    for (SCBlock* block :
         {static_cast<SCBlock*>(&header), header.thenBlock, &otherwise, static_cast<SCBlock*>(header.footer)}) {
      unit->InsertBlockBefore(unit->Exit(), block);
    }
    SCInst* const sum = Value(IrOp::FAdd, kValueReg, *header.thenBlock, {input}, 1.0f);
    Value(IrOp::FMul, kValueReg, otherwise, {input}, 2.0f);
    SCInst* const exported = Value(IrOp::Export, 0, *unit->Exit(), {sum}, 0);
    exported->SetDstReg(RegType::Position, 0);
    exported->SetSwizzle(1, Swizzle::Identity());
  }

  test::TestCompiler compiler;
  SCShaderUnit* unit = nullptr;
};

TEST(ClassicSelection, AUnitIsSelectedBlockByBlockIntoOneImageThatRuns) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(generation);
    UnitBench bench(generation);
    bench.BuildIfElse();
    ASSERT_EQ(bench.compiler->Try([&] { SelectClassicInstructions(*bench.compiler); }), SCError::None)
        << bench.compiler->LastFailure();
    const SCShaderResult& result = bench.compiler.result;
    ASSERT_NE(result.code, nullptr);
    const u32 registers = result.statistics.vgprs;
    EXPECT_EQ(registers, u32(kValueReg) + 1);
    const std::optional<exec::ProgramImage> image = exec::LocateAreas(generation, bench.compiler.Code(), registers);
    ASSERT_TRUE(image) << "no end mark in the image";

    const u32 aluStart = (image->controlFlowEnd + 255) / 256 * 256;
    const grouped::test::DecodedProgram decoded = grouped::test::DecodeImage(
        bench.compiler.Code(), {image->controlFlowEnd / 8, image->aluEnd ? (image->aluEnd - aluStart) / 8 : 0, 0},
        {.encoding = grouped::EncodingOfGeneration(generation), .registerCount = registers, .requireEndMark = true});
    EXPECT_TRUE(decoded.Ok()) << decoded.FaultText();

    exec::WaveInputs inputs;
    inputs.lanes = kLanes;
    // Lanes alternate between the two arms.
    const auto input = [](u32 lane, u32 channel) { return float(lane % 2 == 0 ? 1 : -1) * float(lane + channel); };
    inputs.registers = [&](u32 lane, u32 reg, u32 channel) {
      return reg == u32(kInputReg) ? FloatBits(input(lane, channel)) : 0u;
    };
    const exec::RunResult run = exec::Execute(*image, inputs);
    ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << " at word " << run.refusal->controlWord << ": "
                              << run.refusal->what;
    // The position, and the parameter that a vertex program exports when it exports none.
    ASSERT_EQ(run.exports.size(), 2u);
    const exec::ExportRecord& position = run.exports[0];
    EXPECT_EQ(position.kind, exec::ExportKind::Position);
    EXPECT_TRUE(position.isFinal);
    EXPECT_EQ(run.exports[1].kind, exec::ExportKind::Parameter);
    for (u32 lane = 0; lane < kLanes; ++lane) {
      for (u32 channel = 0; channel < 4; ++channel) {
        const float x = input(lane, channel);
        const float expected = input(lane, 0) > 0 ? x + 1.0f : x * 2.0f;
        EXPECT_EQ(position.lanes[lane][channel], FloatBits(expected)) << "lane " << lane << ", channel " << channel;
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

namespace decode = grouped::test;

// Under predicate mode, a predicated ALU group starts from the predicate that the predicate-mode register holds, and
// an instruction that only the predicated lanes may run gets a clause that pushes the predicate, popped at the end.
TEST(ClassicSelection, PredicatedGroupsRestoreThePredicateAndPushItForWhatOnlyTheirLanesRun) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(generation);
    Bench bench(generation);
    bench.generator->PushPredication(SCPredication::ByModeRegister);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const sum = bench.Op(IrOp::FAdd, 1, kAllChannels, {r0, r0});
    sum->predication = u8(SCPredication::ByModeRegister);
    SCInst* const exported = bench.Op(IrOp::Export, 0, kAllChannels, {sum});
    exported->SetDstReg(RegType::Color, 0);
    exported->SetSwizzle(1, Swizzle::Identity());
    exported->Set(InstFlag::GroupStart);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    bench.generator->AppendCf(u64{0});  // The word after the pop, where it goes on.

    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    // One clause, which the clause that sets and pushes the predicate joined: the predicate restored from the
    // register's w, the sum, and the compare that narrows the lanes for the export; the pop after the export.
    ASSERT_EQ(program.cf.size(), 4u);
    EXPECT_EQ(program.cf[0].row->code, u32(AluClauseCode::PushBefore));
    ASSERT_EQ(program.cf[0].groups.size(), 3u);
    EXPECT_EQ(program.cf[0].groups[0].words[0].row->middleOpcode, ToUnderlying(IrOp::Op94));
    EXPECT_EQ(program.cf[0].groups[1].words[0].row->middleOpcode, ToUnderlying(IrOp::FAdd));
    const decode::DecodedAluWord& compare = program.cf[0].groups[2].words[0];
    EXPECT_EQ(compare.row->middleOpcode, ToUnderlying(IrOp::Op87));
    EXPECT_FALSE(compare.writes);
    EXPECT_EQ(compare.sources[0].channel, u32(kW));
    EXPECT_EQ(program.cf[1].row->code, u32(CfCode::Export));
    EXPECT_EQ(program.cf[2].row->code, u32(CfCode::Pop));
    EXPECT_EQ(bench.generator->stackDepth, 0);
    EXPECT_EQ(bench.generator->maxStackDepth, 1);
  }
}

// A block of constant data makes no word: its dwords go to the stage's embedded data.
TEST(ClassicSelection, ConstantDataGoesToTheEmbeddedDataAndMakesNoWord) {
  Bench bench(6);
  SCClassicStageResult result{};
  SCOutputBufferDesc data{};
  result.common.embeddedData = &data;
  bench.generator->SetStageResult(result);
  constexpr u32 kValues[] = {7, 8, 9};
  SCInst* const block = SCCreateInst(*bench.unit, IrOp::ConstantData);
  block->ConstantData() = {kValues, u32(std::size(kValues))};
  bench.block->AppendInst(block);
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  EXPECT_TRUE(bench.generator->Cf().empty());
  EXPECT_TRUE(bench.generator->Alu().empty());
  ASSERT_EQ(data.size, sizeof(kValues));
  EXPECT_EQ(std::memcmp(data.address, kValues, sizeof(kValues)), 0);
}

// A group is written once, however often it is closed.
TEST(ClassicSelection, ClosingAGroupAgainWritesNothing) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
  ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.EmitInstList(*bench.block, false); }), SCError::None);
  EXPECT_EQ(bench.generator->Alu().size(), 1u);
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// The streams start empty, unless the unit's chain of vertices stays open (a cut first) or the inputs are to start
// as (0, 0, 0, 1): four moves for each input register, in one clause.
TEST(ClassicSelection, InitStartsTheProgramWithWhatTheUnitAsks) {
  {
    Bench bench(6);
    EXPECT_TRUE(bench.generator->Cf().empty());
    EXPECT_TRUE(bench.generator->Alu().empty());
    EXPECT_TRUE(bench.generator->Fetches().empty());
  }
  {
    Bench bench(6);
    bench.unit->flags.Set(UnitFlag::ExportChainOpen);
    bench.generator->Init();
    ASSERT_EQ(bench.generator->Cf().size(), 1u);
    EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Cf()[0], WordField::CfCode), u32(grouped::CfCode::Cut));
  }
  for (const u32 generation : {1u, 6u}) {
    Bench bench(generation, {Option::InitVsInput});
    for (const i32 reg : {2, 5}) {
      SCInst* const input = SCCreateInst(*bench.unit, IrOp::RegisterInput);
      input->SetDst(bench.unit->NewTempSymbol(), kAllChannels);
      input->Dst().regNum = reg;
      bench.unit->Entry()->AppendInst(input);
    }
    ASSERT_EQ(bench.compiler->Try([&] { bench.generator->Init(); }), SCError::None);
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 1u);
    ASSERT_EQ(program.cf[0].groups.size(), 2u);
    for (u32 g = 0; g < 2; ++g) {
      const decode::DecodedGroup& group = program.cf[0].groups[g];
      ASSERT_EQ(group.words.size(), 4u);
      for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(group.words[c].dstReg, g == 0 ? 2u : 5u);
        EXPECT_EQ(group.words[c].dstChannel, c);
        EXPECT_TRUE(group.words[c].writes);
        EXPECT_EQ(group.words[c].sources[0].selector,
                  u32(c == kW ? grouped::AluSelector::One : grouped::AluSelector::Zero));
      }
    }
  }
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// The chip's revision renames two-source codes that the table leaves free, so a renamed word still does what the
// table says: selection passes every two-source code through the renaming, which must leave each one as it is.
TEST(ClassicSelection, TheRevisionRenamesNoTwoSourceCodeOfTheTable) {
  for (const grouped::CodeRow& row : grouped::CodeRows()) {
    if (row.unit != grouped::CodeUnit::Alu) continue;
    for (u32 flags = 1; flags <= 0xFF; ++flags) {
      EXPECT_EQ(SCIsaFieldAccess::RemapOpcode(flags, row.code), row.code) << row.name << " under flags " << flags;
    }
  }
}

}  // namespace
}  // namespace qor::sc

// The control-flow words, the layout and the image of earlier-generation programs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/compiler/grouped/image/program_fixture.h"

namespace qor::sc {
namespace {

u32 Dword(std::span<const u8> bytes, u32 offset) {
  u32 value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

TEST(ProgramLayout, PlacesTheAreasAndTheirClauses) {
  ProgramFixture f;
  TestProgram& p = *f.program;
  p.Alu(1);
  p.Alu(2);  // Clause address 1.
  p.Fetch(1);
  p.Fetch(1);  // Clause address 1.
  u64 reserved = 0;
  SetCf(reserved, WordField::CfAluCode, u32(AluClauseCode::Extended));
  SetCf(reserved, WordField::CfAluAddress, 5);
  p.AppendCf(reserved);
  ASSERT_EQ(p.CfCount(), 5u);
  p.LayoutProgram(false);
  const SCProgramLayout& layout = p.Layout(false);
  EXPECT_EQ(layout.cfSize, 40u);
  EXPECT_EQ(layout.aluEnd, 280u);
  EXPECT_EQ(layout.fetchEnd, 416u);
  EXPECT_EQ(p.Field(0, WordField::CfAluAddress), 32u);
  EXPECT_EQ(p.Field(1, WordField::CfAluAddress), 33u);
  EXPECT_EQ(p.Field(2, WordField::CfAluAddress), 48u);
  EXPECT_EQ(p.Field(3, WordField::CfAluAddress), 50u);
  EXPECT_EQ(p.Field(4, WordField::CfAluAddress), 5u);

  // Without ALU words the fetch area follows the control flow, at 128 bytes.
  ProgramFixture g;
  g.program->Fetch(2);
  g.program->LayoutProgram(false);
  EXPECT_EQ(g.program->Layout(false).aluEnd, 0u);
  EXPECT_EQ(g.program->Layout(false).fetchEnd, 128u + 32);
  EXPECT_EQ(g.program->Field(0, WordField::CfAluAddress), 16u);
}

TEST(ProgramLayout, NoOpsBesideEveryWordKeepJumpsOnTheirTargets) {
  ProgramFixture f(SCStage::Pixel, 6);
  f.compiler->Options().Set(Option::SqCfFetchFifoOverflow);
  TestProgram& p = *f.program;
  p.Alu(1);
  p.Plain(CfCode::Jump, 3);
  p.Fetch(1);
  p.Plain(CfCode::Nop);
  p.LayoutProgram(false);
  ASSERT_EQ(p.CfCount(), 8u);
  EXPECT_EQ(p.Op(1), CfCode::Nop);  // After the clause.
  EXPECT_EQ(p.Op(2), CfCode::Nop);  // Before the jump.
  EXPECT_EQ(p.Op(3), CfCode::Jump);
  EXPECT_EQ(p.Field(3, WordField::CfAddress), 6u);  // The no-op before the old word 3.
  EXPECT_EQ(p.Op(4), CfCode::VertexFetchClause);
  EXPECT_EQ(p.Op(7), CfCode::Nop);
}

// An extended word carries the constant windows 2 and 3 of the clause word after it: its no-op goes in front, so that
// the two stay together. The no-op once went between them, and the clause lost its windows.
TEST(ProgramLayout, AnExtendedWordStaysRightBeforeItsClauseAmongTheNoOps) {
  ProgramFixture f(SCStage::Pixel, 6);
  f.compiler->Options().Set(Option::SqCfFetchFifoOverflow);
  TestProgram& p = *f.program;
  u64 extended = 0;
  SetCf(extended, WordField::CfAluCode, u32(AluClauseCode::Extended));
  SetCf(extended, WordField::CfWindow0Bank, 2);
  p.AppendCf(extended);
  p.Alu(1);
  p.CloseClause();
  p.LayoutProgram(false);
  ASSERT_EQ(p.CfCount(), 4u);
  EXPECT_EQ(p.Op(0), CfCode::Nop);
  EXPECT_EQ(p.Field(1, WordField::CfAluCode), u32(AluClauseCode::Extended));
  EXPECT_EQ(p.Field(1, WordField::CfWindow0Bank), 2u);
  EXPECT_EQ(p.Field(2, WordField::CfAluCode), u32(AluClauseCode::Clause));
  EXPECT_EQ(p.Op(3), CfCode::Nop);
}

TEST(ProgramLayout, JumpsTakeOverThePopsAndJumpsTheyLandOn) {
  ProgramFixture f;
  TestProgram& p = *f.program;
  const u32 jump = p.Plain(CfCode::Jump, 1, 1);
  for (u32 i = 1; i <= 4; ++i) p.Plain(CfCode::Pop, i + 1, 2);  // Words 1 to 4.
  const u32 toJump = p.Plain(CfCode::Jump, 6);
  p.Plain(CfCode::Jump, 9);  // Word 6.
  u64 other = 0;
  SetCf(other, WordField::CfCode, u32(CfCode::Jump));
  SetCf(other, WordField::CfAddress, 6);
  SetCf(other, WordField::CfCondition, u32(SCCfCondition::Active));
  const u32 otherCondition = p.AppendCf(other);
  p.LayoutProgram(false);
  // 1 + 2 + 2 + 2 = 7: the fourth pop would pass the limit.
  EXPECT_EQ(p.Field(jump, WordField::CfPopCount), 7u);
  EXPECT_EQ(p.Field(jump, WordField::CfAddress), 4u);
  EXPECT_EQ(p.Field(toJump, WordField::CfAddress), 9u);
  EXPECT_EQ(p.Field(otherCondition, WordField::CfAddress), 6u);

  // The copy program keeps its jumps as they are.
  ProgramFixture g(SCStage::Geometry);
  SCArenaVector<u64>& copy = g.program->Streams(true).cf;
  u64 word = 0;
  SetCf(word, WordField::CfCode, u32(CfCode::Jump));
  SetCf(word, WordField::CfAddress, 1);
  g.program->AppendCf(copy, word);
  SetCf(word, WordField::CfCode, u32(CfCode::Pop));
  SetCf(word, WordField::CfAddress, 2);
  SetCf(word, WordField::CfPopCount, 1);
  g.program->AppendCf(copy, word);
  g.program->LayoutProgram(true);
  EXPECT_EQ(GetCf(copy[0], WordField::CfAddress), 1u);
}

TEST(ProgramLayout, LastExportsBecomeFinal) {
  ProgramFixture f(SCStage::Vertex);
  TestProgram& p = *f.program;
  p.Plain(CfCode::Export);
  p.Plain(CfCode::Export);
  p.SetMark(SCExportMark::Position, 0);
  p.LayoutProgram(false);
  EXPECT_EQ(p.Op(0), CfCode::FinalExport);
  EXPECT_EQ(p.Op(1), CfCode::Export);
}

TEST(ProgramEnd, EndsEachStageAsItMust) {
  // An empty pixel program is one no-op with the end mark.
  {
    ProgramFixture f(SCStage::Pixel);
    f.program->EndProgram(false);
    ASSERT_EQ(f.program->CfCount(), 1u);
    EXPECT_EQ(f.program->Op(0), CfCode::Nop);
    EXPECT_EQ(f.program->Field(0, WordField::CfEndOfProgram), 1u);
  }
  // An empty vertex program exports a default parameter, which ends it.
  {
    ProgramFixture f(SCStage::Vertex);
    f.program->EndProgram(false);
    ASSERT_EQ(f.program->CfCount(), 2u);
    EXPECT_EQ(f.program->Op(1), CfCode::Export);
    EXPECT_EQ(f.program->Field(1, WordField::MemWriteType), u32(SCExportType::Parameter));
    for (const WordField select : kExportSelects)
      EXPECT_EQ(f.program->Field(1, select), u32(grouped::ChannelSelect::Masked));
    EXPECT_EQ(f.program->Field(1, WordField::CfEndOfProgram), 1u);
    EXPECT_EQ(f.program->Mark(SCExportMark::Parameter), 1);
  }
  // A pixel program's trailing clause goes, with its words.
  {
    ProgramFixture f(SCStage::Pixel);
    f.program->Plain(CfCode::Export);
    f.program->Alu(3);
    f.program->EndProgram(false);
    EXPECT_EQ(f.program->CfCount(), 1u);
    EXPECT_EQ(f.program->Streams(false).alu.size(), 0u);
    EXPECT_EQ(f.program->aluWordBase, 0);
    EXPECT_EQ(f.program->aluGroupTotal, 0u);
    EXPECT_EQ(f.program->Field(0, WordField::CfEndOfProgram), 1u);
  }
  // A compute program's stays, and a no-op after it ends the program.
  {
    ProgramFixture f(SCStage::Compute);
    f.program->Alu(2);
    f.program->EndProgram(false);
    ASSERT_EQ(f.program->CfCount(), 2u);
    EXPECT_EQ(f.program->Op(1), CfCode::Nop);
    EXPECT_EQ(f.program->Field(1, WordField::CfEndOfProgram), 1u);
  }
  // A program may not end on a jump or a pop.
  for (const CfCode last : {CfCode::Jump, CfCode::Pop, CfCode::LoopEnd}) {
    ProgramFixture f(SCStage::Pixel);
    f.program->Plain(last, 1);
    f.program->EndProgram(false);
    ASSERT_EQ(f.program->CfCount(), 2u);
    EXPECT_EQ(f.program->Field(0, WordField::CfEndOfProgram), 0u);
    EXPECT_EQ(f.program->Field(1, WordField::CfEndOfProgram), 1u);
  }
}

// What the end adds by the stage and the vertex program's role: a vertex program that feeds the geometry stage
// exports no parameter but writes memory once, as the geometry stage's main program does and its copy program does
// not; the compute and hull stages, and the vertex role that asks for it, keep a trailing clause; the domain stage
// exports a default parameter.
TEST(ProgramEnd, TheStageAndTheVertexRoleChooseWhatTheEndAdds) {
  struct Case {
    const char* what;
    SCStage stage;
    u32 role;
    bool copy;
    u32 trailingWords;
    u32 cfWords, aluWords;
    CfCode last;
    bool parameter, memoryWrite;
  };
  const Case cases[] = {
      {"a vertex program that keeps its trailing clause", SCStage::Vertex, 3, false, 2, 3, 2, CfCode::Export, true,
       false},
      {"a vertex program that drops it", SCStage::Vertex, 0, false, 2, 2, 0, CfCode::Export, true, false},
      {"a vertex program that feeds the geometry stage", SCStage::Vertex, 1, false, 0, 2, 0, CfCode::RingWrite, false,
       true},
      {"the geometry stage's main program", SCStage::Geometry, 0, false, 0, 2, 0, CfCode::RingWrite, false, true},
      {"the geometry stage's copy program", SCStage::Geometry, 0, true, 0, 1, 0, CfCode::Nop, false, false},
      {"a domain program", SCStage::Domain, 0, false, 0, 2, 0, CfCode::Export, true, false},
      {"a hull program keeps its trailing clause", SCStage::Hull, 0, false, 1, 2, 1, CfCode::Nop, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFixture f(c.stage, 6, {{SCClientStateWord::VertexStateMode, c.role}});
    TestProgram& p = *f.program;
    if (c.trailingWords > 0) p.Alu(c.trailingWords, c.copy);
    ASSERT_EQ(f.Run([&] { p.EndProgram(c.copy); }), SCError::None);
    const SCProgramStreams& program = p.Streams(c.copy);
    ASSERT_EQ(program.cf.size(), c.cfWords);
    EXPECT_EQ(program.alu.size(), c.aluWords);
    EXPECT_EQ(CfCode(GetCf(program.cf.back(), WordField::CfCode)), c.last);
    EXPECT_EQ(GetCf(program.cf.back(), WordField::CfEndOfProgram), 1u);
    EXPECT_EQ(p.Mark(SCExportMark::Parameter) >= 0, c.parameter);
    EXPECT_EQ(p.Mark(SCExportMark::MemoryWrite) >= 0, c.memoryWrite);
    EXPECT_EQ(f.compiler->Unit().flags.Has(UnitFlag::WritesPlaceholderMemory), c.memoryWrite);
  }
}

// A trailing clause is kept when it kills or when a word jumps to it.
TEST(ProgramEnd, KeepsATrailingClauseThatKillsOrIsJumpedTo) {
  {
    ProgramFixture f(SCStage::Pixel);
    f.program->Alu(1);
    f.program->CloseClause();
    f.program->killingClauses.push_back(0);
    f.program->EndProgram(false);
    ASSERT_EQ(f.program->CfCount(), 2u);
    EXPECT_EQ(f.program->Streams(false).alu.size(), 1u);
    EXPECT_EQ(f.program->Field(1, WordField::CfEndOfProgram), 1u);
  }
  {
    ProgramFixture f(SCStage::Pixel);
    f.program->Plain(CfCode::Jump, 2);
    f.program->Plain(CfCode::Export);
    f.program->Alu(2);
    f.program->EndProgram(false);
    ASSERT_EQ(f.program->CfCount(), 4u);
    EXPECT_EQ(f.program->Streams(false).alu.size(), 2u);
    EXPECT_LT(f.program->Field(0, WordField::CfAddress), f.program->CfCount());
  }
}

// A dropped trailing clause that an if's footer made pop leaves its pops in a pop word of its own, so that the
// stack balances at the end: the push of the if, then its arm's clause, which pops once or twice.
// A trailing clause with an extended word in front goes with it, and a jump to the extended word keeps both. The
// extended word once stayed behind, carrying windows for no clause, before the no-op that ended the program.
TEST(ProgramEnd, ATrailingClauseGoesOrStaysWithItsExtendedWord) {
  const auto extendedClause = [](TestProgram& p) {
    u64 extended = 0;
    SetCf(extended, WordField::CfAluCode, u32(AluClauseCode::Extended));
    p.AppendCf(extended);
    p.Alu(1);
    p.CloseClause();
  };
  {
    ProgramFixture f(SCStage::Pixel);
    TestProgram& p = *f.program;
    p.Plain(CfCode::Nop);
    extendedClause(p);
    p.EndProgram(false);
    ASSERT_EQ(p.CfCount(), 1u);
    EXPECT_EQ(p.Op(0), CfCode::Nop);
    EXPECT_EQ(p.Streams(false).alu.size(), 0u);
  }
  {
    ProgramFixture f(SCStage::Pixel);
    TestProgram& p = *f.program;
    p.Plain(CfCode::Jump, 1);
    extendedClause(p);
    p.EndProgram(false);
    ASSERT_EQ(p.CfCount(), 4u);
    EXPECT_EQ(p.Field(1, WordField::CfAluCode), u32(AluClauseCode::Extended));
    EXPECT_EQ(p.Field(2, WordField::CfAluCode), u32(AluClauseCode::Clause));
    EXPECT_EQ(p.Op(3), CfCode::Nop);
  }
}

TEST(ProgramEnd, ADroppedClauseLeavesItsPopsBehind) {
  for (const auto& [code, pops] : {std::pair{AluClauseCode::PopAfter, 1u}, {AluClauseCode::PopTwiceAfter, 2u}}) {
    ProgramFixture f(SCStage::Geometry);
    TestProgram& p = *f.program;
    p.Plain(CfCode::Push, 3);
    p.Alu(2);
    p.CloseClause();
    SetCf(p.Cf().back(), WordField::CfAluCode, u32(code));
    p.EndProgram(false);
    EXPECT_EQ(p.Streams(false).alu.size(), 0u);
    ASSERT_GE(p.CfCount(), 3u);
    EXPECT_EQ(p.Op(1), CfCode::Pop);
    EXPECT_EQ(p.Field(1, WordField::CfWordClass), u32(CfWordClass::Plain));
    EXPECT_EQ(p.Field(1, WordField::CfPopCount), pops);
    EXPECT_EQ(p.Field(p.CfCount() - 1, WordField::CfEndOfProgram), 1u);
  }
}

TEST(ProgramEnd, ATrailingNoOpClauseUnderTheWorkaround) {
  ProgramFixture f(SCStage::Vertex);
  f.compiler->Options().Set(Option::Bug2931Workaround);
  f.program->EndProgram(false);
  TestProgram& p = *f.program;
  ASSERT_EQ(p.CfCount(), 4u);
  EXPECT_EQ(p.Field(2, WordField::CfAluCode), u32(AluClauseCode::Clause));
  EXPECT_EQ(p.Field(2, WordField::CfAluCount), 0u);
  EXPECT_EQ(p.Op(3), CfCode::Nop);
  EXPECT_EQ(p.Field(3, WordField::CfEndOfProgram), 1u);
  ASSERT_EQ(p.Streams(false).alu.size(), 1u);
  EXPECT_EQ(GetField(p.Streams(false).alu[0], WordField::AluLast, Encoding::Gen5To6), 1u);
}

TEST(ProgramImage, CopiesTheAreasAndZeroesTheGaps) {
  ProgramFixture f;
  f.compiler.client.PoisonOutputs(std::byte{0xCD});
  TestProgram& p = *f.program;
  p.Alu(3);
  p.Fetch(2);
  for (u32 i = 0; i < 3; ++i) p.Plain(CfCode::Nop);
  p.LayoutProgram(false);
  EXPECT_EQ(p.EstimateProgramSize(), 12u * 2 + 8 * (5 + 3));
  u32 dwords = 0;
  ASSERT_EQ(f.Run([&] { dwords = p.EmitProgramImage(*f.result); }), SCError::None);
  EXPECT_EQ(dwords, 104u);
  const std::span<const u8> image = f.Bytes(f.code);
  ASSERT_EQ(image.size(), 416u);
  EXPECT_EQ(Dword(image, 256), Low32(p.Streams(false).alu[0]));
  EXPECT_EQ(Dword(image, 384 + 12), grouped::kFetchFiller);
  for (const auto& [from, to] : {std::pair{40u, 256u}, {280u, 384u}}) {
    for (u32 k = from; k < to; ++k) ASSERT_EQ(image[k], 0) << k;
  }
  EXPECT_EQ(f.compiler->ClassicTarget().state.cfBytes[0], 40u);
}

TEST(ProgramImage, TheGeometryStageHasASecondImage) {
  ProgramFixture f(SCStage::Geometry);
  f.program->Plain(CfCode::Nop);
  f.program->AppendCf(f.program->Streams(true).cf, 0);
  f.program->AppendCf(f.program->Streams(true).cf, 0);
  f.program->LayoutProgram(false);
  f.program->LayoutProgram(true);
  u32 dwords = 0;
  ASSERT_EQ(f.Run([&] { dwords = f.program->EmitProgramImage(*f.result); }), SCError::None);
  EXPECT_EQ(dwords, 2u);
  EXPECT_EQ(f.code.size, 8u);
  EXPECT_EQ(f.secondCode.size, 16u);  // The copy program's.
  EXPECT_EQ(f.compiler->ClassicTarget().state.cfBytes[1], 16u);
}

TEST(ProgramImage, EmbeddedDataStaysInsideItsBlockAndItsBuffer) {
  ProgramFixture f;
  TestProgram& p = *f.program;
  const u32 block[] = {2, 7, 8};
  ASSERT_EQ(f.Run([&] { p.StoreEmbeddedData(*f.result, block); }), SCError::None);
  ASSERT_EQ(f.data.size, 8u);
  EXPECT_EQ(Dword(f.Bytes(f.data), 4), 8u);
  const u32 shorter[] = {1, 9};
  ASSERT_EQ(f.Run([&] { p.StoreEmbeddedData(*f.result, shorter); }), SCError::None);
  EXPECT_EQ(Dword(f.Bytes(f.data), 0), 9u);

  const u32 longer[] = {3, 1, 2, 3};
  EXPECT_EQ(f.Run([&] { p.StoreEmbeddedData(*f.result, longer); }), SCError::Unsupported);
  const u32 truncated[] = {4, 1};
  EXPECT_EQ(f.Run([&] { p.StoreEmbeddedData(*f.result, truncated); }), SCError::InvalidShader);
  EXPECT_EQ(f.Run([&] { p.StoreEmbeddedData(*f.result, {}); }), SCError::InvalidShader);

  // A result record without the place of the data gets no buffer: nothing is written.
  ProgramFixture nowhere;
  nowhere.result->common.embeddedData = nullptr;
  EXPECT_EQ(nowhere.Run([&] { nowhere.program->StoreEmbeddedData(*nowhere.result, block); }), SCError::OutOfMemory);
}

TEST(ProgramImage, ResidentWaves) {
  struct Row {
    SCResidencyInputs in;
    SCResidency expected;
  };
  const SCResidencyInputs base{.threadsPerWave = 64,
                               .groupSize = 256,
                               .sharedBytesPerThread = 4,
                               .sharedCapacity = 4096,
                               .registersPerThread = 128};
  auto with = [&](auto change) {
    SCResidencyInputs in = base;
    change(in);
    return in;
  };
  const Row rows[] = {
      {with([](auto& in) { in.groupSize = 0; }), {1}},
      {with([](auto& in) { in.sharedBytesPerThread = 0; }), {4}},
      // 12 waves fit by threads: 3 groups of 4, and 4096 / 1024 = 4 by memory; 2 is the power of two.
      {base, {8}},
      // 1024 threads: 0 groups fit by threads.
      {with([](auto& in) { in.groupSize = 1024; }), {0}},
      {with([](auto& in) { in.sharedBytesPerThread = 32; }), {0, SCError::ScratchLimit}},
      {with([](auto& in) { in.usedRegisters = 40; }), {0, SCError::OutOfRegisters}},
      // 128 / 10 = 12 waves: 3 groups by registers, 2 resident.
      {with([](auto& in) { in.usedRegisters = 10; }), {8}},
      {with([](auto& in) { in.singleGroup = true; }), {4}},
      // 1024 threads a SIMD: 4 groups by threads and by memory.
      {with([](auto& in) { in.wideSimd = true; }), {16}},
      // The register markers cost a register per group where a group has several waves: 125 / 32 is 3 waves.
      {with([](auto& in) {
         in.usedRegisters = 32;
         in.hasRegisterMarkers = true;
       }),
       {0, SCError::OutOfRegisters}},
      {with([](auto& in) {
         in.usedRegisters = 32;
         in.reservedRegisters = 8;
       }),
       {0, SCError::OutOfRegisters}},
      {with([](auto& in) { in.usedRegisters = 32; }), {4}},
      // A group of one wave pays nothing for them.
      {with([](auto& in) {
         in.groupSize = 64;
         in.usedRegisters = 128;
         in.hasRegisterMarkers = true;
       }),
       {1}},
      // 11 groups of one wave: 8 resident.
      {with([](auto& in) {
         in.groupSize = 64;
         in.sharedBytesPerThread = 4;
         in.sharedCapacity = 11 * 256;
       }),
       {8}},
  };
  for (const Row& row : rows) {
    const SCResidency got = ComputeResidentWaves(row.in);
    EXPECT_EQ(got.error, row.expected.error) << &row - rows;
    if (row.expected.error == SCError::None) {
      EXPECT_EQ(got.waves, row.expected.waves) << &row - rows;
    }
  }
}

// The builder sizes a compute group from its unit: 256 threads of a dword of shared memory each fit two groups at once,
// or one where the unit keeps a group resident alone; generation 5's SIMDs run 1024 threads, four groups.
TEST(ProgramImage, ResidentWavesFollowTheUnit) {
  struct Case {
    u32 generation;
    bool singleGroup;
    i32 waves;
  };
  for (const Case& c : {Case{6, false, 8}, Case{6, true, 4}, Case{5, false, 16}, Case{5, true, 4}}) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation << ", single group " << c.singleGroup);
    ProgramFixture f(SCStage::Compute, c.generation);
    ComputeState& compute = f.compiler->Unit().compute;
    compute.groupSize = {256, 1, 1};
    compute.ldsDwordsPerThread = 1;
    compute.singleGroupResident = c.singleGroup;
    i32 waves = 0;
    ASSERT_EQ(f.Run([&] { waves = f.program->ComputeResidentWaves(); }), SCError::None) << f.compiler->LastFailure();
    EXPECT_EQ(waves, c.waves);
  }
}

TEST(FlowWords, PushesPopsAndTheirLimits) {
  ProgramFixture f;
  TestProgram& p = *f.program;
  const u32 push = p.EmitPushWord(false);
  EXPECT_EQ(p.stackDepth, 1);
  EXPECT_EQ(p.maxStackDepth, 1);
  EXPECT_EQ(p.maxExtraStackUnits, 2);
  const u32 pop = p.EmitPopWord();
  EXPECT_EQ(p.stackDepth, 0);
  EXPECT_EQ(p.pushDepth, 0);
  EXPECT_EQ(p.Field(pop, WordField::CfAddress), pop + 1);
  EXPECT_EQ(p.Field(pop, WordField::CfPopCount), 1u);
  const u32 otherwise = p.EmitElseWord();
  EXPECT_EQ(p.PopLimit(p.Word(push)), 7u);
  EXPECT_EQ(p.PopLimit(p.Word(pop)), 7u);
  EXPECT_EQ(p.PopLimit(p.Word(otherwise)), 1u);
  EXPECT_EQ(p.PopLimit(p.Word(p.Plain(CfCode::Jump))), 7u);
  EXPECT_EQ(p.PopLimit(p.Word(p.Plain(CfCode::LoopEnd))), 0u);
  p.Alu(1);
  p.CloseClause();
  EXPECT_EQ(p.PopLimit(p.Cf().back()), 0u);
}

TEST(FlowWords, LabelsOnAConstantJumpGetANoOpOnTheOlderEncoding) {
  for (const u32 generation : {1u, 6u}) {
    ProgramFixture f(SCStage::Pixel, generation);
    TestProgram& p = *f.program;
    const u32 jump = p.Plain(CfCode::Jump);
    p.PatchJumpHere(jump);
    const u32 constant = p.EmitConstantJump(true, 5, false);
    EXPECT_EQ(constant, generation <= 4 ? 2u : 1u) << generation;
    EXPECT_EQ(p.Field(jump, WordField::CfAddress), 1u);
    EXPECT_EQ(p.Field(constant, WordField::CfCondition), u32(SCCfCondition::BoolFalse));
    EXPECT_EQ(p.Field(constant, WordField::CfConditionConstant), 5u);
    EXPECT_TRUE(p.forwardJumpIndices.empty());
  }
}

}  // namespace
}  // namespace qor::sc

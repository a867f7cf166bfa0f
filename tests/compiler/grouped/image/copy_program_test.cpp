// The geometry stage's copy program: ring reads back into registers, then exports or stream-output writes.
#include <optional>

#include <gtest/gtest.h>

#include "tests/compiler/grouped/image/program_fixture.h"

namespace qor::sc {
namespace {

constexpr u32 kGeneric = 5;  // An output kind that leaves as a parameter.

struct CopyFixture : ProgramFixture {
  explicit CopyFixture(u32 rasterizedStream = 0) : ProgramFixture(SCStage::Geometry) {
    program->copyState.rasterizedStream = rasterizedStream;
  }
  void Output(u32 kind, u32 reg, ChannelSet mask = kAllChannels) {
    compiler->ClassicTarget().state.outputs.Append({.kind = il::Usage(kind), .id = 0, .reg = reg, .mask = mask});
  }
  SCError Build() {
    return Run([&] { program->BuildCopyProgram(); });
  }
  SCArenaVector<u64>& Cf() { return program->Streams(true).cf; }
  std::vector<u64> Words(CfCode code) {
    std::vector<u64> words;
    for (const u64 word : Cf()) {
      if (CodeOf(word) == code) words.push_back(word);
    }
    return words;
  }
  u32 Fetch(u32 index, WordField field) {
    return grouped::ReadField(program->Streams(true).fetch[index], field, Encoding::Gen5To6);
  }
};

TEST(CopyProgram, WithoutOutputsExportsTheDefaults) {
  CopyFixture f;
  ASSERT_EQ(f.Build(), SCError::None);
  ASSERT_EQ(f.Cf().size(), 2u);
  EXPECT_EQ(GetCf(f.Cf()[0], WordField::MemArrayBase), kPositionBase);
  EXPECT_EQ(GetCf(f.Cf()[1], WordField::MemWriteType), u32(SCExportType::Parameter));
  EXPECT_EQ(GetCf(f.Cf()[1], WordField::CfEndOfProgram), 1u);
}

// A clause holds one fetch fewer than the chips' limit of 8.
TEST(CopyProgram, RingReadsComeInClausesOfSeven) {
  CopyFixture f;
  for (u32 i = 0; i < 20; ++i) f.Output(kGeneric, i);
  ASSERT_EQ(f.Build(), SCError::None);
  const std::vector<u64> clauses = f.Words(CfCode::VertexFetchClause);
  ASSERT_EQ(clauses.size(), 3u);
  const u32 counts[] = {6, 6, 5};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(GetField(clauses[i], WordField::CfFetchCount, Encoding::Gen5To6), counts[i]) << i;
  }
  EXPECT_EQ(GetCf(clauses[1], WordField::CfAddress), 7u);
  // Each group of parameters reuses the registers of the one before: the copy program needs 1 + 7.
  EXPECT_EQ(f.program->copyState.registerCount, 8u);
}

TEST(CopyProgram, NeighbouringRingRegistersReadInPairs) {
  struct Row {
    std::array<u32, 4> registers;
    std::array<u32, 4> bursts;
  };
  const Row rows[] = {{{3, 4, 5, 6}, {31, 15, 31, 15}}, {{3, 4, 5, 9}, {31, 15, 15, 15}}};
  for (const Row& row : rows) {
    CopyFixture f;
    for (const u32 reg : row.registers) f.Output(kGeneric, reg);
    ASSERT_EQ(f.Build(), SCError::None);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(f.Fetch(i, WordField::FetchBurstCount), row.bursts[i]) << i;
      EXPECT_EQ(f.Fetch(i, WordField::FetchOffset), 16 * row.registers[i]);
      EXPECT_EQ(f.Fetch(i, WordField::FetchDstReg), 1 + i);
      EXPECT_EQ(f.Fetch(i, WordField::FetchFiller), grouped::kFetchFiller);
    }
  }
}

// The fetch word's offset reaches 64 KiB of the ring: register 4095 is the last that it reads, and one past it fails
// the compile rather than reading the ring at the offset's low bits.
TEST(CopyProgram, ARingRegisterPastTheOffsetsReachIsRefused) {
  for (const u32 reg : {4095u, 4096u}) {
    SCOPED_TRACE(reg);
    CopyFixture f;
    f.Output(kGeneric, reg);
    if (reg == 4095) {
      ASSERT_EQ(f.Build(), SCError::None);
      EXPECT_EQ(f.Fetch(0, WordField::FetchOffset), 16 * reg);
    } else {
      EXPECT_EQ(f.Build(), SCError::Unsupported);
    }
  }
}

// A program that writes streams is copied stream by stream, each active stream with its records. These chips report
// their one stream inactive, so that its copy program reads nothing from the ring; a chip that reports it active
// copies it as a program without streams is copied.
TEST(CopyProgram, AProgramOfStreamsIsCopiedByItsActiveStreams) {
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active);
    CopyFixture f;
    f.compiler->Unit().flags.Set(UnitFlag::UsesStreams);
    f.compiler->ClassicTarget().SetStreamsActive(active);
    constexpr u32 kPositionKind = 0;
    f.Output(kPositionKind, 2);
    f.Output(kGeneric, 3);
    ASSERT_EQ(f.Build(), SCError::None);
    EXPECT_EQ(f.program->copyState.stackTotal, f.program->StackUnits().push + f.program->extraStackEntries + 1);
    EXPECT_EQ(f.Words(CfCode::VertexFetchClause).size(), active ? 1u : 0u);
    if (active) {
      EXPECT_EQ(f.Words(CfCode::Export).size() + f.Words(CfCode::FinalExport).size(), 2u);
    }
  }
}

TEST(CopyProgram, OutputsInOneRegisterShareItsReadAndExport) {
  CopyFixture f;
  f.Output(0, 2);  // The position, so that no default is needed.
  f.Output(kGeneric, 5, ChannelSet::Of(kX));
  f.Output(kGeneric, 5, ChannelSet::Of(kZ));
  ASSERT_EQ(f.Build(), SCError::None);
  EXPECT_EQ(f.program->Streams(true).fetch.size(), 2u);
  const SCClassicStageState& state = f.compiler->ClassicTarget().state;
  ASSERT_EQ(state.outputs.count, 1u);
  EXPECT_EQ(state.outputs.entries[0].mask, ChannelSet::Of(kX, kZ));
  EXPECT_EQ(f.Words(CfCode::Export).size() + f.Words(CfCode::FinalExport).size(), 2u);
}

TEST(CopyProgram, AStreamThatIsNotRasterizedOnlyWritesItsOutputs) {
  CopyFixture f(1);
  f.Output(0, 2);
  f.Output(kGeneric, 3);
  ASSERT_EQ(f.Build(), SCError::None);
  EXPECT_TRUE(f.Words(CfCode::Export).empty());
  EXPECT_EQ(f.program->streamWrites.size(), 2u);
  EXPECT_EQ(f.Words(CfCode::VertexFetchClause).size(), 1u);
}

TEST(CopyProgram, ScalarOutputsShareTheMiscVector) {
  {
    CopyFixture f;
    f.Output(0, 2);
    f.Output(1, 3, ChannelSet::Of(kY));  // The point size, in y of its register.
    ASSERT_EQ(f.Build(), SCError::None);
    const u64 misc = f.Cf()[u32(f.program->Mark(SCExportMark::Position))];
    EXPECT_EQ(GetCf(misc, WordField::MemArrayBase), kMiscVectorBase);
    EXPECT_EQ(GetCf(misc, WordField::ExportSelX), 1u);
    for (const WordField select : {WordField::ExportSelY, WordField::ExportSelZ, WordField::ExportSelW}) {
      EXPECT_EQ(GetCf(misc, select), u32(grouped::ChannelSelect::Zero));
    }
  }
  // In three registers: a word for each, or, under option 144, one word from register 0 that moves gathered.
  for (const bool gathers : {false, true}) {
    CopyFixture f;
    f.compiler->Options().Set(Option::NoMaskOnAuxExports, gathers);
    f.Output(0, 2);
    f.Output(1, 3, ChannelSet::Of(kX));
    f.Output(17, 4, ChannelSet::Of(kX));
    f.Output(18, 5, ChannelSet::Of(kX));
    ASSERT_EQ(f.Build(), SCError::None);
    u32 miscWords = 0;
    for (const u64 word : f.Cf())
      miscWords += ClassOf(word) == CfWordClass::Export && GetCf(word, WordField::MemArrayBase) == kMiscVectorBase;
    EXPECT_EQ(miscWords, gathers ? 1u : 3u);
    EXPECT_EQ(f.program->Streams(true).alu.size(), gathers ? 3u : 0u);
  }
}

// Each clip vector has a place of its own after the position, past the misc vector whenever that is exported; the
// first vector's channels are recorded in bits 0-3 of its kind's mask, the second's in bits 4-7.
TEST(CopyProgram, ClipVectorsFollowTheMiscVector) {
  struct Row {
    const char* name;
    std::optional<u32> scalarKind;  // in register 5
    std::vector<u32> positionBases;
  };
  const Row rows[] = {
      {"no misc vector", std::nullopt, {kPositionBase, 61, 62}},
      {"a render-target index", 17, {kPositionBase, 62, 63, kMiscVectorBase}},
      {"a point size", 1, {kPositionBase, 62, 63, kMiscVectorBase}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CopyFixture f;
    f.Output(0, 2);
    f.Output(7, 3);
    f.Output(8, 4);
    if (row.scalarKind) f.Output(*row.scalarKind, 5, ChannelSet::Of(kX));
    ASSERT_EQ(f.Build(), SCError::None);
    std::vector<u32> bases;
    for (const u64 word : f.Cf()) {
      if (ClassOf(word) == CfWordClass::Export && GetCf(word, WordField::MemWriteType) == u32(SCExportType::Position)) {
        bases.push_back(GetCf(word, WordField::MemArrayBase));
      }
    }
    EXPECT_EQ(bases, row.positionBases);
    EXPECT_EQ(f.program->copyState.clipMasks, (std::array<u32, 2>{0x0F, 0xF0}));
  }
}

// Generation 5's SIMDs run 1024 threads, generation 6's 768: four groups of four waves fit beside each other there, and
// by the power of two below three, two here.
TEST(FinishProgram, ComputeProgramsLearnHowManyGroupsRunAtOnce) {
  for (const auto& [generation, waves] : {std::pair{5u, 16}, {6u, 8}}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    ProgramFixture f(SCStage::Compute, generation);
    SCShaderUnit& unit = f.compiler->Unit();
    unit.compute.groupSize = {256, 1, 1};
    unit.compute.ldsDwordsPerThread = 1;
    TestProgram& p = *f.program;
    p.Alu(2);
    p.literalRelocs.push_back(3);
    ASSERT_EQ(f.Run([&] { p.FinishProgram(); }), SCError::None);
    EXPECT_EQ(f.compiler->Unit().compute.residentWaves, waves);
    EXPECT_EQ(High32(p.Streams(false).alu[1]), u32(waves / 4 - 1));  // waves of 4 a group, less one
    EXPECT_EQ(p.stats.instructions, 2u);                             // The clause's word and its group.
  }
}

// The statistics count each range's registers up to the highest in use, from the range's start: ordinary ones, and
// the clause-local ones above them. The register pool of the client decides how many groups the registers allow.
TEST(FinishProgram, CountsEachRangesRegistersAndSizesGroupsByThePool) {
  struct Case {
    u32 pool;
    i32 waves;
  };
  // Six ordinary registers a thread and groups of four waves, three of which fit beside each other by their threads
  // and shared memory: a pool of 128 holds 21 waves, and the three groups give two by the power of two; a pool of 32
  // holds five waves, one group; a pool of 16 not one group.
  for (const Case& c : {Case{128, 8}, Case{32, 4}, Case{16, 0}}) {
    SCOPED_TRACE(testing::Message() << "pool " << c.pool);
    ProgramFixture f(SCStage::Compute, 6, {{SCClientStateWord::RegisterPool, c.pool}});
    SCShaderUnit& unit = f.compiler->Unit();
    unit.compute.groupSize = {256, 1, 1};
    unit.compute.ldsDwordsPerThread = 1;
    ClassicRegisterMaps& maps = unit.classic.maps;
    maps.rangeLow = {0, 10, 10, 13};
    maps.rangeHigh = {10, 10, 13, 13};
    for (const u32 reg : {2u, 5u, 11u}) unit.freeRegisters.Clear(reg);
    TestProgram& p = *f.program;
    p.Alu(1);
    const SCError error = f.Run([&] { p.FinishProgram(); });
    if (c.waves == 0) {
      EXPECT_EQ(error, SCError::OutOfRegisters);
      continue;
    }
    ASSERT_EQ(error, SCError::None) << f.compiler->LastFailure();
    EXPECT_EQ(p.stats.registers, (std::array<u32, 2>{6, 2}));
    EXPECT_EQ(f.compiler->Unit().compute.residentWaves, c.waves);
  }
}

}  // namespace
}  // namespace qor::sc

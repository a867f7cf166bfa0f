#include "host/grouped/executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "common/grouped/hardware_codes.h"
#include "common/grouped/ring_layout.h"
#include "host/gpu/small_float.h"
#include "host/grouped/codes.h"
#include "host/grouped/operations.h"
#include "tests/host/grouped/assembler.h"

namespace qor::grouped::exec::testing {
namespace {

using enum WordField;
using CS = ChannelSelect;

constexpr u32 kLanes = 16;
constexpr u32 kParameterType = 2;
// Scratch words' types: the array base alone addresses a write or a read, or the index register's x adds to it.
constexpr u32 kDirectWrite = 0, kIndexedWrite = 1, kDirectRead = 2, kIndexedRead = 3;
constexpr std::array kXyzw = {CS::X, CS::Y, CS::Z, CS::W};
constexpr std::array kGenerations = {1u, 6u};

// Register 0 holds the lane's number as a float in x and as an integer in y.
WaveInputs LaneInputs() {
  WaveInputs inputs;
  inputs.lanes = kLanes;
  inputs.registers = [](u32 lane, u32 reg, u32 channel) {
    if (reg != 0) return 0u;
    return channel == 0 ? F(float(lane)) : channel == 1 ? lane : 0u;
  };
  return inputs;
}

u32 ExportParameter(Assembler& program, u32 index, u32 reg) {
  return program.ExportWord(CfCode::Export, kParameterType, index, reg, kXyzw);
}

// A fetch of `code` that writes register `reg`, channel c taking what `selects[c]` names, with `fields` besides.
Fetch FetchInto(FetchCode code, u32 reg, std::array<CS, kNumChannels> selects, Fields fields) {
  constexpr std::array kSelectFields = {FetchDstSelX, FetchDstSelY, FetchDstSelZ, FetchDstSelW};
  fields.emplace_back(FetchDstReg, reg);
  for (u32 c = 0; c < kNumChannels; ++c) fields.emplace_back(kSelectFields[c], u32(selects[c]));
  return {code, std::move(fields)};
}

RunResult RunProgram(Assembler& program, const WaveInputs& inputs = LaneInputs(), u32 registerCount = 8) {
  program.End();
  return Execute(program.Build(registerCount), inputs);
}

std::string Describe(const RunResult& result) {
  if (!result.refusal) return "ran";
  return std::string(FaultName(result.refusal->fault)) + " at word " + std::to_string(result.refusal->controlWord) +
         ": " + result.refusal->what;
}

// Channel `channel` of every lane of an export, as floats.
std::vector<float> Channel(const ExportRecord& record, u32 channel) {
  std::vector<float> values;
  for (const Vec4& lane : record.lanes) values.push_back(FloatFromBits(lane[channel]));
  return values;
}

template <typename Function>
std::vector<float> PerLane(Function function) {
  std::vector<float> values;
  for (u32 lane = 0; lane < kLanes; ++lane) values.push_back(float(function(lane)));
  return values;
}

// A clause that leaves the lanes whose x of register 0 compares true with `bound` active, and sets the predicate.
Group KeepLanes(AluCode compare, float bound) {
  return {{{compare,
            0,
            0,
            {Reg(0, 0), Sel(AluSelector::Literal, 0)},
            {{AluUpdateExec, 1}, {AluUpdatePred, 1}, {AluWriteFlag, 0}}}},
          {F(bound)}};
}

Group Move(u32 reg, u32 channel, float value) {
  return {{{AluCode::Mov, reg, channel, {Sel(AluSelector::Literal, 0)}}}, {F(value)}};
}

TEST(GroupedExecutor, GroupsReadBeforeTheyWriteAndForwardTheirResults) {
  for (const u32 generation : kGenerations) {
    Assembler program(generation);
    program.Alu({
        {{{AluCode::FAdd, 1, 0, {Reg(0, 0), Sel(AluSelector::Literal, 1)}},
          {AluCode::FMul, 1, 1, {Reg(0, 0), Sel(AluSelector::Half)}},
          {AluCode::Mov, 1, 2, {Neg(Abs(Reg(0, 0)))}},
          {AluCode::Mov,
           1,
           3,
           {Reg(0, 0), Sel(AluSelector::Literal, 0), Sel(AluSelector::One)},
           {},
           AluThreeSourceCode::FMad},
          {AluCode::Rcp, 2, 0, {Sel(AluSelector::Literal, 0)}}},
         {F(4.0f), F(2.5f)}},
        // The previous group's x and w slots and its fifth slot; the fifth slot overwrites r0.x, which the w slot
        // still reads as it was.
        {{{AluCode::Mov, 3, 0, {Sel(AluSelector::PreviousVector, 0)}},
          {AluCode::Mov, 3, 1, {Sel(AluSelector::PreviousFifth)}},
          {AluCode::FAdd, 3, 2, {Reg(0, 0), Sel(AluSelector::PreviousVector, 3)}},
          {AluCode::Mov, 3, 3, {Reg(0, 0)}},
          {AluCode::Mov, 0, 0, {Sel(AluSelector::Literal, 0)}}},
         {F(100.0f)}},
    });
    ExportParameter(program, 0, 1);
    program.ExportWord(CfCode::FinalExport, kParameterType, 1, 3, kXyzw);
    const RunResult result = RunProgram(program);
    ASSERT_FALSE(result.refusal) << Describe(result);
    ASSERT_EQ(result.exports.size(), 2u);
    const ExportRecord& first = result.exports[0];
    const ExportRecord& second = result.exports[1];
    EXPECT_EQ(first.kind, ExportKind::Parameter);
    EXPECT_EQ(second.index, 1u);
    EXPECT_FALSE(first.isFinal);
    EXPECT_TRUE(second.isFinal);
    EXPECT_EQ(Channel(first, 0), PerLane([](u32 lane) { return lane + 2.5f; })) << generation;
    EXPECT_EQ(Channel(first, 1), PerLane([](u32 lane) { return lane * 0.5f; }));
    EXPECT_EQ(Channel(first, 2), PerLane([](u32 lane) { return -float(lane); }));
    EXPECT_EQ(Channel(first, 3), PerLane([](u32 lane) { return lane * 4.0f + 1; }));
    EXPECT_EQ(Channel(second, 0), Channel(first, 0));
    EXPECT_EQ(Channel(second, 1), PerLane([](u32) { return 0.25f; }));
    EXPECT_EQ(Channel(second, 2), PerLane([](u32 lane) { return lane * 5.0f + 1; }));
    EXPECT_EQ(Channel(second, 3), PerLane([](u32 lane) { return lane; }));
  }
}

// Two reads of the clock, each of its two halves in one group: every lane reads one time, and the later read a later
// one.
TEST(GroupedExecutor, TheClockIsOneTimeForTheWaveAndMovesForward) {
  for (const u32 generation : kGenerations) {
    SCOPED_TRACE(generation);
    Assembler program(generation);
    const auto readClock = [](u32 reg) {
      return Group{{{AluCode::Mov, reg, 0, {Sel(AluSelector::TimerLow)}},
                    {AluCode::Mov, reg, 1, {Sel(AluSelector::TimerHigh)}}}};
    };
    program.Alu({readClock(1), Move(3, 0, 1.0f)});
    program.Alu({readClock(2)});
    ExportParameter(program, 0, 1);
    ExportParameter(program, 1, 2);
    const RunResult result = RunProgram(program);
    ASSERT_FALSE(result.refusal) << Describe(result);
    ASSERT_EQ(result.exports.size(), 2u);
    const auto timeOf = [&](u32 read, u32 lane) {
      const Vec4& value = result.exports[read].lanes[lane];
      return u64{value[1]} << 32 | value[0];
    };
    for (u32 lane = 0; lane < kLanes; ++lane) {
      EXPECT_EQ(timeOf(0, lane), timeOf(0, 0)) << lane;
      EXPECT_EQ(timeOf(1, lane), timeOf(1, 0)) << lane;
    }
    EXPECT_LT(timeOf(0, 0), timeOf(1, 0));
  }
}

// A filler word holds channel y's slot, so the fifth slot's word for channel y runs there, and its result is the
// previous fifth slot's.
TEST(GroupedExecutor, AFillerHoldsTheSlotOfAFifthSlotWord) {
  Assembler program;
  program.Alu(
      {{{{AluCode::Mov, 1, 0, {Sel(AluSelector::One)}},
         {AluCode::Nop, 0, 1, {Sel(AluSelector::PreviousFifth), Sel(AluSelector::PreviousFifth)}, {{AluWriteFlag, 0}}},
         {AluCode::Mov, 1, 1, {Sel(AluSelector::Literal, 0)}}},
        {F(0.25f)}},
       {{{AluCode::Mov, 2, 0, {Sel(AluSelector::PreviousFifth)}}}}});
  ExportParameter(program, 0, 1);
  ExportParameter(program, 1, 2);
  const RunResult result = RunProgram(program);
  ASSERT_FALSE(result.refusal) << Describe(result);
  EXPECT_EQ(Channel(result.exports[0], 1), PerLane([](u32) { return 0.25f; }));
  EXPECT_EQ(Channel(result.exports[1], 0), PerLane([](u32) { return 0.25f; }));
}

TEST(GroupedExecutor, OutputModifiersScaleAndClamp) {
  Assembler program;
  program.Alu({{{{AluCode::FAdd, 1, 0, {Reg(0, 0), Sel(AluSelector::One)}, {{AluOutputModifier, 1}}},
                 {AluCode::FAdd, 1, 1, {Reg(0, 0), Sel(AluSelector::One)}, {{AluOutputModifier, 3}}},
                 {AluCode::FMul, 1, 2, {Reg(0, 0), Sel(AluSelector::Half)}, {{AluClamp, 1}}},
                 {AluCode::FMul, 1, 3, {Neg(Reg(0, 0)), Sel(AluSelector::Zero)}, {{AluClamp, 1}}}}}});
  ExportParameter(program, 0, 1);
  const RunResult result = RunProgram(program);
  ASSERT_FALSE(result.refusal) << Describe(result);
  EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32 lane) { return (lane + 1) * 2.0f; }));
  EXPECT_EQ(Channel(result.exports[0], 1), PerLane([](u32 lane) { return (lane + 1) * 0.5f; }));
  EXPECT_EQ(Channel(result.exports[0], 2), PerLane([](u32 lane) { return std::min(lane * 0.5f, 1.0f); }));
  // The clamp takes a negative zero to zero, as the middle IR's clamp does every value below zero: it once kept -0.
  for (const float clamped : Channel(result.exports[0], 3)) {
    EXPECT_EQ(clamped, 0.0f);
    EXPECT_FALSE(std::signbit(clamped));
  }
}

TEST(GroupedExecutor, ReadsConstantWindowsTheConstantFileAndConstantFetches) {
  for (const u32 generation : kGenerations) {
    Assembler program(generation);
    // Window 0 shows constants 16-31 of buffer 1; select 130 is its constant 18.
    program.Alu({{{{AluCode::FAdd, 1, 0, {Sel(AluSelector(130), 1), Sel(AluSelector(256 + 5), 2)}}}}},
                AluClauseCode::Clause, {{CfWindow0Mode, 1}, {CfWindow0Bank, 1}, {CfWindow0Line, 1}});
    program.FetchClause({FetchInto(FetchCode::LoadConstant, 2, {CS::Z, CS::X, CS::One, CS::Masked},
                                   {{FetchType, 2}, {FetchBufferId, 128 + 2}, {FetchSrcReg, 0}, {FetchSrcSel, 1}})});
    ExportParameter(program, 0, 1);
    ExportParameter(program, 1, 2);
    WaveInputs inputs = LaneInputs();
    inputs.constantBuffers[1].assign(32 * 4, 0);
    inputs.constantBuffers[1][18 * 4 + 1] = F(3.0f);
    inputs.constantFile[5][2] = F(0.25f);
    for (u32 element = 0; element < kLanes; ++element) {
      for (u32 channel = 0; channel < 4; ++channel)
        inputs.constantBuffers[2].push_back(F(float(element * 10 + channel)));
    }
    const RunResult result = RunProgram(program, inputs);
    ASSERT_FALSE(result.refusal) << Describe(result);
    EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32) { return 3.25f; })) << generation;
    EXPECT_EQ(Channel(result.exports[1], 0), PerLane([](u32 lane) { return lane * 10 + 2; }));
    EXPECT_EQ(Channel(result.exports[1], 1), PerLane([](u32 lane) { return lane * 10; }));
    EXPECT_EQ(Channel(result.exports[1], 2), PerLane([](u32) { return 1; }));
    // The masked channel keeps what the register held.
    EXPECT_EQ(Channel(result.exports[1], 3), PerLane([](u32) { return 0; }));
  }
}

// A constant fetch whose buffer index mode names an index register reads the buffer that many past the one it names:
// lane L loads L & 1 into the address register, which the load of index register 1 copies whatever source it names,
// and reads element 0 of buffer 1 or 2. A mode past the two registers is refused.
TEST(GroupedExecutor, AConstantFetchAddsTheIndexRegisterThatItsModeNamesToItsBuffer) {
  const auto program = [](u32 generation, u32 mode) {
    Assembler assembler(generation);
    assembler.Alu({{{{AluCode::Op190, 0, 0, {Reg(1, 0)}, {{AluWriteFlag, 0}}}}},
                   {{{AluCode::Op349, 0, 0, {Reg(0, 0)}, {{AluWriteFlag, 0}}}}}});
    assembler.FetchClause(
        {FetchInto(FetchCode::LoadConstant, 3, {CS::X, CS::Masked, CS::Masked, CS::Masked},
                   {{FetchType, 2}, {FetchBufferId, 128 + 1}, {FetchBufferIndexMode, mode}, {FetchSrcReg, 2}})});
    ExportParameter(assembler, 0, 3);
    return assembler;
  };
  for (const u32 generation : kGenerations) {
    SCOPED_TRACE(generation);
    WaveInputs inputs = LaneInputs();
    inputs.registers = [](u32 lane, u32 reg, u32) { return reg == 1 ? lane & 1 : 0; };
    for (const u32 buffer : {1u, 2u}) inputs.constantBuffers[buffer] = {F(10.0f * float(buffer)), 0, 0, 0};
    Assembler indexed = program(generation, grouped::BufferIndexModeOf(1));
    const RunResult result = RunProgram(indexed, inputs);
    ASSERT_FALSE(result.refusal) << Describe(result);
    EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32 lane) { return 10 * (1 + (lane & 1)); }));
    Assembler named = program(generation, grouped::kNoBufferIndex);
    EXPECT_EQ(Channel(RunProgram(named, inputs).exports[0], 0), PerLane([](u32) { return 10u; }));
    Assembler past = program(generation, grouped::BufferIndexModeOf(2));
    const RunResult refused = RunProgram(past, inputs);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(refused.refusal->fault, Fault::BadFetchWord);
  }
}

// Generations 5 and 6 count up to 16 fetches in a clause: nine fetches write nine registers.
TEST(GroupedExecutor, ALateClauseRunsMoreThanEightFetches) {
  constexpr u32 kFetches = 9;
  Assembler program(6);
  std::vector<Fetch> fetches;
  for (u32 k = 0; k < kFetches; ++k) {
    fetches.push_back(FetchInto(FetchCode::LoadConstant, 1 + k, {CS::X, CS::Masked, CS::Masked, CS::Masked},
                                {{FetchType, 2}, {FetchBufferId, 128}, {FetchSrcSel, 1}, {FetchOffset, 16 * k}}));
  }
  program.FetchClause(fetches);
  for (u32 k = 0; k < kFetches; ++k) ExportParameter(program, k, 1 + k);
  WaveInputs inputs = LaneInputs();
  for (u32 element = 0; element < kLanes + kFetches; ++element) {
    for (u32 channel = 0; channel < 4; ++channel) inputs.constantBuffers[0].push_back(F(float(element)));
  }
  const RunResult result = RunProgram(program, inputs, 1 + kFetches);
  ASSERT_FALSE(result.refusal) << Describe(result);
  for (u32 k = 0; k < kFetches; ++k) {
    EXPECT_EQ(Channel(result.exports[k], 0), PerLane([k](u32 lane) { return lane + k; })) << k;
  }
}

// if (x > 7.5) r1.x = 1 else r1.x = 2, written with separate push, else and pop words and with all three folded into
// the clauses.
TEST(GroupedExecutor, IfElseRunsEachArmOnItsLanes) {
  for (const bool folded : {false, true}) {
    Assembler program;
    const u32 push = folded ? 0 : program.Flow(CfCode::Push);
    program.Alu({KeepLanes(AluCode::Op89, 7.5f)}, folded ? AluClauseCode::PushBefore : AluClauseCode::Clause);
    program.Alu({Move(1, 0, 1.0f)}, folded ? AluClauseCode::Clause15 : AluClauseCode::Clause);
    const u32 otherwise = folded ? 0 : program.Flow(CfCode::Else);
    program.Alu({Move(1, 0, 2.0f)}, folded ? AluClauseCode::PopAfter : AluClauseCode::Clause);
    if (!folded) {
      const u32 pop = program.Flow(CfCode::Pop, {{CfPopCount, 1}});
      program.SetField(push, CfAddress, pop + 1);
      program.SetField(otherwise, CfAddress, pop);
    }
    program.Alu({{{{AluCode::FAdd, 1, 1, {Reg(1, 0), Sel(AluSelector::One)}}}}});
    ExportParameter(program, 0, 1);
    const RunResult result = RunProgram(program);
    ASSERT_FALSE(result.refusal) << Describe(result);
    EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32 lane) { return lane > 7 ? 1.0f : 2.0f; })) << folded;
    // After the pop every lane runs again.
    EXPECT_EQ(Channel(result.exports[0], 1), PerLane([](u32 lane) { return lane > 7 ? 2.0f : 3.0f; }));
  }
}

// A kill takes the lanes whose compare holds out of the program: the pop after the if does not bring them back, and
// neither does the loop's next trip. A kill whose compare holds nowhere, or in a lane that is off, takes no lane.
TEST(GroupedExecutor, KilledLanesLeaveTheProgramForGood) {
  struct Case {
    AluCode kill;
    Source a, b;
    u32 literal;
    u64 killed;  // of lanes 8 to 15, the ones that run the kill
  };
  const auto lanesFrom = [](u32 first) { return LowMask<u64>(kLanes) & ~LowMask<u64>(first); };
  const Case cases[] = {
      {AluCode::UKillGe, Reg(0, 1), Sel(AluSelector::Literal), 12, lanesFrom(12)},
      {AluCode::UKillGt, Reg(0, 1), Sel(AluSelector::Literal), 12, lanesFrom(13)},
      {AluCode::IKillGt, Sel(AluSelector::Literal), Reg(0, 1), u32(-1), 0},
      {AluCode::IKillGe, Reg(0, 1), Sel(AluSelector::Literal), u32(-1), lanesFrom(8)},
      {AluCode::FKillGt, Reg(0, 0), Sel(AluSelector::Literal), F(9.5f), lanesFrom(10)},
      {AluCode::FKillEq, Reg(0, 0), Sel(AluSelector::Literal), F(3.0f), 0},  // lane 3 is off
      {AluCode::FKillNe, Reg(0, 0), Sel(AluSelector::Literal), F(11.0f), lanesFrom(8) & ~(u64{1} << 11)},
      {AluCode::FKillGe, Reg(0, 0), Sel(AluSelector::Literal), F(std::nanf("")), 0},
      {AluCode::KillZero, Reg(0, 1), Sel(AluSelector::Literal), 9, u64{1} << 9},
      {AluCode::KillNonZero, Reg(0, 1), Sel(AluSelector::Literal), 9, lanesFrom(8) & ~(u64{1} << 9)},
  };
  for (const u32 generation : kGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "generation " << generation << ", code " << u32(c.kill));
      Assembler program(generation);
      program.Alu({Move(1, 0, 0.0f)});
      const u32 loop = program.Flow(CfCode::LoopStart, {{CfConditionConstant, 0}});
      program.Alu({KeepLanes(AluCode::Op89, 7.5f)}, AluClauseCode::PushBefore);  // x > 7.5
      program.Alu({{{{c.kill, 2, 0, {c.a, c.b}, {{AluWriteFlag, 0}}}}, {c.literal}}}, AluClauseCode::PopAfter);
      program.Alu({{{{AluCode::FAdd, 1, 0, {Reg(1, 0), Sel(AluSelector::One)}}}}});
      const u32 end = program.Flow(CfCode::LoopEnd, {{CfAddress, loop + 1}, {CfConditionConstant, 0}});
      program.SetField(loop, CfAddress, end + 1);
      ExportParameter(program, 0, 1);
      WaveInputs inputs = LaneInputs();
      inputs.loops[0].count = 2;
      const RunResult result = RunProgram(program, inputs);
      ASSERT_FALSE(result.refusal) << Describe(result);
      EXPECT_EQ(result.killedLanes, c.killed);
      // A killed lane counted nothing after its kill; the others count both trips.
      EXPECT_EQ(Channel(result.exports[0], 0), PerLane([&](u32 lane) { return c.killed >> lane & 1 ? 0.0f : 2.0f; }));
    }
  }
}

// A copy program's vertex fetch reads four dwords of the ring from the vertex that the lane's register 0 names, at the
// fetch's offset in bytes; a fetch of any other buffer is not modelled.
TEST(GroupedExecutor, VertexFetchesReadTheRingAtEachLanesVertex) {
  constexpr u32 kVertexDwords = 8, kRingOffset = 16;
  for (const u32 generation : kGenerations) {
    Assembler program(generation);
    program.FetchClause({FetchInto(FetchCode::LoadVertexInput, 1, kXyzw,
                                   {{FetchType, 2},
                                    {FetchBufferId, kRingBufferId},
                                    {FetchSrcReg, 0},
                                    {FetchSrcSel, 1},
                                    {FetchOffset, kRingOffset}})});
    ExportParameter(program, 0, 1);
    WaveInputs inputs = LaneInputs();
    inputs.registers = [](u32 lane, u32 reg, u32 channel) {
      return reg == 0 && channel == 1 ? lane * kVertexDwords : 0;
    };
    // Every lane's vertex but the last lies in the ring, which holds each dword's number.
    for (u32 dword = 0; dword < (kLanes - 1) * kVertexDwords; ++dword) inputs.ring.push_back(dword);
    const RunResult result = RunProgram(program, inputs);
    ASSERT_FALSE(result.refusal) << Describe(result);
    for (u32 lane = 0; lane < kLanes; ++lane) {
      for (u32 c = 0; c < kNumChannels; ++c) {
        const u32 dword = lane * kVertexDwords + kRingOffset / 4 + c;
        EXPECT_EQ(result.exports[0].lanes[lane][c], lane + 1 < kLanes ? dword : 0u) << lane;
      }
    }

    Assembler other(generation);
    other.FetchClause({{FetchCode::LoadVertexInput, {{FetchType, 2}, {FetchBufferId, 3}, {FetchDstReg, 1}}}});
    EXPECT_EQ(RunProgram(other).refusal->fault, Fault::NotModelled);
  }
}

// A texture of 4 x 2 texels in 2 slices, each texel holding its index in x and its index + 100 in y.
Texture SmallTexture() {
  Texture texture{4, 2, 2, {}};
  for (u32 k = 0; k < 16; ++k) texture.texels.push_back({k, k + 100, 0, 0});
  return texture;
}

Fetch TextureFetch(FetchCode code, u32 source, Fields more = {}) {
  Fetch fetch = FetchInto(
      code, 2, {CS::X, CS::Y, CS::Masked, CS::Masked},
      {{FetchBufferId, 5}, {FetchSrcReg, source}, {TexSrcSelX, 0}, {TexSrcSelY, 1}, {TexSrcSelZ, 2}, {TexSrcSelW, 3}});
  fetch.fields.insert(fetch.fields.end(), more.begin(), more.end());
  return fetch;
}

// Loads take integer texels, the slice in z and the level in w, and give 0 outside the texture; samples take the
// nearest texel of normalised coordinates and clamp them to the edge, with the slice rounded; offsets count half
// texels. The texture's resource id is the word's; another id reads a texture that is not there.
TEST(GroupedExecutor, TextureFetchesLoadAndSampleTheirTexels) {
  struct Lane {
    std::array<u32, 4> coordinates;
    u32 expected;  // the texel's index, or none
  };
  constexpr u32 kNone = ~0u;
  struct Case {
    std::string_view name;
    Fetch fetch;
    std::vector<Lane> lanes;
  };
  const Case cases[] = {
      {"load",
       TextureFetch(FetchCode::ImageLoad, 1),
       {{{0, 0, 0, 0}, 0},
        {{3, 1, 0, 0}, 7},
        {{2, 1, 1, 0}, 14},
        {{4, 0, 0, 0}, kNone},
        {{0, 2, 0, 0}, kNone},
        {{0, 0, 2, 0}, kNone},
        {{u32(-1), 0, 0, 0}, kNone},
        {{1, 0, 0, 1}, kNone}}},
      {"load, offset by a texel",
       TextureFetch(FetchCode::ImageLoad, 1, {{TexOffsetX, 2}, {TexOffsetY, 0x1E}}),
       {{{0, 1, 0, 0}, 1}, {{3, 1, 0, 0}, kNone}, {{1, 0, 0, 0}, kNone}}},
      {"sample",
       TextureFetch(FetchCode::Sample, 1, {{TexCoordTypeX, 1}, {TexCoordTypeY, 1}}),
       {{{F(0.1f), F(0.1f), F(0), 0}, 0},
        {{F(0.9f), F(0.6f), F(0), 0}, 7},
        {{F(0.3f), F(0.2f), F(0.6f), 0}, 9},
        {{F(-3.0f), F(7.0f), F(9.0f), 0}, 12},
        {{F(std::nanf("")), F(0.0f), F(0.0f), 0}, 0}}},
      {"sample at level zero, offset by half a texel",
       TextureFetch(FetchCode::SampleLz, 1, {{TexCoordTypeX, 1}, {TexCoordTypeY, 1}, {TexOffsetX, 1}}),
       {{{F(0.2f), F(0.1f), F(0), 0}, 1}, {{F(0.1f), F(0.1f), F(0), 0}, 0}}},
      {"sample of texels", TextureFetch(FetchCode::SampleL, 1), {{{F(2.5f), F(1.0f), F(1.0f), F(5.0f)}, 14}}},
      {"sample of no texture", TextureFetch(FetchCode::Sample, 1, {{FetchBufferId, 6}}), {{{0, 0, 0, 0}, kNone}}},
  };
  for (const u32 generation : kGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "generation " << generation << ", " << c.name);
      Assembler program(generation);
      program.TextureClause({c.fetch});
      ExportParameter(program, 0, 2);
      WaveInputs inputs = LaneInputs();
      inputs.lanes = u32(c.lanes.size());
      inputs.registers = [&](u32 lane, u32 reg, u32 channel) {
        return reg == 1 ? c.lanes[lane].coordinates[channel] : 0;
      };
      inputs.textures[5] = SmallTexture();
      const RunResult result = RunProgram(program, inputs);
      ASSERT_FALSE(result.refusal) << Describe(result);
      for (u32 lane = 0; lane < c.lanes.size(); ++lane) {
        const u32 texel = c.lanes[lane].expected;
        EXPECT_EQ(result.exports[0].lanes[lane][0], texel == kNone ? 0 : texel) << "lane " << lane;
        EXPECT_EQ(result.exports[0].lanes[lane][1], texel == kNone ? 0 : texel + 100) << "lane " << lane;
      }
    }
  }
}

// A typed read converts the element that its address names by the format of the view's descriptor, or reads the
// whole dwords that its word names; absent channels read 0, w 1, and an element past the view's end reads 0.
TEST(GroupedExecutor, TypedReadsConvertTheElementsOfTheirView) {
  using enum NumberKind;
  constexpr u32 kView = 3;
  struct Case {
    std::string_view name;
    ElementFormat format;
    std::vector<u32> dwords;
    u32 element;
    Vec4 expected;
    bool fromDescriptor = true;
    u32 dataFormat = 0;
  };
  const Case cases[] = {
      {"fractions of bytes", {{8, 8, 8, 8}, Unorm}, {0xFF804000}, 0, {F(0), F(64 / 255.0f), F(128 / 255.0f), F(1)}},
      {"signed fractions, the most negative of them -1",
       {{16, 16, 0, 0}, Snorm},
       {0x80007FFF},
       0,
       {F(1), F(-1), F(0), F(1)}},
      {"signed bytes", {{8, 8, 8, 0}, Sint}, {0x00FF7F80}, 0, {u32(-128), 127, u32(-1), 1}},
      {"halves", {{16, 16, 0, 0}, Float}, {0x3C00C000}, 0, {F(-2), F(1), F(0), F(1)}},
      {"elements of three dwords", {{32, 32, 32, 0}, Uint}, {0, 1, 2, 3, 4, 5}, 1, {3, 4, 5, 1}},
      {"elements of three bytes, across dwords",
       {{16, 8, 0, 0}, Uint},
       {0xBBAA0000, 0x0000DDCC},
       1,
       {0xCCBB, 0xDD, 0, 1}},
      {"past the end", {{32, 32, 0, 0}, Float}, {F(1), F(2), F(3), F(4)}, 2, {0, 0, 0, 0}},
      {"two dwords that the word names", {}, {7, 8, 9, 10}, 1, {9, 10, 0, 1}, false, u32(FetchDataFormat::Dword2)},
  };
  for (const u32 generation : kGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "generation " << generation << ", " << c.name);
      Assembler program(generation);
      program.FetchClause({FetchInto(FetchCode::BufferLoad, 1, kXyzw,
                                     {{FetchType, 2},
                                      {FetchBufferId, kView},
                                      {FetchSrcReg, 0},
                                      {FetchSrcSel, 1},
                                      {FetchConstantFormat, c.fromDescriptor},
                                      {FetchDataFormat, c.dataFormat}})});
      ExportParameter(program, 0, 1);
      WaveInputs inputs = LaneInputs();
      inputs.lanes = 1;
      inputs.registers = [&](u32, u32 reg, u32 channel) { return reg == 0 && channel == 1 ? c.element : 0; };
      inputs.buffers[kView] = {c.dwords, 0, c.fromDescriptor ? std::optional(c.format) : std::nullopt};
      const RunResult result = RunProgram(program, inputs);
      ASSERT_FALSE(result.refusal) << Describe(result);
      EXPECT_EQ(result.exports[0].lanes[0], c.expected);
    }
  }
  Assembler program;
  program.FetchClause(
      {{FetchCode::BufferLoad, {{FetchType, 2}, {FetchBufferId, kView}, {FetchConstantFormat, 1}, {FetchDstReg, 1}}}});
  WaveInputs inputs = LaneInputs();
  inputs.buffers[kView] = {{1, 2, 3, 4}};
  EXPECT_EQ(RunProgram(program, inputs).refusal->fault, Fault::NotModelled)
      << "a typed read of a view without a format";
}

// A relatively addressed operand finds its register, or its constant of the file, at its select plus its index: index
// register 0 or 1, as the loads of middle opcodes 189, 190, 348 and 349 leave them, the innermost loop's index, or in
// the shared registers, alone or through index register 0. Every register r holds 100 r + its channel, every shared one
// 1000 r + its channel, constant k of the file 10 k; lane L loads index L from its register 0's y.
TEST(GroupedExecutor, RelativeOperandsFindTheirRegisterAtTheirIndex) {
  using IndexMode = grouped::AluIndexMode;
  using enum IndexMode;
  constexpr u32 kCount = 40;
  const auto load = [](AluCode code) { return Group{{{code, 0, 0, {Reg(0, 1)}, {{AluWriteFlag, 0}}}}}; };
  const auto read = [](Source source, IndexMode mode, Fields more = {}) {
    Fields fields = {{AluSrc0Rel, 1}, {AluIndexMode, u32(mode)}};
    fields.insert(fields.end(), more.begin(), more.end());
    return Group{{{AluCode::Mov, 1, 0, {source}, fields}}};
  };
  const auto lanes = [](u32 (*value)(u32 lane)) {
    std::vector<u32> values;
    for (u32 lane = 0; lane < kLanes; ++lane) values.push_back(value(lane));
    return values;
  };
  struct Case {
    std::string_view name;
    std::vector<Group> groups;
    std::vector<u32> expected;  // register 1's x of each lane
  };
  const Case cases[] = {
      {"a register through index register 0, copied from the address register by its own load",
       {load(AluCode::Op190), load(AluCode::Op348), read(Reg(2, 1), IndexRegister0)},
       lanes([](u32 lane) { return 100 * (2 + lane) + 1; })},
      {"a register through index register 1, copied from the address register by its own load",
       {load(AluCode::Op190), load(AluCode::Op349), read(Reg(3, 2), IndexRegister1)},
       lanes([](u32 lane) { return 100 * (3 + lane) + 2; })},
      {"a constant of the file through the index that code 24 loads",
       {load(AluCode::Op190), read(Sel(AluSelector(u32(AluSelector::ConstantFile) + 5)), IndexRegister0)},
       lanes([](u32 lane) { return 10 * (5 + lane); })},
      {"a register through the index that the fifth slot's code 43 loads",
       {load(AluCode::Op189), read(Reg(6, 0), IndexRegister0)},
       lanes([](u32 lane) { return 100 * (6 + lane); })},
      {"a shared register", {read(Reg(7, 3), SharedRegister)}, lanes([](u32) { return 7003u; })},
      {"a shared register through index register 0",
       {load(AluCode::Op190), read(Reg(4, 0), SharedIndexed)},
       lanes([](u32 lane) { return 1000 * (4 + lane); })},
      {"a destination through index register 1, read back as a plain register",
       {load(AluCode::Op190),
        load(AluCode::Op349),
        {{{AluCode::Mov,
           20,
           0,
           {Sel(AluSelector::IntMinusOne)},
           {{AluDstRel, 1}, {AluIndexMode, u32(IndexRegister1)}}}}},
        {{{AluCode::Mov, 1, 0, {Reg(23, 0)}}}}},
       lanes([](u32 lane) { return lane == 3 ? u32(-1) : 2300u; })},
  };
  for (const u32 generation : kGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "generation " << generation << ", " << c.name);
      Assembler program(generation);
      program.Alu(c.groups);
      ExportParameter(program, 0, 1);
      WaveInputs inputs = LaneInputs();
      inputs.registers = [](u32 lane, u32 reg, u32 channel) { return reg == 0 ? lane : 100 * reg + channel; };
      inputs.sharedRegisters = [](u32, u32 reg, u32 channel) { return 1000 * reg + channel; };
      for (u32 k = 0; k < kNumConstantFileEntries; ++k) inputs.constantFile[k] = {10 * k, 0, 0, 0};
      const RunResult result = RunProgram(program, inputs, kCount);
      ASSERT_FALSE(result.refusal) << Describe(result);
      std::vector<u32> values;
      for (const Vec4& lane : result.exports[0].lanes) values.push_back(lane[0]);
      EXPECT_EQ(values, c.expected);
    }
  }
}

// A counted loop's index starts at its constant's start and moves by its step each trip: a read by the loop index
// sums registers 2, 7 and 12.
TEST(GroupedExecutor, TheLoopIndexAddressesTheRegistersOfEachTrip) {
  for (const u32 generation : kGenerations) {
    Assembler program(generation);
    program.Alu({{{{AluCode::Mov, 1, 0, {Sel(AluSelector::Zero)}}}}});
    const u32 start = program.Flow(CfCode::LoopStartConstant, {{CfConditionConstant, 2}});
    program.Alu({{{{AluCode::IAdd,
                    1,
                    0,
                    {Reg(1, 0), Reg(0, 0)},
                    {{AluSrc1Rel, 1}, {AluIndexMode, u32(grouped::AluIndexMode::LoopIndex)}}}}}});
    const u32 end = program.Flow(CfCode::LoopEnd, {{CfAddress, start + 1}, {CfConditionConstant, 2}});
    program.SetField(start, CfAddress, end + 1);
    ExportParameter(program, 0, 1);
    WaveInputs inputs = LaneInputs();
    inputs.registers = [](u32 lane, u32 reg, u32) { return reg * reg + lane; };
    inputs.loops[2] = {3, 2, 5};
    const RunResult result = RunProgram(program, inputs, 16);
    ASSERT_FALSE(result.refusal) << Describe(result);
    for (u32 lane = 0; lane < kLanes; ++lane) EXPECT_EQ(result.exports[0].lanes[lane][0], 4 + 49 + 144 + 3 * lane);
  }
}

// An index that takes a register past the program's, a read by the loop index outside any loop, an index mode that
// names no index and a relatively addressed constant window are refused, the first two as the run reaches them.
TEST(GroupedExecutor, RefusesRelativeOperandsThatNameNothing) {
  using enum grouped::AluIndexMode;
  const auto relative = [](Source source, u32 mode) {
    return Group{{{AluCode::Mov, 1, 0, {source}, {{AluSrc0Rel, 1}, {AluIndexMode, mode}}}}};
  };
  struct Case {
    std::string_view name;
    std::vector<Group> groups;
    Fault fault;
  };
  const Case cases[] = {
      {"past the program's registers",
       {{{{AluCode::Op348, 0, 0, {Sel(AluSelector::Literal, 0)}, {{AluWriteFlag, 0}}}}, {9}},
        relative(Reg(2, 0), u32(IndexRegister0))},
       Fault::RegisterPastCount},
      {"the loop index outside a loop", {relative(Reg(2, 0), u32(LoopIndex))}, Fault::NotModelled},
      {"index mode 2", {relative(Reg(2, 0), 2)}, Fault::NotModelled},
      {"a constant window", {relative(Sel(AluSelector(128)), u32(IndexRegister0))}, Fault::NotModelled},
  };
  for (const Case& c : cases) {
    Assembler program;
    program.Alu(c.groups, AluClauseCode::Clause, {{CfWindow0Mode, 1}});
    ExportParameter(program, 0, 1);
    const RunResult result = RunProgram(program, LaneInputs(), 8);
    ASSERT_TRUE(result.refusal) << c.name;
    EXPECT_EQ(result.refusal->fault, c.fault) << c.name << ": " << Describe(result);
  }
}

// A derivative gives both lanes of a quad's row, or of its column, the difference of their coordinates, the right
// (lower) less the left (upper), taking the coordinates of lanes that are off too.
TEST(GroupedExecutor, DerivativesAreDifferencesAcrossTheQuad) {
  const auto value = [](u32 lane) { return float(lane * lane); };
  for (const u32 generation : kGenerations) {
    for (const auto& [code, bit] : {std::pair{FetchCode::DerivX, 1u}, {FetchCode::DerivY, 2u}}) {
      Assembler program(generation);
      program.Alu({KeepLanes(AluCode::Op89, 1.5f)}, AluClauseCode::PushBefore);  // lanes 0 and 1 are off
      program.TextureClause({TextureFetch(FetchCode::Op117, 1, {{FetchDstReg, 3}}),
                             TextureFetch(code, 1, {{TexSrcSelY, 0}, {FetchDstSelZ, 1}})});
      program.Alu({Move(4, 0, 0.0f)}, AluClauseCode::PopAfter);
      ExportParameter(program, 0, 2);
      WaveInputs inputs = LaneInputs();
      inputs.registers = [&, lanes = inputs.registers](u32 lane, u32 reg, u32 channel) {
        return reg == 1 && channel == 0 ? F(value(lane)) : reg == 3 ? F(7.0f) : lanes(lane, reg, channel);
      };
      const RunResult result = RunProgram(program, inputs);
      ASSERT_FALSE(result.refusal) << Describe(result);
      for (u32 lane = 0; lane < kLanes; ++lane) {
        const float expected = lane < 2 ? 0.0f : value(lane | bit) - value(lane & ~bit);
        EXPECT_EQ(FloatFromBits(result.exports[0].lanes[lane][0]), expected) << "lane " << lane;
        // The coordinates' y reads x; the result's z is y's difference.
        EXPECT_EQ(FloatFromBits(result.exports[0].lanes[lane][2]), expected) << "lane " << lane;
      }
    }
  }
}

TEST(GroupedExecutor, NestedIfsRestoreTheOuterLanes) {
  Assembler program;
  program.Alu({Move(1, 0, 0.0f)});
  program.Alu({KeepLanes(AluCode::Op90, 4.0f)}, AluClauseCode::PushBefore);   // x >= 4
  program.Alu({KeepLanes(AluCode::Op89, 10.0f)}, AluClauseCode::PushBefore);  // x > 10
  program.Alu({Move(1, 0, 2.0f)}, AluClauseCode::PopAfter);
  program.Alu({{{{AluCode::FAdd, 1, 0, {Reg(1, 0), Sel(AluSelector::One)}}}}}, AluClauseCode::PopAfter);
  ExportParameter(program, 0, 1);
  const RunResult result = RunProgram(program);
  ASSERT_FALSE(result.refusal) << Describe(result);
  EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32 lane) { return lane > 10 ? 3 : lane >= 4 ? 1 : 0; }));
}

// for 20 trips: k += 1; if (k > lane) break; if (k == 3) continue; sum += k
TEST(GroupedExecutor, LoopsBreakAndContinuePerLane) {
  for (const u32 generation : kGenerations) {
    Assembler program(generation);
    program.Alu({{{{AluCode::Mov, 1, 0, {Sel(AluSelector::Zero)}}, {AluCode::Mov, 2, 1, {Sel(AluSelector::Zero)}}}}});
    const u32 start = program.Flow(CfCode::LoopStart, {{CfConditionConstant, 3}});
    program.Alu({{{{AluCode::FAdd, 1, 0, {Reg(1, 0), Sel(AluSelector::One)}}}}});
    program.Alu({{{{AluCode::Op89, 0, 0, {Reg(1, 0), Reg(0, 0)}, {{AluUpdateExec, 1}, {AluWriteFlag, 0}}}}}},
                AluClauseCode::PushBefore);
    const u32 leave = program.Flow(CfCode::LoopBreak);
    program.Flow(CfCode::Pop, {{CfPopCount, 1}});
    program.Alu(
        {{{{AluCode::Op87, 0, 0, {Reg(1, 0), Sel(AluSelector::Literal, 0)}, {{AluUpdateExec, 1}, {AluWriteFlag, 0}}}},
          {F(3.0f)}}},
        AluClauseCode::PushBefore);
    const u32 skip = program.Flow(CfCode::LoopContinue);
    program.Flow(CfCode::Pop, {{CfPopCount, 1}});
    program.Alu({{{{AluCode::FAdd, 2, 1, {Reg(2, 1), Reg(1, 0)}}}}});
    const u32 end = program.Flow(CfCode::LoopEnd, {{CfAddress, start + 1}, {CfConditionConstant, 3}});
    program.SetField(start, CfAddress, end + 1);
    program.SetField(leave, CfAddress, end);
    program.SetField(skip, CfAddress, end);
    ExportParameter(program, 0, 2);
    WaveInputs inputs = LaneInputs();
    inputs.loops[3].count = 20;
    const RunResult result = RunProgram(program, inputs);
    ASSERT_FALSE(result.refusal) << Describe(result);
    EXPECT_EQ(Channel(result.exports[0], 1), PerLane([](u32 lane) {
                u32 sum = 0;
                for (u32 k = 1; k <= std::min(lane, 20u); ++k) sum += k == 3 ? 0 : k;
                return sum;
              }))
        << generation;
  }
}

TEST(GroupedExecutor, BreakClausesAndAnEmptyLoop) {
  // k counts the trips; the folded break's clause keeps the lanes where 5 > k, and those it turns off leave the loop.
  Assembler program;
  program.Alu({Move(1, 0, 0.0f)});
  const u32 start = program.Flow(CfCode::LoopStart, {{CfConditionConstant, 0}});
  program.Alu({{{{AluCode::FAdd, 1, 0, {Reg(1, 0), Sel(AluSelector::One)}}}}});
  program.Alu({Move(2, 0, 7.0f)});
  program.Alu(
      {{{{AluCode::Op89, 0, 0, {Sel(AluSelector::Literal, 0), Reg(1, 0)}, {{AluUpdateExec, 1}, {AluWriteFlag, 0}}}},
        {F(5.0f)}}},
      AluClauseCode::BreakAfter);
  const u32 end = program.Flow(CfCode::LoopEnd, {{CfAddress, start + 1}});
  program.SetField(start, CfAddress, end + 1);
  // A loop of no trips is skipped whole.
  const u32 never = program.Flow(CfCode::LoopStart, {{CfConditionConstant, 1}});
  program.Alu({Move(1, 0, -1.0f)});
  program.Flow(CfCode::LoopEnd, {{CfAddress, never + 1}, {CfConditionConstant, 1}});
  program.SetField(never, CfAddress, program.Next());
  ExportParameter(program, 0, 1);
  ExportParameter(program, 1, 2);
  WaveInputs inputs = LaneInputs();
  inputs.loops[0].count = 100;
  const RunResult result = RunProgram(program, inputs);
  ASSERT_FALSE(result.refusal) << Describe(result);
  EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32) { return 5; }));
  EXPECT_EQ(Channel(result.exports[1], 0), PerLane([](u32) { return 7; }));
}

// The fields of a scratch array access of `type`: the channels `mask` of r`value` at element `base` of an array of
// `lastElement` + 1 elements; an indexed access adds r`index`'s x to the element.
Fields ArrayAccess(u32 type, u32 base, u32 value, u32 mask, u32 lastElement, std::optional<u32> index = {}) {
  Fields fields = {{MemArrayBase, base}, {MemWriteType, type}};
  if (index) fields.emplace_back(MemIndexReg, *index);
  fields.insert(fields.end(), {{MemValueReg, value}, {MemCompMask, mask}, {MemArraySize, lastElement}});
  return fields;
}

TEST(GroupedExecutor, ScratchKeepsWhatASpillWrote) {
  Assembler program;
  program.Alu({{{{AluCode::FMul, 1, 0, {Reg(0, 0), Sel(AluSelector::Literal, 0)}},
                 {AluCode::Mov, 1, 1, {Reg(0, 1)}},
                 {AluCode::Mov, 5, 0, {Reg(0, 1)}}},
                {F(3.0f)}}});
  program.Flow(CfCode::StoreArray, ArrayAccess(kDirectWrite, 4, 1, 0b0011, 15));
  // Each lane also writes r1 to element 8 + its number, and reads its y back into r3.y.
  program.Flow(CfCode::StoreArray, ArrayAccess(kIndexedWrite, 8, 1, 0b0011, 31, 5));
  program.Alu({Move(1, 0, 0.0f)});
  program.Flow(CfCode::LoadArray, ArrayAccess(kDirectRead, 4, 3, 0b0001, 15));
  program.Flow(CfCode::LoadArray, ArrayAccess(kIndexedRead, 8, 3, 0b0010, 31, 5));
  program.FetchClause({FetchInto(FetchCode::MemoryRead, 4, {CS::Y, CS::X, CS::Masked, CS::Masked},
                                 {{FetchType, 3}, {MemFetchKind, 0}, {MemFetchArrayBase, 4}})});
  ExportParameter(program, 0, 3);
  ExportParameter(program, 1, 4);
  const RunResult result = RunProgram(program);
  ASSERT_FALSE(result.refusal) << Describe(result);
  EXPECT_EQ(Channel(result.exports[0], 0), PerLane([](u32 lane) { return lane * 3.0f; }));
  for (u32 lane = 0; lane < kLanes; ++lane) {
    EXPECT_EQ(result.exports[0].lanes[lane][1], lane);
    EXPECT_EQ(result.exports[1].lanes[lane][0], lane);
    EXPECT_EQ(FloatFromBits(result.exports[1].lanes[lane][1]), lane * 3.0f);
  }
}

// A global memory word's index counts the unit that its element size names, in dwords less one: elements of four
// dwords, each channel a dword of the element, or single dwords, channel c the dword c past the index; a burst's
// register k goes four units past the first, and an index register's x adds units. A read by the same word takes
// back what the write left.
TEST(GroupedExecutor, GlobalMemoryCountsTheUnitThatItsElementSizeNames) {
  constexpr u32 kByElement = 3, kByDword = 0;
  constexpr u32 kValues = 1, kBurstValues = 2, kReadBack = 3, kIndex = 4;
  struct Case {
    const char* what;
    u32 elementSize, arrayBase, mask, burst;
    bool indexed;                 // by the lane's number
    std::map<u32, float> dwords;  // that lane 0 leaves
  };
  // clang-format off
  const Case cases[] = {
      {"x and y of element 2", kByElement, 2, 0b0011, 0, false, {{8, 10}, {9, 11}}},
      {"x and y from dword 2", kByDword, 2, 0b0011, 0, false, {{2, 10}, {3, 11}}},
      {"y and w from dword 5", kByDword, 5, 0b1010, 0, false, {{6, 11}, {8, 13}}},
      {"two registers from dword 1", kByDword, 1, 0b1111, 1, false,
       {{1, 10}, {2, 11}, {3, 12}, {4, 13}, {5, 20}, {6, 21}, {7, 22}, {8, 23}}},
      {"x of two registers from element 1", kByElement, 1, 0b0001, 1, false, {{4, 10}, {20, 20}}},
      {"z from dword 3 past the lane's", kByDword, 3, 0b0100, 0, true, {{5, 12}}},
      {"z of element 3 past the lane's", kByElement, 3, 0b0100, 0, true, {{14, 12}}},
  };
  // clang-format on
  const auto values = [](u32 reg, float first) {
    std::vector<Inst> moves;
    for (u32 c = 0; c < kNumChannels; ++c) moves.push_back({AluCode::Mov, reg, c, {Sel(AluSelector::Literal, c)}});
    return Group{moves, {F(first), F(first + 1), F(first + 2), F(first + 3)}};
  };
  for (const u32 generation : kGenerations) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " on generation " << generation);
      Assembler program(generation);
      program.Alu({values(kValues, 10), values(kBurstValues, 20), {{{AluCode::Mov, kIndex, 0, {Reg(0, 1)}}}}});
      const auto access = [&](u32 type, u32 reg, u32 burst) {
        program.Flow(CfCode::MemoryG, {{MemArrayBase, c.arrayBase},
                                       {MemWriteType, type | (c.indexed ? kIndexedWrite : kDirectWrite)},
                                       {MemIndexReg, kIndex},
                                       {MemValueReg, reg},
                                       {MemCompMask, c.mask},
                                       {MemElemSize, c.elementSize},
                                       {MemBurst, burst}});
      };
      access(kDirectWrite, kValues, c.burst);
      access(kDirectRead, kReadBack, 0);
      ExportParameter(program, 0, kReadBack);
      const RunResult result = RunProgram(program);
      ASSERT_FALSE(result.refusal) << Describe(result);
      const u32 unitDwords = c.elementSize + 1;
      // Each lane keeps its own memory: the words that the lanes wrote, and what lane by lane they hold.
      std::set<u32> written, expectedWritten;
      for (const auto& [element, stored] : result.globalMemory) {
        for (const u32 channel : SetBits(stored.channels)) written.insert(element * kNumChannels + channel);
      }
      for (u32 lane = 0; lane < kLanes; ++lane) {
        for (const auto& [first, value] : c.dwords) {
          const u32 dword = first + (c.indexed ? lane * unitDwords : 0);
          expectedWritten.insert(dword);
          const auto element = result.globalMemory.find(dword / kNumChannels);
          ASSERT_NE(element, result.globalMemory.end()) << "dword " << dword << " was not written";
          EXPECT_EQ(FloatFromBits(element->second.lanes[lane][dword % kNumChannels]), value) << "lane " << lane;
        }
        for (const u32 channel : SetBits(c.mask))
          EXPECT_EQ(FloatFromBits(result.exports[0].lanes[lane][channel]), 10.0f + channel) << "lane " << lane;
      }
      EXPECT_EQ(written, expectedWritten);
    }
  }
}

// The ALU's half conversions are the GPU's: a NaN keeps its sign and payload both ways, a float narrows toward zero
// to the largest half, and a denormal half widens to the normal float that it is.
TEST(GroupedExecutor, HalfConversionsAreThoseOfTheGpu) {
  constexpr u32 kHalves[] = {0x0000, 0x8000, 0x3C00, 0x0001, 0x83FF, 0x7BFF, 0x7C00, 0xFC00, 0x7E00, 0xFE01, 0x7C01};
  for (const u32 half : kHalves) {
    SCOPED_TRACE(half);
    const u32 widened = Apply(Meaning::HToF, half, 0, 0).value;
    EXPECT_EQ(widened, FloatBits(float(gpu::FromHalf(half))));
    EXPECT_EQ(std::isnan(FloatFromBits(widened)), std::isnan(gpu::FromHalf(half)));
  }
  constexpr float kFloats[] = {1.0f, -0.0f, 65519.0f, 1e9f, -INFINITY, 0x1p-20f, 3.14159f};
  for (const float value : kFloats) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Apply(Meaning::FToHTowardZero, FloatBits(value), 0, 0).value,
              gpu::ToHalf(value, gpu::Rounding::TowardZero));
  }
  const u32 negativeNan = 0xFFC02000;
  EXPECT_EQ(Apply(Meaning::FToHTowardZero, negativeNan, 0, 0).value, 0xFE01u);
  EXPECT_EQ(Apply(Meaning::HToF, 0xFE01, 0, 0).value, negativeNan);
}

// Generations 1 to 4 take the angle of a sine or cosine in radians, 5 and 6 in turns.
TEST(GroupedExecutor, SinesTakeRadiansOnTheEarliestGenerations) {
  EXPECT_EQ(AngleUnitOf(4), AngleUnit::Radians);
  EXPECT_EQ(AngleUnitOf(5), AngleUnit::Turns);
  constexpr float kQuarterTurn = 0.25f, kRightAngle = 1.5707964f;
  EXPECT_NEAR(FloatFromBits(Apply(Meaning::Sin, FloatBits(kQuarterTurn), 0, 0, AngleUnit::Turns).value), 1, 1e-6f);
  EXPECT_NEAR(FloatFromBits(Apply(Meaning::Sin, FloatBits(kRightAngle), 0, 0, AngleUnit::Radians).value), 1, 1e-6f);
  EXPECT_NEAR(FloatFromBits(Apply(Meaning::Cos, FloatBits(kRightAngle), 0, 0, AngleUnit::Radians).value), 0, 1e-6f);
}

// Whether the executor runs a code of the table, as the code's middle opcode means it where one stands behind it.
bool Runs(const CodeRow& row) {
  constexpr u32 kFetchTypes[] = {0, 2, 3};  // a texture fetch, a constant fetch, a memory read
  switch (row.unit) {
    case CodeUnit::Control: return FlowOpOf(row.code).has_value();
    case CodeUnit::AluClause: return AluClauseOpOf(row.code).has_value();
    case CodeUnit::Alu:
    case CodeUnit::AluThreeSource: {
      const std::optional<MeaningInfo> meaning =
          AluMeaningOf(row.unit == CodeUnit::AluThreeSource, row.code, row.IsPredicateForm());
      return meaning && (!row.HasMiddleOpcode() || meaning->middleOpcode == row.middleOpcode);
    }
    case CodeUnit::Fetch:
      return std::any_of(std::begin(kFetchTypes), std::end(kFetchTypes),
                         [&](u32 type) { return FetchOpOf(row.code, type).has_value(); });
  }
  return false;
}

// The codes that the executor does not run, each with why. A code that comes to run must leave the list.
struct NotRun {
  CodeUnit unit;
  std::string_view name;
  std::string_view why;
};
// The reasons that several rows share.
constexpr std::string_view kControlStructure =
    "the word of a control structure, whose test and target no rule here gives";
constexpr std::string_view kNoStreamBuffers = "the executor models no stream-output buffers";
constexpr std::string_view kNoKnownMeaning =
    "no meaning of its middle opcode is known, to the compiler's evaluation or to the interpreter";
constexpr std::string_view kInputsInRegisters = "the executor takes a pixel's inputs already in its registers";
constexpr NotRun kNotRun[] = {
    {CodeUnit::Control, "LoopControl", kControlStructure},
    {CodeUnit::Control, "IfTest", kControlStructure},
    {CodeUnit::Control, "IfBool", kControlStructure},
    {CodeUnit::Control, "ReturnFromProgram", kControlStructure},
    {CodeUnit::Control, "EndlessLoopControl", kControlStructure},
    {CodeUnit::Control, "SwitchBreak", kControlStructure},
    {CodeUnit::Control, "LeadWord", "the leading word of option 236, whose callee the executor does not model"},
    {CodeUnit::Control, "StreamWrite0", kNoStreamBuffers},
    {CodeUnit::Control, "StreamWrite1", kNoStreamBuffers},
    {CodeUnit::Control, "StreamWrite2", kNoStreamBuffers},
    {CodeUnit::Control, "StreamWrite3", kNoStreamBuffers},
    {CodeUnit::Control, "MemoryP", "the executor models no \"P\" memory"},
    {CodeUnit::Alu, "FetchDescriptor",
     "loads an index register other than the two through which relatively addressed operands find their registers"},
    {CodeUnit::Alu, "Op92", kNoKnownMeaning},
    {CodeUnit::Alu, "Op94", kNoKnownMeaning},
    {CodeUnit::Alu, "Fence", "the executor runs one wave, whose memory order it does not model"},
    {CodeUnit::Alu, "InterpXY", kInputsInRegisters},
    {CodeUnit::Alu, "InterpZW", kInputsInRegisters},
    {CodeUnit::Alu, "InterpConstant", kInputsInRegisters},
    {CodeUnit::Fetch, "CubeIndex",
     "the word that gives a sample of an array of cubes its cube apart from the coordinates, whose meaning no rule "
     "here gives"},
    {CodeUnit::Fetch, "SampleExtra", "a sample whose array's cube a cube-index word gives"},
};

TEST(GroupedExecutor, EveryCodeOfTheTableRunsAsItsMiddleOpcodeMeansIt) {
  for (const CodeRow& row : CodeRows()) {
    const auto* const listed = std::find_if(std::begin(kNotRun), std::end(kNotRun), [&](const NotRun& entry) {
      return entry.unit == row.unit && entry.name == row.name;
    });
    const bool excused = listed != std::end(kNotRun);
    EXPECT_EQ(Runs(row), !excused) << row.name << " (code " << row.code
                                   << "): " << (excused ? "runs now, yet is listed as not run" : "has no meaning here");
  }
}

// Each image breaks one rule; it is refused with that rule named, and nothing of it runs.
TEST(GroupedExecutor, RefusesABrokenImageBeforeRunningIt) {
  struct Case {
    const char* name;
    Fault fault;
    void (*build)(Assembler&);
  };
  const Case cases[] = {
      {"a jump past the last word", Fault::JumpOutsideImage,
       [](Assembler& p) {
         p.Flow(CfCode::Jump, {{CfAddress, 40}, {CfCondition, 1}});
       }},
      {"a pop with nothing pushed", Fault::UnbalancedPop,
       [](Assembler& p) {
         p.Flow(CfCode::Pop, {{CfPopCount, 1}});
       }},
      {"a folded pop with nothing pushed", Fault::UnbalancedPop,
       [](Assembler& p) { p.Alu({Move(1, 0, 1.0f)}, AluClauseCode::PopAfter); }},
      {"a push left open", Fault::UnclosedPush,
       [](Assembler& p) {
         p.Flow(CfCode::Push, {{CfAddress, 1}});
       }},
      {"an ALU destination at the count", Fault::RegisterPastCount, [](Assembler& p) { p.Alu({Move(8, 0, 1.0f)}); }},
      {"an ALU source past the count", Fault::RegisterPastCount,
       [](Assembler& p) {
         p.Alu({{{{AluCode::Mov, 1, 0, {Reg(100, 0)}}}}});
       }},
      {"an export past the count", Fault::RegisterPastCount, [](Assembler& p) { ExportParameter(p, 3, 8); }},
      {"a fetch past the count", Fault::RegisterPastCount,
       [](Assembler& p) {
         p.FetchClause({{FetchCode::LoadConstant, {{FetchType, 2}, {FetchBufferId, 128}, {FetchDstReg, 9}}}});
       }},
      {"an ALU clause past its area", Fault::ClauseOutsideImage,
       [](Assembler& p) { p.SetField(p.Alu({Move(1, 0, 1.0f)}), CfAluCount, 20); }},
      {"a code with no meaning", Fault::UnknownOpcode, [](Assembler& p) { p.Flow(grouped::CfCode(30)); }},
      {"an export select with no meaning", Fault::NotModelled,
       [](Assembler& p) {
         p.ExportWord(CfCode::Export, kParameterType, 2, 0, {CS::X, CS::Y, CS::Z, CS(6)});
       }},
      {"a group without a last word", Fault::BadGroup,
       [](Assembler& p) {
         p.Alu({{{{AluCode::Mov, 1, 0, {Reg(0, 0)}, {{AluLast, 0}}}}}});
       }},
      {"half of a channel pair", Fault::BadGroup,
       [](Assembler& p) {
         p.Alu({{{{AluCode::FToD, 1, 0, {Sel(AluSelector::One)}}}}});
       }},
      {"a read past its constant window", Fault::BadGroup,
       [](Assembler& p) {
         p.Alu({{{{AluCode::Mov, 1, 0, {Sel(AluSelector(128 + 20))}}}}}, AluClauseCode::Clause,
               {{CfWindow0Mode, 1}, {CfWindow0Bank, 0}});
       }},
  };
  for (const Case& c : cases) {
    Assembler program;
    ExportParameter(program, 0, 0);
    c.build(program);
    ExportParameter(program, 1, 0);
    const RunResult result = RunProgram(program);
    ASSERT_TRUE(result.refusal) << c.name;
    EXPECT_EQ(result.refusal->fault, c.fault) << c.name << ": " << Describe(result);
    EXPECT_TRUE(result.exports.empty()) << c.name;
  }
}

// Slots x and y read r1.x and r2.x from bank x; the fifth slot reads r3.y after two constants, which take its first
// two cycles.
TEST(GroupedExecutor, BankSwizzlesMustKeepTheReadPortsApart) {
  struct Case {
    u32 ySwizzle;
    u32 fifthSwizzle;
    bool conflicts;
  };
  for (const auto [ySwizzle, fifthSwizzle, conflicts] : {Case{0, 1, true}, Case{2, 1, false}, Case{2, 0, true}}) {
    Assembler program;
    program.Alu({{{{AluCode::Mov, 4, 0, {Reg(1, 0)}},
                   {AluCode::Mov, 4, 1, {Reg(2, 0)}, {{AluBankSwizzle, ySwizzle}}},
                   {AluCode::Mov,
                    5,
                    0,
                    {Sel(AluSelector::Literal, 0), Sel(AluSelector::One), Reg(3, 1)},
                    {{AluBankSwizzle, fifthSwizzle}},
                    AluThreeSourceCode::FMad}},
                  {F(1.0f)}}});
    ExportParameter(program, 0, 4);
    const RunResult result = RunProgram(program);
    EXPECT_EQ(result.refusal.has_value(), conflicts) << ySwizzle << " " << fifthSwizzle << ": " << Describe(result);
    if (conflicts) {
      EXPECT_EQ(result.refusal->fault, Fault::ReadPortConflict);
    }
  }
}

// An image handed over alone: its areas end where its end mark and its clauses say.
TEST(GroupedExecutor, LocatesTheAreasOfAnImageFromItsWords) {
  for (const u32 generation : kGenerations) {
    Assembler program(generation);
    program.Alu({Move(1, 0, 1.0f), Move(1, 1, 2.0f)});
    program.FetchClause({{FetchCode::LoadConstant, {{FetchType, 2}, {FetchBufferId, 128}, {FetchDstReg, 2}}},
                         {FetchCode::LoadConstant, {{FetchType, 2}, {FetchBufferId, 128}, {FetchDstReg, 3}}}});
    program.Alu({Move(1, 2, 3.0f)});
    ExportParameter(program, 0, 1);
    program.End();
    const ProgramImage built = program.Build(8);
    const std::optional<ProgramImage> located = LocateAreas(generation, built.dwords, 8);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->controlFlowEnd, built.controlFlowEnd);
    EXPECT_EQ(located->aluEnd, built.aluEnd);
    EXPECT_EQ(located->fetchEnd, built.fetchEnd);
    EXPECT_FALSE(Check(*located)) << generation;
    EXPECT_FALSE(LocateAreas(generation, built.dwords.first(2), 8)) << "no end mark inside";
  }
}

TEST(GroupedExecutor, RefusesAnImageWithoutOneEndMark) {
  Assembler program;
  ExportParameter(program, 0, 0);
  const ProgramImage image = program.Build(8);
  ASSERT_TRUE(Check(image));
  EXPECT_EQ(Check(image)->fault, Fault::EndMark);
}

}  // namespace
}  // namespace qor::grouped::exec::testing

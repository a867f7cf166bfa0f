// The side tables that follow instructions through a compile, and what they write into the result.
#include <gmock/gmock.h>

#include "compiler/core/debug_info_map.h"
#include "compiler/core/register_accesses.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/ir/unit/usage_recording.h"
#include "compiler/machine/result/result_builder.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

// The channels come back in the order the map holds them, so the ElementsAre checks pin the order
// of the records as well as which ones are there.
std::vector<u32> ChannelsOf(const SCDebugInfoMap& map, u32 id) {
  std::vector<u32> channels;
  for (const SCDebugRecord& record : map.RecordsOf(id)) channels.push_back(record.channel);
  return channels;
}

TEST(DebugInfoMap, MovesAndFiltersRecords) {
  test::TestCompiler compiler;
  SCDebugInfoMap map(compiler->PassArena(), true), other(compiler->PassArena(), true);
  // The second argument decides whether a map records at all. One made with false takes nothing
  // and answers false, even when the source holds matching records.
  SCDebugInfoMap disabled(compiler->PassArena(), false);
  for (u32 channel : {0, 1, 2, 3}) map.AddRecord(5, 7, channel, 40);

  EXPECT_FALSE(disabled.CopyRecordsWhere(map, 5, 1, SCDebugInfoMap::kAllChannels));
  // A channel in place of kAllChannels filters the copy: of channels 0 to 3 only 2 arrives. The
  // source keeps its four records, which the steps below rely on.
  EXPECT_TRUE(other.CopyRecordsWhere(map, 5, 1, 2));
  EXPECT_THAT(ChannelsOf(other, 1), ElementsAre(2));

  // A split needs a record of two dwords. Id 5 holds records of single channels, so the call
  // answers false and leaves all four where they are.
  EXPECT_FALSE(map.SplitRecords(5, 6, 7));
  // With true the records move: id 5 is left with none. They also arrive reversed, so id 9 now
  // holds channels 3, 2, 1, 0.
  EXPECT_TRUE(map.TransferRecords(5, 9, true));
  EXPECT_EQ(map.CountRecords(5), 0u);
  // The argument is a mask with one bit for each channel: 0b1010 names 1 and 3. Removing them from
  // 3, 2, 1, 0 leaves 2, 0 in that order.
  EXPECT_TRUE(map.RemoveRecordsOfChannels(9, 0b1010));
  EXPECT_THAT(ChannelsOf(map, 9), ElementsAre(2, 0));
}

TEST(DebugInfoMap, WideValuesAreLocatedByDword) {
  test::TestCompiler compiler;
  SCDebugInfoMap map(compiler->PassArena(), true);
  map.AddRecord(1, {SCDebugRecord::Kind::TwoDwords, 7, 0, 0, 40});
  map.AddRecord(2, 8, 0, 12);
  EXPECT_FALSE(map.CopyRecordsWithLocation(1, 3, 2));
  // After the id come the operand kind, the first register, the context, the code offset and the
  // number of registers: this value lies in registers 10 and 11 at offset 64.
  EXPECT_TRUE(map.AddLocations(1, 1, 10, 0, 64, 2));
  EXPECT_TRUE(map.AddLocations(2, 1, 20, 0, 68, 2));

  std::vector<std::pair<u32, u32>> parts;
  for (const SCDebugLocation& location : map.SortedLocations()) parts.emplace_back(location.reg, location.record.part);
  // Id 2's registers come first although they were added last and at the higher code offset, so
  // callers can't count on either order. The two-dword record gives register 10 part 0 and
  // register 11 part 1, while the channel record stays at part 0 in both 20 and 21.
  EXPECT_THAT(parts, ElementsAre(FieldsAre(20, 0), FieldsAre(21, 0), FieldsAre(10, 0), FieldsAre(11, 1)));

  // Splitting consumes the record: id 5 receives part 1 and id 1 ends up empty.
  EXPECT_TRUE(map.SplitRecords(1, 4, 5));
  EXPECT_EQ(map.RecordsOf(5)[0].part, 1u);
  EXPECT_EQ(map.CountRecords(1), 0u);
}

// Used where the records share one channel and only their source registers tell them apart.
std::vector<u32> SourcesOf(const SCDebugInfoMap& map, u32 id) {
  std::vector<u32> sources;
  for (const SCDebugRecord& record : map.RecordsOf(id)) sources.push_back(record.sourceReg);
  return sources;
}

// Copies within one map stand in the reverse of their order at the source; copies from another map keep it.
TEST(DebugInfoMap, CopiesWithinTheMapArriveReversed) {
  test::TestCompiler compiler;
  SCDebugInfoMap map(compiler->PassArena(), true), other(compiler->PassArena(), true);
  SCDebugInfoMap disabled(compiler->PassArena(), false);
  for (const u32 source : {10, 11, 12}) {
    EXPECT_TRUE(map.AddRecord(5, source, 0, 4));
    EXPECT_FALSE(disabled.AddRecord(5, source, 0, 4));
  }
  EXPECT_EQ(disabled.CountRecords(5), 0u);

  EXPECT_TRUE(other.CopyRecordsWhere(map, 5, 9, SCDebugInfoMap::kAllChannels));
  EXPECT_THAT(SourcesOf(other, 9), ElementsAre(10, 11, 12));
  // With false the records are copied and id 5 keeps its own, in their old order. The count of
  // three at the end depends on this.
  EXPECT_TRUE(map.TransferRecords(5, 9, false));
  EXPECT_THAT(SourcesOf(map, 9), ElementsAre(12, 11, 10));
  EXPECT_THAT(SourcesOf(map, 5), ElementsAre(10, 11, 12));

  EXPECT_FALSE(map.TransferRecords(6, 7, true)) << "an id without records";
  EXPECT_EQ(map.CountRecords(7), 0u);
  EXPECT_EQ(map.CountRecords(5), 3u);
}

// A whole channel's record keeps its part in every register of the value; a count of none adds nothing.
TEST(DebugInfoMap, AChannelRecordLocatesEachRegisterOfItsValue) {
  test::TestCompiler compiler;
  SCDebugInfoMap map(compiler->PassArena(), true);
  EXPECT_FALSE(map.AddLocations(3, 1, 40, 0, 8, 3)) << "no record";
  map.AddRecord(3, 7, 2, 16);
  map.AddRecord(3, 8, 1, 12);
  // The answer says whether the id has a record, not whether a location was added: counts of 0 and
  // -1 succeed, yet the list stays empty.
  EXPECT_TRUE(map.AddLocations(3, 1, 40, 5, 8, 0));
  EXPECT_TRUE(map.AddLocations(3, 1, 40, 5, 8, -1));
  EXPECT_TRUE(map.SortedLocations().empty());
  // Three registers from 40 give 40, 41 and 42. Id 3 has two records, but only the first, from
  // source 7, is located, so there are three locations and not six.
  EXPECT_TRUE(map.AddLocations(3, 1, 40, 5, 8, 3));
  std::vector<std::pair<u32, u32>> registers;
  for (const SCDebugLocation& location : map.SortedLocations()) {
    EXPECT_EQ(location.record, (SCDebugRecord{SCDebugRecord::Kind::Channel, 7, 0, 2, 16})) << "the first record";
    EXPECT_EQ(location.context, 5u);
    EXPECT_EQ(location.codeOffset, 8u);
    registers.emplace_back(location.operandKind, location.reg);
  }
  EXPECT_THAT(registers, ElementsAre(FieldsAre(1, 40), FieldsAre(1, 41), FieldsAre(1, 42)));
}

TEST(RegisterAccesses, OnlyEmittedInstructionsCount) {
  test::TestCompiler compiler;
  SCRegisterAccessMap map(compiler->PassArena());
  map.AddAccess(1, SCAccessType::InputVertex, 2, 5, 1);
  map.AddAccess(1, SCAccessType::PatchConstant, 4, 99, 3);
  map.AddAccess(2, SCAccessType::InputVertex, 2, 5, 4);
  map.AddAccess(2, SCAccessType::InputVertex, 0, 32, 8);
  map.AddAccess(3, SCAccessType::InputVertex, 1, 1, 15);
  // Instruction 2 is never marked itself. Its accesses reach the result only through this copy,
  // because 4 is marked below; instruction 3 has neither and drops out.
  map.CopyAccesses(2, 4);
  map.MarkAll(1);
  map.MarkAll(4);

  SCControlPointUsageTable& inputs = compiler.result.geometry.inputs;
  map.WriteUsage(SCAccessType::InputVertex, inputs);
  // Instructions 1 and 4 both read register 2 at index 5, with masks 1 and 4, which merge into one
  // entry with mask 5. The access at index 32 gets no entry and shows up as the indexed flag
  // instead.
  EXPECT_THAT(std::vector(inputs.begin(), inputs.end()), ElementsAre(FieldsAre(2, 5, 5)));
  EXPECT_TRUE(inputs.hasIndexedAccess);

  SCPatchUsageTable& patch = compiler.result.vertex.patchInputs;
  map.WriteUsage(patch);
  // A patch constant has no vertex to select: the 99 it was added with is written as 0 and doesn't
  // count as an indexed access.
  EXPECT_THAT(std::vector(patch.begin(), patch.end()), ElementsAre(FieldsAre(4, 0, 3)));
  EXPECT_FALSE(patch.hasIndexedAccess);
}

TEST(UsageRecording, TablesDropRepeatsAndOverflow) {
  SCRegisterUsage usage{};
  // Twenty different entries meet a table of 16; the last four are dropped.
  for (u32 index = 0; index < 20; ++index) AddStageBindingEntry(usage, {1, index, 2, 1});
  // A repeat is still matched in the full table and can only lower the flag: the 0 clears entry 3,
  // and the 1 that follows doesn't set it again.
  AddStageBindingEntry(usage, {1, 3, 2, 0});
  AddStageBindingEntry(usage, {1, 3, 2, 1});
  EXPECT_EQ(usage.bindings.count, 16u);
  EXPECT_EQ(usage.bindings.entries[3].flag, 0u);

  const SCLiteralSource source{.reg = 9, .indexRegister = 4};
  // The integer table has no storage yet, so there is no room. Once it has one entry, the first
  // descriptor fits and the second is refused.
  EXPECT_FALSE(AddStageDescriptorEntry(usage, 1, 0, source));
  SCLiteralComponentEntry entry{};
  usage.integerComponents = {&entry, 1};
  EXPECT_TRUE(AddStageDescriptorEntry(usage, 1, 0, source));
  EXPECT_FALSE(AddStageDescriptorEntry(usage, 1, 1, source));
  EXPECT_EQ(entry.kind, 26);
  EXPECT_TRUE(usage.referencedByLiterals.Has(9) && usage.referencedByLiterals.Has(4));
}

// A constant's literals are recorded channel by channel, x to w; a boolean is true only for the value 1; a value the
// driver supplies is recorded by its class and index even in a channel that declares no literal.
TEST(UsageRecording, LiteralsAreRecordedByChannelAndKind) {
  test::TestCompiler compiler(6, SCStage::Pixel);
  CreateShaderUnit(compiler);
  std::array<SCLiteralEntry, 4> floats{}, booleans{};
  std::array<SCLiteralComponentEntry, 4> components{};
  SCRegisterUsage usage{};
  // Each table is a view of storage the caller owns: the pointer, the capacity and the count in
  // use, which starts at 0.
  usage.floatLiterals = {floats.data(), u32(floats.size()), 0};
  usage.booleanLiterals = {booleans.data(), u32(booleans.size()), 0};
  usage.floatComponents = {components.data(), u32(components.size()), 0};
  // The type of the destination register chooses the table that a literal is recorded in.
  const auto constant = [&](RegType type, i32 reg) {
    SCInst* const inst = SCCreateInst(compiler->Unit(), IrOp::Literal);
    inst->SetDstReg(type, reg);
    return inst;
  };

  SCInst* const vector = constant(RegType::FloatConst, 5);
  for (const u32 c : kAllChannels) vector->Literal().Set(c, FloatLiteral(1.0f + float(c)));
  RecordInstLiterals(usage, *vector);
  ASSERT_EQ(usage.floatLiterals.count, 1u);
  EXPECT_EQ(floats[0].registerId, 5u);
  EXPECT_THAT(floats[0].values, ElementsAre(FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f), FloatBits(4.0f)));

  SCInst* const flags = constant(RegType::BoolConst, 2);
  flags->Literal().Set(kX, IntLiteral(2));
  flags->Literal().Set(kY, IntLiteral(1));
  RecordInstLiterals(usage, *flags);
  ASSERT_EQ(usage.booleanLiterals.count, 1u);
  EXPECT_EQ(booleans[0].values[kX], 0u);
  EXPECT_EQ(booleans[0].values[kY], 1u);

  SCInst* const supplied = constant(RegType::Literal, 7);
  // Writing to components directly, rather than through Set, leaves the channel undeclared, which
  // is the case wanted here.
  supplied->Literal().components[kX] = ReferenceLiteral(3, 1);
  // The index is the high half as it stands, however large.
  supplied->Literal().components[kY] = ReferenceLiteral(0x8004, 0x9000);
  ASSERT_FALSE(supplied->IsDeclChannelSet(kX));
  RecordInstLiterals(usage, *supplied);
  ASSERT_EQ(usage.floatComponents.count, 2u);
  EXPECT_EQ(components[0].registerId, 7u);
  EXPECT_EQ(components[0].kind, 3);
  EXPECT_EQ(components[0].operands[1], 1);
  // The kind is kept in 16 signed bits, so 0x8004 reads back as -32764, while the index 0x9000
  // stays positive.
  EXPECT_EQ(components[1].kind, i16(0x8004));
  EXPECT_EQ(components[1].operands[1], 0x9000);
}

// A register's channels share one entry, so a full table still takes another channel of a register it holds; a
// channel whose value the driver supplies gets an entry of its own every time.
TEST(UsageRecording, RecordingAnswersWhetherTheTableHadRoom) {
  test::TestCompiler compiler(6, SCStage::Pixel);
  CreateShaderUnit(compiler);
  std::array<SCLiteralEntry, 1> floats{};
  std::array<SCLiteralComponentEntry, 2> components{};
  SCRegisterUsage usage{};
  usage.floatLiterals = {floats.data(), u32(floats.size()), 0};
  usage.floatComponents = {components.data(), u32(components.size()), 0};
  const auto channel = [&](RegType type, i32 reg, u32 c, float value) {
    SCInst* const inst = SCCreateInst(compiler->Unit(), IrOp::Literal);
    inst->SetDstReg(type, reg);
    inst->Literal().Set(c, FloatLiteral(value));
    return RecordInstLiterals(usage, *inst);
  };

  EXPECT_TRUE(channel(RegType::FloatConst, 5, kY, 2.0f));
  EXPECT_TRUE(channel(RegType::FloatConst, 5, kW, 4.0f));
  ASSERT_EQ(usage.floatLiterals.count, 1u);
  EXPECT_EQ(floats[0].values[kY], FloatBits(2.0f));
  EXPECT_EQ(floats[0].values[kW], FloatBits(4.0f));
  EXPECT_FALSE(channel(RegType::FloatConst, 6, kX, 1.0f));
  EXPECT_EQ(usage.floatLiterals.count, 1u);
  EXPECT_TRUE(channel(RegType::FloatConst, 5, kX, 1.0f));
  EXPECT_EQ(floats[0].values[kX], FloatBits(1.0f));

  EXPECT_TRUE(channel(RegType::Literal, 5, kX, 1.0f));
  EXPECT_TRUE(channel(RegType::Literal, 5, kX, 3.0f));
  EXPECT_FALSE(channel(RegType::Literal, 5, kX, 5.0f));
  ASSERT_EQ(usage.floatComponents.count, 2u);
  // The refused 5.0 overwrote nothing: the last entry still holds 3.0.
  EXPECT_EQ(components[1].value, FloatBits(3.0f));

  // An empty table refuses even register 5, which the earlier one had accepted.
  usage.floatLiterals = {};
  EXPECT_FALSE(channel(RegType::FloatConst, 5, kX, 1.0f));
}

// A constant register is used when its declaration holds a channel; where the program reads its float constants from
// the client's buffer, a float register is used by its own number whatever its channels.
TEST(UsageRecording, ConstantRegistersAreMarkedUsedByKind) {
  struct Case {
    RegType type;
    bool holdsChannel;
    bool readsFloatConstBuffer;
    bool isFloat, isInteger, isBoolean;
  };
  // The buffer matters to float registers only, and RegType::Literal counts as one of them: an
  // IntConst without a channel stays unused even with the buffer, and a Temp is never marked.
  constexpr Case kCases[] = {
      {RegType::FloatConst, true, false, true, false, false}, {RegType::FloatConst, false, false, false, false, false},
      {RegType::FloatConst, false, true, true, false, false}, {RegType::Literal, false, true, true, false, false},
      {RegType::IntConst, false, true, false, false, false},  {RegType::IntLiteral, true, true, false, true, false},
      {RegType::BoolConst, true, false, false, false, true},  {RegType::Temp, true, true, false, false, false},
  };
  test::TestCompiler compiler(14, SCStage::Pixel);
  CreateShaderUnit(compiler);
  constexpr i32 kReg = 9;
  for (const Case& c : kCases) {
    SCInst* const inst = SCCreateInst(compiler->Unit(), IrOp::Literal);
    inst->SetDstReg(c.type, kReg);
    inst->mask = c.holdsChannel ? ChannelMask(kChannelsX) : ChannelMask::None();
    // A fresh record for each case, since all of them use the same register number and marks would
    // carry over.
    SCRegisterUsage usage{};
    RecordConstantUse(usage, *inst, c.readsFloatConstBuffer);
    EXPECT_EQ(usage.floatConstantsUsed.Has(kReg), c.isFloat) << u32(c.type) << " " << c.readsFloatConstBuffer;
    EXPECT_EQ(usage.integerConstantsUsed.Has(kReg), c.isInteger) << u32(c.type);
    EXPECT_EQ(usage.booleanConstantsUsed.Has(kReg), c.isBoolean) << u32(c.type);
  }
  EXPECT_EQ(GetOperandValue(IntLiteral(7)), 7u);
}

TEST(UsageRecording, OnlyTheFirst256AreMarkedUnderOption218) {
  for (const bool isOn : {false, true}) {
    test::TestCompiler compiler(12);
    compiler->Options().Set(Option::SinCosFromTexture, isOn);
    ASSERT_EQ(compiler->IsOptionEnabled(Option::SinCosFromTexture), isOn);
    // 255 and 256 stand on either side of the limit. With the option on, 256 and 300 are left out;
    // with it off, the mask of 768 takes both.
    for (const u32 index : {5u, 255u, 256u, 300u}) compiler->MarkStageRegisterUsed(index);
    const SCRegisterMask<768>& used = compiler->Result().usage.written;
    EXPECT_TRUE(used.Has(5) && used.Has(255));
    EXPECT_EQ(used.Has(256), !isOn);
    EXPECT_EQ(used.Has(300), !isOn);
  }
}

TEST(ResultBuilder, LaysScratchSegmentsEndToEndAndCountsTheThreadsOfAGroup) {
  test::TestCompiler compiler;
  SCShaderResultBuilder builder(*compiler);
  EXPECT_EQ(builder.ScratchEnd(), 0u);
  builder.AddScratchSegment(4, 2);
  // The call returns the segment's index. The first segment takes 4 * 2 = 8, so the second starts
  // at 8 and ends at 8 + 1 * 3 = 11.
  EXPECT_EQ(builder.AddScratchSegment(1, 3), 1u);
  EXPECT_EQ(builder.scratchSegments[1].offset, 8u);
  EXPECT_EQ(builder.ScratchEnd(), 11u);

  // A dimension of 0 counts as 1, so {4, 0, 3} makes 12 threads and not 0.
  const std::pair<std::array<u32, 3>, u32> groups[] = {{{64, 0, 0}, 64}, {{8, 8, 2}, 128}, {{4, 0, 3}, 12}};
  for (const auto& [size, threads] : groups) {
    builder.compute.groupSize = size;
    EXPECT_EQ(builder.ThreadsPerGroup(), threads) << size[0] << " " << size[1] << " " << size[2];
  }
  // The group size is still {4, 0, 3} from the loop above; the answer of 0 comes from the stage
  // alone, which the builder reads from the compiler at each call.
  for (const SCStage stage : {SCStage::Hull, SCStage::Domain}) {
    compiler->SetStage(stage);
    EXPECT_EQ(builder.ThreadsPerGroup(), 0u);
  }
}

}  // namespace
}  // namespace qor::sc

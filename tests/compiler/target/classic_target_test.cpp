// The answers of the earlier generations' target, by generation, stage and client state.
#include <gtest/gtest.h>

#include "compiler/cfg/shader_unit.h"
#include "compiler/ir/inst.h"
#include "compiler/target/classic/classic_target.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// An attempt of `generation` whose client state block has the given words.
struct ClassicCompile {
  explicit ClassicCompile(u32 generation, SCStage stage = SCStage::Vertex,
                          std::initializer_list<std::pair<SCClientStateWord, u32>> words = {})
      : compiler(generation, stage) {
    for (const auto& [word, value] : words) compiler.clientState[u32(word)] = value;
    compiler.Restart(stage);
    Target().ResetForCompile();  // As the shader unit's creation does.
  }
  SCTargetClassic& Target() { return compiler->ClassicTarget(); }

  TestCompiler compiler;
};

TEST(ClassicTarget, GenerationAnswers) {
  struct Row {
    u32 generation;
    bool notOldest, notFamily4, family6, featureA, groups, paramIndices, featureC, featureF;
    u32 extraRegisters, scratch;
  };
  const Row rows[] = {
      {1, false, true, false, true, false, false, true, false, 0, 0},
      {2, false, true, false, true, false, false, true, false, 0, 0},
      {3, true, true, false, true, false, false, true, false, 0, 0},
      {4, true, false, false, true, false, false, true, false, 0, 0},
      {5, true, false, false, false, true, true, false, true, 128, 4096},
      {6, true, false, true, false, true, true, false, true, 128, 4096},
  };
  for (const Row& row : rows) {
    ClassicCompile compile(row.generation);
    const SCTargetClassic& target = compile.Target();
    SCOPED_TRACE(row.generation);
    EXPECT_EQ(target.IsNotOldestFamily(), row.notOldest);
    EXPECT_EQ(target.IsNotFamily4(), row.notFamily4);
    EXPECT_EQ(target.IsFamily6(), row.family6);
    EXPECT_EQ(target.HasClassicFeatureA(), row.featureA);
    EXPECT_EQ(target.HasClassicFeatureD(), row.featureA);
    EXPECT_EQ(target.UsesInstructionGroups(), row.groups);
    EXPECT_EQ(target.UsesParamIndices(), row.paramIndices);
    EXPECT_EQ(target.HasClassicFeatureC(), row.featureC);
    EXPECT_EQ(target.HasFeatureF(), row.featureF);
    EXPECT_EQ(target.HasFeatureP(), row.featureF);
    EXPECT_EQ(target.GetExtraRegisterLimit(), row.extraRegisters);
    EXPECT_EQ(target.GetScratchLimit(), row.scratch);
    EXPECT_FLOAT_EQ(target.ScaleAngle(0.5f), row.generation >= 5 ? 3.14159274f : 0.5f);
  }
}

TEST(ClassicTarget, NoTargetOutsideTheEarlierGenerations) {
  TestCompiler compiler(14);
  EXPECT_EQ(compiler->Try([&] { compiler->ClassicTarget(); }), SCError::UnsupportedGeneration);
}

TEST(ClassicTarget, StateWordsAndStageModes) {
  using enum SCClientStateWord;
  struct Row {
    SCStage stage;
    SCClientStateWord word;
    u32 value;
    bool vertexA, vertexB, domainB, pixelA, hardwareVertex;
    IrOp outputDef;
  };
  const Row rows[] = {
      {SCStage::Vertex, VertexStateMode, 0, false, false, false, false, true, IrOp::Export},
      {SCStage::Vertex, VertexStateMode, 1, true, false, false, false, false, IrOp::RingWrite},
      {SCStage::Vertex, VertexStateMode, 2, false, true, false, false, true, IrOp::Export},
      {SCStage::Pixel, VertexStateMode, 1, false, false, false, false, false, IrOp::Export},
      {SCStage::Domain, DomainStateMode, 2, false, false, true, false, true, IrOp::Export},
      {SCStage::Vertex, DomainStateMode, 2, false, false, false, false, true, IrOp::Export},
      {SCStage::Pixel, PixelStateMode, 1, false, false, false, true, false, IrOp::Export},
      {SCStage::Pixel, PixelStateMode, 2, false, false, false, false, false, IrOp::Export},
      {SCStage::Geometry, PixelStateMode, 0, false, false, false, false, false, IrOp::Export},
  };
  for (const Row& row : rows) {
    ClassicCompile compile(1, row.stage, {{row.word, row.value}});
    const SCTargetClassic& target = compile.Target();
    SCOPED_TRACE(testing::Message() << "stage " << ToUnderlying(row.stage) << " word " << u32(row.word) << " = "
                                    << row.value);
    EXPECT_EQ(target.IsVertexStateModeA(), row.vertexA);
    EXPECT_EQ(target.IsVertexStateModeB(), row.vertexB);
    EXPECT_EQ(target.IsDomainStateModeB(), row.domainB);
    EXPECT_EQ(target.IsPixelStateModeA(), row.pixelA);
    EXPECT_EQ(target.RunsAsHardwareVertexStage(), row.hardwareVertex);
    EXPECT_EQ(target.GetOutputDefOpcode(), row.outputDef);
  }

  ClassicCompile compile(6, SCStage::Vertex,
                         {{ResourceConstBuffer, 11},
                          {ResourceDataConstBuffer, 12},
                          {ClampConstBuffer, 13},
                          {AddressLimitConstBuffer, 14},
                          {Word2696, 15},
                          {Word2697, 16},
                          {Word2698, 17},
                          {ReservedRegisters, 5},
                          {Word28, 3},
                          {Word2595, 7},
                          {Word2596, 1},
                          {HardwareStage, 9},
                          {Word2602, 21},
                          {Word2605, 22}});
  const SCTargetClassic& target = compile.Target();
  EXPECT_EQ(target.GetResourceConstBuffer(), 11u);
  EXPECT_EQ(target.GetResourceDataConstBuffer(), 12u);
  EXPECT_EQ(target.GetClampConstBuffer(), 13u);
  EXPECT_EQ(target.GetAddressLimitConstBuffer(), 14u);
  EXPECT_EQ(target.GetInputRegisterE(), 15u);
  EXPECT_EQ(target.GetInputRegisterF(), 16u);
  EXPECT_EQ(target.GetInputRegisterG(), 17u);
  EXPECT_EQ(target.GetReservedRegistersA(), 5u);
  EXPECT_TRUE(target.HasStateFlag28());
  EXPECT_EQ(target.GetStateWord2595(), 7u);
  EXPECT_TRUE(target.HasStateFlag2596());
  EXPECT_FALSE(target.HasStateFlag2594());
  EXPECT_EQ(target.GetStateWord23(), 9u);
  EXPECT_EQ(target.GetStateWord2602(), 21u);
  EXPECT_EQ(target.GetStateWord2605(), 22u);
  EXPECT_EQ(target.GetWaveSize(), 64u);
}

TEST(ClassicTarget, StateRowsPastTheCountReadAsZero) {
  ClassicCompile compile(1);
  std::vector<u32>& block = compile.compiler.clientState;
  const auto row = [&](u32 k, SCClientStateRow values) {
    const u32 first = u32(SCClientStateWord::FirstStateRow) + k * kClientStateRowWords;
    block[first] = values.key;
    std::ranges::copy(values.values, block.begin() + first + 1);
  };
  row(0, {7, {1, 2, 3, 4}});
  row(1, {9, {5, 6, 7, 8}});
  row(2, {11, {9, 9, 9, 9}});  // Beyond the count.
  block[u32(SCClientStateWord::NumStateRows)] = 2;
  for (u32 k = 0; k < 4; ++k) block[u32(SCClientStateWord::StateArray) + k] = 40 + k;

  const SCTargetClassic& target = compile.Target();
  EXPECT_EQ(target.GetNumStateRows(), 2u);
  EXPECT_EQ(target.GetStateRowKey(1), 9u);
  EXPECT_EQ(target.GetStateRowValue(0, 0), 1u);
  EXPECT_EQ(target.GetStateRowValue(1, 1), 6u);
  EXPECT_EQ(target.GetStateRowValue(1, 2), 7u);
  EXPECT_EQ(target.GetStateRowValue(0, 3), 4u);
  EXPECT_EQ(target.GetStateRowKey(2), 0u);
  EXPECT_EQ(target.GetStateRowValue(2, 0), 0u);
  EXPECT_TRUE(target.HasStateRowKey(7));
  EXPECT_FALSE(target.HasStateRowKey(11));
  EXPECT_EQ(target.GetStateArrayWord(3), 43u);

  // A count beyond the table stops at its end.
  block[u32(SCClientStateWord::NumStateRows)] = kMaxClientStateRows + 5;
  EXPECT_EQ(target.GetStateRowKey(kMaxClientStateRows), 0u);
  EXPECT_FALSE(target.HasStateRowKey(1234));
}

TEST(ClassicTarget, ParamLimitByFamilyAndWaveSize) {
  struct Row {
    u32 generation, waveSize;
    i32 limit;
  };
  const Row rows[] = {{5, 64, 40}, {1, 64, 38}, {6, 64, 38}, {5, 16, 64}, {3, 32, 44}};
  for (const Row& row : rows) {
    ClassicCompile compile(row.generation, SCStage::Vertex, {{SCClientStateWord::WaveSize, row.waveSize}});
    EXPECT_EQ(compile.Target().GetParamLimit(), row.limit) << row.generation << " " << row.waveSize;
  }
}

TEST(ClassicTarget, ResetSetsGranulesByWaveSize) {
  struct Row {
    u32 waveSize, param, fifth;
  };
  const Row rows[] = {{16, 8, 2}, {32, 8, 1}, {64, 4, 1}};
  for (const Row& row : rows) {
    ClassicCompile compile(2, SCStage::Pixel, {{SCClientStateWord::WaveSize, row.waveSize}});
    const SCWaveGranules& granules = compile.Target().granules;
    EXPECT_EQ(granules.param, row.param);
    EXPECT_EQ(granules.derived, (std::array<u32, 5>{1, row.param, row.param, 2, row.fifth}));
    EXPECT_EQ(granules.word, 2u);
  }

  // Another wave size keeps the granules of the compile before.
  ClassicCompile compile(2, SCStage::Pixel, {{SCClientStateWord::WaveSize, 32}});
  compile.compiler.clientState[u32(SCClientStateWord::WaveSize)] = 48;
  compile.Target().ResetForCompile();
  EXPECT_EQ(compile.Target().granules.param, 8u);
  EXPECT_EQ(compile.Target().granules.derived[4], 1u);
}

TEST(ClassicTarget, StageStateAnswers) {
  ClassicCompile compile(1, SCStage::Domain);
  SCTargetClassic& target = compile.Target();
  EXPECT_EQ(target.GetNumOutputs(), 0u);
  target.state.maxOutputIndex = 4;
  EXPECT_EQ(target.GetNumOutputs(), 5u);

  EXPECT_TRUE(target.PopQueueBit());  // An empty queue.
  target.state.gsWordB = 0b101;
  EXPECT_FALSE(target.PopQueueBit());
  EXPECT_TRUE(target.PopQueueBit());
  EXPECT_FALSE(target.PopQueueBit());
  EXPECT_EQ(target.state.gsWordB, 0u);

  target.MarkSlotUsed(3);
  target.MarkSlotUsed(31);
  target.MarkSlotUsed(32);
  target.MarkSlotUsed(1000);
  EXPECT_EQ(target.SlotUseMask(), 0x80000008u);

  EXPECT_FALSE(target.GetStageFeatureFlag());
  EXPECT_EQ(target.GetComponentSwizzleA(), kWWWW);
  EXPECT_TRUE(target.GetStageFeatureFlag());

  target.ResetForCompile();
  EXPECT_EQ(target.SlotUseMask(), 0u);
  EXPECT_FALSE(target.GetStageFeatureFlag());
  EXPECT_EQ(target.state.maxOutputIndex, -1);
}

TEST(ClassicTarget, Swizzles) {
  const std::pair<SCStage, Swizzle> stages[] = {
      {SCStage::Hull, kXXXX}, {SCStage::Domain, kWWWW}, {SCStage::Vertex, kZZZZ}, {SCStage::Pixel, kZZZZ}};
  for (const auto& [stage, swizzle] : stages) {
    ClassicCompile compile(4, stage);
    EXPECT_EQ(compile.Target().GetComponentSwizzleA(), swizzle) << ToUnderlying(stage);
  }
  EXPECT_EQ(SCTargetClassic::GetDefaultSwizzleForKind(85), kYYYY);
  EXPECT_EQ(SCTargetClassic::GetDefaultSwizzleForKind(87), kWWWW);
  EXPECT_EQ(SCTargetClassic::GetDefaultSwizzleForKind(86), kXXXX);
  EXPECT_EQ(SCTargetClassic::GetComponentSwizzleB(), kWWWW);
  EXPECT_EQ(SCTargetClassic::GetOutputSwizzle(true), Swizzle(kX, kY, kZ, kW));
  EXPECT_EQ(SCTargetClassic::GetOutputSwizzle(false), Swizzle(kY, kZ, kX, kW));
}

TEST(ClassicTarget, CompareOpcodesByKind) {
  struct Row {
    u32 kind;
    bool alternate;
    IrOp op;
    bool swaps;
  };
  const Row rows[] = {
      {0, false, IrOp::FSetEq, false}, {1, false, IrOp::FSetNe, false}, {2, false, IrOp::FSetGt, true},
      {3, false, IrOp::FSetGe, true},  {4, false, IrOp::FSetGt, false}, {5, false, IrOp::FSetGe, false},
      {0, true, IrOp::IEq, false},     {1, true, IrOp::INe, false},     {2, true, IrOp::IGt, true},
      {3, true, IrOp::IGe, true},      {4, true, IrOp::IGt, false},     {5, true, IrOp::IGe, false},
      {6, false, IrOp::None, false},   {9, true, IrOp::None, false},
  };
  for (const Row& row : rows) {
    const CompareOpcode compare = SCTargetClassic::SelectKindOpcode(row.kind, row.alternate);
    EXPECT_EQ(compare.op, row.op) << row.kind << " " << row.alternate;
    EXPECT_EQ(compare.swapsSources, row.swaps) << row.kind << " " << row.alternate;
  }
}

TEST(ClassicTarget, FoldingAndInlineValuesRefuseIntegerResults) {
  struct Row {
    IrOp op;
    bool foldable;
  };
  const Row rows[] = {{IrOp::FAdd, true}, {IrOp::FMul, true},  {IrOp::IAdd, false},
                      {IrOp::IEq, false}, {IrOp::FToI, false}, {IrOp::Op358, false}};
  ClassicCompile compile(5);
  const SCTargetClassic& target = compile.Target();
  for (const Row& row : rows) {
    SCOPED_TRACE(ToUnderlying(row.op));
    EXPECT_EQ(SCTargetClassic::IsOpcodeFoldable(row.op), row.foldable);
    for (i32 value : {-2, -1, 0, 2, 3}) {
      EXPECT_EQ(target.IsInlineValueAllowed(value, row.op), row.foldable && value >= -1 && value <= 2) << value;
    }
  }
  const std::array<u8, 4> bytes{1, 2, 0x37, 0xA5};
  EXPECT_EQ(SCTargetClassic::GetByteByMode(0, bytes), 0x37);
  EXPECT_EQ(SCTargetClassic::GetByteByMode(1, bytes), 0x5);
  EXPECT_TRUE(SCTargetClassic::IsNotSpecialOperand(3));
  EXPECT_FALSE(SCTargetClassic::IsNotSpecialOperand(4));
  EXPECT_FALSE(SCTargetClassic::IsNotSpecialOperand(20));
  EXPECT_TRUE(SCTargetClassic::IsNotSpecialOperand(22));
}

TEST(ClassicTarget, ModelCountsSlots) {
  ClassicCompile compile(1, SCStage::Vertex, {{SCClientStateWord::LatencyHint, 33}});
  SCSlotModel& model = compile.Target().Model();
  EXPECT_EQ(model.GetSlotDefaultA(), SCSlotModel::kDefaultSlotsA);
  EXPECT_EQ(model.GetSlotDefaultB(), 33u);
  EXPECT_EQ(model.ModelFlag(), 1);
  model.ReserveSlots(10);
  model.AddUsedSlots(100);
  EXPECT_TRUE(model.CanReserveSlots(8));
  EXPECT_FALSE(model.CanReserveSlots(9));
  model.SetReserving(true);
  EXPECT_FALSE(model.HasOnlyReservedSlots());
}

}  // namespace
}  // namespace qor::sc

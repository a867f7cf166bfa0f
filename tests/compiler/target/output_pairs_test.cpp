// Two 16-bit vertex outputs share a parameter: the pairs that the client names, or else the half outputs in order.
#include <gtest/gtest.h>

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/target/lowering/steps.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

class OutputPairs : public testing::Test {
 protected:
  OutputPairs() { CreateShaderUnit(compiler); }

  SCShaderUnit& Unit() const { return compiler->Unit(); }

  // The write of a half output whose value has these channels.
  SCInst* HalfOutput(i32 number, ChannelSet channels) const {
    SCIlSymbol* const output = Unit().symbols.GetOrCreate(RegType::StageIo, number);
    output->GetValueSymbol(channels);
    SCInst* const write = output->GetDefInst();
    write->Io().isHalf = true;
    return write;
  }

  static bool IsLive(const SCInst* write) { return write->Block() != nullptr && write->IsLive(); }

  // `low` now also carries `high`, which is gone.
  static void ExpectPacked(const SCInst* low, const SCInst* high, ChannelSet channels) {
    EXPECT_TRUE(IsLive(low));
    EXPECT_FALSE(IsLive(high));
    EXPECT_TRUE(low->Io().isPaired);
    EXPECT_EQ(low->Io().packedSemantic, high->Io().index);
    EXPECT_EQ(low->WrittenChannels(), channels);
    const SCInst* const permute = low->GetOperandSymbol(1)->GetFirstDef();
    ASSERT_NE(permute, nullptr);
    EXPECT_TRUE(permute->Is(IrOp::BytePermute));
    EXPECT_EQ(permute->Next(), low);
  }

  static void ExpectAlone(const SCInst* write) {
    EXPECT_TRUE(IsLive(write));
    EXPECT_FALSE(write->Io().isPaired);
    const SCInst* const value = write->GetOperandSymbol(1)->GetFirstDef();
    EXPECT_TRUE(value == nullptr || !value->Is(IrOp::BytePermute));
  }

  TestCompiler compiler{15, SCStage::Vertex};
};

// An odd one out keeps its own parameter; a full-width output takes no part.
TEST_F(OutputPairs, HalfOutputsPairUpInTheirOrder) {
  SCInst* const first = HalfOutput(0, kChannelsXY);
  SCInst* const wide = Unit().symbols.GetOrCreate(RegType::StageIo, 1)->GetDefInst();
  Unit().symbols.GetOrCreate(RegType::StageIo, 1)->GetValueSymbol(kAllChannels);
  SCInst* const second = HalfOutput(2, kChannelsZW);
  SCInst* const third = HalfOutput(3, kChannelsX);

  ASSERT_EQ(compiler->Try([&] { PackOutputPairs(Unit()); }), SCError::None);
  ExpectPacked(first, second, kAllChannels);
  ExpectAlone(third);
  EXPECT_TRUE(IsLive(wide));
  EXPECT_FALSE(wide->Io().isPaired);
}

// Only the client's packed pairs are made, in either order of the registers, and nothing is paired by order then.
TEST_F(OutputPairs, TheClientsListChoosesThePairs) {
  const SCOutputPair pairs[] = {{.lowRegister = 2, .highRegister = 0, .isPacked = true},
                                {.lowRegister = 1, .highRegister = 3, .isPacked = false}};
  compiler.chip.outputPairCount = std::size(pairs);
  compiler.chip.outputPairs = pairs;

  SCInst* const high = HalfOutput(0, kChannelsX);
  SCInst* const one = HalfOutput(1, kChannelsX);
  SCInst* const low = HalfOutput(2, ChannelSet::Of(kY));
  SCInst* const three = HalfOutput(3, kChannelsX);

  ASSERT_EQ(compiler->Try([&] { PackOutputPairs(Unit()); }), SCError::None);
  ExpectPacked(low, high, kChannelsXY);
  ExpectAlone(one);
  ExpectAlone(three);
}

// A register of the list that the translation took for the position or the point size names that output.
TEST_F(OutputPairs, TheClientsRegistersReachThePositionAndThePointSize) {
  Unit().symbols.positionRegister = 4;
  Unit().symbols.pointSizeRegister = 5;
  const SCOutputPair pairs[] = {{.lowRegister = 4, .highRegister = 1, .isPacked = true},
                                {.lowRegister = 2, .highRegister = 5, .isPacked = true}};
  compiler.chip.outputPairCount = std::size(pairs);
  compiler.chip.outputPairs = pairs;

  SCInst* const position = HalfOutput(4, kChannelsX);
  SCInst* const one = HalfOutput(1, ChannelSet::Of(kY));
  SCInst* const two = HalfOutput(2, kChannelsX);
  SCInst* const pointSize = HalfOutput(5, kChannelsX);
  ASSERT_EQ(position->DstType(), RegType::Position);
  ASSERT_EQ(pointSize->DstType(), RegType::PointSize);
  const ChannelSet both = two->WrittenChannels() | pointSize->WrittenChannels();

  ASSERT_EQ(compiler->Try([&] { PackOutputPairs(Unit()); }), SCError::None);
  ExpectPacked(position, one, kChannelsXY);
  ExpectPacked(two, pointSize, both);
}

}  // namespace
}  // namespace qor::sc

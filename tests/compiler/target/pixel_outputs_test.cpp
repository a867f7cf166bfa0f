// A pixel shader's depth, stencil and sample mask leave in one export, and a bounded depth keeps its promise.
#include <gtest/gtest.h>

#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/target/lowering/steps.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// The definition handed back is the output's write, which exports its source 1. The result of
// GetValueSymbol is dropped, so the call is there for what it does to the symbol, before the
// definition is fetched.
SCInst* Output(SCShaderUnit& unit, RegType type) {
  SCIlSymbol* const output = unit.symbols.GetOrCreate(type, 0);
  output->GetValueSymbol(kAllChannels);
  return output->GetDefInst();
}

// Sources count from 1. The answer may be null when the exported symbol has no definition, so
// callers check it before they ask for its opcode.
const SCInst* ValueDef(const SCInst* write) { return write->GetOperandSymbol(1)->GetFirstDef(); }

// A less-equal promise is kept by a minimum and a greater-equal one by a maximum: with a
// rasterized depth of 0.5, a written 0.7 leaves as min(0.7, 0.5) = 0.5 under the first, and a
// written 0.3 as max(0.3, 0.5) = 0.5 under the second.
TEST(PixelOutputs, ABoundedDepthIsClampedToTheRasterizedOne) {
  struct Row {
    RegType type;
    bool ignoresBound;
    IrOp clamp;  // None: the value is exported as the program wrote it.
    DepthBound bound;
  };
  const Row rows[] = {
      {RegType::DepthLessEqual, false, IrOp::FMin, DepthBound::LessEqual},
      {RegType::DepthGreaterEqual, false, IrOp::FMax, DepthBound::GreaterEqual},
      {RegType::DepthGreaterEqual, true, IrOp::None, DepthBound::GreaterEqual},
      {RegType::Depth, false, IrOp::None, DepthBound::None},
  };
  for (const Row& row : rows) {
    // The merge changes both the unit and the target's state, so each row has a compiler of its
    // own. The option is set before the restart, and the unit is created after it.
    TestCompiler compiler(15, SCStage::Pixel);
    if (row.ignoresBound) compiler.Enable(Option::IgnoreConservativeDepthClamp);
    compiler.Restart(SCStage::Pixel);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = compiler->Unit();
    SCInst* const depth = Output(unit, row.type);

    ASSERT_EQ(compiler->Try([&] { MergePixelOutputs(unit); }), SCError::None);
    // The bounded types are gone after the merge: the write becomes a plain depth, and the promise
    // lives on in the target's depthBound, even where the option leaves out the clamp.
    EXPECT_EQ(depth->DstType(), RegType::Depth) << u32(row.type);
    EXPECT_EQ(compiler->Target().state.depthBound, row.bound) << u32(row.type);
    EXPECT_EQ(depth->WrittenChannels(), ChannelSet::Of(kX)) << u32(row.type);
    const SCInst* const value = ValueDef(depth);
    if (row.clamp == IrOp::None) {
      EXPECT_TRUE(value == nullptr || !value->Is(IrOp::FMin, IrOp::FMax)) << u32(row.type);
      continue;
    }
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->Is(row.clamp)) << u32(row.type);
    EXPECT_EQ(value->GetOperandSymbol(2)->Type(), RegType::WindowPosition);
    EXPECT_EQ(value->GetSwizzle(2), kZZZZ);
  }
}

// The stencil operation's operand goes above the reference value, and the three outputs share the depth's export.
TEST(PixelOutputs, DepthStencilAndSampleMaskShareOneExport) {
  TestCompiler compiler(15, SCStage::Pixel);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  SCInst* const depth = Output(unit, RegType::Depth);
  SCInst* const stencil = Output(unit, RegType::Stencil);
  SCInst* const stencilOp = Output(unit, RegType::StencilOp);
  SCInst* const sampleMask = Output(unit, RegType::SampleMask);

  ASSERT_EQ(compiler->Try([&] { MergePixelOutputs(unit); }), SCError::None);
  EXPECT_TRUE(depth->IsLive());
  for (const SCInst* const merged : {stencil, stencilOp, sampleMask}) EXPECT_FALSE(merged->IsLive());
  // Four outputs fit in three channels because the stencil reference and the stencil operation are
  // combined into y.
  EXPECT_EQ(depth->WrittenChannels(), kChannelsXYZ);
  EXPECT_EQ(unit.outputs.depth, depth);
  EXPECT_EQ(unit.outputs.stencil, depth);
  EXPECT_EQ(unit.outputs.sampleMask, depth);

  // Each channel of the export is moved from its output's value; the stencil's is the or of the two values.
  std::array<const SCInst*, kNumChannels> moves{};
  // The moves are looked for in the block just before the exit and recognised by their
  // destination, the symbol that the merged export reads.
  for (const SCInst* const inst : unit.Exit()->Prev()->Insts()) {
    if (inst->Is(IrOp::Mov) && inst->GetDstSymbol() == depth->GetOperandSymbol(1)) {
      moves[inst->WrittenChannels().First()] = inst;
    }
  }
  for (const u32 channel : kChannelsXYZ) ASSERT_NE(moves[channel], nullptr) << channel;
  const SCInst* const combined = moves[kY]->GetOperandSymbol(1)->GetFirstDef();
  ASSERT_NE(combined, nullptr);
  EXPECT_TRUE(combined->Is(IrOp::Or));
  // The shifted operand is the first source of the or, so the walk goes from the move through the
  // or to the shift.
  const SCInst* const shifted = combined->GetOperandSymbol(1)->GetFirstDef();
  ASSERT_NE(shifted, nullptr);
  EXPECT_TRUE(shifted->Is(IrOp::Shl));
}

TEST(PixelOutputs, ADepthAloneKeepsItsOwnExport) {
  TestCompiler compiler(15, SCStage::Pixel);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = compiler->Unit();
  SCInst* const depth = Output(unit, RegType::Depth);
  // Kept from before the merge, so that the comparison of pointers shows that no new value was put
  // in between when there is nothing to combine.
  const SCIlSymbol* const value = depth->GetOperandSymbol(1);

  ASSERT_EQ(compiler->Try([&] { MergePixelOutputs(unit); }), SCError::None);
  EXPECT_EQ(depth->GetOperandSymbol(1), value);
  EXPECT_EQ(depth->WrittenChannels(), ChannelSet::Of(kX));
}

}  // namespace
}  // namespace qor::sc

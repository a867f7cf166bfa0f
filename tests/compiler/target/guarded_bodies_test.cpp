// The domain shader's body under a branch: two versions chosen by where the patch lies, and the guard of the
// null-wave workaround, which skips the body of a culled patch.
#include <gtest/gtest.h>

#include "compiler/cfg/symbol_builder.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/target/lowering/steps.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

class GuardedBodies : public testing::Test {
 protected:
  void Start(SCHardwareStage stage) {
    compiler.chip.hardwareStage = stage;
    compiler.Restart(SCStage::Domain);
    CreateShaderUnit(compiler);
    SCBlock* const body = Unit().NewBlock();
    Unit().InsertBlockAfter(Unit().Entry(), body);
    Unit().Entry()->AddEdge(body);
    body->AddEdge(Unit().Exit());
  }

  SCShaderUnit& Unit() const { return compiler->Unit(); }
  SCSymbolBuilder Body() const { return SCSymbolBuilder::AtEnd(Unit().Exit()->Prev()); }

  std::vector<SCInst*> InstsOf(IrOp op) const {
    std::vector<SCInst*> found;
    for (SCBlock* const block : Unit().Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Is(op)) found.push_back(inst);
      }
    }
    return found;
  }

  static u32 LiteralBits(const SCInst* inst, u32 k) {
    const SCInst* const literal = inst->GetOperandSymbol(k)->GetFirstDef();
    return literal->Literal().components[inst->GetSwizzle(k)[kX]].value;
  }

  // The if whose test reads `value`, and the arm that runs when the value is zero.
  const SCIfHeaderBlock* IfOn(const SCIlSymbol* value) const {
    for (SCInst* const test : InstsOf(IrOp::IfTest)) {
      if (test->GetOperandSymbol(1) == value) return test->Block()->As<SCIfHeaderBlock>();
    }
    return nullptr;
  }

  TestCompiler compiler{15, SCStage::Domain, {SCChipFlag::DynamicOffchipTessellation}};
};

// A read of the off-chip ring becomes, in the copy of the body for patches held in the data share, one data-share read
// of each channel that it writes; the channels that it leaves keep what they held.
TEST_F(GuardedBodies, TheCopyOfTheBodyReadsTheDataShareChannelByChannel) {
  for (const SCHardwareStage stage : {SCHardwareStage::Vertex, SCHardwareStage::Export}) {
    Start(stage);
    SCSymbolBuilder b = Body();
    SCIlSymbol* const value = Unit().NewTempSymbol();
    const SCIlSource address = b.ComputeScalar(IrOp::IAdd, {IntLiteral(16), IntLiteral(4)});
    b.Emit(IrOp::LoadArray, {value, ChannelSet::Of(kX, kZ)}, {SCIlSource(RegType::Global, 0), address});
    ASSERT_EQ(compiler->Try([&] { SplitByPatchLocation(Unit()); }), SCError::None);

    const std::vector<SCInst*> ands = InstsOf(IrOp::And);
    ASSERT_EQ(ands.size(), 1u);
    EXPECT_EQ(ands[0]->Block(), Unit().Entry());
    EXPECT_EQ(ands[0]->GetSrcType(1), RegType::VertexOffset);
    EXPECT_EQ(ands[0]->Operand(1).regNum, 2);
    EXPECT_EQ(ands[0]->GetSwizzle(1), kZZZZ);
    EXPECT_EQ(LiteralBits(ands[0], 2), stage == SCHardwareStage::Export ? 1u : 1u << 23);

    const std::vector<SCInst*> loads = InstsOf(IrOp::LoadArray);
    ASSERT_EQ(loads.size(), 1u) << "the original body keeps its read";
    // The body as it was runs where the bit is set; the copy in the other arm.
    const SCIfHeaderBlock* const guard = IfOn(ands[0]->GetDstSymbol());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->condition->Branch().condition, Condition::NonZero);
    EXPECT_EQ(loads[0]->Block(), guard->thenBlock);
    const std::vector<SCInst*> reads = InstsOf(IrOp::LdsRead);
    ASSERT_EQ(reads.size(), 2u);
    for (u32 i = 0; i < 2; ++i) {
      const u32 channel = i == 0 ? kX : kZ;
      EXPECT_EQ(reads[i]->GetDstSymbol(), value);
      EXPECT_EQ(reads[i]->mask, ChannelMask::Of(channel));
      const SCInst* const offset = reads[i]->GetOperandSymbol(1)->GetFirstDef();
      ASSERT_TRUE(offset->Is(IrOp::IAdd));
      EXPECT_EQ(offset->GetOperandSymbol(1), address.symbol);
      EXPECT_EQ(LiteralBits(offset, 2), channel * 4);
      EXPECT_NE(reads[i]->Block(), loads[0]->Block());
    }
  }
}

// The guard reads the first factor of the patch from the data share. The culled path writes the position that
// discards the patch's primitives; a program without a position output gets one, written by the body, to no stream.
TEST_F(GuardedBodies, APositionThatIsNoNumberIsWrittenByTheCulledPathOrTheBody) {
  for (const bool hasPosition : {false, true}) {
    Start(SCHardwareStage::Vertex);
    SCSymbolBuilder b = Body();
    SCInst* const work = b.Emit(IrOp::Mov, Unit().NewTempSymbol(), {IntLiteral(1)});
    if (hasPosition) b.Emit(IrOp::Mov, Unit().symbols.GetOrCreate(RegType::Position, 0), {IntLiteral(2)});
    ASSERT_EQ(compiler->Try([&] { GuardProgramWithMemoryTest(Unit()); }), SCError::None);

    const std::vector<SCInst*> reads = InstsOf(IrOp::LdsRead);
    ASSERT_EQ(reads.size(), 1u);
    const SCIfHeaderBlock* const guard = IfOn(reads[0]->GetDstSymbol());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(work->Block(), guard->thenBlock);
    ASSERT_NE(Unit().outputs.position, nullptr);
    std::vector<const SCInst*> notANumber;
    for (SCInst* const move : InstsOf(IrOp::Mov)) {
      const SCIlSymbol* const source = move->GetOperandSymbol(1);
      if (source && source->GetFirstDef()->IsLiteral() && LiteralBits(move, 1) == 0xFFE00000) {
        notANumber.push_back(move);
      }
    }
    ASSERT_EQ(notANumber.size(), 1u) << hasPosition;
    EXPECT_EQ(notANumber[0]->Block(), hasPosition ? guard->elseBlock : work->Block()) << hasPosition;
    EXPECT_EQ(Unit().outputs.position->Io().noStreamOut, !hasPosition);
  }
}

}  // namespace
}  // namespace qor::sc

// Where a component of a middle-IR register comes from, and where it is live, for the code of the earlier generations.
#include "compiler/cfg/component_liveness.h"
#include "compiler/cfg/input_symbols.h"
#include "compiler/ir/component_sources.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using ComponentTracing = UnitFixture;

u32 ComponentOf(const SCInst* inst, u32 channel) { return kNumChannels * u32(inst->Dst().regNum) + channel; }

// A move that was removed stands for its source, channels swizzled; a write of some channels keeps the others of the
// value before it.
TEST_F(ComponentTracing, AComponentIsFoundThroughRemovedMovesAndPartialWrites) {
  SCInst* const value = Add(IrOp::FAdd);
  SCInst* const removed = Add(IrOp::Mov, {value});
  removed->SetSwizzle(1, Swizzle{kY, kX, kZ, kW});
  removed->Clear(InstFlag::Live);
  SCInst* const partial = Add(IrOp::Mov, {value});
  partial->mask = kChannelsX;
  partial->AddExtraSrc(value);

  const auto find = [](SCInst* inst, u32 component) {
    const ComponentDef found = FindComponentSource(inst, component);
    return std::pair{found.def, found.component};
  };
  EXPECT_EQ(find(removed, kX), std::pair(value, kY));
  EXPECT_EQ(find(removed, kZ), std::pair(value, kZ));
  EXPECT_EQ(find(partial, kX), std::pair(partial, kX));
  EXPECT_EQ(find(partial, kZ), std::pair(value, kZ));
  EXPECT_TRUE(IsChannelWrittenInChain(partial, kW));
  partial->RemoveExtraSrc();
  EXPECT_FALSE(IsChannelWrittenInChain(partial, kW));
  EXPECT_EQ(find(partial, kW).first, nullptr);
}

// A component is live into its block where a read comes before the write; the instructions of a group read before
// any of them writes.
TEST_F(ComponentTracing, AComponentIsLiveWhereItIsReadBeforeItIsWritten) {
  SCInst* const early = Add(IrOp::Mov);
  SCInst* const written = Add(IrOp::FAdd);
  early->SetSrcDef(1, written);
  early->SetSwizzle(1, kYYYY);
  SCInst* const late = Add(IrOp::Mov, {written});
  late->SetSwizzle(1, kXXXX);

  SCInst* const grouped = SCCreateInst(unit, IrOp::FAdd);
  grouped->SetDstToOwnTemp();
  SCInst* const reader = Add(IrOp::Mov, {grouped});
  reader->SetSwizzle(1, kZZZZ);
  reader->Set(InstFlag::JoinNext);
  body->AppendInst(grouped);

  const SCComponentLiveness liveness(unit);
  const SCBitVector& in = liveness.LiveIn(body);
  EXPECT_TRUE(in.Test(ComponentOf(written, kY)));
  EXPECT_FALSE(in.Test(ComponentOf(written, kX)));
  EXPECT_TRUE(in.Test(ComponentOf(grouped, kZ)));
  EXPECT_TRUE(unit.flags.Has(UnitFlag::LivenessComputed));
}

class InputSymbols : public UnitFixture {
 protected:
  explicit InputSymbols(SCStage stage) : UnitFixture(stage) {}

  // An indexed read of the inputs, which the stage's list of inputs then serves.
  SCInst* AddIndexedRead() {
    SCInst* const read = Add(IrOp::SecondaryResult, {Add(IrOp::Mov)});
    read->SetOperandReg(0, RegType::InputIndexed, 0);
    read->numSrcs = 1;
    return read;
  }
};

class GeometryInputSymbols : public InputSymbols {
 protected:
  GeometryInputSymbols() : InputSymbols(SCStage::Geometry) {}
};

class ComputeInputSymbols : public InputSymbols {
 protected:
  ComputeInputSymbols() : InputSymbols(SCStage::Compute) {}
};

TEST_F(GeometryInputSymbols, AnIndexedReadOfTheInputsReadsTheStagesList) {
  SCInst* const list = Add(IrOp::InputList);
  list->SetDst(unit.symbols.GetOrCreate(RegType::Temp, 40), kAllChannels);
  unit.io.vertexInputList = list;
  SCInst* const read = AddIndexedRead();
  MarkInputSymbols(unit);
  ASSERT_EQ(read->numSrcs, 2u);
  EXPECT_EQ(read->GetOperandSymbol(2), list->GetDstSymbol());
  EXPECT_EQ(body->functionEntry, unit.Entry());
  EXPECT_EQ(unit.Entry()->functionEntry, unit.Entry());
}

TEST_F(ComputeInputSymbols, AComputeShaderHasNoListOfInputs) {
  SCInst* const read = AddIndexedRead();
  MarkInputSymbols(unit);
  EXPECT_EQ(read->numSrcs, 1u);
}

}  // namespace
}  // namespace qor::sc

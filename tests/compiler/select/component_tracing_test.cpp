// Where a component of a middle-IR register comes from, and where it is live, for the code of the earlier generations.
#include "compiler/cfg/component_liveness.h"
#include "compiler/cfg/input_symbols.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/unit/block_kinds.h"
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
// any of them writes, and a dead instruction reads nothing.
TEST_F(ComponentTracing, AComponentIsLiveWhereItIsReadBeforeItIsWritten) {
  SCInst* const early = Add(IrOp::Mov);
  SCInst* const written = Add(IrOp::FAdd);
  early->SetSrcDef(1, written);
  early->SetSwizzle(1, kYYYY);
  SCInst* const late = Add(IrOp::Mov, {written});
  late->SetSwizzle(1, kXXXX);
  SCInst* const laterValue = Add(IrOp::FAdd);
  SCInst* const deadReader = SCCreateInst(unit, IrOp::Mov);
  deadReader->SetDstToOwnTemp();
  deadReader->SetSrcDef(1, laterValue);
  body->InsertBefore(laterValue, deadReader);
  deadReader->Clear(InstFlag::Live);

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
  for (const u32 channel : kAllChannels) EXPECT_FALSE(in.Test(ComponentOf(laterValue, channel)));
  EXPECT_TRUE(unit.flags.Has(UnitFlag::LivenessComputed));
}

// A group that a phi starts is passed over whole, the members after the phi too.
TEST_F(ComponentTracing, AGroupThatAPhiStartsNeitherReadsNorWrites) {
  SCInst* const later = SCCreateInst(unit, IrOp::FAdd);
  later->SetDstToOwnTemp();
  SCInst* const phi = Add(IrOp::Phi);
  phi->Set(InstFlag::JoinNext);
  SCInst* const joined = Add(IrOp::Mov, {later});
  joined->SetSwizzle(1, kXXXX);
  SCInst* const reader = Add(IrOp::Mov, {later});
  reader->SetSwizzle(1, kYYYY);
  body->AppendInst(later);

  const SCComponentLiveness liveness(unit);
  EXPECT_FALSE(liveness.LiveIn(body).Test(ComponentOf(later, kX)));
  EXPECT_TRUE(liveness.LiveIn(body).Test(ComponentOf(later, kY)));
}

// An ANY block lists the live values that the rest of its if reads through derivatives or fetched descriptors: its own
// at the end of its own list, the previous value of a partial write among them, and those of the blocks above it at
// the end of the outer list. A dead reader adds nothing, and nothing past the if is read.
TEST_F(ComponentTracing, AnAnyBlockListsTheValuesThatTheRestOfItsIfReads) {
  const auto addTo = [&](SCBlock* block, IrOp op, std::initializer_list<SCInst*> srcs = {}) {
    SCInst* const inst = SCCreateInst(unit, op);
    inst->SetDstToOwnTemp();
    block->AppendInst(inst);
    u32 k = 0;
    for (SCInst* const src : srcs) inst->SetSrcDef(++k, src);
    return inst;
  };
  auto* const header = unit.NewBlock<SCIfHeaderBlock>(BlockKind::IfHeader);
  header->footer = unit.NewBlock<SCIfFooterBlock>(header);
  auto* const any = unit.NewBlock<SCAnyBlock>();
  SCBlock* const rest = unit.NewBlock();
  SCBlock* const after = unit.NewBlock();
  for (const auto& [from, to] : {std::pair<SCBlock*, SCBlock*>{body, header},
                                 {header, any},
                                 {any, rest},
                                 {rest, header->footer},
                                 {header, header->footer},
                                 {header->footer, after}}) {
    from->AddEdge(to);
  }
  header->idom = body;
  any->idom = header;
  rest->idom = any;

  SCInst* const outer = Add(IrOp::FAdd);
  SCInst* const otherOuter = Add(IrOp::FAdd);
  SCInst* const readByDeadSample = Add(IrOp::FAdd);
  SCInst* const readPastTheIf = Add(IrOp::FAdd);
  SCInst* const own = addTo(any, IrOp::FAdd);
  SCInst* const previous = addTo(any, IrOp::FAdd);
  SCInst* const partial = addTo(any, IrOp::Mov, {own});
  partial->mask = kChannelsX;
  partial->AddExtraSrc(previous);
  SCInst* const dead = addTo(any, IrOp::FAdd);
  dead->Clear(InstFlag::Live);
  addTo(rest, IrOp::Sample, {own});
  addTo(rest, IrOp::FetchDescriptor, {outer});
  addTo(rest, IrOp::Sample, {readByDeadSample})->Clear(InstFlag::Live);
  addTo(after, IrOp::Sample, {readPastTheIf});
  for (SCInst* const value : {outer, otherOuter}) any->outerValues.push_back(value);
  for (SCInst* const value : {own, dead, partial}) any->values.push_back(value);

  EXPECT_TRUE(RefreshMirrorSets(any));
  EXPECT_EQ(std::vector(any->outerValues.begin(), any->outerValues.end()), (std::vector{otherOuter, outer}));
  EXPECT_EQ(std::vector(any->values.begin(), any->values.end()), (std::vector{partial, previous, own}));
  // Nothing was dropped: the lists stand as they are.
  EXPECT_FALSE(RefreshMirrorSets(any));
  EXPECT_EQ(any->outerValues.size(), 2u);
}

// A MIRROR block stands for its ANY block's values: they are live into it, and those of the ANY block itself are made
// by the if around it, so they are not live above that if.
TEST_F(ComponentTracing, AMirrorBlockKeepsItsAnyBlocksValuesLive) {
  const auto place = [&](SCBlock* block) {
    unit.InsertBlockBefore(unit.Exit(), block);
    return block;
  };
  auto* const any = static_cast<SCAnyBlock*>(place(unit.NewBlock<SCAnyBlock>()));
  SCBlock* const header = place(unit.NewBlock<SCIfHeaderBlock>(BlockKind::IfHeader));
  SCBlock* const mirror = place(unit.NewBlock<SCMirrorBlock>(any));
  SCBlock* const footer = AddBlock();
  for (const auto& [from, to] : {std::pair<SCBlock*, SCBlock*>{body, header},
                                 {header, mirror},
                                 {mirror, footer},
                                 {header, footer},
                                 {footer, unit.Exit()}}) {
    from->AddEdge(to);
  }

  SCInst* const outer = Add(IrOp::FAdd);
  const auto addToAny = [&] {
    SCInst* const value = SCCreateInst(unit, IrOp::FAdd);
    value->SetDstToOwnTemp();
    any->AppendInst(value);
    any->values.push_back(value);
    return value;
  };
  SCInst* const own = addToAny();
  SCInst* const dead = addToAny();
  dead->Clear(InstFlag::Live);
  any->outerValues.push_back(outer);

  const SCComponentLiveness liveness(unit);
  for (const u32 channel : kAllChannels) {
    SCOPED_TRACE(channel);
    EXPECT_TRUE(liveness.LiveIn(mirror).Test(ComponentOf(outer, channel)));
    EXPECT_TRUE(liveness.LiveIn(mirror).Test(ComponentOf(own, channel)));
    EXPECT_FALSE(liveness.LiveIn(mirror).Test(ComponentOf(dead, channel)));
    EXPECT_TRUE(liveness.LiveIn(header).Test(ComponentOf(outer, channel)));
    EXPECT_FALSE(liveness.LiveIn(header).Test(ComponentOf(own, channel)));
    EXPECT_FALSE(liveness.LiveIn(body).Test(ComponentOf(outer, channel)));
  }
  EXPECT_EQ(std::vector(any->values.begin(), any->values.end()), std::vector{own});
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

// The value before a partial write stays the last source, behind the list.
TEST_F(GeometryInputSymbols, TheListGoesBeforeThePreviousValue) {
  SCInst* const list = Add(IrOp::InputList);
  list->SetDst(unit.symbols.GetOrCreate(RegType::Temp, 40), kAllChannels);
  unit.io.vertexInputList = list;
  SCInst* const previous = Add(IrOp::Mov);
  SCInst* const read = AddIndexedRead();
  read->AddExtraSrc(previous);
  MarkInputSymbols(unit);
  ASSERT_EQ(read->numSrcs, 3u);
  EXPECT_EQ(read->GetOperandSymbol(2), list->GetDstSymbol());
  EXPECT_EQ(read->GetExtraSrcDef(), previous);
}

// A write in an earlier block of the list hides the symbol from later reads, wherever the control flow goes; a
// memory without a register number counts apart from the symbols.
TEST_F(ComputeInputSymbols, TheUnitKeepsTheSymbolsReadBeforeTheyAreWritten) {
  SCIlSymbol* const early = unit.symbols.GetOrCreate(RegType::Temp, 1);
  SCIlSymbol* const late = unit.symbols.GetOrCreate(RegType::Temp, 2);
  SCIlSymbol* const memory = unit.symbols.GetOrCreate(RegType::Memory, -1);
  const auto addInst = [&](SCBlock* block, SCIlSymbol* dst, SCIlSymbol* src) {
    SCInst* const inst = SCCreateInst(unit, IrOp::Mov);
    inst->SetDst(dst, kAllChannels);
    inst->SetSrc(1, src, Swizzle::Identity());
    block->AppendInst(inst);
  };
  SCBlock* const next = AddBlock();
  addInst(body, late, early);
  addInst(next, early, late);

  MarkInputSymbols(unit);
  EXPECT_TRUE(unit.inputSymbols.Test(early->Id()));
  EXPECT_TRUE(early->isReadBeforeWritten);
  EXPECT_FALSE(unit.inputSymbols.Test(late->Id()));
  EXPECT_FALSE(late->isReadBeforeWritten);
  EXPECT_FALSE(unit.readsUnnumberedMemory);

  addInst(next, late, memory);
  MarkInputSymbols(unit);
  EXPECT_TRUE(unit.readsUnnumberedMemory);
  EXPECT_TRUE(memory->isReadBeforeWritten);
  EXPECT_FALSE(unit.inputSymbols.Test(memory->Id()));
}

// What is dead neither reads nor writes: its write hides no later read. A symbol without a register number is no
// input.
TEST_F(ComputeInputSymbols, OnlyLiveInstructionsAndNumberedSymbolsCount) {
  SCIlSymbol* const value = unit.symbols.GetOrCreate(RegType::Temp, 1);
  SCIlSymbol* const unnumbered = unit.symbols.GetOrCreate(RegType::ImmConstBuffer, -1);
  const auto addInst = [&](SCBlock* block, SCIlSymbol* dst, SCIlSymbol* src) {
    SCInst* const inst = SCCreateInst(unit, IrOp::Mov);
    inst->SetDst(dst, kAllChannels);
    inst->SetSrc(1, src, Swizzle::Identity());
    block->AppendInst(inst);
    return inst;
  };
  SCBlock* const next = AddBlock();
  addInst(body, value, unnumbered)->Clear(InstFlag::Live);
  addInst(next, unit.symbols.GetOrCreate(RegType::Temp, 2), value);
  addInst(next, value, unnumbered);

  MarkInputSymbols(unit);
  EXPECT_TRUE(unit.inputSymbols.Test(value->Id()));
  EXPECT_TRUE(value->isReadBeforeWritten);
  EXPECT_FALSE(unit.inputSymbols.Test(unnumbered->Id()));
  EXPECT_FALSE(unnumbered->isReadBeforeWritten);
  EXPECT_FALSE(unit.readsUnnumberedMemory);
}

TEST_F(ComputeInputSymbols, AComputeShaderHasNoListOfInputs) {
  SCInst* const read = AddIndexedRead();
  MarkInputSymbols(unit);
  EXPECT_EQ(read->numSrcs, 1u);
}

}  // namespace
}  // namespace qor::sc

// What selection adds once every block has been selected.
#include "compiler/select/finish.h"
#include "compiler/machine/ir/verifier.h"
#include "compiler/select/block_selector.h"
#include "compiler/select/hardware_inputs.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

using Op = MachineOp;

std::vector<const SCMachineInst*> Exports(const SCMachineBlock* block, OperandKind target) {
  std::vector<const SCMachineInst*> found;
  for (const SCMachineInst* mi : block->Insts()) {
    if (mi->Is(Op::Exp) && mi->GetDstKind() == target) found.push_back(mi);
  }
  return found;
}

struct ExportCase {
  SCStage stage;
  SCHardwareStage hardwareStage;
  bool writesPosition;
  u32 parameters;
  bool addsPosition, addsParameter;
};

class DefaultExports : public SelectorFixture, public testing::WithParamInterface<ExportCase> {
 protected:
  DefaultExports() : SelectorFixture(GetParam().stage, 15) { compiler.chip.hardwareStage = GetParam().hardwareStage; }
};

// The rasterizer waits for a position and a parameter from the last stage before it, even if the shader has none.
TEST_P(DefaultExports, AreAddedOnlyToTheLastStageBeforeTheRasterizer) {
  const ExportCase& c = GetParam();
  SCSelector& s = Start();
  s.exportsPosition = c.writesPosition;
  s.builder.vertex.parameterExports = c.parameters;
  FinishSelection(s);
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");

  const auto expectExport = [&](OperandKind target, bool isAdded, std::array<float, kNumChannels> values) {
    const std::vector<const SCMachineInst*> found = Exports(s.cfg.MainExit(), target);
    ASSERT_EQ(found.size(), isAdded ? 1u : 0u);
    if (!isAdded) return;
    EXPECT_EQ(found[0]->GetDstRegister(), 0);
    EXPECT_EQ(found[0]->Cast<SCMachineInstExport>().channelMask, 0xF);
    EXPECT_TRUE(found[0]->IsKept());
    EXPECT_TRUE(s.cfg.HoldsOperand(found[0]));
    for (const u32 channel : kAllChannels) EXPECT_EQ(found[0]->GetSrc(channel)->Imm32(), FloatBits(values[channel]));
  };
  expectExport(OperandKind::PositionExport, c.addsPosition, {0.0f, 0.0f, 0.0f, 1.0f});
  expectExport(OperandKind::ParamExport, c.addsParameter, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(s.builder.vertex.parameterExports, c.parameters + (c.addsParameter ? 1 : 0));
}

using enum SCHardwareStage;
INSTANTIATE_TEST_SUITE_P(Stages, DefaultExports,
                         testing::Values(ExportCase{SCStage::Vertex, Vertex, false, 0, true, true},
                                         ExportCase{SCStage::Vertex, Vertex, true, 2, false, false},
                                         ExportCase{SCStage::Vertex, Vertex, true, 0, false, true},
                                         ExportCase{SCStage::Vertex, Local, false, 0, false, false},
                                         ExportCase{SCStage::Vertex, Export, false, 0, false, false},
                                         ExportCase{SCStage::Domain, Vertex, false, 1, true, false},
                                         ExportCase{SCStage::Domain, Export, false, 0, false, false}));

class GeometryFinish : public SelectorFixture, public testing::WithParamInterface<bool> {
 protected:
  GeometryFinish() : SelectorFixture(SCStage::Geometry, 15) {}
};

TEST_P(GeometryFinish, TheDoneMessageIsSentOnceWithTheWaveIdOfTheEntry) {
  const bool isSent = GetParam();
  SCSelector& s = Start();
  s.curBlock = s.cfg.MainEntry();
  EmitStageEntry(s);
  s.sendsGeometryDone = isSent;
  FinishSelection(s);
  EXPECT_EQ(VerifyMachineIr(s.cfg, MachineIrForm::Ssa), "");

  std::vector<const SCMachineInst*> messages;
  for (const SCMachineBlock* block : s.cfg.Blocks()) {
    for (const SCMachineInst* mi : block->Insts()) {
      if (mi->Is(Op::SSendmsg)) messages.push_back(mi);
    }
  }
  ASSERT_EQ(messages.size(), isSent ? 0u : 1u);
  if (isSent) return;
  EXPECT_EQ(messages[0]->Block(), s.cfg.MainExit());
  EXPECT_EQ(messages[0]->Cast<SCMachineInstSopp>().message, MessageKind::GsDone);
  EXPECT_EQ(messages[0]->GetSrcDef(0), s.shared.messageM0);
  EXPECT_EQ(messages[0]->GetDstKind(), OperandKind::RingToken);
  EXPECT_TRUE(s.cfg.HoldsOperand(messages[0]));
}

INSTANTIATE_TEST_SUITE_P(SentByTheShader, GeometryFinish, testing::Bool());

// The stage's inputs are made as the entry block is selected, behind what the entry code put there and ahead of the
// block's own instructions; the selection of another block makes none.
class StageEntry : public SelectorFixture {
 protected:
  StageEntry() : SelectorFixture(SCStage::Geometry, 15) {}
};

TEST_F(StageEntry, IsMadeWhenTheEntryBlockIsSelected) {
  SCInst* const own = SCCreateInst(unit, IrOp::ReadClock);
  own->SetDstToOwnTemp();
  own->mask = kChannelsXY;
  unit.Entry()->AppendInst(own);
  SCSelector& s = Start();
  SCMachineBlock* const entry = s.cfg.MainEntry();
  SCMachineInst* const entryCode = MachineBuilder::AtEnd(entry).Emit(Op::SMovB32, 5);
  BlockSelector blocks(s);
  blocks.Select(body);
  EXPECT_EQ(s.inputs.geometryWaveId, nullptr);
  blocks.Select(unit.Entry());
  ASSERT_NE(s.inputs.geometryWaveId, nullptr);
  ASSERT_NE(s.shared.messageM0, nullptr);
  EXPECT_EQ(s.inputs.geometryWaveId->Block(), entry);
  // The scratch offset, where spilling may want it, comes first, at the end of the entry code.
  const SCMachineInst* const afterEntryCode = s.inputs.scratchOffset ? s.inputs.scratchOffset : s.shared.messageM0;
  EXPECT_EQ(entryCode->Next(), afterEntryCode);
  if (s.inputs.scratchOffset) {
    EXPECT_EQ(s.inputs.scratchOffset->Next(), s.shared.messageM0);
  }
  const SCMachineInst* const clock = entry->GetLastInst();
  EXPECT_TRUE(clock->Is(Op::SMemtime)) << clock->Info().name;
  EXPECT_EQ(s.shared.messageM0->Next(), clock);
}

class ComputeFinish : public SelectorFixture {};

// The hardware loads the thread id whether the shader reads it or not.
TEST_F(ComputeFinish, TheInputCountsOnlyGrow) {
  SCSelector& s = Start();
  s.builder.sgprCount = 40;
  FinishSelection(s);
  EXPECT_EQ(s.builder.sgprCount, 40u);
  EXPECT_EQ(s.builder.vgprCount, 3u);
}

// The lanes that run are read as a pair of SGPRs while blocks are selected; at the end that pair is EXEC itself.
TEST_F(ComputeFinish, TheActiveMaskBecomesTheExecutionMask) {
  SCSelector& s = Start();
  const SCMachineInst* const active = s.GetActiveMask();
  EXPECT_EQ(active->GetDstKind(), OperandKind::Sgpr);
  FinishSelection(s);
  EXPECT_EQ(active->GetDst()->kind, OperandKind::Exec);
  EXPECT_EQ(active->GetDstRegister(), 0);
  EXPECT_EQ(active->GetDst()->size, 8u);
}

// Where the client asks for the search of what is needed to run on the machine IR, it starts from what every live
// instruction of the middle IR became, also where that is not the instruction that took its attributes. The graph
// lists those roots, once for each channel, and keeps none of them: what nothing kept reads may still be removed.
TEST_F(ComputeFinish, TheResultsOfLiveInstructionsAreListedWhereTheSearchRunsOnMachineIr) {
  SCSelector& s = Start();
  for (const bool searchesMachineIr : {false, true}) {
    compiler->Options().Set(Option::MarkNeededOnMachineIr, searchesMachineIr);
    SCInst* const root = Add(IrOp::Mov);
    root->mask = ChannelSet::Of(kX, kY);
    unit.FindOrAddInst(root);
    SCInst* const inner = Add(IrOp::Mov);
    inner->mask = ChannelSet::Of(kZ);
    SCInst* const dead = Add(IrOp::Mov);
    dead->mask = ChannelSet::Of(kX);
    dead->Clear(InstFlag::Live);
    SCMachineInst* const halves[] = {s.AtEnd().Emit(Op::VMovB32, 1), s.AtEnd().Emit(Op::VMovB32, 2)};
    s.SetResultOperand(root, halves[0]->GetDst(), kX);
    s.SetResultOperand(root, halves[1]->GetDst(), kY);
    SCMachineInst* const innerValue = s.AtEnd().Emit(Op::VMovB32, 3);
    s.SetResultOperand(inner, innerValue->GetDst(), kZ);
    SCMachineInst* const deadValue = s.AtEnd().Emit(Op::VMovB32, 4);
    s.SetResultOperand(dead, deadValue->GetDst(), kX);
    s.cfg.neededRoots.clear();
    FinishSelection(s);
    const std::vector<const SCMachineInst*> roots(s.cfg.neededRoots.begin(), s.cfg.neededRoots.end());
    for (const SCMachineInst* value : {halves[0], halves[1], innerValue}) {
      EXPECT_EQ(std::ranges::count(roots, value), searchesMachineIr ? 1 : 0);
    }
    EXPECT_EQ(std::ranges::count(roots, deadValue), 0);
    for (const SCMachineInst* value : {halves[0], halves[1], innerValue, deadValue}) EXPECT_FALSE(value->IsKept());
  }
}

}  // namespace
}  // namespace qor::sc

// What the result builder and the selector take from the declarations before the first instruction is selected.
#include "compiler/select/select_instructions.h"
#include "tests/compiler/select/selector_fixture.h"

namespace qor::sc {
namespace {

struct RingCase {
  bool usesStreams;
  bool ringInLds;
  u32 emittedStreams;                    // A bit for each.
  std::array<u32, kMaxStreams> offsets;  // In bytes.
  u32 ringSize;                          // In dwords for each lane.
};

// A geometry shader that emits at most three vertices, with eight registers in each stream that it emits to and three
// outputs in all.
class GeometryRings : public SelectorFixture, public testing::WithParamInterface<RingCase> {
 protected:
  GeometryRings() : SelectorFixture(SCStage::Geometry, 15) {
    unit.flags.Set(UnitFlag::UsesStreams, GetParam().usesStreams);
    compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds, GetParam().ringInLds);
    compiler->Options().Set(Option::AvoidGsBankConflicts);
    unit.geometry.maxOutputVertices = 3;
    SCStageState& state = compiler->Target().state;
    state.maxOutputIndex = 2;
    for (u32 stream = 0; stream < kMaxStreams; ++stream) {
      state.streams[stream].isDeclared = (GetParam().emittedStreams >> stream & 1) != 0;
      state.streams[stream].highestRegister = 7;
    }
  }
};

// Each stream takes its registers for every vertex, in stream order; one that is not declared takes no room but still
// gets the offset where it would begin.
TEST_P(GeometryRings, EachStreamBeginsWhereThoseBeforeItEnd) {
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.streamRingOffsets, GetParam().offsets);
  EXPECT_EQ(s.builder.geometry.ringSize, GetParam().ringSize);
}

INSTANTIATE_TEST_SUITE_P(Streams, GeometryRings,
                         testing::Values(RingCase{true, false, 0b0011, {0, 384, 768, 768}, 192},
                                         // An odd stride spreads the lanes over the banks of LDS.
                                         RingCase{true, true, 0b0011, {0, 384, 768, 768}, 193},
                                         RingCase{true, false, 0b0101, {0, 384, 384, 768}, 192},
                                         // Without streams, a vertex holds every output of the shader.
                                         RingCase{false, false, 0b0001, {0, 144, 144, 144}, 36},
                                         // Also that of a further stream that such a program names.
                                         RingCase{false, false, 0b0011, {0, 144, 288, 288}, 72}));

struct GroupSizeCase {
  Size3 declared;
  u32 singleSize;
  std::array<u32, 3> result;
};

class ComputeResult : public SelectorFixture, public testing::WithParamInterface<GroupSizeCase> {
 protected:
  ComputeResult() : SelectorFixture(SCStage::Compute, 16) {}
};

// The three counts reach the result as declared; where the width is 0 the single count is the width, with no height
// or depth.
TEST_P(ComputeResult, TheGroupSizeIsTheDeclaredOne) {
  unit.compute.groupSize = GetParam().declared;
  unit.compute.singleGroupSize = GetParam().singleSize;
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.builder.compute.groupSize, GetParam().result);
  EXPECT_EQ(s.cfg.groupThreadCount, 64u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComputeResult,
                         testing::Values(GroupSizeCase{{8, 8, 1}, 0, {8, 8, 1}},
                                         // Three counts hold over a single one.
                                         GroupSizeCase{{8, 8, 1}, 32, {8, 8, 1}},
                                         GroupSizeCase{{0, 0, 0}, 64, {64, 0, 0}},
                                         // A width of 0 takes the single count whatever the other two words hold.
                                         GroupSizeCase{{0, 4, 2}, 64, {64, 0, 0}}));

class RewritePermission : public SelectorFixture, public testing::WithParamInterface<bool> {
 protected:
  RewritePermission() : SelectorFixture(SCStage::Compute, 16) {}
};

// The result lets float rewrites through where the unit records that the shader allows refactoring, whatever the
// compile's own note of it says.
TEST_P(RewritePermission, FloatRewritesAreAllowedWhereTheUnitRecordsRefactoring) {
  unit.flags.Set(UnitFlag::RefactoringEnabled, GetParam());
  compiler->shader.allowsRefactoring = !GetParam();
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.builder.restrictsRewrites, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Recorded, RewritePermission, testing::Bool());

// A vertex shader that runs before a geometry shader, with outputs up to register 2 and a target that counts six.
class ExportStride : public SelectorFixture, public testing::WithParamInterface<bool> {
 protected:
  ExportStride() : SelectorFixture(SCStage::Vertex, 15) {
    compiler.chip.hardwareStage = SCHardwareStage::Export;
    compiler.chip.flags.Set(SCChipFlag::GeometryRingInLds, GetParam());
    compiler->Options().Set(Option::AvoidGsBankConflicts);
    unit.outputs.highestRegister = 2;
    compiler->Target().state.maxOutputIndex = 5;
  }
};

// Each vertex takes the registers up to the unit's highest output, an odd number of dwords where the ring is in LDS.
TEST_P(ExportStride, EachVertexTakesTheUnitsOutputRegisters) {
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.builder.vertex.exportRingStride, GetParam() ? 13u : 12u);
}

INSTANTIATE_TEST_SUITE_P(RingInLds, ExportStride, testing::Bool());

// A vertex shader that feeds a hull shader through LDS, with outputs up to register 2. Its declarations leave the
// target's count of outputs alone, as they do for every vertex shader that is not the export stage, so the count of
// the target alone would be 1.
class LocalOutputs : public SelectorFixture {
 protected:
  LocalOutputs() : SelectorFixture(SCStage::Vertex, 15) {
    compiler.chip.hardwareStage = SCHardwareStage::Local;
    unit.outputs.highestRegister = 2;
  }
};

// The hull shader reads each vertex at the stride at which the vertex shader wrote it: every register up to the
// highest output.
TEST_F(LocalOutputs, EachVertexCountsTheRegistersThatItsStrideHolds) {
  SCSelector& s = Start();
  ASSERT_EQ(s.target.GetNumOutputs(), 1u);
  SetUpStageResult(s);
  EXPECT_EQ(s.builder.vertex.localOutputCount, 3u);
}

struct MiscVectorCase {
  ChannelSet written;  // By the write of the misc vector, if there is one.
  bool pointSize;
  bool edgeFlag;
};

class MiscVectorFlags : public SelectorFixture, public testing::WithParamInterface<MiscVectorCase> {
 protected:
  MiscVectorFlags() : SelectorFixture(SCStage::Vertex, 15) {}
};

// The vertex stage word says that the misc vector carries a point size when the shader writes its x, and an edge
// flag when it writes its y.
TEST_P(MiscVectorFlags, ThePointSizeAndEdgeFlagAreTheWrittenChannelsOfTheMiscVector) {
  if (!GetParam().written.Empty()) {
    SCInst* const write = Add(IrOp::Export);
    write->mask = GetParam().written;
    unit.outputs.pointSize = write;
  }
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.builder.vertex.outputs.pointSize, GetParam().pointSize);
  EXPECT_EQ(s.builder.vertex.outputs.edgeFlag, GetParam().edgeFlag);
}

INSTANTIATE_TEST_SUITE_P(Writes, MiscVectorFlags,
                         testing::Values(MiscVectorCase{{}, false, false}, MiscVectorCase{kChannelsX, true, false},
                                         MiscVectorCase{ChannelSet::Of(kY), false, true},
                                         MiscVectorCase{kChannelsXY, true, true},
                                         MiscVectorCase{ChannelSet::Of(kZ), false, false}));

struct PixelExportCase {
  u32 goneTargets;  // Of 0 to 2, each written, those whose write is gone.
  bool exportsDepth;
  u32 colorTargets;
  u32 exportMode;
};

class PixelExports : public SelectorFixture, public testing::WithParamInterface<PixelExportCase> {
 protected:
  PixelExports() : SelectorFixture(SCStage::Pixel, 15) {}
};

// Colour targets 0 to 2 are written, some by a write that is gone: the mask names the live ones, and the export word
// counts two for each target up to the last live one, and one for a depth export. A target whose write is gone is not
// exported, so the last one written counts only while its write is live.
TEST_P(PixelExports, TheExportWordCountsTheTargetsUpToTheLastLiveOne) {
  SCStageState& state = compiler->Target().state;
  for (const u32 target : {0u, 1u, 2u}) {
    state.colorWrites[target] = Add(IrOp::Export);
    if (GetParam().goneTargets >> target & 1) state.colorWrites[target]->Remove();
  }
  if (GetParam().exportsDepth) unit.outputs.depth = Add(IrOp::Export);
  SCSelector& s = Start();
  SetUpStageResult(s);
  EXPECT_EQ(s.builder.pixel.colorTargets, GetParam().colorTargets);
  EXPECT_EQ(s.builder.pixel.exportMode, GetParam().exportMode);
}

INSTANTIATE_TEST_SUITE_P(Writes, PixelExports,
                         testing::Values(PixelExportCase{0b010, false, 0b101, 6},
                                         PixelExportCase{0b010, true, 0b101, 7},
                                         PixelExportCase{0b100, false, 0b011, 4},
                                         PixelExportCase{0b110, true, 0b001, 3}));

// What selection does to the middle IR before the first instruction is selected.
class SelectionSetUp : public SelectorFixture {
 protected:
  SCInst* AddPhi(SCBlock* block, ChannelMask mask, std::initializer_list<SCInst*> srcs) {
    SCInst* const phi = SCCreateInst(unit, IrOp::Phi);
    phi->SetDstToOwnTemp();
    phi->mask = mask;
    u32 k = 0;
    for (SCInst* const src : srcs) phi->SetSrcDef(++k, src);
    phi->numSrcs = k;
    block->AppendInst(phi);
    return phi;
  }
};

// The machine graph numbers its instructions and virtual registers afresh, whatever the counters held before.
TEST_F(SelectionSetUp, TheMachineGraphNumbersItsInstructionsAndRegistersFromZero) {
  EnterSsaForm();
  SCInst* const value = Add(IrOp::CountBits);
  value->mask = kChannelsX;
  value->SetSrcLiteral(1, IntLiteral(3));
  compiler->counters.machineInst = 100;
  compiler->counters.machineRegister.fill(50);
  SelectInstructions(compiler);
  u32 lowestId = UINT32_MAX;
  i32 lowestVgpr = INT32_MAX;
  for (const SCMachineBlock* block : compiler->Cfg().Blocks()) {
    for (const SCMachineInst* mi : block->Insts()) {
      lowestId = std::min(lowestId, mi->Id());
      for (const SCMachineOperand* dst : mi->Dsts()) {
        if (dst && dst->kind == OperandKind::VirtualVgpr) lowestVgpr = std::min(lowestVgpr, dst->reg);
      }
    }
  }
  EXPECT_EQ(lowestId, 0u);
  EXPECT_EQ(lowestVgpr, 0);
}

// A phi of two 16-bit channels shares one register when a half-precision value reaches it, directly or through other
// such phis, wherever in the block list those lie.
TEST_F(SelectionSetUp, PhisOfTwoHalvesPairThroughChainsInAnyOrder) {
  SCBlock* const later = AddBlock();
  SCInst* const half = Add(IrOp::HAdd);
  SCInst* const integer = Add(IrOp::CountBits);
  SCInst* const fromLater = AddPhi(body, kChannelsXY, {integer, integer});
  SCInst* const reader = AddPhi(body, kChannelsZW, {integer, fromLater});
  SCInst* const threeChannels = AddPhi(body, kChannelsXYZ, {half, half});
  SCInst* const noHalf = AddPhi(body, kChannelsZW, {integer, integer});
  SCInst* const direct = AddPhi(later, kChannelsXY, {integer, half});
  fromLater->SetSrcDef(2, direct);
  // A dead phi is no link of a chain.
  SCInst* const dead = AddPhi(later, kChannelsXY, {half, half});
  dead->Clear(InstFlag::Live);
  SCInst* const behindDead = AddPhi(later, kChannelsZW, {integer, dead});

  MarkPairedPhis(unit);
  EXPECT_TRUE(direct->Phi().isPaired);
  EXPECT_TRUE(fromLater->Phi().isPaired);
  EXPECT_TRUE(reader->Phi().isPaired);
  EXPECT_FALSE(threeChannels->Phi().isPaired);
  EXPECT_FALSE(noHalf->Phi().isPaired);
  EXPECT_FALSE(dead->Phi().isPaired);
  EXPECT_FALSE(behindDead->Phi().isPaired);
}

// The hardware loads the enabled inputs one after another into the first VGPRs: two for each pair of barycentrics,
// three for the pull model's, one for each of the rest. Without barycentrics it hangs, so one pair is always enabled.
class PixelInputLayouts : public SelectorFixture {
 protected:
  PixelInputLayouts() : SelectorFixture(SCStage::Pixel, 15) {}
};

// A pixel shader runs the helper lanes of its quads only where it takes derivatives, and a derivative in the last block
// keeps them in every block that holds instructions, those before it included.
TEST_F(PixelInputLayouts, HelperLanesRunInEveryBlockOnlyForADerivativeInAnyOfThem) {
  SCBlock* const empty = unit.NewBlock<SCAnyBlock>();
  SCBlock* const full = unit.NewBlock<SCAnyBlock>();
  for (SCBlock* const block : {empty, full}) unit.InsertBlockBefore(unit.Exit(), block);
  full->AppendInst(SCCreateInst(unit, IrOp::CountBits));
  for (const bool hasDerivative : {false, true}) {
    SCSelector& s = StartWithoutGraph();
    const BlockPrePass prePass = hasDerivative ? [](SCSelector& s, SCBlock* block) {
      if (block->IsExit()) s.builder.pixel.needsWholeQuads = true;
    } : BlockPrePass(nullptr);
    const SCArenaVector<SCMachineBlock*> anyBlocks = MakeMachineBlocks(s, prePass);
    ASSERT_EQ(std::vector<SCMachineBlock*>(anyBlocks.begin(), anyBlocks.end()), std::vector{s.BlockOf(full)});
    EXPECT_TRUE(s.BlockOf(full)->flags.Has(MachineBlockFlag::WholeQuad));
    LeaveWholeQuadsWhereNeeded(s, anyBlocks);
    EXPECT_EQ(s.BlockOf(full)->flags.Has(MachineBlockFlag::WholeQuad), hasDerivative);
    EXPECT_FALSE(s.BlockOf(empty)->flags.Has(MachineBlockFlag::WholeQuad));
  }
}

TEST_F(PixelInputLayouts, FollowOneAnotherInTheFirstVgprs) {
  using enum PixelInputSlot;
  struct Case {
    std::vector<PixelInputSlot> enabled;
    std::vector<std::pair<PixelInputSlot, i32>> firstVgprs;
    u32 vgprs;
  };
  const Case cases[] = {
      {{PerspectiveSample, PullModel}, {{PerspectiveSample, 0}, {PullModel, 2}, {PerspectiveCenter, -1}}, 5},
      {{PositionX, FrontFace}, {{PerspectiveCenter, 0}, {PositionX, 2}, {FrontFace, 3}, {PositionY, -1}}, 4},
      {{LinearCentroid, LineStipple}, {{LinearCentroid, 0}, {LineStipple, 2}, {PerspectiveCenter, -1}}, 3},
  };
  for (const Case& c : cases) {
    SCSelector& s = Start();
    for (const PixelInputSlot slot : c.enabled) s.builder.pixel.Enable(slot);
    PrepareBlockForSelection(s, body);
    LayOutPixelInputs(s);
    for (const auto& [slot, first] : c.firstVgprs) EXPECT_EQ(s.pixelInputs.firstVgpr[u32(slot)], first);
    EXPECT_EQ(s.builder.vgprCount, c.vgprs);
  }
}

// Each channel of a declared pixel input asks the hardware for what its usage names: the window position's channel at
// the place that the interpolation names, a hardware value, or an interpolated parameter at the declaration's
// register. A run per sample is asked for by a position at the samples, by the sample index and by barycentrics at the
// samples.
TEST_F(PixelInputLayouts, EachUsageOfAChannelAsksForItsInput) {
  using enum PixelInputSlot;
  using U = ChannelUsage;
  constexpr InterpolationFlags kCenter{.atCenter = true}, kCentroid{}, kSample{.atCenter = true, .atSample = true};
  struct Case {
    ChannelUsage usage;
    InterpolationFlags interpolation;
    std::optional<PixelInputSlot> slot;  // Enabled for channel y; the position's is that channel's.
    bool perSample = false;
    PositionLocation location = PositionLocation::Center;
    i32 fog = -1, highest = -1;
    bool generatesParams = false;
  };
  const Case cases[] = {
      {U::Position, kCenter, PositionY},
      {U::WindowPosition, kCentroid, PositionY, false, PositionLocation::Centroid},
      {U::Position, kSample, PositionY, true, PositionLocation::Sample},
      {U::Fog, kCenter, std::nullopt, false, PositionLocation::Center, 7},
      {U::Coverage, kCenter, Coverage},
      {U::Face, kCenter, FrontFace},
      {U::FrontFace, kCenter, FrontFace},
      {U::SampleIndex, kCenter, Ancillary, true},
      {U::PrimitiveCoord, kCenter, std::nullopt, false, PositionLocation::Center, -1, -1, true},
      {U::PrimitiveType, kCenter, Ancillary},
      {U::Ap, kCenter, Ancillary},
      {U::LineStipple, kCenter, LineStipple},
      {U::Generic, kCenter, std::nullopt, false, PositionLocation::Center, -1, 7},
      {U::Color, kCentroid, std::nullopt, false, PositionLocation::Center, -1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << u32(c.usage));
    SCSelector& s = Start();
    SCInst* const input = Add(IrOp::PixelInput);
    input->mask = ChannelSet::Of(kY);
    input->Dst().regNum = 7;
    input->Io().interpolation = c.interpolation;
    input->Io().channels[kY].usage = c.usage;
    PrepareBlockForSelection(s, body);
    const SCPixelStageInfo& pixel = s.builder.pixel;
    const u32 hardwareInputs = pixel.enabledInputs & ~LowMask(u32(LineStipple));
    EXPECT_EQ(hardwareInputs, c.slot ? 1u << u32(*c.slot) : 0u);
    EXPECT_EQ(pixel.runsPerSample, c.perSample);
    EXPECT_EQ(pixel.positionLocation, c.location);
    EXPECT_EQ(pixel.fogInput, c.fog);
    EXPECT_EQ(pixel.highestInterpolatedInput, c.highest);
    EXPECT_EQ(pixel.generatesParams, c.generatesParams);
    body->EraseInst(input);
  }

  // Barycentrics of each mode enable their own pair, or the pull model's three; those at the samples run per sample.
  const std::pair<InterpolationMode, PixelInputSlot> modes[] = {
      {InterpolationMode::PerspectiveSample, PerspectiveSample},
      {InterpolationMode::PerspectiveCenter, PerspectiveCenter},
      {InterpolationMode::PerspectiveCentroid, PerspectiveCentroid},
      {InterpolationMode::LinearSample, LinearSample},
      {InterpolationMode::LinearCenter, LinearCenter},
      {InterpolationMode::LinearCentroid, LinearCentroid},
      {InterpolationMode::PullModel, PullModel},
  };
  for (const auto& [mode, slot] : modes) {
    SCOPED_TRACE(testing::Message() << "mode " << u32(mode));
    SCSelector& s = Start();
    SCInst* const barycentrics = Add(IrOp::PixelInput);
    barycentrics->mask = kChannelsXY;
    barycentrics->Io().declaredType = RegType::Barycentric;
    barycentrics->Io().index = ToUnderlying(mode);
    for (const u32 c : kAllChannels) barycentrics->Io().channels[c].usage = U::Generic;
    PrepareBlockForSelection(s, body);
    EXPECT_EQ(s.builder.pixel.enabledInputs, 1u << u32(slot));
    EXPECT_EQ(s.builder.pixel.runsPerSample, slot == PerspectiveSample || slot == LinearSample);
    body->EraseInst(barycentrics);
  }
}

// Each block is looked at as it is prepared: one that leaves the shader without barycentrics enables the centre's,
// which a later block's own barycentrics do not take back.
TEST_F(PixelInputLayouts, ABlockWithoutBarycentricsBeforeOthersEnablesTheCentre) {
  using enum PixelInputSlot;
  SCSelector& s = Start();
  PrepareBlockForSelection(s, body);
  s.builder.pixel.Enable(LinearCenter);
  PrepareBlockForSelection(s, body);
  LayOutPixelInputs(s);
  EXPECT_EQ(s.pixelInputs.firstVgpr[u32(PerspectiveCenter)], 0);
  EXPECT_EQ(s.pixelInputs.firstVgpr[u32(LinearCenter)], 2);
}

// The channels of every declaration are looked at; those of barycentrics name no interpolated input.
TEST_F(PixelInputLayouts, BarycentricsEnableTheirSlotAndNoInterpolatedInput) {
  using enum PixelInputSlot;
  SCSelector& s = Start();
  SCInst* const barycentrics = Add(IrOp::PixelInput);
  barycentrics->mask = kChannelsXY;
  barycentrics->Dst().regNum = 5;
  barycentrics->Io().declaredType = RegType::Barycentric;
  barycentrics->Io().index = ToUnderlying(InterpolationMode::PerspectiveSample);
  for (const u32 c : kAllChannels) barycentrics->Io().channels[c].usage = ChannelUsage::Generic;
  barycentrics->Io().channels[kY].usage = ChannelUsage::LineStipple;
  PrepareBlockForSelection(s, body);
  EXPECT_TRUE(s.builder.pixel.IsEnabled(PerspectiveSample));
  EXPECT_TRUE(s.builder.pixel.runsPerSample);
  EXPECT_TRUE(s.builder.pixel.IsEnabled(LineStipple));
  EXPECT_EQ(s.builder.pixel.highestInterpolatedInput, -1);

  barycentrics->Io().declaredType = RegType::StageIo;
  PrepareBlockForSelection(s, body);
  EXPECT_EQ(s.builder.pixel.highestInterpolatedInput, 5);
}

// An output that a loop index selects is written by a move, from a temporary that the computation writes: also where
// the computation picks a second result of another instruction.
TEST_F(SelectionSetUp, AnOutputIndexedByTheLoopIsWrittenByAMove) {
  for (const IrOp op : {IrOp::IAdd, IrOp::SecondaryResult}) {
    SCOPED_TRACE(InfoOf(op).name);
    SCSelector& s = Start();
    SCInst* const sum = Add(op, {AddValue(), AddValue()});
    sum->SetOperandReg(0, RegType::OutputLoopIndexed, 2);
    PrepareBlockForSelection(s, body);

    EXPECT_TRUE(sum->Is(IrOp::Mov));
    EXPECT_EQ(sum->DstType(), RegType::OutputLoopIndexed);
    const SCInst* const computation = sum->GetSrcDef(1);
    ASSERT_TRUE(computation && computation->Is(op));
    EXPECT_EQ(computation->DstType(), RegType::Temp);
    EXPECT_EQ(computation->Next(), sum);
  }
}

// A clamped memory access gives its result to a move that clamps it, which the users read; the access writes a
// temporary. Where the result is an output that a loop index selects, the move writes that output, so the output is
// clamped too.
TEST_F(SelectionSetUp, AClampedAccessHandsItsResultToAMoveThatClampsIt) {
  SCSelector& s = Start();
  SCInst* const read = Add(IrOp::LdsRead, {AddValue()});
  read->Set(InstFlag::Clamp);
  read->SetOperandReg(0, RegType::OutputLoopIndexed, 2);
  SCInst* const user = Add(IrOp::Mov, {read});
  PrepareBlockForSelection(s, body);

  EXPECT_TRUE(read->Is(IrOp::Mov));
  EXPECT_TRUE(read->Has(InstFlag::Clamp));
  EXPECT_EQ(read->DstType(), RegType::OutputLoopIndexed);
  EXPECT_EQ(read->Dst().regNum, 2);
  EXPECT_EQ(user->GetSrcDef(1), read);
  const SCInst* const access = read->GetSrcDef(1);
  ASSERT_TRUE(access && access->Is(IrOp::LdsRead));
  EXPECT_FALSE(access->Has(InstFlag::Clamp));
  EXPECT_EQ(access->DstType(), RegType::Temp);
  EXPECT_EQ(access->Next(), read);
}

// What an instruction's machine result was is forgotten before the block is selected, for the whole result and for
// each channel.
TEST_F(SelectionSetUp, PreparingABlockForgetsTheMachineResultsOfItsInstructions) {
  SCSelector& s = Start();
  SCInst* const sum = Add(IrOp::IAdd, {AddValue(), AddValue()});
  SCInst* const product = Add(IrOp::IMul, {AddValue(), AddValue()});
  SCMachineOperand* const operand = s.AtEnd().Emit(MachineOp::VMovB32, 0u)->GetDst();
  s.SetResultOperand(sum, operand);
  s.SetResultOperand(product, operand, kY);
  PrepareBlockForSelection(s, body);
  EXPECT_FALSE(s.HasWholeResult(sum));
  EXPECT_EQ(s.ResultOperand(product, kY), nullptr);
}

// A count of lower lanes reads the active mask in place of a ballot only; one whose mask is a register that no
// instruction defines stays as it is.
TEST_F(SelectionSetUp, ACountOfLowerLanesOfAMaskThatNoInstructionDefinesStaysAsItIs) {
  SCSelector& s = Start();
  SCInst* const count = Add(IrOp::CountLowerLanes);
  count->SetOperandReg(1, RegType::ActiveMask, 0);
  count->numSrcs = 1;
  SCInst* const ofValue = Add(IrOp::CountLowerLanes, {AddValue()});
  PrepareBlockForSelection(s, body);
  EXPECT_EQ(count->GetSrcDef(1), nullptr);
  EXPECT_EQ(count->GetSrcType(1), RegType::ActiveMask);
  EXPECT_TRUE(ofValue->GetSrcDef(1)->Is(IrOp::Undefined));
}

// A write to a view of the scalar cache's kind is prepared like a write to any other view, whether the record or the
// instruction itself describes it.
TEST_F(SelectionSetUp, AWriteToAUniformViewIsPreparedLikeAnyOther) {
  SCSelector& s = Start();
  for (const bool isCarried : {false, true}) {
    for (const ResourceStorage storage : {ResourceStorage::Global, ResourceStorage::Uniform}) {
      unit.uavs.At(1).storage = isCarried ? ResourceStorage::Global : storage;
      SCInst* const store = Add(IrOp::UavStore, {AddValue(), AddValue()});
      if (isCarried) {
        store->Uav().isIndexed = true;
        store->Uav().description.storage = storage;
      }
      store->SetResourceSlot(1);
      EXPECT_EQ(store->GetUavDescription().storage, storage);
      EXPECT_EQ(compiler->Try([&] { PrepareBlockForSelection(s, body); }), SCError::None) << compiler->LastFailure();
      body->DetachInst(store);
    }
  }
}

}  // namespace
}  // namespace qor::sc

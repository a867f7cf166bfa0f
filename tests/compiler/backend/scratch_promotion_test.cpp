// The decisions of scratch-array promotion, on machine IR written by hand. What the rewritten code computes is shown
// by the jobs, which index local arrays in every way at several register limits.
#include <gmock/gmock.h>

#include "compiler/backend/passes/scratch_promotion.h"
#include "compiler/backend/passes/scratch_promotion_pass.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;

// A machine program whose compile gathers its results, the scratch segments among them.
struct ResultsProgram : test::MachineIrFixture {
  ResultsProgram() { compiler->shader.builder = &results; }

  SCShaderResultBuilder results{compiler};
};

struct ScratchPromotion : testing::Test, ResultsProgram {
  SCMachineInst* Token() { return Input(MachineReg::Of(OperandKind::ScratchToken, 0)); }

  SCMachineInst* Load(MachineOp opcode, SCMachineInst* token) {
    return b.EmitTo(MachineReg::Vgpr(1), opcode, address, offset, descriptor, 0, token);
  }
  SCMachineInst* Store(SCMachineInst* token) {
    return AtByteOffset(b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword, address, offset,
                                 address, descriptor, 0, token));
  }

  // On the registers that assignment would have given them.
  SCMachineInst* address = Input(MachineReg::Vgpr(0));
  SCMachineInst* offset = Input(MachineReg::Sgpr(0));
  SCMachineInst* descriptor = Input(MachineReg::Sgpr(4, 16));
};

TEST_F(ScratchPromotion, WholeShaderCheckAsksForTheScratchEndInVgprs) {
  struct Case {
    const char* what;
    MachineOp load;
    bool readsM0, returnsToken, memoryBound;
    bool result;
    u32 sgprs, vgprs;
  };
  for (const Case& c : {
           Case{"dword accesses", BufferLoadDword, false, false, false, true, 7, 11},
           Case{"M0 is used", BufferLoadDword, true, false, false, true, 8, 11},
           Case{"a short load", BufferLoadUshort, false, false, false, false, 0, 0},
           Case{"a return takes the token", BufferLoadDword, false, true, false, true, 7, 11},
           Case{"other vector memory", BufferLoadDword, false, false, true, true, 0, 0},
       }) {
    ResultsProgram fixture;
    fixture.results.AddScratchSegment(10, 1);
    SCMachineInst* const token = fixture.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const lane = fixture.Input();
    SCMachineInst* const stored = AtByteOffset(
        fixture.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword, lane, 0, lane, 0, 0, token));
    fixture.b.Emit(c.load, lane, 0, 0, 0, stored);
    if (c.readsM0) fixture.b.EmitTo(kM0Reg, SMovB32, 0);
    if (c.returnsToken) fixture.b.EmitVoid(RetValues, stored);
    for (u32 i = 0; c.memoryBound && i < 4; ++i) AtByteOffset(fixture.b.Emit(BufferLoadDword, lane, 0, 0, 0));

    u32 sgprs = 99, vgprs = 99;
    EXPECT_EQ(CanReplaceScratchByVgprs(fixture.compiler, sgprs, vgprs), c.result) << c.what;
    EXPECT_EQ(sgprs, c.sgprs) << c.what;
    EXPECT_EQ(vgprs, c.vgprs) << c.what;
  }
}

TEST_F(ScratchPromotion, WholeShaderCheckRefusesAShaderWithoutScratch) {
  u32 sgprs = 99, vgprs = 99;
  EXPECT_FALSE(CanReplaceScratchByVgprs(compiler, sgprs, vgprs));
  results.AddScratchSegment(0, 1);
  EXPECT_FALSE(CanReplaceScratchByVgprs(compiler, sgprs, vgprs));
  EXPECT_EQ(sgprs + vgprs, 0u);
}

// The SGPRs of the rewrite lie above those in use, with the pairs aligned. A VGPR goes to the index of the indexed
// moves when there are any, else to the select chain that cannot build its result in its load's destination.
TEST_F(ScratchPromotion, RegistersOfTheRewriteFollowTheKindsOfIndex) {
  struct Case {
    bool allUniform, noneUniform, indexedMoves, chainSelects;
    u32 index, readLane, m0Save, pairA, pairB, mask;
    i32 vgprIndex, vgprSelect;
  };
  constexpr u32 kNone = SCScratchArrayPromotion::kNone;
  for (const Case& c : {
           Case{false, false, true, true, 11, 12, 13, 14, 16, 18, 21, -1},
           Case{false, true, true, false, 11, kNone, 18, 12, 14, 16, 21, -1},
           Case{false, true, false, true, 11, kNone, 18, 12, 14, 16, -1, 21},
           Case{false, true, false, false, 11, kNone, 18, 12, 14, 16, -1, -1},
           Case{true, false, false, false, 11, 14, 15, kNone, kNone, 12, -1, -1},
       }) {
    SCScratchArrayPromotion pass(cfg);
    pass.sgprHigh = 10;
    pass.vgprHigh = 20;
    pass.sgprBudget = pass.vgprBudget = 100;
    pass.allIndicesUniform = c.allUniform;
    pass.noIndexUniform = c.noneUniform;
    pass.perLaneIndexedMoves = c.indexedMoves;
    pass.perLaneChainSelects = c.chainSelects;
    ASSERT_TRUE(pass.LayOutRegisters());
    EXPECT_EQ(pass.sgprIndex, c.index);
    EXPECT_EQ(pass.sgprReadLane, c.readLane);
    EXPECT_EQ(pass.sgprM0Save, c.m0Save);
    EXPECT_EQ(pass.sgprPairA, c.pairA);
    EXPECT_EQ(pass.sgprPairB, c.pairB);
    EXPECT_EQ(pass.sgprMaskPair, c.mask);
    EXPECT_EQ(pass.vgprIndex, c.vgprIndex);
    EXPECT_EQ(pass.vgprSelect, c.vgprSelect);
  }
}

TEST_F(ScratchPromotion, LayoutFailsWhenTheBudgetsAreReached) {
  SCScratchArrayPromotion pass(cfg);
  pass.sgprHigh = 10;
  pass.sgprBudget = 19;  // The mixed layout's last SGPR is 19.
  pass.allIndicesUniform = pass.noIndexUniform = false;
  pass.perLaneIndexedMoves = true;
  EXPECT_FALSE(pass.LayOutRegisters());

  SCScratchArrayPromotion uniform(cfg);
  uniform.vgprHigh = 30;
  uniform.vgprBudget = 30;  // No VGPR is taken for a uniform index, but none may be over the budget either.
  EXPECT_FALSE(uniform.LayOutRegisters());
}

// The more of its time a shader spends in vector memory, the more waves it keeps to hide the latency: shares above 10,
// 7.5 and 5 per cent of the weighted cycles let the promotion take the occupancy down to 4, 3 and 2 waves.
TEST_F(ScratchPromotion, OccupancyDropsOnlyAsFarAsMemoryTimeAllows) {
  struct Case {
    const char* what;
    double vmem, smem, other, saved;
    u32 wavesAfter;
    u32 target;
  };
  constexpr u32 kWavesNow = 8;
  for (const Case& c : {
           Case{"12% vector memory, 3 waves after", 12, 0, 0, 0, 3, kWavesNow},
           Case{"12% vector memory, 4 waves after", 12, 0, 0, 0, 4, 4},
           Case{"8% vector memory, 3 waves after", 8, 0, 0, 0, 3, 3},
           Case{"8% vector memory, 2 waves after", 8, 0, 0, 0, 2, kWavesNow},
           Case{"6% vector memory, 2 waves after", 6, 0, 0, 0, 2, 2},
           Case{"6% vector memory, 1 wave after", 6, 0, 0, 0, 1, kWavesNow},
           Case{"6% scalar memory, 1 wave after", 0, 6, 0, 0, 1, kWavesNow},
           Case{"exactly 10% is not above it", 10, 0, 0, 0, 3, 3},
           Case{"5% of each, 1 wave after, other above saved", 5, 5, 30, 20, 1, kWavesNow},
           Case{"5% of each, 1 wave after, other below saved", 5, 5, 20, 30, 1, 1},
           Case{"little memory, 2 waves after", 1, 1, 30, 20, 2, 2},
       }) {
    SCScratchArrayPromotion pass(cfg);
    pass.totalCycles = 100;
    pass.vmemCycles = c.vmem;
    pass.smemCycles = c.smem;
    pass.otherCycles = c.other;
    pass.savedCycles = c.saved;
    EXPECT_EQ(pass.TargetWaves(kWavesNow, c.wavesAfter), c.target) << c.what;
  }
}

TEST_F(ScratchPromotion, CandidatesAreSortedSmallAndLittleIndexedFirst) {
  SCScratchArrayPromotion pass(cfg);
  const auto add = [&](u32 segment, u32 dwords, u32 dynamicWeight, u32 staticWeight, bool promotable) {
    SCScratchCandidate* const candidate = pass.GetCandidate(segment);
    candidate->dwords = dwords;
    candidate->dynamicWeight = dynamicWeight;
    candidate->staticWeight = staticWeight;
    candidate->promotable = promotable;
  };
  add(0, 8, 0, 1, false);
  add(1, 16, 0, 1, true);
  add(2, 8, 10, 1, true);
  add(3, 8, 1, 5, true);
  add(4, 8, 1, 50, true);
  add(5, 4, 0, 0, false);
  EXPECT_EQ(pass.GetCandidate(4)->segment, 4u);
  EXPECT_EQ(pass.candidates.size(), 6u);
  pass.SortCandidates();
  std::vector<u32> segments;
  for (const SCScratchCandidate* candidate : pass.candidates) segments.push_back(candidate->segment);
  EXPECT_THAT(segments, testing::ElementsAre(4, 3, 2, 1, 0, 5));
}

// A segment whose index lies past the segment list has no room, so it is never promoted. The registers in use are the
// highest that the program names, the descriptor's s[4:7] and v0 here.
TEST_F(ScratchPromotion, CandidatesTakeTheirSizeFromTheSegment) {
  results.AddScratchSegment(3, 4);
  results.AddScratchSegment(2, 1);
  SCScratchArrayPromotion pass(cfg);
  SCScratchCandidate* const first = pass.GetCandidate(0);
  EXPECT_EQ(first->dwords, 12u);
  EXPECT_EQ(pass.GetCandidate(1)->segmentOffset, 12u);
  EXPECT_EQ(pass.GetCandidate(1)->dwords, 2u);
  // A segment past the list covers nothing, so no access falls inside it.
  EXPECT_EQ(pass.GetCandidate(7)->segmentOffset, 0u);
  EXPECT_EQ(pass.GetCandidate(7)->dwords, 0u);
  EXPECT_EQ(pass.GetCandidate(0), first);
  EXPECT_EQ(pass.candidates.size(), 3u);
  EXPECT_EQ(pass.sgprHigh, 7);
  EXPECT_EQ(pass.vgprHigh, 0);
}

// Each access weighs 10 to the depth of its loop: two at constant offsets two loops deep weigh 100 each. A call
// that reads and writes a token is recorded for each, and its segment stays in memory.
TEST_F(ScratchPromotion, AccessesWeighByLoopDepthAndACallIsRecordedTwice) {
  results.AddScratchSegment(4, 1);
  results.AddScratchSegment(4, 1);
  SCMachineInst* const token = Token();
  SCMachineInst* const callToken = Input(MachineReg::Of(OperandKind::ScratchToken, 1));
  SCMachineBlock* const body = NewBlock();
  entry->RemoveEdge(exit);
  entry->AddEdge(body);
  body->AddEdge(body);
  body->AddEdge(exit);
  auto* const loop = cfg.NewRegion<SCLoopRegion>(body, exit, body);
  loop->parent = function;
  loop->depth = 2;
  body->region = loop;

  b = MachineBuilder::AtEnd(body);
  SCMachineInst* const store = Store(token);
  SCMachineInst* const load = Load(BufferLoadDword, store);
  for (SCMachineInst* access : {store, load}) access->Cast<SCMachineInstBuffer>().offen = false;
  SCMachineInst* const call = b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 1), Call, exit, callToken);

  SCScratchArrayPromotion pass(cfg);
  pass.Analyse();
  EXPECT_EQ(pass.GetCandidate(0)->staticWeight, 200u);
  EXPECT_EQ(pass.GetCandidate(0)->dynamicWeight, 0u);
  EXPECT_TRUE(pass.GetCandidate(0)->promotable);
  EXPECT_EQ(std::ranges::count(pass.accesses, call), 2);
  EXPECT_FALSE(pass.GetCandidate(1)->promotable);
}

// Tokens that only join and start states touch no memory: the shader needs no scratch.
TEST_F(ScratchPromotion, TokensWithoutAccessesLeaveNoScratch) {
  results.AddScratchSegment(4, 1);
  SCMachineInst* const token = Token();
  b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), Merge, token)->SetKept();
  PromoteScratchArrays(cfg);
  EXPECT_TRUE(results.scratchSegments.empty());
}

// Nothing touches scratch, and no access leads to the set-up that assignment made: the set-up, its inputs and the
// segments go all the same, unless something still reads the set-up.
TEST_F(ScratchPromotion, ASetUpThatNoAccessReadsGoesWithTheSegments) {
  for (const bool read : {false, true}) {
    ResultsProgram p;
    p.results.AddScratchSegment(4, 1);
    SCMachineInst* const token = p.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    p.b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), Merge, token)->SetKept();
    SCMachineInst* const descriptor = p.Input(MachineReg::Sgpr(4, 16));
    SCMachineInst* const offset = p.Input(MachineReg::Sgpr(0));
    p.cfg.SetScratchDescriptorInput(descriptor);
    p.cfg.SetScratchOffsetInput(offset);
    SCMachineInst* const setup = p.b.EmitVoid(Merge, descriptor, offset);
    setup->SetDst(0, OperandKind::Sgpr, 8, 16);
    setup->SetDst(1, OperandKind::Sgpr, 12, 4);
    if (read) p.b.EmitTo(MachineReg::Sgpr(20), SMovB32, setup)->SetKept();

    PromoteScratchArrays(p.cfg);
    EXPECT_EQ(p.results.scratchSegments.empty(), !read) << read;
    EXPECT_EQ(setup->IsLinked(), read) << read;
    EXPECT_EQ(p.cfg.scratchDescriptorInput == nullptr, !read) << read;
    EXPECT_EQ(p.cfg.HoldsOperand(descriptor), read);
    EXPECT_EQ(p.cfg.HoldsOperand(offset), read);
  }
}

// A scratch load whose address is all constant goes once promoted: its issue and the latency that its reader waits
// for are the cycles saved. Another memory load stays, and its reader waits for it either way.
TEST_F(ScratchPromotion, TheCyclesSavedAreTheIssueAndWaitOfScratchLoadsThatGo) {
  for (const bool fromScratch : {true, false}) {
    ResultsProgram f;
    f.results.AddScratchSegment(4, 1);
    SCMachineInst* const lane = f.Input(MachineReg::Vgpr(0));
    SCMachineInst* const token = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const load =
        fromScratch ? AtByteOffset(f.b.EmitTo(MachineReg::Vgpr(1), BufferLoadDword, lane, 0, 0, 0, token))
                    : AtByteOffset(f.b.EmitTo(MachineReg::Vgpr(1), BufferLoadDword, lane, 0, 0, 0));
    load->Cast<SCMachineInstBuffer>().offen = !fromScratch;
    f.b.EmitTo(MachineReg::Vgpr(2), VAddU32, load, 1)->SetKept();

    SCScratchArrayPromotion pass(f.cfg);
    pass.Analyse();
    EXPECT_EQ(pass.savedCycles, fromScratch ? double(load->Info().cost + 80) : 0.0) << fromScratch;
  }
}

// An LDS result is ready 5 cycles after its issue, a GDS one 12, in both timelines: a reader of one and of a scratch
// load that goes waits for the scratch load alone, or for the LDS access once the scratch load has gone.
TEST_F(ScratchPromotion, LdsAndGdsResultsAreReadyFiveAndTwelveCyclesAfterTheirIssue) {
  for (const auto& [gds, latency] : {std::pair{false, 5u}, {true, 12u}}) {
    ResultsProgram f;
    f.results.AddScratchSegment(4, 1);
    SCMachineInst* const lane = f.Input(MachineReg::Vgpr(0));
    SCMachineInst* const token = f.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const shared = f.b.EmitTo(MachineReg::Vgpr(3), DsReadB32, lane);
    shared->Cast<SCMachineInstDs>().gds = gds;
    SCMachineInst* const load = AtByteOffset(f.b.EmitTo(MachineReg::Vgpr(1), BufferLoadDword, lane, 0, 0, 0, token));
    load->Cast<SCMachineInstBuffer>().offen = false;
    f.b.EmitTo(MachineReg::Vgpr(2), VAddU32, load, shared)->SetKept();

    SCScratchArrayPromotion pass(f.cfg);
    pass.Analyse();
    EXPECT_EQ(pass.savedCycles, double(load->Info().cost + 80 - latency)) << gds;
  }
}

// Beyond its issue, a transfer of control costs 4 cycles of the work that promotion does not take away: a branch, or a
// fence at which the group's waves meet; a fence that only orders memory costs its issue.
TEST_F(ScratchPromotion, ATransferOfControlCostsFourCyclesBeyondItsIssue) {
  for (const auto& [opcode, barrier, extra] : {std::tuple{SBranch, false, 4.0},
                                               {SCbranchScc1, false, 4.0},
                                               {Fence, true, 4.0},
                                               {Fence, false, 0.0},
                                               {SNop, false, 0.0}}) {
    ResultsProgram f;
    SCMachineInst* const inst = f.b.EmitVoid(opcode);
    if (SCMachineInstFence* const fence = inst->As<SCMachineInstFence>()) fence->barrier = barrier;
    SCScratchArrayPromotion pass(f.cfg);
    pass.Analyse();
    EXPECT_EQ(pass.otherCycles, inst->Info().cost + extra) << inst->Info().name << " " << barrier;
  }
}

// M0 is live above an instruction that reads it, even where that instruction writes it too, and dead above one that
// only writes it. Liveness crosses into the blocks after.
TEST_F(ScratchPromotion, AnInstructionThatReadsAndWritesM0KeepsItLiveAbove) {
  for (const bool reads : {true, false}) {
    ResultsProgram f;
    SCMachineInst* const before = f.b.Emit(VMovB32, 1);
    before->SetKept();
    SCMachineBlock* const next = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(next);
    next->AddEdge(f.exit);
    MachineBuilder nb = MachineBuilder::AtEnd(next);
    SCMachineInst* const user =
        reads ? nb.EmitTo(kM0Reg, SAddU32, MachineSrc(kM0Reg), 1) : nb.EmitTo(kM0Reg, SMovB32, 1);
    user->SetKept();

    SCScratchArrayPromotion pass(f.cfg);
    pass.Analyse();
    EXPECT_EQ(pass.IsM0LiveAfter(before), reads);
    EXPECT_TRUE(pass.m0Seen);
  }
}

// What the loop's header reads at its start is live all round the loop: the walk goes back to the footer once the
// header's live-in changes.
TEST_F(ScratchPromotion, M0ThatALoopHeaderReadsIsLiveAllRoundTheLoop) {
  SCMachineBlock* const header = NewBlock();
  SCMachineBlock* const body = NewBlock();
  SCMachineBlock* const footer = NewBlock();
  SCMachineBlock* const after = NewBlock();
  entry->RemoveEdge(exit);
  for (auto [from, to] :
       {std::pair{entry, header}, {header, body}, {header, after}, {body, footer}, {footer, header}, {after, exit}}) {
    from->AddEdge(to);
  }
  auto* const loop = cfg.NewRegion<SCLoopRegion>(header, after, footer);
  loop->parent = function;
  loop->depth = 1;
  for (SCMachineBlock* block : {header, body, footer}) block->region = loop;
  MachineBuilder::AtEnd(header).Emit(SAddU32, MachineSrc(kM0Reg), 1)->SetKept();
  SCMachineInst* const inBody = MachineBuilder::AtEnd(body).Emit(VMovB32, 1);
  inBody->SetKept();
  MachineBuilder::AtEnd(footer).Emit(VMovB32, 2)->SetKept();

  SCScratchArrayPromotion pass(cfg);
  pass.Analyse();
  EXPECT_TRUE(pass.IsM0LiveAfter(inBody));
  EXPECT_TRUE(SCScratchArrayPromotion::BlockInfoOf(footer)->m0LiveIn);
  EXPECT_GT(SCScratchArrayPromotion::BlockInfoOf(footer)->visits, 1u);
}

TEST_F(ScratchPromotion, ConstantOffsetsBecomeMovesOfTupleRegisters) {
  results.AddScratchSegment(4, 1);
  SCMachineInst* const token = Token();
  SCMachineInst* const store = Store(token);
  SCMachineInst* const load = Load(BufferLoadDword, store);
  for (SCMachineInst* access : {store, load}) {
    access->Cast<SCMachineInstBuffer>().offen = false;
    access->Cast<SCMachineInstBuffer>().offset = 8;
  }
  SCMachineInst* const reader = b.Emit(VAddU32, load, 1);
  reader->SetKept();

  ASSERT_TRUE(PromoteScratchArrays(cfg));
  // The array is dwords 0 to 2 only, of which the load reads the last: that one takes v2, and the load reads back
  // what the store wrote there.
  const SCMachineInst* const move = reader->GetSrcDef(0);
  ASSERT_TRUE(move && move->Is(VMovB32));
  EXPECT_EQ(move->GetSrcSlot(0).FirstReg(), 2);
  EXPECT_EQ(move->GetSrcSlot(0).size, 4);
  EXPECT_EQ(results.vgprCount, 3u);
  EXPECT_FALSE(store->IsLinked());
  EXPECT_FALSE(load->IsLinked());
  EXPECT_TRUE(results.scratchSegments.empty());
}

// An address that a move of a constant gives is a constant offset; one at or past the array's end names its first
// element, where the load at offset 0 then finds what was stored.
TEST_F(ScratchPromotion, AConstantOffsetPastTheArrayNamesItsFirstElement) {
  results.AddScratchSegment(4, 1);
  SCMachineInst* const token = Token();
  SCMachineInst* const past = b.EmitTo(MachineReg::Vgpr(2), VMovB32, 16);
  SCMachineInst* const store = AtByteOffset(b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword,
                                                     past, offset, address, descriptor, 0, token));
  SCMachineInst* const load = Load(BufferLoadDword, store);
  load->Cast<SCMachineInstBuffer>().offen = false;
  SCMachineInst* const reader = b.Emit(VAddU32, load, 1);
  reader->SetKept();

  ASSERT_TRUE(PromoteScratchArrays(cfg)) << PrintMachineIr(cfg);
  const SCMachineInst* const move = reader->GetSrcDef(0);
  ASSERT_TRUE(move && move->Is(VMovB32)) << PrintMachineIr(cfg);
  const SCMachineInst* const written = move->GetSrcDef(0);
  ASSERT_TRUE(written && written->Is(Merge)) << PrintMachineIr(cfg);
  EXPECT_EQ(move->GetSrcSlot(0).FirstReg(), written->GetSrcSlot(0).FirstReg());
  const SCMachineInst* const element = written->GetSrcDef(0);
  ASSERT_TRUE(element && element->Is(VMovB32)) << PrintMachineIr(cfg);
  EXPECT_EQ(element->GetSrcDef(0), address);
}

// A small array indexed per lane becomes a chain of compares and selects. The compares leave a live VCC alone when
// their constants are inline, and otherwise write it between a save and a restore.
TEST_F(ScratchPromotion, SelectChainsKeepALiveVcc) {
  struct Case {
    u32 dwords, shiftAmount;
    u32 compares;
    bool savesVcc;
  };
  for (const Case& c : {Case{4, 2, 3, false}, Case{32, 4, 7, true}}) {
    ResultsProgram fixture;
    fixture.results.AddScratchSegment(c.dwords, 1);
    MachineBuilder& fb = fixture.b;
    SCMachineInst* const token = fixture.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const lane = fixture.Input(MachineReg::Vgpr(0));
    SCMachineInst* const vcc = fixture.Input(kVccReg);
    SCMachineInst* const index = fb.EmitTo(MachineReg::Vgpr(1), VLshlrevB32, c.shiftAmount, lane);
    SCMachineInst* const load = AtByteOffset(fb.EmitTo(MachineReg::Vgpr(2), BufferLoadDword, index, 0, 0, 0, token));
    SCMachineInst* const reader = fb.EmitTo(MachineReg::Vgpr(3), VCndmaskB32, vcc, load, 1);
    reader->SetKept();

    ASSERT_TRUE(PromoteScratchArrays(fixture.cfg)) << c.dwords;
    u32 compares = 0, moves = 0;
    for (const SCMachineInst* inst : fixture.entry->Insts()) {
      if (inst->Is(VCmpI32)) {
        ++compares;
        EXPECT_EQ(inst->GetDstKind(), c.savesVcc ? OperandKind::Vcc : OperandKind::Sgpr);
      }
      moves += inst->Is(SMovB64);
    }
    EXPECT_EQ(compares, c.compares);
    EXPECT_EQ(moves, c.savesVcc ? 2u : 0u);
    EXPECT_TRUE(reader->GetSrcDef(1)->Is(VCndmaskB32));
    EXPECT_FALSE(load->IsLinked());
  }
}

// A per-lane select chain builds its result in the load's destination, and the tuple's eight registers follow those
// in use, v4 to v11. Where the destination is the index that the compares read, the chain runs in a register of its
// own, v4, ahead of the tuple, and the index is overwritten only by the chain's last select.
TEST_F(ScratchPromotion, SelectChainsRunInTheLoadsDestinationUnlessItHoldsTheIndex) {
  for (const bool loadsIntoIndex : {false, true}) {
    ResultsProgram fixture;
    fixture.results.AddScratchSegment(8, 1);
    MachineBuilder& fb = fixture.b;
    SCMachineInst* const token = fixture.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const lane = fixture.Input(MachineReg::Vgpr(0));
    SCMachineInst* const index = fb.EmitTo(MachineReg::Vgpr(1), VLshlrevB32, 2, lane);
    const i32 dst = loadsIntoIndex ? 1 : 2;
    SCMachineInst* const load = AtByteOffset(fb.EmitTo(MachineReg::Vgpr(dst), BufferLoadDword, index, 0, 0, 0, token));
    SCMachineInst* const reader = fb.EmitTo(MachineReg::Vgpr(3), VAddU32, load, 1);
    reader->SetKept();

    ASSERT_TRUE(PromoteScratchArrays(fixture.cfg)) << loadsIntoIndex;
    ASSERT_EQ(VerifyMachineIr(fixture.cfg, MachineIrForm::Allocated), "");
    const i32 running = loadsIntoIndex ? 4 : dst;
    std::vector<i32> selects;
    u32 indexWrites = 0;
    for (const SCMachineInst* inst : fixture.entry->Insts()) {
      if (inst->Is(VCndmaskB32)) selects.push_back(inst->GetDstRegister());
      if (inst->GetDst() && inst->GetDstKind() == OperandKind::Vgpr && inst->GetDstRegister() == 1) ++indexWrites;
    }
    ASSERT_EQ(selects.size(), 7u) << PrintMachineIr(fixture.cfg);
    EXPECT_THAT(std::span(selects).first(6), testing::Each(running)) << PrintMachineIr(fixture.cfg);
    EXPECT_EQ(selects.back(), dst);
    EXPECT_EQ(indexWrites, loadsIntoIndex ? 2u : 1u) << PrintMachineIr(fixture.cfg);
    EXPECT_EQ(fixture.results.vgprCount, loadsIntoIndex ? 13u : 12u);
    EXPECT_TRUE(reader->GetSrcDef(0)->Is(VCndmaskB32));
  }
}

// Only the dwords that some load can read take registers: here the second of each four-dword element, which a select
// chain picks. The stores of the other dwords go with nothing in their place.
TEST_F(ScratchPromotion, OnlyTheDwordsThatLoadsReadTakeRegisters) {
  results.AddScratchSegment(8, 1);
  SCMachineInst* token = Token();
  for (u32 dword = 0; dword < 8; ++dword) {
    token = Store(token);
    token->Cast<SCMachineInstBuffer>().offen = false;
    token->Cast<SCMachineInstBuffer>().offset = 4 * dword;
  }
  SCMachineInst* const lane = Input(MachineReg::Vgpr(5));
  SCMachineInst* const index = b.EmitTo(MachineReg::Vgpr(6), VLshlrevB32, 4, lane);
  SCMachineInst* const load =
      AtByteOffset(b.EmitTo(MachineReg::Vgpr(7), BufferLoadDword, index, offset, descriptor, 0, token));
  load->Cast<SCMachineInstBuffer>().offset = 4;
  SCMachineInst* const reader = b.EmitTo(MachineReg::Vgpr(8), VAddU32, load, 1);
  reader->SetKept();

  ASSERT_TRUE(PromoteScratchArrays(cfg));
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Allocated), "");
  std::vector<i32> stored;
  for (const SCMachineInst* inst : entry->Insts()) {
    if (inst->Is(VMovB32) && inst->GetSrc(0) == address->GetDst()) stored.push_back(inst->GetDstRegister());
  }
  ASSERT_EQ(stored.size(), 2u) << PrintMachineIr(cfg);
  EXPECT_EQ(stored[1], stored[0] + 1);
  const SCMachineInst* const select = reader->GetSrcDef(0);
  ASSERT_TRUE(select && select->Is(VCndmaskB32)) << PrintMachineIr(cfg);
  EXPECT_EQ(select->GetSrcSlot(2).FirstReg(), stored[1]);
  EXPECT_EQ(select->GetSrcDef(1)->GetSrcSlot(0).FirstReg(), stored[0]);
}

// A store through a register writes, of the dwords that it may reach, those that some load reads: here a load at a
// constant offset reads the second dword of the second element, which the store's select chain writes.
TEST_F(ScratchPromotion, AStoreThroughARegisterWritesTheDwordsThatLoadsRead) {
  results.AddScratchSegment(8, 1);
  SCMachineInst* const lane = Input(MachineReg::Vgpr(5));
  SCMachineInst* const index = b.EmitTo(MachineReg::Vgpr(6), VLshlrevB32, 4, lane);
  SCMachineInst* const store = AtByteOffset(b.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 0), BufferStoreDword,
                                                     index, offset, address, descriptor, 0, Token()));
  store->Cast<SCMachineInstBuffer>().offset = 4;
  SCMachineInst* const load = Load(BufferLoadDword, store);
  load->Cast<SCMachineInstBuffer>().offen = false;
  load->Cast<SCMachineInstBuffer>().offset = 20;
  SCMachineInst* const reader = b.EmitTo(MachineReg::Vgpr(8), VAddU32, load, 1);
  reader->SetKept();

  ASSERT_TRUE(PromoteScratchArrays(cfg));
  ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Allocated), "");
  const SCMachineInst* const move = reader->GetSrcDef(0);
  ASSERT_TRUE(move && move->Is(VMovB32)) << PrintMachineIr(cfg);
  const i32 element = move->GetSrcSlot(0).FirstReg();
  u32 selects = 0;
  for (const SCMachineInst* inst : entry->Insts()) {
    if (!inst->Is(VCndmaskB32)) continue;
    ++selects;
    EXPECT_EQ(inst->GetDstRegister(), element);
    EXPECT_EQ(inst->GetSrc(2), address->GetDst());
  }
  EXPECT_EQ(selects, 1u) << PrintMachineIr(cfg);
}

// Past a select chain a per-lane index loops over the distinct indices of the wave at every access: an array of more
// elements than that loop is worth stays in memory.
// A scratch load of one dword costs a wave its issue, 128 cycles of latency and 4 of transfer: 136. In registers, a
// per-lane index over 8 elements is a move and 7 compares and selects, 15 issues of 4 cycles: 60. Over 16 elements,
// outside loops, it is past the select chain and takes up to 16 rounds of 9 indexed-move instructions: 576. The array
// of 5 elements of three dwords, whose index is multiplied by twelve, is seen as 15 one-dword elements: 540.
TEST_F(ScratchPromotion, PerLaneIndicesPromoteOnlyWhereTheRegistersCostLessThanMemory) {
  struct Case {
    u32 dwords;
    MachineOp scale;
    u32 amount;
    bool promotes;
  };
  for (const Case& c : {Case{8, VLshlrevB32, 2, true}, Case{16, VLshlrevB32, 2, false}, Case{32, VLshlrevB32, 5, true},
                        Case{32, VLshlrevB32, 3, false}, Case{15, VMulU32U24, 12, false}}) {
    ResultsProgram fixture;
    fixture.results.AddScratchSegment(c.dwords, 1);
    MachineBuilder& fb = fixture.b;
    SCMachineInst* const token = fixture.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const lane = fixture.Input(MachineReg::Vgpr(0));
    SCMachineInst* const index = fb.EmitTo(MachineReg::Vgpr(1), c.scale, c.amount, lane);
    SCMachineInst* const load = AtByteOffset(fb.EmitTo(MachineReg::Vgpr(2), BufferLoadDword, index, 0, 0, 0, token));
    fb.EmitTo(MachineReg::Vgpr(3), VAddU32, load, 1)->SetKept();

    EXPECT_EQ(PromoteScratchArrays(fixture.cfg), c.promotes) << c.dwords << " dwords";
    EXPECT_EQ(load->IsLinked(), !c.promotes) << c.dwords << " dwords";
  }
}

// While some segment stays in scratch memory, an array indexed per lane stays beside it; one at constant offsets
// still becomes moves.
TEST_F(ScratchPromotion, PerLaneIndicesStayInMemoryBesideScratchThatRemains) {
  for (const bool scratchStays : {false, true}) {
    ResultsProgram fixture;
    for (const u32 dwords : {8u, 4u, 4u}) fixture.results.AddScratchSegment(dwords, 1);
    MachineBuilder& fb = fixture.b;
    const auto token = [&](i32 segment) { return fixture.Input(MachineReg::Of(OperandKind::ScratchToken, segment)); };
    const auto access = [](SCMachineInst* inst, u32 offset) {
      inst->Cast<SCMachineInstBuffer>().offen = false;
      inst->Cast<SCMachineInstBuffer>().offset = offset;
      return inst;
    };
    SCMachineInst* const lane = fixture.Input(MachineReg::Vgpr(0));
    SCMachineInst* const index = fb.EmitTo(MachineReg::Vgpr(1), VLshlrevB32, 2, lane);
    SCMachineInst* const indexed =
        AtByteOffset(fb.EmitTo(MachineReg::Vgpr(2), BufferLoadDword, index, 0, 0, 0, token(0)));
    SCMachineInst* const stored = access(AtByteOffset(fb.EmitTo(MachineReg::Of(OperandKind::ScratchToken, 1),
                                                                BufferStoreDword, lane, 0, lane, 0, 0, token(1))),
                                         36);
    SCMachineInst* const constant =
        access(AtByteOffset(fb.EmitTo(MachineReg::Vgpr(3), BufferLoadDword, lane, 0, 0, 0, stored)), 36);
    SCMachineInst* sum = fb.EmitTo(MachineReg::Vgpr(4), VAddU32, indexed, constant);
    if (scratchStays) {
      SCMachineInst* const half =
          access(AtByteOffset(fb.EmitTo(MachineReg::Vgpr(5), BufferLoadUshort, lane, 0, 0, 0, token(2))), 48);
      sum = fb.EmitTo(MachineReg::Vgpr(4), VAddU32, sum, half);
    }
    sum->SetKept();

    ASSERT_TRUE(PromoteScratchArrays(fixture.cfg));
    EXPECT_EQ(indexed->IsLinked(), scratchStays);
    EXPECT_FALSE(constant->IsLinked());
    EXPECT_EQ(fixture.results.scratchSegments.empty(), !scratchStays);
  }
}

// A uniform index is the SGPR that its copy spreads, plus the access's offset, in dwords. A copy that legalization made
// for the access alone goes with it; M0, which the indexed move takes, is kept aside where it is live after.
TEST_F(ScratchPromotion, AUniformIndexIsItsSgprInDwords) {
  struct Case {
    bool legalizationCopy;
    u32 offset;
    bool readsM0After;
  };
  for (const Case& c : {Case{true, 0, false}, Case{false, 8, true}}) {
    ResultsProgram fixture;
    fixture.results.AddScratchSegment(16, 1);
    MachineBuilder& fb = fixture.b;
    SCMachineInst* const token = fixture.Input(MachineReg::Of(OperandKind::ScratchToken, 0));
    SCMachineInst* const m0 = fixture.Input(kM0Reg);
    SCMachineInst* const scalar = fixture.Input(MachineReg::Sgpr(2));
    SCMachineInst* const copy = fb.EmitTo(MachineReg::Vgpr(1), VMovB32, scalar);
    if (c.legalizationCopy) copy->flags.Set(MachineInstFlag::LegalizationCopy);
    SCMachineInst* const load = AtByteOffset(fb.EmitTo(MachineReg::Vgpr(2), BufferLoadDword, copy, 0, 0, 0, token));
    load->Cast<SCMachineInstBuffer>().offset = c.offset;
    fb.EmitTo(MachineReg::Vgpr(3), VAddU32, load, 1)->SetKept();
    if (c.readsM0After) fb.EmitTo(MachineReg::Sgpr(3), SMovB32, m0)->SetKept();

    ASSERT_TRUE(PromoteScratchArrays(fixture.cfg)) << c.offset;
    const SCMachineInst* array = nullptr;
    for (const SCMachineInst* inst : fixture.entry->Insts()) {
      if (inst->Is(ReadArrayUniformIndex)) array = inst;
    }
    ASSERT_NE(array, nullptr) << PrintMachineIr(fixture.cfg);
    EXPECT_EQ(copy->IsLinked(), !c.legalizationCopy);
    const SCMachineInst* const shift = array->GetSrcDef(0);
    ASSERT_TRUE(shift->Is(SLshrB32)) << PrintMachineIr(fixture.cfg);
    EXPECT_EQ(shift->GetSrc(1)->value, 2u);
    const SCMachineInst* const add = shift->GetSrcDef(0);
    if (c.offset == 0) {
      EXPECT_EQ(add, scalar) << PrintMachineIr(fixture.cfg);
    } else {
      ASSERT_TRUE(add->Is(SAddI32)) << PrintMachineIr(fixture.cfg);
      EXPECT_EQ(add->GetSrcDef(0), scalar);
      EXPECT_EQ(add->GetSrc(1)->value, c.offset);
    }
    ASSERT_EQ(array->GetNumDsts(), c.readsM0After ? 2u : 1u);
    if (c.readsM0After) {
      EXPECT_EQ(array->GetDst(1)->kind, OperandKind::Sgpr);
    }
  }
}

// A per-lane dword index is (address + base) >> 2, built in the index VGPR. Without a plain add the base goes into a
// multiply-add by one, which takes it inline up to 64 and from the index VGPR beyond.
TEST_F(ScratchPromotion, APerLaneIndexAddsItsBaseAndCountsDwords) {
  struct Case {
    u32 base;
    bool adds;
    bool movesBase;
  };
  for (const Case& c : {Case{0, false, false}, Case{64, true, false}, Case{65, true, true}}) {
    ResultsProgram fixture;
    SCMachineInst* const lane = fixture.Input(MachineReg::Vgpr(0));
    SCMachineInst* const access = fixture.b.EmitVoid(SNop);
    constexpr i32 kIndex = 9;
    SCScratchArrayPromotion pass(fixture.cfg);
    const SCMachineOperand* const index = pass.BuildVgprIndex(access, kIndex, {lane->GetDst(), 4, 0}, c.base);

    const SCMachineInst* const shift = index->def;
    ASSERT_TRUE(shift->Is(VLshrrevB32)) << c.base;
    EXPECT_EQ(shift->GetDstRegister(), kIndex) << c.base;
    EXPECT_EQ(shift->GetSrc(0)->value, 2u) << c.base;
    const SCMachineInst* const add = shift->GetSrcDef(1);
    if (!c.adds) {
      EXPECT_EQ(add, lane) << c.base;
      continue;
    }
    ASSERT_TRUE(add->Is(VMadI32I24)) << c.base;
    EXPECT_EQ(add->GetDstRegister(), kIndex) << c.base;
    EXPECT_EQ(add->GetSrcDef(0), lane) << c.base;
    EXPECT_EQ(add->GetSrc(1)->value, 1u) << c.base;
    if (c.movesBase) {
      const SCMachineInst* const constant = add->GetSrcDef(2);
      ASSERT_TRUE(constant && constant->Is(VMovB32)) << c.base;
      EXPECT_EQ(constant->GetDstRegister(), kIndex) << c.base;
      EXPECT_EQ(constant->GetSrc(0)->value, c.base) << c.base;
    } else {
      ASSERT_TRUE(add->IsSrcImmediate(2)) << c.base;
      EXPECT_EQ(add->GetSrc(2)->value, c.base) << c.base;
    }
  }
}

// A larger array becomes indexed moves. An index copied from an SGPR is read from that SGPR while it holds it, and
// from the first lane of the copy once it does not, which a later access then reads again.
TEST_F(ScratchPromotion, UniformIndicesComeFromTheirSgpr) {
  results.AddScratchSegment(16, 1);
  SCMachineInst* const token = Token();
  SCMachineInst* const scalar = Input(MachineReg::Sgpr(2));
  SCMachineInst* const copy = b.EmitTo(MachineReg::Vgpr(1), VMovB32, scalar);
  const auto load = [&](i32 dst) {
    SCMachineInst* const access =
        AtByteOffset(b.EmitTo(MachineReg::Vgpr(dst), BufferLoadDword, copy, offset, descriptor, 0, token));
    b.EmitTo(MachineReg::Vgpr(dst + 10), VAddU32, access, 1)->SetKept();
    return access;
  };
  load(2);
  load(3);
  b.EmitTo(MachineReg::Sgpr(2), SMovB32, 7);
  load(4);
  load(5);

  ASSERT_TRUE(PromoteScratchArrays(cfg));
  std::vector<const SCMachineInst*> arrays, readLanes;
  for (const SCMachineInst* inst : entry->Insts()) {
    if (inst->Is(ReadArrayUniformIndex)) arrays.push_back(inst);
    if (inst->Is(VReadfirstlaneB32)) readLanes.push_back(inst);
  }
  ASSERT_EQ(arrays.size(), 4u);
  ASSERT_EQ(readLanes.size(), 1u);  // The last access reads the lane that the one before it read.
  const auto indexSource = [](const SCMachineInst* array) { return array->GetSrcDef(0)->GetSrc(0); };
  EXPECT_EQ(indexSource(arrays[0]), scalar->GetDst());
  EXPECT_EQ(indexSource(arrays[1]), scalar->GetDst());
  EXPECT_EQ(indexSource(arrays[2]), readLanes[0]->GetDst());
  EXPECT_EQ(indexSource(arrays[3]), readLanes[0]->GetDst());
  EXPECT_EQ(readLanes[0]->GetSrc(0), copy->GetDst());
  EXPECT_EQ(arrays[0]->GetSrcSlot(1).size, 64);
  EXPECT_EQ(arrays[0]->GetNumDsts(), 1u);  // M0 is not live.
}

}  // namespace
}  // namespace qor::sc

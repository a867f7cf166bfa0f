// Wait counts and wait states. The software GPU stops when one is missing; these also check that none is needless.
#include <random>

#include "compiler/machine/encode/hazards.h"
#include "compiler/machine/encode/wait_counters.h"
#include "compiler/machine/ir/source_positions.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

using testing::ElementsAre;

QOR_ON_EACH_GENERATION(Waits);

constexpr u32 Vm(u32 count) { return 0xF70 | count; }
constexpr u32 Lgkm(u32 count) { return 0x07F | count << 8; }
constexpr u32 Expcnt(u32 count) { return 0xF0F | count << 4; }

std::vector<u32> RunAndListWaits(MachineProgram& p, std::string_view mnemonic = "s_waitcnt") {
  gpu::Wave& wave = p.Start();
  p.BindBuffer(wave, 0, std::vector<u32>(64));
  p.Run(wave);
  return ImmediatesOf(p, mnemonic);
}

void ReadLds(MachineBuilder& b, i32 vgpr) { b.EmitTo(V(vgpr), DsReadB32, V(15)); }
void PrepareLds(MachineBuilder& b) {
  b.EmitTo(kM0Reg, SMovB32, -1);
  b.EmitTo(V(15), VMovB32, 0);
}
SCMachineInst* Use(MachineBuilder& b, MachineReg reg) { return b.EmitTo(V(14), VMovB32, reg); }

TEST_P(Waits, LaterLoadsStayInFlight) {
  MachineProgram p(GetParam());
  for (const i32 vgpr : {1, 1, 2, 3}) LoadDword(p.b, vgpr);
  p.b.EmitVoid(SWaitcnt, 0, 0, 0);
  for (const i32 vgpr : {2, 1, 3}) Use(p.b, V(vgpr));
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(1), Vm(0)));
}

// A client may ask for every wait to drain all three counters, whatever it awaits.
TEST_P(Waits, TheDrainingModeEmptiesEveryCounter) {
  MachineProgram p(GetParam());
  p.compiler.chip.tuning.waitMode = SCWaitMode::DrainAll;
  for (const i32 vgpr : {1, 2, 3}) LoadDword(p.b, vgpr);
  Use(p.b, V(1));
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(0) & Lgkm(0) & Expcnt(0)));
}

// A wait that is already there with the counts it needs stays, where it is.
TEST_P(Waits, AWaitWithTheCountsItNeedsStays) {
  MachineProgram p(GetParam());
  LoadDword(p.b, 1);
  LoadDword(p.b, 2);
  SCMachineInst* const wait = p.b.EmitVoid(SWaitcnt, 1, -1, -1);
  SCMachineInst* const use = Use(p.b, V(1));
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(1)));
  EXPECT_EQ(wait->Block(), use->Block());
  EXPECT_EQ(use->Prev(), wait);
}

TEST_P(Waits, AFullCounterNeedsNone) {
  MachineProgram p(GetParam());
  for (i32 i = 0; i < 16; ++i) LoadDword(p.b, 20 + i);
  Use(p.b, V(20));
  Use(p.b, V(21));
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(14)));
}

// A cache invalidation is no load: the data share's reads keep their order.
TEST_P(Waits, ScalarLoadsUpsetTheOrderOfTheirCounter) {
  for (const MachineOp scalar : {ScOpUnknown, SBufferLoadDwordx, SDcacheInv}) {
    MachineProgram p(GetParam());
    PrepareLds(p.b);
    if (scalar == SBufferLoadDwordx) p.b.EmitTo(S(8), SBufferLoadDwordx, S(0, 4), 0, 0);
    ReadLds(p.b, 1);
    ReadLds(p.b, 2);
    if (scalar == SDcacheInv) p.b.EmitVoid(SDcacheInv);
    Use(p.b, V(1));
    EXPECT_THAT(RunAndListWaits(p), ElementsAre(Lgkm(scalar == SBufferLoadDwordx ? 0 : 1))) << InfoOf(scalar).name;
  }
}

void ExportParameter(MachineBuilder& b, i32 vgpr) {
  b.EmitTo(MachineReg::Of(OperandKind::ParamExport), MachineOp::Exp, V(vgpr))->Cast<SCMachineInstExport>().channelMask =
      1;
}

// An export reads its data for a while. Seven of them may be unfinished at once, so the seventh after it is enough.
TEST_P(Waits, ExportDataIsNotOverwrittenEarly) {
  for (const u32 later : {0u, 6u, 7u}) {
    MachineProgram p(GetParam(), SCStage::Vertex);
    ExportParameter(p.b, 1);
    for (u32 i = 0; i < later; ++i) ExportParameter(p.b, 2);
    p.b.EmitTo(V(1), VMovB32, 0);
    EXPECT_EQ(RunAndListWaits(p), later < 7 ? std::vector{Expcnt(later)} : std::vector<u32>{}) << later;
  }
}

// Where a vertex shader's parameters go to memory, an export of one waits for the stores before it, and for its data as
// any reader does.
TEST_P(Waits, AParameterGoingToMemoryWaitsForTheStoresAndItsData) {
  for (const bool inMemory : {false, true}) {
    MachineProgram p(GetParam(), SCStage::Vertex, inMemory ? SCChipFlag::ParametersInMemory : Flags<SCChipFlag>{});
    LoadDword(p.b, 3);
    PrepareLds(p.b);
    ReadLds(p.b, 1);
    ExportParameter(p.b, 1);
    EXPECT_THAT(RunAndListWaits(p), ElementsAre(inMemory ? Vm(0) & Lgkm(0) : Lgkm(0))) << inMemory;
  }
}

// The stores of the parameters name the targets of their channels as the export does, but only the export publishes
// them: a store waits for nothing before it.
TEST_P(Waits, OnlyTheExportOfParametersInMemoryWaitsForTheStores) {
  MachineProgram p(GetParam(), SCStage::Vertex, SCChipFlag::ParametersInMemory);
  LoadDword(p.b, 3);
  Store(p.b, BufferStoreDword, V(4))->SetDst(0, OperandKind::ParamExport, 0, 4);
  ExportParameter(p.b, 1);
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(0)));
}

// A colour export reads the execution mask until it is done; other exports do not.
TEST_P(Waits, AColourExportIsAwaitedBeforeTheMaskChanges) {
  for (const bool isColour : {false, true}) {
    MachineProgram p(GetParam(), isColour ? SCStage::Pixel : SCStage::Vertex);
    if (isColour) {
      SCMachineInst* const colour =
          p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport), MachineOp::Exp, V(1), V(2), V(3), V(4));
      // Where the client's formats need them to pack the data.
      for (const i32 temporary : {5, 6, 7}) colour->SetDst(colour->GetNumDsts(), OperandKind::Vgpr, temporary, 4);
      colour->Cast<SCMachineInstExport>().channelMask = 0xF;
      p.builder.pixel.colorTargets = 1;
    } else {
      ExportParameter(p.b, 1);
    }
    p.b.EmitTo(kExecReg, SMovB64, S(2, 2));
    ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(ImmediatesOf(p, "s_waitcnt"), isColour ? std::vector{Expcnt(0)} : std::vector<u32>{});
  }
}

// Nothing is known of what the caller of a subroutine left unfinished.
TEST_P(Waits, ASubroutineWaitsForEverythingFirst) {
  for (const bool isMain : {true, false}) {
    MachineProgram p(GetParam());
    p.function->isMain = isMain;
    p.b.EmitTo(V(1), VMovB32, 0);
    EXPECT_EQ(ImmediatesOf(p, "s_waitcnt"), isMain ? std::vector<u32>{} : std::vector<u32>{0});
  }
}

// The global share reads the data of its operations after they issue: the value that an ordered count adds as well as
// both halves of a paired write.
TEST_P(Waits, GlobalShareDataIsNotOverwrittenEarly) {
  for (const MachineOp op : {DsOrderedCount, DsWrite2B32}) {
    for (const i32 overwritten : {1, 2, 3}) {
      MachineProgram p(GetParam());
      p.b.EmitTo(kM0Reg, SMovB32, 0);
      SCMachineInst* const access =
          op == DsOrderedCount ? p.b.EmitTo(V(4), op, V(1)) : p.b.EmitVoid(op, V(1), V(2), V(3));
      access->Cast<SCMachineInstDs>().gds = true;
      p.b.EmitTo(V(overwritten), VMovB32, 0);
      ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
      const bool reads = op == DsWrite2B32 || overwritten == 1;
      EXPECT_EQ(ImmediatesOf(p, "s_waitcnt"), reads ? std::vector{Expcnt(0)} : std::vector<u32>{})
          << int(op) << " " << overwritten;
    }
  }
}

// M0 says where an access of the global share goes, so on the generations that ask for it the access waits one state
// after M0 is written; an access of the group's own share, or one that M0 has had time for, does not. Every access
// that goes to the global share reads M0 (a sync of waves for its resource, the others for the share's window) and
// waits: the software GPU stops where one does not. It does not model the syncs of waves, which are only encoded.
TEST_P(Waits, AnAccessOfTheGlobalShareWaitsForM0) {
  struct Case {
    const char* name;
    bool global;
    bool apart;
    void (*emit)(MachineBuilder&);
  };
  // Each reads M0 behind its own sources, as selection gives it.
  const auto write = [](MachineBuilder& b) { b.EmitVoid(DsWriteB32, V(1), V(2), kM0Reg); };
  const auto read = [](MachineBuilder& b) { b.EmitTo(V(3), DsReadB32, V(1), kM0Reg); };
  const auto add = [](MachineBuilder& b) {
    b.EmitTo(V(3), DsAtomicU32, V(1), V(2), kM0Reg)->Cast<SCMachineInstDs>().atomicOp = AtomicOp::Add;
  };
  const auto copy = [](MachineBuilder& b) { b.EmitVoid(DsWriteSrc2B32, V(1), kM0Reg); };
  const auto sync = [](MachineBuilder& b) { b.EmitVoid(DsGwsInit, V(1), kM0Reg); };
  const Case kCases[] = {
      {"write", true, false, write},        {"write of the group's share", false, false, write},
      {"write apart", true, true, write},   {"read", true, false, read},
      {"atomic", true, false, add},         {"write from the share", true, false, copy},
      {"sync of waves", true, false, sync},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MachineProgram p(GetParam());
    p.b.EmitTo(V(1), VMovB32, 0);
    p.b.EmitTo(V(2), VMovB32, 5);
    p.b.EmitTo(kM0Reg, SMovB32, 0x100);
    if (c.apart) p.b.EmitTo(V(4), VMovB32, 0);
    c.emit(p.b);
    SCMachineInst* const access = p.b.Block()->GetLastInst();
    access->Cast<SCMachineInstDs>().gds = c.global;
    const bool waits = c.global && !c.apart && p.isa.NeedsM0Wait();
    EXPECT_EQ(ImmediatesOf(p, "s_nop"), waits ? std::vector{0u} : std::vector<u32>{});
    if (!access->Is(DsGwsInit)) p.Run();
  }
}

// What emits no code of its own still waits for the registers it names, but for the values of a join.
TEST_P(Waits, OnlyJoinsAndEndsOfValuesAreNeverAwaited) {
  for (const MachineOp op : {Undefined, TermOpnd}) {
    MachineProgram p(GetParam());
    LoadDword(p.b, 1);
    SCMachineInst* const pseudo = p.b.EmitTo(V(1), op);
    ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(ImmediatesOf(p, "s_waitcnt"), op == Undefined ? std::vector{Vm(0)} : std::vector<u32>{});
    EXPECT_EQ(pseudo->Prev()->Is(SWaitcnt), op == Undefined);
  }
}

TEST_P(Waits, StoreDataIsNotOverwrittenEarly) {
  MachineProgram p(GetParam());
  Store(p.b, BufferStoreDwordx4, V(4, 4));
  p.b.EmitTo(V(6), VMovB32, 0);
  EXPECT_EQ(RunAndListWaits(p), GetParam() == 13 ? std::vector{Expcnt(0)} : std::vector<u32>{});
  EXPECT_EQ(ImmediatesOf(p, "s_nop").size(), GetParam() == 13 ? 0u : 1u);
}

TEST_P(Waits, ALoadIsAwaitedAcrossTheBackEdge) {
  MachineProgram p(GetParam());
  EmitLoop(p, [&] {
    Use(p.b, V(1));
    LoadDword(p.b, 1);
    LoadDword(p.b, 2);
  });
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(1)));
}

// Fourteen loads behind v1's on the back edge: v1's load is the oldest of fifteen unfinished, so a count of 14 is
// enough, on every turn and from the first, and nothing needs draining before the back edge.
TEST_P(Waits, ALoopBehindAFullCounterKeepsOneWait) {
  MachineProgram p(GetParam());
  p.b.EmitTo(V(1), VMovB32, 0);
  EmitLoop(p, [&] {
    Use(p.b, V(1));
    LoadDword(p.b, 1);
    for (u32 i = 0; i < 14; ++i) LoadDword(p.b, 2, 4);
  });
  Use(p.b, V(1));
  gpu::Wave& wave = p.Start();
  p.BindBuffer(wave, 0, std::vector<u32>{7, 8});
  EXPECT_EQ(p.Run(wave).Vgpr(14)[0], 7u);
  EXPECT_THAT(ImmediatesOf(p, "s_waitcnt"), ElementsAre(Vm(14), Vm(14)));
}

// What each counter has unfinished at the end of the body is awaited at its start on the next turn.
TEST_P(Waits, EveryCounterIsAwaitedAcrossTheBackEdge) {
  MachineProgram p(GetParam(), SCStage::Vertex);
  PrepareLds(p.b);
  p.b.EmitTo(S(8), SMovB32, 3);
  for (const i32 vgpr : {1, 2, 3}) p.b.EmitTo(V(vgpr), VMovB32, 0);
  p.b.EmitTo(V(6), VMovB32, 5);
  p.b.EmitVoid(DsWriteB32, V(15), V(6));
  EmitLoop(p, [&] {
    p.b.EmitTo(V(4), VXorB32, S(8), V(1));
    p.b.EmitTo(V(5), VXorB32, V(4), V(3));
    p.b.EmitTo(V(2), VMovB32, V(5));
    LoadDword(p.b, 1);
    p.b.EmitTo(S(8), SBufferLoadDwordx, S(0, 4), 4, 0);
    ReadLds(p.b, 3);
    ExportParameter(p.b, 2);
  });
  gpu::Wave& wave = p.Start();
  p.BindBuffer(wave, 0, std::vector<u32>{10, 20});
  p.Run(wave);
  EXPECT_EQ(wave.Vgpr(2)[0], 10u ^ 20u ^ 5u);
  EXPECT_THAT(ImmediatesOf(p, "s_waitcnt"), ElementsAre(Vm(0) & Lgkm(0), Expcnt(0)));
}

// A buffer load into the share writes the share, and a read of the share waits for it as for a load into a register.
TEST_P(Waits, AReadOfTheShareWaitsForABufferLoadIntoIt) {
  if (GetParam() == 13) GTEST_SKIP() << "generation 13 loads into registers only";
  MachineProgram p(GetParam());
  p.b.EmitTo(kM0Reg, SMovB32, 0);
  p.b.EmitTo(V(15), VMovB32, 0);
  LoadDword(p.b, 1)->Cast<SCMachineInstBufferLoad>().toLds = true;
  p.b.EmitTo(V(2), DsReadB32, V(15), MachineReg::Of(OperandKind::LdsToken));
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(0)));
}

// A way into a block that the walk has not yet taken, as the back edge into a loop on the first turn, leaves what the
// other ways bring, whatever their order.
TEST_P(Waits, AWayInThatIsNotWalkedYetLeavesTheOthers) {
  for (const bool backEdgeFirst : {false, true}) {
    MachineProgram p(GetParam());
    LoadDword(p.b, 1);
    LoadDword(p.b, 2);
    const SCLoopRegion* const loop = EmitLoop(p, [&] { Use(p.b, V(1)); });
    p.LinkBlocksAsTheyRun();
    SCMachineBlock::BlockVector& preds = loop->header->preds;
    ASSERT_EQ(preds.size(), 2u);
    if (backEdgeFirst) std::swap(preds[0], preds[1]);
    EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(1))) << backEdgeFirst;
  }
}

// A wave that falls through a block with no lane active has still issued that block's loads, which write their
// registers in the other lanes.
TEST_P(Waits, AFallThroughWithNoLaneActiveBringsItsLoads) {
  MachineProgram p(GetParam());
  p.b.EmitTo(kExecReg, SMovB64, 0);
  SCMachineBlock* const loading = p.StartBlock();
  LoadDword(p.b, 1);
  SCMachineBlock* const reading = p.StartBlock();
  p.b.EmitTo(kExecReg, SMovB64, -1);
  Use(p.b, V(1));
  p.LinkBlocksAsTheyRun();
  loading->RemoveEdge(reading);
  p.entry->AddEdge(reading);
  loading->AddSecondaryEdge(reading);
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(0)));
}

// Scalar loads at the end of a body make the loads of the share that follow them on the next turn finish out of order,
// and those waits on the turn after: the waits would change on every turn. From the third repetition of its walk, the
// loop's footer drains every counter before its branch, and the waits settle. The drain stays when an outer loop has
// the inner one walked again.
TEST_P(Waits, ALoopWhoseWaitsKeepChangingIsDrainedBeforeItsBranch) {
  for (const bool isNested : {false, true}) {
    MachineProgram p(GetParam());
    PrepareLds(p.b);
    for (const i32 sgpr : {8, 10}) p.b.EmitTo(S(sgpr), SMovB32, 0);
    p.b.EmitTo(S(9), SBufferLoadDwordx, S(0, 4), 0, 0);
    const auto emitInner = [&] {
      return EmitLoop(p, [&] {
        p.b.EmitTo(V(4), VMovB32, S(10));
        p.b.EmitTo(V(3), VMovB32, S(8));
        ReadLds(p.b, 4);
        ReadLds(p.b, 1);
        p.b.EmitTo(S(9), SBufferLoadDwordx, S(0, 4), 0, 0);
        p.b.EmitTo(S(8), SBufferLoadDwordx, S(0, 4), 4, 0);
        p.b.EmitTo(V(4), VXorB32, V(3), V(0));
      });
    };
    SCLoopRegion* inner = nullptr;
    if (isNested) {
      SCLoopRegion* const outer = EmitLoop(
          p, [&] { inner = emitInner(); }, 24);
      inner->parent = outer;
    } else {
      inner = emitInner();
    }
    RunAndListWaits(p);
    const SCMachineInst* const branch = inner->footer->GetLastInst();
    ASSERT_TRUE(branch->Prev()->Is(SWaitcnt)) << isNested;
    EXPECT_EQ(branch->Prev()->GetSrc(0)->Imm32() | branch->Prev()->GetSrc(1)->Imm32(), 0u);
  }
}

TEST(WaitStates, FollowTheBackEdgeOnlyWhereTheLoopNeedsThem) {
  for (const i32 offsetSgpr : {8, 9}) {
    MachineProgram p(15);
    p.b.EmitTo(S(8, 2), SMovB64, u64{0});
    EmitLoop(p, [&] {
      LoadDword(p.b, 1, 0, S(offsetSgpr));
      p.b.EmitTo(S(8), VReadfirstlaneB32, V(0));
    });
    EXPECT_EQ(RunAndListWaits(p, "s_nop"), offsetSgpr == 8 ? std::vector{1u} : std::vector<u32>{});
  }
}

// Some chips need wait states that the software GPU does not ask for: each workaround adds them only where it must.
TEST(WaitStates, WorkaroundsAddThemOnlyWhereAsked) {
  struct Case {
    Option option;
    void (*emit)(MachineBuilder&);
    std::vector<u32> nops;
  };
  const Case kCases[] = {
      {Option::SgprCounterForwardingWorkaround,
       [](MachineBuilder& b) {
         b.EmitTo(S(4), SMovB32, 1);
         b.EmitTo(S(6), SAddU32, S(7), S(4));
       },
       {0}},
      {Option::SgprCounterForwardingWorkaround,
       [](MachineBuilder& b) {
         b.EmitTo(S(4), SMovB32, 1);
         b.EmitTo(S(6), SAddU32, S(4), S(7));
       },
       {}},
      {Option::BarrierWorkaround,
       [](MachineBuilder& b) {
         b.EmitVoid(SBarrier);
         b.EmitVoid(SBarrier);
       },
       {0}},
      {Option::BarrierWorkaround,
       [](MachineBuilder& b) {
         b.EmitVoid(SBarrier);
         b.EmitTo(S(4), SMovB32, 1);
         b.EmitVoid(SBarrier);
       },
       {}},
      {Option::ReadLaneScalarLoadWorkaround,
       [](MachineBuilder& b) {
         b.EmitTo(S(8), VReadfirstlaneB32, V(0));
         b.EmitTo(S(10), SLoadDwordx, S(8, 2), 0, 0);
       },
       {3}},
      {Option::ReadLaneScalarLoadWorkaround,
       [](MachineBuilder& b) {
         b.EmitTo(S(8), VReadfirstlaneB32, V(0));
         for (u32 i = 0; i < 4; ++i) b.EmitTo(S(4), SMovB32, i);
         b.EmitTo(S(10), SLoadDwordx, S(8, 2), 0, 0);
       },
       {}},
  };
  for (u32 i = 0; const Case& c : kCases) {
    SCOPED_TRACE(i++);
    for (const bool isOn : {false, true}) {
      MachineProgram p(14);
      if (isOn) p.compiler->Options().Set(c.option);
      c.emit(p.b);
      EXPECT_EQ(ImmediatesOf(p, "s_nop"), isOn ? c.nops : std::vector<u32>{});
    }
  }
}

// Two barriers, or two bounds of memory clauses of one file, are kept a word apart in the code as it runs: what emits
// no word between them, another file's bound among it, does not part them.
void EmitNote(MachineBuilder& b, NoteKind kind) {
  b.EmitVoid(Note)->Cast<SCMachineInstNote>().noteKind = ToUnderlying(kind);
}

TEST(WaitStates, BarriersAndClauseBoundsArePartedOnlyByWords) {
  struct Case {
    void (*emit)(MachineBuilder&);
    std::vector<u32> nops;
  };
  const std::vector<Case> kCases = {
      {[](MachineBuilder& b) {
         b.EmitVoid(SBarrier);
         b.EmitVoid(CalleeSave);
         b.EmitVoid(SBarrier);
       },
       {0}},
      {[](MachineBuilder& b) {
         EmitNote(b, NoteKind::VectorClauseBegin);
         EmitNote(b, NoteKind::VectorClauseEnd);
       },
       {0}},
      {[](MachineBuilder& b) {
         EmitNote(b, NoteKind::VectorClauseEnd);
         b.EmitVoid(CalleeSave);
         EmitNote(b, NoteKind::VectorClauseBegin);
       },
       {0}},
      {[](MachineBuilder& b) {
         EmitNote(b, NoteKind::ScalarClauseBegin);
         EmitNote(b, NoteKind::VectorClauseBegin);
         EmitNote(b, NoteKind::ScalarClauseEnd);
       },
       {0}},
      {[](MachineBuilder& b) {
         EmitNote(b, NoteKind::ScalarClauseBegin);
         b.EmitTo(S(4), SMovB32, 1);
         EmitNote(b, NoteKind::ScalarClauseEnd);
         EmitNote(b, NoteKind::VectorClauseBegin);
       },
       {}},
  };
  for (u32 i = 0; const Case& c : kCases) {
    SCOPED_TRACE(i++);
    MachineProgram p(14);
    p.compiler->Options().Set(Option::BarrierWorkaround);
    c.emit(p.b);
    EXPECT_EQ(ImmediatesOf(p, "s_nop"), c.nops);
  }
}

// A write stays in its window for the window's depth in issued instructions, and goes along a branch to its target;
// a window of depth 0 holds nothing.
TEST(WaitStates, AWriteIsWaitedForUntilItsWindowPasses) {
  for (const bool isOn : {false, true}) {
    SCOPED_TRACE(isOn);
    MachineProgram p(14);
    if (isOn) p.compiler->Options().Set(Option::ReadLaneScalarLoadWorkaround);
    SCMachineBlock* const target = p.NewBlock();
    SCHazardTracker hazards(p.cfg);
    hazards.EnterBlock(p.entry);
    hazards.Record(HazardWindow::LaneSgpr, 8, 2);
    EXPECT_EQ(hazards.Needed(HazardWindow::LaneSgpr, 9), isOn ? 4u : 0u);
    EXPECT_EQ(hazards.Needed(HazardWindow::LaneSgpr, 10), 0u);
    hazards.Advance();
    hazards.Advance();
    EXPECT_EQ(hazards.Needed(HazardWindow::LaneSgpr, 8), isOn ? 2u : 0u);
    hazards.TakeBranch(target);
    hazards.EndPath();
    EXPECT_EQ(hazards.Needed(HazardWindow::LaneSgpr, 8), 0u);
    hazards.EnterBlock(target);
    EXPECT_EQ(hazards.Needed(HazardWindow::LaneSgpr, 8), isOn ? 1u : 0u);
  }
}

TEST(WaitStates, BarriersInARowAreApartAcrossABlockBoundary) {
  MachineProgram p(14);
  p.compiler->Options().Set(Option::BarrierWorkaround);
  p.b.EmitVoid(SBarrier);
  p.StartBlock();
  p.b.EmitVoid(SBarrier);
  EXPECT_EQ(ImmediatesOf(p, "s_nop"), std::vector<u32>{0});
}

// On some chips a scalar load that returns spoils the flag that says VCC is zero.
TEST(Waits, NoScalarLoadReturnsBetweenAWriteOfVccAndTheBranchOnIt) {
  for (const bool loadsBetween : {false, true}) {
    MachineProgram p(14);
    p.compiler->Options().Set(Option::VccZeroClobberWorkaround);
    p.b.EmitTo(S(8), SBufferLoadDwordx, S(0, 4), 0, 0);
    SCMachineInst* const compare = p.b.EmitTo(kVccReg, VCmpU32, V(0), V(0));
    compare->SetCondition(Eq);
    if (loadsBetween) p.b.EmitTo(S(9), SBufferLoadDwordx, S(0, 4), 0, 0);
    p.b.EmitTo(S(4, 2), SCbranchVccz, p.exit, compare);
    if (loadsBetween) {
      EXPECT_EQ(p.TryEncode(), SCError::InvalidShader);
    } else {
      EXPECT_THAT(RunAndListWaits(p), ElementsAre(Lgkm(0)));
    }
  }
}

// The branch tests the VCC of its first source of that kind: only the writer of that one waits for the scalar load.
TEST(Waits, OnlyTheWriterOfTheFirstVccThatABranchReadsWaitsForAScalarLoad) {
  MachineProgram p(14);
  p.compiler->Options().Set(Option::VccZeroClobberWorkaround);
  SCMachineInst* const first = p.b.EmitTo(kVccReg, VCmpU32, V(0), V(0));
  first->SetCondition(Eq);
  p.b.EmitTo(S(8), SBufferLoadDwordx, S(0, 4), 0, 0);
  SCMachineInst* const second = p.b.EmitTo(kVccReg, VCmpU32, V(1), V(0));
  second->SetCondition(Eq);
  p.b.EmitTo(S(4, 2), SCbranchVccz, p.exit, first, second);
  EXPECT_EQ(p.TryEncode(), SCError::InvalidShader);
}

// Where the program does not say which instruction wrote VCC, no wait can be put after that write.
TEST(Waits, ABranchOnAVccOfNoKnownWriterFailsWhileAScalarLoadIsOutstanding) {
  MachineProgram p(14);
  p.compiler->Options().Set(Option::VccZeroClobberWorkaround);
  p.b.EmitTo(S(8), SBufferLoadDwordx, S(0, 4), 0, 0);
  p.b.EmitTo(S(4, 2), SCbranchVccz, p.exit, kVccReg);
  EXPECT_EQ(p.TryEncode(), SCError::InvalidShader);
}

// Or when the client has the LDS ordered for a group of one wave too.
TEST(Fences, WaitOnlyWhenTheGroupHasOtherWaves) {
  for (const bool ordersLds : {false, true}) {
    for (const u32 threads : {64, 128}) {
      MachineProgram p;
      if (ordersLds) p.compiler->Options().Set(Option::LdsFenceWorkaround);
      p.builder.compute.groupSize = {threads, 1, 1};
      PrepareLds(p.b);
      p.b.EmitVoid(DsWriteB32, V(15), V(0));
      p.b.EmitVoid(Fence, MachineReg::Of(OperandKind::LdsToken))->Cast<SCMachineInstFence>().barrier = true;
      const bool waits = threads > 64 || ordersLds;
      EXPECT_EQ(RunAndListWaits(p), waits ? std::vector{Lgkm(0)} : std::vector<u32>{}) << threads << " " << ordersLds;
    }
  }
}

TEST_P(Waits, AnAcquiringLoadIsFollowedByAnInvalidation) {
  MachineProgram p(GetParam());
  Store(p.b, BufferStoreDword, V(0));
  auto& load = LoadDword(p.b, 1)->Cast<SCMachineInstBuffer>();
  load.scope = MemoryScope::Device;
  load.ordering = MemoryOrdering::Acquire;
  EXPECT_THAT(RunAndListWaits(p), ElementsAre(Vm(0), Vm(0)));
  EXPECT_THAT(p.Listing()[2], testing::HasSubstr("glc"));
  EXPECT_THAT(p.Listing()[4], testing::StartsWith("buffer_wbinvl1"));
}

// Where the client asks for a wait after each release, a releasing store is drained behind it, and an acquiring load
// is no longer drained before its invalidation: only the invalidation waits, for both.
// The client's cache policies make accesses coherent: a load by the memory it names last, or by its kind when it names
// none; a store by the memory it writes. A store that converts its data goes by the policy for buffer loads.
TEST_P(Waits, CachePoliciesMakeAccessesCoherent) {
  using enum SCCachePolicy;
  struct Case {
    const char* name;
    SCCachePolicies policies;
    MachineOp op;
    OperandKind memory;
    bool coherent;
  };
  const Case cases[] = {
      {"any buffer load", {.bufferLoads = Coherent}, BufferLoadDword, OperandKind::None, true},
      {"a view's load by its own policy", {.bufferLoads = Coherent}, BufferLoadDword, OperandKind::UavToken, false},
      {"a view's load", {.uavLoads = Coherent}, BufferLoadDword, OperandKind::UavToken, true},
      {"a scratch load", {.scratchLoads = Coherent}, BufferLoadDword, OperandKind::ScratchToken, true},
      {"a cached scratch load", {.scratchLoads = Cached}, BufferLoadDword, OperandKind::ScratchToken, false},
      {"a view's store", {.uavStores = Coherent}, BufferStoreDword, OperandKind::UavToken, true},
      {"a scratch store", {.scratchStores = Coherent}, BufferStoreDword, OperandKind::ScratchToken, true},
      {"a store by the load policy", {.bufferLoads = Coherent}, BufferStoreDword, OperandKind::UavToken, false},
      {"a typed store", {.bufferLoads = Coherent}, TbufferStoreFormatX, OperandKind::UavToken, true},
      {"a typed store by a view's policy", {.uavStores = Coherent}, TbufferStoreFormatX, OperandKind::UavToken, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineProgram p(GetParam());
    p.compiler.chip.cachePolicies = c.policies;
    SCMachineInst* access = nullptr;
    if (c.op == BufferLoadDword) {
      access = LoadDword(p.b, 1);
      if (c.memory != OperandKind::None) MachineSrc(MachineReg::Of(c.memory)).StoreIn(access, access->GetNumSrcSlots());
      Use(p.b, V(1));
    } else {
      access = Store(p.b, c.op, V(0));
      access->SetDst(0, c.memory, 0, 4);
    }
    const std::vector<std::string> listing = p.Listing();
    const auto accessLine =
        std::ranges::find_if(listing, [](const std::string& line) { return line.find("buffer_") <= 1; });
    ASSERT_NE(accessLine, listing.end());
    EXPECT_EQ(accessLine->find("glc") != std::string::npos, c.coherent) << *accessLine;
  }
}

TEST_P(Waits, AWaitAfterReleaseMovesTheDrainsBehindTheRelease) {
  struct Case {
    MemoryOrdering ordering;
    bool waitsAfterRelease;
    std::vector<u32> waits;
  };
  const Case cases[] = {
      {MemoryOrdering::Release, false, {Vm(0)}},
      {MemoryOrdering::Release, true, {Vm(0), Vm(0)}},
      {MemoryOrdering::Acquire, false, {Vm(0), Vm(0)}},
      {MemoryOrdering::Acquire, true, {Vm(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.ordering) << (c.waitsAfterRelease ? " waiting" : ""));
    MachineProgram p(GetParam());
    if (c.waitsAfterRelease) p.compiler->Options().Set(Option::WaitAfterRelease);
    Store(p.b, BufferStoreDword, V(0));
    SCMachineInst* const access =
        c.ordering == MemoryOrdering::Release ? Store(p.b, BufferStoreDword, V(0)) : LoadDword(p.b, 1);
    access->Cast<SCMachineInstBuffer>().scope = MemoryScope::Device;
    access->Cast<SCMachineInstBuffer>().ordering = c.ordering;
    EXPECT_EQ(RunAndListWaits(p), c.waits);
  }
}

TEST_P(Waits, ARangeCheckedLoadGivesZeroBeyondTheBuffer) {
  for (const u32 offset : {4, 8}) {
    MachineProgram p(GetParam());
    p.compiler->Options().Set(Option::VectorMemoryRangeCheck);
    LoadDword(p.b, 1, 0, S(8))->Cast<SCMachineInstBuffer>().rangeCheck = true;
    Use(p.b, V(1));
    gpu::Wave& wave = p.Start();
    p.BindBuffer(wave, 0, std::vector<u32>{5, 6});
    wave.SetSgpr(8, offset);
    EXPECT_EQ(p.Run(wave).Vgpr(14)[0], offset == 4 ? 6u : 0u);
  }
}

// The hardware does not count a load that it skips, so a wait for an earlier load cannot count on it.
TEST_P(Waits, ASkippedLoadLeavesNoEarlierLoadUnwaitedFor) {
  MachineProgram p(GetParam());
  p.compiler->Options().Set(Option::VectorMemoryRangeCheck);
  LoadDword(p.b, 1, 4);
  LoadDword(p.b, 2, 0, S(8))->Cast<SCMachineInstBuffer>().rangeCheck = true;
  Use(p.b, V(1));
  p.b.EmitTo(V(15), VMovB32, V(2));
  gpu::Wave& wave = p.Start();
  p.BindBuffer(wave, 0, std::vector<u32>{5, 6});
  wave.SetSgpr(8, 64);
  wave.VgprForWrite(1)[0] = 77;
  p.Run(wave);
  EXPECT_EQ(wave.Vgpr(14)[0], 6u);
  EXPECT_EQ(wave.Vgpr(15)[0], 0u);
}

// Where the client asks, a lane read of an interpolation's result waits one state behind it.
TEST_P(Waits, ALaneReadOfAnInterpolationWaitsWhereTheClientAsks) {
  std::vector<size_t> nops;
  for (const bool waits : {false, true}) {
    MachineProgram p(GetParam(), SCStage::Pixel);
    p.compiler->Options().Set(Option::InterpReadLaneWorkaround, waits);
    p.b.EmitTo(V(1), VInterpMovF32, MachineReg::Of(OperandKind::Attribute, 0), 0);
    p.b.EmitTo(S(5), VReadfirstlaneB32, V(1));
    p.b.EmitTo(V(2), VInterpMovF32, MachineReg::Of(OperandKind::Attribute, 1), 0);
    p.b.EmitTo(S(6), VReadlaneB32, V(2), 3);
    nops.push_back(ImmediatesOf(p, "s_nop").size());
  }
  EXPECT_EQ(nops[1], nops[0] + 2);
}

// A load through a descriptor chosen by an index checks that the descriptor is one of a buffer, and is skipped when it
// is not; the client may leave the check out.
TEST_P(Waits, AnIndexedBufferLoadIsSkippedForADescriptorOfAnImage) {
  constexpr u32 kTypeDword = 3, kIsImage = 1u << 31;
  for (const bool checks : {true, false}) {
    for (const bool isImage : {false, true}) {
      SCOPED_TRACE(testing::Message() << (checks ? "checked" : "unchecked") << (isImage ? " image" : " buffer"));
      MachineProgram p(GetParam());
      p.compiler->Options().Set(Option::SkipIndexedResourceTypeCheck, !checks);
      LoadDword(p.b, 1)->flags.Set(MachineInstFlag::Vskip);
      Use(p.b, V(1));
      EXPECT_EQ(ImmediatesOf(p, "s_setvskip").size(), checks ? 2u : 0u);
      if (!checks && isImage) continue;  // The hardware would read through it.
      gpu::Wave& wave = p.Start();
      p.BindBuffer(wave, 0, std::vector<u32>{5});
      if (isImage) wave.SetSgpr(kTypeDword, wave.Sgpr(kTypeDword) | kIsImage);
      wave.VgprForWrite(1)[0] = 77;
      p.Run(wave);
      EXPECT_EQ(wave.Vgpr(14)[0], isImage ? 77u : 5u);
    }
  }
}

// Accesses in a row that read the same offset and descriptor operands share one bracket: beyond the buffer its loads
// give zero and its stores write nothing.
TEST_P(Waits, RangeCheckedAccessesInARowShareOneCheck) {
  constexpr u32 kWords[] = {5, 6, 7, 8};
  for (const u32 offset : {4, 16}) {
    SCOPED_TRACE(offset);
    MachineProgram p(GetParam());
    p.compiler->Options().Set(Option::VectorMemoryRangeCheck);
    const SCMachineInst* const first = LoadDword(p.b, 1, 0, S(8));
    const MachineSrc scalarOffset = Src(first, memory_src::kOffset);
    const MachineSrc descriptor = Src(first, first->GetResourceSrcIndex());
    LoadDword(p.b, 2, 4, scalarOffset);
    p.b.EmitTo(V(3), VMovB32, 9);
    for (const u32 at : {0, 4}) {
      AtByteOffset(p.b.EmitVoid(BufferStoreDword, MachineSrc(), scalarOffset, V(3), descriptor))
          ->Cast<SCMachineInstBuffer>()
          .offset = at;
    }
    for (SCMachineInst* const access : p.b.Block()->Insts()) {
      if (access->IsBuffer()) {
        access->Cast<SCMachineInstBuffer>().offen = false;
        access->Cast<SCMachineInstBuffer>().rangeCheck = true;
        if (access->IsLoad()) descriptor.StoreIn(access, access->GetResourceSrcIndex());
      }
    }
    Use(p.b, V(1));
    p.b.EmitTo(V(15), VMovB32, V(2));
    EXPECT_EQ(ImmediatesOf(p, "s_setvskip").size(), 5u);  // Three around the loads, two around the stores.

    gpu::Wave& wave = p.Start();
    const u64 address = p.BindBuffer(wave, 0, kWords);
    wave.SetSgpr(8, offset);
    for (const u32 vgpr : {1, 2}) wave.VgprForWrite(vgpr)[0] = 77;
    p.Run(wave);
    const bool inside = offset < sizeof(kWords);
    EXPECT_EQ(wave.Vgpr(14)[0], inside ? 6u : 0u);
    EXPECT_EQ(wave.Vgpr(15)[0], inside ? 7u : 0u);
    EXPECT_THAT(p.bench.Download(address, 4), inside ? ElementsAre(5, 9, 9, 8) : ElementsAre(5, 6, 7, 8));
  }
}

// Accesses and uses of a few registers, in loops and under branches that go either way.
class RandomTraffic {
 public:
  RandomTraffic(MachineProgram& p, u32 seed) : p_(p), random_(seed) {}

  // Loops nest two deep, each counting in a register of its own. Returns the loops made at this depth.
  std::vector<SCLoopRegion*> EmitBody(u32 depth = 0) {
    std::vector<SCLoopRegion*> loops;
    for (u32 i = 3 + Below(8); i > 0; --i) {
      const u32 choice = Below(12);
      if (choice == 0 && depth < kMaxDepth) {
        std::vector<SCLoopRegion*> inner;
        loops.push_back(EmitLoop(
            p_, [&] { inner = EmitBody(depth + 1); }, kFirstCounter + i32(depth)));
        for (SCLoopRegion* const nested : inner) nested->parent = loops.back();
      } else if (choice == 1) {
        // By the turn of the innermost loop.
        p_.b.Compare(SCmpU32, Eq, S(depth > 0 ? kFirstCounter + i32(depth) - 1 : 20), Below(3));
        SCMachineInst* const skip = p_.b.EmitVoid(SCbranchScc1);
        // A branch ends its block.
        p_.StartBlock();
        EmitAccess();
        skip->SetSrcBlock(0, p_.StartBlock());
      } else {
        EmitAccess();
      }
    }
    return loops;
  }

 private:
  static constexpr u32 kMaxDepth = 2;
  static constexpr i32 kFirstCounter = 24;

  u32 Below(u32 bound) { return random_() % bound; }

  void EmitAccess() {
    const i32 vgpr = 1 + Below(6), sgpr = 8 + Below(3);
    MachineBuilder& b = p_.b;
    switch (Below(9)) {
      case 0: LoadDword(b, vgpr, 0, S(12)); break;
      case 1: ReadLds(b, vgpr); break;
      case 2: b.EmitTo(S(sgpr), SBufferLoadDwordx, S(0, 4), 0, 0); break;
      case 3: Store(b, BufferStoreDwordx4, V(1 + Below(3), 4)); break;
      case 4: b.EmitTo(S(12), VReadfirstlaneB32, V(15)); break;
      case 5: b.EmitTo(V(vgpr), VMovB32, S(sgpr)); break;
      case 6:
        b.EmitTo(MachineReg::Of(OperandKind::ParamExport), MachineOp::Exp, V(vgpr))
            ->Cast<SCMachineInstExport>()
            .channelMask = 1;
        break;
      default: b.EmitTo(V(vgpr), VXorB32, V(1 + Below(6)), V(0));
    }
  }

  MachineProgram& p_;
  std::mt19937 random_;
};

TEST_P(Waits, RandomTrafficNeverStopsTheGpu) {
  for (u32 seed = 0; seed < 150 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    MachineProgram p(GetParam(), SCStage::Vertex);
    PrepareLds(p.b);
    for (const i32 sgpr : {12, 20}) p.b.EmitTo(S(sgpr), SMovB32, 0);
    RandomTraffic traffic(p, seed);
    for (u32 i = 0; i < 4; ++i) traffic.EmitBody();
    RunAndListWaits(p);
  }
}

}  // namespace
}  // namespace qor::test

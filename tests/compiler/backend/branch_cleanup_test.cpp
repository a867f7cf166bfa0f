// The clean-ups of EXEC and of branches, on random lowered programs run on a wave before and after each of them, and
// on the sequences that each rewrite expects.
#include <gmock/gmock.h>

#include "compiler/backend/control_flow/branch_cleanup.h"
#include "compiler/backend/control_flow/exec_cleanup.h"
#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/core/compiler.h"
#include "tests/compiler/backend/regalloc/random_program.h"
#include "tests/support/machine_ir_fixture.h"
#include "tests/support/wave_interpreter.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using test::RandomProgram;
using test::WaveInterpreter;

u32 CountInsts(const SCCfg& cfg) {
  u32 count = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) count += u32(std::ranges::distance(block->Insts()));
  return count;
}

TEST(BranchCleanup, RandomProgramsKeepTheirResults) {
  u32 removed = 0, moved = 0;
  for (u32 seed = 0; seed < 4000 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 4, .generation = 13 + seed % 4});
    const u64 exec = seed % 7 < 4 ? ~u64{0} : 0x8000000100000136;
    const auto expected = program.Run(exec);
    SCCfg& cfg = program.cfg;
    const u32 before = CountInsts(cfg);

    CleanUpExec(cfg, /*late=*/false);
    ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Lowered), "");
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(cfg);

    ASSERT_EQ(program.compiler->Try([&] { AllocateRegisters(cfg); }), SCError::None) << program.compiler->LastFailure();
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(cfg);
    const auto allocated = CountInsts(cfg);
    CleanUpExec(cfg, /*late=*/true);
    ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Allocated), "");
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(cfg);

    CleanUpBranches(cfg);
    ASSERT_EQ(VerifyMachineIr(cfg, MachineIrForm::Allocated), "");
    ASSERT_TRUE(program.Run(exec, /*mayRunWithoutLanes=*/true) == expected) << PrintMachineIr(cfg);
    moved += FillExecSkipGap(cfg);
    ASSERT_TRUE(program.Run(exec, /*mayRunWithoutLanes=*/true) == expected) << PrintMachineIr(cfg);
    removed += allocated - CountInsts(cfg);
    EXPECT_LE(CountInsts(cfg), before + allocated);
  }
  EXPECT_GT(removed, 300u);
  EXPECT_GT(moved, 10u);
}

// A per-lane if as exec-mask lowering leaves it, for the save-exec rewrites: header, then arm, join.
struct LoweredIf : MachineIrFixture {
  LoweredIf() {
    entry->RemoveEdge(exit);
    entry->AddEdge(then);
    entry->AddEdge(join);
    then->AddEdge(join);
    join->AddEdge(exit);
    exec = Input(kExecReg)->GetDst();
    MachineBuilder::AtEnd(then).Emit(VMovB32, 1);
    MachineBuilder::AtEnd(join).Emit(VMovB32, 2);
  }

  // saved = EXEC; EXEC = op(saved, mask); s_cbranch_execz join
  SCMachineInst* EmitTest(MachineOp op, MachineSrc mask) {
    save = b.EmitMask(SMovB64, exec);
    b.EmitTo(kExecReg, op, save, mask);
    return b.Emit(SCbranchExecz, join);
  }

  std::vector<MachineOp> Opcodes(const SCMachineBlock* block) const {
    std::vector<MachineOp> opcodes;
    for (const SCMachineInst* inst : block->Insts()) opcodes.push_back(inst->Opcode());
    return opcodes;
  }

  SCMachineBlock* then = NewBlock();
  SCMachineBlock* join = NewBlock();
  SCMachineOperand* exec;
  SCMachineInst* save = nullptr;
  SCMachineInst* condition = Input(MachineReg::NewLaneMask());
};

TEST(ExecCleanup, FormsSaveExecFromSaveMaskAndSkip) {
  using testing::ElementsAre;
  for (const auto& [op, formed] : {std::pair{SAndB64, SAndSaveexecB64}, std::pair{SOrB64, SOrSaveexecB64}}) {
    LoweredIf f;
    f.EmitTest(op, f.condition);
    const SCMachineOperand* const saved = f.save->GetDst();
    CleanUpExec(f.cfg, /*late=*/true);
    ASSERT_THAT(f.Opcodes(f.entry), ElementsAre(InitOpnd, InitOpnd, formed, SCbranchExecz));
    const SCMachineInst* saveExec = f.entry->GetLastInst()->Prev();
    EXPECT_EQ(saveExec->GetDst(0), saved);
    EXPECT_EQ(saveExec->GetDstKind(1), OperandKind::Exec);
    EXPECT_EQ(saveExec->GetSrc(0), f.condition->GetDst());
  }
}

// t = c ^ ~0; EXEC = saved & ~t is EXEC = saved & c, unless the negation overwrote c.
TEST(ExecCleanup, FormsSaveExecThroughANegation) {
  for (const bool overwrites : {false, true}) {
    LoweredIf f;
    const MachineReg negatedReg = MachineReg::Sgpr(overwrites ? 4 : 6, 8);
    SCMachineInst* const c = f.Input(MachineReg::Sgpr(4, 8));
    SCMachineInst* const negated = f.b.EmitTo(negatedReg, SXorB64, c, ~u64{0});
    f.EmitTest(SAndn2B64, negated);
    CleanUpExec(f.cfg, /*late=*/true);
    const SCMachineInst* const last = f.entry->GetLastInst()->Prev();
    if (overwrites) {
      EXPECT_TRUE(last->Is(SAndn2B64)) << PrintMachineIr(f.cfg);
    } else {
      ASSERT_TRUE(last->Is(SAndSaveexecB64)) << PrintMachineIr(f.cfg);
      EXPECT_EQ(last->GetSrc(0), c->GetDst());
      EXPECT_TRUE(last->Prev()->Is(SXorB64));
    }
  }
}

TEST(ExecCleanup, MergesARestoreIntoTheNextMaskOperation) {
  LoweredIf f;
  SCMachineInst* const saved = f.Input(MachineReg::NewLaneMask());
  f.b.EmitTo(kExecReg, SMovB64, saved);
  SCMachineInst* const masked = f.b.EmitTo(kExecReg, SAndB64, f.exec, f.condition);
  CleanUpExec(f.cfg, /*late=*/false);
  EXPECT_FALSE(masked->Prev()->Is(SMovB64));
  EXPECT_EQ(masked->GetSrc(0), saved->GetDst());
}

// Before allocation a branch to the next block stays when that block is a join; afterwards it goes. A break also
// takes its lanes out of the loop's mask, and stays.
TEST(ExecCleanup, RemovesABranchToTheNextBlockOnlyLateAtAJoin) {
  for (const auto& [branch, late, stays] : {std::tuple{SBranch, false, true}, std::tuple{SBranch, true, false},
                                            std::tuple{Break, true, true}, std::tuple{Continue, true, true}}) {
    LoweredIf f;
    MachineBuilder arm = MachineBuilder::AtEnd(f.then);
    branch == SBranch ? arm.EmitVoid(SBranch, f.join) : arm.EmitVoid(branch, f.condition, f.join);
    CleanUpExec(f.cfg, late);
    EXPECT_EQ(f.then->GetLastInst()->Is(branch), stays) << PrintMachineIr(f.cfg);
  }
}

// entry -> (jumper | passage); jumper: s_branch target; passage, empty, laid out between them, then target. Where the
// passage's lanes go on to a later block and it only falls through to the target, the allocator will put the copies
// for that block's phis into the passage, so before allocation the jump over it stays.
TEST(ExecCleanup, KeepsAJumpOverABlockThatLeavesForElsewhereBeforeAllocation) {
  for (const auto& [leavesElsewhere, late, stays] :
       {std::tuple{true, false, true}, std::tuple{true, true, false}, std::tuple{false, true, false}}) {
    MachineIrFixture f;
    SCMachineBlock* const jumper = f.NewBlock();
    SCMachineBlock* const passage = f.NewBlock();
    SCMachineBlock* const target = f.NewBlock();
    f.entry->RemoveEdge(f.exit);
    f.entry->AddEdge(jumper);
    f.entry->AddEdge(passage);
    jumper->AddEdge(target);
    target->AddEdge(f.exit);
    if (leavesElsewhere) {
      passage->AddEdge(f.exit);
      passage->AddSecondaryEdge(target);
    } else {
      passage->AddEdge(target);
    }
    MachineBuilder::AtEnd(jumper).EmitVoid(SBranch, target)->SetKept();
    MachineBuilder::AtEnd(target).Emit(VMovB32, 1)->SetKept();
    CleanUpExec(f.cfg, late);
    EXPECT_EQ(jumper->GetLastInst() != nullptr, stays) << late << PrintMachineIr(f.cfg);
  }
}

// The caller reads EXEC after a subroutine returns, so a branch to the subroutine's exit stays even where the wave
// would fall through to it; at the main function's exit it goes.
TEST(ExecCleanup, KeepsABranchToASubroutinesExit) {
  for (const bool isMain : {true, false}) {
    MachineIrFixture f;
    f.function->isMain = isMain;
    f.exit->region = f.function;
    f.b.Emit(VMovB32, 1)->SetKept();
    f.b.EmitVoid(SBranch, f.exit);
    CleanUpExec(f.cfg, /*late=*/true);
    EXPECT_EQ(f.entry->GetLastInst()->Is(SBranch), !isMain) << PrintMachineIr(f.cfg);
  }
}

// The EXEC that the else side of an empty if writes is overwritten at the join before anything reads it. Before
// allocation the write stays: the allocator takes it for the place where the lanes of the else side wait.
TEST(ExecCleanup, RemovesAnExecWriteThatTheSuccessorOverwritesOnlyLate) {
  for (const bool late : {false, true}) {
    LoweredIf f;
    SCMachineInst* const saved = f.Input(MachineReg::NewLaneMask());
    SCMachineInst* const flip = f.then->GetFirstInst();
    MachineBuilder::Before(flip).EmitTo(kExecReg, SAndn2B64, saved, f.exec);
    flip->Unlink();
    MachineBuilder::Before(f.join->GetFirstInst()).EmitTo(kExecReg, SMovB64, saved);
    f.entry->RemoveEdge(f.join);
    CleanUpExec(f.cfg, late);
    EXPECT_EQ(f.then->GetFirstInst() == nullptr, late) << PrintMachineIr(f.cfg);
  }
}

// A scalar write of EXEC that the block's last one overwrites goes in the late run, unless something between reads EXEC
// or runs on the vector unit.
TEST(ExecCleanup, RemovesAScalarExecWriteThatTheLastOneOverwrites) {
  enum class Between { Nothing, ExecRead, VectorInst };
  for (const auto& [between, late, removed] :
       {std::tuple{Between::Nothing, true, true}, std::tuple{Between::Nothing, false, false},
        std::tuple{Between::ExecRead, true, false}, std::tuple{Between::VectorInst, true, false}}) {
    LoweredIf f;
    SCMachineInst* const saved = f.Input(MachineReg::NewLaneMask());
    SCMachineInst* const masked = f.b.EmitTo(kExecReg, SAndB64, f.exec, f.condition);
    if (between == Between::ExecRead) f.b.EmitMask(SMovB64, f.exec);
    if (between == Between::VectorInst) f.b.Emit(VMovB32, 3);
    SCMachineInst* const restore = f.b.EmitTo(kExecReg, SMovB64, saved);
    CleanUpExec(f.cfg, late);
    EXPECT_EQ(masked->IsLinked(), !removed) << int(between) << late << PrintMachineIr(f.cfg);
    EXPECT_TRUE(restore->IsLinked());
  }
}

// header: skip to the flip block; then arm; flip: skip to the join; else arm; join. The then arm runs with no lanes
// faster than the skip around it when it is at most four vector ALU instructions.
struct LoweredIfElse : MachineIrFixture {
  LoweredIfElse(u32 thenInsts, bool scalar) {
    entry->RemoveEdge(exit);
    region->parent = function;
    region->ClaimBlocks();
    for (SCMachineBlock* block : {then, flip, elseArm}) block->region = region;
    entry->AddEdge(then);
    entry->AddEdge(flip);
    then->AddEdge(join);
    then->AddSecondaryEdge(flip);
    flip->AddEdge(elseArm);
    flip->AddSecondaryEdge(join);
    elseArm->AddEdge(join);
    join->AddEdge(exit);
    SCMachineInst* const exec = Input(kExecReg);
    skip = b.Emit(SCbranchExecz, flip);
    MachineBuilder arm = MachineBuilder::AtEnd(then);
    for (u32 i = 0; i < thenInsts; ++i) scalar&& i == 0 ? arm.Emit(SMovB32, 1) : arm.Emit(VMovB32, i);
    MachineBuilder::AtEnd(flip).EmitTo(kExecReg, SAndn2B64, Input(MachineReg::Sgpr(8, 8)), exec);
    MachineBuilder::AtEnd(flip).Emit(SCbranchExecz, join);
    MachineBuilder::AtEnd(elseArm).Emit(VMovB32, 7);
    MachineBuilder::AtEnd(join).Emit(VMovB32, 8);
  }

  SCMachineBlock* then = NewBlock();
  SCMachineBlock* flip = NewBlock();
  SCMachineBlock* elseArm = NewBlock();
  SCMachineBlock* join = NewBlock();
  SCIfRegion* region = cfg.Arena().New<SCIfRegion>(RegionKind::IfThenElse, entry, join);
  SCMachineInst* skip;
};

TEST(BranchCleanup, RemovesSkipsOverShortVectorArms) {
  struct Case {
    u32 thenInsts;
    bool scalar, doNotFlatten, removed;
  };
  for (const Case c : {Case{4, false, false, true}, Case{5, false, false, false}, Case{2, true, false, false},
                       Case{3, false, true, false}}) {
    LoweredIfElse f(c.thenInsts, c.scalar);
    f.region->doNotFlatten = c.doNotFlatten;
    CleanUpBranches(f.cfg);
    EXPECT_EQ(!f.skip->IsLinked(), c.removed) << c.thenInsts << " " << c.scalar << " " << c.doNotFlatten;
    EXPECT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Lowered), "");
  }
}

// A chain of blocks that only jump on is threaded, and a conditional branch over a jump becomes the inverted branch,
// also when empty blocks that only the branch's block enters lie between them, as a break out of a uniform if leaves.
TEST(BranchCleanup, ThreadsJumpsAndInvertsABranchOverAJump) {
  for (u32 empties : {0u, 1u, 2u}) {
    SCOPED_TRACE(empties);
    MachineIrFixture f;
    f.entry->RemoveEdge(f.exit);
    SCMachineBlock* from = f.entry;
    for (u32 i = 0; i < empties; ++i) {
      SCMachineBlock* const empty = f.NewBlock();
      from->AddEdge(empty);
      from = empty;
    }
    SCMachineBlock* const next = f.NewBlock();
    SCMachineBlock* const target = f.NewBlock();
    SCMachineBlock* const hops[] = {f.NewBlock(), f.NewBlock()};
    SCMachineBlock* const end = f.NewBlock();
    from->AddEdge(next);
    f.entry->AddEdge(target);
    next->AddEdge(hops[0]);
    target->AddEdge(end);
    hops[0]->AddEdge(hops[1]);
    hops[1]->AddEdge(end);
    end->AddEdge(f.exit);
    SCMachineInst* const branch = f.b.Emit(SCbranchScc0, target, f.b.Compare(SCmpU32, SCCompareCond::Lt, 1, 2));
    MachineBuilder::AtEnd(next).Emit(SBranch, hops[0]);
    MachineBuilder::AtEnd(target).Emit(VMovB32, 1);
    MachineBuilder::AtEnd(hops[0]).Emit(SBranch, hops[1]);
    MachineBuilder::AtEnd(hops[1]).Emit(SBranch, end);
    MachineBuilder::AtEnd(end).Emit(VMovB32, 2);
    CleanUpBranches(f.cfg);
    EXPECT_TRUE(branch->Is(SCbranchScc1)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(branch->GetSrc(0)->block, end);
    EXPECT_EQ(next->GetFirstInst(), nullptr);
    EXPECT_TRUE(f.entry->succs.Contains(end));
  }
}

// A jump far enough to build its address in s[8:9], which the fall-through path may hold a value in: a conditional
// branch neither folds over it nor threads through it, as either would write s[8:9] on the way that does not jump.
TEST(BranchCleanup, KeepsAConditionalBranchOffAJumpsAddressRegisters) {
  for (const bool overJump : {true, false}) {
    SCOPED_TRACE(overJump);
    MachineIrFixture f;
    f.entry->RemoveEdge(f.exit);
    SCMachineBlock* const next = f.NewBlock();
    SCMachineBlock* const target = f.NewBlock();
    SCMachineBlock* const end = f.NewBlock();
    f.entry->AddEdge(next);
    f.entry->AddEdge(target);
    next->AddEdge(overJump ? end : target);
    target->AddEdge(end);
    end->AddEdge(f.exit);
    SCMachineInst* const branch = f.b.Emit(SCbranchScc0, target, f.b.Compare(SCmpU32, SCCompareCond::Lt, 1, 2));
    // Over a jump: if (c) goto target; s[8:9] = goto end. Through one: if (c) goto target; ...; target: s[8:9] = goto
    // end.
    MachineBuilder nextAt = MachineBuilder::AtEnd(next);
    if (!overJump) nextAt.Emit(VMovB32, 1);
    SCMachineInst* const jump = MachineBuilder::AtEnd(overJump ? next : target).Emit(SBranch, end);
    jump->SetDst(0, OperandKind::Sgpr, 8, 8);
    if (overJump) MachineBuilder::AtEnd(target).Emit(VMovB32, 1);
    MachineBuilder::AtEnd(end).Emit(VMovB32, 2);
    CleanUpBranches(f.cfg);
    EXPECT_TRUE(branch->Is(SCbranchScc0)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(branch->GetSrc(0)->block, target);
    EXPECT_NE(branch->GetDstKind(), OperandKind::Sgpr);
    EXPECT_EQ(jump->Block(), overJump ? next : target);
  }
}

// for (i = 0; i < n; ++i) sum += i, with a count per lane, as the allocator leaves it: the header holds only phis, the
// body starts with the test that takes the finished lanes out, and the footer steps the counter and jumps back.
struct AllocatedLoop : MachineIrFixture {
  static constexpr MachineReg kCount = MachineReg::Vgpr(0), kCounter = MachineReg::Vgpr(1), kSum = MachineReg::Vgpr(2);
  static constexpr MachineReg kSaved = MachineReg::Sgpr(0, 8), kDone = MachineReg::Sgpr(2, 8);
  static constexpr u32 kStart = 7;

  AllocatedLoop() {
    entry->RemoveEdge(exit);
    SCMachineBlock* const blocks[] = {entry, header, test, mask, leave, footer, after, exit};
    for (u32 i = 0; i + 1 < std::size(blocks); ++i) {
      if (blocks[i] != leave) blocks[i]->AddEdge(blocks[i] == footer ? header : blocks[i + 1]);
    }
    leave->AddEdge(after);
    leave->AddSecondaryEdge(footer);
    loop = cfg.NewRegion<SCLoopRegion>(header, after, footer);
    loop->parent = function;
    loop->depth = 1;
    for (SCMachineBlock* block : {header, test, mask, leave, footer, after}) block->region = loop;

    count = Input(kCount);
    b.EmitTo(kCounter, VMovB32, 0u);
    b.EmitTo(kSum, VMovB32, kStart);
    b.EmitTo(kSaved, SMovB64, kExecReg);
    MachineBuilder::AtEnd(header).EmitTo(kCounter, Phi, kCounter, kCounter);
    MachineBuilder::AtEnd(header).EmitTo(kSum, Phi, kSum, kSum);
    MachineBuilder::AtEnd(test).EmitTo(kDone, VCmpU32, kCounter, kCount)->SetCondition(SCCompareCond::Ge);
    MachineBuilder::AtEnd(mask).EmitTo(kExecReg, SAndn2B64, kExecReg, kDone);
    MachineBuilder::AtEnd(leave).Emit(SCbranchExecz, after, kExecReg);
    MachineBuilder::AtEnd(footer).EmitTo(kSum, VAddU32, kSum, kCounter);
    MachineBuilder::AtEnd(footer).EmitTo(kCounter, VAddU32, kCounter, 1u);
    MachineBuilder::AtEnd(footer).Emit(SBranch, header);
    MachineBuilder::AtEnd(after).EmitTo(kExecReg, SMovB64, kSaved);
    AtByteOffset(MachineBuilder::AtEnd(after).EmitVoid(BufferStoreDword, 0u, 0u, kSum, 0u))->SetKept();
    MachineBuilder::AtEnd(exit).Emit(SEndpgm, 0u)->SetKept();
  }

  // Each lane runs as many rounds as its count, among them 0, 1 and many.
  void ExpectSums() {
    WaveInterpreter wave;
    WaveInterpreter::Lanes counts;
    for (u32 lane = 0; lane < WaveInterpreter::kLanes; ++lane)
      counts[lane] = lane % 5 == 0 ? 0 : lane % 7 == 0 ? 1 : lane;
    wave.Set(count, counts);
    ASSERT_EQ(wave.Run(cfg), "") << PrintMachineIr(cfg);
    for (u32 lane = 0; lane < WaveInterpreter::kLanes; ++lane) {
      const u32 rounds = u32(counts[lane]);
      EXPECT_EQ(wave.stored[lane], std::vector<u32>{kStart + rounds * (rounds - 1) / 2}) << lane;
    }
  }

  SCMachineBlock* header = NewBlock();
  SCMachineBlock* test = NewBlock();
  SCMachineBlock* mask = NewBlock();
  SCMachineBlock* leave = NewBlock();
  SCMachineBlock* footer = NewBlock();
  SCMachineBlock* after = NewBlock();
  SCLoopRegion* loop = nullptr;
  SCMachineInst* count = nullptr;
};

// The test at the top of the body moves before the loop and is made again at the bottom, which jumps back while lanes
// remain; a loop whose back edge was threaded keeps its shape.
TEST(BranchCleanup, RotatesALoopWhoseBodyStartsWithItsTest) {
  for (const bool threaded : {false, true}) {
    SCOPED_TRACE(threaded);
    AllocatedLoop f;
    f.ExpectSums();
    f.loop->backEdgeRewritten = threaded;
    CleanUpBranches(f.cfg);
    ASSERT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Allocated), "");
    const SCMachineInst* const last = f.footer->GetLastInst();
    EXPECT_EQ(last->Is(SCbranchExecnz), !threaded) << PrintMachineIr(f.cfg);
    EXPECT_EQ(f.test->GetFirstInst() == nullptr, !threaded);
    EXPECT_EQ(f.entry->GetLastInst()->Is(SCbranchExecz), !threaded);
    f.ExpectSums();
  }
}

}  // namespace
}  // namespace qor::sc

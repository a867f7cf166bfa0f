// The clean-ups of EXEC and of branches, on random lowered programs run on a wave before and after each of them, and
// on the sequences that each rewrite expects.
#include <gmock/gmock.h>

#include "compiler/backend/control_flow/branch_cleanup.h"
#include "compiler/backend/control_flow/exec_cleanup.h"
#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/core/compiler.h"
#include "tests/compiler/backend/regalloc/random_program.h"
#include "tests/support/wave_interpreter.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using test::RandomProgram;

u32 CountInsts(const SCCfg& cfg) {
  u32 count = 0;
  for (const SCMachineBlock* block : cfg.Blocks()) count += u32(std::ranges::distance(block->Insts()));
  return count;
}

TEST(BranchCleanup, RandomProgramsKeepTheirResults) {
  u32 removed = 0, moved = 0;
  for (u32 seed = 0; seed < 300 && !HasFailure(); ++seed) {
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

// Before allocation a branch to the next block stays when that block is a join; afterwards it goes.
TEST(ExecCleanup, RemovesABranchToTheNextBlockOnlyLateAtAJoin) {
  for (const bool late : {false, true}) {
    LoweredIf f;
    MachineBuilder::AtEnd(f.then).Emit(SBranch, f.join);
    CleanUpExec(f.cfg, late);
    EXPECT_EQ(f.then->GetLastInst()->Is(SBranch), !late);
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

}  // namespace
}  // namespace qor::sc

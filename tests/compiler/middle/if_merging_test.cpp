// An if whose condition a later if tests again gives its arms to the later one; the post-order pass offers every
// needed instruction to the target after its sources.
#include "compiler/middle/blocks/if_merging.h"
#include "compiler/middle/optimizer_passes.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

// Stands in for a target and changes nothing: it writes down the order in which the pass hands it
// instructions, so that a test can check the order afterwards.
class VisitRecorder : public SCOptimizerHooks {
 public:
  void AfterComputeNumbering(SCShaderUnit& /*unit*/) override {}
  void AfterOptimization(SCShaderUnit& /*unit*/) override {}
  void BeforePixelIfConversion(SCCompiler& /*compiler*/) override {}
  bool SupportsIndexedResources() const override { return true; }
  void VisitInst(SCInst* inst, SCShaderUnit& /*unit*/) override { visited.push_back(inst); }
  // False declines every rewrite of a use, so the recorded order is that of the pass alone.
  bool RewriteUse(SCInst* /*user*/, u32 /*k*/, SCInst* /*def*/, SCShaderUnit& /*unit*/) override { return false; }

  std::vector<SCInst*> visited;
};

// Counts ifs, not arms: the || adds one for a header whether one arm or both hold instructions. An
// if whose arms were both emptied by a merge adds nothing, even if its header stays in the unit.
u32 CountFullArms(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    if (const auto* const header = block->As<SCIfHeaderBlock>()) {
      count += header->thenBlock->HasBodyInsts() || header->elseBlock->HasBodyInsts();
    }
  }
  return count;
}

// r3 = r2 ? r0 + 1 : r1 ^ r0; <between>; r4 = r2 ? r0 * 3 : r1 + 5; out (r3 ^ r4) + r5.
struct TwoIfs {
  // Says which value the second if's first arm multiplies by 3, and whether r5 goes into the
  // output. With Nothing, r5 is computed but no later instruction reads it.
  enum Between { Nothing, ReadAfter, ReadInSecondIf, FirstReadInSecondIf };

  // With r0 = 2, r1 = 4 and r2 = 1, r3 is 3 and r5 is 13. Nothing gives r4 = 6 and the output 3 ^
  // 6 = 5; ReadAfter adds r5 to that and gives 18. No instruction writes r2 after the inputs, so
  // both ifs test the same value.
  explicit TwoIfs(Between between) {
    for (const i32 number : {0, 1, 2}) program.Input(number);
    program.If(program.R(2), Condition::NonZero);
    program.Emit(IrOp::IAdd, {program.R(3)}, {program.R(0), IntLiteral(1)});
    program.build.OpenElse();
    program.Emit(IrOp::Xor, {program.R(3)}, {program.R(1), program.R(0)});
    program.build.CloseIf();
    program.Emit(IrOp::IAdd, {program.R(5)}, {program.R(1), IntLiteral(9)});
    program.If(program.R(2), Condition::NonZero);
    // r5 is made between the ifs and r3 by the first if, so each has to exist before the second
    // if's arm runs; r0 is an input and sets no such order.
    const SCIlSource read = between == ReadInSecondIf        ? program.R(5)
                            : between == FirstReadInSecondIf ? program.R(3)
                                                             : program.R(0);
    program.Emit(IrOp::IMul, {program.R(4)}, {read, IntLiteral(3)});
    program.build.OpenElse();
    program.Emit(IrOp::IAdd, {program.R(4)}, {program.R(1), IntLiteral(5)});
    program.build.CloseIf();
    program.Emit(IrOp::Xor, {program.R(6)}, {program.R(3), program.R(4)});
    if (between != Nothing) program.Emit(IrOp::IAdd, {program.R(6)}, {program.R(6), program.R(5)});
    program.Output(program.R(6));
  }

  Program program{SCStage::Compute, 14};
};

TEST(MergeIfsWithSameCondition, GivesTheArmsToTheLaterIfWhereNothingReadsThemBefore) {
  // ReadInSecondIf must stay unmerged although r5 depends on neither arm of the first if: a read
  // of it inside the second is enough.
  const std::pair<TwoIfs::Between, bool> cases[] = {{TwoIfs::Nothing, true},
                                                    {TwoIfs::ReadAfter, true},
                                                    {TwoIfs::ReadInSecondIf, false},
                                                    {TwoIfs::FirstReadInSecondIf, false}};
  for (const auto& [between, merges] : cases) {
    TwoIfs ifs(between);
    Program& program = ifs.program;
    ASSERT_TRUE(program.RunMiddleEnd());
    // Both ifs must still hold code here, or a count of 1 at the end would not show that a merge
    // took place.
    ASSERT_EQ(CountFullArms(program.unit), 2u) << PrintUnit(program.unit);
    KeepUserLists(program.unit);
    // A failed ASSERT_EQ inside the lambda leaves only the lambda, but the failure is still
    // recorded against the test.
    ASSERT_TRUE(KeepsResults(program.unit, [&] {
      MergeIfsWithSameCondition(program.unit);
      ASSERT_EQ(VerifyUnit(program.unit), "");
    }));
    EXPECT_EQ(CountFullArms(program.unit), merges ? 1u : 2u) << between << "\n" << PrintUnit(program.unit);
  }
}

// The view is the store's destination and, appended last, a source as well, so a store both reads
// and defines the symbol that loads read.
void StoreToView(Program& p, SCIlSymbol* address, SCIlSymbol* data) {
  SCIlSymbol* const view = p.build.Symbol(RegType::Uav, 0);
  p.unit.uavs.At(0).kind = ResourceKind::Raw;
  SCInst* const store = p.build.NewInst(IrOp::UavStore, view, {data, address});
  store->SetResourceSlot(0);
  store->Uav().element = UavElement::Dword;
  store->AppendSrc(view);
  p.build.Append(store);
}

// Here `data` is the destination. The kind of the view is not set, which is left to StoreToView in
// the same program.
void LoadFromView(Program& p, SCIlSymbol* address, SCIlSymbol* data) {
  SCInst* const load = p.build.NewInst(IrOp::UavLoad, data, {p.build.Symbol(RegType::Uav, 0), address});
  load->SetResourceSlot(0);
  p.build.Append(load);
}

// A load of what the second if's arms store reads the memory before them: whether it stands between the two ifs, or
// in an arm of the first, whose instructions go to the second's.
TEST(MergeIfsWithSameCondition, KeepsLoadsBeforeTheStoresOfTheSecondIf) {
  for (const bool inFirstArm : {false, true}) {
    SCOPED_TRACE(inFirstArm ? "in the first if" : "between the ifs");
    Program program{SCStage::Compute, 14};
    for (const i32 number : {0, 1, 2}) program.Input(number);
    program.If(program.R(2), Condition::NonZero);
    program.Emit(IrOp::IAdd, {program.R(3)}, {program.R(0), IntLiteral(1)});
    // Replaces the sum just written to r3. With r2 nonzero and m in memory at r0, the output is r1
    // ^ m; a load moved behind the store of r1 would make it r1 ^ r1 = 0.
    if (inFirstArm) LoadFromView(program, program.R(0), program.R(3));
    program.build.OpenElse();
    program.Emit(IrOp::Xor, {program.R(3)}, {program.R(1), program.R(0)});
    program.build.CloseIf();
    // Gives r4 a value for the last Xor when the load stands in the first arm; otherwise the load
    // overwrites it.
    program.Emit(IrOp::Mov, {program.R(4)}, {program.R(1)});
    if (!inFirstArm) LoadFromView(program, program.R(0), program.R(4));
    program.If(program.R(2), Condition::NonZero);
    StoreToView(program, program.R(0), program.R(1));
    program.build.OpenElse();
    StoreToView(program, program.R(0), program.R(0));
    program.build.CloseIf();
    program.Emit(IrOp::Xor, {program.R(4)}, {program.R(4), program.R(3)});
    program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd());
    ASSERT_EQ(CountFullArms(program.unit), 2u) << PrintUnit(program.unit);
    KeepUserLists(program.unit);
    // Only the results are checked, not whether the ifs were merged: either outcome passes if the
    // load still sees the old memory.
    EXPECT_TRUE(KeepsResults(program.unit, [&] {
      MergeIfsWithSameCondition(program.unit);
      ASSERT_EQ(VerifyUnit(program.unit), "");
    }));
  }
}

TEST(MergeIfsWithSameCondition, KeepsTheResultsOfRandomPrograms) {
  ExpectChangeKeepsRandomPrograms(200, [](SCShaderUnit& unit) {
    KeepUserLists(unit);
    MergeIfsWithSameCondition(unit);
  });
}

TEST(RunPostOrderTargetPass, OffersEachNeededInstructionOnceAfterItsSources) {
  for (u32 seed = 0; seed < 100; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    VisitRecorder hooks;
    KeepUserLists(program.unit);
    ASSERT_TRUE(KeepsResults(program.unit,
                             [&] {
                               RunPostOrderTargetPass(program.unit, hooks);
                               ASSERT_EQ(VerifyUnit(program.unit), "");
                             }))
        << "seed " << seed;
    const auto& blocks = program.unit.Blocks();
    // One loop or subroutine anywhere drops the order check for the whole program; the check that
    // no instruction comes twice still runs.
    const bool hasLoops = std::any_of(blocks.begin(), blocks.end(), [](const SCBlock* block) {
      return block->IsLoopHeader() || block->IsSubrEntry();
    });
    std::set<const SCInst*> seen;
    for (const SCInst* const inst : hooks.visited) {
      EXPECT_TRUE(seen.insert(inst).second) << "seed " << seed << ": twice " << PrintInst(inst);
      for (const u32 k : inst->Srcs()) {
        const SCInst* const def = inst->GetSrcDef(k);
        // In a loop or a subroutine, a phi can close a cycle back to an instruction that is still on the walk's path.
        if (def && def->IsLive() && !hasLoops) {
          EXPECT_TRUE(seen.contains(def)) << "seed " << seed << ": " << PrintInst(inst) << " before " << PrintInst(def);
        }
      }
    }
    // With no visits the loop above would pass without checking anything.
    EXPECT_FALSE(hooks.visited.empty());
  }
}

}  // namespace
}  // namespace qor::sc

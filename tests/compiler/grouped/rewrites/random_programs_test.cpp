// The at-use rewrites keep the results of random programs; each rewrite runs where the generation has its option.
#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/middle/simplify/move_rewrites.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"
#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

// Every definition at each of its uses, latest first, as the earlier generations' optimiser offers them.
void SimplifyEveryUse(SCShaderUnit& unit) {
  SCCompiler& compiler = unit.Compiler();
  std::vector<SCInst*> insts;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) insts.push_back(inst);
  }
  for (auto it = insts.rbegin(); it != insts.rend(); ++it) {
    SCInst* const inst = *it;
    if (!inst->IsLive() || inst->users.empty()) continue;
    SCInst* const user = inst->users.front();
    u32 k = 1;
    while (k <= user->numSrcs && user->GetSrcDef(k) != inst) ++k;
    RunAtUseRewrites(compiler, inst, user, k);
  }
}

// The rewrites of single values, offered every instruction of the unit in turn.
void RewriteEveryValue(SCShaderUnit& unit) {
  std::vector<SCInst*> insts;
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) insts.push_back(inst);
  }
  for (SCInst* const inst : insts) {
    if (!inst->IsLive()) continue;
    HoistToEarliestPoint(inst, unit);
    if (inst->HasExtraSrc()) MergePartialWrites(inst, unit);
    MergeDuplicatePairs(inst, unit);
    ReassociateForSharing(inst, unit);
    if (IsChannelWise(inst) && !inst->users.empty() && !inst->Has(InstFlag::Root)) {
      SCInst* const user = inst->users.front();
      u32 k = 1;
      while (user->GetSrcDef(k) != inst) ++k;
      SplitDefWithMove(user, k, inst, unit);
    }
  }
}

TEST(GroupedValueRewrites, KeepTheResultsOfRandomPrograms) {
  for (u32 seed = 0; seed < 200; ++seed) {
    Program program(SCStage::Compute, 14);
    RandomProgramWriter(program, seed).Run();
    ASSERT_TRUE(program.RunMiddleEnd());
    SCShaderUnit& unit = program.unit;
    KeepUserLists(unit);
    ASSERT_TRUE(KeepsResults(unit,
                             [&] {
                               ASSERT_EQ(program.compiler->Try([&] { RewriteEveryValue(unit); }), SCError::None)
                                   << program.compiler->LastFailure();
                               ASSERT_EQ(VerifyUnit(unit), "");
                             }))
        << "seed " << seed;
  }
}

// On an earlier generation, with the options it has, and on a served one, whose options reach other rewrites.
TEST(GroupedRewrites, KeepTheResultsOfRandomPrograms) {
  for (const u32 generation : {kEarlierGeneration, 14u}) {
    u32 rewritten = 0;
    for (u32 seed = 0; seed < 300; ++seed) {
      Program program(SCStage::Compute, generation);
      RandomProgramWriter(program, seed).Run();
      ASSERT_TRUE(program.RunMiddleEnd());
      SCShaderUnit& unit = program.unit;
      // The rewrites walk users, as the optimiser that offers them keeps them.
      KeepUserLists(unit);
      ASSERT_TRUE(KeepsResults(unit,
                               [&] {
                                 const std::string before = PrintUnit(unit);
                                 ASSERT_EQ(program.compiler->Try([&] { SimplifyEveryUse(unit); }), SCError::None);
                                 ASSERT_EQ(VerifyUnit(unit), "");
                                 rewritten += PrintUnit(unit) != before;
                               }))
          << "generation " << generation << ", seed " << seed;
    }
    // The middle end has simplified most of them already; a few still give the rewrites work.
    EXPECT_GT(rewritten, 0u) << "no program needed a rewrite on generation " << generation;
  }
}

}  // namespace
}  // namespace qor::sc

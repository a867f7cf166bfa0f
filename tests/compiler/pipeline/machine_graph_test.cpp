// What the frame itself does with machine IR.
#include <gmock/gmock.h>

#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/use_map.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/pipeline/pipeline.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using testing::ElementsAre;
using testing::HasSubstr;

class MachineGraph : public testing::Test {
 protected:
  MachineGraph() { CreateDirectGraph(compiler); }

  MachineBuilder AtEntry() { return MachineBuilder::AtEnd(compiler->Cfg().MainEntry()); }

  // Runs the one pass through the frame's own loop, so what the frame does around a pass, such as
  // the dump and the check of the IR, happens here as well. Try turns a failure into the SCError
  // that the tests compare.
  SCError RunStartBackEnd() {
    constexpr SCPass kPass[] = {{"StartBackEnd", StartBackEnd, Always}};
    const SCPhase phase[] = {{ShaderForm::MachineSsa, kPass, Always}};
    return compiler->Try([&] { RunPhases(compiler, phase); });
  }

  test::TestCompiler compiler;
};

TEST_F(MachineGraph, UseMapListsReadersInOrder) {
  MachineBuilder b = AtEntry();
  SCMachineInst* const x = b.Emit(VMovB32, 5);
  SCMachineInst* const square = b.Emit(VMulF32, x, x);
  SCMachineInst* const sum = b.Emit(VAddF32, 1.0f, x);
  SCUseMap uses(compiler->PassArena());
  uses.Build(compiler->Cfg());

  // The value is listed once for each slot that reads it, so square appears twice; slot 0 of sum
  // holds the constant 1.0f.
  EXPECT_THAT(uses.UsesOf(x->GetDst()), ElementsAre(SCUse{square, 0}, SCUse{square, 1}, SCUse{sum, 1}));
  EXPECT_FALSE(uses.HasMoreUses(sum->GetSrc(0), 0));
  // This drops both of square's entries at once and leaves the one of sum.
  uses.RemoveInstUses(square);
  EXPECT_TRUE(uses.HasAnyUse(x));
  uses.RemoveUse(x->GetDst(), {sum, 1});
  EXPECT_FALSE(uses.HasAnyUse(x));
}

TEST_F(MachineGraph, TheSpillBaseIsPinnedAndDumped) {
  std::string dumped;
  compiler.diagnostics.dumps = SCDumpForm::MachineIr;
  compiler.diagnostics.context = &dumped;
  compiler.diagnostics.dump = [](void* context, std::string_view, std::string_view text) {
    *static_cast<std::string*>(context) += text;
  };
  SCCfg& cfg = compiler->Cfg();
  // StartBackEnd derives the spill base from this instruction, so it has to be in place before the
  // pass runs.
  cfg.threadIndexInst = AtEntry().Emit(VMovB32, 0);

  ASSERT_EQ(RunStartBackEnd(), SCError::None) << compiler->LastFailure();
  EXPECT_TRUE(cfg.ldsSpillBase->IsKept());
  EXPECT_EQ(cfg.ldsSpillBase->GetSrcDef(0)->GetSrcDef(0), cfg.threadIndexInst);
  EXPECT_THAT(dumped, HasSubstr("v_lshl_b32"));
}

TEST_F(MachineGraph, BrokenIrFailsTheCompileAndNamesThePass) {
  if (!kCheckedBuild) GTEST_SKIP() << "only checked builds verify";
  SCMachineInst* const x = AtEntry().Emit(VMovB32, 5);
  // This reads x ahead of its definition, which breaks the SSA form before the pass starts; the
  // frame checks the IR after the pass, so the message names StartBackEnd.
  MachineBuilder::Before(x).Emit(VMovB32, x);
  EXPECT_EQ(RunStartBackEnd(), SCError::Internal);
  EXPECT_THAT(compiler->LastFailure(), HasSubstr("after StartBackEnd"));
}

}  // namespace
}  // namespace qor::sc

// Builds programs in symbol form, the way the translation does, and takes them through the middle end.
#pragma once

#include <gtest/gtest.h>

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/il/reader/reader.h"
#include "compiler/il/resources/translators.h"
#include "compiler/il/stages/translators.h"
#include "compiler/il/translate/context.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/verifier.h"
#include "compiler/pipeline/hand_over.h"
#include "compiler/pipeline/pipeline.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {

// The user lists that some rewrites read, and the use counts, made afresh from the operands.
inline void KeepUserLists(SCShaderUnit& unit) {
  unit.flags.Set(UnitFlag::KeepsUses);
  unit.ResetUseCounts();
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) inst->users.Clear();
  }
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) inst->AddSrcUses();
  }
}

class Program {
 public:
  explicit Program(SCStage stage = SCStage::Compute, u32 generation = 14) : compiler(generation, stage) {}

  SCIlSymbol* R(i32 number) { return build.Symbol(RegType::Temp, number); }

  // Register `number` gets a value that nothing is known about.
  SCIlSymbol* Input(i32 number) {
    SCInst* const input = build.AppendTo(unit.Entry(), build.NewInst(IrOp::RegisterInput, R(number)));
    input->RegisterInput().number = u32(number);
    return R(number);
  }

  // A partial write keeps the rest of the register.
  SCInst* Emit(IrOp op, const SCIlDest& dst, SCIlTranslationContext::Sources srcs) {
    SCInst* const inst = build.NewInst(op, dst, srcs);
    if (dst.mask.Written() != kAllChannels) inst->AppendSrc(dst.symbol);
    return build.Append(inst);
  }

  SCInst* Output(const SCIlSource& value, ChannelSet channels = kAllChannels) {
    SCInst* const write = SCCreateInst(unit, IrOp::Export);
    write->mask = channels;
    value.BindTo(write, 1);
    return build.Append(write);
  }

  SCIfHeaderBlock* If(const SCIlSource& value, Condition condition = Condition::NonZero) {
    return build.OpenIf(build.NewTest(condition, value));
  }

  // Over inputs r0 to r2: r3 = r2 <condition> ? r0 + 1 : r1 ^ r0; out = r3.
  void WriteChoice(Condition condition) {
    for (const i32 number : {0, 1, 2}) Input(number);
    If(R(2), condition);
    WriteChoiceArms();
  }
  // The arms of the choice, in the if that is open, and the output after it.
  void WriteChoiceArms() {
    Emit(IrOp::IAdd, {R(3)}, {R(0), IntLiteral(1)});
    build.OpenElse();
    Emit(IrOp::Xor, {R(3)}, {R(1), R(0)});
    build.CloseIf();
    Output(R(3));
  }

  // Opens a loop of `rounds` rounds: a counter made before it counts down in each, and the loop breaks at zero.
  void OpenLoopOfRounds(u32 rounds) {
    SCIlSymbol* const counter = build.Compute(IrOp::Mov, kAllChannels, {IntLiteral(rounds)});
    build.OpenLoop();
    Emit(IrOp::ISub, {counter, kChannelsX}, {counter, IntLiteral(1)});
    If(counter, Condition::Zero);
    build.BreakLoop();
    build.CloseIf();
  }

  void EndMain() {
    build.ContinueIn(unit.Exit());
    unit.flags.Set(UnitFlag::Translated);
  }

  // The phase verifies the unit after each pass, in checked builds.
  testing::AssertionResult RunMiddleEnd(std::string_view lastPass = "MarkNeededInsts") {
    if (!unit.Has(UnitFlag::Translated)) EndMain();
    CleanupBlocks(unit);
    SCBlock* function = nullptr;
    for (SCBlock* const block : unit.Blocks()) {
      block->functionEntry = function = block->IsEntry() || block->IsSubrEntry() ? block : function;
    }
    const auto phase = std::find_if(Phases().begin(), Phases().end(), [](const SCPhase& each) {
      return each.passes.size() != 0 && each.passes.front().name == "BuildSsaAndNumberValues";
    });
    lastError = compiler->Try([&] { RunPhases(compiler, {phase, 1}, lastPass); });
    if (lastError == SCError::None) return testing::AssertionSuccess();
    return testing::AssertionFailure() << compiler->LastFailure() << "\n" << PrintUnit(unit);
  }

  u32 Count(IrOp op) const {
    u32 count = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) count += inst->Is(op);
    }
    return count;
  }

  std::vector<SCInst*> Find(IrOp op) const {
    std::vector<SCInst*> found;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->Is(op)) found.push_back(inst);
      }
    }
    return found;
  }

  test::TestCompiler compiler;
  SCError lastError = SCError::None;  // Of the last RunMiddleEnd.
  SCShaderUnit& unit = (CreateShaderUnit(compiler), *compiler->shader.unit);

 private:
  test::IlWords tokens_ = test::IlBuilder().Finish();
  SCIlReader reader_{compiler, tokens_};
  SCIlResourceState resources_{compiler->PassArena()};
  SCIlStageState stage_{compiler->PassArena()};

 public:
  SCIlTranslationContext build{compiler, reader_, resources_, stage_};
};

}  // namespace qor::sc

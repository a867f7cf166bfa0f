// Subroutines and loops keep their meaning, and the tessellation and geometry stages put their data in the right
// places.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "common/il/controls.h"
#include "common/il/instruction.h"
#include "common/one_of.h"
#include "compiler/cfg/structure/block_editing.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/il/build_unit.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/target_base.h"
#include "compiler/ir/verifier.h"
#include "compiler/middle/export_chain.h"
#include "compiler/target/target.h"
#include "tests/compiler/il/interpreter.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/il_builder.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"
#include "tools/qorc/invented_bindings.h"

namespace qor::sc {
namespace {

using namespace test;
using Op = il::Opcode;

u32 CountBlocks(const SCShaderUnit& unit, BlockKind kind) {
  return u32(std::count_if(unit.Blocks().begin(), unit.Blocks().end(), [&](const SCBlock* b) { return b->Is(kind); }));
}

// Main calls 1, which calls 2 twice; nothing calls 3. Subroutine 2 adds r1 to r0, and again unless r2 is zero.
IlWords ProgramWithCalls(bool declaresFunctionBodies = false) {
  IlBuilder program;
  if (declaresFunctionBodies) program.Add(Op::DclFunctionBody, {{0}});
  const auto add = [&] { program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}); };
  program.Add(Op::Call, {{1}}).Add(Op::EndMain).Add(Op::Label, {{2}});
  add();
  program.Add(Op::RetZero, {IlSrc(2)});
  add();
  program.Add(Op::EndSubroutine).Add(Op::Label, {{3}}).Add(Op::Call, {{2}}).Add(Op::EndSubroutine);
  program.Add(Op::Label, {{1}}).Add(Op::Call, {{2}}).Add(Op::Call, {{2}}).Add(Op::EndSubroutine);
  return program.Finish();
}

template <typename Kind>
std::vector<Kind*> BlocksOf(const SCShaderUnit& unit) {
  std::vector<Kind*> blocks;
  for (SCBlock* const block : unit.Blocks()) {
    if (auto* const kind = block->As<Kind>()) blocks.push_back(kind);
  }
  return blocks;
}

// A call names its subroutine before the body, twice; one call lies in an if, and a return in another if stays a
// jump for the structuring to come. The subroutine ends twice, and has a single exit.
TEST(Subroutines, TranslationBindsCallsToOneEntryAndLaysTheBodiesBehindTheExit) {
  IlBuilder program;
  program.Add(Op::DclFunctionBody, {{0}}).Add(Op::IfNonZero, {IlSrc(2)}).Add(Op::Call, {{1}}).Add(Op::EndIf);
  program.Add(Op::Call, {{1}}).Add(Op::IfNonZero, {IlSrc(2)}).Add(Op::Ret).Add(Op::EndIf).Add(Op::EndMain);
  program.Add(Op::Label, {{1}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndSubroutine);
  program.Add(Op::EndSubroutine);
  TestCompiler compiler(14, SCStage::Vertex);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();

  ASSERT_EQ(unit.subroutines.size(), 1u);
  SCSubrEntryBlock* const entry = unit.subroutines[0];
  EXPECT_EQ(entry->label, 1u);
  const std::vector<SCCallBlock*> calls = BlocksOf<SCCallBlock>(unit);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(std::vector<SCCallBlock*>(entry->callers.begin(), entry->callers.end()), calls);
  for (const SCCallBlock* const call : calls) {
    EXPECT_EQ(call->callee, entry);
    ASSERT_EQ(call->succs.size(), 1u);
    EXPECT_TRUE(call->GetSucc(0)->Is(BlockKind::Simple));
    EXPECT_EQ(call->GetSucc(0)->preds.size(), 1u);
  }

  const std::vector<SCIfHeaderBlock*> ifs = BlocksOf<SCIfHeaderBlock>(unit);
  ASSERT_EQ(ifs.size(), 2u);
  EXPECT_FALSE(ifs[0]->isLeaf);  // holds the call
  EXPECT_TRUE(ifs[1]->isLeaf);   // holds the return
  ASSERT_EQ(unit.pendingReturns.size(), 1u);
  EXPECT_TRUE(unit.pendingReturns[0]->Is(IrOp::Return));
  EXPECT_EQ(unit.pendingReturns[0]->Block(), ifs[1]->thenBlock);

  // The main program runs into the exit block, and the exit block into the subroutine.
  EXPECT_EQ(unit.Exit()->GetSucc(0), entry);
  EXPECT_EQ(unit.Exit()->preds.size(), 1u);
  ASSERT_EQ(BlocksOf<SCSubrExitBlock>(unit).size(), 1u);
  EXPECT_EQ(entry->exit, BlocksOf<SCSubrExitBlock>(unit)[0]);
  EXPECT_EQ(entry->exit->entry, entry);
}

// A return outside any if, loop or switch ends its function: the code behind it is gone, and no jump is left.
TEST(Subroutines, AReturnOutsideAnyConstructEndsItsFunction) {
  IlBuilder program;
  program.Add(Op::DclFunctionBody, {{0}}).Add(Op::Call, {{1}}).Add(Op::Ret);
  program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndMain);
  program.Add(Op::Label, {{1}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::Ret);
  program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndSubroutine);
  TestCompiler compiler(14, SCStage::Vertex);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  EXPECT_TRUE(unit.pendingReturns.empty());
  ASSERT_EQ(unit.subroutines.size(), 1u);
  EXPECT_NE(unit.subroutines[0]->exit, nullptr);
  EXPECT_EQ(unit.Exit()->GetSucc(0), unit.subroutines[0]);
  u32 adds = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) adds += inst->Is(IrOp::IAdd);
  }
  EXPECT_EQ(adds, 1u);
}

TEST(Subroutines, SelectiveInliningKeepsOnlyWhatIsCalledTwice) {
  TestCompiler compiler;
  compiler.Enable(Option::SelectiveInline);
  ASSERT_EQ(compiler.RunThrough(ProgramWithCalls(), "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
  ASSERT_EQ(compiler->Unit().subroutines.size(), 1u);
  EXPECT_EQ(compiler->Unit().subroutines[0]->label, 2u);
  EXPECT_EQ(CountBlocks(compiler->Unit(), BlockKind::Call), 2u);
  // Subroutine 1, merged into the main program's call, takes that call's level into its own two calls.
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    if (const auto* const call = block->As<SCCallBlock>()) {
      EXPECT_EQ(call->callLevel, 2u);
    }
  }
}

TEST(Subroutines, CopiesKeepTheirEarlyReturns) {
  const IlWords program = ProgramWithCalls();
  TestCompiler compiler;
  compiler.Enable(Option::SelectiveInline);
  ASSERT_EQ(compiler.RunThrough(program, "StructureEarlyReturns"), SCError::None);
  compiler->Options().Clear(Option::SelectiveInline);
  InlineSubroutines(compiler->Unit());
  EXPECT_TRUE(compiler->Unit().subroutines.empty());
  EXPECT_EQ(SymbolInterpreter({{1, {1}}, {2, {0}}}).Run(compiler->Unit())[0][kX], 2u);
  EXPECT_EQ(SymbolInterpreter({{1, {1}}, {2, {1}}}).Run(compiler->Unit())[0][kX], 4u);
}

// With function bodies declared the reader inlines nothing, and the unit inlines what lies within the client's inline
// depth. Subroutine 2, called twice at depth 2, stays a subroutine under a limit of 1, and either way adds r1 twice.
TEST(Subroutines, TheClientsInlineDepthKeepsDeeperCalls) {
  for (const u32 limit : {0u, 1u, 2u}) {
    const IlWords program = ProgramWithCalls(/*declaresFunctionBodies=*/true);
    TestCompiler compiler;
    compiler.chip.tuning.inlineDepth = limit;
    ASSERT_EQ(compiler.RunThrough(program, "InlineSubroutines"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().subroutines.size(), limit == 1 ? 1u : 0u) << limit;
    EXPECT_EQ(SymbolInterpreter({{1, {3}}, {2, {0}}}).Run(compiler->Unit())[0][kX], 6u) << limit;
  }
}

// Where calls stay calls, a return leaves a subroutine from within its loop and the main program from within an if, and
// a return outside every construct ends the main program before the code behind it.
TEST(Subroutines, KeptCallsReturnFromLoopsAndIfsOfTheirFunction) {
  IlBuilder program;
  const auto add = [&] { program.Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}); };
  program.Add(Op::DclFunctionBody, {{0}}).Add(Op::Call, {{1}}).Add(Op::RetZero, {IlSrc(2)}).Add(Op::Call, {{1}});
  program.Add(Op::Ret);
  add();
  program.Add(Op::EndMain).Add(Op::Label, {{1}}).Add(Op::Loop);
  add();
  program.Add(Op::RetZero, {IlSrc(2)});
  add();
  program.Add(Op::Ret).Add(Op::EndLoop);
  add();
  const IlWords words = program.Add(Op::EndSubroutine).Finish();
  for (const u32 limit : {0u, 1u, 2u}) {
    TestCompiler compiler;
    compiler.chip.tuning.inlineDepth = limit;
    ASSERT_EQ(compiler.RunThrough(words, "InlineSubroutines"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(SymbolInterpreter({{1, {3}}, {2, {0}}}).Run(compiler->Unit())[0][kX], 3u) << limit;
    EXPECT_EQ(SymbolInterpreter({{1, {3}}, {2, {1}}}).Run(compiler->Unit())[0][kX], 12u) << limit;
  }
}

// Only the scalar/vector back end lets a client keep calls: with inlining switched off, or selective, it keeps the
// subroutines, where an earlier generation inlines every one.
TEST(Subroutines, OnlyTheScalarVectorBackEndKeepsCallsByOption) {
  for (const Option option : {Option::InlineCalls, Option::SelectiveInline}) {
    for (const u32 generation : {4u, 14u}) {
      TestCompiler compiler(generation, SCStage::Vertex);
      if (option == Option::InlineCalls) compiler.Disable(option);
      if (option == Option::SelectiveInline) compiler.Enable(option);
      ASSERT_EQ(compiler.RunThrough(ProgramWithCalls(), "GuardCallBlocks"), SCError::None) << compiler->LastFailure();
      const bool keeps = generation == 14;
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", option " << u32(option));
      EXPECT_EQ(compiler->Unit().subroutines.empty(), !keeps);
      EXPECT_EQ(CountBlocks(compiler->Unit(), BlockKind::Call) != 0, keeps);
      EXPECT_EQ(SymbolInterpreter({{1, {3}}, {2, {0}}}).Run(compiler->Unit())[0][kX], 6u);
    }
  }
}

// Subroutines on a call cycle are neither moved forward nor inlined: behind the others they keep the order of their
// bodies, whichever the program names first. Main calls 2 and 4, 1 and 2 call each other, and 4 is merged into main.
TEST(Subroutines, SubroutinesOnACycleKeepTheOrderOfTheirBodies) {
  IlBuilder program;
  program.Add(Op::DclFunctionBody, {{0}}).Add(Op::Call, {{2}}).Add(Op::Call, {{4}}).Add(Op::EndMain);
  program.Add(Op::Label, {{1}}).Add(Op::Call, {{2}}).Add(Op::EndSubroutine);
  program.Add(Op::Label, {{2}}).Add(Op::Call, {{1}}).Add(Op::EndSubroutine);
  program.Add(Op::Label, {{4}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndSubroutine);
  TestCompiler compiler(14, SCStage::Vertex);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "InlineSubroutines"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  std::vector<u32> laidOut, listed;
  for (const SCBlock* const block : unit.Blocks()) {
    if (const auto* const entry = block->As<SCSubrEntryBlock>()) laidOut.push_back(entry->label);
  }
  for (const SCSubrEntryBlock* const entry : unit.subroutines) listed.push_back(entry->label);
  EXPECT_EQ(laidOut, (std::vector<u32>{1, 2}));
  EXPECT_EQ(listed, laidOut);
  EXPECT_EQ(unit.Exit()->GetSucc(0)->As<SCSubrEntryBlock>()->label, 1u);
}

// A subroutine called once moves into its call: the same blocks, each in as many more loops as lie around the call, and
// its calls a level deeper for each that the call lies at.
TEST(Subroutines, OneCallTakesTheBodyItselfAtItsNesting) {
  IlBuilder program;
  program.Add(Op::DclFunctionBody, {{0}}).Add(Op::Loop).Add(Op::Call, {{1}}).Add(Op::Break).Add(Op::EndLoop);
  program.Add(Op::EndMain).Add(Op::Label, {{1}}).Add(Op::Loop).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)});
  program.Add(Op::Break).Add(Op::EndLoop).Add(Op::Call, {{2}}).Add(Op::Call, {{2}}).Add(Op::EndSubroutine);
  program.Add(Op::Label, {{2}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndSubroutine);
  TestCompiler compiler(14, SCStage::Vertex);
  compiler.Enable(Option::SelectiveInline);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "StructureEarlyReturns"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  SCBlock* addBlock = nullptr;
  SCCallBlock* innerCall = nullptr;
  for (SCBlock* const block : unit.Blocks()) {
    if (auto* const call = block->As<SCCallBlock>(); call && call->label == 2 && !innerCall) innerCall = call;
    if (block->nestingLevel == 1 && block->FindEnclosingSubroutineEntry() &&
        std::ranges::any_of(block->Insts(), [](const SCInst* inst) { return inst->Is(IrOp::IAdd); })) {
      addBlock = block;
    }
  }
  ASSERT_NE(addBlock, nullptr);
  ASSERT_NE(innerCall, nullptr);
  innerCall->callLevel = 2;
  unit.subroutines[0]->callers.front()->callLevel = 3;

  InlineSubroutines(unit);
  EXPECT_FALSE(addBlock->IsRemoved()) << "the body is moved, not copied";
  EXPECT_EQ(addBlock->nestingLevel, 2u);
  EXPECT_EQ(addBlock->FindEnclosingSubroutineEntry(), nullptr);
  ASSERT_EQ(unit.subroutines.size(), 1u);
  ASSERT_EQ(unit.subroutines[0]->callers.size(), 2u);
  EXPECT_EQ(unit.subroutines[0]->callers.front(), innerCall);
  EXPECT_EQ(innerCall->callLevel, 5u);
  EXPECT_EQ(unit.subroutines[0]->callers.back()->callLevel, 4u);
  EXPECT_EQ(SymbolInterpreter(Temps{{1, {3}}}).Run(unit)[0][kX], 9u);
}

// A subroutine with an empty body, copied into two calls or moved into one, leaves each call running straight on.
TEST(Subroutines, AnEmptyBodyLeavesItsCallsRunningOn) {
  for (const u32 calls : {1u, 2u}) {
    IlBuilder program;
    program.Add(Op::DclFunctionBody, {{0}});
    for (u32 call = 0; call < calls; ++call) program.Add(Op::Call, {{1}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)});
    program.Add(Op::EndMain).Add(Op::Label, {{1}}).Add(Op::EndSubroutine);
    TestCompiler compiler;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "StructureEarlyReturns"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    ASSERT_EQ(unit.subroutines.size(), 1u);
    SCSubrEntryBlock* const entry = unit.subroutines[0];
    // The translation leaves an empty block in every body; without it the entry runs into the exit.
    if (entry->Next() != entry->exit) BypassBlocks(entry->Next(), entry->Next());
    ASSERT_EQ(entry->Next(), entry->exit);

    InlineSubroutines(unit);
    SCOPED_TRACE(calls);
    EXPECT_TRUE(unit.subroutines.empty());
    EXPECT_EQ(CountBlocks(unit, BlockKind::Call), 0u);
    EXPECT_EQ(CountBlocks(unit, BlockKind::SubrEntry), 0u);
    EXPECT_TRUE(VerifyUnit(unit).empty());
    EXPECT_EQ(SymbolInterpreter(Temps{{1, {3}}}).Run(unit)[0][kX], 3 * calls);
  }
}

// A subroutine that nothing leads into, as a unit built by hand may hold, is laid out behind the exit block all the
// same.
TEST(Subroutines, ASubroutineWithoutAnEdgeIntoItIsLaidOut) {
  TestCompiler compiler;
  compiler.Enable(Option::SelectiveInline);
  ASSERT_EQ(compiler.RunThrough(ProgramWithCalls(), "StructureEarlyReturns"), SCError::None);
  SCShaderUnit& unit = compiler->Unit();
  for (SCSubrEntryBlock* const entry : unit.subroutines) {
    while (!entry->preds.empty()) entry->preds.back()->RemoveEdge(entry);
  }
  InlineSubroutines(unit);
  ASSERT_EQ(unit.subroutines.size(), 1u);
  EXPECT_EQ(unit.Exit()->GetSucc(0), unit.subroutines[0]);
  EXPECT_EQ(unit.Exit()->Next(), unit.subroutines[0]);
  EXPECT_EQ(SymbolInterpreter({{1, {1}}, {2, {1}}}).Run(unit)[0][kX], 4u);
}

// A kept call compiles whole, though the test's client passes no ring table and so gives its shader no scratch
// descriptor to hand to the subroutine.
TEST(Subroutines, AKeptCallCompilesWithoutAScratchDescriptor) {
  TestCompiler compiler(14, SCStage::Vertex);
  compiler.Disable(Option::InlineCalls);
  EXPECT_EQ(compiler.Compile(ProgramWithCalls()), SCResultCode::Ok) << compiler->LastFailure();
}

// The depth counter starts in the entry block of every scalar/vector unit, calls or none; an earlier generation has
// none.
TEST(Subroutines, TheDepthCounterStartsInEveryScalarVectorUnit) {
  const IlWords program = IlBuilder().Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Finish();
  for (const u32 generation : {4u, 14u}) {
    u32 entryMoves[2] = {};
    for (const u32 guarded : {0u, 1u}) {
      TestCompiler compiler(generation, SCStage::Vertex);
      ASSERT_EQ(compiler.RunThrough(program, guarded ? "GuardCallBlocks" : "InlineSubroutines"), SCError::None);
      const auto insts = compiler->Unit().Entry()->Insts();
      entryMoves[guarded] = u32(std::ranges::count_if(insts, [](const SCInst* inst) { return inst->Is(IrOp::Mov); }));
    }
    EXPECT_EQ(entryMoves[1] - entryMoves[0], generation == 14 ? 1u : 0u) << generation;
  }
}

// Main calls 0, each subroutine the next, and the last adds r1 to r0: the last runs at call depth `depth`.
IlWords CallChain(u32 depth) {
  IlBuilder program;
  program.Add(Op::Call, {{0}}).Add(Op::EndMain);
  for (u32 label = 0; label + 1 < depth; ++label) {
    program.Add(Op::Label, {{label}}).Add(Op::Call, {{label + 1}}).Add(Op::EndSubroutine);
  }
  program.Add(Op::Label, {{depth - 1}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndSubroutine);
  return program.Finish();
}

// No call runs deeper than 32. The reader, which inlines by default, refuses a deeper one; the unit passes over it,
// as if the subroutine returned at once, so that the add at depth 33 never runs and the subroutine goes unreached.
TEST(Subroutines, CallsNestAtMost32Deep) {
  for (const std::optional<Option> option :
       {std::optional<Option>(), {Option::SelectiveInline}, {Option::InlineCalls}}) {
    for (const u32 depth : {32u, 33u}) {
      TestCompiler compiler;
      if (option == Option::SelectiveInline) compiler.Enable(*option);
      if (option == Option::InlineCalls) compiler.Disable(*option);
      const SCError error = compiler.RunThrough(CallChain(depth), "BindPartialWrites");
      SCOPED_TRACE(testing::Message() << "depth " << depth << ", option " << (option ? u32(*option) : 0u));
      const bool readerInlines = !option;
      EXPECT_EQ(error, depth > 32 && readerInlines ? SCError::NestingTooDeep : SCError::None);
      if (error != SCError::None) continue;
      EXPECT_EQ(SymbolInterpreter(Temps{{0, {2}}, {1, {5}}}).Run(compiler->Unit())[0][kX], depth > 32 ? 2u : 7u);
      for (const SCSubrEntryBlock* const entry : compiler->Unit().subroutines) EXPECT_LT(entry->label, 32u);
    }
  }
}

// A hull shader's calls are inlined as the reader reads them only where the attempt inlines, as for any stage; kept,
// they are subroutines of the unit, and the whole compile still goes through.
TEST(Subroutines, AHullShaderKeepsItsCallsWhereTheAttemptDoesNotInline) {
  IlBuilder program(il::ShaderType::Hull);
  program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{3}}).Add(Op::HsControlPointPhase);
  program.Add(Op::Call, {{1}}).Add(Op::EndPhase).Add(Op::EndMain);
  program.Add(Op::Label, {{1}}).Add(Op::Mov, {IlDst(0), IlSrc(1)}).Add(Op::EndSubroutine);
  for (const bool inlines : {true, false}) {
    SCOPED_TRACE(inlines ? "inlined" : "kept");
    TestCompiler translated(14, SCStage::Hull), compiled(14, SCStage::Hull);
    if (!inlines) translated.Disable(Option::InlineCalls), compiled.Disable(Option::InlineCalls);
    ASSERT_EQ(translated.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << translated->LastFailure();
    EXPECT_EQ(translated->Unit().subroutines.size(), inlines ? 0u : 1u);
    EXPECT_EQ(compiled.Compile(program.Finish()), SCResultCode::Ok) << compiled->LastFailure();
  }
}

// A subroutine that runs both at depth 2 and at depth 33 is kept with both its calls: on the scalar/vector back end the
// deeper one is skipped as the program runs, and building the values passes over it.
TEST(Subroutines, ACallPastTheDeepestIsLeftToTheRun) {
  IlBuilder program;
  program.Add(Op::DclFunctionBody, {{0}}).Add(Op::Call, {{0}}).Add(Op::Call, {{31}}).Add(Op::EndMain);
  for (u32 label = 0; label < 32; ++label) {
    program.Add(Op::Label, {{label}}).Add(Op::Call, {{label + 1}}).Add(Op::EndSubroutine);
  }
  program.Add(Op::Label, {{32}}).Add(Op::IAdd, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::EndSubroutine);
  TestCompiler compiler(14, SCStage::Vertex);
  compiler.Disable(Option::InlineCalls);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "BuildSsaAndNumberValues"), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(compiler->Unit().subroutines.size(), 33u);
}

// An unreached subroutine goes with its instructions, but for its declarations: they leave the root set and stay the
// definitions of their symbols.
TEST(Subroutines, AnUnreachedSubroutineLeavesItsDeclarations) {
  TestCompiler compiler;
  compiler.Enable(Option::SelectiveInline);
  ASSERT_EQ(compiler.RunThrough(ProgramWithCalls(), "StructureEarlyReturns"), SCError::None);
  SCShaderUnit& unit = compiler->Unit();
  const auto unreached = std::ranges::find_if(unit.subroutines, [](const auto* entry) { return entry->label == 3; });
  ASSERT_NE(unreached, unit.subroutines.end());
  SCBlock* const body = (*unreached)->Next();
  SCIlSymbol* const constant = unit.symbols.GetOrCreate(RegType::FloatConst, 7);
  SCInst* const decl = SCCreateInst(unit, IrOp::Literal, constant, {});
  constant->AddDef(decl);
  constant->BindDst(decl);
  body->AppendInst(decl);
  unit.FindOrAddInst(decl);
  SCInst* const add =
      SCCreateInst(unit, IrOp::IAdd, unit.symbols.GetOrCreate(RegType::Temp, 9), {{constant, kXXXX}, IntLiteral(1)});
  body->AppendInst(add);

  InlineSubroutines(unit);
  EXPECT_TRUE(body->IsRemoved());
  EXPECT_TRUE(decl->IsLive());
  EXPECT_FALSE(decl->Has(InstFlag::Root));
  EXPECT_EQ(std::ranges::count(unit.Roots(), decl), 0);
  EXPECT_EQ(std::ranges::count(constant->Defs(), decl), 1);
  EXPECT_FALSE(add->IsLive());
}

IlWords TranslateJob(const char* name) {
  const dxbc::Container shader = LoadDxbc(TestFile(std::string("jobs/") + name + ".dxbc"));
  TranslatedIl il;
  EXPECT_EQ(TranslateDxbcToIl(qorc::InventedBindings(shader.program, shader.inputs).InputFor(shader.program), il),
            TranslateResult::Ok);
  return {il.tokens.begin(), il.tokens.end()};
}

constexpr u32 kPatch = 2, kPointBytes = 32, kValueOffset = 16, kPatchPoints = 4;

u32 ValueOfPoint(u32 point, u32 channel) {
  return (kPatchPoints * kPatch + point) * kPointBytes + kValueOffset + 4 * channel;
}

// The bit of a float's class in a class test's mask: signalling and quiet NaN, then -inf, -normal, -denormal, -0, +0,
// +denormal, +normal and +inf.
u32 ClassBit(u32 bits) {
  const float value = FloatFromBits(bits);
  if (std::isnan(value)) return bits & 0x400000 ? 1u << 1 : 1u << 0;
  const bool negative = std::signbit(value);
  const u32 magnitude = std::isinf(value) ? 3 : std::isnormal(value) ? 2 : value != 0 ? 1 : 0;
  return negative ? 1u << (5 - magnitude) : 1u << (6 + magnitude);
}

// The factors that one thread of patch_streams.hs writes, by address, where LDS holds what `lds` gives at an address.
std::map<u32, u32> WrittenFactors(TestCompiler& compiler, const std::function<u32(u32)>& lds) {
  const IlWords program = TranslateJob("patch_streams.hs");
  EXPECT_EQ(compiler.RunThrough(program, "BindPartialWrites"), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(CountBlocks(compiler->Unit(), BlockKind::LoopHeader), 0u);
  std::map<u32, u32> factors;
  const auto model = [&](const SCInst* inst, SymbolInterpreter& thread) -> std::optional<Vector> {
    const auto splat = [](u32 value) { return Vector{value, value, value, value}; };
    if (inst->Is(IrOp::TessFactorWrite)) factors[thread.Read(inst, 1, kX)] = thread.Read(inst, 1, kY);
    if (inst->Is(IrOp::SystemInput)) return Vector{0, kPatch};
    // The layout's sizes are those of a point, but for the patch's, of four points.
    if (inst->Is(IrOp::LoadConstant)) {
      Vector sizes = splat(kPointBytes);
      if (thread.Read(inst, 2, kX) == tess_layout::kInputPatchStride.vector)
        sizes[tess_layout::kInputPatchStride.channel] = kPatchPoints * kPointBytes;
      return sizes;
    }
    if (inst->Is(IrOp::LdsRead)) return splat(lds(thread.Read(inst, 1, kX)));
    if (inst->Is(IrOp::FClass)) return splat(ClassBit(thread.Read(inst, 1, kX)) & thread.Read(inst, 2, kX) ? ~0u : 0);
    return std::nullopt;
  };
  SymbolInterpreter({}, model).Run(compiler->Unit());
  return factors;
}

// The shader passes its control points through, so one thread computes all six factors, in loops that are unrolled.
// Each dword of LDS holds its own address.
TEST(Stages, HullShaderWritesTheFactorsOfItsPatch) {
  TestCompiler compiler(14, SCStage::Hull);
  const std::map<u32, u32> expected = {{48, ValueOfPoint(0, kX)}, {52, ValueOfPoint(1, kX)}, {56, ValueOfPoint(2, kX)},
                                       {60, ValueOfPoint(3, kX)}, {64, ValueOfPoint(1, kY)}, {68, ValueOfPoint(1, kY)}};
  EXPECT_EQ(WrittenFactors(compiler, [](u32 address) { return address; }), expected);
}

// Where a wave whose patches are all culled would hang the tessellator, an outer factor that culls (zero, negative or
// not a number) is written as 1; the others, and the inner factors, are written as they are.
TEST(Stages, UnderTheNullWaveWorkaroundACullingOuterFactorIsWrittenAsOne) {
  TestCompiler compiler(14, SCStage::Hull);
  compiler.Enable(Option::NullWaveWorkaround);
  const std::map<u32, u32> culling = {{ValueOfPoint(0, kX), 0},
                                      {ValueOfPoint(2, kX), FloatBits(-3)},
                                      {ValueOfPoint(3, kX), 0x7FC00000},
                                      {ValueOfPoint(1, kY), 0}};
  const auto lds = [&](u32 address) { return culling.contains(address) ? culling.at(address) : address; };
  const u32 one = FloatBits(1);
  const std::map<u32, u32> expected = {{48, one}, {52, ValueOfPoint(1, kX)}, {56, one}, {60, one}, {64, 0}, {68, 0}};
  EXPECT_EQ(WrittenFactors(compiler, lds), expected);
}

// Under the null-wave workaround a domain shader runs its body only for a patch that the hull shader did not cull,
// which it reads from LDS; a culled patch writes a position that is no number, so that its primitives are discarded.
TEST(Stages, UnderTheNullWaveWorkaroundACulledPatchWritesNoPosition) {
  const IlWords program = TranslateJob("tessellation.ds");
  for (const bool workaround : {false, true}) {
    TestCompiler compiler(14, SCStage::Domain);
    if (workaround) compiler.Enable(Option::NullWaveWorkaround);
    ASSERT_EQ(compiler.RunThrough(program, "RunPhaseHook"), SCError::None) << compiler->LastFailure();
    const SCIfHeaderBlock* guard = nullptr;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      const auto* const header = block->As<SCIfHeaderBlock>();
      const SCIlSymbol* const tested = header ? header->condition->GetOperandSymbol(1) : nullptr;
      const SCInst* const test = tested ? tested->GetFirstDef() : nullptr;
      if (test && test->Is(IrOp::LdsRead)) guard = header;
    }
    ASSERT_EQ(guard != nullptr, workaround);
    if (!guard) continue;
    const SCIlSymbol* const position = compiler->Unit().outputs.position->GetOperandSymbol(1);
    bool writesNoNumber = false;
    for (const SCInst* const inst : guard->elseBlock->Insts()) {
      const SCIlSymbol* const literal = inst->Is(IrOp::Mov) ? inst->GetOperandSymbol(1) : nullptr;
      const SCInst* const value = literal ? literal->GetFirstDef() : nullptr;
      writesNoNumber |= inst->GetDstSymbol() == position && value && value->IsLiteral() &&
                        value->Literal().components[kX].value == 0xFFE00000;
    }
    EXPECT_TRUE(writesNoNumber) << PrintUnit(compiler->Unit());
  }
}

// The guard of the null-wave workaround comes after the outputs are packed: the write of the primitive's identity is in
// the body that a culled patch skips, not after it.
TEST(Stages, UnderTheNullWaveWorkaroundThePrimitiveIdentityIsWrittenInTheGuardedBody) {
  TestCompiler compiler(14, SCStage::Domain);
  compiler.Enable(Option::NullWaveWorkaround);
  compiler.chip.flags.Set(SCChipFlag::PrimitiveIdUsed);
  ASSERT_EQ(compiler.RunThrough(TranslateJob("tessellation.ds"), "RunPhaseHook"), SCError::None)
      << compiler->LastFailure();
  const SCIlSymbol* const primitiveId = compiler->Unit().symbols.Find(RegType::PrimitiveId, 0);
  ASSERT_NE(primitiveId, nullptr);
  std::vector<const SCBlock*> layout;
  const SCIfHeaderBlock* guard = nullptr;
  const SCBlock* writer = nullptr;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    layout.push_back(block);
    if (const auto* const header = block->As<SCIfHeaderBlock>()) {
      const SCIlSymbol* const tested = header->condition->GetOperandSymbol(1);
      if (tested && tested->GetFirstDef() && tested->GetFirstDef()->Is(IrOp::LdsRead)) guard = header;
    }
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::Mov) && inst->GetOperandSymbol(1) == primitiveId) writer = block;
    }
  }
  ASSERT_TRUE(guard && writer) << PrintUnit(compiler->Unit());
  const auto place = [&](const SCBlock* block) {
    return std::find(layout.begin(), layout.end(), block) - layout.begin();
  };
  EXPECT_GT(place(writer), place(guard)) << PrintUnit(compiler->Unit());
  EXPECT_LT(place(writer), place(guard->footer)) << PrintUnit(compiler->Unit());
  EXPECT_NE(writer, guard->elseBlock) << PrintUnit(compiler->Unit());
}

// The notice of a patch's factors carries where its patch lies in both y and z: the top bit for the ring, none for LDS.
TEST(Stages, TheFactorNoticeCarriesThePlaceOfThePatchInYAndZ) {
  const IlWords program = TranslateJob("patch_streams.hs");
  TestCompiler compiler(14, SCStage::Hull);
  compiler.chip.flags.Set(SCChipFlag::DynamicOffchipTessellation);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  std::vector<u32> words;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::TessFactorWrite)) continue;
      // The writes of the factors themselves carry a computed value in y.
      for (const SCInst* move : block->Insts()) {
        if (!move->Is(IrOp::Mov) || move->GetDstSymbol() != inst->GetOperandSymbol(1)) continue;
        const SCInst* const literal = move->GetOperandSymbol(1) ? move->GetOperandSymbol(1)->GetFirstDef() : nullptr;
        if (!move->WrittenChannels().Has(kY) || !literal || !literal->IsLiteral()) continue;
        EXPECT_EQ(move->mask, ChannelMask::Of(kY, kZ));
        words.push_back(literal->Literal().components[move->GetSwizzle(1)[kY]].value);
      }
    }
  }
  EXPECT_EQ(words, (std::vector<u32>{0x80000000, 0})) << PrintUnit(compiler->Unit());
}

// Where the group adds up its factors, the first thread of the first patch clears the counter, and a barrier keeps
// every other thread from adding before that.
TEST(Stages, TheFactorCounterStartsFromZero) {
  const IlWords program = TranslateJob("patch_streams.hs");
  TestCompiler compiler(14, SCStage::Hull);
  compiler.chip.flags.Set(SCChipFlag::DynamicOffchipTessellation);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();

  const SCInst* clear = nullptr;
  bool barrierAfterClear = false;  // Before any other access to LDS.
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    if (clear && block->IsBarrier()) barrierAfterClear = true;
    for (const SCInst* const inst : block->Insts()) {
      if (!clear && inst->Is(IrOp::LdsWrite)) {
        clear = inst;
      } else if (clear && !barrierAfterClear && inst->DstType() == RegType::Lds) {
        ADD_FAILURE() << "LDS is accessed before the barrier";
      }
    }
  }
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->Block()->GetPred(0)->IsIfHeader());
  EXPECT_EQ(clear->Operand(2).symbol->GetFirstDef()->Literal().components[kX].value, 0u);
  EXPECT_TRUE(barrierAfterClear);
}

// On the generations that pack two vertices' offsets into a register, vertex 1's is the high half of the first. A
// vertex chosen at run time selects among the primitive's vertices; a register chosen at run time is added to the
// offset, shifted to the ring's register stride. A read at known indices names its register and records them.
TEST(Stages, AVertexInputIsReadAtItsVertexsOffsetAndItsRegister) {
  using il::OperandToken;
  using enum il::RegType;
  constexpr u32 kRelative = OperandToken::kIndexMode(il::IndexMode::Relative);
  const auto at = [](u32 vertex, IlWords reg) {
    IlWords words{OperandToken(Input, vertex).Word() | OperandToken::kHasSecondDimension(1)};
    words.insert(words.end(), reg.begin(), reg.end());
    return words;
  };
  const auto ofVertexIn = [](u32 temp, u32 reg) {
    return IlWords{OperandToken(Input, 0).Word() | kRelative | OperandToken::kHasSecondDimension(1),
                   OperandToken(Temp, temp).Word(), OperandToken(Input, reg).Word()};
  };
  const IlWords program =
      IlBuilder(il::ShaderType::Geometry)
          .Add(Op::DclInputPrimitive, {}, ToUnderlying(il::InputPrimitive::Triangle))
          .Add(Op::Mov, {IlDst(0), at(1, {OperandToken(Input, 3).Word()})})
          .Add(Op::Mov, {IlDst(1), ofVertexIn(5, 2)})
          .Add(Op::Mov, {IlDst(2), ofVertexIn(7, 2)})
          .Add(Op::Mov, {IlDst(3), at(1, {OperandToken(Input, 0).Word() | kRelative | OperandToken::kHasOffset(1),
                                          OperandToken(Temp, 6).Word(), 1})})
          .Finish();
  TestCompiler compiler(15, SCStage::Geometry);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  ASSERT_TRUE(compiler->StageTarget().PacksVertexOffsets());
  const SCShaderUnit& unit = compiler->Unit();

  // Vertices 0 and 1 share x of the first offset register, vertex 2 has y. A computed vertex reads its offset from
  // the table of the vertices' offsets, which the first block fills once.
  std::map<u32, u32> table;
  u32 tableStores = 0;
  SymbolInterpreter run({{5, {2, 2, 2, 2}}, {6, {4, 4, 4, 4}}, {7, {0, 0, 0, 0}}},
                        [&](const SCInst* inst, SymbolInterpreter& run) -> std::optional<Vector> {
                          if (inst->Is(IrOp::StoreArray)) {
                            EXPECT_EQ(inst->Block(), inst->Unit().Entry()->GetSucc(0));
                            table[run.Read(inst, 2, kX)] = run.Read(inst, 1, kX);
                            ++tableStores;
                            return {};
                          }
                          if (inst->Is(IrOp::LoadArray)) {
                            const u32 offset = table.at(run.Read(inst, 2, kX));
                            return Vector{offset, offset, offset, offset};
                          }
                          if (!inst->Is(IrOp::LoadVertexInput)) return {};
                          return Vector{run.Read(inst, 1, kX), u32(inst->Buffer().resource)};
                        });
  // The entry block copies the offsets from the wave's inputs.
  const SCIlSymbol* const offsets = unit.symbols.Find(RegType::VertexOffset, 0);
  ASSERT_TRUE(offsets && offsets->GetFirstDef()->Is(IrOp::Mov));
  run.Preset(offsets->GetFirstDef()->Operand(1).symbol, {0x20 << 16 | 0x10, 0x30, 0, 0});
  const Temps temps = run.Run(unit);
  const u32 shift = compiler->StageTarget().GetVertexOffsetShift();
  const struct {
    i32 temp;
    u32 offset, reg;
  } cases[] = {{0, 0x20, 3}, {1, 0x30, 2}, {2, 0x10, 2}, {3, 0x20u + ((4u + 1) << shift), 0}};
  for (const auto& [temp, offset, reg] : cases) {
    EXPECT_EQ(temps.at(temp)[kX], offset) << "r" << temp;
    EXPECT_EQ(temps.at(temp)[kY], reg) << "r" << temp;
  }
  EXPECT_EQ(tableStores, 3u);

  std::vector<SCRegisterAccess> recorded;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::LoadVertexInput)) continue;
      const std::span<const SCRegisterAccess> accesses = unit.inputAccesses.AccessesOf(inst->Id());
      ASSERT_EQ(accesses.size(), 1u);
      recorded.push_back(accesses[0]);
    }
  }
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[0].type, SCAccessType::InputVertex);
  EXPECT_FALSE(recorded[0].isIndexed);
  EXPECT_EQ(std::pair(recorded[0].firstIndex, recorded[0].secondIndex), std::pair(1, 3));
  for (const u32 computed : {1, 2, 3}) EXPECT_TRUE(recorded[computed].isIndexed) << computed;
}

// A geometry program of patches finds a control point from vertex 0's offset and the layout's stride of a point.
// Where the ring lies in LDS, point p is p times the stride in dwords past it. Otherwise the points of a wave lie
// interleaved, so a point past the 64 dwords of vertex 0's lies a further stride less a dword, times 16, on. Register
// k lies 4k dwords on in LDS and 256k in the ring: chosen at run time it is added to the address, and known it is the
// read's own register, which the read adds.
TEST(Stages, APatchOfAGeometryProgramIsReadAtItsPointsOffsetInTheRing) {
  using il::OperandToken;
  using enum il::RegType;
  constexpr u32 kStrideBytes = 48, kFirstOffset = 0x3E, kThreePoints = 7;
  const auto at = [](IlWords vertex, IlWords reg) {
    vertex[0] |= OperandToken::kHasSecondDimension(1);
    vertex.insert(vertex.end(), reg.begin(), reg.end());
    return vertex;
  };
  constexpr u32 kRelative = OperandToken::kIndexMode(il::IndexMode::Relative);
  const IlWords program =
      IlBuilder(il::ShaderType::Geometry)
          .Add(Op::DclInputPrimitive, {}, kThreePoints)
          .Add(Op::Mov, {IlDst(0), at({OperandToken(Input, 2).Word()}, {OperandToken(Input, 3).Word()})})
          .Add(Op::Mov, {IlDst(1), at({OperandToken(Input, 0).Word() | kRelative, OperandToken(Temp, 5).Word()},
                                      {OperandToken(Input, 1).Word()})})
          .Add(Op::Mov, {IlDst(2), at({OperandToken(Input, 1).Word()},
                                      {OperandToken(Input, 0).Word() | kRelative | OperandToken::kHasOffset(1),
                                       OperandToken(Temp, 6).Word(), 1})})
          .Finish();
  for (const bool inLds : {true, false}) {
    SCOPED_TRACE(inLds);
    TestCompiler compiler(15, SCStage::Geometry, inLds ? SCChipFlag::GeometryRingInLds : SCChipFlag{});
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const u32 registerDwords = inLds ? 4 : 256;
    ASSERT_EQ(registerDwords, 1u << compiler->StageTarget().GetVertexOffsetShift());
    SymbolInterpreter run({{5, {1, 1, 1, 1}}, {6, {2, 2, 2, 2}}},
                          [&](const SCInst* inst, SymbolInterpreter& run) -> std::optional<Vector> {
                            if (inst->Is(IrOp::LoadConstant))
                              return Vector{kStrideBytes, kStrideBytes, kStrideBytes, kStrideBytes};
                            if (!inst->Is(IrOp::LoadVertexInput)) return {};
                            const u32 reg = u32(inst->Buffer().resource);
                            return Vector{run.Read(inst, 1, kX) + registerDwords * reg, reg};
                          });
    const SCIlSymbol* const offsets = unit.symbols.Find(RegType::VertexOffset, 0);
    ASSERT_TRUE(offsets && offsets->GetFirstDef()->Is(IrOp::Mov));
    run.Preset(offsets->GetFirstDef()->Operand(1).symbol, {0x7777u << 16 | kFirstOffset, 0, 0, 0});
    const Temps temps = run.Run(unit);
    const auto point = [&](u32 index) {
      if (inLds) return kFirstOffset + index * kStrideBytes / 4;
      const u32 offset = kFirstOffset + index;
      return offset / 64 == kFirstOffset / 64 ? offset : offset + (kStrideBytes - 4) * 16;
    };
    const struct {
      i32 temp;
      u32 address, reg;
    } cases[] = {{0, point(2) + 3 * registerDwords, 3},
                 {1, point(1) + registerDwords, 1},
                 {2, point(1) + (2 + 1) * registerDwords, 0}};
    for (const auto& [temp, address, reg] : cases) {
      EXPECT_EQ(temps.at(temp)[kX], address) << "r" << temp;
      EXPECT_EQ(temps.at(temp)[kY], reg) << "r" << temp;
    }
  }
}

// The earlier generations keep the offsets of the declared vertices in registers from 2 on, which the first block
// fills once: a vertex chosen at run time reads its offset relative to the first of them, six for triangles with
// their neighbours. Two lists keep the registers, the second taking the first.
TEST(Stages, AComputedVertexOfTheEarlierGenerationsReadsItsOffsetThroughItsIndex) {
  using il::OperandToken;
  using enum il::RegType;
  constexpr u32 kRelative = OperandToken::kIndexMode(il::IndexMode::Relative);
  constexpr u32 kVertices = 6, kIndexTemp = 5;
  const auto read = [&](u32 reg, u32 offset = 0) {
    IlWords words{OperandToken(Input, 0).Word() | kRelative | OperandToken::kHasSecondDimension(1) |
                      OperandToken::kHasOffset(offset != 0),
                  OperandToken(Temp, kIndexTemp).Word()};
    if (offset != 0) words.push_back(offset);
    words.push_back(OperandToken(Input, reg).Word());
    return words;
  };
  const IlWords program = IlBuilder(il::ShaderType::Geometry)
                              .Add(Op::DclInputPrimitive, {}, ToUnderlying(il::InputPrimitive::TriangleAdj))
                              .Add(Op::Mov, {IlDst(0), read(2)})
                              .Add(Op::Mov, {IlDst(1), read(3)})
                              .Add(Op::Mov, {IlDst(2), read(2, 1)})
                              .Finish();
  TestCompiler compiler(6, SCStage::Geometry);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  ASSERT_FALSE(compiler->UsesScalarVectorBackend());
  const SCShaderUnit& unit = compiler->Unit();

  // Built once, in the first block: three offsets in the first list, three and the first list in the second.
  const SCInst* const table = unit.geometry.vertexOffsetList;
  ASSERT_TRUE(table && table->Is(IrOp::InputList)) << PrintUnit(unit);
  EXPECT_EQ(table->Block(), unit.Entry()->GetSucc(0));
  ASSERT_EQ(table->numSrcs, 4u);
  const SCInst* const first = table->GetOperandSymbol(4)->GetFirstDef();
  ASSERT_TRUE(first && first->Is(IrOp::InputList));
  EXPECT_EQ(first->numSrcs, 3u);
  u32 lists = 0;
  for (const SCInst* const inst : unit.Entry()->GetSucc(0)->Insts()) lists += inst->Is(IrOp::InputList);
  EXPECT_EQ(lists, 2u);
  for (u32 vertex = 0; vertex < kVertices; ++vertex) {
    const SCInst* const list = vertex < 3 ? first : table;
    const SCIlSymbol* const held = list->GetOperandSymbol(vertex < 3 ? vertex + 1 : vertex - 2);
    EXPECT_EQ(held->Type(), RegType::HardwareInput);
    EXPECT_EQ(held->Number(), i32(vertex + 2));
    EXPECT_FALSE(unit.freeRegisters.Test(vertex + 2)) << vertex;
  }
  EXPECT_TRUE(unit.Has(UnitFlag::InputRegistersAssigned));

  // The entry block copies the offsets from the wave's inputs.
  const auto offsetOf = [](u32 vertex) { return 0x100 * (vertex + 1); };
  std::map<const SCIlSymbol*, Vector> waveInputs;
  for (u32 vertex = 0; vertex < kVertices; ++vertex) {
    const InputLocation location = SCTargetBase::LocateVertexOffset(vertex);
    const SCIlSymbol* const offsets = unit.symbols.Find(RegType::VertexOffset, location.reg);
    ASSERT_TRUE(offsets && offsets->GetFirstDef()->Is(IrOp::Mov)) << vertex << "\n" << PrintUnit(unit);
    waveInputs[offsets->GetFirstDef()->Operand(1).symbol][location.swizzle[kX]] = offsetOf(vertex);
  }
  // A read through the index reaches the register that many past its base, among those that the lists hold.
  const auto readRelative = [&](const SCInst* inst, SymbolInterpreter& run) -> std::optional<u32> {
    const u32 reg = inst->indexBase + run.Read(inst, 1, kX);
    std::optional<u32> value;
    const std::function<void(const SCInst*)> search = [&](const SCInst* list) {
      for (u32 k = 1; k <= list->numSrcs; ++k) {
        const SCIlSymbol* const held = list->GetOperandSymbol(k);
        if (held->Type() == RegType::InputList) {
          search(held->GetFirstDef());
        } else if (u32(held->Number()) == reg) {
          value = run.Read(list, k, kX);
        }
      }
    };
    search(inst->GetOperandSymbol(2)->GetFirstDef());
    return value;
  };
  // The read one vertex on takes its offset into its base; past the last vertex it reaches no register of the lists.
  u32 relativeReads = 0, misses = 0;
  for (u32 vertex = 0; vertex < kVertices; ++vertex) {
    SymbolInterpreter run({{kIndexTemp, {vertex, vertex, vertex, vertex}}},
                          [&](const SCInst* inst, SymbolInterpreter& run) -> std::optional<Vector> {
                            if (inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::InputIndexed) {
                              ++relativeReads;
                              const std::optional<u32> offset = readRelative(inst, run);
                              misses += !offset;
                              return Vector{offset.value_or(0)};
                            }
                            if (!inst->Is(IrOp::LoadVertexInput)) return {};
                            return Vector{run.Read(inst, 1, kX), u32(inst->Buffer().resource)};
                          });
    for (const auto& [symbol, value] : waveInputs) run.Preset(symbol, value);
    const Temps temps = run.Run(unit);
    EXPECT_EQ(temps.at(0)[kX], offsetOf(vertex)) << vertex;
    EXPECT_EQ(temps.at(0)[kY], 2u) << vertex;
    EXPECT_EQ(temps.at(1)[kX], offsetOf(vertex)) << vertex;
    EXPECT_EQ(temps.at(1)[kY], 3u) << vertex;
    if (vertex + 1 < kVertices) {
      EXPECT_EQ(temps.at(2)[kX], offsetOf(vertex + 1)) << vertex;
    }
  }
  EXPECT_EQ(relativeReads, 3 * kVertices);
  EXPECT_EQ(misses, 1u);
}

// A register that the offsets need and that an input has already taken fails the compile.
TEST(Stages, TheEarlierVertexOffsetsNeedTheirRegistersFree) {
  using il::OperandToken;
  using enum il::RegType;
  const IlWords program =
      IlBuilder(il::ShaderType::Geometry)
          .Add(Op::DclInputPrimitive, {}, ToUnderlying(il::InputPrimitive::Triangle))
          .Add(Op::Mov, {IlDst(0),
                         {OperandToken(Input, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative) |
                              OperandToken::kHasSecondDimension(1),
                          OperandToken(Temp, 5).Word(), OperandToken(Input, 2).Word()}})
          .Finish();
  for (const bool isTaken : {false, true}) {
    SCOPED_TRACE(isTaken ? "taken" : "free");
    TestCompiler compiler(6, SCStage::Geometry);
    ASSERT_EQ(compiler.RunThrough(program, "CreateDwarfBuilder"), SCError::None) << compiler->LastFailure();
    constexpr u32 kThirdOffsetRegister = 4;
    if (isTaken) compiler->Unit().ClaimInputRegister(kThirdOffsetRegister);
    EXPECT_EQ(compiler->Try([&] { TranslateProgram(*compiler); }),
              isTaken ? SCError::InputRegisterLimit : SCError::None);
    // The failure carries no detail.
    if (isTaken) {
      EXPECT_EQ(compiler->LastFailure(), NameOf(SCError::InputRegisterLimit));
    }
  }
}

// Without a declared primitive there are no vertices: the earlier generations build an empty table, two inputs that
// read through it sharing it. The scalar/vector ones would have no instruction to make their array, and refuse.
TEST(Stages, AComputedVertexWithoutDeclaredVerticesHasAnEmptyTable) {
  using il::OperandToken;
  using enum il::RegType;
  const IlWords read{OperandToken(Input, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative) |
                         OperandToken::kHasSecondDimension(1),
                     OperandToken(Temp, 5).Word(), OperandToken(Input, 2).Word()};
  const IlWords program =
      IlBuilder(il::ShaderType::Geometry).Add(Op::Mov, {IlDst(0), read}).Add(Op::Mov, {IlDst(1), read}).Finish();
  {
    TestCompiler compiler(6, SCStage::Geometry);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const SCInst* const table = unit.geometry.vertexOffsetList;
    ASSERT_TRUE(table && table->Is(IrOp::InputList)) << PrintUnit(unit);
    EXPECT_EQ(table->numSrcs, 0u);
    u32 lists = 0, reads = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        lists += inst->Is(IrOp::InputList);
        if (inst->Is(IrOp::SecondaryResult) && inst->DstType() == RegType::InputIndexed) {
          ++reads;
          EXPECT_EQ(inst->GetOperandSymbol(2), table->GetDstSymbol());
        }
      }
    }
    EXPECT_EQ(lists, 1u);
    EXPECT_EQ(reads, 2u);
  }
  TestCompiler compiler(15, SCStage::Geometry);
  EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::InvalidAddressing);
  EXPECT_THAT(compiler->LastFailure(), testing::HasSubstr("no vertices are declared"));
}

// A vertex's register chosen by an address register has no register number to read; on every generation the read
// fails rather than taking the address register's number for the input's.
TEST(Stages, AVertexRegisterChosenByAnAddressRegisterIsRefused) {
  using il::OperandToken;
  using enum il::RegType;
  const u32 address = il::address::kRegister(0) | il::address::kChannel(kX);
  const IlWords program =
      IlBuilder(il::ShaderType::Geometry)
          .Add(Op::DclInputPrimitive, {}, ToUnderlying(il::InputPrimitive::Triangle))
          .Add(Op::Mov,
               {IlDst(0),
                {OperandToken(Input, 1).Word() | OperandToken::kHasSecondDimension(1),
                 OperandToken(Input, 2).Word() | OperandToken::kIndexMode(il::IndexMode::AddressRelative), address}})
          .Finish();
  for (const u32 generation : {6u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Geometry);
    EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::InvalidAddressing);
  }
}

// The register that the instance id is declared in is read from the wave's inputs in its channel, after the ring read,
// and the move is recorded with the read's vertex and register. The move reads the component of the vertex offsets'
// first register that the target names, the primitive id's, on either family.
TEST(Stages, TheDeclaredInstanceRegisterOfAVertexIsMovedInAndRecorded) {
  using il::OperandToken;
  using enum il::RegType;
  il::DstModifier onlyY;
  onlyY.SetWriteMask(il::kMaskY);
  const IlWords declared{
      OperandToken(Input, 0).Word() | OperandToken::kHasModifier(1) | OperandToken::kHasSecondDimension(1),
      onlyY.Word(), OperandToken(Input, 3).Word()};
  const IlWords read{OperandToken(Input, 1).Word() | OperandToken::kHasSecondDimension(1),
                     OperandToken(Input, 3).Word()};
  const IlWords program = IlBuilder(il::ShaderType::Geometry)
                              .Add(Op::DclInputPrimitive, {}, ToUnderlying(il::InputPrimitive::Triangle))
                              .Add(Op::DclInput, {declared}, ToUnderlying(il::Usage::InstanceId))
                              .Add(Op::Mov, {IlDst(0), read})
                              .Finish();
  for (const u32 generation : {6u, 15u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Geometry);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const SCInst* load = nullptr;
    const SCInst* move = nullptr;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::LoadVertexInput)) load = inst;
        if (load && !move && inst->Is(IrOp::Mov) && inst->GetDstSymbol() == load->GetDstSymbol()) move = inst;
      }
    }
    ASSERT_TRUE(load && move);
    EXPECT_EQ(move->mask, ChannelMask::Of(kY));
    const SCIlSymbol* const special = move->GetOperandSymbol(1);
    EXPECT_EQ(special->Type(), RegType::VertexOffset);
    EXPECT_EQ(special->Number(), 0);
    EXPECT_EQ(move->GetSwizzle(1), kZZZZ);
    for (const SCInst* const inst : {load, move}) {
      const std::span<const SCRegisterAccess> accesses = unit.inputAccesses.AccessesOf(inst->Id());
      ASSERT_EQ(accesses.size(), 1u) << ToUnderlying(inst->Opcode());
      EXPECT_EQ(accesses[0].type, SCAccessType::InputVertex);
      EXPECT_EQ(std::pair(accesses[0].firstIndex, accesses[0].secondIndex), std::pair(1, 3));
    }
  }
}

// In the pixel and compute stages an output lives in registers, so one chosen by an index names no register that the
// instruction could write: the write is refused, where it would otherwise go to no output at all.
TEST(Stages, AnOutputChosenByAnIndexInThePixelAndComputeStagesIsRefused) {
  using il::OperandToken;
  const IlWords relative{
      OperandToken(il::RegType::Output, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative),
      OperandToken(il::RegType::Temp, 5).Word()};
  for (const SCStage stage : {SCStage::Pixel, SCStage::Compute}) {
    SCOPED_TRACE(ToUnderlying(stage));
    const IlWords program = IlBuilder(stage).Add(Op::Mov, {relative, IlSrc(0)}).Finish();
    TestCompiler compiler(15, stage);
    EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::InvalidAddressing);
  }
}

// Outside the vertex and pixel stages an input of one dimension chosen at run time has nothing to read it from.
TEST(Stages, AnInputChosenByAnIndexOutsideTheVertexAndPixelStagesIsRefused) {
  using il::OperandToken;
  const IlWords relative{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative),
                         OperandToken(il::RegType::Temp, 5).Word()};
  for (const SCStage stage : {SCStage::Domain, SCStage::Compute}) {
    SCOPED_TRACE(ToUnderlying(stage));
    const IlWords program = IlBuilder(stage).Add(Op::Mov, {IlDst(0), relative}).Finish();
    TestCompiler compiler(15, stage);
    EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::InvalidAddressing);
    EXPECT_THAT(compiler->LastFailure(), testing::HasSubstr("outside the vertex and pixel stages"));
  }
}

// A vertex program that reads its inputs at a register chosen at run time reads them from an array, which the entry
// fills with every declared input at its own register's index, in register order.
TEST(Stages, AVertexInputReadByARegisterIndexComesFromAnArrayOfTheDeclaredInputs) {
  using il::OperandToken;
  IlBuilder program(il::ShaderType::Vertex);
  for (const u32 reg : {0u, 1u, 3u}) {
    program.Add(Op::DclInput, {IlOperand(il::RegType::Input, reg, IlDst(0)[1])}, u32(il::Usage::Generic));
  }
  const IlWords relative{OperandToken(il::RegType::Input, 0).Word() | OperandToken::kIndexMode(il::IndexMode::Relative),
                         OperandToken(il::RegType::Temp, 5).Word()};
  program.Add(Op::Mov, {IlDst(0), relative});
  TestCompiler compiler(15, SCStage::Vertex);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "BindVertexInputs"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  const SCIlSymbol* array = nullptr;
  std::vector<std::pair<u32, const SCIlSymbol*>> stored;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::LoadArray)) array = inst->GetOperandSymbol(1);
      if (!inst->Is(IrOp::StoreArray)) continue;
      EXPECT_EQ(inst->GetDstSymbol(), unit.symbols.Find(RegType::Array, unit.io.vertexInputArray));
      // In symbol form the index is the literal that its symbol's one definition holds.
      const SCInst* const index = inst->GetOperandSymbol(2)->GetFirstDef();
      ASSERT_TRUE(index && index->IsLiteral()) << PrintUnit(unit);
      stored.emplace_back(index->Literal().components[kX].value, inst->GetOperandSymbol(1));
    }
  }
  ASSERT_NE(array, nullptr) << PrintUnit(unit);
  EXPECT_EQ(array, unit.symbols.Find(RegType::Array, unit.io.vertexInputArray));
  const auto input = [&](i32 reg) { return unit.symbols.Find(RegType::VertexInput, reg); };
  EXPECT_EQ(stored, (decltype(stored){{0, input(0)}, {1, input(1)}, {3, input(3)}})) << PrintUnit(unit);
}

// Where patches lie in the ring, a patch constant is read from it in one load, at the address that the target's
// conversion makes of its offset, which the domain stage records as an input and the hull stage, reading its own
// patch's constants, does not.
TEST(Stages, OnlyTheDomainStageRecordsItsRingReadsOfPatchConstants) {
  for (const SCStage stage : {SCStage::Hull, SCStage::Domain}) {
    SCOPED_TRACE(stage == SCStage::Hull ? "hull" : "domain");
    IlBuilder program(stage == SCStage::Hull ? il::ShaderType::Hull : il::ShaderType::Domain);
    if (stage == SCStage::Hull) {
      program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{3}}).Add(Op::HsControlPointPhase);
    }
    program.Add(Op::Mov, {IlDst(0), {il::OperandToken(il::RegType::PatchConstant, 1).Word()}});
    if (stage == SCStage::Hull) program.Add(Op::EndPhase);
    TestCompiler compiler(14, stage);
    compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
    compiler.Disable(Option::HullCopyAllAtEnd);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    u32 loads = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->Is(IrOp::LoadArray) || inst->GetDstSymbol()->Type() != RegType::Temp) continue;
        ++loads;
        EXPECT_EQ(unit.inputAccesses.AccessesOf(inst->Id()).size(), stage == SCStage::Domain ? 1u : 0u);
        const SCInst* const address = inst->GetOperandSymbol(2)->GetFirstDef();
        EXPECT_TRUE(address->Is(IrOp::Mov) && address->mask == ChannelSet::Of(kX)) << PrintUnit(unit);
      }
    }
    EXPECT_EQ(loads, 1u) << PrintUnit(unit);
  }
}

// A domain shader reads a control point of its patch from LDS, a dword at a time: at the point times the stride, plus
// the register's 16 bytes, plus where the patch starts. Each read is recorded with the point and the register, and a
// register chosen at run time is recorded as indexed.
TEST(Stages, AControlPointIsReadAtThePointTimesTheStridePlusItsRegister) {
  using il::OperandToken;
  using enum il::RegType;
  constexpr u32 kPatch = 2, kLayoutValue = 32;  // every stride and start of the layout
  const auto point = [](IlWords reg) {
    IlWords words{OperandToken(InputControlPoint, 2).Word() | OperandToken::kHasSecondDimension(1)};
    words.insert(words.end(), reg.begin(), reg.end());
    return words;
  };
  const IlWords program = IlBuilder(il::ShaderType::Domain)
                              .Add(Op::Mov, {IlDst(0), point({OperandToken(InputControlPoint, 3).Word()})})
                              .Add(Op::Mov, {IlDst(1), point({OperandToken(InputControlPoint, 0).Word() |
                                                                  OperandToken::kIndexMode(il::IndexMode::Relative),
                                                              OperandToken(Temp, 5).Word()})})
                              .Finish();
  TestCompiler compiler(14, SCStage::Domain);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const auto model = [](const SCInst* inst, SymbolInterpreter& run) -> std::optional<Vector> {
    const auto splat = [](u32 value) { return Vector{value, value, value, value}; };
    if (inst->Is(IrOp::SystemInput)) return splat(kPatch);
    if (inst->Is(IrOp::LoadConstant)) return splat(kLayoutValue);
    if (inst->Is(IrOp::LdsRead)) return splat(run.Read(inst, 1, kX));
    return std::nullopt;
  };
  const Temps temps = SymbolInterpreter({{5, {1, 1, 1, 1}}}, model).Run(compiler->Unit());
  const u32 patchStart = kPatch * kLayoutValue + kLayoutValue;
  for (const auto& [temp, reg] : {std::pair(0, 3u), std::pair(1, 1u)}) {
    const u32 address = 2 * kLayoutValue + 16 * reg + patchStart;
    EXPECT_EQ(temps.at(temp), (Vector{address, address + 4, address + 8, address + 12})) << temp;
  }

  const SCShaderUnit& unit = compiler->Unit();
  std::vector<SCRegisterAccess> recorded;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::LdsRead)) continue;
      const std::span<const SCRegisterAccess> accesses = unit.inputAccesses.AccessesOf(inst->Id());
      ASSERT_EQ(accesses.size(), 1u);
      recorded.push_back(accesses[0]);
    }
  }
  ASSERT_EQ(recorded.size(), 8u);
  for (u32 k = 0; k < 8; ++k) {
    EXPECT_EQ(recorded[k].firstIndex, 2) << k;
    EXPECT_EQ(recorded[k].isIndexed, k >= 4) << k;
    if (k < 4) {
      EXPECT_EQ(recorded[k].secondIndex, 3) << k;
    }
    EXPECT_EQ(recorded[k].componentMask, 1u << k % 4) << k;
  }
}

// A control point is read from LDS whole, four reads each recorded with its channel, however few channels the program
// reads.
TEST(Stages, AControlPointIsReadFromLdsWhole) {
  using il::OperandToken;
  constexpr u32 kReadsX = 0x0000;
  IlWords point = IlOperand(il::RegType::InputControlPoint, 1, kReadsX);
  point[0] |= OperandToken::kHasSecondDimension(1);
  point.push_back(OperandToken(il::RegType::InputControlPoint, 2).Word());
  const IlWords program = IlBuilder(il::ShaderType::Domain).Add(Op::Mov, {IlDst(0, il::kMaskX), point}).Finish();
  TestCompiler compiler(14, SCStage::Domain);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  const SCShaderUnit& unit = compiler->Unit();
  u32 masks = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::LdsRead)) continue;
      for (const SCRegisterAccess& access : unit.inputAccesses.AccessesOf(inst->Id())) masks |= access.componentMask;
      masks |= inst->WrittenChannels().Bits() << 4;
    }
  }
  EXPECT_EQ(masks, 0xFFu) << PrintUnit(unit);
}

// A control point's output goes to LDS two channels at a time, the second at the channel distance from the first;
// a lone channel goes alone, at its own dword of the register.
TEST(Stages, AHullOutputIsStoredToLdsInPairsOfChannels) {
  const auto output = [](u32 mask) { return IlOperand(il::RegType::Output, 3, IlDst(0, mask)[1]); };
  const IlWords program = IlBuilder(il::ShaderType::Hull)
                              .Add(Op::DclInputControlPoints, {{3}})
                              .Add(Op::DclOutputControlPoints, {{3}})
                              .Add(Op::HsControlPointPhase)
                              .Add(Op::DclOutput, {output(il::kMaskAll)}, u32(il::Usage::Generic))
                              .Add(Op::Mov, {output(il::kMaskX | il::kMaskY), IlSrc(1)})
                              .Add(Op::Mov, {output(il::kMaskX | il::kMaskZ), IlSrc(1)})
                              .Add(Op::Mov, {output(il::kMaskW), IlSrc(1)})
                              .Add(Op::EndPhase)
                              .Finish();
  TestCompiler compiler(14, SCStage::Hull);
  ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
  std::vector<std::pair<u32, u32>> stores;  // address, distance to the second channel (0: one channel)
  const auto model = [&](const SCInst* inst, SymbolInterpreter& run) -> std::optional<Vector> {
    if (inst->Is(IrOp::LdsWrite2)) stores.emplace_back(run.Read(inst, 1, kX), inst->Memory().secondOffset);
    if (inst->Is(IrOp::LdsWrite)) stores.emplace_back(run.Read(inst, 1, kX), 0);
    if (inst->Is(IrOp::LoadConstant) || inst->Is(IrOp::SystemInput)) return Vector{64, 64, 64, 64};
    return std::nullopt;
  };
  SymbolInterpreter({}, model).Run(compiler->Unit());
  ASSERT_EQ(stores.size(), 3u);
  const u32 base = stores[0].first;
  const std::vector<std::pair<u32, u32>> expected = {{base, 1}, {base, 2}, {base + 12, 0}};
  EXPECT_EQ(stores, expected);
}

// A control point's stride covers the registers that its phase writes, up to the declared count: all of them when one
// is written through an index, so that an indexed write cannot reach the next control point.
TEST(Stages, AnIndexedHullOutputKeepsEveryDeclaredRegisterInTheStride) {
  using il::OperandToken;
  const IlWords indexed{OperandToken(il::RegType::Output, 0).Word() | OperandToken::kHasModifier(1) |
                            OperandToken::kIndexMode(il::IndexMode::Relative) | OperandToken::kHasOffset(1),
                        IlDst(0)[1], OperandToken(il::RegType::Temp, 0).Word(), 4};
  const auto stride = [&](bool writesThroughIndex) {
    IlBuilder program(il::ShaderType::Hull);
    program.Add(Op::DclInputControlPoints, {{3}})
        .Add(Op::DclOutputControlPoints, {{3}})
        .Add(Op::HsControlPointPhase)
        .Add(Op::DclOutput, {IlOperand(il::RegType::Output, 7, IlDst(0)[1])}, u32(il::Usage::Generic))
        .Add(Op::Mov, {IlOperand(il::RegType::Output, 1, IlDst(0)[1]), IlSrc(1)});
    if (writesThroughIndex) program.Add(Op::Mov, {indexed, IlSrc(1)});
    TestCompiler compiler(14, SCStage::Hull);
    EXPECT_EQ(compiler.RunThrough(program.Add(Op::EndPhase).Finish(), "TranslateProgram"), SCError::None)
        << compiler->LastFailure();
    return compiler->Unit().tessellation.controlPointStride;
  };
  constexpr u32 kRegisterBytes = 16;
  EXPECT_EQ(stride(false), 2 * kRegisterBytes);
  EXPECT_EQ(stride(true), 8 * kRegisterBytes);
}

// Against bank conflicts a control point's stride grows by a dword, except where control points go to the ring, whose
// layout the domain shader reads as the registers alone.
TEST(Stages, AgainstBankConflictsAControlPointsStrideGrowsByADwordOutsideTheRing) {
  IlBuilder program(il::ShaderType::Hull);
  program.Add(Op::DclInputControlPoints, {{3}})
      .Add(Op::DclOutputControlPoints, {{3}})
      .Add(Op::HsControlPointPhase)
      .Add(Op::DclOutput, {IlOperand(il::RegType::Output, 1, IlDst(0)[1])}, u32(il::Usage::Generic))
      .Add(Op::Mov, {IlOperand(il::RegType::Output, 1, IlDst(0)[1]), IlSrc(1)});
  const IlWords words = program.Add(Op::EndPhase).Finish();
  constexpr u32 kTwoRegisters = 2 * 16, kDword = 4;
  const struct {
    SCChipFlag mode;
    bool avoidsConflicts;
    u32 stride;
  } cases[] = {
      {SCChipFlag{}, false, kTwoRegisters},
      {SCChipFlag{}, true, kTwoRegisters + kDword},
      {SCChipFlag::DynamicOffchipTessellation, true, kTwoRegisters + kDword},
      {SCChipFlag::OffchipTessellation, true, kTwoRegisters},
  };
  for (const auto& row : cases) {
    TestCompiler compiler(14, SCStage::Hull);
    compiler.chip.flags.Set(row.mode);
    if (row.avoidsConflicts) compiler.Enable(Option::AvoidTessBankConflicts);
    ASSERT_EQ(compiler.RunThrough(words, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().tessellation.controlPointStride, row.stride)
        << ToUnderlying(row.mode) << " " << row.avoidsConflicts;
  }
}

// A return in a hull shader's phase leaves the phase: the code that it skips is guarded up to the phase's end, and the
// tail that sends the patches on, behind the phases, runs whether or not the return was taken.
// A fork phase of five instances on two threads of a patch runs three rounds, each guarded against an instance past
// the last; a thread steps to its instance of the next round inside that guard. The guard, an if that the phase's
// instruction opens, takes the hints of that instruction's token, where the count of 25 instances sets both.
TEST(Stages, AForkPhaseStepsItsInstancesInsideTheGuardOfItsRound) {
  for (const u32 instances : {5u, 25u}) {
    SCOPED_TRACE(instances);
    const IlWords output = IlOperand(il::RegType::Output, 1, IlDst(0)[1]);
    IlBuilder program(il::ShaderType::Hull);
    program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{2}});
    program.Add(Op::HsControlPointPhase).Add(Op::DclOutput, {output}, u32(il::Usage::Generic));
    program.Add(Op::Mov, {output, IlSrc(1)}).Add(Op::EndPhase);
    program.Add(Op::HsForkPhase, {}, instances).Add(Op::Nop).Add(Op::EndPhase);
    TestCompiler compiler(14, SCStage::Hull);
    compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();

    const SCLoopHeaderBlock* rounds = nullptr;
    const SCIfHeaderBlock* guard = nullptr;
    const SCBlock* step = nullptr;
    std::vector<const SCBlock*> layout;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      layout.push_back(block);
      if (const auto* const loop = block->As<SCLoopHeaderBlock>(); loop && !rounds) rounds = loop;
      if (const auto* const header = block->As<SCIfHeaderBlock>(); header && rounds && !guard) guard = header;
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::IAdd) && inst->DstType() == RegType::PhaseInstanceId) step = block;
      }
    }
    ASSERT_TRUE(rounds && guard && step) << PrintUnit(compiler->Unit());
    EXPECT_TRUE(rounds->isRepeat);
    const auto place = [&](const SCBlock* block) { return std::ranges::find(layout, block) - layout.begin(); };
    EXPECT_GT(place(step), place(guard)) << PrintUnit(compiler->Unit());
    EXPECT_LT(place(step), place(guard->elseBlock)) << PrintUnit(compiler->Unit());
    const il::InstToken phase(u32(Op::HsForkPhase) | instances << il::InstToken::kOpcode.count);
    EXPECT_EQ(guard->flattenHint, phase.Has(il::flow::kFlatten));
    EXPECT_EQ(guard->branchHint, phase.Has(il::flow::kBranch));
    EXPECT_EQ(guard->flattenHint && guard->branchHint, instances == 25);
  }
}

// Each thread of a patch takes the instance of its control point first, however many threads the patch has.
TEST(Stages, APatchConstantPhaseStartsEachThreadAtItsControlPoint) {
  for (const u32 points : {1u, 2u}) {
    const IlWords output = IlOperand(il::RegType::Output, 1, IlDst(0)[1]);
    IlBuilder program(il::ShaderType::Hull);
    program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{points}});
    program.Add(Op::HsControlPointPhase).Add(Op::DclOutput, {output}, u32(il::Usage::Generic));
    program.Add(Op::Mov, {output, IlSrc(1)}).Add(Op::EndPhase);
    program.Add(Op::HsForkPhase, {}, 1).Add(Op::Nop).Add(Op::EndPhase);
    TestCompiler compiler(14, SCStage::Hull);
    compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TranslateProgram"), SCError::None) << compiler->LastFailure();
    u32 starts = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->Is(IrOp::Mov) || inst->DstType() != RegType::PhaseInstanceId) continue;
        const SCIlSymbol* const source = inst->GetOperandSymbol(1);
        EXPECT_TRUE(source && source->Type() == RegType::ControlPointId) << points << "\n"
                                                                         << PrintUnit(compiler->Unit());
        ++starts;
      }
    }
    EXPECT_EQ(starts, 1u) << points;
  }
}

// The first patch-constant phase starts the patch's culling bits and its sum of factors at zero before it finds where
// its factors go, whether or not the ring mode and the options read them.
TEST(Stages, TheFirstPhaseStartsItsCullingBitsAndItsSumOfFactorsAtZero) {
  const IlWords output = IlOperand(il::RegType::Output, 1, IlDst(0)[1]);
  IlBuilder program(il::ShaderType::Hull);
  program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{2}});
  program.Add(Op::HsControlPointPhase).Add(Op::DclOutput, {output}, u32(il::Usage::Generic));
  program.Add(Op::Mov, {output, IlSrc(1)}).Add(Op::EndPhase);
  program.Add(Op::HsForkPhase, {}, 1).Add(Op::Nop).Add(Op::EndPhase);
  program.Add(Op::HsJoinPhase, {}, 1).Add(Op::Nop).Add(Op::EndPhase);
  const IlWords words = program.Finish();
  for (const SCChipFlag mode : {SCChipFlag::OffchipTessellation, SCChipFlag::DynamicOffchipTessellation}) {
    for (const bool culls : {false, true}) {
      TestCompiler compiler(14, SCStage::Hull);
      compiler.chip.flags.Set(mode);
      if (culls) compiler.Enable(Option::NullWaveWorkaround);
      ASSERT_EQ(compiler.RunThrough(words, "TranslateProgram"), SCError::None) << compiler->LastFailure();
      std::vector<const SCInst*> insts;
      for (const SCBlock* const block : compiler->Unit().Blocks()) {
        for (const SCInst* const inst : block->Insts()) insts.push_back(inst);
      }
      const auto startsAtZero = [](const SCInst* inst) {
        const SCIlSymbol* const value = inst->Is(IrOp::Mov) ? inst->GetOperandSymbol(1) : nullptr;
        const SCInst* const literal = value ? value->GetFirstDef() : nullptr;
        return inst->WrittenChannels() == kChannelsX && literal && literal->IsLiteral() &&
               (literal->Literal().components[kX] == IntLiteral(0) ||
                literal->Literal().components[kX] == FloatLiteral(0));
      };
      // The address of the patch's factors is the multiply-add of literals.
      u32 starts = 0;
      for (u32 i = 2; i < insts.size(); ++i) {
        const SCIlSymbol* const first = insts[i]->Is(IrOp::IMad24) ? insts[i]->GetOperandSymbol(2) : nullptr;
        const bool isFactorAddress = first && first->GetFirstDef() && first->GetFirstDef()->IsLiteral();
        if (isFactorAddress && startsAtZero(insts[i - 1]) && startsAtZero(insts[i - 2])) ++starts;
      }
      EXPECT_EQ(starts, 1u) << ToUnderlying(mode) << " " << culls << "\n" << PrintUnit(compiler->Unit());
    }
  }
}

TEST(Stages, AHullShadersTailRunsPastAnEarlyReturn) {
  const IlWords output = IlOperand(il::RegType::Output, 1, IlDst(0)[1]);
  IlBuilder program(il::ShaderType::Hull);
  program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{3}}).Add(Op::HsControlPointPhase);
  program.Add(Op::DclOutput, {output}, u32(il::Usage::Generic)).Add(Op::Mov, {output, IlSrc(1)});
  program.Add(Op::IfNonZero, {IlSrc(3)}).Add(Op::Ret).Add(Op::EndIf).Add(Op::Mov, {output, IlSrc(2)});
  TestCompiler compiler(14, SCStage::Hull);
  compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
  ASSERT_EQ(compiler.RunThrough(program.Add(Op::EndPhase).Finish(), "StructureEarlyReturns"), SCError::None)
      << compiler->LastFailure();

  // The return's flag is set to 1.0 where it is taken.
  u32 guards = 0, tailWrites = 0;
  const SCBlock* guardEnd = nullptr;  // The footer of the flag's if that is open at a block.
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    if (const auto* const header = block->As<SCIfHeaderBlock>(); header && !guardEnd) {
      const SCIlSymbol* const tested = header->condition->GetOperandSymbol(1);
      const auto setsFlag = [](const SCInst* def) {
        const SCIlSymbol* const value = def->Is(IrOp::Mov) ? def->GetOperandSymbol(1) : nullptr;
        const SCInst* const literal = value ? value->GetFirstDef() : nullptr;
        return literal && literal->IsLiteral() && literal->Literal().components[kX] == FloatLiteral(1.0f);
      };
      if (tested && std::ranges::any_of(tested->Defs(), setsFlag)) {
        ++guards;
        guardEnd = header->footer;
      }
    }
    if (block == guardEnd) guardEnd = nullptr;
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::TessFactorWrite)) continue;
      ++tailWrites;
      EXPECT_EQ(guardEnd, nullptr) << "the tail is guarded by the return's flag\n" << PrintUnit(compiler->Unit());
    }
  }
  EXPECT_EQ(guards, 1u) << PrintUnit(compiler->Unit());
  EXPECT_EQ(tailWrites, 1u) << PrintUnit(compiler->Unit());
}

// Where patches lie in the ring, a hull shader stores an output at the ring address that the target makes of the
// output's place in the patch.
TEST(Stages, AHullOutputGoesToTheRingAtTheTargetsAddress) {
  IlBuilder program(il::ShaderType::Hull);
  program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{3}}).Add(Op::HsControlPointPhase);
  program.Add(Op::DclOutput, {IlOperand(il::RegType::Output, 1, IlDst(0)[1])}, u32(il::Usage::Generic));
  program.Add(Op::Mov, {IlOperand(il::RegType::Output, 1, IlDst(0)[1]), IlSrc(1)});
  TestCompiler compiler(14, SCStage::Hull);
  compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
  compiler.Disable(Option::HullCopyAllAtEnd);
  ASSERT_EQ(compiler.RunThrough(program.Add(Op::EndPhase).Finish(), "TranslateProgram"), SCError::None)
      << compiler->LastFailure();
  u32 stores = 0;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->Is(IrOp::StoreArray) || inst->DstType() != RegType::Global) continue;
      ++stores;
      const SCInst* const address = inst->GetOperandSymbol(2)->GetFirstDef();
      ASSERT_TRUE(address);
      const SCInst* const expected = compiler->StageTarget().ConvertHsAddress(
          compiler->Unit(), address->GetOperandSymbol(1), address->GetDstSymbol());
      EXPECT_EQ(address->Opcode(), expected->Opcode()) << PrintUnit(compiler->Unit());
      EXPECT_EQ(address->mask, expected->mask);
    }
  }
  EXPECT_EQ(stores, 1u) << PrintUnit(compiler->Unit());
}

// Behind its body a hull shader orders its stores to where its patches lie, LDS or the ring or both, before it ends. A
// shader that writes no output has no patch data and gets no such tail.
TEST(Stages, AHullShaderEndsByOrderingItsStoresToWhereItsPatchesLie) {
  const auto fences = [](SCChipFlag mode, bool writesOutput) {
    IlBuilder program(il::ShaderType::Hull);
    program.Add(Op::DclInputControlPoints, {{3}}).Add(Op::DclOutputControlPoints, {{3}}).Add(Op::HsControlPointPhase);
    program.Add(Op::DclOutput, {IlOperand(il::RegType::Output, 1, IlDst(0)[1])}, u32(il::Usage::Generic));
    if (writesOutput) program.Add(Op::Mov, {IlOperand(il::RegType::Output, 1, IlDst(0)[1]), IlSrc(1)});
    TestCompiler compiler(14, SCStage::Hull);
    compiler.chip.flags.Set(mode);
    EXPECT_EQ(compiler.RunThrough(program.Add(Op::EndPhase).Finish(), "TranslateProgram"), SCError::None)
        << compiler->LastFailure();
    std::vector<RegType> ordered;
    for (const SCInst* const inst : compiler->Unit().Exit()->Insts()) {
      if (inst->Is(IrOp::Fence)) ordered.push_back(inst->GetSrcType(1));
    }
    return ordered;
  };
  using enum RegType;
  EXPECT_EQ(fences(SCChipFlag{}, false), std::vector<RegType>{});
  EXPECT_EQ(fences(SCChipFlag::OffchipTessellation, false), std::vector<RegType>{});
  EXPECT_EQ(fences(SCChipFlag{}, true), std::vector{Lds});
  EXPECT_EQ(fences(SCChipFlag::OffchipTessellation, true), std::vector{Global});
  EXPECT_EQ(fences(SCChipFlag::DynamicOffchipTessellation, true), (std::vector{Lds, Global}));
}

// A hull shader that passes its control points through to the ring copies them in one way: the first of full wave,
// interleaved, by element and by multiple elements that is switched on, and one register of every point per round
// otherwise. Copying all at the end leaves only the full wave to choose.
TEST(Stages, TheFirstWayOfCopyingControlPointsThatIsOnWins) {
  const IlWords program = TranslateJob("patch_streams.hs");
  const auto translated = [&](std::vector<Option> options) {
    TestCompiler compiler(14, SCStage::Hull);
    compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
    for (const Option option : options) compiler.Enable(option);
    EXPECT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    return PrintUnit(compiler->Unit());
  };
  using enum Option;
  const Option order[] = {HullCopyFullWave, HullCopyInterleaved, HullCopyByElement, HullCopyByMultiElements};
  const std::string byRound = translated({});
  for (u32 i = 0; i < std::size(order); ++i) {
    const std::string alone = translated({order[i]});
    EXPECT_NE(alone, byRound) << i;
    for (u32 j = i + 1; j < std::size(order); ++j) {
      EXPECT_NE(alone, translated({order[j]})) << i << " " << j;
      // Copying by multiple elements also makes each lane of the full wave take several registers.
      const bool refines = order[i] == HullCopyFullWave && order[j] == HullCopyByMultiElements;
      if (!refines) {
        EXPECT_EQ(translated({order[j], order[i]}), alone) << i << " over " << j;
      }
    }
  }
  const std::string atEnd = translated({HullCopyAllAtEnd});
  EXPECT_NE(translated({HullCopyAllAtEnd, HullCopyFullWave}), atEnd);
  for (const Option option : {HullCopyInterleaved, HullCopyByElement, HullCopyByMultiElements}) {
    EXPECT_EQ(translated({HullCopyAllAtEnd, option}), atEnd) << ToUnderlying(option);
  }
}

// Each ring write of a copy from LDS takes the target's conversion of an LDS offset as its address, whichever way the
// patches are copied.
// The full wave that copies everything at the end computes its own bound, which is held apart from the equal one that
// the threads count to.
TEST(Stages, RingCopiesAddressTheRingThroughTheTargetsConversion) {
  const IlWords program = TranslateJob("patch_streams.hs");
  using enum Option;
  const std::vector<Option> optionSets[] = {
      {}, {HullCopyInterleaved}, {HullCopyByElement}, {HullCopyFullWave}, {HullCopyAllAtEnd, HullCopyFullWave}};
  for (const std::vector<Option>& options : optionSets) {
    TestCompiler compiler(14, SCStage::Hull);
    compiler.chip.flags.Set(SCChipFlag::OffchipTessellation);
    for (const Option option : options) compiler.Enable(option);
    ASSERT_EQ(compiler.RunThrough(program, "TranslateProgram"), SCError::None) << compiler->LastFailure();
    u32 ringWrites = 0, heldBounds = 0;
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        heldBounds += inst->Is(IrOp::UMad24) && inst->Has(InstFlag::Held);
        if (!inst->Is(IrOp::StoreArray) || inst->DstType() != RegType::Global) continue;
        const SCInst* const value = inst->GetOperandSymbol(1)->GetFirstDef();
        if (!value->Is(IrOp::LdsRead) && !value->Is(IrOp::LdsRead64)) continue;
        ++ringWrites;
        const SCInst* const address = inst->GetOperandSymbol(2)->GetFirstDef();
        EXPECT_TRUE(address->Is(IrOp::Mov) && address->mask == ChannelSet::Of(kX)) << PrintInst(address);
      }
    }
    EXPECT_GT(ringWrites, 0u) << options.size();
    EXPECT_EQ(heldBounds, options.size() == 2 ? 1u : 0u) << options.size();
  }
}

// Where the patch lies shows in the third patch register: bit 0 of it in a domain shader that feeds a geometry shader,
// bit 23 otherwise. The entry block tests it.
TEST(Stages, ADomainShaderTestsWherePatchLiesByTheBitOfItsHardwareStage) {
  const IlWords program = TranslateJob("tessellation.ds");
  for (const auto& [stage, bit] :
       {std::pair{SCHardwareStage::Export, 1u}, std::pair{SCHardwareStage::Vertex, 1u << 23}}) {
    TestCompiler compiler(14, SCStage::Domain);
    compiler.chip.flags.Set(SCChipFlag::DynamicOffchipTessellation);
    compiler.chip.hardwareStage = stage;
    ASSERT_EQ(compiler.RunThrough(program, "RunPhaseHook"), SCError::None) << compiler->LastFailure();
    const SCInst* test = nullptr;
    for (const SCInst* const inst : compiler->Unit().Entry()->Insts()) {
      if (inst->Is(IrOp::And) && inst->GetSrcType(1) == RegType::VertexOffset && inst->Operand(1).symbol) test = inst;
    }
    ASSERT_NE(test, nullptr) << bit;
    EXPECT_EQ(test->Operand(2).symbol->GetFirstDef()->Literal().components[kX].value, bit);
  }
}

TEST(Stages, EveryWayToReachTheDomainStageGivesSoundIr) {
  using enum Option;
  const std::vector<Option> optionSets[] = {{},
                                            {HullCopyInterleaved},
                                            {HullCopyByElement},
                                            {HullCopyByMultiElements},
                                            {HullCopyFullWave, HullCopyByMultiElements},
                                            {HullCopyAllAtEnd},
                                            {HullCopyAllAtEnd, HullCopyFullWave},
                                            {NullWaveWorkaround, AvoidTessBankConflicts}};
  for (const char* name : {"tessellation.hs", "tessellation.ds", "patch_streams.hs", "patch_streams.ds"}) {
    const IlWords program = TranslateJob(name);
    for (const SCChipFlag mode :
         {SCChipFlag{}, SCChipFlag::OffchipTessellation, SCChipFlag::DynamicOffchipTessellation}) {
      for (const std::vector<Option>& options : optionSets) {
        TestCompiler compiler(14, il::ShaderTypeOf(program[1]));
        compiler.chip.flags.Set(mode);
        for (const Option option : options) compiler.Enable(option);
        EXPECT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None)
            << name << ": " << compiler->LastFailure();
      }
    }
  }
}

// Each export of the last block reads the collector of its kind, the position-like ones the one placed first; each
// collector knows its last export, and a stage without exports of a kind still has its collector.
TEST(Stages, EachExportReadsTheCollectorOfItsKind) {
  struct Case {
    SCStage stage;
    std::vector<il::Usage> outputs;
    u32 positions, params;
  };
  using enum il::Usage;
  const Case cases[] = {
      // The clip distances are handed on to the pixel stage as a parameter too.
      {SCStage::Vertex, {Generic, Position, Generic, PointSize, ClipDistance}, 3, 3},
      {SCStage::Vertex, {Position}, 1, 0},
      {SCStage::Pixel, {Color, Color}, 0, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(int(test.stage));
    IlBuilder program(test.stage);
    for (u32 k = 0; k < test.outputs.size(); ++k) {
      const IlWords output = IlOperand(il::RegType::Output, k, IlDst(0)[1]);
      program.Add(Op::DclOutput, {output}, u32(test.outputs[k])).Add(Op::Mov, {output, IlSrc(1)});
    }
    TestCompiler compiler(15, test.stage);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "BuildExportCollectors"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    const SCInst* const positions = unit.outputs.positionCollector;
    const SCInst* const params = unit.outputs.paramCollector;
    ASSERT_TRUE(positions && params);
    EXPECT_TRUE(positions->Is(IrOp::PositionCollector));
    EXPECT_TRUE(params->Is(test.stage == SCStage::Pixel ? IrOp::ColorCollector : IrOp::ParamCollector));
    EXPECT_EQ(positions->DstType(), RegType::PositionCollector);
    EXPECT_EQ(params->DstType(), RegType::ParamCollector);
    EXPECT_EQ(positions->Block(), unit.Exit());
    EXPECT_EQ(positions->Next(), params);
    EXPECT_TRUE(unit.Has(UnitFlag::ExportCollectorsBuilt));

    std::map<const SCInst*, u32> reads;
    for (const SCInst* const write : unit.Exit()->Insts()) {
      if (!write->IsOutputWrite()) continue;
      const u32 last = write->GetNumSrcsBeforeExtra();
      const SCInst* const collector = write->GetSrcDef(last);
      const bool isPosition = IsOneOf(write->DstType(), RegType::Position, RegType::PointSize, RegType::ClipDistance,
                                      RegType::CullDistance, RegType::EdgeFlag);
      EXPECT_EQ(collector, isPosition ? positions : params) << int(write->DstType());
      ++reads[collector];
    }
    EXPECT_EQ(reads[positions], test.positions);
    EXPECT_EQ(reads[params], test.params);
    EXPECT_EQ(positions->Collector().lastExport, std::max(test.positions, 1u) - 1);
    EXPECT_EQ(params->Collector().lastExport, std::max(test.params, 1u) - 1);
  }
}

// The first vertex too: a write belongs to the emit that follows it.
TEST(Stages, EachStreamGetsTheWritesBeforeItsEmits) {
  TestCompiler compiler(14, SCStage::Geometry);
  compiler.chip.streamOut.rasterizedStreamMode = SCRasterizedStreamMode::Mask;
  compiler.chip.streamOut.rasterizedStream = 0b11;
  compiler.Enable(Option::GsMaxEmitControl);
  const IlWords program = TranslateJob("patch_streams.gs");
  ASSERT_EQ(compiler.RunThrough(program, "BuildExportCollectors"), SCError::None) << compiler->LastFailure();

  std::string chain;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::RingWrite, IrOp::Emit)) chain += char((inst->Is(IrOp::Emit) ? 'A' : 'a') + inst->Io().stream);
    }
  }
  EXPECT_EQ(chain, "aaAbbB");
}

// The links of the export chain in block order: w a ring write, E an emit, C a cut, . anything else.
std::string ExportChainLinks(const SCShaderUnit& unit) {
  std::string links;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->DstType() != RegType::Memory) continue;
      links += inst->Is(IrOp::RingWrite) ? 'w' : inst->Is(IrOp::Emit) ? 'E' : inst->Is(IrOp::Cut) ? 'C' : '.';
    }
  }
  return links;
}

// The program with a call, at its start, of a subroutine that computes a value of its own, or that makes the program's
// first append once more.
IlWords WithSubroutine(const IlWords& program, bool appends) {
  const auto instructions = [](const IlBuilder& builder) {
    const IlWords words = builder.Finish();
    return IlWords(words.begin() + 2, words.end() - 1);
  };
  IlWords result(program.begin(), program.begin() + 2);
  IlWords firstAppend;  // From the first instruction to the first emit.
  bool called = false, appended = false;
  for (std::span<const u32> rest = std::span(program).subspan(2); !rest.empty();) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(rest);
    if (!inst) break;
    const std::span<const u32> words = rest.first(inst->length);
    rest = rest.subspan(inst->length);
    if (!called && il::GetInfo(inst->Op()).category != il::Category::Declaration) {
      const IlWords call = instructions(IlBuilder().Add(Op::Call, {{1}}));
      result.insert(result.end(), call.begin(), call.end());
      called = true;
    }
    if (called && !appended) {
      firstAppend.insert(firstAppend.end(), words.begin(), words.end());
      appended = inst->Op() == Op::EmitStream || inst->Op() == Op::Emit;
    }
    if (inst->Op() == Op::Ret) {
      IlWords subroutine = instructions(IlBuilder().Add(Op::EndMain).Add(Op::Label, {{1}}));
      const IlWords body =
          appends ? firstAppend : instructions(IlBuilder().Add(Op::IAdd, {IlDst(7), IlSrc(7), IlSrc(7)}));
      subroutine.insert(subroutine.end(), body.begin(), body.end());
      const IlWords end = instructions(IlBuilder().Add(Op::EndSubroutine));
      subroutine.insert(subroutine.end(), end.begin(), end.end());
      result.insert(result.end(), subroutine.begin(), subroutine.end());
      continue;
    }
    result.insert(result.end(), words.begin(), words.end());
  }
  return result;
}

// A chain that passes no subroutine is trimmed also where the shader keeps a call; one that passes through a
// subroutine loses only its cut at the end, and its counting stops at the subroutine.
TEST(Stages, AnExportChainIsTrimmedUnlessItPassesThroughASubroutine) {
  for (const bool appends : {false, true}) {
    SCOPED_TRACE(appends ? "the subroutine appends" : "the subroutine computes");
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    compiler.Disable(Option::InlineCalls);
    const IlWords program = WithSubroutine(TranslateJob("export_chain.gs"), appends);
    ASSERT_EQ(compiler.RunThrough(program, "PairMemoryOps"), SCError::None) << compiler->LastFailure();
    ASSERT_EQ(compiler->Unit().subroutines.size(), 1u);
    const std::string before = ExportChainLinks(compiler->Unit());
    EXPECT_EQ(std::count(before.begin(), before.end(), 'E'), appends ? 5 : 4) << before;
    ASSERT_EQ(compiler.RunThrough(program, "TrimExportChain"), SCError::None) << compiler->LastFailure();
    const std::string after = ExportChainLinks(compiler->Unit());
    if (appends) {
      std::string uncut = before;
      uncut.erase(uncut.find('C'), 1);
      EXPECT_EQ(after, uncut);
      // The vertices that the subroutine emits are not compared: the chain is not said to match.
      EXPECT_FALSE(compiler->Unit().Has(UnitFlag::ExportChainMatches));
    } else {
      EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 3) << after;
      EXPECT_EQ(after.find('C'), std::string::npos) << after;
    }
  }
}

// A write after the last emit leaves the chain open: it is neither counted nor trimmed, and its cuts stay. The
// translation drops such writes, so the test adds one in front of the export.
TEST(Stages, AnExportChainThatEndsInAWriteStaysOpen) {
  TestCompiler compiler(14, SCStage::Geometry);
  compiler.Enable(Option::TrimExportChain);
  const IlWords program = TranslateJob("export_chain.gs");
  ASSERT_EQ(compiler.RunThrough(program, "PairMemoryOps"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  SCInst *end = nullptr, *write = nullptr;
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::RingWrite)) write = inst;
      if (inst->Is(IrOp::Export) && inst->DstType() == RegType::Memory) end = inst;
    }
  }
  ASSERT_TRUE(end && write) << PrintUnit(unit);
  SCInst* const trailing = write->Clone();
  trailing->SetOperandDef(trailing->numSrcs, end->GetSrcDef(1));
  end->GetSrcDef(1)->Block()->InsertAfter(end->GetSrcDef(1), trailing);
  for (const u32 k : end->Srcs()) end->SetOperandDef(k, trailing);
  const std::string before = ExportChainLinks(unit);
  ASSERT_TRUE(before.ends_with("Cw.")) << before;
  ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(ExportChainLinks(unit), before);
  EXPECT_TRUE(unit.flags.Has(UnitFlag::ExportChainOpen));
  EXPECT_FALSE(unit.flags.Has(UnitFlag::ExportChainMatches));
}

// An export whose source reads no definition has no chain to count: the pass neither fails nor gives it one.
TEST(Stages, AnExportThatReadsNoChainIsLeftWithout) {
  TestCompiler compiler(14, SCStage::Geometry);
  compiler.Enable(Option::TrimExportChain);
  ASSERT_EQ(compiler.RunThrough(TranslateJob("export_chain.gs"), "PairMemoryOps"), SCError::None)
      << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  SCInst* end = nullptr;
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->Is(IrOp::Export) && inst->DstType() == RegType::Memory) end = inst;
    }
  }
  ASSERT_TRUE(end) << PrintUnit(unit);
  for (const u32 k : end->Srcs()) end->SetOperandDef(k, nullptr);
  ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
  for (const u32 k : end->Srcs()) EXPECT_EQ(end->GetSrcDef(k), nullptr) << k;
  EXPECT_FALSE(unit.flags.Has(UnitFlag::ExportChainOpen));
}

// The export that ends the chain is found wherever it lies, and the earlier generations' chains are trimmed too, by
// the middle end of their own road.
TEST(Stages, AnExportChainIsTrimmedWhereverItsExportLiesAndOnEveryGeneration) {
  for (const u32 generation : {14u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    ASSERT_EQ(compiler.RunThrough(TranslateJob("export_chain.gs"), "TrimExportChain"), SCError::None)
        << compiler->LastFailure();
    const std::string after = ExportChainLinks(compiler->Unit());
    EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 3) << after;
    EXPECT_EQ(after.find('C'), std::string::npos) << after;
  }
  for (const u32 generation : {14u, 6u}) {
    for (const bool movesExport : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (movesExport ? ", export moved" : ""));
      TestCompiler compiler(generation, SCStage::Geometry);
      compiler.Enable(Option::TrimExportChain);
      const std::string_view lastPass = generation == 14 ? "PairMemoryOps" : "FoldConstantBranches";
      ASSERT_EQ(compiler.RunThrough(TranslateJob("export_chain.gs"), lastPass), SCError::None)
          << compiler->LastFailure();
      SCShaderUnit& unit = compiler->Unit();
      if (movesExport) {
        SCInst* end = nullptr;
        for (SCInst* const inst : unit.Exit()->Insts()) {
          if (inst->Is(IrOp::Export) && inst->DstType() == RegType::Memory) end = inst;
        }
        ASSERT_TRUE(end) << PrintUnit(unit);
        SCBlock* before = nullptr;
        for (SCBlock* const block : unit.Blocks()) {
          if (block == unit.Exit()) break;
          before = block;
        }
        ASSERT_TRUE(before);
        end->Block()->DetachInst(end);
        before->AppendInst(end);
      }
      const std::string links = ExportChainLinks(unit);
      EXPECT_EQ(std::count(links.begin(), links.end(), 'E'), 4) << links;
      EXPECT_TRUE(TrimExportChain(unit)) << PrintUnit(unit);
      EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
      const std::string after = ExportChainLinks(unit);
      EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 3) << after;
      EXPECT_EQ(after.find('C'), std::string::npos) << after;
    }
  }
}

// A program that declares no most vertices keeps one on each path.
TEST(Stages, AnExportChainKeepsOneVertexWhereTheProgramDeclaresNoMost) {
  TestCompiler compiler(14, SCStage::Geometry);
  compiler.Enable(Option::TrimExportChain);
  ASSERT_EQ(compiler.RunThrough(TranslateJob("export_chain.gs"), "PairMemoryOps"), SCError::None)
      << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  unit.geometry.maxOutputVertices = 0;
  EXPECT_TRUE(TrimExportChain(unit)) << PrintUnit(unit);
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  const std::string after = ExportChainLinks(unit);
  EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 1) << after;
}

// Only a join that the chain passes at a loop's head keeps the chain from being counted: a join of the ring's state
// at a loop's head that the export does not read leaves the count and the trimming as they are. The translation
// makes no such join, so the test adds one to a loop that emits nothing.
TEST(Stages, AnExportChainIsCountedUnlessItPassesALoop) {
  enum class Loop { EmitsNothing, HasAJoinOffTheChain, Emits };
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords position = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
  for (const Loop loop : {Loop::EmitsNothing, Loop::HasAJoinOffTheChain, Loop::Emits}) {
    SCOPED_TRACE(int(loop));
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclMaxOutputVertices, {}, 1).Add(Op::DclOutput, {position}, u32(il::Usage::Position));
    program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::CountedLoop, {counter});
    program.Add(Op::Add, {IlDst(0), IlSrc(0), IlSrc(1)});
    if (loop == Loop::Emits) program.Add(Op::Mov, {position, IlSrc(0)}).Add(Op::Emit);
    program.Add(Op::EndLoop);
    for (u32 vertex = 0; vertex < 3; ++vertex) program.Add(Op::Mov, {position, IlSrc(0)}).Add(Op::Emit);
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    compiler.Disable(Option::UnrollLoops);
    compiler.Disable(Option::UnrollMachineLoops);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "PairMemoryOps"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    SCBlock* header = nullptr;
    SCInst* state = nullptr;  // The ring's state before the loop.
    for (SCBlock* const block : unit.Blocks()) {
      if (block->IsLoopHeader() && !header) header = block;
      for (SCInst* const inst : block->Insts()) {
        if (!header && !state && inst->IsLive() && inst->DstType() == RegType::Memory) state = inst;
      }
    }
    ASSERT_TRUE(header && state) << PrintUnit(unit);
    if (loop == Loop::HasAJoinOffTheChain) {
      SCInst* const join = SCCreateInst(unit, IrOp::Phi);
      join->CopyOperand(0, state, 0);
      join->numSrcs = u32(header->preds.size());
      for (const u32 k : join->Srcs()) {
        join->SetOperandReg(k, RegType::Memory, 0);
        join->SetSrcDefCounted(k, state);
      }
      header->InsertAfterPhis(join);
    }
    const std::string before = ExportChainLinks(unit);
    ASSERT_EQ(std::count(before.begin(), before.end(), 'E'), loop == Loop::Emits ? 4 : 3) << before;
    ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
    const std::string after = ExportChainLinks(unit);
    EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), loop == Loop::Emits ? 4 : 1) << after;
    EXPECT_EQ(unit.Has(UnitFlag::ExportChainOpen), loop == Loop::Emits);
  }
}

// The chain is counted from its export down, a join's paths in the order of its sources: what is counted before the
// walk meets a loop's join stays trimmed. Here the then-arm emits two vertices of the one declared, and the else-arm
// passes a loop that emits: the then-arm loses its second vertex, the loop and what follows the join keep theirs.
TEST(Stages, AnExportChainIsTrimmedOnThePathsCountedBeforeALoop) {
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords position = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
  IlBuilder program(SCStage::Geometry);
  program.Add(Op::DclMaxOutputVertices, {}, 1).Add(Op::DclOutput, {position}, u32(il::Usage::Position));
  program.Add(Op::DefConst, {counter, {3, 0, 1, 0}}).Add(Op::IfNonZero, {IlSrc(2)});
  for (u32 vertex = 0; vertex < 2; ++vertex) program.Add(Op::Mov, {position, IlSrc(0)}).Add(Op::Emit);
  program.Add(Op::Else).Add(Op::CountedLoop, {counter});
  program.Add(Op::Add, {IlDst(0), IlSrc(0), IlSrc(1)}).Add(Op::Mov, {position, IlSrc(0)}).Add(Op::Emit);
  program.Add(Op::EndLoop).Add(Op::EndIf);
  program.Add(Op::Mov, {position, IlSrc(1)}).Add(Op::Emit);
  TestCompiler compiler(14, SCStage::Geometry);
  compiler.Enable(Option::TrimExportChain);
  compiler.Disable(Option::UnrollLoops);
  compiler.Disable(Option::UnrollMachineLoops);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "PairMemoryOps"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  const std::string before = ExportChainLinks(unit);
  ASSERT_EQ(std::count(before.begin(), before.end(), 'E'), 4) << before;
  ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
  EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit);
  const std::string after = ExportChainLinks(unit);
  EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 3) << after << PrintUnit(unit);
  EXPECT_TRUE(unit.Has(UnitFlag::ExportChainOpen));
  EXPECT_FALSE(unit.Has(UnitFlag::ExportChainMatches));
}

// Every vertex writes the viewport index from one value: the chain matches. Where a vertex writes an output that an
// index register chooses at run time after its viewport index, the index may reach the viewport index with another
// value: the chain cannot be said to match, though the write's own slot is not the viewport index's. Before its
// viewport index, the write is overwritten there.
TEST(Stages, AnExportChainWhoseWriteAnIndexChoosesAfterTheViewportIndexIsNoMatchingChain) {
  enum class Indexed { No, AfterViewport, BeforeViewport };
  for (const Indexed indexed : {Indexed::No, Indexed::AfterViewport, Indexed::BeforeViewport}) {
    SCOPED_TRACE(int(indexed));
    const auto output = [](u32 number) { return IlOperand(il::RegType::Output, number, IlDst(0)[1]); };
    const IlWords chosen{il::OperandToken(il::RegType::Output, 0).Word() | il::OperandToken::kHasModifier(1) |
                             il::OperandToken::kIndexMode(il::IndexMode::Relative),
                         IlDst(0)[1], il::OperandToken(il::RegType::Temp, 2).Word() | il::OperandToken::kHasModifier(1),
                         0};
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclMaxOutputVertices, {}, 2)
        .Add(Op::DclOutput, {output(0)}, u32(il::Usage::Position))
        .Add(Op::DclOutput, {output(1)}, u32(il::Usage::ViewportIndex));
    for (u32 vertex = 0; vertex < 2; ++vertex) {
      const bool isIndexedVertex = indexed != Indexed::No && vertex == 1;
      if (isIndexedVertex && indexed == Indexed::BeforeViewport) program.Add(Op::Mov, {chosen, IlSrc(4)});
      program.Add(Op::Mov, {output(0), IlSrc(1)}).Add(Op::Mov, {output(1), IlSrc(3)});
      if (isIndexedVertex && indexed == Indexed::AfterViewport) program.Add(Op::Mov, {chosen, IlSrc(4)});
      program.Add(Op::Emit);
    }
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "TrimExportChain"), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().Has(UnitFlag::ExportChainMatches), indexed != Indexed::AfterViewport)
        << PrintUnit(compiler->Unit());
  }
}

// Where the viewport index is declared in two channels and written in the second alone, each vertex's value is the
// one that it writes there: the first channel of the declaration, which no vertex writes, does not decide the match.
TEST(Stages, AnExportChainComparesTheViewportIndexInTheChannelThatItsVerticesWrite) {
  using il::kMaskW, il::kMaskZ;
  for (const auto& [generation, second] :
       {std::pair{14u, Swizzle{kX, kX, kY, kX}}, std::pair{14u, Swizzle{kX, kX, kX, kY}},
        std::pair{6u, Swizzle{kX, kX, kY, kX}}, std::pair{6u, Swizzle{kX, kX, kX, kY}}}) {
    const bool writtenDiffers = second[kW] != kX;
    SCOPED_TRACE(std::to_string(generation) +
                 (writtenDiffers ? ": the written channel differs" : ": the unwritten channel differs"));
    const auto output = [](u32 number, u32 mask) { return IlOperand(il::RegType::Output, number, IlDst(0, mask)[1]); };
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclMaxOutputVertices, {}, 2)
        .Add(Op::DclOutput, {output(0, il::kMaskAll)}, u32(il::Usage::Position))
        .Add(Op::DclOutput, {output(1, kMaskZ | kMaskW)}, u32(il::Usage::ViewportIndex));
    for (u32 vertex = 0; vertex < 2; ++vertex) {
      program.Add(Op::Mov, {output(0, il::kMaskAll), IlSrc(1)})
          .Add(Op::Mov, {output(1, kMaskW), IlSrc(3)})
          .Add(Op::Emit);
    }
    TestCompiler compiler(generation, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    const std::string_view lastPass = generation == 14 ? "PairMemoryOps" : "FoldConstantBranches";
    ASSERT_EQ(compiler.RunThrough(program.Finish(), lastPass), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    const auto newLiteral = [&](SCInst* before) {
      SCInst* const literal = SCCreateInst(unit, IrOp::Literal, {unit.NewTempSymbol()}, {});
      before->Block()->InsertBefore(before, literal);
      return literal;
    };
    // The earlier road counts the ring's places in registers; the test gives every write a literal place.
    std::vector<SCInst*> viewportWrites;
    u32 place = 0;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const write : block->Insts()) {
        if (!write->Is(IrOp::RingWrite) || write->numSrcs != 3) continue;
        SCInst* const address = newLiteral(write);
        address->Literal().Set(kX, IntLiteral(place++ * sizeof(u32)));
        write->Operand(2) = {.def = address, .swizzle = kXXXX};
        if (write->mask == ChannelMask::Of(kW)) viewportWrites.push_back(write);
      }
    }
    ASSERT_EQ(viewportWrites.size(), 2u) << PrintUnit(unit);
    // Both vertices read one value, through their own swizzles.
    SCInst* const value = newLiteral(viewportWrites[0]);
    for (const u32 channel : kAllChannels) value->Literal().Set(channel, IntLiteral(channel));
    viewportWrites[0]->Operand(1) = {.def = value, .swizzle = kXXXX};
    viewportWrites[1]->Operand(1) = {.def = value, .swizzle = second};
    ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(unit.Has(UnitFlag::ExportChainMatches), !writtenDiffers) << PrintUnit(unit);
  }
}

// Two vertices are declared; the first is emitted under an if, then two more. On the path that skips the if the third
// is the second vertex of the strip, so its viewport index is compared, though on the other path it is past the limit.
// The translation counts the ring's place after the if in a register; the test gives every write a literal place.
TEST(Stages, AnExportChainVertexPastTheLimitOnOnlySomePathsTakesPartInTheMatch) {
  for (const bool sameViewport : {true, false}) {
    SCOPED_TRACE(sameViewport ? "same viewport index" : "another viewport index");
    const auto output = [](u32 number) { return IlOperand(il::RegType::Output, number, IlDst(0)[1]); };
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclMaxOutputVertices, {}, 2)
        .Add(Op::DclOutput, {output(0)}, u32(il::Usage::Position))
        .Add(Op::DclOutput, {output(1)}, u32(il::Usage::ViewportIndex))
        .Add(Op::IfNonZero, {IlSrc(2)})
        .Add(Op::Mov, {output(0), IlSrc(1)})
        .Add(Op::Mov, {output(1), IlSrc(3)})
        .Add(Op::Emit)
        .Add(Op::EndIf);
    for (u32 vertex = 1; vertex < 3; ++vertex) {
      program.Add(Op::Mov, {output(0), IlSrc(1)}).Add(Op::Mov, {output(1), IlSrc(3)}).Add(Op::Emit);
    }
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "PairMemoryOps"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    const auto newLiteral = [&](SCInst* before, u32 value) {
      SCInst* const literal = SCCreateInst(unit, IrOp::Literal, {unit.NewTempSymbol()}, {});
      literal->Literal().Set(kX, IntLiteral(value));
      before->Block()->InsertBefore(before, literal);
      return literal;
    };
    std::vector<SCInst*> writes;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const write : block->Insts()) {
        if (!write->Is(IrOp::RingWrite) || write->numSrcs != 3) continue;
        write->Operand(2) = {.def = newLiteral(write, u32(writes.size()) * 4), .swizzle = kXXXX};
        writes.push_back(write);
      }
    }
    ASSERT_EQ(writes.size(), 6u) << PrintUnit(unit);
    // The third vertex's viewport index.
    if (!sameViewport) writes.back()->Operand(1) = {.def = newLiteral(writes.back(), 1), .swizzle = kXXXX};
    ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
    const std::string links = ExportChainLinks(unit);
    EXPECT_EQ(std::count(links.begin(), links.end(), 'E'), 3) << links;
    EXPECT_EQ(unit.Has(UnitFlag::ExportChainMatches), sameViewport) << PrintUnit(unit);
  }
}

// A join of the chain goes where all its paths read the vertex below it, and stays where they all read a write that
// follows that vertex: the write is the ring's, and the join keeps it on the chain.
TEST(Stages, AnExportChainJoinGoesOnlyWhereAllItsPathsReadTheVertexBelow) {
  for (const bool readsWrite : {false, true}) {
    SCOPED_TRACE(readsWrite ? "both paths read a write" : "both paths read a vertex");
    const IlWords position = IlOperand(il::RegType::Output, 0, IlDst(0)[1]);
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclMaxOutputVertices, {}, 4)
        .Add(Op::DclOutput, {position}, u32(il::Usage::Position))
        .Add(Op::Mov, {position, IlSrc(1)})
        .Add(Op::Emit)
        .Add(Op::Mov, {position, IlSrc(3)})
        .Add(Op::IfNonZero, {IlSrc(2)})
        .Add(Op::Mov, {position, IlSrc(1)})
        .Add(Op::Emit)
        .Add(Op::EndIf)
        .Add(Op::Emit);
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "PairMemoryOps"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    const auto joins = [&] {
      std::vector<SCInst*> found;
      for (SCBlock* const block : unit.Blocks()) {
        for (SCInst* const inst : block->Insts()) {
          if (inst->IsPhi() && inst->DstType() == RegType::Memory) found.push_back(inst);
        }
      }
      return found;
    };
    ASSERT_EQ(joins().size(), 1u) << PrintUnit(unit);
    SCInst* const join = joins().front();
    // The path past the if reads the write after the first vertex; the other path's vertex reads that write too.
    SCInst* write = nullptr;
    for (const u32 k : join->Srcs()) {
      if (join->GetSrcDef(k) && join->GetSrcDef(k)->Is(IrOp::RingWrite)) write = join->GetSrcDef(k);
    }
    ASSERT_TRUE(write) << PrintUnit(unit);
    SCInst* const read = readsWrite ? write : write->GetLastSrcDef();
    ASSERT_TRUE(read && (readsWrite || read->EmitsVertex())) << PrintUnit(unit);
    for (const u32 k : join->Srcs()) join->SetOperandDef(k, read);
    ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(joins().size(), readsWrite ? 1u : 0u) << PrintUnit(unit);
    if (readsWrite) {
      EXPECT_TRUE(write->IsLive()) << PrintUnit(unit);
    }
  }
}

// A write whose ring address is a move of a literal has a known place only where its stretch of the chain comes to read
// the literal itself: on the scalar and vector road, with one count of vertices on every path up to it. The second
// vertex comes after an if that holds the first, or after the first on every path.
TEST(Stages, AnExportChainWriteWhoseAddressIsAMovedLiteralMatchesOnlyWhereTheLiteralIsForwarded) {
  const auto output = [](u32 number) { return IlOperand(il::RegType::Output, number, IlDst(0)[1]); };
  struct Case {
    u32 generation;
    bool firstUnderIf;
    bool matches;
  };
  for (const Case c : {Case{14, false, true}, Case{14, true, false}, Case{6, false, false}}) {
    SCOPED_TRACE(std::to_string(c.generation) + (c.firstUnderIf ? " under an if" : ""));
    IlBuilder program(SCStage::Geometry);
    program.Add(Op::DclMaxOutputVertices, {}, 2)
        .Add(Op::DclOutput, {output(0)}, u32(il::Usage::Position))
        .Add(Op::DclOutput, {output(1)}, u32(il::Usage::ViewportIndex));
    if (c.firstUnderIf) program.Add(Op::IfNonZero, {IlSrc(2)});
    program.Add(Op::Mov, {output(0), IlSrc(1)}).Add(Op::Mov, {output(1), IlSrc(3)}).Add(Op::Emit);
    if (c.firstUnderIf) program.Add(Op::EndIf);
    program.Add(Op::Mov, {output(0), IlSrc(1)}).Add(Op::Mov, {output(1), IlSrc(3)}).Add(Op::Emit);
    TestCompiler compiler(c.generation, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    const std::string_view lastPass = c.generation == 14 ? "PairMemoryOps" : "FoldConstantBranches";
    ASSERT_EQ(compiler.RunThrough(program.Finish(), lastPass), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    SCInst* write = nullptr;  // The last, of the second vertex.
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->DstType() == RegType::Memory && inst->Is(IrOp::RingWrite) && inst->numSrcs == 3) write = inst;
      }
    }
    ASSERT_TRUE(write) << PrintUnit(unit);
    SCInst* const literal = SCCreateInst(unit, IrOp::Literal, {unit.NewTempSymbol()}, {});
    literal->Literal().Set(kX, IntLiteral(1));
    SCInst* const move = SCCreateInst(unit, IrOp::Mov, {unit.NewTempSymbol(), kChannelsX}, {});
    move->Operand(1) = {.def = literal, .swizzle = kXXXX};
    write->Operand(2) = {.def = move, .swizzle = kXXXX};
    write->Block()->InsertBefore(write, literal);
    write->Block()->InsertBefore(write, move);

    bool changed = false;
    ASSERT_EQ(compiler->Try([&] { changed = TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
    EXPECT_EQ(unit.Has(UnitFlag::ExportChainMatches), c.matches) << PrintUnit(unit);
    EXPECT_EQ(write->GetSrcDef(2) == literal, c.matches) << PrintUnit(unit);
    // The move that no write reads any more is left for the clean-up that the answer calls for.
    EXPECT_TRUE(changed || !c.matches);
  }
}

// Without the first append, the path that skips the if reaches the if's end with no vertex, the other with one: the
// strip is left open there.
TEST(Stages, AnExportChainWhosePathsMeetWithAndWithoutAVertexIsOpen) {
  const IlWords job = TranslateJob("export_chain.gs");
  IlWords program(job.begin(), job.begin() + 2);
  bool dropping = true;
  for (std::span<const u32> rest = std::span(job).subspan(2); !rest.empty();) {
    const std::optional<il::Instruction> inst = il::ParseInstruction(rest);
    ASSERT_TRUE(inst);
    const std::span<const u32> words = rest.first(inst->length);
    rest = rest.subspan(inst->length);
    if (dropping && il::GetInfo(inst->Op()).category != il::Category::Declaration) {
      dropping = inst->Op() != Op::EmitStream;
      continue;
    }
    program.insert(program.end(), words.begin(), words.end());
  }
  for (const bool dropsFirst : {false, true}) {
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    ASSERT_EQ(compiler.RunThrough(dropsFirst ? program : job, "TrimExportChain"), SCError::None)
        << compiler->LastFailure();
    EXPECT_EQ(compiler->Unit().Has(UnitFlag::ExportChainOpen), dropsFirst) << ExportChainLinks(compiler->Unit());
  }
}

// In a stretch of the chain whose count of vertices is known, a write whose index is a move of a literal, by either
// move, reads the literal itself; a kill that passes the chain on under an emit within the limit leaves the chain.
TEST(Stages, ACountedStretchOfTheExportChainReadsLiteralIndicesAndLosesItsPassingKills) {
  for (const IrOp moveOp : {IrOp::Mov, IrOp::Mov106}) {
    SCOPED_TRACE(ToUnderlying(moveOp));
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    ASSERT_EQ(compiler.RunThrough(TranslateJob("export_chain.gs"), "PairMemoryOps"), SCError::None)
        << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    SCInst *write = nullptr, *emit = nullptr;
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (inst->DstType() != RegType::Memory) continue;
        if (!write && inst->Is(IrOp::RingWrite)) write = inst;
        if (!emit && inst->Is(IrOp::Emit)) emit = inst;
      }
    }
    ASSERT_TRUE(write && emit) << PrintUnit(unit);
    ASSERT_EQ(write->numSrcs, 3u) << PrintInst(write);

    SCInst* const literal = SCCreateInst(unit, IrOp::Literal, {unit.NewTempSymbol()}, {});
    literal->Literal().Set(kX, IntLiteral(1));
    SCInst* const move = SCCreateInst(unit, moveOp, {unit.NewTempSymbol(), kChannelsX}, {});
    move->Operand(1) = {.def = literal, .swizzle = kXXXX};
    write->Operand(2) = {.def = move, .swizzle = kXXXX};
    write->Block()->InsertBefore(write, literal);
    write->Block()->InsertBefore(write, move);

    SCInst* const below = emit->GetSrcDef(1);
    SCInst* const kill = SCCreateInst(unit, IrOp::UKillGe, {emit->GetDstSymbol()}, {});
    kill->numSrcs = 3;
    kill->Operand(1) = kill->Operand(2) = {.def = literal, .swizzle = kXXXX};
    kill->Operand(3) = {.def = below};
    emit->SetOperandDef(1, kill);
    emit->Block()->InsertBefore(emit, kill);

    TrimExportChain(unit);
    EXPECT_EQ(write->GetSrcDef(2), literal) << PrintUnit(unit);
    EXPECT_FALSE(kill->Has(InstFlag::Live)) << PrintUnit(unit);
    EXPECT_EQ(emit->GetSrcDef(1), below) << PrintUnit(unit);
  }
}

// The shader declares two points and appends one, a second under an if, then two more, and ends the strip. On the path
// that skips the if the third append is the second point, so it stays; the fourth is past the limit on every path and
// goes with its writes, and so does the cut at the end.
TEST(Stages, AppendsPastTheDeclaredCountLeaveTheExportChain) {
  TestCompiler compiler(14, SCStage::Geometry);
  compiler.Enable(Option::TrimExportChain);
  const IlWords program = TranslateJob("export_chain.gs");
  const auto chain = [&](std::string_view lastPass) {
    EXPECT_EQ(compiler.RunThrough(program, lastPass), SCError::None) << compiler->LastFailure();
    return ExportChainLinks(compiler->Unit());
  };
  const std::string before = chain("PairMemoryOps");
  EXPECT_EQ(std::count(before.begin(), before.end(), 'E'), 4) << before;
  EXPECT_NE(before.find('C'), std::string::npos) << before;

  const std::string after = chain("TrimExportChain");
  EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 3) << after;
  EXPECT_EQ(after.find('C'), std::string::npos) << after;
  EXPECT_EQ(after.back(), '.') << "the export reads the third append: " << after;
  EXPECT_EQ(after[after.size() - 2], 'E') << after;
  // Only a chain whose every vertex takes the viewport index of the first one matches, and this shader writes none.
  EXPECT_FALSE(compiler->Unit().Has(UnitFlag::ExportChainMatches));
}

// A write's sources may lack a definition, as a value that nothing wrote: such a write is trimmed as any other, and
// a write whose chain source has none starts a path without vertices.
TEST(Stages, AnExportChainTakesWritesWhoseSourcesHaveNoDefinition) {
  for (const bool chainSource : {false, true}) {
    SCOPED_TRACE(chainSource ? "the chain source" : "the value");
    TestCompiler compiler(14, SCStage::Geometry);
    compiler.Enable(Option::TrimExportChain);
    const IlWords program = TranslateJob("export_chain.gs");
    ASSERT_EQ(compiler.RunThrough(program, "PairMemoryOps"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    SCInst* write = nullptr;  // The first.
    for (SCBlock* const block : unit.Blocks()) {
      for (SCInst* const inst : block->Insts()) {
        if (!write && inst->DstType() == RegType::Memory && inst->Is(IrOp::RingWrite)) write = inst;
      }
    }
    ASSERT_TRUE(write) << PrintUnit(unit);
    write->SetOperandDef(chainSource ? write->numSrcs : 1, nullptr);
    ASSERT_EQ(compiler->Try([&] { TrimExportChain(unit); }), SCError::None) << compiler->LastFailure();
    const std::string after = ExportChainLinks(unit);
    EXPECT_EQ(std::count(after.begin(), after.end(), 'E'), 3) << after;
    EXPECT_EQ(after.find('C'), std::string::npos) << after;
  }
}

}  // namespace
}  // namespace qor::sc

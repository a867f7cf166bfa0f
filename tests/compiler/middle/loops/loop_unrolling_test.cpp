// Loops unrolled while the unit is structured, and in SSA form, where the copies of the body read one another's values
// in place of the loop's phis, and what follows the loop reads the values that the last copy leaves.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "compiler/cfg/structure/block_cleanup.h"
#include "compiler/cfg/structure/structuring.h"
#include "compiler/ir/target_rules.h"
#include "compiler/middle/loops/counted_loops.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/ir/unit_fixture.h"
#include "tests/compiler/middle/loops/counted_loop_programs.h"

namespace qor::sc {
namespace {

using enum IrOp;

// What unrolling weighs a loop's body by.
i64 BodyCost(const SCLoopHeaderBlock* loop) {
  i64 cost = 0;
  for (const SCBlock* block = loop->Next(); block != loop->footer; block = block->Next()) {
    cost += SCTargetRules::GetBlockCost(block);
  }
  return cost;
}

u32 CountLoops(const SCShaderUnit& unit) {
  u32 loops = 0;
  for (const SCBlock* const block : unit.Blocks()) loops += block->IsLoopHeader();
  return loops;
}

// Where the unit keeps no user lists, a value whose use count falls to zero may be deleted: the counts must take in
// every read, the copies' among them.
testing::AssertionResult UseCountsCoverTheReads(const SCShaderUnit& unit) {
  std::map<const SCInst*, u32> reads;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 k : inst->Srcs()) {
        if (const SCInst* const def = inst->GetSrcDef(k)) ++reads[def];
      }
    }
  }
  for (const auto& [def, count] : reads) {
    if (def->GetUseCount() < count) {
      return testing::AssertionFailure() << "%" << def->Id() << " counts " << def->GetUseCount() << " uses of " << count
                                         << "\n"
                                         << PrintUnit(unit);
    }
  }
  return testing::AssertionSuccess();
}

// SSA form names a temporary by the instruction that makes it; the register allocation of the earlier generations takes
// two values of one name for one, so the copies of a body must not share their models' names.
testing::AssertionResult EachTempHasOneWriter(const SCShaderUnit& unit) {
  std::map<i32, const SCInst*> writers;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->DstType() != RegType::Temp) continue;
      const auto [writer, isFirst] = writers.emplace(inst->Dst().regNum, inst);
      if (!isFirst) {
        return testing::AssertionFailure()
               << "%" << writer->second->Id() << " and %" << inst->Id() << " write R" << inst->Dst().regNum << "\n"
               << PrintUnit(unit);
      }
    }
  }
  return testing::AssertionSuccess();
}

// Unrolls in SSA form, keeping what the unit computes and leaving IR that the verifier takes.
testing::AssertionResult UnrollsKeepingResults(Program& p, bool expected = true) {
  bool unrolled = false;
  testing::AssertionResult kept = KeepsResults(p.unit, [&] {
    ASSERT_EQ(p.compiler->Try([&] { unrolled = UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(p.unit), "");
  });
  if (!kept) return kept;
  if (testing::AssertionResult counted = UseCountsCoverTheReads(p.unit); !counted) return counted;
  if (testing::AssertionResult named = EachTempHasOneWriter(p.unit); !named) return named;
  if (unrolled != expected) return testing::AssertionFailure() << "unrolled: " << unrolled << "\n" << PrintUnit(p.unit);
  return testing::AssertionSuccess();
}

// r1 = input; repeat `count` times: r1 = r1 * 3 + r2, r2 = r2 + 1 (a phi fed by the step), r3, r4 = r4, r3 (two phis
// fed by each other), and `extraWork` vector multiplies and xors on r6. The outputs tell the order of the rounds.
SCLoopHeaderBlock* BuildRepeatLoop(Program& p, u32 count, bool breaksOnInput = false, u32 extraWork = 0) {
  SCIlSymbol* const input = p.Input(0);
  SCIlSymbol *const acc = p.R(1), *const step = p.R(2), *const a = p.R(3), *const b = p.R(4), *const t = p.R(5);
  p.Emit(Mov, {acc, kChannelsX}, {{input, kXXXX}});
  p.Emit(Mov, {step, kChannelsX}, {IntLiteral(5)});
  p.Emit(Mov, {a, kChannelsX}, {IntLiteral(10)});
  p.Emit(Mov, {b, kChannelsX}, {{input, kXXXX}});
  SCIlSymbol* const work = p.R(6);
  if (extraWork > 0) p.Emit(Mov, {work, kAllChannels}, {{input, Swizzle()}});
  SCLoopHeaderBlock* const loop = p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, count));
  loop->forbidsPartialUnroll = false;
  p.Emit(IMul, {acc, kChannelsX}, {{acc, kXXXX}, IntLiteral(3)});
  p.Emit(IAdd, {acc, kChannelsX}, {{acc, kXXXX}, {step, kXXXX}});
  if (breaksOnInput) {
    p.Emit(IEq, {t, kChannelsX}, {{step, kXXXX}, {input, kXXXX}});
    p.If({t, kXXXX});
    p.build.BreakLoop();
    p.build.CloseIf();
  }
  for (u32 k = 0; k < extraWork; ++k) {
    p.Emit(IMul, {work, kAllChannels}, {{work, Swizzle()}, {step, kXXXX}});
    p.Emit(Xor, {work, kAllChannels}, {{work, Swizzle()}, IntLiteral(k)});
  }
  p.Emit(IAdd, {step, kChannelsX}, {{step, kXXXX}, IntLiteral(1)});
  p.Emit(Mov, {t, kChannelsX}, {{a, kXXXX}});
  p.Emit(Mov, {a, kChannelsX}, {{b, kXXXX}});
  p.Emit(Mov, {b, kChannelsX}, {{t, kXXXX}});
  p.build.CloseLoop();
  for (SCIlSymbol* const value : {acc, step, a, b}) p.Output({value, kXXXX}, kChannelsX);
  if (extraWork > 0) p.Output({work, Swizzle()});
  return loop;
}

// A loop of a known count goes whole, its body repeated once for each round; one that never runs goes with its body.
TEST(SsaUnrolling, ARepeatLoopOfAKnownCountIsCopiedForEachRound) {
  for (const u32 count : {0u, 1u, 3u, 8u}) {
    SCOPED_TRACE(count);
    Program p;
    BuildRepeatLoop(p, count);
    ASSERT_TRUE(p.RunMiddleEnd());
    const u32 multiplies = p.Count(IMul);
    EXPECT_TRUE(UnrollsKeepingResults(p));
    EXPECT_EQ(CountLoops(p.unit), 0u) << PrintUnit(p.unit);
    EXPECT_EQ(p.Count(IMul), multiplies * count) << PrintUnit(p.unit);
    EXPECT_EQ(p.Count(Phi), 0u);
    EXPECT_EQ(p.unit.unrolling.unrolledInSsa, 1);
    EXPECT_EQ(p.unit.unrolling.unrolled, 0);
    EXPECT_TRUE(p.unit.Has(UnitFlag::LoopsUnrolled));
  }
}

// A break makes the copies stay inside the loop, whose count shrinks; each copy's break brings its own values to the
// phis after the loop.
TEST(SsaUnrolling, ALoopWithABreakKeepsItsCopiesInside) {
  for (const u32 count : {4u, 6u}) {
    SCOPED_TRACE(count);
    Program p;
    SCLoopHeaderBlock* const loop = BuildRepeatLoop(p, count, /*breaksOnInput=*/true);
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_TRUE(UnrollsKeepingResults(p));
    ASSERT_EQ(CountLoops(p.unit), 1u);
    EXPECT_EQ(loop->GetCount(), 1);
    EXPECT_EQ(loop->breakCount, i32(count));
    EXPECT_EQ(p.unit.unrolling.largestFullCost, 0);
  }
}

// Without the option that lets unrolling in SSA form keep copies inside a loop, the loop with a break stays.
TEST(SsaUnrolling, KeepingCopiesInsideALoopNeedsItsOption) {
  Program p;
  p.compiler->Options().Clear(Option::UnrollAfterNumbering);
  p.compiler->Options().Set(Option::UnrollLoopsWithBreaks);
  BuildRepeatLoop(p, 4, /*breaksOnInput=*/true);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(UnrollsKeepingResults(p, false));
}

// Past the budgets of SSA form: a body of more than 256 units is not copied; a loop too large to go whole is copied
// four times inside it, its count divided by four.
TEST(SsaUnrolling, TheBudgetsOfSsaFormAreTheTighterOnes) {
  {
    Program p;
    const SCLoopHeaderBlock* const loop = BuildRepeatLoop(p, 2, false, /*extraWork=*/600);
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_GT(BodyCost(loop), 256);
    EXPECT_TRUE(UnrollsKeepingResults(p, false));
  }
  {
    Program p;
    SCLoopHeaderBlock* const loop = BuildRepeatLoop(p, 400, false, /*extraWork=*/50);
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_LE(BodyCost(loop), 256);
    EXPECT_TRUE(UnrollsKeepingResults(p));
    ASSERT_EQ(CountLoops(p.unit), 1u);
    EXPECT_EQ(loop->GetCount(), 100);
  }
}

// A body is weighed as its target weighs blocks: 400 one-channel additions are 100 vector instructions, which the
// scalar/vector generations copy, and 400 instructions to the earlier ones, past the 256 of SSA form.
TEST(SsaUnrolling, TheTargetWeighsTheBody) {
  for (const auto& [generation, unrolls] : {std::pair{14u, true}, std::pair{1u, false}}) {
    SCOPED_TRACE(generation);
    Program p(SCStage::Compute, generation);
    SCIlSymbol* const acc = p.Input(1);
    SCLoopHeaderBlock* const loop = p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, 2));
    for (u32 k = 0; k < 400; ++k) p.Emit(IAdd, {acc, kChannelsX}, {{acc, kXXXX}, IntLiteral(i32(k))});
    p.build.CloseLoop();
    p.Output({acc, kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_LE(BodyCost(loop), 256);
    EXPECT_TRUE(UnrollsKeepingResults(p, unrolls));
    EXPECT_EQ(CountLoops(p.unit), unrolls ? 0u : 1u);
  }
}

// The unit counts its loops on the first run, and unrolling in SSA form stops at the compiler's limit.
TEST(SsaUnrolling, StopsAtTheLimitOfLoopsUnrolled) {
  Program p;
  p.compiler->limits.unrolledSsaLoops = 1;
  SCIlSymbol* const input = p.Input(0);
  p.Emit(Mov, {p.R(2), kChannelsX}, {{input, kXXXX}});
  for (u32 loop = 0; loop < 2; ++loop) {
    p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, 3));
    p.Emit(IMul, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, IntLiteral(3 + loop)});
    p.build.CloseLoop();
  }
  p.Output({p.R(2), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(UnrollsKeepingResults(p));
  EXPECT_EQ(p.unit.unrolling.loops, 2);
  EXPECT_EQ(p.unit.unrolling.unrolledInSsa, 1);
  EXPECT_EQ(CountLoops(p.unit), 1u);
  EXPECT_GT(p.unit.unrolling.largestFullCost, 0);
  EXPECT_TRUE(UnrollsKeepingResults(p, false));
  EXPECT_EQ(p.unit.unrolling.loops, 2);
}

// An attempt after one that was too large unrolls the loops that cost less than the costliest one that was unrolled,
// and leaves that one and those above it.
TEST(SsaUnrolling, TheNextAttemptUnrollsOnlyTheLoopsBelowTheCostliest) {
  const auto build = [](Program& p, u32 work) {
    BuildRepeatLoop(p, 3, false, work);
    return p.RunMiddleEnd();
  };
  constexpr u32 kCheap = 1, kCostly = 8;
  Program first;
  ASSERT_TRUE(build(first, kCostly));
  ASSERT_TRUE(UnrollsKeepingResults(first));
  const SCCounters unrolled = first.compiler->counters;
  ASSERT_EQ(unrolled.unrolledLoops, 1);
  for (const auto& [work, unrolls] : {std::pair{kCheap, true}, std::pair{kCostly, false}}) {
    SCOPED_TRACE(work);
    Program p;
    SCCounters& counters = p.compiler->counters;
    counters.unrolledLoops = unrolled.unrolledLoops;
    counters.largestUnrolledCost = unrolled.largestUnrolledCost;
    ASSERT_TRUE(p.compiler->Retry().PrepareRetry(SCError::TooManyInstructions));
    counters.unrolledLoops = counters.largestUnrolledCost = 0;
    ASSERT_TRUE(build(p, work));
    EXPECT_TRUE(UnrollsKeepingResults(p, unrolls));
    EXPECT_EQ(CountLoops(p.unit), unrolls ? 0u : 1u);
  }
}

// Switched off by its own option, which is not the one of the structured unit.
TEST(SsaUnrolling, HasAnOptionOfItsOwn) {
  Program p;
  p.compiler->Options().Clear(Option::UnrollMachineLoops);
  BuildRepeatLoop(p, 3);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(UnrollsKeepingResults(p, false));
}

// The loops that counted-loop conversion leaves, nested and reading their counters through copies, unrolled.
TEST(SsaUnrolling, RandomCountedLoopsKeepTheirResults) {
  u32 unrolled = 0;
  for (u32 seed = 0; seed < 100; ++seed) {
    SCOPED_TRACE(seed);
    Program p;
    RandomCountedLoops(p, seed).Run();
    ASSERT_TRUE(p.RunMiddleEnd());
    ASSERT_EQ(p.compiler->Try([&] { ConvertCountedLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
    const u32 loops = CountLoops(p.unit);
    ASSERT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_TRUE(UseCountsCoverTheReads(p.unit));
    unrolled += loops - CountLoops(p.unit);
  }
  EXPECT_GT(unrolled, 50u);
}

// A call in the body is copied with it: each copy passes the subroutine its own round's values, through sources of its
// own in the phis of the subroutine's entry, and reads what the subroutine leaves for it. With a break the copies stay
// inside the loop.
TEST(SsaUnrolling, ACopiedCallPassesItsRoundsValuesToTheSubroutine) {
  for (const auto& [count, breaks] : {std::pair{2u, false}, {3u, false}, {4u, true}}) {
    SCOPED_TRACE(testing::Message() << count << (breaks ? " with a break" : ""));
    Program p;
    SCIlSymbol* const input = p.Input(0);
    SCIlSymbol *const acc = p.R(1), *const step = p.R(2), *const test = p.R(3);
    auto* const subroutine = p.unit.NewBlock<SCSubrEntryBlock>(0);
    p.Emit(Mov, {acc, kChannelsX}, {{input, kXXXX}});
    p.Emit(Mov, {step, kChannelsX}, {IntLiteral(2)});
    SCLoopHeaderBlock* const loop = p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, count));
    loop->forbidsPartialUnroll = false;
    p.Emit(IMul, {acc, kChannelsX}, {{acc, kXXXX}, IntLiteral(3)});
    auto* const call = p.unit.NewBlock<SCCallBlock>(0);
    call->callee = subroutine;
    subroutine->callers.push_back(call);
    p.build.ContinueIn(call);
    p.build.NewSimpleBlock();
    if (breaks) {
      p.Emit(IEq, {test, kChannelsX}, {{step, kXXXX}, {input, kXXXX}});
      p.If({test, kXXXX});
      p.build.BreakLoop();
      p.build.CloseIf();
    }
    p.Emit(IAdd, {step, kChannelsX}, {{step, kXXXX}, IntLiteral(1)});
    p.build.CloseLoop();
    p.Output({acc, kXXXX}, kChannelsX);
    p.Output({step, kXXXX}, kChannelsX);
    p.EndMain();
    p.build.ContinueIn(subroutine);
    p.build.NewSimpleBlock();
    p.Emit(IAdd, {acc, kChannelsX}, {{acc, kXXXX}, {step, kXXXX}});
    p.build.ContinueIn(subroutine->exit = p.unit.NewBlock<SCSubrExitBlock>(subroutine));
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_TRUE(UnrollsKeepingResults(p));
    EXPECT_EQ(CountLoops(p.unit), u32(breaks)) << PrintUnit(p.unit);
    EXPECT_EQ(subroutine->callers.size(), count);
    for (const SCInst* const phi : subroutine->Insts()) {
      if (phi->IsPhi()) {
        EXPECT_EQ(phi->numSrcs, count) << PrintUnit(p.unit);
      }
    }
  }
}

// The factor that a loop asks for must divide the count that it carries; a factor below the count keeps the loop around
// its copies with the count divided, the count itself unrolls the loop whole. Without a factor of its own, the loop's
// count stands for it. The loops here run eight rounds, whatever count they carry, and the factor must divide those
// too.
TEST(Unrolling, AFactorThatTheLoopAsksForDividesItsCount) {
  struct Case {
    const char* what;
    i32 hint;
    i32 ownCount;
    u32 loopsLeft;
    i32 countLeft;
  };
  constexpr i32 kNone = SCLoopHeaderBlock::kNoUnrollHint;
  const Case cases[] = {
      {"4 of 8", 4, 8, 1, 2},
      {"8 of 8", 8, 8, 0, 0},
      {"3 of 8", 3, 8, 1, 8},
      {"1 of 8", 1, 8, 1, 8},
      {"4 without a count", 4, -1, 1, 8},
      {"the count for the factor", kNone, 4, 1, 2},
      // A count that the loop carries apart from its control unrolls it whole only where it is the control's count.
      {"4 carried of 8", 4, 4, 1, 2},
      // Copies that stay inside would leave rounds out where the factor does not divide the control's count.
      {"3 carried of 8", 3, 6, 1, 8},
      {"none asked", -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program p;
    SCLoopHeaderBlock* const loop = BuildRepeatLoop(p, 8);
    loop->unrollHint = c.hint;
    loop->ownCount = c.ownCount;
    p.EndMain();
    CleanupBlocks(p.unit);
    const u32 multiplies = p.Count(IMul);
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(CountLoops(p.unit), c.loopsLeft) << PrintUnit(p.unit);
    if (c.loopsLeft != 0) {
      EXPECT_EQ(loop->GetCount(), c.countLeft);
    }
    EXPECT_EQ(p.Count(IMul), multiplies * u32(c.loopsLeft ? 8 / c.countLeft : 8));
    EXPECT_EQ(p.unit.unrolling.unrolled, i32(c.countLeft != 8));
    EXPECT_EQ(p.unit.unrolling.loops, 1);
  }
}

// A body that weighs nothing is weighed as one unit: a loop of many rounds is not copied once for each of them, which
// would take time and memory in proportion to its count, but stays a loop.
TEST(Unrolling, AnEmptyBodyOfManyRoundsIsNotCopiedForEachRound) {
  Program p;
  SCLoopHeaderBlock* const loop = p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, 1 << 20));
  loop->forbidsPartialUnroll = false;
  p.build.CloseLoop();
  p.EndMain();
  CleanupBlocks(p.unit);
  ASSERT_EQ(BodyCost(loop), 0);
  ASSERT_EQ(p.compiler->Try([&] { UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
  EXPECT_EQ(CountLoops(p.unit), 1u) << PrintUnit(p.unit);
}

// Where the copies stay in the loop, the writes of an output that a register indexes read the one before them, so that
// none of them moves past another.
TEST(Unrolling, IndexedOutputWritesOfTheCopiesStayInOrder) {
  Program p(SCStage::Vertex);
  SCIlSymbol* const input = p.Input(0);
  SCIlSymbol* const output = p.build.Symbol(RegType::OutputIndexed, 0);
  SCLoopHeaderBlock* const loop = p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, 8));
  loop->forbidsPartialUnroll = false;
  loop->unrollHint = 2;
  loop->ownCount = 8;
  for (u32 k = 0; k < 2; ++k) p.Emit(Mov, {output, kChannelsX}, {{input, Swizzle::Replicate(k)}});
  p.build.CloseLoop();
  p.EndMain();
  CleanupBlocks(p.unit);
  ASSERT_EQ(p.compiler->Try([&] { UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
  u32 writes = 0;
  for (const SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->DstType() != RegType::OutputIndexed) continue;
      ++writes;
      EXPECT_TRUE(inst->HasExtraSrc() && inst->GetOperandSymbol(inst->numSrcs) == inst->GetDstSymbol())
          << PrintUnit(p.unit);
    }
  }
  EXPECT_EQ(writes, 4u);
}

// Where the breaks of loops are structured, and loops with breaks unrolled, the copies of a loop's breaks join the
// loop's list of breaks beside those that the translation listed.
TEST(Unrolling, TheCopiesOfABreakJoinTheLoopsBreaks) {
  Program p;
  p.compiler->Options().Set(Option::UnrollLoopsWithBreaks);
  ASSERT_TRUE(p.compiler->IsOptionEnabled(Option::StructureLoopBreaks));
  SCIlSymbol* const input = p.Input(0);
  p.Emit(Mov, {p.R(1), kChannelsX}, {{input, kXXXX}});
  SCLoopHeaderBlock* const loop = p.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(p.unit, nullptr, 4));
  loop->forbidsPartialUnroll = false;
  for (u32 limit : {7u, 9u}) {
    p.Emit(IAdd, {p.R(1), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(1)});
    p.Emit(IEq, {p.R(2), kChannelsX}, {{p.R(1), kXXXX}, IntLiteral(limit)});
    p.If({p.R(2), kXXXX});
    p.build.BreakLoop();
    p.build.CloseIf();
  }
  p.build.CloseLoop();
  p.Output({p.R(1), kXXXX}, kChannelsX);
  p.EndMain();
  CleanupBlocks(p.unit);
  ASSERT_EQ(loop->pendingBreaks.size(), 2u);
  EXPECT_TRUE(KeepsResults(p.unit, [&] {
    ASSERT_EQ(p.compiler->Try([&] { UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(p.unit), "");
  }));
  EXPECT_EQ(loop->GetCount(), 1);
  EXPECT_EQ(loop->breakCount, 8);
  std::set<const SCBlock*> listed(loop->pendingBreaks.begin(), loop->pendingBreaks.end());
  EXPECT_EQ(listed.size(), 8u);
  for (const SCBlock* const jump : listed) EXPECT_TRUE(jump->IsBreak() && !jump->IsRemoved());
}

// What the blocks that a loop leaves through hold stays, behind the copies, when the loop goes; behind the block before
// the loop when it runs no round.
TEST(Unrolling, WhatTheLoopLeavesThroughRunsBehindTheCopies) {
  for (const u32 count : {3u, 0u}) {
    SCOPED_TRACE(count);
    Program p;
    SCLoopHeaderBlock* const loop = BuildRepeatLoop(p, count);
    SCInst* const leaving = p.build.NewInst(Mov, {p.R(9), kChannelsX}, {{p.R(1), kXXXX}});
    loop->postLoopFooter->Prev()->AppendInst(leaving);
    p.unit.LinkInstOperands(leaving);
    p.Output({p.R(9), kXXXX}, kChannelsX);
    p.EndMain();
    CleanupBlocks(p.unit);
    EXPECT_TRUE(KeepsResults(p.unit, [&] {
      ASSERT_EQ(p.compiler->Try([&] { UnrollLoops(p.unit); }), SCError::None) << p.compiler->LastFailure();
      ASSERT_EQ(VerifyUnit(p.unit), "");
    }));
    EXPECT_EQ(CountLoops(p.unit), 0u);
    EXPECT_TRUE(leaving->IsLinked() && leaving->IsLive()) << PrintUnit(p.unit);
  }
}

// A program that declares inputs `declared` and sums, in a counted loop of `count` rounds, the inputs from v[base] on.
std::vector<u32> LoopOverInputs(SCStage stage, std::initializer_list<u32> declared, u32 base, u32 count) {
  using namespace earlier;
  IlWords input = IlOperand(il::RegType::Input, base, il::SrcModifier().Word());
  input[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  input.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  test::IlBuilder program(stage);
  const u32 control =
      stage == SCStage::Pixel ? InputControl(il::Usage::Generic, il::Interpolation::Linear) : u32(il::Usage::Generic);
  for (const u32 number : declared) {
    program.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, number, IlDst(0)[1])}, control);
  }
  return program.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0)})
      .Add(Opcode::Mov, {IlDst(0), earlier::Literal(0)})
      .Add(Opcode::DefConst, {counter, {count, 0, 1, 0}})
      .Add(Opcode::CountedLoop, {counter})
      .Add(Opcode::Add, {IlDst(0), Temp(0), input})
      .Add(Opcode::EndLoop)
      .Add(Opcode::Mov, {Output(0), Temp(0)})
      .Finish();
}

// Left to SSA form, a loop whose counter runs past the inputs that the program declares is unrolled all the same: the
// copy of that round reads its register as the structured unit's copies read it, through a declaration of its own
// (vertex inputs v0 to v2, which the stage places a register further on, read up to v3).
TEST(SsaUnrolling, ACopyReadsAnInputThatNothingDeclaresThroughADeclarationOfItsOwn) {
  test::TestCompiler compiler(14, SCStage::Vertex);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(LoopOverInputs(SCStage::Vertex, {0, 1, 2}, 0, 4), "EliminateDeadChannels"),
            SCError::None)
      << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  bool unrolled = false;
  EXPECT_TRUE(KeepsResults(unit, [&] {
    ASSERT_EQ(compiler->Try([&] { unrolled = UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(unit), "");
  }));
  EXPECT_TRUE(unrolled);
  EXPECT_EQ(CountLoops(unit), 0u) << PrintUnit(unit);
  std::vector<u32> declared;
  for (const SCInst* const inst : unit.Entry()->Insts()) {
    if (inst->IsLive() && inst->Is(RegisterInput)) declared.push_back(inst->RegisterInput().number);
  }
  std::ranges::sort(declared);
  EXPECT_EQ(declared, (std::vector<u32>{0, 1, 2, 3})) << PrintUnit(unit);
}

// The same in a pixel shader, whose inputs v1 and v3 leave v2 between them undeclared and v4 past them: the copies of
// those rounds read the pixel inputs of those registers, the others the interpolated values that the list holds.
TEST(SsaUnrolling, ACopyReadsAPixelInputThatNothingDeclaresAsItsRegister) {
  test::TestCompiler compiler(14, SCStage::Pixel);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(LoopOverInputs(SCStage::Pixel, {1, 3}, 1, 4), "EliminateDeadChannels"), SCError::None)
      << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  ASSERT_EQ(compiler->Try([&] { UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
  ASSERT_EQ(VerifyUnit(unit), "");
  const SCInst* list = nullptr;
  std::vector<const SCInst*> reads;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Is(InputList)) list = inst;
      if (inst->IsLive() && inst->Is(FAdd)) reads.push_back(inst->GetSrcDef(2));
    }
  }
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(reads.size(), 4u) << PrintUnit(unit);
  EXPECT_EQ(reads[0], list->GetSrcDef(1)) << PrintUnit(unit);
  EXPECT_EQ(reads[2], list->GetSrcDef(2)) << PrintUnit(unit);
  for (const u32 round : {1u, 3u}) {
    SCOPED_TRACE(round);
    const SCInst* const read = reads[round];
    ASSERT_TRUE(read->Is(PixelInput)) << PrintUnit(unit);
    EXPECT_EQ(read->Io().index, 1 + round);
    EXPECT_EQ(read->Block(), unit.Entry());
  }
}

// A vertex shader that writes o0 to o3 and then, in a loop left to SSA form, o1 and o2 through the counter: each copy
// writes the output of its own round, and the others keep what they held.
TEST(SsaUnrolling, ACopyWritesTheOutputThatItsRoundIndexes) {
  using namespace earlier;
  IlWords indexed = Output(1);
  indexed[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  indexed.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  test::IlBuilder program(SCStage::Vertex);
  program.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])}, u32(il::Usage::Generic));
  for (u32 k = 0; k < 4; ++k) program.Add(Opcode::DclOutput, {Output(k)}, u32(il::Usage::Generic));
  program.Add(Opcode::Mov, {IlDst(0), Input(0)});
  for (u32 k = 0; k < 4; ++k) program.Add(Opcode::Mov, {Output(k), Input(0, kYxwz)});
  program.Add(Opcode::DefConst, {counter, {2, 0, 1, 0}})
      .Add(Opcode::CountedLoop, {counter})
      .Add(Opcode::Add, {IlDst(0), Temp(0), Temp(0)})
      .Add(Opcode::Mov, {indexed, Temp(0)})
      .Add(Opcode::EndLoop);
  test::TestCompiler compiler(14, SCStage::Vertex);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(program.Finish(), "EliminateDeadChannels"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  bool unrolled = false;
  EXPECT_TRUE(KeepsResults(unit, [&] {
    ASSERT_EQ(compiler->Try([&] { unrolled = UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(unit), "");
  }));
  EXPECT_TRUE(unrolled);
  EXPECT_EQ(CountLoops(unit), 0u) << PrintUnit(unit);
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      EXPECT_FALSE(inst->IsLive() && inst->DstType() == RegType::OutputLoopIndexed) << PrintUnit(unit);
    }
  }
}

// Only vertex and pixel shaders have inputs that a copy can read by number: in the other stages a loop that reads the
// inputs through its counter keeps the counter, and stays.
TEST(Unrolling, OnlyVertexAndPixelShadersUnrollAReadOfTheInputsThroughTheCounter) {
  for (const auto& [stage, isUnrolled] :
       {std::pair{SCStage::Vertex, true}, {SCStage::Pixel, true}, {SCStage::Domain, false}, {SCStage::Hull, false}}) {
    SCOPED_TRACE(int(stage));
    test::TestCompiler compiler(14, stage);
    ASSERT_EQ(compiler.RunThrough(LoopOverInputs(stage, {0, 1, 2}, 0, 3), "UnrollLoops"), SCError::None)
        << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    EXPECT_EQ(CountLoops(unit), isUnrolled ? 0u : 1u) << PrintUnit(unit);
  }
}

// A program that sums, in a counted loop of three rounds from 0, the constants from c[base] on; each round adds its
// constant `repeats` times in a repeat loop of its own when that is above 0.
std::vector<u32> LoopOverConstants(u32 base, u32 repeats = 0) {
  using namespace earlier;
  IlWords constant = IlOperand(il::RegType::FloatConst, base, il::SrcModifier().Word());
  constant[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  constant.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  const IlWords repeatCounter{il::OperandToken(il::RegType::IntConst, 1).Word()};
  test::IlBuilder program(SCStage::Vertex);
  program.Add(Opcode::DclOutput, {Output(0)}, u32(il::Usage::Generic))
      .Add(Opcode::DclLiteral, {DeclaredLiteral(0), Splat(0)})
      .Add(Opcode::Mov, {IlDst(0), earlier::Literal(0)})
      .Add(Opcode::DefConst, {counter, {3, 0, 1, 0}})
      .Add(Opcode::DefConst, {repeatCounter, {repeats, 0, 1, 0}})
      .Add(Opcode::CountedLoop, {counter});
  if (repeats > 0) program.Add(Opcode::CountedLoop, {repeatCounter}, u32(il::flow::kRepeat(1)) >> 16);
  program.Add(Opcode::Add, {IlDst(0), Temp(0), constant});
  if (repeats > 0) program.Add(Opcode::EndLoop);
  return program.Add(Opcode::EndLoop).Add(Opcode::Mov, {Output(0), Temp(0)}).Finish();
}

// The numbers of the constants that the adds of the unit read, in program order: on the scalar/vector generations each
// add reads a load from the buffer that holds the constants, at a literal index, the earlier ones read the file.
std::vector<i32> ConstantsAdded(const SCShaderUnit& unit) {
  std::vector<i32> read;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->Is(FAdd)) continue;
      const SCIlSymbol* const constant = inst->GetOperandSymbol(2);
      if (constant->Type() == RegType::FloatConst) {
        read.push_back(constant->Number());
        continue;
      }
      const SCInst* load = inst->Prev();
      while (load && !(load->IsLive() && load->Is(LoadConstant) && load->GetDstSymbol() == constant)) {
        load = load->Prev();
      }
      if (!load) return {-1};
      if (load->Memory().buffer != unit.StageTarget().GetFloatConstBuffer()) return {-2};
      const SCInst* const number = load->GetOperandSymbol(2)->GetFirstDef();
      if (!number || !number->IsLiteral()) return {-3};
      read.push_back(i32(number->Literal().components[kX].value));
    }
  }
  return read;
}

// Each copy reads the constant of its round: the scalar/vector generations load it from the buffer that holds the
// constants, the earlier ones read it from the constant file. A repeat loop inside reads the counter of the loop
// around it, whose copies give it their rounds once it is unrolled.
TEST(Unrolling, ACopyReadsTheConstantOfItsRound) {
  for (const u32 generation : {14u, 6u}) {
    for (const u32 repeats : {0u, 2u}) {
      SCOPED_TRACE(testing::Message() << generation << " " << repeats);
      test::TestCompiler compiler(generation, SCStage::Vertex);
      ASSERT_EQ(compiler.RunThrough(LoopOverConstants(5, repeats), "UnrollLoops"), SCError::None)
          << compiler->LastFailure();
      const SCShaderUnit& unit = compiler->Unit();
      ASSERT_EQ(CountLoops(unit), 0u) << PrintUnit(unit);
      const std::vector<i32> expected = repeats ? std::vector<i32>{5, 5, 6, 6, 7, 7} : std::vector<i32>{5, 6, 7};
      EXPECT_EQ(ConstantsAdded(unit), expected) << PrintUnit(unit);
    }
  }
}

// Where the counter stays unknown, a read through it keeps loading the constant that the counter indexes: a repeat loop
// that stays is copied with its reads, which go through the counter of the loop around it.
TEST(Unrolling, ARepeatLoopThatStaysReadsTheConstantsThroughTheCounter) {
  test::TestCompiler compiler(14, SCStage::Vertex);
  compiler.Disable(Option::UnrollLoops);
  ASSERT_EQ(compiler.RunThrough(LoopOverConstants(5, 8), "UnrollLoops"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  compiler->Options().Set(Option::UnrollLoops);
  compiler->Options().Set(Option::UnrollLoopsWithBreaks);
  // The repeat loop is unrolled by 4 and stays; the counted loop around it is left as it is.
  for (SCBlock* const block : unit.Blocks()) {
    if (block->IsLoopHeader()) {
      auto* const loop = block->As<SCLoopHeaderBlock>();
      loop->forbidsPartialUnroll = false;
      loop->unrollHint = loop->isRepeat ? 4 : 1;
      loop->ownCount = 8;
    }
  }
  const u32 reads = [&] {
    u32 count = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) count += inst->IsLive() && inst->Is(FAdd);
    }
    return count;
  }();
  ASSERT_EQ(reads, 1u);
  ASSERT_EQ(compiler->Try([&] { UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
  ASSERT_EQ(VerifyUnit(unit), "");
  EXPECT_EQ(CountLoops(unit), 2u) << PrintUnit(unit);
  u32 adds = 0, loads = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      if (inst->Is(FAdd)) {
        ++adds;
        EXPECT_EQ(inst->GetOperandSymbol(2)->Type(), RegType::ConstLoopIndexed) << PrintUnit(unit);
      }
      loads += inst->Is(LoadConstant);
    }
  }
  EXPECT_EQ(adds, 4u) << PrintUnit(unit);
  EXPECT_EQ(loads, 0u) << PrintUnit(unit);
}

// In SSA form too: each add reads a load of its own, named by its id, at its round's constant.
TEST(SsaUnrolling, ACopyLoadsTheConstantOfItsRound) {
  for (const u32 repeats : {0u, 2u}) {
    SCOPED_TRACE(repeats);
    test::TestCompiler compiler(14, SCStage::Vertex);
    compiler.Disable(Option::UnrollLoops);
    ASSERT_EQ(compiler.RunThrough(LoopOverConstants(5, repeats), "BuildSsaAndNumberValues"), SCError::None)
        << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    ASSERT_EQ(compiler->Try([&] { UnrollLoops(unit); }), SCError::None) << compiler->LastFailure();
    ASSERT_EQ(VerifyUnit(unit), "");
    ASSERT_EQ(CountLoops(unit), 0u) << PrintUnit(unit);
    std::vector<i32> read;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || !inst->Is(FAdd)) continue;
        const SCInst* const load = inst->GetSrcDef(2);
        ASSERT_TRUE(load && load->Is(LoadConstant)) << PrintUnit(unit);
        EXPECT_EQ(load->Dst().regNum, i32(load->Id()));
        EXPECT_EQ(load->Memory().buffer, unit.StageTarget().GetFloatConstBuffer());
        const SCInst* const number = load->GetSrcDef(2);
        ASSERT_TRUE(number && number->IsLiteral()) << PrintUnit(unit);
        read.push_back(i32(number->Literal().components[kX].value));
      }
    }
    const std::vector<i32> expected = repeats ? std::vector<i32>{5, 5, 6, 6, 7, 7} : std::vector<i32>{5, 6, 7};
    EXPECT_EQ(read, expected) << PrintUnit(unit);
  }
}

// The constants that the copies load lie in a buffer of the program's: one past them fails the compile as the
// program's fault.
TEST(Unrolling, ConstantsReadThroughTheCounterMustLieInTheProgramsBuffers) {
  for (const u32 buffer : {SCTargetRules::kConstBufferLimit - 1, SCTargetRules::kConstBufferLimit}) {
    SCOPED_TRACE(buffer);
    test::TestCompiler compiler(14, SCStage::Vertex);
    compiler.chip.userConstantsBuffer = buffer;
    ASSERT_EQ(compiler.RunThrough(LoopOverConstants(5), "RemoveSingleIterationLoops"), SCError::None)
        << compiler->LastFailure();
    const SCError error = compiler.RunThrough(LoopOverConstants(5), "UnrollLoops");
    EXPECT_EQ(error, buffer < SCTargetRules::kConstBufferLimit ? SCError::None : SCError::InvalidShader)
        << compiler->LastFailure();
  }
}

// Each copy writes the output of its round by its register: the registers that the program declares as its position and
// its point size are those outputs, the others parameters.
TEST(Unrolling, ACopyWritesThePositionAndPointSizeByTheirRegisters) {
  using namespace earlier;
  IlWords indexed = Output(0);
  indexed[0] |= il::OperandToken::kIndexMode(u32(il::IndexMode::AddressRelative));
  indexed.push_back(il::address::kByLoopCounter(1));
  const IlWords counter{il::OperandToken(il::RegType::IntConst, 0).Word()};
  test::IlBuilder program(SCStage::Vertex);
  program.Add(Opcode::DclInput, {IlOperand(il::RegType::Input, 0, IlDst(0)[1])}, u32(il::Usage::Generic));
  for (const auto& [number, usage] : {std::pair(0u, il::Usage::Generic), std::pair(1u, il::Usage::Position),
                                      std::pair(2u, il::Usage::PointSize), std::pair(3u, il::Usage::Generic)}) {
    program.Add(Opcode::DclOutput, {Output(number)}, u32(usage));
  }
  program.Add(Opcode::DefConst, {counter, {4, 0, 1, 0}})
      .Add(Opcode::CountedLoop, {counter})
      .Add(Opcode::Mov, {indexed, Input(0)})
      .Add(Opcode::EndLoop);
  for (const u32 generation : {6u, 14u}) {
    SCOPED_TRACE(generation);
    test::TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = 64;
    ASSERT_EQ(compiler.RunThrough(program.Finish(), "UnrollLoops"), SCError::None) << compiler->LastFailure();
    const SCShaderUnit& unit = compiler->Unit();
    ASSERT_EQ(CountLoops(unit), 0u) << PrintUnit(unit);
    // The copies' writes of the input, in the order of their rounds, and the round whose write each export takes.
    std::vector<const SCIlSymbol*> rounds;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->IsLive() && inst->Is(Mov) && inst->GetOperandSymbol(1)->Type() == RegType::VertexInput) {
          rounds.push_back(inst->GetDstSymbol());
        }
      }
    }
    ASSERT_EQ(rounds.size(), 4u) << PrintUnit(unit);
    std::vector<std::tuple<RegType, i32, i32>> written;
    for (const SCInst* const inst : unit.Exit()->Insts()) {
      if (!inst->IsLive() || !inst->Is(Export)) continue;
      const SCIlSymbol* value = inst->GetOperandSymbol(1);
      if (std::ranges::find(rounds, value) == rounds.end()) value = value->GetFirstDef()->GetOperandSymbol(1);
      const i32 round = i32(std::ranges::find(rounds, value) - rounds.begin());
      written.emplace_back(inst->DstType(), inst->Dst().regNum, round);
    }
    std::ranges::sort(written, {}, [](const auto& w) { return std::get<2>(w); });
    using Written = std::vector<std::tuple<RegType, i32, i32>>;
    const Written expected{
        {RegType::StageIo, 0, 0}, {RegType::Position, 0, 1}, {RegType::PointSize, 0, 2}, {RegType::StageIo, 3, 3}};
    EXPECT_EQ(written, expected) << PrintUnit(unit);
  }
}

}  // namespace
}  // namespace qor::sc

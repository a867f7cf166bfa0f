// Products and address sums of induction variables become induction variables of their own.
#include "compiler/middle/loops/strength_reduction.h"

#include <algorithm>

#include "tests/compiler/middle/loops/counted_loop_programs.h"

namespace qor::sc {
namespace {

using enum IrOp;

// One shape of counted loop, with defaults that count up from 0 by 1 and multiply by an input. A
// test names only the fields it varies; the bound of 10 is fixed in AccumulateProducts.
struct Loop {
  IrOp op = IMul;
  u32 channel = kX;
  i32 start = 0;
  i32 step = 1;
  bool invariantIsInput = true;
  // When set, this overrides invariantIsInput, since the computed factor replaces whichever one
  // was picked first.
  bool invariantInLoop = false;  // The factor is computed in the body, so nothing is to be reduced.
};

// acc += i * factor on every iteration, and acc exported.
void AccumulateProducts(Program& p, const Loop& loop) {
  SCIlSymbol* const input = p.Input(0);
  SCIlSymbol *const acc = p.R(2), *const product = p.R(3), *const factor = p.R(4);
  p.Emit(Mov, {acc, kChannelsX}, {IntLiteral(0)});
  const SCIlSource i = OpenCountedLoop(p, 1, loop.channel, loop.start, 10);
  SCIlSource invariant = loop.invariantIsInput ? SCIlSource{input, kYYYY} : SCIlSource(IntLiteral(7));
  if (loop.invariantInLoop) {
    // The factor mixes in acc, which changes as the loop runs, so no value computed in front of
    // the loop could stand for it.
    p.Emit(Xor, {factor, kChannelsX}, {{acc, kXXXX}, {input, kZZZZ}});
    invariant = {factor, kXXXX};
  }
  p.Emit(loop.op, {product, kChannelsX}, {i, invariant});
  p.Emit(IAdd, {acc, kChannelsX}, {{acc, kXXXX}, {product, kXXXX}});
  CloseCountedLoop(p, i, loop.step);
  p.Output({acc, kXXXX}, kChannelsX);
}

// Looks at the nesting level of the block, so a multiplication that the pass places in front of
// the loop, at level 0, is not counted.
u32 CountInLoops(const Program& p, IrOp op) {
  u32 count = 0;
  for (const SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->Is(op) && block->nestingLevel > 0;
  }
  return count;
}

// Runs the pass inside KeepsResults, which compares the program around the change, and then checks
// the exact number of reductions. A result that changed is reported first, because the count means
// little then.
testing::AssertionResult ReducesKeepingResults(Program& p, u32 expected) {
  u32 reductions = 0;
  if (testing::AssertionResult kept =
          KeepsResults(p.unit,
                       [&] {
                         // An ASSERT in this lambda returns from the lambda alone. The failure is
                         // still recorded for the running test, while the code after the call goes
                         // on.
                         ASSERT_EQ(p.compiler->Try([&] { reductions = ReduceLoopStrength(p.unit); }), SCError::None);
                         ASSERT_EQ(VerifyUnit(p.unit), "");
                       });
      !kept) {
    return kept;
  }
  if (reductions != expected) {
    return testing::AssertionFailure() << reductions << " reductions, not " << expected << "\n" << PrintUnit(p.unit);
  }
  return testing::AssertionSuccess();
}

TEST(MiddleStrengthReduction, TurnsProductsIntoInductionVariables) {
  // The third case counts -3, -1, 1 and so on up to 9, so it covers a negative start, a step other
  // than 1 and a counter outside x.
  const Loop loops[] = {
      {},
      {.op = UMul},
      {.channel = kZ, .start = -3, .step = 2},
      {.start = 12},  // Never runs.
      {.invariantIsInput = false},
  };
  for (const Loop& loop : loops) {
    Program p;
    AccumulateProducts(p, loop);
    ASSERT_TRUE(p.RunMiddleEnd());
    // Exactly one product must have survived the middle end inside the loop, or the zero expected
    // after the pass would prove nothing.
    ASSERT_EQ(CountInLoops(p, loop.op), 1u);
    EXPECT_TRUE(ReducesKeepingResults(p, 1));
    EXPECT_EQ(CountInLoops(p, loop.op), 0u) << PrintUnit(p.unit);
  }
}

// Each copy of the cycle stands where its member stands, and is placed at its member's line of the source.
TEST(MiddleStrengthReduction, TheCopiesOfACycleTakeTheirMembersLines) {
  Program p;
  AccumulateProducts(p, {});
  ASSERT_TRUE(p.RunMiddleEnd());
  std::vector<const SCInst*> before;
  for (SCBlock* const block : p.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      // Each instruction gets a line made from its id, 107 for id 7, so that an equal line on a
      // new instruction tells which member it was taken from.
      inst->position = {.line = i32(100 + inst->Id()), .column = 0};
      before.push_back(inst);
    }
  }
  EXPECT_TRUE(ReducesKeepingResults(p, 1));
  u32 copies = 0;
  for (SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      // Instructions that are not in the list from before the pass are its additions. One at the
      // head of its block has no predecessor to compare with.
      if (!inst->IsLive() || std::ranges::find(before, inst) != before.end() || !inst->Prev()) continue;
      // The cycle consists of phis and additions; other new instructions, such as the product for
      // the start value, need not follow a member.
      if (!inst->Is(Phi) && !inst->Is(IAdd)) continue;
      // A copy follows its member.
      EXPECT_EQ(inst->position.line, inst->Prev()->position.line) << PrintUnit(p.unit);
      copies += inst->Prev()->Is(inst->Opcode());
    }
  }
  // One cycle has at least a phi and its increment, so fewer than two matches would mean that the
  // check above hardly ran.
  EXPECT_GE(copies, 2u) << PrintUnit(p.unit);
}

TEST(MiddleStrengthReduction, LeavesAFactorThatTheLoopComputes) {
  Program p;
  AccumulateProducts(p, {.invariantInLoop = true});
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(ReducesKeepingResults(p, 0));
}

// A factor that the body copies from a literal through two moves is invariant: the copies move in front of the loop
// together, the one that is read after the one that it reads.
TEST(MiddleStrengthReduction, HoistsAFactorsCopiesInOrder) {
  Program p;
  AccumulateProducts(p, {.invariantIsInput = false});
  ASSERT_TRUE(p.RunMiddleEnd());
  SCInst* product = nullptr;
  for (SCBlock* const block : p.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsLive() && inst->Is(IMul) && block->nestingLevel > 0) product = inst;
    }
  }
  ASSERT_NE(product, nullptr);
  // The literal may be either operand of the product, so its place is looked up rather than
  // assumed.
  const u32 factorSrc = product->GetSrcDef(2)->IsLiteral() ? 2 : 1;
  SCInst* const literal = product->GetSrcDef(factorSrc);
  ASSERT_TRUE(literal->IsLiteral());
  SCInst* previous = literal;
  // Builds literal, first move, second move, product. Both moves go directly in front of the
  // product, so the second lands after the first, which it reads. They are added after
  // RunMiddleEnd, so none of its passes sees them.
  for (u32 copies = 0; copies < 2; ++copies) {
    SCInst* const move = SCCreateInst(p.unit, Mov);
    move->SetDstToOwnTemp();
    move->mask = ChannelMask::Of(kX);
    move->SetSrcDefCounted(1, previous);
    move->SetOperandReg(1, previous->DstType(), previous->Dst().regNum);
    // The first move takes over the swizzle with which the product read the literal. The second
    // reads x, the one channel that the first writes.
    move->SetSwizzle(1, previous == literal ? product->GetSwizzle(factorSrc) : Swizzle::Replicate(kX));
    product->Block()->InsertBefore(product, move);
    previous = move;
  }
  // Definition, register and swizzle describe the same operand and have to change together.
  product->SetSrcDefCounted(factorSrc, previous);
  product->SetOperandReg(factorSrc, previous->DstType(), previous->Dst().regNum);
  product->SetSwizzle(factorSrc, Swizzle::Replicate(kX));
  // Checks the hand-made edit before the pass runs, so that a later failure is not blamed on the
  // wrong step.
  ASSERT_EQ(VerifyUnit(p.unit), "");
  EXPECT_TRUE(ReducesKeepingResults(p, 1));
}

// The second product finds the first one's cycle in the memo.
TEST(MiddleStrengthReduction, ReducesOneProductOnce) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  p.Emit(Mov, {p.R(2), kChannelsXY}, {IntLiteral(0)});
  const SCIlSource i = OpenCountedLoop(p, 1, kX, 0, 6);
  p.Emit(IMul, {p.R(3), kChannelsX}, {i, {input, kYYYY}});
  // The same factors in swapped order, written to y, so the memo has to match them whichever
  // operand holds the counter.
  p.Emit(IMul, {p.R(3), ChannelSet::Of(kY)}, {{input, kYYYY}, i});
  p.Emit(IAdd, {p.R(2), kChannelsXY}, {p.R(2), p.R(3)});
  CloseCountedLoop(p, i, 1);
  p.Output(p.R(2), kChannelsXY);
  ASSERT_TRUE(p.RunMiddleEnd());
  const u32 phis = p.Count(Phi);
  EXPECT_TRUE(ReducesKeepingResults(p, 2));
  // Both products count as reductions, yet they share a single new phi.
  EXPECT_EQ(p.Count(Phi), phis + 1) << PrintUnit(p.unit);
}

// i + base, the address of a store or of a view's read, steps with i; a sum that feeds no address stays.
TEST(MiddleStrengthReduction, TurnsAnAddressSumIntoAnInductionVariable) {
  enum class Feed { Nothing, Store, ViewRead };
  for (const Feed feed : {Feed::Nothing, Feed::Store, Feed::ViewRead}) {
    SCOPED_TRACE(int(feed));
    Program p;
    SCIlSymbol* const input = p.Input(0);
    // The mask keeps the base within 0 to 31. With i going 1, 4, 7 up to 19, the largest address
    // is 50.
    p.Emit(And, {p.R(5), kChannelsX}, {{input, kXXXX}, IntLiteral(31)});
    p.Emit(Mov, {p.R(6), kChannelsX}, {IntLiteral(0)});
    const SCIlSource i = OpenCountedLoop(p, 1, kY, 1, 20);
    p.Emit(IAdd, {p.R(3), kChannelsX}, {i, {p.R(5), kXXXX}});
    SCIlSource mixed{p.R(3), kXXXX};
    if (feed == Feed::Store) StoreToUav(p, 0, {input, kZZZZ}, {p.R(3), kXXXX});
    if (feed == Feed::ViewRead) {
      SCIlSymbol* const view = p.build.Symbol(RegType::Uav, 0);
      p.unit.uavs.At(0).kind = ResourceKind::Raw;
      SCInst* const load = p.build.NewInst(UavLoad, {p.R(7), kChannelsX}, {view, {p.R(3), kXXXX}});
      load->SetResourceSlot(0);
      p.build.Append(load);
      mixed = {p.R(7), kXXXX};
    }
    // Without a store, the sum or the loaded value has to reach the output, or nothing would use
    // it. For Nothing, this Xor is the sum's only reader.
    if (feed != Feed::Store) p.Emit(Xor, {p.R(6), kChannelsX}, {{p.R(6), kXXXX}, mixed});
    CloseCountedLoop(p, i, 3);
    p.Output({p.R(6), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    // The comparison converts to the expected count: 0 for Nothing, 1 for the other two.
    EXPECT_TRUE(ReducesKeepingResults(p, feed != Feed::Nothing));
  }
}

// A product of a float counter by integer multiplication reads the bits of the float, which do not step linearly.
TEST(MiddleStrengthReduction, LeavesFloatCounters) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  SCIlSymbol *const i = p.R(1), *const done = p.R(4);
  // The counter takes 0.5, 1.5, 2.5 and so on to 5.5. Their bits are 0x3F000000, 0x3FC00000 and
  // 0x40200000, which lie 0xC00000 and then 0x600000 apart, so no constant step could replace the
  // product.
  p.Emit(Mov, {i, kChannelsX}, {FloatLiteral(0.5f)});
  p.Emit(Mov, {p.R(2), kChannelsX}, {IntLiteral(0)});
  p.build.OpenLoop();
  p.Emit(FSetGe, {done, kChannelsX}, {{i, kXXXX}, FloatLiteral(6.0f)});
  p.If({done, kXXXX});
  p.build.BreakLoop();
  p.build.CloseIf();
  p.Emit(IMul, {p.R(3), kChannelsX}, {{i, kXXXX}, {input, kYYYY}});
  p.Emit(IAdd, {p.R(2), kChannelsX}, {{p.R(2), kXXXX}, {p.R(3), kXXXX}});
  p.Emit(FAdd, {i, kChannelsX}, {{i, kXXXX}, FloatLiteral(1.0f)});
  p.build.CloseLoop();
  p.Output({p.R(2), kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(ReducesKeepingResults(p, 0));
}

TEST(MiddleStrengthReduction, KeepsTheResultsOfRandomCountedLoops) {
  u32 reduced = 0;
  for (u32 seed = 0; seed < 200; ++seed) {
    Program p;
    RandomCountedLoops(p, seed).Run();
    ASSERT_TRUE(p.RunMiddleEnd());
    u32 reductions = 0;
    // The number of reductions differs by seed and is not known beforehand, so it is summed here
    // instead of going through ReducesKeepingResults.
    ASSERT_TRUE(KeepsResults(p.unit,
                             [&] {
                               ASSERT_EQ(p.compiler->Try([&] { reductions = ReduceLoopStrength(p.unit); }),
                                         SCError::None);
                               ASSERT_EQ(VerifyUnit(p.unit), "");
                             }))
        << "seed " << seed;
    reduced += reductions;
  }
  // Guards against a run in which the pass finds next to nothing to do and the results are kept
  // trivially.
  EXPECT_GT(reduced, 100u);
}

TEST(MiddleStrengthReduction, KeepsTheResultsOfRandomPrograms) {
  // The count is dropped: a random program without any reduction passes as well, as long as its
  // results stay the same.
  ExpectChangeKeepsRandomPrograms(100, [](SCShaderUnit& unit) { ReduceLoopStrength(unit); });
}

}  // namespace
}  // namespace qor::sc

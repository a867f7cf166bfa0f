// Products and address sums of induction variables become induction variables of their own.
#include "compiler/middle/loops/strength_reduction.h"

#include "tests/compiler/middle/random_program.h"

namespace qor::sc {
namespace {

using enum IrOp;

SCInst* StoreToUav(Program& p, i32 slot, const SCIlSource& data, const SCIlSource& address) {
  SCIlSymbol* const uav = p.build.Symbol(RegType::Uav, slot);
  p.unit.uavs.At(u32(slot)).kind = ResourceKind::Raw;
  SCInst* const store = p.build.NewInst(UavStore, {uav, kChannelsX}, {data, address});
  store->SetResourceSlot(slot);
  store->Uav().element = UavElement::Dword;
  store->AppendSrc(uav);
  return p.build.Append(store);
}

// Opens `for (i = start; i < limit; i += step)` on channel `channel` of register `counter`.
SCIlSource OpenCountedLoop(Program& p, i32 counter, u32 channel, i32 start, i32 limit) {
  SCIlSymbol* const i = p.R(counter);
  const SCIlSource value{i, Swizzle::Replicate(channel)};
  SCIlSymbol* const done = p.unit.NewTempSymbol();
  p.Emit(Mov, {i, ChannelSet::Of(channel)}, {IntLiteral(u32(start))});
  p.build.OpenLoop();
  p.Emit(IGe, {done, kChannelsX}, {value, IntLiteral(u32(limit))});
  p.If({done, kXXXX});
  p.build.BreakLoop();
  p.build.CloseIf();
  return value;
}

void CloseCountedLoop(Program& p, const SCIlSource& counter, i32 step) {
  p.Emit(IAdd, {counter.symbol, ChannelSet::Of(counter.swizzle[kX])}, {counter, IntLiteral(u32(step))});
  p.build.CloseLoop();
}

struct Loop {
  IrOp op = IMul;
  u32 channel = kX;
  i32 start = 0;
  i32 step = 1;
  bool invariantIsInput = true;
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
    p.Emit(Xor, {factor, kChannelsX}, {{acc, kXXXX}, {input, kZZZZ}});
    invariant = {factor, kXXXX};
  }
  p.Emit(loop.op, {product, kChannelsX}, {i, invariant});
  p.Emit(IAdd, {acc, kChannelsX}, {{acc, kXXXX}, {product, kXXXX}});
  CloseCountedLoop(p, i, loop.step);
  p.Output({acc, kXXXX}, kChannelsX);
}

u32 CountInLoops(const Program& p, IrOp op) {
  u32 count = 0;
  for (const SCBlock* const block : p.unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->Is(op) && block->nestingLevel > 0;
  }
  return count;
}

testing::AssertionResult ReducesKeepingResults(Program& p, u32 expected) {
  u32 reductions = 0;
  if (testing::AssertionResult kept =
          KeepsResults(p.unit,
                       [&] {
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
    ASSERT_EQ(CountInLoops(p, loop.op), 1u);
    EXPECT_TRUE(ReducesKeepingResults(p, 1));
    EXPECT_EQ(CountInLoops(p, loop.op), 0u) << PrintUnit(p.unit);
  }
}

TEST(MiddleStrengthReduction, LeavesAFactorThatTheLoopComputes) {
  Program p;
  AccumulateProducts(p, {.invariantInLoop = true});
  ASSERT_TRUE(p.RunMiddleEnd());
  EXPECT_TRUE(ReducesKeepingResults(p, 0));
}

// The second product finds the first one's cycle in the memo.
TEST(MiddleStrengthReduction, ReducesOneProductOnce) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  p.Emit(Mov, {p.R(2), kChannelsXY}, {IntLiteral(0)});
  const SCIlSource i = OpenCountedLoop(p, 1, kX, 0, 6);
  p.Emit(IMul, {p.R(3), kChannelsX}, {i, {input, kYYYY}});
  p.Emit(IMul, {p.R(3), ChannelSet::Of(kY)}, {{input, kYYYY}, i});
  p.Emit(IAdd, {p.R(2), kChannelsXY}, {p.R(2), p.R(3)});
  CloseCountedLoop(p, i, 1);
  p.Output(p.R(2), kChannelsXY);
  ASSERT_TRUE(p.RunMiddleEnd());
  const u32 phis = p.Count(Phi);
  EXPECT_TRUE(ReducesKeepingResults(p, 2));
  EXPECT_EQ(p.Count(Phi), phis + 1) << PrintUnit(p.unit);
}

// i + base, the address of a store, steps with i; a sum that feeds no address stays.
TEST(MiddleStrengthReduction, TurnsAnAddressSumIntoAnInductionVariable) {
  for (const bool feedsAddress : {false, true}) {
    Program p;
    SCIlSymbol* const input = p.Input(0);
    p.Emit(And, {p.R(5), kChannelsX}, {{input, kXXXX}, IntLiteral(31)});
    p.Emit(Mov, {p.R(6), kChannelsX}, {IntLiteral(0)});
    const SCIlSource i = OpenCountedLoop(p, 1, kY, 1, 20);
    p.Emit(IAdd, {p.R(3), kChannelsX}, {i, {p.R(5), kXXXX}});
    if (feedsAddress) {
      StoreToUav(p, 0, {input, kZZZZ}, {p.R(3), kXXXX});
    } else {
      p.Emit(Xor, {p.R(6), kChannelsX}, {{p.R(6), kXXXX}, {p.R(3), kXXXX}});
    }
    CloseCountedLoop(p, i, 3);
    p.Output({p.R(6), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    EXPECT_TRUE(ReducesKeepingResults(p, feedsAddress));
  }
}

// A product of a float counter by integer multiplication reads the bits of the float, which do not step linearly.
TEST(MiddleStrengthReduction, LeavesFloatCounters) {
  Program p;
  SCIlSymbol* const input = p.Input(0);
  SCIlSymbol *const i = p.R(1), *const done = p.R(4);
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

// Nested counted loops with products, sums that address stores, and the counters read through copies and other
// channels.
class RandomCountedLoops {
 public:
  RandomCountedLoops(Program& p, u32 seed) : p_(p), random_(seed) {}

  void Run() {
    for (i32 number = 0; number < 3; ++number) p_.Input(number);
    p_.Emit(And, {p_.R(8), kChannelsX}, {{p_.R(0), kXXXX}, IntLiteral(15)});
    p_.Emit(Mov, {p_.R(9), kChannelsXY}, {IntLiteral(0)});
    Loops(0);
    p_.Output(p_.R(9), kChannelsXY);
  }

 private:
  u32 Below(u32 limit) { return u32(random_() % limit); }

  SCIlSource Invariant() {
    switch (Below(3)) {
      case 0: return IntLiteral(Below(9) - 4);
      case 1: return {p_.R(i32(Below(3))), Swizzle::Replicate(Below(4))};
      default: return {p_.R(8), kXXXX};
    }
  }

  void Loops(u32 depth) {
    const i32 counter = 10 + i32(depth);
    const u32 channel = Below(4);
    const i32 step = 1 + i32(Below(3));
    const SCIlSource i = OpenCountedLoop(p_, counter, channel, i32(Below(5)) - 2, i32(Below(8)));
    SCIlSource read = i;
    if (Below(2)) {
      p_.Emit(Mov, {p_.R(counter + 10), ChannelSet::Of(kZ)}, {i});
      read = {p_.R(counter + 10), kZZZZ};
    }
    for (u32 count = 1 + Below(3); count-- > 0;) {
      const ChannelSet result = ChannelSet::Of(Below(2));
      SCIlSymbol* const value = p_.unit.NewTempSymbol();
      switch (Below(3)) {
        case 0: p_.Emit(Below(2) ? IMul : UMul, {value, result}, {Below(2) ? read : Invariant(), Invariant()}); break;
        case 1: p_.Emit(IMul, {value, result}, {read, Invariant()}); break;
        default: p_.Emit(IAdd, {value, result}, {Invariant(), read}); break;
      }
      const SCIlSource sum{value, Swizzle::Replicate(result.First())};
      if (Below(2)) StoreToUav(p_, 0, {p_.R(1), kXXXX}, sum);
      p_.Emit(IAdd, {p_.R(9), result}, {{p_.R(9), Swizzle::Replicate(result.First())}, sum});
    }
    if (depth < 2 && Below(2)) Loops(depth + 1);
    CloseCountedLoop(p_, i, step);
  }

  Program& p_;
  std::mt19937 random_;
};

TEST(MiddleStrengthReduction, KeepsTheResultsOfRandomCountedLoops) {
  u32 reduced = 0;
  for (u32 seed = 0; seed < 200; ++seed) {
    Program p;
    RandomCountedLoops(p, seed).Run();
    ASSERT_TRUE(p.RunMiddleEnd());
    u32 reductions = 0;
    ASSERT_TRUE(KeepsResults(p.unit,
                             [&] {
                               ASSERT_EQ(p.compiler->Try([&] { reductions = ReduceLoopStrength(p.unit); }),
                                         SCError::None);
                               ASSERT_EQ(VerifyUnit(p.unit), "");
                             }))
        << "seed " << seed;
    reduced += reductions;
  }
  EXPECT_GT(reduced, 100u);
}

TEST(MiddleStrengthReduction, KeepsTheResultsOfRandomPrograms) {
  ExpectChangeKeepsRandomPrograms(100, [](SCShaderUnit& unit) { ReduceLoopStrength(unit); });
}

}  // namespace
}  // namespace qor::sc

// The at-use rewrites of integer arithmetic, logic and shifts compute what they replace.
#include <functional>

#include "compiler/grouped/rewrites/chains.h"
#include "compiler/grouped/target/classic_target.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

// A walk from a root that has found nothing yet: its answer is the length of the longest chain.
i32 FromRoot(i32 (*measure)(SCInst*, i32, SCInst*&, i32&), SCInst* root, SCInst*& deepest) {
  i32 best = 0;
  return measure(root, 0, deepest, best);
}

class IntegerRewriteTest : public GroupedFixture {
 protected:
  // The literal that source k reads on x.
  static u32 LiteralOf(const SCInst* inst, u32 k) { return inst->GetSrcLiteral(k, kChannelsX).value().value; }

  // Three exported addresses base + i * 16, each shifted left by 2, on x; answers the last.
  SCInst* ShiftedAddressesOfOneBase() {
    SCInst* const base = Input(0);
    SCInst* address = nullptr;
    for (u32 i = 1; i <= 3; ++i) {
      address = Op(Shl, Add(IAdd, {base, Op(IMul, Input(i), IntLiteral(16))}), IntLiteral(2));
      address->mask = ChannelMask(kChannelsX);
      for (SCInst* inst = address->GetSrcDef(1); inst; inst = inst->Is(IAdd) ? inst->GetSrcDef(2) : nullptr)
        inst->mask = ChannelMask(kChannelsX);
      Export(address)->mask = ChannelMask(kChannelsX);
    }
    return address;
  }

  // Runs the rewrite on the last address and checks that the results stand and the shared base is shifted once.
  void ExpectTheBaseShiftedOnce(const std::function<void(SCInst*)>& rewrite) {
    SCInst* const last = ShiftedAddressesOfOneBase();
    const std::vector<u32> expected = Results();
    ASSERT_EQ(compiler->Try([&] { rewrite(last); }), SCError::None);
    EXPECT_EQ(VerifyUnit(unit), "");
    EXPECT_EQ(Results(), expected) << PrintUnit(unit);
    EXPECT_EQ(Count(Shl), 1u) << PrintUnit(unit);
  }
};

// The longest chain below an add, the link it ends at, and at each link the source it goes on through; a link read
// elsewhere, clamped, read through a modifier or in another block ends it, and a subtraction goes on through its
// minuend only.
TEST_F(IntegerRewriteTest, MeasuresTheLongestChainBelowAnAdd) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const c = Input(2);
  SCInst* const d = Input(3);
  const auto chainSrcs = [](std::initializer_list<SCInst*> links) {
    std::string srcs;
    for (const SCInst* const link : links) srcs += link->Has(InstFlag::ChainSrc2) ? '2' : '1';
    return srcs;
  };
  // ((a + b) + c) + d and d + (c + (a + b)).
  for (const bool toTheRight : {false, true}) {
    SCOPED_TRACE(toTheRight ? "grouped to the right" : "grouped to the left");
    const auto add = [&](SCInst* chain, SCInst* leaf) {
      return toTheRight ? Add(IAdd, {leaf, chain}) : Add(IAdd, {chain, leaf});
    };
    SCInst* const inner = Add(IAdd, {a, b});
    SCInst* const middle = add(inner, c);
    SCInst* const outer = add(middle, d);
    SCInst* deepest = nullptr;
    EXPECT_EQ(FromRoot(MeasureSameOpcodeChain, outer, deepest), 3);
    EXPECT_EQ(deepest, inner);
    EXPECT_EQ(chainSrcs({outer, middle}), toTheRight ? "22" : "11");
  }
  {
    SCOPED_TRACE("the deeper side wins, the first on a tie");
    SCInst* const left = Add(IAdd, {a, b});
    SCInst* const right = Add(IAdd, {Add(IAdd, {c, d}), a});
    SCInst* const top = Add(IAdd, {left, right});
    SCInst* deepest = nullptr;
    EXPECT_EQ(FromRoot(MeasureSameOpcodeChain, top, deepest), 3);
    EXPECT_EQ(chainSrcs({top, right}), "21");
    SCInst* const even = Add(IAdd, {Add(IAdd, {a, b}), Add(IAdd, {c, d})});
    EXPECT_EQ(FromRoot(MeasureSameOpcodeChain, even, deepest), 2);
    EXPECT_EQ(deepest, even->GetSrcDef(1));
    EXPECT_EQ(chainSrcs({even}), "1");
  }
  struct Stop {
    const char* name;
    std::function<void(SCInst* outer, SCInst* inner)> change;
  };
  SCBlock* const elsewhere = AddBlock();
  const Stop stops[] = {
      {"read elsewhere", [](SCInst*, SCInst* inner) { inner->CountUse(); }},
      {"clamped", [](SCInst*, SCInst* inner) { inner->Set(InstFlag::Clamp); }},
      {"scaled", [](SCInst*, SCInst* inner) { inner->outputScale = 1; }},
      {"negated", [](SCInst* outer, SCInst*) { outer->Operand(1).neg = true; }},
      {"with a previous value", [](SCInst*, SCInst* inner) { inner->AddExtraSrc(inner->GetSrcDef(1)); }},
      {"in another block", [&](SCInst*, SCInst* inner) { elsewhere->AppendInst(inner); }},
      {"written to an indexed register past its base",
       [&](SCInst*, SCInst* inner) {
         SCIlSymbol* const indexed = unit.symbols.GetOrCreate(RegType::TempLoopIndexed, 3);
         indexed->indexBase = 4;
         inner->SetDst(indexed, inner->mask);
       }},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.name);
    SCInst* const inner = Add(IAdd, {a, b});
    SCInst* const outer = Add(IAdd, {inner, c});
    stop.change(outer, inner);
    SCInst* deepest = nullptr;
    EXPECT_EQ(FromRoot(MeasureSameOpcodeChain, outer, deepest), 1);
    EXPECT_EQ(deepest, outer);
  }
  {
    SCOPED_TRACE("a value added to itself");
    SCInst* const twice = Add(IAdd, {a, a});
    SCInst* const outer = Add(IAdd, {twice, twice});
    SCInst* deepest = nullptr;
    EXPECT_EQ(FromRoot(MeasureSameOpcodeChain, outer, deepest), 1);
  }
  {
    SCOPED_TRACE("subtractions");
    SCInst* deepest = nullptr;
    SCInst* const subtrahend = Add(ISub, {a, Add(IAdd, {b, c})});
    EXPECT_EQ(FromRoot(MeasureIntegerAddChain, subtrahend, deepest), 1);
    SCInst* const minuend = Add(ISub, {Add(IAdd, {b, c}), a});
    EXPECT_EQ(FromRoot(MeasureIntegerAddChain, minuend, deepest), 2);
    EXPECT_EQ(FromRoot(MeasureSameOpcodeChain, minuend, deepest), 1);
    SCInst* const mixed = Add(IAdd, {d, Add(ISub, {Add(IAdd, {b, c}), a})});
    EXPECT_EQ(FromRoot(MeasureIntegerAddChain, mixed, deepest), 3);
    EXPECT_EQ(deepest, mixed->GetSrcDef(2)->GetSrcDef(1));
  }
  {
    SCOPED_TRACE("a walk that has found a deeper chain before");
    SCInst* const inner = Add(IAdd, {a, b});
    SCInst* const outer = Add(IAdd, {Add(IAdd, {inner, c}), d});
    SCInst* deepest = nullptr;
    i32 best = 5;
    EXPECT_EQ(MeasureSameOpcodeChain(outer, 0, deepest, best), 5);
    EXPECT_EQ(best, 5);
    EXPECT_EQ(deepest, nullptr);
    // Below a parent at depth 3 the same chain reaches depth 6.
    EXPECT_EQ(MeasureSameOpcodeChain(outer, 3, deepest, best), 6);
    EXPECT_EQ(deepest, inner);
  }
}

TEST_F(IntegerRewriteTest, CombinesTheLiteralsOfAnAddSubChain) {
  struct Case {
    IrOp inner, outer;
    u32 expectedLiteral;
    IrOp expectedOp;
  };
  // (z op1 5) op2 7
  const Case cases[] = {{ISub, ISub, 12, ISub}, {IAdd, ISub, 2, ISub}, {ISub, IAdd, 2, IAdd}};
  SCInst* const z = Input(0);
  std::vector<SCInst*> roots;
  for (const Case& c : cases)
    roots.push_back(Export(Op(c.outer, Op(c.inner, z, IntLiteral(5)), IntLiteral(7)))->GetSrcDef(1));
  ASSERT_TRUE(RewritesKeepingResults());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(roots[i]->Opcode(), cases[i].expectedOp);
    EXPECT_EQ(roots[i]->GetSrcDef(1), z);
    EXPECT_EQ(LiteralOf(roots[i], 2), cases[i].expectedLiteral);
  }
  EXPECT_EQ(Count(IAdd) + Count(ISub), std::size(cases));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Reassociation), std::size(cases));
}

TEST_F(IntegerRewriteTest, TakesTheSubtrahendOfTheDeepestSubtractionForItsLiteral) {
  // (5 - z) - 7 is -2 - z; the inner subtraction carries the mark of an addition that an earlier search went through
  // at source 2 before the addition became this subtraction.
  SCInst* const z = Input(0);
  SCInst* const inner = WithLiteral(Add(ISub, {nullptr, z}), 1, IntLiteral(5));
  inner->Set(InstFlag::ChainSrc2);
  Export(Op(ISub, inner, IntLiteral(7)));
  const std::vector<u32> expected = Results();
  SimplifyAll();
  EXPECT_EQ(Results(), expected) << PrintUnit(unit);
}

TEST_F(IntegerRewriteTest, SplitsALongChainInTwo) {
  // (((x + d) + c) + b) + a becomes ((x + d) + c) + (a + b).
  SCInst* const x = Input(0);
  SCInst* values[4];
  for (u32 i = 0; i < 4; ++i) values[i] = Input(i + 1);
  SCInst* link = x;
  for (SCInst* const value : values) link = Add(IAdd, {link, value});
  Export(link);
  ASSERT_TRUE(RewritesKeepingResults());
  SCInst* const right = link->GetSrcDef(2);
  ASSERT_TRUE(right->Is(IAdd));
  EXPECT_EQ(right->GetSrcDef(1), values[3]);
  EXPECT_EQ(right->GetSrcDef(2), values[2]);
  EXPECT_EQ(link->GetSrcDef(1)->GetSrcDef(2), values[1]);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Reassociation), 1u);
}

// The compiler's setting says how long a chain must be to be split.
TEST_F(IntegerRewriteTest, SplitsChainsAsLongAsTheCompilersThresholdOrLonger) {
  const auto chainOf = [&](u32 links) {
    SCInst* link = Input(0);
    for (u32 i = 0; i < links; ++i) link = Add(IAdd, {link, Input(i + 1)});
    return Export(link)->GetSrcDef(1);
  };
  compiler->limits.reassociationThreshold = 5;
  SCInst* const four = chainOf(4);
  SCInst* const five = chainOf(5);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_FALSE(four->GetSrcDef(2)->Is(IAdd)) << PrintUnit(unit);
  EXPECT_TRUE(five->GetSrcDef(2)->Is(IAdd)) << PrintUnit(unit);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Reassociation), 1u);
}

TEST_F(IntegerRewriteTest, SplitsFiveLinksIntoAlternatingChains) {
  // ((((x + e) + d) + c) + b) + a becomes ((x + e) + c) + (a + (b + d)).
  SCInst* const x = Input(0);
  SCInst* values[5];
  for (u32 i = 0; i < 5; ++i) values[i] = Input(i + 1);
  SCInst* link = x;
  for (SCInst* const value : values) link = Add(IAdd, {link, value});
  Export(link);
  ASSERT_TRUE(RewritesKeepingResults());
  SCInst* const right = link->GetSrcDef(2);
  EXPECT_EQ(right->GetSrcDef(1), values[4]);
  EXPECT_EQ(right->GetSrcDef(2)->GetSrcDef(1), values[3]);
  EXPECT_EQ(right->GetSrcDef(2)->GetSrcDef(2), values[1]);
  EXPECT_EQ(link->GetSrcDef(1)->GetSrcDef(2), values[2]);
}

// A link that the split moves in front of the top takes the top's source line when it has none of its own.
TEST_F(IntegerRewriteTest, ALinkMovedByTheSplitTakesTheSourceLineOfTheTop) {
  SCInst* link = Input(0);
  SCInst* links[3];
  for (SCInst*& inner : links) inner = link = Add(IAdd, {link, Input(1)});
  SCInst* const late = Input(2);  // Defined after the links, so the link that comes to read it moves below it.
  SCInst* const top = Export(Add(IAdd, {link, late}))->GetSrcDef(1);
  top->position = {7, 3};
  links[0]->position = {5, 1};
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_EQ(links[2]->Next(), top) << PrintUnit(unit);
  EXPECT_EQ(links[2]->position.line, 7);
  EXPECT_EQ(links[2]->position.column, 3u);
  EXPECT_EQ(links[1]->position.line, SourcePosition::kUnknownLine);
  EXPECT_EQ(links[0]->position.line, 5);
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::Reassociation), 1u);
}

TEST_F(IntegerRewriteTest, TurnsAMixedChainIntoADifferenceOfSums) {
  // (((x - d) + c) - b) + a = (x + c + a) - (d + b)
  SCInst* values[5];
  // What the root adds comes first, so that it can move down the chain.
  for (u32 i = 5; i-- > 0;) values[i] = Input(i);
  SCInst* const root =
      Add(IAdd, {Add(ISub, {Add(IAdd, {Add(ISub, {values[0], values[1]}), values[2]}), values[3]}), values[4]});
  Export(root);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_TRUE(root->Is(ISub));
  EXPECT_EQ(Count(ISub), 1u);
}

TEST_F(IntegerRewriteTest, CombinesOnlyTheLiteralsOfAssociativeOperations) {
  SCInst* const x = Input(0);
  // max(max(x, 5), 7) is max(x, 7); the high half of x * 2^16 * 2^16 is no high half of x * (the high half of 2^32).
  SCInst* const max = Export(Op(IMax, Op(IMax, x, IntLiteral(5)), IntLiteral(7)))->GetSrcDef(1);
  SCInst* const high = Export(Op(UMulHi, Op(UMulHi, x, IntLiteral(0x10000)), IntLiteral(0x10000)))->GetSrcDef(1);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return random * 2654435761u; }));
  EXPECT_EQ(max->GetSrcDef(1), x);
  EXPECT_EQ(LiteralOf(max, 2), 7u);
  EXPECT_NE(high->GetSrcDef(1), x);
}

// A multiply reads each source at one position of its swizzle: source 1 at w, source 2 at x. When 3 * (x * 5) keeps
// its literal at the top as 15, x moves from source 1 of the link below into source 2, and is read at x.
TEST_F(IntegerRewriteTest, CombinesTheLiteralsOfAScalarChainReadingEachSourceAtItsPosition) {
  constexpr u32 kUnused = Swizzle::kUnused;
  SCInst* const x = Input(0);
  SCInst* const inner = WithLiteral(Add(IMul, {x}), 2, IntLiteral(5));
  inner->mask = ChannelMask(kChannelsX);
  inner->SetSwizzle(1, Swizzle(kUnused, kUnused, kUnused, kY));
  SCInst* const outer = WithLiteral(Add(IMul, {nullptr, inner}), 1, IntLiteral(3));
  outer->mask = ChannelMask(ChannelSet::Of(kZ));
  outer->SetSwizzle(2, Swizzle(kX, kUnused, kUnused, kUnused));
  Export(outer);
  ASSERT_TRUE(RewritesKeepingResults([](u32 random) { return random * 2654435761u; }));
  EXPECT_EQ(outer->GetSrcDef(2), x) << PrintUnit(unit);
  EXPECT_EQ(outer->GetSwizzle(2), Swizzle(kY, kUnused, kUnused, kUnused));
  EXPECT_EQ(outer->GetSrcLiteral(1, ChannelSet::Of(kW))->value, 15u);
}

TEST_F(IntegerRewriteTest, LeavesAShortChainWithOneLiteral) {
  Export(Op(IAdd, Add(IAdd, {Input(0), Input(1)}), IntLiteral(3)));
  EXPECT_FALSE(SimplifyAll());
}

TEST_F(IntegerRewriteTest, RemovesNegationsWrittenAsSubtractions) {
  SCInst* const a = Input(0);
  SCInst* const y = Input(1);
  const auto negation = [&](SCInst* value) { return WithLiteral(Add(ISub, {nullptr, value}), 1, IntLiteral(0)); };

  // (0 - y) + a, with the negation in source 1, is a - y.
  SCInst* const sum = Add(IAdd, {negation(y), a});
  // 0 - (0 - y) is y; x - (0 - y) is x + y; 0 - (a - y) is y - a.
  SCInst* const twice = WithLiteral(Add(ISub, {nullptr, negation(y)}), 1, IntLiteral(0));
  SCInst* const plus = Add(ISub, {a, negation(y)});
  SCInst* const swapped = WithLiteral(Add(ISub, {nullptr, Add(ISub, {a, y})}), 1, IntLiteral(0));
  for (SCInst* const inst : {sum, twice, plus, swapped}) Export(inst);
  ASSERT_TRUE(RewritesKeepingResults());

  EXPECT_TRUE(sum->Is(ISub));
  EXPECT_EQ(sum->GetSrcDef(1), a);
  EXPECT_EQ(sum->GetSrcDef(2), y);
  EXPECT_TRUE(twice->Is(Mov));
  EXPECT_EQ(twice->GetSrcDef(1), y);
  EXPECT_TRUE(plus->Is(IAdd));
  EXPECT_EQ(plus->GetSrcDef(2), y);
  EXPECT_EQ(swapped->GetSrcDef(1), y);
  EXPECT_EQ(swapped->GetSrcDef(2), a);
}

// The move of 0 - (0 - y) reads y through both swizzles; a subtraction that reads a channel the negation keeps from
// before is no negation of what it reads.
TEST_F(IntegerRewriteTest, ReadsThroughBothSwizzlesAndOnlyCoveredNegations) {
  SCInst* const a = Input(0);
  SCInst* const y = Input(1);
  SCInst* const inner = WithLiteral(Add(ISub, {nullptr, y}), 1, IntLiteral(0));
  inner->SetSwizzle(2, Swizzle(kY, kZ, kW, kX));
  SCInst* const twice = WithLiteral(Add(ISub, {nullptr, inner}), 1, IntLiteral(0));
  twice->SetSwizzle(2, Swizzle(kW, kW, kX, kY));
  Export(twice);

  SCInst* const onlyX = WithLiteral(Add(ISub, {nullptr, y}), 1, IntLiteral(0));
  onlyX->mask = ChannelMask(kChannelsX);
  onlyX->AddExtraSrc(a);  // Its other channels are a's.
  onlyX->SetSwizzle(onlyX->numSrcs, Swizzle::IdentityOn(~kChannelsX));
  std::vector<SCInst*> kept;
  for (SCInst* const first : {static_cast<SCInst*>(nullptr), a}) {
    SCInst* const sub = Add(ISub, {first, onlyX});
    if (!first) WithLiteral(sub, 1, IntLiteral(0));
    sub->SetSwizzle(2, kYYYY);
    kept.push_back(Export(sub)->GetSrcDef(1));
  }
  kept.push_back(Export(Add(IAdd, {a, onlyX}))->GetSrcDef(1));
  kept.back()->SetSwizzle(2, kZZZZ);
  ASSERT_TRUE(RewritesKeepingResults());

  EXPECT_TRUE(twice->Is(Mov));
  EXPECT_EQ(twice->GetSrcDef(1), y);
  EXPECT_EQ(twice->GetSwizzle(1), Swizzle(kX, kX, kY, kZ));
  for (const SCInst* const inst : kept) EXPECT_EQ(inst->GetSrcDef(2), onlyX) << PrintUnit(unit);
}

TEST_F(IntegerRewriteTest, SubtractsAMaskedCompare) {
  SCInst* const a = Input(0);
  SCInst* const compare = Add(FGt, {Input(1), Input(2)});
  SCInst* const sum = Add(IAdd, {a, Op(And, compare, IntLiteral(1))});
  // An integer compare (206) is not among those taken.
  SCInst* const kept = Add(IAdd, {a, Op(And, Add(UGt, {Input(1), Input(2)}), IntLiteral(1))});
  Export(sum);
  Export(kept);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_TRUE(sum->Is(ISub));
  EXPECT_EQ(sum->GetSrcDef(2), compare);
  EXPECT_TRUE(kept->Is(IAdd));
}

TEST_F(IntegerRewriteTest, InvertsOnlyTheComparesThatNaNDoesNotBreak) {
  struct Case {
    IrOp compare;
    IrOp inverted;  // None: left alone.
  };
  const Case cases[] = {{FEq, FNe}, {IGt, IGe}, {UGe, UGt}, {INe, IEq}, {FSetEq, None}, {FSetGt, None}, {FGt, None}};
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  std::vector<SCInst*> inverses;
  for (const Case& c : cases) inverses.push_back(Export(Add(Not, {Add(c.compare, {a, b})}))->GetSrcDef(1));
  // Some inputs are NaN.
  ASSERT_TRUE(RewritesKeepingResults([](u32 bits) { return bits % 5 == 0 ? 0x7FC00000 : bits % 7; }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    if (cases[i].inverted == None) {
      EXPECT_TRUE(inverses[i]->Is(Not));
      continue;
    }
    EXPECT_EQ(inverses[i]->Opcode(), cases[i].inverted);
    EXPECT_EQ(inverses[i]->GetSrcDef(1), b);
    EXPECT_EQ(unit.rewrites.Of(RewriteCount::CompareRewrite), 4u);
  }
}

// and(c, bits of 1.0) of a compare c that yields all ones or zero is the compare that yields 1.0 or 0.0, but not for
// !=: a NaN makes the mask all ones and the 1.0-or-0.0 compare 0.0, so that one is left to where floats need not be
// exact. An integer compare has no such form.
TEST_F(IntegerRewriteTest, MasksACompareWithTheBitsOfOneIntoTheCompareThatYieldsOne) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  const auto withOne = [&](IrOp compare) {
    return Export(Op(And, Add(compare, {a, b}), IntLiteral(FloatBits(1.0f))))->GetSrcDef(1);
  };
  SCInst* const greater = withOne(FGt);
  SCInst* const equal = withOne(FEq);
  SCInst* const other = withOne(FNe);
  SCInst* const integer = withOne(IGt);
  const auto someNaN = [](u32 bits) { return bits % 3 == 0 ? kQuietNaN : FloatBits(float(bits % 5)); };
  ASSERT_TRUE(RewritesKeepingResults(someNaN));
  EXPECT_TRUE(greater->Is(FSetGt));
  EXPECT_EQ(greater->GetSrcDef(1), a);
  EXPECT_TRUE(equal->Is(FSetEq));
  EXPECT_TRUE(other->Is(And)) << PrintUnit(unit);
  EXPECT_TRUE(integer->Is(And));

  compiler->Options().Set(Option::NonIeeeMath);
  SimplifyAll();
  EXPECT_TRUE(other->Is(FSetNe));
  EXPECT_EQ(unit.rewrites.Of(RewriteCount::CompareRewrite), 3u);
}

TEST_F(IntegerRewriteTest, MergesMaskedOrs) {
  SCInst* const x = Input(0);
  SCInst* const y = Input(1);
  SCInst* const whole = Add(Or, {Op(And, x, IntLiteral(0x0000FFFF)), Op(And, x, IntLiteral(0xFFFF0000))});
  SCInst* const merged = Add(Or, {Op(And, x, IntLiteral(0xFF)), Op(And, x, IntLiteral(0xF00))});
  SCInst* const selected = Add(Or, {Op(And, x, IntLiteral(0xFF)), Op(And, y, IntLiteral(0xFFFFFF00))});
  for (SCInst* const inst : {whole, merged, selected}) Export(inst);
  ASSERT_TRUE(RewritesKeepingResults());
  EXPECT_TRUE(whole->Is(Mov));
  EXPECT_TRUE(merged->Is(And)) << PrintUnit(unit);
  EXPECT_EQ(LiteralOf(merged, 2), 0xFFFu);
  EXPECT_TRUE(selected->Is(BitSelect));
}

TEST_F(IntegerRewriteTest, FoldsMasksAndShiftsTogether) {
  struct Case {
    const char* name;
    std::function<SCInst*(IntegerRewriteTest&, SCInst*)> build;
    IrOp expected;  // None: left alone.
  };
  const Case cases[] = {
      {"and of and",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(And, f.Op(And, x, IntLiteral(0xF0)), IntLiteral(0x3C)); },
       And},
      {"extract",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(And, f.Op(UShr, x, IntLiteral(8)), IntLiteral(0xFF)); },
       UBitExtract},
      {"too wide to extract",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(And, f.Op(UShr, x, IntLiteral(8)), IntLiteral(0x1FFFFFF)); },
       None},
      {"signed extract",
       [](IntegerRewriteTest& f, SCInst* x) {
         SCInst* const e = f.WithLiteral(f.WithLiteral(f.Add(IBitExtract, {x}), 2, IntLiteral(4)), 3, IntLiteral(6));
         return f.Op(And, e, IntLiteral(0x3F));
       },
       UBitExtract},
      {"signed field past bit 31",  // The extract fills the mask's top bits with copies of bit 31.
       [](IntegerRewriteTest& f, SCInst* x) {
         SCInst* const e = f.WithLiteral(f.WithLiteral(f.Add(IBitExtract, {x}), 2, IntLiteral(28)), 3, IntLiteral(6));
         return f.Op(And, e, IntLiteral(0x3F));
       },
       None},
      {"shifts add up",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(IShr, f.Op(IShr, x, IntLiteral(20)), IntLiteral(20)); },
       IShr},
      {"logical shifts past 31",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(UShr, f.Op(UShr, x, IntLiteral(20)), IntLiteral(12)); },
       None},
      {"shift pair is a mask",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(Shl, f.Op(UShr, x, IntLiteral(8)), IntLiteral(8)); }, And},
      {"inverse pair is a mask",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(UShr, f.Op(Shl, x, IntLiteral(8)), IntLiteral(8)); }, And},
      {"pair to extract",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(UShr, f.Op(Shl, x, IntLiteral(4)), IntLiteral(8)); },
       UBitExtract},
      {"shift pairs by channel",  // Each channel keeps the bits its own amount leaves; 0 keeps them all.
       [](IntegerRewriteTest& f, SCInst* x) {
         const auto byChannel = [&](IrOp op, SCInst* value) {
           SCInst* const shift = f.Op(op, value, IntLiteral(0));
           shift->SetSrcLiteralInt(2, 8, 4, 0, 20);
           return shift;
         };
         return byChannel(Shl, byChannel(UShr, x));
       },
       And},
      {"all of a shift left",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(And, f.Op(Shl, x, IntLiteral(3)), IntLiteral(0xFFFFFFFF)); },
       Shl},
      {"low bits of a sign extension",
       [](IntegerRewriteTest& f, SCInst* x) {
         return f.Op(And, f.Op(IShr, f.Op(Shl, x, IntLiteral(8)), IntLiteral(8)), IntLiteral(0xFFFFFF));
       },
       And},
      {"a mask that keeps a copy of the sign",
       [](IntegerRewriteTest& f, SCInst* x) {
         return f.Op(And, f.Op(IShr, f.Op(Shl, x, IntLiteral(8)), IntLiteral(8)), IntLiteral(0x1FFFFFF));
       },
       None},
      {"pair with the shorter shift last",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(UShr, f.Op(Shl, x, IntLiteral(8)), IntLiteral(4)); }, None},
      {"a mask of the bits that the shift pushes out",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(Shl, f.Op(And, x, IntLiteral(0xFFFFFF)), IntLiteral(8)); },
       Shl},
      {"a mask of fewer bits than the shift keeps",
       [](IntegerRewriteTest& f, SCInst* x) { return f.Op(Shl, f.Op(And, x, IntLiteral(0xFFFF)), IntLiteral(8)); },
       None},
      {"masked shift back",
       [](IntegerRewriteTest& f, SCInst* x) {
         return f.Op(Shl, f.Op(And, f.Op(UShr, x, IntLiteral(4)), IntLiteral(0xFF)), IntLiteral(4));
       },
       And},
  };
  std::vector<std::pair<SCInst*, IrOp>> results;
  for (const Case& c : cases) {
    SCInst* const result = c.build(*this, Input(0));
    results.emplace_back(Export(result)->GetSrcDef(1), result->Opcode());
  }
  ASSERT_TRUE(RewritesKeepingResults());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto [result, before] = results[i];
    if (cases[i].expected == None) {
      EXPECT_EQ(result->Opcode(), before);
      EXPECT_NE(result->GetSrcDef(1)->Opcode(), RegisterInput);
      continue;
    }
    EXPECT_EQ(result->Opcode(), cases[i].expected);
    EXPECT_EQ(result->GetSrcDef(1)->Opcode(), RegisterInput);
  }
}

TEST_F(IntegerRewriteTest, ShiftsASharedBaseOnce) {
  ExpectTheBaseShiftedOnce([&](SCInst* inst) { PreSimplifyInst(*compiler, inst); });
}

// The target's rewrite of one instruction runs the opcode's own rewrite first: the shared base is shifted once.
TEST_F(IntegerRewriteTest, TheTargetsRewriteOfAnInstructionRunsItsOpcodesOwn) {
  ExpectTheBaseShiftedOnce([&](SCInst* inst) { SCTargetClassic::SimplifyInst(inst, unit); });
}

TEST_F(IntegerRewriteTest, SharesAShiftedBaseOnlyWithScalingsThatTakeTheShift) {
  // base + scaling(i), shifted left by 2; the last address starts the search.
  struct Case {
    const char* name;
    std::function<SCInst*(IntegerRewriteTest&, SCInst*)> scaling;  // Of the first two addresses.
    std::function<SCInst*(IntegerRewriteTest&, SCInst*)> last;
    bool shared;  // Whether the last address then adds to the shared shift.
  };
  const auto by16 = [](IntegerRewriteTest& f, SCInst* i) { return f.Op(IMul, i, IntLiteral(16)); };
  const Case cases[] = {
      // (i << 30) << 2 is 0, no shift by 32.
      {"shift past 31", by16, [](IntegerRewriteTest& f, SCInst* i) { return f.Op(Shl, i, IntLiteral(30)); }, false},
      {"shifts of their own past 31", [](IntegerRewriteTest& f, SCInst* i) { return f.Op(Shl, i, IntLiteral(30)); },
       by16, true},
      // 24-bit multiplies read 24 bits of the factor: 0x400000 << 2 and 0x300000 << 2 leave them.
      {"unsigned 24 bits", by16, [](IntegerRewriteTest& f, SCInst* i) { return f.Op(UMul24, i, IntLiteral(0x400000)); },
       false},
      {"signed 24 bits", [](IntegerRewriteTest& f, SCInst* i) { return f.Op(IMul24, i, IntLiteral(0x300000)); }, by16,
       true},
      {"24 bits that fit", [](IntegerRewriteTest& f, SCInst* i) { return f.Op(IMul24, i, IntLiteral(0xFFFFF0)); },
       [](IntegerRewriteTest& f, SCInst* i) { return f.Op(UMul24, i, IntLiteral(0x3FFFFF)); }, true},
      // 16 << i is no shift of i.
      {"shift of a literal",
       [](IntegerRewriteTest& f, SCInst* i) {
         return f.WithLiteral(f.Add(Shl, {nullptr, i}), 1, IntLiteral(16));
       },
       by16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntegerRewriteTest& f = *this;
    for (SCInst* const inst : std::vector<SCInst*>(body->Insts().begin(), body->Insts().end())) inst->Remove();
    SCInst* const base = Input(0);
    SCInst* last = nullptr;
    for (u32 i = 1; i <= 3; ++i) {
      SCInst* const scaling = (i < 3 ? c.scaling : c.last)(f, Input(i));
      last = Op(Shl, Add(IAdd, {base, scaling}), IntLiteral(2));
      for (SCInst* const inst : {last, last->GetSrcDef(1), scaling}) inst->mask = ChannelMask(kChannelsX);
      Export(last)->mask = ChannelMask(kChannelsX);
    }
    const std::vector<u32> expected = Results();
    ASSERT_EQ(compiler->Try([&] { PreSimplifyInst(*compiler, last); }), SCError::None);
    EXPECT_EQ(VerifyUnit(unit), "");
    EXPECT_EQ(Results(), expected) << PrintUnit(unit);
    EXPECT_EQ(last->Is(IAdd), c.shared) << PrintUnit(unit);
  }
}

}  // namespace
}  // namespace qor::sc

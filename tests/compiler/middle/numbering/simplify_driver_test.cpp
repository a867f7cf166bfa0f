// What the simplifier does with each instruction that value numbering visits: which rewrites run, and which
// instructions stand for others.
#include "compiler/cfg/binding/binding.h"
#include "tests/compiler/middle/interpreter.h"
#include "tests/compiler/middle/program_fixture.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

using enum IrOp;

// Later passes order sources for the machine and share what the arms of an if compute.
constexpr std::string_view kNumbering = "BuildSsaAndNumberValues";

// Without the option only numbering and the decisions of branches run.
TEST(SimplifyDriver, WithoutValueSimplificationAnIdentityStays) {
  for (const bool simplifies : {true, false}) {
    Program program;
    program.compiler->Options().Set(Option::SimplifyValues, simplifies);
    program.Emit(IAdd, program.R(1), {program.Input(0), IntLiteral(0)});
    program.Output(program.R(1));
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(IAdd), simplifies ? 0u : 1u);
  }
}

// Of two equal products, the output reads the first where the walk may take the second out, or where the second is
// left in place for dead-code elimination, which without value simplification is whatever the limit on removals.
TEST(SimplifyDriver, WithoutValueSimplificationTheLaterOfEqualInstructionsIsLeftToDeadCodeElimination) {
  struct Case {
    bool simplifies;
    i32 removedInsts;
    u32 productsAfterTheWalk;
    i32 removedRedundant;
    bool readsTheFirst;
  };
  const Case cases[] = {
      {true, SCLimits::kUnlimited, 1, 1, true},
      {true, 0, 2, 0, false},
      {false, SCLimits::kUnlimited, 2, 0, true},
      {false, 0, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.simplifies ? "simplifying" : "numbering only") << ", limit "
                                    << c.removedInsts);
    std::array<u32, 2> products{};
    for (const bool isWhole : {false, true}) {
      Program program;
      program.compiler->Options().Set(Option::SimplifyValues, c.simplifies);
      program.compiler->limits.removedInsts = c.removedInsts;
      const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
      SCInst* const first = program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
      program.Emit(IMul, {program.R(3), kChannelsX}, {x, y});
      SCInst* const write = program.Output(program.R(3), kChannelsX);
      ASSERT_TRUE(isWhole ? program.RunMiddleEnd() : program.RunMiddleEnd(kNumbering));
      products[isWhole] = program.Count(IMul);
      if (isWhole) continue;
      EXPECT_EQ(program.unit.numbering.removedRedundant, c.removedRedundant);
      EXPECT_EQ(write->GetSrcDef(1) == first, c.readsTheFirst) << PrintUnit(program.unit);
    }
    EXPECT_EQ(products[0], c.productsAfterTheWalk);
    EXPECT_EQ(products[1], 1u);
  }
}

// Writes that nothing can see go: a texture kill that tests no channel leaves in the walk, and the stores to a
// private array that nothing reads leave with dead-code elimination. A store that a load may read stays.
TEST(SimplifyDriver, WritesThatNothingSeesGo) {
  for (const bool testsAChannel : {false, true}) {
    Program program;
    const ChannelMask tested = testsAChannel ? ChannelMask(kChannelsX) : ChannelMask::None();
    program.build.Emit(TexKill, {program.build.Symbol(RegType::Kill, 0), tested}, {program.Input(0)});
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    EXPECT_EQ(program.Count(TexKill), testsAChannel ? 1u : 0u);
  }
  for (const bool isRead : {false, true}) {
    Program program;
    SCIlSymbol* const array = program.build.Symbol(RegType::Array, 0);
    program.build.Emit(StoreArray, array, {program.Input(0), IntLiteral(1)});
    program.Emit(LoadArray, program.R(4), {array, {program.Input(1), kXXXX}});
    if (isRead) program.Output(program.R(4));
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(StoreArray), isRead ? 1u : 0u);
  }
}

// Constants come first, the one of the lower number first of all.
TEST(SimplifyDriver, ACommutativeInstructionReadsItsConstantsFirst) {
  Program program;
  program.Emit(IAdd, program.R(1), {program.Input(0), IntLiteral(3)});
  program.Output(program.R(1));
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  const SCInst* const sum = FirstInst(program.unit, IAdd);
  ASSERT_TRUE(sum);
  EXPECT_TRUE(sum->GetSrcDef(1)->IsLiteral());
  EXPECT_FALSE(sum->GetSrcDef(2)->IsLiteral());
}

// Neither arm dominates the other, so each keeps its own computation.
TEST(SimplifyDriver, EqualInstructionsOfSiblingArmsAreBothKept) {
  Program program;
  const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
  program.If(SCIlSource(program.Input(2), kXXXX));
  program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
  program.build.OpenElse();
  program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
  program.build.CloseIf();
  program.Output(program.R(2), kChannelsX);
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(program.Count(IMul), 2u);

  // In one block the second is the first.
  Program straight;
  const SCIlSource a(straight.Input(0), kXXXX), b(straight.Input(1), kXXXX);
  straight.Emit(IMul, {straight.R(2), kChannelsX}, {a, b});
  straight.Emit(IMul, {straight.R(3), kChannelsX}, {a, b});
  straight.Output(straight.R(2), kChannelsX);
  straight.Output(straight.R(3), kChannelsX);
  ASSERT_TRUE(straight.RunMiddleEnd(kNumbering));
  EXPECT_EQ(straight.Count(IMul), 1u);
}

// Only the channels that an instruction writes are compared: r3.x = x * y is r2.xy = x * y, which holds the value in
// x and another in y, but r3.xy is not r2.x, which holds nothing in y.
TEST(SimplifyDriver, AnEarlierInstructionStandsForOneThatWritesFewerChannels) {
  for (const bool isLaterWider : {false, true}) {
    Program program;
    program.compiler->limits.rewrites = 0;  // Nor is r3 made a move of r2.
    const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
    program.Emit(IMul, {program.R(2), isLaterWider ? kChannelsX : kChannelsXY}, {x, y});
    program.Emit(IMul, {program.R(3), isLaterWider ? kChannelsXY : kChannelsX}, {x, y});
    program.Output(program.R(2), kChannelsX);
    program.Output(program.R(3), kChannelsX);
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    EXPECT_EQ(program.Count(IMul), isLaterWider ? 2u : 1u) << isLaterWider;
  }
}

// An output write has an effect of its own, whatever it writes.
TEST(SimplifyDriver, EqualOutputWritesAreBothKept) {
  Program program;
  program.Output(program.Input(0));
  program.Output(program.Input(0));
  ASSERT_TRUE(program.RunMiddleEnd());
  EXPECT_EQ(program.Count(Export), 2u);
}

// With no rewrite allowed, a value that an earlier instruction holds is not taken from it by a move.
TEST(SimplifyDriver, TheRewriteLimitStopsTheReuseOfValues) {
  for (const i32 limit : {0, 0x7FFFFFFF}) {
    Program program;
    program.compiler->limits.rewrites = limit;
    const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
    program.Emit(IMul, {program.R(2), kChannelsX}, {x, y});
    program.Emit(IMul, {program.R(3), kAllChannels}, {x, y});
    program.Output(program.R(2), kChannelsX);
    program.Output(program.R(3));
    ASSERT_TRUE(program.RunMiddleEnd());
    EXPECT_EQ(program.Count(IMul), limit == 0 ? 2u : 1u) << limit;
  }
}

u32 CountPhis(const SCShaderUnit& unit) {
  u32 phis = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) phis += inst->IsPhi();
  }
  return phis;
}

// r14.x = x * y behind r12.x = x * y (one merge), r13.xyzw = x * y behind them (one reuse, from r12.x into every
// channel), and r15, a copy of an input, copied into itself in the arm of an if (two forwarded moves), so that the
// footer's phi of r15 finds one definition on both edges.
void BuildRemovals(Program& program) {
  const SCIlSource x(program.Input(0), kXXXX), y(program.Input(1), kXXXX);
  program.Emit(IMul, {program.R(12), kChannelsX}, {x, y});
  program.Emit(IMul, {program.R(14), kChannelsX}, {x, y});
  program.Emit(IMul, {program.R(13), kAllChannels}, {x, y});
  program.Emit(Mov, program.R(15), {program.Input(3)});
  program.If(SCIlSource(program.Input(2), kXXXX));
  program.Emit(Mov, program.R(15), {program.R(15)});
  program.build.CloseIf();
  program.Output(program.R(15));
  program.Output(program.R(12), kChannelsX);
  program.Output(program.R(14), kChannelsX);
  program.Output(program.R(13));
}

// What the walk takes out and reuses, each kind on its own count, and the limits that stop each.
TEST(SimplifyDriver, TheWalkCountsWhatItRemovesAndReusesAgainstItsLimits) {
  struct Case {
    const char* name;
    i32 removedInsts, reusedValues;
    u32 muls, phis;
    SCNumberingCounts counts;
  };
  constexpr i32 kAny = SCLimits::kUnlimited;
  const Case cases[] = {
      {"unlimited",
       kAny,
       kAny,
       1,
       0,
       {.removedRedundant = 2, .removedPhis = 1, .forwardedMoves = 2, .widenedOrReused = 1, .reusedSwizzled = 1}},
      {"no reuse", kAny, 0, 2, 0, {.removedRedundant = 2, .removedPhis = 1, .forwardedMoves = 2}},
      {"no removal", 0, kAny, 3, 1, {.forwardedMoves = 2}},
      {"one removal", 1, kAny, 2, 1, {.removedRedundant = 1, .forwardedMoves = 2}},
  };
  for (const Case& c : cases) {
    Program program;
    program.compiler->limits.removedInsts = c.removedInsts;
    program.compiler->limits.reusedValues = c.reusedValues;
    BuildRemovals(program);
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering)) << c.name;
    const SCNumberingCounts& counts = program.unit.numbering;
    EXPECT_EQ(program.Count(IMul), c.muls) << c.name;
    EXPECT_EQ(CountPhis(program.unit), c.phis) << c.name;
    EXPECT_EQ(counts.removedRedundant, c.counts.removedRedundant) << c.name;
    EXPECT_EQ(counts.removedPhis, c.counts.removedPhis) << c.name;
    EXPECT_EQ(counts.forwardedMoves, c.counts.forwardedMoves) << c.name;
    EXPECT_EQ(counts.widenedOrReused, c.counts.widenedOrReused) << c.name;
    EXPECT_EQ(counts.reusedInPlace, c.counts.reusedInPlace) << c.name;
    EXPECT_EQ(counts.reusedSwizzled, c.counts.reusedSwizzled) << c.name;
  }
}

// A source that reads past a move that is no plain copy, here one that swaps channels, is counted once for each
// source.
TEST(SimplifyDriver, TheWalkCountsTheSourcesThatReadPastAMove) {
  Program program;
  program.Emit(Mov, program.R(1), {{program.Input(0), Swizzle(kY, kX, kZ, kW)}});
  program.Emit(IAdd, program.R(2), {program.R(1), program.R(1)});
  program.Output(program.R(2));
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(program.unit.numbering.propagatedSrcs, 2);
  EXPECT_EQ(program.unit.numbering.forwardedMoves, 0);
}

// A move is forwarded, or not, as it reads before its sources are followed: a swap of a swap reads its value in
// place only once it reads past the first swap, and is then no move to forward, though it computes the value itself.
TEST(SimplifyDriver, AMoveIsForwardedAsItReadsBeforeItsSourcesAreFollowed) {
  Program program;
  const Swizzle swap(kY, kX, kZ, kW);
  program.Emit(IAdd, program.R(0), {program.Input(0), program.Input(1)});
  program.Emit(Mov, program.R(1), {{program.R(0), swap}});
  program.Emit(Mov, program.R(2), {{program.R(1), swap}});
  program.Output(program.R(2));
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(program.unit.numbering.forwardedMoves, 0) << PrintUnit(program.unit);
  EXPECT_EQ(program.unit.numbering.propagatedSrcs, 1) << PrintUnit(program.unit);
}

// r2 = `read` + r3, through numbering: the one addition, and the place of its source that is not r3 (the addition
// commutes, and may read its sources in either order); no addition when there is not exactly one.
std::pair<SCInst*, u32> NumberedAddition(Program& program, const SCIlSource& read) {
  const SCInst* const other = program.Input(3)->GetFirstDef();
  program.Emit(FAdd, program.R(2), {read, program.R(3)});
  program.Output(program.R(2));
  EXPECT_TRUE(program.RunMiddleEnd(kNumbering));
  const std::vector<SCInst*> adds = program.Find(FAdd);
  EXPECT_EQ(adds.size(), 1u) << PrintUnit(program.unit);
  if (adds.size() != 1) return {nullptr, 0};
  return {adds[0], adds[0]->GetSrcDef(1) == other ? 2u : 1u};
}

// A float addition reads r1 = mov y through modifiers: it reads y with the modifiers of both, an absolute value
// hiding the negation inside it, so that -(|y|) stays negated. A move that clamps, or that reads a stage input, is
// read as it stands.
TEST(SimplifyDriver, ASourceReadsPastAMoveWithTheModifiersOfBoth) {
  struct Modifiers {
    bool abs = false;
    bool neg = false;
  };
  struct Case {
    const char* name;
    Modifiers move, reader;
    bool isPast;
    Modifiers read;  // Where it reads y.
  };
  const Case cases[] = {
      {"-(|y|)", {.abs = true}, {.neg = true}, true, {.abs = true, .neg = true}},
      {"|-y|", {.neg = true}, {.abs = true}, true, {.abs = true}},
      {"-(-y)", {.neg = true}, {.neg = true}, true, {}},
      {"-|y|", {.abs = true, .neg = true}, {}, true, {.abs = true, .neg = true}},
      {"||y||", {.abs = true}, {.abs = true}, true, {.abs = true}},
      {"-(-|y|)", {.abs = true, .neg = true}, {.neg = true}, true, {.abs = true}},
      {"clamped", {}, {.neg = true}, false, {}},
      {"a stage input", {.neg = true}, {.neg = true}, false, {}},
      {"a constant register", {.neg = true}, {.neg = true}, false, {}},
      {"an integer constant register", {.neg = true}, {.neg = true}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view name = c.name;
    const bool isStageInput = name == "a stage input";
    Program program(isStageInput ? SCStage::Pixel : SCStage::Compute);
    SCIlSource y(program.Input(0));
    if (isStageInput) y = SCIlSource(program.build.Symbol(RegType::In, 0));
    if (name == "a constant register") y = SCIlSource(program.build.Symbol(RegType::FloatConst, 0));
    if (name == "an integer constant register") y = SCIlSource(program.build.Symbol(RegType::IntConst, 0));
    y.abs = c.move.abs;
    y.neg = c.move.neg;
    SCIlDest moved(program.R(1));
    moved.clamp = name == "clamped";
    const SCInst* const move = program.Emit(Mov, moved, {y});
    SCIlSource read(program.R(1));
    read.abs = c.reader.abs;
    read.neg = c.reader.neg;
    const auto [add, k] = NumberedAddition(program, read);
    ASSERT_TRUE(add);
    const SCInst* const def = add->GetSrcDef(k);
    ASSERT_TRUE(def) << PrintUnit(program.unit);
    EXPECT_EQ(def != move, c.isPast) << PrintUnit(program.unit);
    if (!c.isPast) continue;
    EXPECT_EQ(add->Operand(k).abs, c.read.abs) << PrintUnit(program.unit);
    EXPECT_EQ(add->Operand(k).neg, c.read.neg) << PrintUnit(program.unit);
    EXPECT_EQ(program.unit.numbering.propagatedSrcs, 1) << PrintUnit(program.unit);
  }
}

// r1 = |y| and then r1.x = -z over it: an addition that reads r1.x reads -z in place, the second move writing the
// channel read; one that reads r1.y reads past the first move, which wrote that channel, to |y|.
TEST(SimplifyDriver, ASourceReadsPastAMoveThatWritesOnlySomeChannelsWhereItWritesThoseRead) {
  for (const u32 channel : {kX, kY}) {
    SCOPED_TRACE(channel == kX ? "the channel written" : "a channel kept");
    Program program;
    SCIlSource y(program.Input(0));
    y.abs = true;
    const SCInst* const whole = program.Emit(Mov, program.R(1), {y});
    const SCInst* const part = program.Emit(Mov, {program.R(1), kChannelsX}, {SCIlSource(program.Input(4)).Negated()});
    const auto [add, k] = NumberedAddition(program, {program.R(1), Swizzle::Replicate(channel)});
    ASSERT_TRUE(add);
    const SCInst* const def = add->GetSrcDef(k);
    ASSERT_TRUE(def) << PrintUnit(program.unit);
    EXPECT_NE(def, part) << PrintUnit(program.unit);
    if (channel == kX) {
      EXPECT_NE(def, whole) << PrintUnit(program.unit);
      EXPECT_TRUE(add->GetSrcNeg(k)) << PrintUnit(program.unit);
      EXPECT_EQ(program.unit.numbering.propagatedSrcs, 1) << PrintUnit(program.unit);
    } else {
      EXPECT_TRUE(add->GetSrcAbs(k)) << PrintUnit(program.unit);
    }
  }
}

// r1 = -t[aL]; r2 = r3 + -r1: the addition reads t[aL] in place where it stands in the block of the move, under the
// same loop counter, and reads the move in an arm of an if after it.
TEST(SimplifyDriver, ARegisterThatTheLoopCounterIndexesIsReadPastAMoveOnlyInItsBlock) {
  for (const bool isSameBlock : {true, false}) {
    SCOPED_TRACE(isSameBlock ? "same block" : "in an arm");
    Program program;
    SCIlSymbol* const indexed = program.build.Symbol(RegType::TempLoopIndexed, 0);
    const SCInst* const value = program.Emit(Mov, indexed, {program.Input(0)});
    const SCInst* const move = program.Emit(Mov, program.R(1), {SCIlSource(indexed).Negated()});
    program.Emit(Mov, program.R(2), {program.Input(3)});
    if (!isSameBlock) program.If(program.Input(4));
    program.Emit(FAdd, program.R(2), {SCIlSource(program.R(1)).Negated(), program.R(3)});
    if (!isSameBlock) program.build.CloseIf();
    program.Output(program.R(2));
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    const std::vector<SCInst*> adds = program.Find(FAdd);
    ASSERT_EQ(adds.size(), 1u) << PrintUnit(program.unit);
    const u32 k = adds[0]->GetSrcDef(1)->Is(RegisterInput) ? 2 : 1;
    EXPECT_EQ(adds[0]->GetSrcDef(k), isSameBlock ? value : move) << PrintUnit(program.unit);
    EXPECT_EQ(adds[0]->Operand(k).neg, !isSameBlock) << PrintUnit(program.unit);
  }
}

// What the limits keep, later passes take as it stands: the program computes the same at every limit.
TEST(SimplifyDriver, WhatTheLimitsKeepComputesTheSame) {
  const auto input = [](u32 number, u32 channel) { return number * 10 + channel + 3; };
  std::vector<u32> expected;
  for (const i32 limit : {SCLimits::kUnlimited, 0, 1}) {
    Program program;
    program.compiler->limits.removedInsts = program.compiler->limits.reusedValues = limit;
    BuildRemovals(program);
    ASSERT_TRUE(program.RunMiddleEnd()) << limit;
    const std::vector<u32> results = Interpreter(input).Run(program.unit);
    if (expected.empty()) expected = results;
    EXPECT_EQ(results, expected) << limit;
  }
  EXPECT_EQ(expected.size(), 10u);
}

// The else edge of an if whose test is known is never taken, so the footer's phi has only the arm's definition. It
// goes even when the removal limit is spent: the edge goes later, and would leave the phi reading nothing.
TEST(SimplifyDriver, APhiWithOnlyOneTakenEdgeTakesItsDefinition) {
  for (const i32 limit : {SCLimits::kUnlimited, 0}) {
    Program program;
    program.compiler->limits.removedInsts = limit;
    program.Emit(Mov, program.R(15), {program.Input(3)});
    program.If(SCIlSource(IntLiteral(1)));
    program.Emit(IMul, program.R(15), {program.Input(0), program.Input(1)});
    program.build.CloseIf();
    program.Output(program.R(15));
    ASSERT_TRUE(program.RunMiddleEnd()) << limit;
    EXPECT_EQ(CountPhis(program.unit), 0u) << limit;
    EXPECT_EQ(program.unit.numbering.removedPhis, 1) << limit;
    const SCInst* const write = FirstInst(program.unit, Export);
    ASSERT_TRUE(write);
    EXPECT_TRUE(write->GetSrcDef(1)->Is(IMul)) << limit;
  }
}

// r2.xy = dot(a, b) behind a write of r2 that leaves z and w, or only z, with that value already: the later write
// takes those channels over, and drops what r2 held before once it writes all four. Only an operation of one value
// for every channel does.
TEST(SimplifyDriver, AWriteTakesOverTheChannelsThatHoldItsValueAlready) {
  struct Case {
    const char* name;
    IrOp op;
    ChannelSet first;  // What the earlier write of r2 gives the value.
    bool isSameValue;
    i32 reusedValues;
    ChannelSet written;
    i32 widened;
  };
  constexpr i32 kAny = SCLimits::kUnlimited;
  const Case cases[] = {
      {"z and w", Dot4Legacy, ChannelSet::Of(kZ, kW), true, kAny, kAllChannels, 3},
      {"z only", Dot4Legacy, ChannelSet::Of(kZ), true, kAny, ChannelSet::Of(kX, kY, kZ), 1},
      {"another value", Dot4Legacy, ChannelSet::Of(kZ, kW), false, kAny, kChannelsXY, 0},
      {"no reuse", Dot4Legacy, ChannelSet::Of(kZ, kW), true, 0, kChannelsXY, 0},
      {"one value per channel", FMulLegacy, ChannelSet::Of(kZ, kW), true, kAny, kChannelsXY, 0},
  };
  const auto build = [](Program& program, const Case& c) {
    const SCIlSource a(program.Input(0), kXXXX), b(program.Input(1), kXXXX);
    program.Input(2);
    program.Emit(c.op, {program.R(2), c.first}, {a, c.isSameValue ? b : SCIlSource(program.Input(3), kXXXX)});
    SCInst* const later = program.Emit(c.op, {program.R(2), kChannelsXY}, {a, b});
    program.Output(program.R(2));
    return later;
  };
  const auto input = [](u32 number, u32 channel) { return FloatBits(float(number * 4 + channel) - 6.5f); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program(SCStage::Compute, 5);
    program.compiler->limits.reusedValues = c.reusedValues;
    // The later write stays as it is written, and is not made a move of the earlier one.
    program.compiler->limits.rewrites = 0;
    SCInst* const later = build(program, c);
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    ASSERT_TRUE(later->IsLive()) << PrintUnit(program.unit);
    EXPECT_EQ(later->WrittenChannels(), c.written) << PrintUnit(program.unit);
    EXPECT_EQ(later->HasExtraSrc(), c.written != kAllChannels);
    EXPECT_EQ(program.unit.numbering.widenedOrReused, c.widened);

    // The whole middle end computes the same as the program does without widening.
    std::vector<std::vector<u32>> results;
    for (const i32 reusedValues : {c.reusedValues, 0}) {
      Program whole(SCStage::Compute, 5);
      whole.compiler->limits.reusedValues = reusedValues;
      build(whole, c);
      ASSERT_TRUE(whole.RunMiddleEnd());
      results.push_back(Interpreter(input).Run(whole.unit));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].size(), 4u);
  }
}

// Writes through index registers, as the translation makes them: an index load, a move into the output that it
// chooses, and the new values of the outputs that the move may reach, read behind it.
class IndexedOutputs {
 public:
  static constexpr std::array<i32, 2> kOutputs = {1, 2};

  explicit IndexedOutputs(Program& program) : program_(program) {
    for (const i32 number : kOutputs) program.Input(number);
  }

  SCIlSymbol* Load(const SCIlSource& index) {
    SCIlSymbol* const access = program_.build.Symbol(RegType::InputIndexed, i32(++loads_));
    program_.build.Emit(SecondaryResult, access, {program_.build.ComputeScalar(Mov, {index})})->SecondaryResult() = {
        .isIntegerIndex = true, .isScalarIndex = true};
    return access;
  }

  SCInst* Write(SCIlSymbol* access, const SCIlSource& value, ChannelSet channels) {
    SCInst* const write = program_.build.Emit(Mov, {outputs_, channels}, {value, access});
    for (u32 k = 0; k < kOutputs.size(); ++k) {
      lastReaders_[k] = program_.Emit(SecondaryResult, {program_.R(kOutputs[k]), channels}, {outputs_});
      lastReaders_[k]->indexBase = u32(kOutputs[k]);
    }
    return write;
  }

  // The new value of each output behind the last write.
  const SCInst* LastReader(u32 k) const { return lastReaders_[k]; }

  void Finish() {
    for (const i32 number : kOutputs) program_.Output(program_.R(number));
  }

  u32 CountWrites() const {
    return Count([](const SCInst* inst) { return inst->IsIndexedOutputWrite(); });
  }
  u32 CountLoads() const {
    return Count(
        [](const SCInst* inst) { return inst->Is(SecondaryResult) && inst->DstType() == RegType::InputIndexed; });
  }

 private:
  template <typename Predicate>
  u32 Count(Predicate predicate) const {
    u32 count = 0;
    for (const SCBlock* const block : program_.unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) count += predicate(inst);
    }
    return count;
  }

  Program& program_;
  SCIlSymbol* outputs_ = program_.build.Symbol(RegType::OutputIndexed);
  std::array<SCInst*, kOutputs.size()> lastReaders_{};
  u32 loads_ = 0;
};

// A second write of a value through one index load writes nothing new, unless it writes channels that the first left,
// even where an output it may reach was written as a register between (the outputs behind it keep that value),
// or the outputs may have changed between: through another load of the index, in an arm of an if, or in the rounds
// of a loop.
// Without value simplification the second stays where it is, and the readers behind it read the first.
TEST(SimplifyDriver, ARepeatedWriteThroughAnIndexLoadGoesWhereTheOutputsHoldTheFirst) {
  enum class Between { Nothing, Output, OtherLoad, Arm, Loop };
  struct Case {
    const char* name;
    ChannelSet first, second;
    Between between;
    bool simplifies;
    bool isRemoved;
  };
  const Case cases[] = {
      {"fewer channels", kChannelsXY, kChannelsX, Between::Nothing, true, true},
      {"more channels", kChannelsX, kChannelsXY, Between::Nothing, true, false},
      {"an output written as a register", kChannelsXY, kChannelsXY, Between::Output, true, true},
      {"a write through another load", kChannelsXY, kChannelsXY, Between::OtherLoad, true, false},
      {"a write in an arm", kChannelsXY, kChannelsXY, Between::Arm, true, false},
      {"in a loop", kChannelsXY, kChannelsXY, Between::Loop, true, false},
      {"numbering only", kChannelsXY, kChannelsX, Between::Nothing, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    program.compiler->Options().Set(Option::SimplifyValues, c.simplifies);
    IndexedOutputs outputs(program);
    const SCIlSource value(program.Input(0)), index(program.Input(3), kXXXX);
    SCIlSymbol* const access = outputs.Load(index);
    SCInst* const first = outputs.Write(access, value, c.first);
    if (c.between == Between::Output) program.Emit(Mov, program.R(1), {SCIlSource(program.Input(4))});
    if (c.between == Between::OtherLoad) outputs.Write(outputs.Load(index), SCIlSource(program.Input(4)), c.first);
    if (c.between == Between::Arm) {
      program.If(SCIlSource(program.Input(5), kXXXX));
      outputs.Write(access, SCIlSource(program.Input(4)), c.first);
      program.build.CloseIf();
    }
    if (c.between == Between::Loop) {
      program.build.OpenLoop(SCLoopHeaderBlock::NewRepeat(program.unit, nullptr, 2));
      outputs.Write(access, value, c.second);
      outputs.Write(access, SCIlSource(program.Input(4)), c.first);
      program.build.CloseLoop();
    } else {
      outputs.Write(access, value, c.second);
    }
    outputs.Finish();
    const u32 written = outputs.CountWrites();
    ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
    EXPECT_EQ(outputs.CountWrites(), written - c.isRemoved) << PrintUnit(program.unit);
    EXPECT_EQ(program.unit.numbering.removedRedundant, i32(c.isRemoved));
    // Index loads never stand for one another, even of one index.
    EXPECT_EQ(outputs.CountLoads(), c.between == Between::OtherLoad ? 2u : 1u);
    const bool readsTheFirst = c.between <= Between::Output && c.first == kChannelsXY;
    for (u32 k = 0; k < IndexedOutputs::kOutputs.size(); ++k) {
      EXPECT_EQ(outputs.LastReader(k)->GetSrcDef(1) == first, readsTheFirst) << PrintUnit(program.unit);
    }
    if (c.between == Between::Output) {
      const SCInst* const kept = outputs.LastReader(0)->GetExtraSrcDef();
      EXPECT_TRUE(kept->Is(RegisterInput) && kept->RegisterInput().number == 4) << PrintUnit(program.unit);
    }
  }
}

// Where the indices are known, a write to another output between the two leaves the first in place, and one to the
// same output does not. Either way the program computes what it did.
TEST(SimplifyDriver, ARepeatedWriteThroughAKnownIndexGoesWhereOnlyOtherOutputsWereWrittenBetween) {
  for (const u32 between : {1u, 2u}) {
    SCOPED_TRACE(between);
    std::vector<u32> results;
    for (const bool isWhole : {false, true}) {
      Program program;
      IndexedOutputs outputs(program);
      const SCIlSource value(program.Input(0)), other(program.Input(4));
      SCIlSymbol* const access = outputs.Load(IntLiteral(2));
      outputs.Write(access, value, kChannelsXY);
      outputs.Write(outputs.Load(IntLiteral(between)), other, kChannelsXY);
      outputs.Write(access, value, kChannelsX);
      outputs.Finish();
      const u32 written = outputs.CountWrites();
      ASSERT_TRUE(isWhole ? program.RunMiddleEnd() : program.RunMiddleEnd(kNumbering));
      if (!isWhole) {
        EXPECT_EQ(outputs.CountWrites(), written - (between != 2)) << PrintUnit(program.unit);
        continue;
      }
      results = Interpreter([](u32 number, u32 channel) { return number * 4 + channel; }).Run(program.unit);
    }
    // Output 1, then output 2: what the write between put there, or what was there before.
    const std::vector<u32> expected =
        between == 1 ? std::vector<u32>{16, 17, 6, 7, 0, 1, 10, 11} : std::vector<u32>{4, 5, 6, 7, 0, 17, 10, 11};
    EXPECT_EQ(results, expected);
  }
}

// An index that its load reads through a modifier is what the modifier makes of the constant: |1| names output 1,
// so a repeated write to output 2 around it goes.
TEST(SimplifyDriver, AKnownIndexReadThroughAModifierIsTheModifiedConstant) {
  Program program;
  IndexedOutputs outputs(program);
  const SCIlSource value(program.Input(0)), other(program.Input(4));
  SCIlSymbol* const access = outputs.Load(IntLiteral(2));
  outputs.Write(access, value, kChannelsXY);
  SCIlSymbol* const between = outputs.Load(IntLiteral(1));
  u32 modified = 0;
  for (SCInst* const inst : program.build.currentBlock->Insts()) {
    if (!inst->Is(SecondaryResult) || inst->GetDstSymbol() != between) continue;
    inst->Operand(1).abs = true;
    ++modified;
  }
  ASSERT_EQ(modified, 1u);
  outputs.Write(between, other, kChannelsXY);
  outputs.Write(access, value, kChannelsX);
  outputs.Finish();
  const u32 written = outputs.CountWrites();
  ASSERT_TRUE(program.RunMiddleEnd(kNumbering));
  EXPECT_EQ(outputs.CountWrites(), written - 1) << PrintUnit(program.unit);
}

}  // namespace
}  // namespace qor::sc

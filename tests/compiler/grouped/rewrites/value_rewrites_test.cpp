// The single-value rewrites of the earlier generations' optimiser: each keeps what the program computes, and does its
// rewrite where a program needs it.
#include "compiler/grouped/rewrites/value_rewrites.h"
#include "compiler/middle/blocks/if_conversion_rewrites.h"
#include "compiler/middle/simplify/register_writes.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

// Builds small programs out of instructions, applies one rewrite to an instruction in place, and
// checks both its new shape and the values the program then yields. Where a test compares
// outcomes, it either records the interpreter's results before the rewrite, because afterwards the
// old form is gone, or runs the rewritten unit on chosen register values against a computed
// answer. Tests of refusals instead check that the opcode, the channels or the liveness stayed as
// they were. Options are set per test, since some rewrites depend on them.
constexpr u32 kOne = 0x3F800000, kMinusOne = 0xBF800000, kMinusZero = 0x80000000;

class ValueRewrites : public GroupedFixture {
 protected:
  // The exports on one machine whose input registers hold these values in every channel.
  std::vector<u32> RunWith(std::vector<u32> inputs) {
    // The channel is ignored, so swizzles on an input do not alter its value here. A program that
    // reads a register past the end of the list makes at() throw instead of reading a stray value.
    Interpreter interpreter([&](u32 number, u32) { return inputs.at(number); });
    return interpreter.Run(unit);
  }

  void ExpectWellFormed() { EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit); }
};

// ---- Conditions and phis

TEST_F(ValueRewrites, ConditionsBecomeComparesThatDecideAsTheBranchDid) {
  // The same bits are read as floats and as integers, so each pattern matters in both views: 1 is
  // also the smallest denormal, 0xFFFFFFFF is minus one or a NaN, and 0x7FFFFFFF is the largest
  // signed integer or a NaN.
  constexpr u32 kValues[] = {0, kMinusZero, kOne, kMinusOne, kQuietNaN, 1, 0xFFFFFFFF, 0x7FFFFFFF};
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  std::vector<Condition> conditions;
  // Walking the codes relies on the conditions being numbered from zero without gaps, with None
  // after the last real one. A condition added before None is covered without a change here.
  for (u32 code = 0; code < u32(Condition::None); ++code) {
    const Condition condition = Condition(code);
    conditions.push_back(condition);
    // a is read negated, so that each operand must keep its own modifiers across an exchange.
    SCInst* const test = Add(IrOp::IfCompare, {a, b});
    test->Operand(1).neg = true;
    test->SetSwizzle(2, kYYYY);
    test->Branch().condition = condition;
    RebuildConditionAsCompare(test);
    body->AppendInst(test);
    EXPECT_EQ(test->WrittenChannels(), kChannelsX);
    Export(test);
  }
  ExpectWellFormed();
  for (const u32 x : kValues) {
    for (const u32 y : kValues) {
      const std::vector<u32> results = RunWith({x, y});
      // The negate modifier flips the sign bit whatever the condition's type, so the expected
      // value does too: 0x3F800000 turns into 0xBF800000, and an input of 0 reaches an integer
      // compare as 0x80000000, which is not zero.
      const u32 negated = x ^ kMinusZero;
      for (u32 i = 0; i < conditions.size(); ++i) {
        // Exports were made in the order of the conditions, so result i belongs to condition i.
        // Any nonzero result counts as true.
        EXPECT_EQ(results[i] != 0, EvaluateCompare(conditions[i], negated, y))
            << "condition " << i << " of " << x << " and " << y;
      }
    }
  }
}

TEST_F(ValueRewrites, AnIfThatTestsOneValueComparesItWithZero) {
  SCInst* const a = Input(0);
  SCInst* const test = Add(IrOp::IfTest, {a});
  test->Branch().condition = Condition::Zero;
  RebuildConditionAsCompare(test);
  body->AppendInst(test);
  Export(test);
  ExpectWellFormed();
  EXPECT_TRUE(test->Is(IrOp::IEq));
  EXPECT_NE(RunWith({0})[0], 0u);
  // The compare is on integers, so minus zero, with its sign bit set, differs from zero although
  // the two are equal as floats.
  EXPECT_EQ(RunWith({kMinusZero})[0], 0u);
}

TEST_F(ValueRewrites, PhisBecomeSelectsOrMovesOfTheChosenArm) {
  struct Case {
    const char* name;
    std::optional<LiteralComponent> literal;  // Else the condition is input 2.
    bool integer;
    IrOp op;
    bool first;  // A literal's choice.
  };
  const Case cases[] = {
      {"literal one", FloatLiteral(1.0f), false, IrOp::Mov, true},
      {"literal minus zero", LiteralComponent{LiteralKind::Float, kMinusZero}, false, IrOp::Mov, false},
      {"integer sign bit", IntLiteral(kMinusZero), true, IrOp::Mov, true},
      {"integer zero", IntLiteral(0), true, IrOp::Mov, false},
      {"float value", std::nullopt, false, IrOp::FSelectEq, false},
      {"integer value", std::nullopt, true, IrOp::Select, false},
  };
  for (const Case& c : cases) {
    SCInst* const first = Input(0);
    SCInst* const second = Input(1);
    SCInst* condition = Input(2);
    if (c.literal) {
      // A literal is obtained through a throwaway move that reads it: the move is removed once its
      // source definition is in hand, so that only the literal stays behind for the rewrite.
      SCInst* const reader = WithLiteral(Add(IrOp::Mov), 1, *c.literal);
      condition = reader->GetSrcDef(1);
      reader->Remove();
    }
    SCInst* const phi = Add(IrOp::Phi, {first, second});
    phi->numSrcs = 2;
    // The flag is set beforehand to show that turning the phi into another opcode does not drop
    // it.
    phi->Set(InstFlag::Needed);
    SCInst* const write = Export(phi);
    PhiToSelect(phi, condition, kXXXX, c.integer);
    // The export already reads the phi, so the rewritten instruction has to stand ahead of it; a
    // definition placed after its reader would not be well formed.
    body->InsertBefore(write, phi);
    ExpectWellFormed();
    EXPECT_TRUE(phi->Is(c.op)) << c.name << "\n" << PrintUnit(unit);
    EXPECT_TRUE(phi->Has(InstFlag::Needed)) << c.name;
    EXPECT_EQ(phi->GetUseCount(), 1u) << c.name;
    for (const u32 selector : {0u, kOne, kMinusZero, kQuietNaN, 7u}) {
      const std::vector<u32> results = RunWith({11, 22, selector});
      // An integer condition takes the first arm for any set bit, a float one ignores the sign.
      // Selector 0x80000000 therefore gives 11 as an integer but 22 as a float, while a NaN and
      // the denormal 7 give 11 in both.
      const bool takesFirst = c.literal ? c.first : (c.integer ? selector != 0 : (selector & 0x7FFFFFFF) != 0);
      EXPECT_EQ(results.back(), takesFirst ? 11u : 22u) << c.name << " with " << selector;
    }
    // With the export gone, the next case's own export is again the last result, which is the one
    // read above.
    write->Remove();
  }
}

// ---- Writes of one register

TEST_F(ValueRewrites, ADoubledAddBecomesAScaledMove) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const x = Input(0);
  SCInst* const sum = Add(IrOp::FAdd, {x, x});
  Export(sum);
  const std::vector<u32> expected = Results();
  EXPECT_EQ(FoldDoubledAdd(sum), sum);
  ExpectWellFormed();
  EXPECT_TRUE(sum->Is(IrOp::Mov));
  // A scale of 1 stands for one doubling: 3.0 + 3.0 becomes a move of 3.0 whose output is doubled
  // to 6.0. The two reads of x shrink to one.
  EXPECT_EQ(sum->outputScale, 1);
  EXPECT_EQ(x->GetUseCount(), 1u);
  EXPECT_EQ(Results(), expected);
}

TEST_F(ValueRewrites, OnlyAnAddOfOneReadTwiceIsFolded) {
  compiler->Options().Set(Option::NonIeeeMath);
  SCInst* const x = Input(0);
  // Each change breaks one condition of the fold. With the second read negated the sum is x - x,
  // not 2x; with it swizzled, channel x adds x and y; at scale 3 there is no further doubling to
  // be had; and a needed instruction is left as it is.
  const auto negated = [](SCInst* sum) { sum->Operand(2).neg = true; };
  const auto swizzled = [](SCInst* sum) { sum->SetSwizzle(2, Swizzle(1, 0, 2, 3)); };
  const auto atTopScale = [](SCInst* sum) { sum->outputScale = 3; };
  const auto needed = [](SCInst* sum) { sum->Set(InstFlag::Needed); };
  // The unary plus turns each captureless lambda into a plain function pointer, which gives the
  // list a single element type. A new add per round keeps the changes from piling up.
  for (void (*change)(SCInst*) : {+negated, +swizzled, +atTopScale, +needed}) {
    SCInst* const sum = Add(IrOp::FAdd, {x, x});
    change(sum);
    FoldDoubledAdd(sum);
    EXPECT_TRUE(sum->Is(IrOp::FAdd)) << PrintInst(sum);
  }
  compiler->Options().Clear(Option::NonIeeeMath);
  // This add is otherwise foldable, so the cleared option alone is what holds the fold back.
  SCInst* const strict = Add(IrOp::FAdd, {x, x});
  FoldDoubledAdd(strict);
  EXPECT_TRUE(strict->Is(IrOp::FAdd));
}

// The option that allows the merge is valid for no generation, so the writes stay apart.
TEST_F(ValueRewrites, FixedRegisterWritesStayApartWithoutTheirOption) {
  compiler->Options().Set(Option::SplitFixedRegisterW);
  // The premise is asserted first: setting the option does not enable it, and the checks below
  // mean something only while that holds.
  ASSERT_FALSE(compiler->IsOptionEnabled(Option::SplitFixedRegisterW));
  SCInst* const value = Input(0);
  SCInst* writes[2];
  for (const u32 channel : {kX, kY}) {
    SCInst* const move = writes[channel] = Add(IrOp::Mov, {value});
    move->SetDstReg(RegType::Color, 2);
    move->mask = ChannelMask::Of(channel);
  }
  MergeFixedRegisterWrites(writes[0], unit);
  MergeFixedRegisterWritesGlobal(writes[0], unit);
  EXPECT_TRUE(writes[1]->IsLive());
  EXPECT_EQ(writes[0]->WrittenChannels(), kChannelsX);
}

// The merge itself, in both forms: the write of y joins the write of x of the same colour register from the same
// value, reading y as it did; a write of w beside another channel takes no partner.
TEST_F(ValueRewrites, FixedRegisterWritesOfOneValueMergeIntoOne) {
  for (const bool global : {false, true}) {
    for (const ChannelSet first : {kChannelsX, ChannelSet::Of(kX, kW)}) {
      SCOPED_TRACE(std::string(global ? "among the roots" : "among the readers") +
                   (first.Has(kW) ? ", the first writing w too" : ""));
      // A value made afresh each round keeps writes left over from an earlier round, which target
      // the same register, from matching as partners.
      SCInst* const value = Add(IrOp::IAdd, {Input(0), Input(1)});
      SCInst* const writes[2] = {Add(IrOp::Mov, {value}), Add(IrOp::Mov, {value})};
      const ChannelSet channels[2] = {first, ChannelSet::Of(kY)};
      for (u32 i = 0; i < 2; ++i) {
        writes[i]->SetDstReg(RegType::Color, 2);
        writes[i]->mask = ChannelMask(channels[i]);
      }
      writes[1]->SetSwizzle(1, Swizzle(kX, kZ, kX, kX));
      ASSERT_EQ(compiler->Try([&] { MergeFixedRegisterWritesUngated(writes[0], global, unit); }), SCError::None);
      if (first.Has(kW)) {
        EXPECT_TRUE(writes[1]->IsLive());
        EXPECT_EQ(writes[0]->WrittenChannels(), first);
        continue;
      }
      EXPECT_FALSE(writes[1]->IsLive());
      EXPECT_EQ(writes[0]->WrittenChannels(), kChannelsXY);
      // The second write fed its y from z, so the joined write has to take over that selector for
      // y while keeping its own for x.
      EXPECT_EQ(writes[0]->GetSwizzle(1)[kY], u32(kZ));
      EXPECT_EQ(writes[0]->GetSrcDef(1), value);
    }
  }
}

TEST_F(ValueRewrites, ASplitDefinitionIsReadThroughAMove) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const sum = Add(IrOp::IAdd, {a, b});
  SCInst* const product = Add(IrOp::IMul, {sum, sum});
  Export(product);
  Export(sum);
  const std::vector<u32> expected = Results();
  SplitDefWithMove(product, 1, sum, unit);
  ExpectWellFormed();
  EXPECT_TRUE(sum->Is(IrOp::Mov));
  // The sum turns into the move itself and the addition goes to a new instruction just before it,
  // so existing readers need no update: the product's two reads and the export make three. The
  // addition's operands move along rather than being read twice.
  EXPECT_EQ(sum->GetUseCount(), 3u);
  SCInst* const copy = sum->GetSrcDef(1);
  EXPECT_TRUE(copy->Is(IrOp::IAdd));
  EXPECT_EQ(copy->GetUseCount(), 1u);
  EXPECT_EQ(copy->Next(), sum);
  EXPECT_EQ(a->GetUseCount(), 1u);
  EXPECT_EQ(Results(), expected);
  EXPECT_EQ(GetSrcDefOr(product, 1, nullptr), sum);
  EXPECT_EQ(GetSrcDefOr(nullptr, 1, a), a);
}

// ---- Partial writes

class PartialWrites : public ValueRewrites {
 protected:
  // r.channels = op(sources) over `previous`.
  SCInst* Write(IrOp op, ChannelSet channels, std::initializer_list<SCInst*> srcs, SCInst* previous) {
    SCInst* const inst = Add(op, srcs);
    inst->mask = channels;
    // The extra source supplies the channels that the mask leaves out; without a previous write
    // those channels have no defined value.
    if (previous) inst->AddExtraSrc(previous);
    return inst;
  }
};

TEST_F(PartialWrites, AnEqualPreviousWriteIsComputedByTheLastOne) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const previous = Write(IrOp::IAdd, ChannelSet::Of(kX), {a, b}, nullptr);
  SCInst* const last = Write(IrOp::IAdd, ChannelSet::Of(kY), {a, b}, previous);
  // The last write does not compute x, so its selector w for x is idle. The merge must replace it
  // with the x that the previous write read, or channel x would add a.x and b.w.
  last->SetSwizzle(2, Swizzle(kW, kY, kZ, kW));
  Export(last)->mask = ChannelSet::Of(kX, kY);
  const std::vector<u32> expected = Results();
  EXPECT_TRUE(MergePartialWrites(last, unit));
  ExpectWellFormed();
  EXPECT_FALSE(previous->IsLive());
  EXPECT_FALSE(last->HasExtraSrc());
  EXPECT_EQ(last->WrittenChannels(), ChannelSet::Of(kX, kY));
  EXPECT_EQ(Results(), expected);
}

TEST_F(PartialWrites, CommutedSourcesPairCrosswiseAndTheOlderValueStays) {
  SCInst* const a = Input(0);
  SCInst* const b = Input(1);
  SCInst* const older = Input(2);
  SCInst* const previous = Write(IrOp::IAdd, ChannelSet::Of(kX), {a, b}, older);
  previous->SetSwizzle(2, kYYYY);
  SCInst* const last = Write(IrOp::IAdd, ChannelSet::Of(kZ, kW), {b, a}, previous);
  last->SetSwizzle(2, Swizzle(kX, kY, kW, kZ));
  Export(last);
  Export(previous);
  const std::vector<u32> expected = Results();
  EXPECT_TRUE(MergePartialWrites(last, unit));
  ExpectWellFormed();
  // Channel y is written by neither instruction, so the merged write still has to be laid over the
  // older value.
  EXPECT_EQ(last->GetExtraSrcDef(), older);
  EXPECT_EQ(last->WrittenChannels(), ChannelSet::Of(kX, kZ, kW));
  // The previous write computes x as a.x + b.y. The last one has b first, so its first source
  // takes the selector y and its second takes x; pairing by position would give b.x + a.y.
  EXPECT_EQ(last->GetSwizzle(1)[kX], kY);
  EXPECT_EQ(last->GetSwizzle(2)[kX], kX);
  // Another reader keeps the previous write.
  EXPECT_TRUE(previous->IsLive());
  EXPECT_EQ(Results(), expected);
}

TEST_F(PartialWrites, WritesThatDifferAreLeftAlone) {
  // One obstacle per round: both writes cover y, only one clamps, only one negates a source, or
  // the last one reads b twice where the previous one reads a and b.
  const auto overlapping = [](SCInst* previous, SCInst*) { previous->mask = ChannelSet::Of(kX, kY); };
  const auto clamped = [](SCInst* previous, SCInst*) { previous->Set(InstFlag::Clamp); };
  const auto negated = [](SCInst*, SCInst* last) { last->Operand(1).neg = true; };
  const auto otherValue = [](SCInst* previous, SCInst* last) { last->SetSrcDef(1, previous->GetSrcDef(2)); };
  for (void (*change)(SCInst*, SCInst*) : {+overlapping, +clamped, +negated, +otherValue}) {
    SCInst* const a = Input(0);
    SCInst* const b = Input(1);
    SCInst* const previous = Write(IrOp::FAdd, ChannelSet::Of(kX), {a, b}, nullptr);
    SCInst* const last = Write(IrOp::FAdd, ChannelSet::Of(kY), {a, b}, previous);
    change(previous, last);
    EXPECT_FALSE(MergePartialWrites(last, unit)) << PrintUnit(unit);
    EXPECT_TRUE(previous->IsLive());
  }
}

// Splitting off w is an option of no generation, so a write of w alone merges as any other.
TEST_F(PartialWrites, AWriteOfWAloneMerges) {
  SCInst* const a = Input(0);
  // Both sources are the same value, so straight and crosswise pairing agree, and the older
  // write's channel lies above those of the newer one.
  SCInst* const previous = Write(IrOp::FMulLegacy, ChannelSet::Of(kW), {a, a}, nullptr);
  SCInst* const last = Write(IrOp::FMulLegacy, ChannelSet::Of(kX, kY), {a, a}, previous);
  Export(last);
  const std::vector<u32> expected = Results();
  EXPECT_TRUE(MergePartialWrites(last, unit));
  EXPECT_EQ(Results(), expected);
}

}  // namespace
}  // namespace qor::sc

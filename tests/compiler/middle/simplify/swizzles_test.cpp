// Source swizzles that read equal values through equal selectors, and the instructions that may be given them.
#include <gtest/gtest.h>

#include <limits>

#include "compiler/ir/unit/block_kinds.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "compiler/middle/simplify/simplifiers.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

constexpr u32 kU = Swizzle::kUnused;

class SrcSwizzles : public UnitFixture {
 protected:
  explicit SrcSwizzles(u32 generation = 13) : UnitFixture(SCStage::Compute, generation) { EnterSsaForm(); }

  // A value whose channels hold the input's channels that `channels` names.
  SCInst* Value(Swizzle channels) {
    SCInst* const input = Add(IrOp::RegisterInput);
    SCInst* const value = Add(IrOp::Mov, {input});
    value->SetSwizzle(1, channels);
    return value;
  }

  // An add of `a` and a distinct value, writing `written`.
  SCInst* Reader(SCInst* a, Swizzle swizzle, ChannelSet written = kAllChannels) {
    SCInst* const reader = Add(IrOp::FAdd, {a, Value(Swizzle())});
    reader->SetSwizzle(1, swizzle);
    reader->mask = written;
    return reader;
  }

  SCInst* KillOfOneValue() {
    SCInst* const kill = Add(IrOp::TexKill, {Value({kX, kX, kX, kX})});
    kill->SetSwizzle(1, {kX, kY, kZ, kW});
    kill->mask = kAllChannels;
    return kill;
  }

  Swizzle Canonical(SCInst* inst, u32 k = 1) {
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, inst);
    CanonicalizeSrcSwizzles(context);
    return inst->GetSwizzle(k);
  }
};

TEST_F(SrcSwizzles, EqualValuesAreReadThroughEqualSelectors) {
  struct Row {
    const char* name;
    Swizzle definition, read;
    ChannelSet written;
    Swizzle expected;
  };
  const Row rows[] = {
      {"one value in all four channels", {kX, kX, kX, kX}, {kX, kY, kZ, kW}, kAllChannels, {kX, kX, kX, kX}},
      {"the first channel that holds it", {kY, kX, kX, kZ}, {kY, kZ, kY, kZ}, kChannelsXY, {kY, kY, kU, kU}},
      {"x and y equal", {kX, kX, kZ, kW}, {kX, kY, kZ, kW}, kAllChannels, {kX, kX, kZ, kW}},
      {"a lower position's other selector", {kX, kX, kZ, kW}, {kX, kY, kZ, kX}, kAllChannels, {kX, kX, kZ, kY}},
      {"distinct values, unread positions", {kX, kY, kZ, kW}, {kW, kZ, kY, kX}, kChannelsXY, {kW, kZ, kU, kU}},
      {"nothing to change", {kX, kY, kZ, kW}, {kX, kY, kZ, kW}, kAllChannels, {kX, kY, kZ, kW}},
  };
  for (const Row& row : rows) {
    SCInst* const reader = Reader(Value(row.definition), row.read, row.written);
    EXPECT_EQ(Canonical(reader), row.expected) << row.name;
  }
}

// A transcendental reads its source at one position, whatever channel it writes.
TEST_F(SrcSwizzles, AScalarLayoutKeepsItsUnreadSelectors) {
  SCInst* const exp = Add(IrOp::Exp2, {Value({kX, kY, kY, kW})});
  exp->SetSwizzle(1, {kZ, kW, kX, kY});
  exp->mask = kChannelsXY;
  EXPECT_EQ(Canonical(exp), Swizzle(kY, kY, kY, kY));
}

TEST_F(SrcSwizzles, SourcesWithoutValuesAreLeftAlone) {
  // A loop header's phi has no values of its sources yet, so none of its channels is known to equal another.
  auto* const header = unit.NewBlock<SCLoopHeaderBlock>();
  unit.InsertBlockBefore(body, header);
  SCInst* const phi = SCCreateInst(unit, IrOp::Phi);
  phi->SetDstToOwnTemp();
  header->AppendInst(phi);
  ASSERT_TRUE(phi->IsFlaggedTypeDst());
  SCInst* const reader = Reader(phi, {kX, kY, kZ, kW}, kChannelsXY);
  EXPECT_EQ(Canonical(reader), Swizzle(kX, kY, kZ, kW));

  // A literal is not a value that may be read through other selectors.
  SCInst* const add = Add(IrOp::FAdd, {Value(Swizzle())});
  add->numSrcs = 2;
  add->SetSrcLiteral(2, FloatLiteral(1.0f));
  add->mask = kChannelsXY;
  const Swizzle literal = add->GetSwizzle(2);
  EXPECT_EQ(Canonical(add, 2), literal);
}

// A system value is read through the selectors it was declared with, whatever its channels hold.
TEST_F(SrcSwizzles, ATypeThatTakesNoOtherSwizzleKeepsItsSelectors) {
  SCInst* const temp = Value({kX, kX, kX, kX});
  EXPECT_EQ(Canonical(Reader(temp, {kX, kY, kZ, kW})), Swizzle(kX, kX, kX, kX));

  SCInst* const system = Value({kX, kX, kX, kX});
  system->SetOperandReg(0, RegType::PrimitiveId, 0);
  ASSERT_TRUE(system->IsFlaggedTypeDst());
  EXPECT_EQ(Canonical(Reader(system, {kX, kY, kZ, kW})), Swizzle(kX, kY, kZ, kW));
}

// A kill tests whether any channel is negative: the constants that pass never kill, and of the negative ones the
// first is enough. A NaN is neither, so it stays to be tested.
TEST_F(SrcSwizzles, AKillTestsOnlyTheConstantsThatDecideIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* name;
    float x, y, z, w;
    ChannelSet tested;
    Swizzle expected;
  };
  const Row rows[] = {
      {"one negative decides it", 0.5f, -1.0f, -2.0f, 3.0f, ChannelSet::Of(kY), {kU, kY, kU, kU}},
      {"a NaN stays", nan, 1.0f, -0.0f, 2.0f, ChannelSet::Of(kX), {kX, kU, kU, kU}},
      {"a NaN beside a negative", -4.0f, nan, -1.0f, nan, ChannelSet::Of(kX, kY, kW), {kX, kY, kU, kW}},
  };
  for (const Row& row : rows) {
    SCInst* const kill = KillOfOneValue();
    kill->SetSrcLiteralF32(1, row.x, row.y, row.z, row.w);
    kill->SetSwizzle(1, {kX, kY, kZ, kW});
    EXPECT_EQ(Canonical(kill), row.expected) << row.name;
    EXPECT_EQ(kill->mask.Computed(), row.tested) << row.name;
  }
}

class MoveSwizzles : public SrcSwizzles {
 protected:
  SCInst* Move(SCInst* src, Swizzle swizzle, ChannelSet written = kAllChannels) {
    SCInst* const move = Add(IrOp::Mov, {src});
    move->SetSwizzle(1, swizzle);
    move->mask = written;
    return move;
  }

  // A saturated move of `src`, simplified; whether it still saturates.
  bool KeepsClamp(SCInst* move, bool atRewriteLimit = false) {
    move->Set(InstFlag::Clamp);
    SCValueNumbering numbering(unit);
    unit.numbering.rewrites = atRewriteLimit ? unit.Compiler().limits.rewrites : 0;
    SCSimplifyContext context(numbering, move);
    SimplifyMoveSwizzleAndSaturate(context);
    return move->Has(InstFlag::Clamp);
  }

  Swizzle Simplified(SCInst* move) {
    SCValueNumbering numbering(unit);
    SCSimplifyContext context(numbering, move);
    SimplifyMoveSwizzleAndSaturate(context);
    return move->GetSwizzle(1);
  }

  SCInst* UnitValue() { return Add(IrOp::FSetGe, {Value(Swizzle()), Value(Swizzle())}); }
};

TEST_F(MoveSwizzles, AMoveThatOnlyRearrangesEqualValuesReadsThemInPlace) {
  SCInst* const single = Value({kX, kY, kZ, kW});
  single->mask = ChannelSet::Of(kX);
  struct Row {
    const char* name;
    SCInst* definition;
    Swizzle read;
    ChannelSet written;
    Swizzle expected;
  };
  const Row rows[] = {
      {"x and y equal", Value({kX, kX, kZ, kW}), {kY, kX, kZ, kW}, kAllChannels, {kX, kY, kZ, kW}},
      {"x and y distinct", Value({kX, kY, kZ, kW}), {kY, kX, kZ, kW}, kAllChannels, {kY, kX, kZ, kW}},
      {"the definition does not write y", single, {kX, kX, kX, kX}, kChannelsXY, {kX, kX, kX, kX}},
      {"already in place", Value({kX, kX, kZ, kW}), {kX, kU, kU, kU}, ChannelSet::Of(kX), {kX, kU, kU, kU}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Simplified(Move(row.definition, row.read, row.written)), row.expected) << row.name;
  }
}

TEST_F(MoveSwizzles, ASaturateOfAValueInTheUnitRangeIsDropped) {
  EXPECT_FALSE(KeepsClamp(Move(UnitValue(), {kX, kY, kZ, kW})));

  SCInst* const negated = Move(UnitValue(), {kX, kY, kZ, kW});
  negated->Operand(1).neg = true;
  EXPECT_TRUE(KeepsClamp(negated));

  SCInst* const scaled = Move(UnitValue(), {kX, kY, kZ, kW});
  scaled->outputScale = 1;
  EXPECT_TRUE(KeepsClamp(scaled));

  // Exactly one is its own range, and the saturate of it is still what the source says.
  SCInst* const one = Move(Value(Swizzle()), {kX, kY, kZ, kW});
  one->SetSrcLiteral(1, FloatLiteral(1.0f));
  EXPECT_TRUE(KeepsClamp(one));

  EXPECT_TRUE(KeepsClamp(Move(UnitValue(), {kX, kY, kZ, kW}), /*atRewriteLimit=*/true));
}

// Only the earlier generations give fetches and kills canonical swizzles.
TEST_F(SrcSwizzles, FetchesAndKillsKeepTheirSwizzles) {
  EXPECT_EQ(Canonical(KillOfOneValue()), Swizzle(kX, kY, kZ, kW));
}

class EarlierSrcSwizzles : public SrcSwizzles {
 protected:
  EarlierSrcSwizzles() : SrcSwizzles(5) {}
};

TEST_F(EarlierSrcSwizzles, FetchesAndKillsAreCanonicalToo) {
  EXPECT_EQ(Canonical(KillOfOneValue()), Swizzle(kX, kX, kX, kX));
}

}  // namespace
}  // namespace qor::sc

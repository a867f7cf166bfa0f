// The declared inputs that the alpha of a colour output is computed from.
#include "compiler/middle/alpha_inputs.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class AlphaInputs : public UnitFixture {
 protected:
  AlphaInputs() : UnitFixture(SCStage::Pixel) { EnterSsaForm(); }

  // The value of the input declared in register `reg`.
  SCInst* Input(u32 reg) {
    SCInst* const input = Add(PixelInput);
    input->Io().index = reg;
    return input;
  }

  bool IsInput(u32 reg) const { return compiler->Result().usage.alphaInputs.Has(reg); }
};

// colour = (v0.xyz, v1.x + select(v2.x, v3.w, v1.w)): v1 and v3 reach the alpha; v0 gives only the other channels, and
// v2 only chooses.
TEST_F(AlphaInputs, OnlyTheValuesThatReachWCount) {
  SCInst* const rgb = Input(0);
  SCInst* const alpha = Input(1);
  SCInst* const condition = Input(2);
  SCInst* const other = Input(3);

  SCInst* const colour = Add(Mov, {rgb});
  colour->mask = kChannelsXYZ;
  SCInst* const withAlpha = Add(Mov, {alpha});
  withAlpha->mask = ChannelMask::Of(kW);
  withAlpha->SetSwizzle(1, Swizzle::Replicate(kX));
  withAlpha->AddExtraSrc(colour);
  SCInst* const chosen = Add(Select, {condition, other, alpha});
  chosen->SetSwizzle(1, Swizzle::Replicate(kX));
  SCInst* const sum = Add(FAdd, {withAlpha, chosen});
  sum->mask = ChannelMask::Of(kW);
  sum->AddExtraSrc(withAlpha);
  SCInst* const output = Add(Export, {sum});
  output->SetOperandReg(0, RegType::Color, 0);
  output->mask = kAllChannels;

  MarkAlphaDependencies(unit);
  EXPECT_FALSE(IsInput(0)) << "only the colour's other channels come from it";
  EXPECT_TRUE(IsInput(1));
  EXPECT_FALSE(IsInput(2)) << "it only chooses";
  EXPECT_TRUE(IsInput(3));
}

// Alpha = array.w + rcp(v3.y), where the array's x was stored last from v2 and its w before from v1: the store that
// leaves w alone passes on the array it was given, as its extra source or as the third operand that a scratch store
// takes it in, and the reciprocal reads the one channel of its uniform swizzle.
TEST_F(AlphaInputs, AlphaPassesStoresThatKeepItAndReadsTheChannelOfAScalarSource) {
  for (const bool isThirdOperand : {false, true}) {
    SCOPED_TRACE(isThirdOperand ? "the array as the third operand" : "the array as the extra source");
    const u32 base = isThirdOperand ? 10 : 0;  // Registers of this case's inputs.
    SCInst* const index = AddValue();
    SCInst* const first = Input(base + 1);
    SCInst* const second = Input(base + 2);
    SCInst* const scalar = Input(base + 3);
    SCInst* const storesW = Add(StoreArray, {first, index});
    storesW->SetOperandReg(0, RegType::Array, 0);
    storesW->mask = ChannelMask::Of(kW);
    SCInst* const storesX = Add(StoreArray, {second, index});
    storesX->SetOperandReg(0, RegType::Array, 0);
    storesX->mask = ChannelMask::Of(kX);
    if (isThirdOperand) {
      ASSERT_EQ(storesX->InsertSrcBeforeExtra(storesW), 3u);
      ASSERT_FALSE(storesX->HasExtraSrc());
    } else {
      storesX->AddExtraSrc(storesW);
    }
    SCInst* const load = Add(LoadArray, {storesX, index});
    SCInst* const reciprocal = Add(Rcp, {scalar});
    reciprocal->SetSwizzle(1, Swizzle::Replicate(kY));
    SCInst* const sum = Add(FAdd, {load, reciprocal});
    SCInst* const output = Add(Export, {sum});
    output->SetOperandReg(0, RegType::Color, base);
    output->mask = kAllChannels;

    MarkAlphaDependencies(unit);
    EXPECT_TRUE(IsInput(base + 1)) << "stored to w";
    EXPECT_FALSE(IsInput(base + 2)) << "stored to x";
    EXPECT_TRUE(IsInput(base + 3));
  }
}

// alpha = rcp(v).x + rcp(v).x, each channel c of v from the input declared in register 20 + c: a reciprocal computes
// its one value from the channel at its source's place whatever channel of the result is read, so the alpha comes from
// v.w, where the swizzle puts that channel, and not from the v.x that the swizzle selects for the channel read.
TEST_F(AlphaInputs, AScalarOperationPassesOnTheChannelAtItsSourcesPlace) {
  SCInst* value = nullptr;
  for (const u32 channel : kAllChannels) {
    SCInst* const part = Add(Mov, {Input(20 + channel)});
    part->mask = ChannelMask::Of(channel);
    if (value) part->AddExtraSrc(value);
    value = part;
  }
  SCInst* const reciprocal = Add(Rcp, {value});
  ASSERT_TRUE(reciprocal->HasScalarLayout());
  reciprocal->SetSwizzle(1, Swizzle::Identity());
  SCInst* const sum = Add(FAdd, {reciprocal, reciprocal});
  sum->SetSwizzle(1, Swizzle::Replicate(kX));
  sum->SetSwizzle(2, Swizzle::Replicate(kX));
  SCInst* const output = Add(Export, {sum});
  output->SetOperandReg(0, RegType::Color, 0);
  output->mask = kAllChannels;

  MarkAlphaDependencies(unit);
  for (const u32 channel : kAllChannels) EXPECT_EQ(IsInput(20 + channel), channel == kW) << channel;
}

// Colour output r's alpha = op(v), each channel c of v from the input declared in register 4r + c. A channel-wise
// operation reads v.w for the alpha; a dot product every channel that its swizzle selects; a double operation the
// channels past the low word of its first value, a conversion to double those past its whole first value.
TEST_F(AlphaInputs, EachKindOfOperationPassesOnTheChannelsThatItsSwizzleSelectsForIt) {
  struct Row {
    IrOp op;
    std::array<bool, kNumChannels> reaches;
  };
  const Row rows[] = {
      {FAdd, {false, false, false, true}}, {Dot3, {true, true, true, true}},   {Dot4, {true, true, true, true}},
      {DAdd, {false, true, true, true}},   {FToD, {false, false, true, true}},
  };
  for (u32 r = 0; r < std::size(rows); ++r) {
    SCInst* value = nullptr;
    for (const u32 channel : kAllChannels) {
      SCInst* const part = Add(Mov, {Input(kNumChannels * r + channel)});
      part->mask = ChannelMask::Of(channel);
      if (value) part->AddExtraSrc(value);
      value = part;
    }
    SCInst* const result = Add(rows[r].op, {value});
    for (u32 k = 2; k <= result->GetNumSrcsBeforeExtra(); ++k) result->SetSrcDef(k, value);
    SCInst* const output = Add(Export, {result});
    output->SetOperandReg(0, RegType::Color, r);
    output->mask = kAllChannels;
  }
  MarkAlphaDependencies(unit);
  for (u32 r = 0; r < std::size(rows); ++r) {
    for (const u32 channel : kAllChannels) {
      EXPECT_EQ(IsInput(kNumChannels * r + channel), rows[r].reaches[channel])
          << InfoOf(rows[r].op).name << " channel " << channel;
    }
  }
}

// Only a live output write of w starts a walk: not one that leaves w alone, nor a move into the colour register, nor an
// output write that is gone.
TEST_F(AlphaInputs, OnlyALiveColourOutputOfAlphaStartsAWalk) {
  SCInst* const withoutAlpha = Add(Export, {Input(5)});
  withoutAlpha->SetOperandReg(0, RegType::Color, 0);
  withoutAlpha->mask = kChannelsXYZ;
  SCInst* const move = Add(Mov, {Input(6)});
  move->SetOperandReg(0, RegType::Color, 1);
  SCInst* const dead = Add(Export, {Input(7)});
  dead->SetOperandReg(0, RegType::Color, 2);
  dead->mask = kAllChannels;
  dead->Clear(InstFlag::Live);
  SCInst* const live = Add(Export, {Input(8)});
  live->SetOperandReg(0, RegType::Color, 3);
  live->mask = kAllChannels;
  MarkAlphaDependencies(unit);
  EXPECT_FALSE(IsInput(5));
  EXPECT_FALSE(IsInput(6));
  EXPECT_FALSE(IsInput(7));
  EXPECT_TRUE(IsInput(8));
}

}  // namespace
}  // namespace qor::sc

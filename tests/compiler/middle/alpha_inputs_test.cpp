// The resources that the alpha of a colour output is computed from.
#include "compiler/middle/alpha_inputs.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class AlphaInputs : public UnitFixture {
 protected:
  AlphaInputs() : UnitFixture(SCStage::Pixel) { EnterSsaForm(); }

  SCInst* Load(i32 resource) {
    SCInst* const load = Add(ImageLoad);
    load->Image().resource = resource;
    return load;
  }

  bool IsInput(u32 resource) const { return compiler->Result().usage.alphaInputs.Has(resource); }
};

// colour = (t0.xyz, t1.x + select(t2.x, t3.w, t1.w)): t1 and t3 reach the alpha; t0 gives only the other channels, and
// t2 only chooses.
TEST_F(AlphaInputs, OnlyTheValuesThatReachWCount) {
  SCInst* const rgb = Load(0);
  SCInst* const alpha = Load(1);
  SCInst* const condition = Load(2);
  SCInst* const other = Load(3);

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

// Alpha = array.w + rcp(t3.y), where the array's x was stored last from t2 and its w before from t1: the store that
// leaves w alone passes on the array it was given, and the reciprocal reads the one channel of its uniform swizzle.
TEST_F(AlphaInputs, AlphaPassesStoresThatKeepItAndReadsTheChannelOfAScalarSource) {
  SCInst* const index = AddValue();
  SCInst* const first = Load(1);
  SCInst* const second = Load(2);
  SCInst* const scalar = Load(3);
  SCInst* const storesW = Add(StoreArray, {first, index});
  storesW->SetOperandReg(0, RegType::Array, 0);
  storesW->mask = ChannelMask::Of(kW);
  SCInst* const storesX = Add(StoreArray, {second, index});
  storesX->SetOperandReg(0, RegType::Array, 0);
  storesX->mask = ChannelMask::Of(kX);
  storesX->AddExtraSrc(storesW);
  SCInst* const load = Add(LoadArray, {storesX, index});
  SCInst* const reciprocal = Add(Rcp, {scalar});
  reciprocal->SetSwizzle(1, Swizzle::Replicate(kY));
  SCInst* const sum = Add(FAdd, {load, reciprocal});
  SCInst* const output = Add(Export, {sum});
  output->SetOperandReg(0, RegType::Color, 0);
  output->mask = kAllChannels;

  MarkAlphaDependencies(unit);
  EXPECT_TRUE(IsInput(1)) << "stored to w";
  EXPECT_FALSE(IsInput(2)) << "stored to x";
  EXPECT_TRUE(IsInput(3));
}

// Only a live output write of w starts a walk: not one that leaves w alone, nor a move into the colour register, nor an
// output write that is gone.
TEST_F(AlphaInputs, OnlyALiveColourOutputOfAlphaStartsAWalk) {
  SCInst* const withoutAlpha = Add(Export, {Load(5)});
  withoutAlpha->SetOperandReg(0, RegType::Color, 0);
  withoutAlpha->mask = kChannelsXYZ;
  SCInst* const move = Add(Mov, {Load(6)});
  move->SetOperandReg(0, RegType::Color, 1);
  SCInst* const dead = Add(Export, {Load(7)});
  dead->SetOperandReg(0, RegType::Color, 2);
  dead->mask = kAllChannels;
  dead->Clear(InstFlag::Live);
  SCInst* const live = Add(Export, {Load(8)});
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

// Which sources read a literal zero in every channel that their instruction writes.
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

constexpr u32 kMinusZero = 0x80000000;

class ZeroLiteral : public GroupedFixture {
 protected:
  // A literal of `x` in channel x and `y` in channel y.
  SCInst* LiteralXY(u32 x, u32 y) {
    SCInst* const literal = Add(IrOp::Literal);
    literal->Literal().Set(kX, IntLiteral(x));
    literal->Literal().Set(kY, IntLiteral(y));
    return literal;
  }

  // `op` writing `written`, its source 2 reading `def` straight.
  SCInst* Reader(IrOp op, SCInst* def, ChannelSet written) {
    SCInst* const inst = Add(op, {Input(0), def});
    inst->mask = written;
    return inst;
  }
};

TEST_F(ZeroLiteral, OnlyWrittenChannelsCount) {
  SCInst* const literal = LiteralXY(0, FloatBits(1));
  EXPECT_TRUE(Reader(IrOp::FAdd, literal, ChannelSet::Of(kX))->IsSrcZeroLiteral(2));
  EXPECT_FALSE(Reader(IrOp::FAdd, literal, ChannelSet::Of(kX, kY))->IsSrcZeroLiteral(2));
}

TEST_F(ZeroLiteral, MinusZeroIsAFloatZero) {
  SCInst* const literal = LiteralXY(kMinusZero, 0);
  EXPECT_TRUE(Reader(IrOp::FAdd, literal, ChannelSet::Of(kX, kY))->IsSrcZeroLiteral(2));
  EXPECT_FALSE(Reader(IrOp::IAdd, literal, ChannelSet::Of(kX, kY))->IsSrcZeroLiteral(2));
}

TEST_F(ZeroLiteral, MovesAreFollowedToTheLiteral) {
  SCInst* const literal = LiteralXY(FloatBits(1), 0);
  // The move writes channel x from the literal's y; channel y comes from its previous value, another literal.
  SCInst* const move = Add(IrOp::Mov, {literal});
  move->mask = ChannelMask::Of(kX);
  move->SetSwizzle(1, Swizzle::Replicate(kY));
  move->AddExtraSrc(LiteralXY(0, FloatBits(1)));
  EXPECT_TRUE(Reader(IrOp::FAdd, move, ChannelSet::Of(kX))->IsSrcZeroLiteral(2));
  EXPECT_FALSE(Reader(IrOp::FAdd, move, ChannelSet::Of(kY))->IsSrcZeroLiteral(2));
}

TEST_F(ZeroLiteral, AValueIsNoLiteral) {
  EXPECT_FALSE(Reader(IrOp::FAdd, Input(1), ChannelSet::Of(kX))->IsSrcZeroLiteral(2));
}

}  // namespace
}  // namespace qor::sc

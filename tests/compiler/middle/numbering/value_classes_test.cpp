// How a source is read decides what its constants are: copies are followed to what they copy.
#include "compiler/middle/numbering/value_classes.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;

class SourceNumberKinds : public UnitFixture {
 protected:
  // A literal of an integer in channel x and a float in channel y.
  SCInst* IntegerThenFloat() {
    SCInst* const literal = Add(Literal);
    literal->Literal().Set(kX, IntLiteral(3));
    literal->Literal().Set(kY, FloatLiteral(0.5f));
    return literal;
  }

  SCInst* Copy(SCInst* of, Swizzle swizzle = Swizzle::Identity()) {
    SCInst* const move = Add(Mov, {of});
    move->SetSwizzle(1, swizzle);
    return move;
  }
};

TEST_F(SourceNumberKinds, ACopyReadsItsValueAsTheInstructionThatMadeItDoes) {
  SCInst* const literal = IntegerThenFloat();
  SCInst* const integerSum = Add(IAdd, {AddValue(), AddValue()});
  SCInst* const floatSum = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const phi = Add(Phi, {integerSum, floatSum});
  struct Case {
    const char* name;
    const SCInst* inst;
    u32 channel;
    NumberKind kind;
  };
  const Case cases[] = {
      {"an integer component of a literal", Copy(literal), kX, NumberKind::Integer},
      {"a float component of a literal", Copy(literal), kY, NumberKind::Float},
      {"the float component, through the swizzle", Copy(literal, Swizzle::Replicate(kY)), kX, NumberKind::Float},
      {"an integer sum", Copy(integerSum), kX, NumberKind::Integer},
      {"a float sum", Copy(floatSum), kZ, NumberKind::Float},
      {"an integer sum through two copies", Copy(Copy(integerSum)), kW, NumberKind::Integer},
      {"a join of values of either kind", Copy(phi), kX, NumberKind::Unknown},
      {"the integer component read by a float sum", Add(FAdd, {literal, AddValue()}), kX, NumberKind::Float},
      {"a float component read by an integer sum", Add(IAdd, {literal, AddValue()}), kY, NumberKind::Integer},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(GetSourceNumberKind(test.inst, 1, test.channel), test.kind);
  }
  EXPECT_EQ(GetDirectSourceNumberKind(Copy(integerSum), 1), NumberKind::Float) << "a move itself works on floats";
}

TEST_F(SourceNumberKinds, AConstantOfUnknownKindHasNoClasses) {
  for (const u32 bits : {0u, 1u, FloatBits(1), UINT32_MAX}) {
    const ValueClasses classes = ClassifyConstant(bits, NumberKind::Unknown);
    EXPECT_EQ(classes.sign, SignClass::Unknown);
    EXPECT_EQ(classes.range, RangeClass::Unknown);
  }
}

}  // namespace
}  // namespace qor::sc

// The fixed order of the two sources of a commutative instruction.
#include <limits>
#include <optional>
#include <utility>

#include "compiler/middle/channels/channel_passes.h"
#include "tests/compiler/grouped/rewrites/grouped_fixture.h"

namespace qor::sc {
namespace {

// A source is a literal, a constant register or an ordinary value.
struct SourceForm {
  enum Kind { Literal, Constant, Value } kind;
  // Read only when the kind is Literal; the constant and value forms leave it at zero.
  float literal = 0;
};

constexpr SourceForm Lit(float value) { return {SourceForm::Literal, value}; }
constexpr SourceForm kConstant{SourceForm::Constant};
constexpr SourceForm kValue{SourceForm::Value};

struct OrderCase {
  const char* name;
  IrOp op;
  SourceForm first, second;
  bool swapped;
};

// What source k reads: its definition and, for a literal, its value.
using SourceRead = std::pair<const SCInst*, std::optional<LiteralComponent>>;

// Reads the source through its definition and, for a literal, through the channels the instruction
// writes, so a comparison of two reads covers both.
SourceRead Read(const SCInst* inst, u32 k) {
  return {inst->GetSrcDef(k), inst->GetSrcLiteral(k, inst->WrittenChannels())};
}

class SourceOrder : public GroupedFixture {
 protected:
  // Gives source k the wanted form. The number picks the register of a constant or a value, and a
  // literal ignores it.
  void SetSource(SCInst* inst, u32 k, SourceForm form, u32 number) {
    switch (form.kind) {
      case SourceForm::Literal: WithLiteral(inst, k, FloatLiteral(form.literal)); break;
      case SourceForm::Constant: {
        // A constant is an ordinary input whose destination is then renamed to a float constant
        // register.
        SCInst* const constant = Input(number);
        constant->SetDstReg(RegType::FloatConst, i32(number));
        inst->SetSrcDef(k, constant);
        break;
      }
      case SourceForm::Value: inst->SetSrcDef(k, Input(number)); break;
    }
  }
};

TEST_F(SourceOrder, LiteralsAndConstantsGoSecond) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // A literal or a constant goes second to a value. Of two literal factors, one of magnitude 1 or
  // 2 goes second: 1 and 3 change places, 3 and 1 stay, and 2 and -1 stay because both are of that
  // kind. A NaN keeps its place.
  const OrderCase cases[] = {
      {"a literal before a value", IrOp::FAdd, Lit(2), kValue, true},
      {"a value before a literal", IrOp::FAdd, kValue, Lit(2), false},
      {"a unit factor before another literal", IrOp::FMulLegacy, Lit(1), Lit(3), true},
      {"another literal before a unit factor", IrOp::FMulLegacy, Lit(3), Lit(1), false},
      {"two small factors", IrOp::FMulLegacy, Lit(2), Lit(-1), false},
      {"a negative factor of two before another literal", IrOp::FMulLegacy, Lit(-2), Lit(0.5f), true},
      {"a NaN literal first", IrOp::FAdd, Lit(kNaN), kValue, false},
      {"a NaN literal second", IrOp::FMulLegacy, Lit(1), Lit(kNaN), false},
      {"a constant before a value", IrOp::FAdd, kConstant, kValue, true},
      {"two constants", IrOp::FAdd, kConstant, kConstant, false},
      {"a value before a constant", IrOp::FAdd, kValue, kConstant, false},
      {"an opcode that is not commutative", IrOp::FSetGt, Lit(2), kValue, false},
      {"an array load", IrOp::LoadArray, kConstant, kValue, false},
  };
  for (const OrderCase& c : cases) {
    SCInst* const inst = Add(c.op);
    inst->mask = ChannelMask::Of(kX);
    // The two sources take different numbers, for id 5 the numbers 10 and 11, so that an exchange
    // of two constants would show.
    SetSource(inst, 1, c.first, 2 * inst->Id());
    SetSource(inst, 2, c.second, 2 * inst->Id() + 1);
    // The instruction was added without sources, so its count is raised to cover both; a larger
    // count stands.
    inst->numSrcs = std::max(inst->numSrcs, 2u);
    // Both reads are taken before the call, which reorders the sources in place.
    const SourceRead first = Read(inst, 1), second = Read(inst, 2);
    CanonicalizeSrcOrder(inst);
    const bool moved = Read(inst, 1) != first;
    EXPECT_EQ(moved, c.swapped) << c.name << "\n" << PrintUnit(unit);
    if (moved) {
      // A change of source 1 alone is not enough: each source must turn up whole in the other's
      // place.
      EXPECT_TRUE(Read(inst, 1) == second && Read(inst, 2) == first) << c.name;
    }
  }
}

}  // namespace
}  // namespace qor::sc

// Evaluates conditions on constant registers.
#include "compiler/il/reader/constants.h"

#include <cmath>

#include "common/il/controls.h"
#include "compiler/target/target.h"

namespace qor::sc {
namespace {

using il::SrcModifier;

// The steps build on each other, so their order matters: with bias and times two, 0.75 becomes
// 0.25 and then 0.5. The sign comes last and replaces the result by -1, 0 or 1; a NaN fails both
// of its tests and gives 1.
float Rescale(float value, u32 modifier) {
  if (SrcModifier::kInvert.Get(modifier)) value = 1 - value;
  if (SrcModifier::kBias.Get(modifier)) value -= 0.5f;
  if (SrcModifier::kTimesTwo.Get(modifier)) value *= 2;
  if (SrcModifier::kSign.Get(modifier)) value = value < 0 ? -1.0f : value == 0 ? 0.0f : 1.0f;
  return value;
}

bool Holds(Relation relation, float a, float b) {
  switch (relation) {
    case Relation::Ne: return a != b;
    case Relation::Eq: return a == b;
    case Relation::Ge: return a >= b;
    case Relation::Gt: return a > b;
    case Relation::Le: return a <= b;
    case Relation::Lt: return a < b;
  }
  // Reached when the relation, which is cast from a token field, matches no enumerator.
  return false;
}

}  // namespace

void SCIlConstants::AddFloat(u32 number, std::span<const u32, il::kChannels> bits) {
  floats_.Insert(number,
                 {FloatFromBits(bits[0]), FloatFromBits(bits[1]), FloatFromBits(bits[2]), FloatFromBits(bits[3])});
}

void SCIlConstants::AddInteger(u32 number, std::span<const u32, il::kChannels> values) {
  integers_.Insert(number, {values[0], values[1], values[2], values[3]});
}

void SCIlConstants::AddBool(u32 number, bool value) { bools_.Insert(number, value); }

// An empty result means that the condition can't be decided here, which callers must keep apart
// from a known false.
std::optional<bool> SCIlConstants::Decide(const il::Instruction& opener) const {
  if (opener.Op() == il::Opcode::IfBool) {
    const bool* const value = bools_.Find(opener.sources[0].first.number);
    return value ? std::optional(*value) : std::nullopt;
  }
  if (opener.Op() != il::Opcode::IfCompare) return std::nullopt;

  const std::optional<Vector> a = Evaluate(opener.sources[0]), b = Evaluate(opener.sources[1]);
  if (!a || !b) return std::nullopt;
  // Only the first channel is compared, after the selects and modifiers: a source that selects y
  // first from (0, 2, 5, 7) compares 2.
  return Holds(Relation(opener.token.Get(il::flow::kRelation)), a->front(), b->front());
}

std::optional<SCIlConstants::Vector> SCIlConstants::Evaluate(const il::Operand& source) const {
  // A register reached through an index has no number known here, so only direct operands are
  // looked up.
  const bool isConstant =
      source.Type() == il::RegType::FloatConst && source.first.token.Mode() == il::IndexMode::Direct;
  const Vector* const defined = isConstant ? floats_.Find(source.first.number) : nullptr;
  const SrcModifier modifier = source.AsSource();
  // The divisor names channel y, z or w; 0 and the values past the fourth channel divide by nothing, and the fourth
  // itself is not folded. A clamped source is saturated only when the program runs.
  constexpr u32 kUnfoldedDivisor = il::kChannels;
  const u32 divideBy = SrcModifier::kDivideBy.Get(modifier.Word());
  if (!defined || divideBy == kUnfoldedDivisor || SrcModifier::kClamp.Get(modifier.Word())) return std::nullopt;

  Vector values;
  for (u32 channel = 0; channel < il::kChannels; ++channel) {
    const il::Select select = modifier.Selects(channel);
    if (select > il::Select::One) return std::nullopt;
    // Selects up to W pick a channel of the constant; of those after it, One gives 1 and the other
    // gives 0.
    const float value = select <= il::Select::W ? (*defined)[ToUnderlying(select)] : float(select == il::Select::One);
    values[channel] = Rescale(value, modifier.Word());
  }

  // The divisor is itself a selected and rescaled channel, and is copied because the loop
  // overwrites it. Dividing (6, 3, 9, 3) by y gives (2, 1, 3, 1); read afresh on each turn, y
  // would already be 1 when z is divided.
  const float divisor = divideBy != 0 && divideBy < il::kChannels ? values[divideBy] : 1;
  for (u32 channel = 0; channel < il::kChannels; ++channel) {
    // The absolute value comes before the negation, so with both modifiers 3 and -3 each end as
    // -3.
    const float value = modifier.IsAbs() ? std::fabs(values[channel] / divisor) : values[channel] / divisor;
    values[channel] = modifier.Negates(channel) ? -value : value;
  }
  return values;
}

}  // namespace qor::sc
